// The script classes of labels, panels and buttons: their binding, methods and
// argument errors, and the label's "text" animation step.
#include <gtest/gtest.h>

#include "framework/core/SmartPtr.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/gui/Panel.h"
#include "tests/framework/scene/SceneTestSupport.h"
#include "tests/framework/scene/ScriptTestSupport.h"

using QZ2::Button;
using QZ2::GameNode;
using QZ2::Label;
using QZ2::Panel;
using QZ2::SmartPtr;
using QZ2::Sprite;

namespace {

class GuiScript : public scenetest::ScriptFixture {
protected:
    // Whether the global `name` has the registry class `className` as metatable.
    std::string hasClass(const char* name, const char* className) const
    {
        // Both names are pasted into Lua source, so name may be any expression but className must
        // hold no quote. The answer is Lua's own text, "true" or "false", and the tests compare it
        // as a string.
        return host.eval(std::string("getmetatable(") + name + ") == debug.getregistry()['" + className + "']");
    }
};

} // namespace

TEST_F(GuiScript, EachClassBindsItsTablesAndInheritsTheSpriteMethods)
{
    // The two label constructors, with a given size and from data, must both bind the same class.
    const SmartPtr<Label> label = new Label(nullptr, 0, 0, 30, 10, Label::AutoWidth);
    const SmartPtr<Label> fromData = new Label(nullptr);
    const SmartPtr<Panel> panel = new Panel(nullptr);
    const SmartPtr<Button> button = new Button(nullptr);
    expose("label", label);
    expose("fromData", fromData);
    expose("panel", panel);
    expose("button", button);
    EXPECT_EQ(hasClass("label", "nbx.Label"), "true");
    EXPECT_EQ(hasClass("fromData", "nbx.Label"), "true");
    EXPECT_EQ(hasClass("panel", "nbx.Panel"), "true");
    EXPECT_EQ(hasClass("button", "nbx.Button"), "true");
    // Sprite natives, the sprite and node scripts' helpers, the node natives.
    EXPECT_EQ(host.eval("label:width()"), "30");
    // The three type names are joined into one string, so a single missing method puts "nil" in it
    // and fails the comparison.
    EXPECT_EQ(host.eval("type(button.fadeOut) .. type(panel.path) .. type(panel.child)"), "functionfunctionfunction");
}

TEST_F(GuiScript, LabelMethods)
{
    const SmartPtr<Label> label = new Label(nullptr, 0, 0, 30, 10, Label::AutoWidth);
    const SmartPtr<Sprite> sprite = new Sprite(0, 0, 5, 5);
    expose("l", label);
    expose("s", sprite);
    // An empty string from run() means the script raised no error. Lua's .. turns the number 12
    // into text before setText sees it.
    EXPECT_EQ(host.run("l:setText('Score: ' .. 12)"), "");
    EXPECT_EQ(label->getText(), "Score: 12");
    EXPECT_EQ(host.eval("l:text()"), "Score: 12");
    // Calls with a dot pass the receiver by hand, which lets a test hand over a sprite, a plain
    // table or nothing at all in place of the label.
    host.expectErrors({
        {"l:setText('a', 'b')", "too many arguments"},
        {"l:setText()", "string expected, got no value"},
        {"l:text(1)", "too many arguments"},
        {"l.text(s)", "not a Label"},
        {"l.setText({}, 'x')", "not a C++ object"},
        {"l.text()", "table expected, got no value"},
    });
    // The refused calls changed nothing: setText('a', 'b') fails on its argument count before it
    // stores 'a'.
    EXPECT_EQ(label->getText(), "Score: 12");
}

TEST_F(GuiScript, LabelTextStepRunsInItsChain)
{
    const SmartPtr<Label> label = new Label(nullptr, 0, 0, 30, 10, Label::AutoWidth);
    expose("l", label);
    // The middle step gives text as a number beside a plain property, x. Its 3 is overwritten by
    // 'go' within the same frame, so only x = 40 remains to show that the step ran.
    ASSERT_EQ(host.run("l:setText('ready')\n"
                       "l:addSequentialAnimation(1, {delay = 200})\n"
                       "l:addSequentialAnimation(0, {text = 3, x = 40})\n"
                       "l:addSequentialAnimation(0, {text = 'go'})"),
              "");
    // Half of the 200 delay has passed, so no later step may have run.
    frame(100);
    EXPECT_EQ(label->getText(), "ready");
    frame(100);
    // The delay ends; the number step and then the text step follow at once.
    EXPECT_EQ(label->getText(), "go");
    EXPECT_EQ(label->getX(), 40.0f);
    // Finished steps leave the animation tree, so nothing remains once the chain is done.
    EXPECT_EQ(tree->firstChild, nullptr);
}

TEST_F(GuiScript, LabelTextStepAloneIsTheAnswerOfItsTable)
{
    const SmartPtr<Label> label = new Label(nullptr, 0, 0, 30, 10, Label::AutoWidth);
    expose("l", label);
    ASSERT_EQ(host.run("l:addSequentialAnimation(1, {text = 'one'})"), "");
    // One table with nothing but text makes exactly one animation. It must also be the script's
    // current one, since later chained steps attach through that, and it must act on the label.
    const auto made = scenetest::children(tree->firstChild);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], QZ2::scriptAnimation().current.get());
    EXPECT_EQ(made[0]->client, label.get());
}

TEST_F(GuiScript, PanelAddComponent)
{
    const SmartPtr<Panel> panel = new Panel(nullptr);
    const SmartPtr<GameNode> root = new GameNode("root");
    // A raw pointer is enough here: the node hangs under root first and under the panel
    // afterwards.
    auto* node = new GameNode("part");
    GameNode::addChild(node, root);
    expose("p", panel);
    expose("n", node);
    EXPECT_EQ(host.run("p:addComponent(n)"), "");
    // The node has left root and sits in the panel's container, not directly under the panel. The
    // child() lookup below still finds it from the panel, and as the same Lua object.
    EXPECT_EQ(node->parent, panel->componentContainer);
    EXPECT_EQ(host.eval("p:child('part') == n"), "true");
    host.expectErrors({
        {"p:addComponent()", "bad argument #1 to 'addComponent' (table expected, got no value)"},
        {"p:addComponent({})", "not a C++ object"},
        {"p:addComponent(5)", "table expected, got number"},
        {"p.addComponent(n, n)", "not a Panel"},
    });
}

TEST_F(GuiScript, ButtonEnabling)
{
    const SmartPtr<Button> button = new Button(nullptr);
    const SmartPtr<Panel> panel = new Panel(nullptr);
    expose("b", button);
    expose("p", panel);
    EXPECT_EQ(host.eval("b:enabled()"), "true");
    // Lua's truth rules apply: false, nil and a missing argument disable, while anything else,
    // such as 1 or 'yes', enables. The button starts enabled and each case flips the state left by
    // the one before, so a call that did nothing would be caught. Keep them alternating when
    // adding more.
    const struct {
        const char* call;
        bool enabled;
    } cases[] = {
        {"b:setEnabled(false)", false}, {"b:setEnabled(1)", true},   {"b:setEnabled(nil)", false},
        {"b:setEnabled('yes')", true},  {"b:setEnabled()", false},   {"b:setEnabled(true)", true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(host.run(c.call), "");
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.call;
        EXPECT_EQ(host.eval("b:isEnabled()"), c.enabled ? "true" : "false") << c.call;
    }
    // With a dot, setEnabled() lacks its receiver and is an error; b:setEnabled() above lacks only
    // the value and counts as nil.
    host.expectErrors({
        {"b.enabled(p)", "not a Button"},
        {"b.setEnabled()", "table expected, got no value"},
        {"b.isEnabled({})", "not a C++ object"},
    });
}
