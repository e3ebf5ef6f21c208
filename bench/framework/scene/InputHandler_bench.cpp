// One frame of the input handler over a screen like the menu's: a few visible
// buttons and twenty hidden dialogs of fifty listeners each, with no input (an
// idle frame) and with a pointer move every frame. CPU time per frame.
#include <benchmark/benchmark.h>

#include "framework/core/SmartPtr.h"
#include "framework/platform/Message.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/InputHandler.h"
#include "framework/scene/iInputListener.h"

namespace {

using namespace QZ2;

constexpr int kDialogs = 20;
constexpr int kButtonsEach = 50;
constexpr int kVisibleButtons = 10;

class ListenerNode : public GameNode, public iInputListener {
public:
    void* queryInterface(const TypeRecord* record) override
    {
        if (record == iInputListener::staticTypeRecord())
            return static_cast<iInputListener*>(this);
        return GameNode::queryInterface(record);
    }
    BaseObject* getObject() override { return this; }
    const TypeRecord* getTypeRecord() const override { return GameNode::getTypeRecord(); }
    bool onMouseMove(MouseMessageData*) override { return false; }
    void resetInput() override { benchmark::DoNotOptimize(++resets); }

    int resets = 0;
};

void InputFrame(benchmark::State& state)
{
    const bool moving = state.range(0) != 0;
    SmartPtr<GameNode> root(new GameNode("root"));
    for (int d = 0; d < kDialogs; ++d) {
        auto* dialog = new GameNode("dialog");
        GameNode::addChild(dialog, root);
        dialog->visible = false;
        for (int b = 0; b < kButtonsEach; ++b)
            GameNode::addChild(new ListenerNode(), dialog);
    }
    for (int b = 0; b < kVisibleButtons; ++b)
        GameNode::addChild(new ListenerNode(), root);
    SmartPtr<InputHandler> handler(new InputHandler(root));
    float x = 0.0f;
    for (auto _ : state) {
        if (moving) {
            x = x > 700.0f ? 0.0f : x + 1.0f;
            Message move(new MouseMessageData(x, 300.0f, 0, false), MessageType::MouseMove);
            handler->handleMessage(&move);
        }
        handler->update(16);
    }
}
BENCHMARK(InputFrame)->ArgName("pointer_moves")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
