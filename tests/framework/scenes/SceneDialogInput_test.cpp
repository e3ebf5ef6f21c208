// A scene's dialog closed while one of its buttons is held, played through a real
// window's events: the close takes the dialog out of the tree before the input
// handler walks it again, so the scene itself lets go of the press.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/gui/Button.h"
#include "framework/gui/Dialog.h"
#include "framework/scene/InputHandler.h"
#include "framework/scenes/Scene.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/gui/WindowEvents.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using namespace QZ2;

// A scene on screen in a real window, with one dialog holding a 40 x 20 button
// at (100, 100) that counts its clicks.
class SceneDialogInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!window.open())
            GTEST_SKIP() << "no window here";
        GameNode::addChild(scene.get(), root.get());
        scene->show();
        scene->resume();
    }
    void makeDialog(const std::string& keys)
    {
        dialog = new Dialog(guitest::parseNode(R"(<Dialog width="300" height="200" )" + keys + "/>").get());
        button = new Button(guitest::parseNode(R"(<Button x="100" y="100"/>)").get());
        button->setImage(scenetest::imageOf(40, 20, 4).get());
        button->object = &clicks;
        button->function = [](void* count, void*) { ++*static_cast<int*>(count); };
        dialog->addComponent(button, false);
        scene->showDialog(dialog.get());
    }
    // Input first, then the game's tick, then the purge, as the frame's tasks run.
    void frame(const std::function<void()>& tick = {})
    {
        window.pump();
        handler->update(16);
        if (tick)
            tick();
        GameNode::purgeObsolete(root.get());
    }
    void press(int x, int y, Uint8 quickClicks = 1)
    {
        guitest::pushMouseButton(window.id, SDL_MOUSEBUTTONDOWN, x, y, quickClicks);
    }
    void release(int x, int y, Uint8 quickClicks = 1)
    {
        guitest::pushMouseButton(window.id, SDL_MOUSEBUTTONUP, x, y, quickClicks);
    }
    void move(int x, int y, bool held) { guitest::pushMouseMotion(window.id, x, y, held); }

    guitest::PlayWindow window{"scene dialog"};
    SmartPtr<GameNode> root{new GameNode("root")};
    SmartPtr<InputHandler> handler{new InputHandler(root.get())};
    SmartPtr<Scene> scene{new Scene(nullptr)};
    SmartPtr<Dialog> dialog;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(SceneDialogInput, ADialogClosedMidPressLeavesNoPressedButtonBehind)
{
    makeDialog("");
    press(110, 110);
    frame([&] {
        ASSERT_TRUE(button->isPressed());
        scene->hideDialog(dialog.get()); // the game closes it (the time ran out)
    });
    release(500, 500);
    frame();
    EXPECT_EQ(dialog->parent, nullptr) << "the purge took it out";
    EXPECT_FALSE(button->cursorCounter.isActive()) << "no hand cursor left from a closed dialog";

    scene->showDialog(dialog.get());
    move(500, 500, false);
    frame();
    EXPECT_EQ(button->getFrameIndex(), Button::FrameNormal);
    press(500, 500);
    move(110, 110, true);
    release(110, 110);
    frame();
    EXPECT_EQ(clicks, 0) << "a drag onto the shown-again button is no click";
}

// A movable dialog closed while it is dragged: shown again it stays put as the
// pointer moves, and its button takes clicks.
TEST_F(SceneDialogInput, ADialogClosedMidDragComesBackStillAndListening)
{
    makeDialog(R"(movable="true")");
    press(250, 150);
    move(270, 170, true);
    frame([&] { scene->hideDialog(dialog.get()); });
    release(500, 500);
    frame();
    scene->showDialog(dialog.get());
    const float x = dialog->getX(), y = dialog->getY();
    move(400, 300, false);
    frame();
    EXPECT_FLOAT_EQ(dialog->getX(), x);
    EXPECT_FLOAT_EQ(dialog->getY(), y);
    press(int(x) + 110, int(y) + 110);
    release(int(x) + 110, int(y) + 110);
    frame();
    EXPECT_EQ(clicks, 1);
}

// A quick double click on a dialog's button (Next in a run of pages, say) is one
// click: the second would act on a page the player has not seen. A third quick
// click is a click again. A button on the scene itself (the map's arrows) still
// takes both clicks of a double click.
TEST_F(SceneDialogInput, ADoubleClickOnADialogsButtonIsOneClick)
{
    struct Case {
        const char* name;
        bool onDialog;
        std::vector<Uint8> quickClicks; // the desktop's count at each click
        int clicked;
    };
    for (const Case& c : {Case{"dialog, double click", true, {1, 2}, 1}, Case{"dialog, triple click", true, {1, 2, 3}, 2},
                          Case{"dialog, two slow clicks", true, {1, 1}, 2},
                          Case{"scene, double click", false, {1, 2}, 2}}) {
        SCOPED_TRACE(c.name);
        makeDialog("");
        if (!c.onDialog) {
            scene->hideDialog(dialog.get());
            scene->addComponent(button, false);
        }
        frame();
        clicks = 0;
        for (Uint8 count : c.quickClicks) {
            press(110, 110, count);
            release(110, 110, count);
            frame();
        }
        EXPECT_EQ(clicks, c.clicked);
        if (c.onDialog)
            scene->hideDialog(dialog.get());
        else
            button->setObsolete(true);
        frame();
    }
}

} // namespace
