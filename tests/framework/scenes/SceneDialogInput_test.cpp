// A scene's dialog closed while one of its buttons is held, played through a real
// window's events: the close takes the dialog out of the tree before the input
// handler walks it again, so the scene itself lets go of the press.
#include <gtest/gtest.h>

#include <functional>

#include "framework/gui/Button.h"
#include "framework/gui/Dialog.h"
#include "framework/scene/InputHandler.h"
#include "framework/scenes/Scene.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/gui/WindowEvents.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using namespace QZ2;

TEST(SceneDialogInput, ADialogClosedMidPressLeavesNoPressedButtonBehind)
{
    guitest::PlayWindow window("scene dialog");
    if (!window.open())
        GTEST_SKIP() << "no window here";
    SmartPtr<GameNode> root(new GameNode("root"));
    SmartPtr<InputHandler> handler(new InputHandler(root.get()));
    // Input first, then the game's tick, then the purge, as the frame's tasks run.
    auto frame = [&](const std::function<void()>& tick = {}) {
        window.pump();
        handler->update(16);
        if (tick)
            tick();
        GameNode::purgeObsolete(root.get());
    };
    SmartPtr<Scene> scene(new Scene(nullptr));
    GameNode::addChild(scene.get(), root.get());
    scene->show();
    scene->resume();

    SmartPtr<Dialog> dialog(new Dialog(guitest::parseNode(R"(<Dialog width="300" height="200"/>)").get()));
    auto* button = new Button(guitest::parseNode(R"(<Button x="100" y="100"/>)").get());
    button->setImage(scenetest::imageOf(40, 20, 4).get());
    int clicks = 0;
    button->object = &clicks;
    button->function = [](void* count, void*) { ++*static_cast<int*>(count); };
    dialog->addComponent(button, false);
    scene->showDialog(dialog.get());

    guitest::pushMouseButton(window.id, SDL_MOUSEBUTTONDOWN, 110, 110);
    frame([&] {
        ASSERT_TRUE(button->isPressed());
        scene->hideDialog(dialog.get()); // the game closes it (the time ran out)
    });
    guitest::pushMouseButton(window.id, SDL_MOUSEBUTTONUP, 500, 500);
    frame();
    EXPECT_EQ(dialog->parent, nullptr) << "the purge took it out";
    EXPECT_FALSE(button->cursorCounter.isActive()) << "no hand cursor left from a closed dialog";

    scene->showDialog(dialog.get());
    guitest::pushMouseMotion(window.id, 500, 500, false);
    frame();
    EXPECT_EQ(button->getFrameIndex(), Button::FrameNormal);
    guitest::pushMouseButton(window.id, SDL_MOUSEBUTTONDOWN, 500, 500);
    guitest::pushMouseMotion(window.id, 110, 110, true);
    guitest::pushMouseButton(window.id, SDL_MOUSEBUTTONUP, 110, 110);
    frame();
    EXPECT_EQ(clicks, 0) << "a drag onto the shown-again button is no click";
}

} // namespace
