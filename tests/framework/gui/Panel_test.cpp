// Panels: components built from data, the depth-first search through nested
// panels, and removal.
#include <gtest/gtest.h>

#include "framework/gui/Panel.h"
#include "tests/framework/gui/GuiTestSupport.h"

namespace {

using namespace QZ2;
using guitest::parseNode;

TEST(Panel, BuildsItsComponentsUnderTheContainer)
{
    // Of the four entries only the sprite and the nested panel are expected in the container; the
    // other two must drop out without ending the loop, since "b" comes last.
    SmartPtr<Panel> panel(new Panel(parseNode(R"(<Panel id="p" name="p"><Vector id="panelcomponents">
        <Sprite id="a" name="a"/><Unknown id="u" name="u"/><DialogPainter id="notanode" name="notanode"/><Panel id="b" name="b"/></Vector></Panel>)")
                                        .get()));
    ASSERT_NE(panel->componentContainer, nullptr);
    EXPECT_EQ(panel->componentContainer->parent, panel.get());
    std::vector<std::string> names;
    for (GameNode* child = panel->componentContainer->firstChild; child; child = child->nextSibling)
        names.push_back(child->name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    // Null data still gives a container, an empty one, so components can be added to such a panel
    // later.
    SmartPtr<Panel> plain(new Panel(nullptr));
    EXPECT_EQ(plain->componentContainer->firstChild, nullptr);
}

TEST(Panel, FindsDepthFirstInNestedPanelsOnly)
{
    SmartPtr<Panel> panel(new Panel(nullptr));
    SmartPtr<Panel> nested(new Panel(nullptr));
    nested->name = "B";
    auto sprite = [](const char* name) {
        auto* s = new Sprite(0, 0, 1, 1);
        s->name = name;
        return s;
    };
    panel->addComponent(sprite("A"), false);
    panel->addComponent(nested.get(), false);
    Sprite* nestedE = sprite("E");
    nested->addComponent(sprite("C"), false);
    nested->addComponent(nestedE, false);
    Sprite* outerE = sprite("E");
    // Added after the nested panel, so the search order is A, B, C, the nested E, then this one;
    // with equal names the earlier one wins.
    panel->addComponent(outerE, false);
    // A plain node's subtree is not searched.
    auto* plain = new GameNode("plain");
    GameNode::addChild(sprite("hidden"), plain);
    panel->addComponent(plain, false);

    EXPECT_EQ(panel->findComponent("B"), nested.get());
    EXPECT_EQ(panel->findComponent("E"), nestedE) << "the nested panel comes first";
    EXPECT_EQ(panel->findComponent("C")->name, "C");
    EXPECT_EQ(panel->findComponent("hidden"), nullptr);
    EXPECT_EQ(panel->findComponent("plain"), nullptr) << "not a sprite";
    EXPECT_EQ(panel->findComponent("missing"), nullptr);

    // Removal only sets the obsolete flag. The node stays in the tree until purgeObsolete runs,
    // which is why its pointer can still be read on the next line.
    nested->removeComponent(nestedE);
    EXPECT_TRUE(nestedE->obsolete);
    EXPECT_EQ(panel->findComponent("E"), outerE) << "obsolete components are skipped before the purge";
}

TEST(Panel, AddAndRemoveMarkTheRedraw)
{
    SmartPtr<Panel> panel(new Panel(nullptr));
    // Cleared by hand so that the flag seen after the call comes from addComponent and is not left
    // over from construction.
    panel->needsRedraw = false;
    auto* child = new Sprite(0, 0, 1, 1);
    panel->addComponent(child, true);
    EXPECT_TRUE(panel->needsRedraw);
    EXPECT_EQ(panel->componentContainer->firstChild, child);
    panel->needsRedraw = false;
    panel->removeComponent(child);
    EXPECT_TRUE(panel->needsRedraw);
    // The purge is what unlinks the removed child; the pointer must not be used after it.
    GameNode::purgeObsolete(panel.get());
    EXPECT_EQ(panel->componentContainer->firstChild, nullptr);
}

} // namespace
