// Every node's script table, the class "nbx.GameNode" and its methods, the
// "gameTree" global, and the script class set-up of sprites.
#include <fstream>

#include <gtest/gtest.h>

#include "framework/core/DataFaults.h"
#include "framework/core/Platform.h"
#include "framework/core/PolygonF.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/GameTree.h"
#include "framework/scene/Sprite.h"
#include "host/MessageBox.h"
#include "tests/framework/scene/ScriptTestSupport.h"

using QZ2::GameNode;
using QZ2::SmartPtr;
using QZ2::Sprite;
using scenetest::ScriptFixture;

namespace {

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// next node is made. An empty text still creates the file.
void writeFile(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

class NodeScript : public ScriptFixture {};

// Scripts of one test in their own folder.
class CustomScripts : public ScriptFixture {
protected:
    // folder() is static because it runs before the base class, and with it the script host, has
    // been built.
    CustomScripts() : ScriptFixture(folder()) {}
    static std::filesystem::path folder() { return kv::test::makeTempDir("scripts"); }
    // The name is appended with no separator put in, so scriptFolder has to end with one.
    std::filesystem::path scriptPath(const char* name) const { return host.host()->scriptFolder + name; }
};

// Counts the message boxes of one test.
struct BoxCounter {
    BoxCounter()
    {
        // The sink captures this, so the counter must stay where it was built for as long as the
        // sink is set. Answering Ok at once keeps a test from waiting on a real box.
        previous = kv::host::setMessageBoxSink([this](const std::string& text, const std::string& caption) {
            captions.push_back(caption);
            texts.push_back(text);
            return kv::host::MessageBoxResult::Ok;
        });
    }
    // Putting the earlier sink back also ends the use of the captured pointer.
    ~BoxCounter() { kv::host::setMessageBoxSink(previous); }
    std::vector<std::string> captions;
    std::vector<std::string> texts;
    kv::host::MessageBoxSink previous;
};

} // namespace

TEST(NodeScriptWithoutHost, NodesHaveNoScriptTable)
{
    const SmartPtr<GameNode> node = new GameNode("plain");
    // With no script host there is no table; the tests below take a scriptRef of 0 or more as one.
    EXPECT_EQ(node->scriptRef, -2);
}

TEST_F(NodeScript, EveryNodeHasATableThatReachesIt)
{
    const SmartPtr<GameNode> node = new GameNode("root");
    ASSERT_GE(node->scriptRef, 0);
    expose("n", node);
    // The "__c++" field carries the pointer through which the native methods reach the node.
    EXPECT_EQ(host.eval("n['__c++'] ~= nil"), "true");
    EXPECT_EQ(host.eval("getmetatable(n) == debug.getregistry()['nbx.GameNode']"), "true");
    std::string shortText;
    node->describeShort(shortText);
    EXPECT_EQ(host.eval("n"), shortText);
    // The metatable is itself a table without a node, so __tostring needs an answer of its own for
    // it.
    EXPECT_EQ(host.eval("debug.getregistry()['nbx.GameNode'].__tostring(debug.getregistry()['nbx.GameNode'])"),
              "GameNode metatable?");
    // The data set's GameNode.lua adds its helpers.
    EXPECT_EQ(host.eval("type(n.show)"), "function");
}

TEST_F(NodeScript, Methods)
{
    const SmartPtr<GameNode> root = new GameNode("root");
    auto* panel = new GameNode("panel");
    auto* button = new GameNode("button");
    auto* later = new GameNode("later");
    GameNode::addChild(panel, root);
    GameNode::addChild(button, panel);
    GameNode::addChild(later, root);
    root->setPosition(10, 20);
    panel->setPosition(5, 6);
    button->setPosition(1, 2);
    expose("root", root);
    expose("panel", panel);
    expose("button", button);

    EXPECT_EQ(host.eval("root:child('button') == button"), "true");
    // The second argument decides whether the search goes below the direct children. Left out, it
    // does; false and an explicit nil both keep it to the first level, where only "panel" and
    // "later" are found.
    EXPECT_EQ(host.eval("root:child('button', false)"), "nil");
    EXPECT_EQ(host.eval("root:child('button', nil)"), "nil");
    EXPECT_EQ(host.eval("root:child('panel', false) == panel"), "true");
    EXPECT_EQ(host.eval("button:parent() == panel"), "true");
    EXPECT_EQ(host.eval("root:parent()"), "nil");
    EXPECT_EQ(host.eval("button:x() .. ',' .. button:y()"), "1,2");
    // The sum of the positions above the button, without its own (1, 2): 10 + 5 = 15 and 20 + 6 =
    // 26. The root has nothing above it and answers 0.
    EXPECT_EQ(host.eval("button:parentX() .. ',' .. button:parentY()"), "15,26");
    EXPECT_EQ(host.eval("root:parentX()"), "0");
    EXPECT_EQ(host.eval("button:path('') == button and root:path('panel/button') == button"), "true");

    EXPECT_EQ(host.run("button:setVisible(false)"), "");
    EXPECT_FALSE(button->visible);
    EXPECT_EQ(host.eval("button:isVisible()"), "false");
    // In Lua the number 0 counts as true, so this shows the button again.
    EXPECT_EQ(host.run("button:setVisible(0)"), "");
    EXPECT_EQ(host.eval("button:visible()"), "true");

    EXPECT_EQ(host.run("panel:bringToFront()"), "");
    // Bringing to the front moves the panel to the end of its parent's child list, so "later"
    // becomes the first child. The panel's position must survive the move.
    EXPECT_EQ(root->firstChild, later);
    EXPECT_EQ(later->nextSibling, panel);
    EXPECT_EQ(panel->getX(), 5.0f);
}

TEST_F(NodeScript, ArgumentErrors)
{
    const SmartPtr<GameNode> node = new GameNode("n");
    const SmartPtr<QZ2::PolygonF> polygon = new QZ2::PolygonF();
    expose("n", node);
    // A light userdata keeps only the bare address, so the pointer is cast to BaseObject first.
    // The table built from it below must be turned down by the object's kind and not be used as a
    // node.
    lua_pushlightuserdata(host.state(), static_cast<QZ2::BaseObject*>(polygon.get()));
    lua_setfield(host.state(), LUA_GLOBALSINDEX, "polygon");
    // The calls with a dot pass no self, so the table check speaks first. In the calls with a
    // colon Lua leaves self out of the numbering, which is why the extra argument of bringToFront
    // is reported as #1.
    host.expectErrors({
        {"n.x()", "table expected, got no value"},
        {"n.x(5)", "table expected, got number"},
        {"n.x({})", "not a C++ object"},
        {"n.x({['__c++'] = polygon})", "not a GameNode"},
        {"n:bringToFront(1)", "bad argument #1 to 'bringToFront' (too many arguments)"},
        {"n:child('a', true, 1)", "too many arguments"},
        {"n:child()", "string expected, got no value"},
        {"n:setVisible()", "value expected"},
    });
}

TEST_F(NodeScript, TableThatOutlivesItsNodeNoLongerReachesIt)
{
    {
        const SmartPtr<GameNode> node = new GameNode("gone");
        // The global "kept" holds the table alive in Lua after the node is destroyed at the end of
        // this block.
        expose("kept", node);
        ASSERT_EQ(host.eval("kept:x()"), "0");
    }
    EXPECT_NE(host.run("return kept:x()").find("not a C++ object"), std::string::npos);
    // The node's end empties the field, so the surviving table gives an error and does not reach
    // freed memory.
    EXPECT_EQ(host.eval("kept['__c++']"), "nil");
}

TEST_F(NodeScript, GameTreeIsTheGlobalGameTree)
{
    {
        // Building the tree sets the global "gameTree"; once it is destroyed at the end of the
        // block, calls through the global must fail like those on other dead nodes.
        const SmartPtr<QZ2::GameTree> gameTree = new QZ2::GameTree();
        auto* child = new GameNode("child");
        GameNode::addChild(child, gameTree);
        EXPECT_EQ(host.eval("gameTree:child('child') ~= nil"), "true");
    }
    EXPECT_NE(host.run("gameTree:child('child')").find("not a C++ object"), std::string::npos);
}

TEST_F(CustomScripts, GameNodeScriptFieldsReplaceNativeMethods)
{
    // The script has to be in place before the first node is made, since it is that node which
    // runs it.
    writeFile(scriptPath("GameNode.lua"),
              "nbx = { GameNode = { x = function(self) return 'script x' end } }\nreturn nbx.GameNode\n");
    const SmartPtr<GameNode> node = new GameNode("n");
    expose("n", node);
    EXPECT_EQ(host.eval("n:x()"), "script x");
    // y is not in the script, so the native method still answers.
    EXPECT_EQ(host.eval("n:y()"), "0");
}

TEST_F(CustomScripts, FailingGameNodeScriptLeavesOnlyTheFirstNodeWithoutATable)
{
    writeFile(scriptPath("GameNode.lua"), "error('no')\n");
    BoxCounter boxes;
    const SmartPtr<GameNode> first = new GameNode("first");
    const SmartPtr<GameNode> second = new GameNode("second");
    // The failing script costs only the node that ran it. The second node gets a table with the
    // native methods, and no message box is shown.
    EXPECT_EQ(first->scriptRef, -2);
    ASSERT_GE(second->scriptRef, 0);
    expose("n", second);
    EXPECT_EQ(host.eval("n:x()"), "0");
    EXPECT_TRUE(boxes.captions.empty());
}

TEST_F(CustomScripts, EmptiedGameNodeScriptIsToldAsDamagedAndNodesKeepTheirMethods)
{
    QZ2::DataFaults::clear();
    // Notices left over from earlier are thrown away, and the faults are cleared above because a
    // file is told only once a run. The count of one below depends on both.
    while (QZ2::Platform::hasUnshownNotice())
        QZ2::Platform::takeUnshownNotice();
    writeFile(scriptPath("GameNode.lua"), "");
    const SmartPtr<GameNode> node = new GameNode("n");
    std::vector<QZ2::Platform::Notice> notices;
    while (QZ2::Platform::hasUnshownNotice())
        notices.push_back(QZ2::Platform::takeUnshownNotice());
    // Cleared again so that a later test can be told about a file of the same name.
    QZ2::DataFaults::clear();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].text.find("GameNode.lua\" is damaged"), std::string::npos) << notices[0].text;
    expose("n", node);
    EXPECT_EQ(host.eval("n:x()"), "0");
}

// The game's own class scripts cut short at the end of any line, where what is left
// still runs as Lua and would only lose the helpers after the cut: each cut is told
// once as damaged, the whole script is not, and the helpers before the cut stay.
TEST(ClassScripts, ACutThatStillRunsIsToldAsDamaged)
{
    for (const char* name : {"GameNode.lua", "Sprite.lua"}) {
        std::ifstream in(scenetest::dataScripts() / name);
        std::vector<std::string> lines;
        // getline() drops the line end, so it is put back; otherwise the cut text would run its
        // lines together.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line + "\n");
        ASSERT_GT(lines.size(), 5u) << name;
        int cutsThatRun = 0;
        // kept is the number of lines left in, starting at 1. The last round has all of them and
        // checks that the whole script is not called damaged.
        for (std::size_t kept = 1; kept <= lines.size(); ++kept) {
            std::string text;
            for (std::size_t i = 0; i < kept; ++i)
                text += lines[i];
            const bool whole = kept == lines.size();
            SCOPED_TRACE(std::string(name) + " cut after line " + std::to_string(kept));
            const auto folder = kv::test::makeTempDir("scripts");
            // Both scripts are copied and then only the one under test is overwritten, so a notice
            // can come from that one alone.
            std::filesystem::copy_file(scenetest::dataScripts() / "GameNode.lua", folder / "GameNode.lua");
            std::filesystem::copy_file(scenetest::dataScripts() / "Sprite.lua", folder / "Sprite.lua");
            writeFile(folder / name, text);
            QZ2::DataFaults::clear();
            while (QZ2::Platform::hasUnshownNotice())
                QZ2::Platform::takeUnshownNotice();
            const BoxCounter boxes;
            bool ran = false;
            {
                // The host lives in its own block, and the sprite, built after it, is destroyed
                // first. The notices are read once both are gone.
                const kv::test::ScriptHost scripts(folder);
                const SmartPtr<Sprite> sprite = new Sprite(0, 0, 10, 10);
                // Both checks are needed: a failing Sprite.lua shows a box, while a failing
                // GameNode.lua shows none and leaves this first node without a table.
                ran = boxes.captions.empty() && sprite->scriptRef >= 0;
            }
            std::vector<QZ2::Platform::Notice> notices;
            while (QZ2::Platform::hasUnshownNotice())
                notices.push_back(QZ2::Platform::takeUnshownNotice());
            QZ2::DataFaults::clear();
            if (whole) {
                EXPECT_TRUE(ran);
                EXPECT_TRUE(notices.empty()) << notices.front().text;
                continue;
            }
            if (!ran)
                continue; // a cut inside a statement: Lua refuses it, told as before
            ++cutsThatRun;
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_NE(notices[0].text.find(std::string(name) + "\" is damaged"), std::string::npos) << notices[0].text;
        }
        // Guards against a test that checks nothing: at least four cuts of each script must have
        // run as Lua.
        EXPECT_GT(cutsThatRun, 3) << name;
    }
}

TEST_F(CustomScripts, SpriteClassOrderGameNodeScriptSpriteScriptNative)
{
    // "who" and "width" are defined in both scripts, so the answers below show which layer wins.
    writeFile(scriptPath("GameNode.lua"),
              "nbx = { GameNode = { who = function() return 'node script' end,\n"
              "                     width = function() return 'node width' end } }\n"
              "return nbx.GameNode\n");
    writeFile(scriptPath("Sprite.lua"),
              "nbx.Sprite = { who = function() return 'sprite script' end,\n"
              "               width = function() return 'sprite width' end }\n"
              "return nbx.Sprite\n");
    const SmartPtr<Sprite> sprite = new Sprite(0, 0, 40, 20);
    const SmartPtr<GameNode> node = new GameNode("n");
    expose("s", sprite);
    expose("n", node);
    EXPECT_EQ(host.eval("s:who()"), "sprite script");
    // The native width, 40 from the constructor, wins over both scripted ones, while "who", which
    // has no native method, comes from the sprite's script. For plain nodes it is the other way
    // round: there script fields replace native methods.
    EXPECT_EQ(host.eval("s:width()"), "40");
    EXPECT_EQ(host.eval("n:who()"), "node script");
    EXPECT_EQ(host.eval("getmetatable(s) == debug.getregistry()['nbx.Sprite']"), "true");
    // The script's class table and the sprite share one metatable, which is its own __index, so
    // looking up a field on either ends in the same class.
    EXPECT_EQ(host.eval("getmetatable(nbx.Sprite) == getmetatable(s)"), "true");
    EXPECT_EQ(host.eval("getmetatable(s).__index == getmetatable(s)"), "true");
}

TEST_F(CustomScripts, MissingSpriteScriptShowsOneBoxAndTheSpriteKeepsTheNodeClass)
{
    writeFile(scriptPath("GameNode.lua"), "nbx = { GameNode = {} }\nreturn nbx.GameNode\n");
    BoxCounter boxes;
    const SmartPtr<Sprite> first = new Sprite(0, 0, 10, 10);
    const SmartPtr<Sprite> second = new Sprite(0, 0, 10, 10);
    // Two sprites but one box: the set-up is tried for the first sprite only.
    ASSERT_EQ(boxes.captions.size(), 1u);
    EXPECT_EQ(boxes.captions[0], "setupMetatableForClass");
    EXPECT_NE(boxes.texts[0].find("Sprite.lua"), std::string::npos);
    expose("first", first);
    expose("second", second);
    EXPECT_EQ(host.eval("getmetatable(first) == debug.getregistry()['nbx.GameNode']"), "true");
    // Later sprites get the class as far as it was built: the node's methods only.
    EXPECT_EQ(host.eval("getmetatable(second) == debug.getregistry()['nbx.Sprite']"), "true");
    EXPECT_EQ(host.eval("second:x()"), "0");
    // The native sprite methods were not added, so even width is missing.
    EXPECT_EQ(host.eval("second.width"), "nil");
}

namespace {

// Brought to the front, a sprite stays where it is drawn, whatever its anchor, its
// scale and its parent's anchor.
TEST_F(NodeScript, BringToFrontKeepsASpriteWhereItIs)
{
    const SmartPtr<GameNode> root = new GameNode("root");
    auto* parent = new QZ2::Sprite(100, 50, 40, 20);
    parent->setAnchor(QZ2::AnchorPoint::Center);
    GameNode::addChild(parent, root);
    auto* other = new QZ2::Sprite(0, 0, 4, 4);
    auto* moved = new QZ2::Sprite(30, 10, 10, 6);
    moved->setAnchor(QZ2::AnchorPoint::Center);
    moved->setScaleX(2.0f);
    // "moved" is added before "other", so that bringing it to the front really changes the order.
    GameNode::addChild(moved, parent);
    GameNode::addChild(other, parent);
    expose("moved", moved);
    // The point is taken through the parent's and the sprite's own transform, so a shift caused by
    // anchor or scale during the move would show.
    const auto before = moved->localToGlobal(0, 0);
    EXPECT_EQ(host.run("moved:bringToFront()"), "");
    EXPECT_EQ(parent->firstChild, other);
    EXPECT_EQ(other->nextSibling, moved);
    const auto after = moved->localToGlobal(0, 0);
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.y, before.y);
    // The sprite's own position must also read as before, not merely give the same place on
    // screen.
    EXPECT_FLOAT_EQ(moved->getX(), 30.0f);
    EXPECT_FLOAT_EQ(moved->getY(), 10.0f);
}

} // namespace
