// Tooltips over a live scene: a dialog the scene shows hides the tooltips of the
// scene's own components while it is open, shows those of its own, and gives
// the others back once it is hidden.
#include <gtest/gtest.h>

#include "framework/core/ObjectFactory.h"
#include "framework/gui/Button.h"
#include "framework/gui/Dialog.h"
#include "framework/gui/Tooltip.h"
#include "framework/platform/Message.h"
#include "framework/scene/GameTree.h"
#include "framework/scenes/Scene.h"
#include "tests/framework/gui/GuiTestSupport.h"

namespace {

using namespace QZ2;
using guitest::parseNode;

// Rests a simulated mouse over a live scene and checks whether the tooltip's renderer shows. The
// scene hangs under the global game tree and is resumed before the tooltip starts; the tests then
// add components built from XML and probe points on them.
class SceneTooltip : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameTree::instance = tree.get();
        GameNode::addChild(scene.get(), tree.get());
        scene->resume();
        tip->start();
    }
    // The static pointer is raw, so it is cleared before the fixture's members release the tree.
    void TearDown() override { GameTree::instance = nullptr; }

    // The renderer's visibility after the pointer rested at (x, y) longer than the delay.
    bool shownAfterRestingAt(float x, float y)
    {
        MouseMessageData move(x, y, 0, false);
        tip->onMouseMove(&move);
        tip->update(16);
        // The two updates add up to 216 ms, past the showdelay of 100.
        tip->update(200);
        return tip->renderer->visible;
    }
    template <class T>
    T* build(const std::string& xml)
    {
        // The cast is unchecked, so the XML tag must name T. The caller gets a raw pointer to hand
        // to a parent node or a SmartPtr.
        return static_cast<T*>(ObjectFactory::get().createObject(parseNode(xml).get()));
    }

    SmartPtr<GameTree> tree{new GameTree()};
    SmartPtr<Scene> scene{new Scene(nullptr)};
    SmartPtr<Tooltip> tip{new Tooltip(
        parseNode(R"(<Tooltip showdelay="100"><Sprite id="renderer" width="80" height="20"/></Tooltip>)").get())};
};

TEST_F(SceneTooltip, AShownDialogHidesTheSceneComponentsTooltips)
{
    auto* button = build<Button>(R"(<Button x="10" y="10" width="100" height="30" tooltip="Start the day"/>)");
    GameNode::addChild(button, scene.get());
    // Proves the tooltip works here first, so that its later absence means something.
    ASSERT_TRUE(shownAfterRestingAt(20, 20));
    EXPECT_EQ(static_cast<Sprite*>(tip->renderer.get())->tooltip->text, "Start the day");

    // The test holds its own reference, keeping the dialog valid through showing and hiding.
    SmartPtr<Dialog> dialog(build<Dialog>(R"(<Dialog x="300" y="200" width="200" height="100"/>)"));
    GameNode::addChild(build<Sprite>(R"(<Sprite x="10" y="10" width="40" height="40" tooltip="Close"/>)"),
                       dialog.get());
    scene->showDialog(dialog.get());
    EXPECT_FALSE(shownAfterRestingAt(20, 20)) << "the button lies under the open dialog's cover";
    // The sprite sits at (10, 10) in a dialog at (300, 200), so it spans 310 to 350 across and 210
    // to 250 down.
    EXPECT_TRUE(shownAfterRestingAt(315, 215));
    EXPECT_EQ(static_cast<Sprite*>(tip->renderer.get())->tooltip->text, "Close");

    scene->hideDialog(dialog.get());
    EXPECT_TRUE(shownAfterRestingAt(20, 20)) << "the hidden dialog covers nothing";
}

TEST_F(SceneTooltip, AHiddenSceneShowsNoTooltips)
{
    GameNode::addChild(build<Sprite>(R"(<Sprite width="50" height="50" tooltip="tip"/>)"), scene.get());
    ASSERT_TRUE(shownAfterRestingAt(10, 10));
    scene->hide();
    EXPECT_FALSE(shownAfterRestingAt(10, 10));
    // Besides being invisible, the tooltip must let go of the component it was showing.
    EXPECT_EQ(tip->current, nullptr);
}

} // namespace
