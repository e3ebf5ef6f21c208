// Tooltips: the countdowns that show and remove the text, the search under the
// pointer through panels and dialogs, the placement inside the screen, and the
// tooltip label's wrapping and box.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/core/ObjectFactory.h"
#include "framework/gui/Button.h"
#include "framework/gui/Dialog.h"
#include "framework/gui/Panel.h"
#include "framework/gui/ToolTipLabel.h"
#include "framework/gui/Tooltip.h"
#include "framework/platform/Message.h"
#include "framework/platform/TaskManager.h"
#include "framework/scene/GameTree.h"
#include "tests/support/DebugCapture.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/support/MemoryFont.h"

namespace {

using namespace QZ2;
using guitest::parseNode;

// A recording renderer of 800 x 600 and a game tree; a tooltip whose renderer is
// a plain 100 x 40 sprite (its setTooltip stores the text).
class TooltipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = std::make_unique<kv::test::RenderServices>(true);
        ASSERT_EQ(services->code, 0);
        // Tooltips find their root through this pointer, so it has to be set before one is
        // started. The assertion above ends the set-up early if the services failed.
        GameTree::instance = tree.get();
    }
    void TearDown() override
    {
        // Cleared first so that nothing reaches the tree through the global pointer while the
        // services end. The tree itself lives until the fixture is destroyed.
        GameTree::instance = nullptr;
        services.reset();
    }

    SmartPtr<Tooltip> makeTooltip(const std::string& keys)
    {
        SmartPtr<Tooltip> made(new Tooltip(
            parseNode("<Tooltip " + keys + R"(><Sprite id="renderer" width="100" height="40"/></Tooltip>)").get()));
        // Started by hand, since no task manager runs these tooltips; starting puts the renderer
        // into the tree. The tests then advance time with their own calls to update.
        made->start();
        return made;
    }
    Sprite* addSprite(const std::string& xml, GameNode* parent = nullptr)
    {
        // The cast is unchecked, so the XML must name a class derived from Sprite. The plain
        // pointer returned is good only while the node stays alive in the tree.
        auto* node = static_cast<Sprite*>(ObjectFactory::get().createObject(parseNode(xml).get()));
        GameNode::addChild(node, parent ? parent : tree.get());
        return node;
    }
    // The renderer is held as a plain node; the cast holds because makeTooltip builds it from a
    // Sprite element.
    static Sprite* box(Tooltip& tip) { return static_cast<Sprite*>(tip.renderer.get()); }
    static void moveTo(Tooltip& tip, float x, float y)
    {
        MouseMessageData move(x, y, 0, false);
        // A tooltip only watches the pointer: the move is not consumed, so other listeners still
        // receive it.
        EXPECT_FALSE(tip.onMouseMove(&move));
    }

    std::unique_ptr<kv::test::RenderServices> services;
    SmartPtr<GameTree> tree{new GameTree()};
};

// The countdowns take whole milliseconds only: anything else is refused with one
// line naming the tooltip, its file, the key and the text, and the default stays.
TEST_F(TooltipTest, DelaysThatAreNoWholeNumberAreRefusedByNameAndTheDefaultKept)
{
    // The defaults are read from a tooltip without data, so the table stays right when they
    // change.
    const SmartPtr<Tooltip> defaultsHeld(new Tooltip(nullptr));
    const Tooltip& defaults = *defaultsHeld;
    struct Case {
        const char* keys;
        int show;
        int remove;
        const char* refused; // the key named in the one warning, or none
    };
    // Zero is a valid delay. "6o" and "1.5" begin with digits, so a conversion that stops at the
    // first odd character would take them for 6 and 1; the whole text has to be read. "-5" is a
    // whole number but still refused.
    const Case cases[] = {
        {R"(showdelay="250" removedelay="4000")", 250, 4000, nullptr},
        {R"(showdelay="0")", 0, defaults.removeDelay, nullptr},
        {R"(showdelay="6o")", defaults.showDelay, defaults.removeDelay, "showdelay"},
        {R"(showdelay="-5")", defaults.showDelay, defaults.removeDelay, "showdelay"},
        {R"(removedelay="ten seconds")", defaults.showDelay, defaults.removeDelay, "removedelay"},
        {R"(removedelay="1.5")", defaults.showDelay, defaults.removeDelay, "removedelay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const SmartPtr<PropertyNode> node =
            parseNode(std::string(R"(<Tooltip id="TIP" )") + c.keys + "/>", "tooltip-under-test.xml");
        ASSERT_TRUE(node);
        kv::test::DebugCapture debug;
        const SmartPtr<Tooltip> tip(new Tooltip(node.get()));
        debug.end();
        EXPECT_EQ(tip->showDelay, c.show);
        EXPECT_EQ(tip->removeDelay, c.remove);
        // An accepted value must be silent; a refused one gives exactly one line.
        if (!c.refused) {
            EXPECT_EQ(debug.text(), "");
            continue;
        }
        EXPECT_TRUE(debug.said({"'TIP' in 'tooltip-under-test.xml'", std::string("\"") + c.refused + "\""}))
            << debug.text();
        EXPECT_EQ(debug.lines(), 1) << debug.text();
    }
}

TEST_F(TooltipTest, ShownAfterTheDelayForAWhileAndAgainOnlyAfterLeaving)
{
    SmartPtr<Tooltip> tip = makeTooltip(R"(showdelay="100" removedelay="300")");
    ASSERT_NE(tip->renderer, nullptr);
    EXPECT_EQ(tip->renderer->parent, tree.get()) << "the renderer goes into the tree when the task starts";
    EXPECT_EQ(tree->lastChild, tip->renderer.get());
    Sprite* a = addSprite(R"(<Sprite width="50" height="50" tooltip="first"/>)");
    addSprite(R"(<Sprite x="100" width="50" height="50" tooltip="second"/>)");

    moveTo(*tip, 10, 10);
    struct Step {
        float x;
        int elapsed;
        bool visible;
        const char* note;
    } steps[] = {
        {10, 40, false, "found: waiting"},
        {10, 50, false, "50 ms left"},
        {10, 60, true, "the delay ran out: placed and shown"},
        {10, 200, true, "240 ms left, 40 after"},
        {10, 100, true, "the last 40 ms"},
        {10, 16, false, "expired"},
        {10, 500, false, "stays expired on the same sprite"},
        {110, 16, false, "another sprite: waiting again"},
        {110, 100, true, ""},
        {300, 16, false, "nothing under the pointer"},
        {10, 16, false, "back on the first: waiting"},
        {10, 100, true, ""},
    };
    // Each step moves first and then updates. The first update only finds the sprite and starts
    // the 100 ms; its own 40 do not count. Then 50 leaves 50, and 60 runs it out. Those 60 also
    // come off the 300 ms of showing, leaving 240, then 40. The update of 100 overshoots, yet the
    // box goes only with the next update, which finds the time spent.
    for (const Step& step : steps) {
        moveTo(*tip, step.x, 10);
        tip->update(step.elapsed);
        EXPECT_EQ(tip->renderer->visible, step.visible) << step.note << " at x " << step.x;
    }
    // The pointer went back to the first sprite, so that one is the owner again and its text has
    // replaced "second" in the renderer.
    EXPECT_EQ(tip->current, a);
    ASSERT_TRUE(box(*tip)->tooltip);
    EXPECT_EQ(box(*tip)->tooltip->text, "first");
    EXPECT_FLOAT_EQ(box(*tip)->getX(), 10);
    EXPECT_FLOAT_EQ(box(*tip)->getY(), 34) << "24 below the pointer";
}

// The owner hides while its tooltip waits to show, and shows again under the
// still pointer: the wait starts over, and a tooltip that was showing goes at once.
TEST_F(TooltipTest, AnOwnerHiddenAndShownAgainStartsTheWaitOver)
{
    SmartPtr<Tooltip> tip = makeTooltip(R"(showdelay="100")");
    Sprite* owner = addSprite(R"(<Sprite width="50" height="50" tooltip="first"/>)");
    moveTo(*tip, 10, 10);
    tip->update(16);
    tip->update(80);
    // 80 of the 100 ms have passed here. If the wait merely paused while the owner is hidden, the
    // second update of 80 below would already show the tooltip.
    owner->setVisible(false);
    tip->update(16);
    EXPECT_FALSE(tip->renderer->visible);
    owner->setVisible(true);
    tip->update(16);
    tip->update(80);
    EXPECT_FALSE(tip->renderer->visible) << "80 of a new 100 ms wait";
    tip->update(30);
    EXPECT_TRUE(tip->renderer->visible);
    // The rest of the showing time does not matter: the next update takes the tooltip away.
    owner->setVisible(false);
    tip->update(16);
    EXPECT_FALSE(tip->renderer->visible) << "no tooltip of a hidden owner";
}

// A sprite that ends in its own storage, so that the next one can be made at the
// same address, as an allocator that hands freed memory straight back would.
class InPlaceSprite : public Sprite {
public:
    // The flag belongs to the test and is written when the sprite ends, so it has to outlive the
    // sprite.
    InPlaceSprite(const std::string& text, bool* ended) : Sprite(0.0f, 0.0f, 50.0f, 50.0f), m_ended(ended)
    {
        setTooltip(text);
    }
    // Takes the place of freeing the object: the storage belongs to the test, so only the
    // destructor may run. The flag is set first, as m_ended must not be read once the object has
    // ended.
    void destroy() override
    {
        *m_ended = true;
        this->~InPlaceSprite();
    }

private:
    bool* m_ended;
};

TEST_F(TooltipTest, ASpriteThatTakesThePlaceOfTheTimedOneGetsItsOwnTooltip)
{
    SmartPtr<Tooltip> tip = makeTooltip(R"(showdelay="100")");
    // Aligned for placement new and large enough for one sprite, so a second may be made here only
    // after the first has ended.
    alignas(InPlaceSprite) unsigned char storage[sizeof(InPlaceSprite)];
    bool firstEnded = false;
    bool secondEnded = false;
    GameNode::addChild(new (storage) InPlaceSprite("first", &firstEnded), tree);
    moveTo(*tip, 10, 10);
    tip->update(16);
    tip->update(100);
    ASSERT_TRUE(tip->renderer->visible);
    EXPECT_EQ(box(*tip)->tooltip->text, "first");

    // In one frame the sprite leaves the tree and another comes where it was.
    tree->firstChild->nextSibling->setObsolete(true);
    // The purge drops the tree's hold on the sprite. Whether the sprite ends now depends on
    // whether the tooltip holds it too, and both ways are allowed for below.
    GameNode::purgeObsolete(tree);
    // The storage may be used again only if the first sprite has really ended. If something still
    // holds it, the second sprite is made by the factory at an address of its own and the same
    // expectations apply.
    Sprite* second = firstEnded ? new (storage) InPlaceSprite("second", &secondEnded)
                                : addSprite(R"(<Sprite width="50" height="50" tooltip="second"/>)");
    // addSprite has already put its sprite into the tree; the one made in place still needs a
    // parent.
    if (second->parent == nullptr)
        GameNode::addChild(second, tree);
    // Comparing addresses alone would take the second sprite for the first and keep the old
    // tooltip showing.
    tip->update(16);
    EXPECT_FALSE(tip->renderer->visible) << "a new sprite: waiting again";
    tip->update(100);
    EXPECT_TRUE(tip->renderer->visible);
    EXPECT_EQ(box(*tip)->tooltip->text, "second");

    // Released before the storage goes out of scope, so that a first sprite the tooltip might
    // still hold ends here; the last check relies on that.
    tip = nullptr;
    second->setObsolete(true);
    GameNode::purgeObsolete(tree); // whatever lives in the storage ends before it goes
    EXPECT_TRUE(firstEnded);
}

TEST_F(TooltipTest, NoDelayShowsAtOnceWherePlacedBefore)
{
    SmartPtr<Tooltip> tip = makeTooltip(R"(showdelay="0")");
    addSprite(R"(<Sprite width="50" height="50" tooltip="tip"/>)");
    // With no delay the box shows in the very update that finds the sprite, without the placement
    // that follows a countdown. It therefore stays here and does not go to (10, 34).
    box(*tip)->setPosition(200, 200);
    moveTo(*tip, 10, 10);
    tip->update(16);
    EXPECT_TRUE(tip->renderer->visible);
    EXPECT_FLOAT_EQ(box(*tip)->getX(), 200);
    EXPECT_FLOAT_EQ(box(*tip)->getY(), 200);
}

TEST_F(TooltipTest, PlacementKeepsTheBoxOnTheScreen)
{
    SmartPtr<Tooltip> tip = makeTooltip("");
    struct Case {
        float mouseX, mouseY, x, y;
        const char* note;
    } cases[] = {
        {10, 10, 10, 34, "below the pointer"},
        {10, 500, 10, 524, "still fits below"},
        {10, 540, 26, 540, "near the bottom: right of the pointer at its height"},
        {10, 580, 26, 557, "lower still: lifted to the screen's edge"},
        {750, 580, 645, 557, "bottom-right corner: left of the pointer"},
        {750, 100, 697, 124, "right edge: pushed left"},
    };
    for (const Case& c : cases) {
        tip->mouseX = c.mouseX;
        tip->mouseY = c.mouseY;
        // Called directly with the pointer fields set by hand, so no countdown or search plays a
        // part.
        tip->place();
        EXPECT_FLOAT_EQ(box(*tip)->getX(), c.x) << c.note;
        EXPECT_FLOAT_EQ(box(*tip)->getY(), c.y) << c.note;
    }
}

TEST_F(TooltipTest, PanelsAndDialogsHideWhatLiesBeneath)
{
    SmartPtr<Tooltip> tip = makeTooltip(R"(showdelay="0")");
    Sprite* below = addSprite(R"(<Button width="300" height="300" tooltip="below"/>)");
    // The panel has no tooltip and covers 200 to 250 both ways, inside the button's 300 x 300. A
    // child at (10, 10) in it lies at 210 to 220 on the screen.
    Sprite* panel = addSprite(R"(<Panel x="200" y="200" width="50" height="50"/>)");
    Sprite* inPanel = addSprite(R"(<Sprite x="10" y="10" width="10" height="10" tooltip="inside"/>)", panel);

    auto foundAt = [&](float x, float y) {
        tip->mouseX = x;
        tip->mouseY = y;
        // The search leaves its result in this field, so it is cleared first; otherwise a search
        // that finds nothing could show the previous answer.
        tip->found = nullptr;
        tip->search(tree.get());
        return tip->found;
    };
    EXPECT_EQ(foundAt(20, 20), below);
    EXPECT_EQ(foundAt(205, 205), nullptr) << "the panel under the pointer hides the button";
    EXPECT_EQ(foundAt(215, 215), inPanel) << "what lies in the panel still shows";
    panel->setVisible(false);
    EXPECT_EQ(foundAt(205, 205), below) << "an invisible panel is skipped with its contents";
    panel->setVisible(true);

    auto* dialog = static_cast<Dialog*>(addSprite(R"(<Dialog x="400" y="400" width="100" height="100"/>)"));
    Sprite* inDialog = addSprite(R"(<Sprite width="20" height="20" tooltip="in dialog"/>)", dialog);
    dialog->show();
    // The point (20, 20) lies far outside the dialog's 400 to 500. Unlike a panel, which hides
    // only what is under it, a shown dialog hides earlier nodes everywhere.
    EXPECT_EQ(foundAt(20, 20), nullptr) << "a shown dialog hides everything drawn before it";
    EXPECT_EQ(foundAt(405, 405), inDialog);
    // Only the flag is set and no purge runs, so the dialog is still in the tree and can be
    // brought back below.
    dialog->setObsolete(true);
    EXPECT_EQ(foundAt(20, 20), below) << "an obsolete dialog hides nothing";

    // A dialog with a tooltip of its own shows it under the pointer and hides the rest elsewhere.
    dialog->setObsolete(false);
    dialog->setTooltip("dialog");
    // Inside the dialog but clear of its child, which covers 400 to 420, so the dialog's own text
    // is the one found.
    EXPECT_EQ(foundAt(450, 450), dialog);
    EXPECT_EQ(foundAt(20, 20), nullptr);
}

TEST_F(TooltipTest, ARendererReplacedLeavesTheTree)
{
    SmartPtr<Tooltip> tip = makeTooltip("");
    // Holds the replaced renderer so that its flag can still be read after the tooltip has let go
    // of it.
    SmartPtr<GameNode> old = tip->renderer;
    SmartPtr<Sprite> next(new Sprite(0.0f, 0.0f, 10.0f, 10.0f));
    tip->setRenderer(next.get());
    EXPECT_TRUE(old->obsolete);
    EXPECT_EQ(next->parent, tree.get());
    // A new renderer goes into the tree hidden and waits for a countdown to show it.
    EXPECT_FALSE(next->visible);
    // Without a check for the same node, the renderer in use would be marked obsolete and lost at
    // the next purge.
    tip->setRenderer(next.get());
    EXPECT_FALSE(next->obsolete) << "setting the same renderer again changes nothing";

    // Without a renderer or a root nothing is timed.
    SmartPtr<Tooltip> bare(new Tooltip(nullptr));
    addSprite(R"(<Sprite width="50" height="50" tooltip="tip"/>)");
    // This tooltip was never started and has no renderer, so the update must return before the
    // search, although a sprite with a tooltip is in the tree.
    bare->update(16);
    EXPECT_EQ(bare->current, nullptr);
    EXPECT_EQ(bare->queryInterface<iInputListener>(), static_cast<iInputListener*>(bare.get()));
    EXPECT_EQ(bare->queryInterface(&types::GraphicsSettings), nullptr);
}

TEST_F(TooltipTest, DestroyInstanceTakesTheTaskOutOfTheManager)
{
    Tooltip::destroyInstance(); // nothing registered: nothing happens
    auto* tip = new Tooltip(nullptr);
    Tooltip::instance = tip;
    tip->addRef();
    // Set by hand so that the change to false below is the work of destroyInstance.
    tip->active = true;
    TaskManager::instance->addTask(tip);
    // Keeps the tooltip alive past destroyInstance, so that its active flag can still be read.
    SmartPtr<Tooltip> watch(tip);
    ASSERT_EQ(TaskManager::instance->tasks.count, 1);
    Tooltip::destroyInstance();
    EXPECT_EQ(Tooltip::instance, nullptr);
    EXPECT_FALSE(watch->active);
    EXPECT_EQ(TaskManager::instance->tasks.count, 0);
}

TEST(ToolTipLabel, KeysAndWrapping)
{
    SmartPtr<ToolTipLabel> plain(new ToolTipLabel(parseNode(R"(<ToolTipLabel/>)").get()));
    EXPECT_EQ(plain->backgroundColor, 0xffffe1);
    EXPECT_EQ(plain->borderColor, 0);
    EXPECT_FLOAT_EQ(plain->padding, 3.0f);
    EXPECT_FLOAT_EQ(plain->maxWidth, 0.0f);
    EXPECT_EQ(plain->getWrapStyle(), Label::AutoWidth);

    // Covers both colour notations, 0x and #. This label has a maximum width and wraps by words,
    // while the plain one above, with a maximum of 0, grows with its text.
    SmartPtr<ToolTipLabel> sized(new ToolTipLabel(
        parseNode(R"(<ToolTipLabel width="300" height="20" backgroundcolor="0x102030" bordercolor="#405060"
                     padding="5" maxwidth="200"/>)")
            .get()));
    EXPECT_EQ(sized->backgroundColor, 0x102030);
    EXPECT_EQ(sized->borderColor, 0x405060);
    EXPECT_FLOAT_EQ(sized->padding, 5.0f);
    EXPECT_FLOAT_EQ(sized->maxWidth, 200.0f);
    EXPECT_EQ(sized->getWrapStyle(), Label::WordWrap);

    // Wrapped at 200 pixels, then narrowed to the widest line.
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(8, 12, false);
    sized->setFont(font.get());
    sized->setTooltip("aaaaaaaaaa bbbbbbbbbb cccccccccc dddd");
    // Two words and the space take 21 * 8 = 168 pixels; a third word would need 32 * 8 = 256, over
    // the limit of 200. The second line, 15 characters, takes 120, so the area shrinks from 200 to
    // 168, the widest line.
    EXPECT_FLOAT_EQ(sized->getAreaWidth(), 21 * 8.0f) << "two words of ten and a space per line";
    // The lines are read from the text block, so the layout has to be brought up to date first.
    sized->updateLayout();
    EXPECT_GE(sized->textBlock.lines.count, 2);
    EXPECT_LE(sized->textWidth, 200.0f);
}

class ToolTipLabelDrawing : public guitest::DrawingTest {};

TEST_F(ToolTipLabelDrawing, TheTextStandsOnABorderedBox)
{
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(8, 12, false);
    SmartPtr<ToolTipLabel> label(new ToolTipLabel(
        parseNode(R"(<ToolTipLabel x="10" y="10" backgroundcolor="0x00ff00" bordercolor="0xff0000"/>)").get()));
    label->setFont(font.get());
    label->setTooltip("ab");
    kv::test::Picture picture = draw(label.get());
    // The data gives no width, so the 16 comes from two characters of 8 pixels. With the default
    // padding of 3 the box runs from 10 - 3 = 7 to 10 + 16 + 3 - 1 = 28 across, and to 10 + 12 + 3
    // - 1 = 24 down. The pixels below are meaningless with another width, hence the assertion.
    ASSERT_FLOAT_EQ(label->getWidth(), 16);
    // The border box covers pixels 7 to 28 across and 7 to 24 down; the background
    // lies one pixel inside it.
    EXPECT_EQ(rgbAt(picture, 7, 15), 0xFF0000u) << "left border";
    // The last pixel before the border at 28, which shows that the border is one pixel thick.
    EXPECT_EQ(rgbAt(picture, 27, 15), 0x00FF00u) << "background at the right";
    EXPECT_EQ(rgbAt(picture, 28, 15), 0xFF0000u) << "right border";
    EXPECT_EQ(rgbAt(picture, 15, 8), 0x00FF00u) << "background at the top";
    EXPECT_EQ(rgbAt(picture, 15, 24), 0xFF0000u) << "bottom border";
    EXPECT_EQ(rgbAt(picture, 5, 15), 0x000000u) << "outside the box";
}

} // namespace
