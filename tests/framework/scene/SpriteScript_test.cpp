// Sprite scripting: the methods of "nbx.Sprite", animation tables turned into
// modifiers, sequential chains and simultaneous groups run frame by frame, and
// the two modifiers that reach into scripts.
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/SmartPtr.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierLocation.h"
#include "framework/scene/ModifierLua.h"
#include "framework/scene/ModifierRotation.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/ModifierVisible.h"
#include "framework/scene/Sprite.h"
#include "tests/support/DebugCapture.h"
#include "tests/framework/scene/SceneTestSupport.h"
#include "tests/framework/scene/ScriptTestSupport.h"

using QZ2::GameNode;
using QZ2::Modifier;
using QZ2::SmartPtr;
using QZ2::Sprite;
using scenetest::children;
using QZ2::resetScriptAnimation;
using QZ2::scriptAnimation;

namespace {

// One degree in radians, pi / 180: the tables below give angles in degrees while the modifiers
// hold radians, so 90 becomes about 1.5708.
constexpr float kDegrees = 0.017453292f;

// A sprite that records the commands it is sent.
class CommandSprite : public Sprite {
public:
    CommandSprite() : Sprite(0, 0, 10, 10) {}
    // The base handler is not called. Both lists grow together, so entry n of senders belongs to
    // entry n of commands; the senders are plain pointers and do not keep the nodes alive.
    void handleCommand(const std::string& command, GameNode* sender) override
    {
        commands.push_back(command);
        senders.push_back(sender);
    }
    std::vector<std::string> commands;
    std::vector<GameNode*> senders;
};

// Every test starts from a fresh sprite at (10, 10), 40 by 20, hung under root and known to
// scripts as s. The host that runs script text and the animation tree come from the base fixture:
// a test gives tables through host.run, advances time with frame(ms) and reads the sprite's fields
// back.
class SpriteScript : public scenetest::ScriptFixture {
protected:
    SpriteScript()
    {
        root = new GameNode("root");
        sprite = new Sprite(10, 10, 40, 20);
        GameNode::addChild(sprite, root);
        expose("s", sprite);
    }
    ~SpriteScript() override
    {
        // This body runs before the base fixture is destroyed, so these references are dropped
        // while the host and the tree still exist; the child's goes before its parent's.
        sprite = nullptr;
        root = nullptr;
    }

    // The modifiers under the chain's container, in order.
    std::vector<Modifier*> chainModifiers() const
    {
        // Only the tree's first child is looked at, so this suits a test with a single chain; an
        // empty tree gives an empty list instead of a null access.
        Modifier* chain = tree->firstChild;
        return chain ? children(chain) : std::vector<Modifier*>{};
    }

    SmartPtr<GameNode> root;
    SmartPtr<Sprite> sprite;
};

} // namespace

// The calls build on one another: a form that names one axis must leave the other as the call
// before left it, which is what the paired checks show.
TEST_F(SpriteScript, GettersAndSetters)
{
    EXPECT_EQ(host.eval("s:width() .. 'x' .. s:height()"), "40x20");
    EXPECT_EQ(host.eval("s:left() .. ',' .. s:top()"), "10,10");
    EXPECT_EQ(host.eval("s:frame() .. '/' .. s:frameCount()"), "0/1");
    EXPECT_EQ(host.run("s:setAnchorPoint('center')"), "");
    EXPECT_EQ(sprite->anchor.point.x, 20.0f);
    EXPECT_EQ(sprite->anchor.point.y, 10.0f);
    // Moving the anchor does not move the position, so the edges shift: 10 - 20 = -10 and 10 - 10
    // = 0.
    EXPECT_EQ(host.eval("s:left() .. ',' .. s:top()"), "-10,0");
    EXPECT_EQ(host.run("s:setAnchorPoint({x = 3})"), "");
    EXPECT_EQ(sprite->anchor.point.x, 3.0f);
    EXPECT_EQ(sprite->anchor.point.y, 10.0f);
    EXPECT_EQ(host.run("s:setAnchorPoint(1, 2)"), "");
    EXPECT_EQ(sprite->anchor.point.y, 2.0f);

    EXPECT_EQ(host.run("s:setScale(2)"), "");
    EXPECT_EQ(sprite->scaleX, 2.0f);
    EXPECT_EQ(sprite->scaleY, 2.0f);
    EXPECT_EQ(host.run("s:setScale({y = 3})"), "");
    EXPECT_EQ(sprite->scaleX, 2.0f);
    EXPECT_EQ(sprite->scaleY, 3.0f);
    EXPECT_EQ(host.run("s:setScale()"), "");
    EXPECT_EQ(sprite->scaleX, 1.0f);
    EXPECT_EQ(sprite->scaleY, 1.0f);
    EXPECT_EQ(host.run("s:setSkew(0.5, 0.25)"), "");
    EXPECT_EQ(sprite->skewX, 0.5f);
    EXPECT_EQ(sprite->skewY, 0.25f);
    EXPECT_EQ(host.run("s:setSkew({x = 0})"), "");
    EXPECT_EQ(sprite->skewX, 0.0f);
    EXPECT_EQ(sprite->skewY, 0.25f);
    EXPECT_EQ(host.run("s:setRotation(1.5)"), "");
    EXPECT_EQ(host.eval("s:rotation()"), "1.5");
    EXPECT_EQ(host.run("s:lastFrame(); s:firstFrame(); s:setFrame(0)"), "");
    EXPECT_EQ(host.run("s:setObsolete()"), "");
    EXPECT_TRUE(sprite->obsolete);
}

// Each row pairs a script with the error text it must raise. The rows with s.width use a dot, so
// no sprite is passed as the first argument and the check on self is what answers.
TEST_F(SpriteScript, ArgumentErrors)
{
    // A real node that is not a Sprite, so that a wrong class and no object at all can be told
    // apart.
    const SmartPtr<GameNode> node = new GameNode("plain");
    expose("node", node);
    host.expectErrors({
        {"s.width()", "table expected, got no value"},
        {"s.width('x')", "table expected, got string"},
        {"s.width({})", "not a C++ object"},
        {"s.width(node)", "not a Sprite"},
        {"s:addSequentialAnimation(1)", "bad argument #2 to 'addSequentialAnimation' (wrong number of arguments)"},
        {"s:addSequentialAnimation(1, {}, 2)", "bad argument #3 to 'addSequentialAnimation' (wrong number of arguments)"},
        {"s:addSequentialAnimation('a', {})", "number expected, got string"},
        {"s:addSequentialAnimation(1, 5)", "table expected, got number"},
        {"s:addSequentialAnimation(1, {sprite = 5})", "bad argument #2 to 'addSequentialAnimation' (table expected, got number)"},
        {"s:addSequentialAnimation(1, {sprite = {}})", "(not a C++ object)"},
        {"s:addSequentialAnimation(1, {sprite = node})", "(not a Sprite)"},
        {"s:addSequentialAnimation(1, {command = 'go', target = node})", "(not a Sprite)"},
        {"s:addSequentialAnimation(1, {command = 'go', target = 'x'})", "(table expected, got string)"},
        {"s:beginSimultaneousAnimation(1)", "wrong number of arguments"},
        {"s:endSimultaneousAnimation(1)", "wrong number of arguments"},
        {"s:firstFrame(1)", "too many arguments"},
        {"s:lastFrame(1)", "too many arguments"},
        {"s:setFrame(1, 2)", "too many arguments"},
        {"s:setFrame()", "number expected, got no value"},
        {"s:setObsolete(true)", "too many arguments"},
        {"s:setAnchorPoint()", "wrong number of arguments"},
        {"s:setAnchorPoint(1, 2, 3)", "wrong number of arguments"},
        {"s:setAnchorPoint('middle')", "invalid option 'middle'"},
        {"s:setAnchorPoint(5)", "invalid option '5'"},
        {"s:setScale(1, 2, 3)", "too many arguments"},
        {"s:setScale(1, 'a')", "number expected, got string"},
        {"s:setSkew()", "value expected"},
        {"s:setSkew(1)", "number expected, got no value"},
        {"s:setSkew(1, 2, 3)", "too many arguments"},
        {"s:setRotation()", "number expected, got no value"},
    });
    // Nothing was hung into the tree by the refused calls.
    EXPECT_TRUE(chainModifiers().empty());
    EXPECT_FALSE(sprite->obsolete);
}

// No frame runs here: each table is turned into modifiers and their fields are read before they
// act, so the expected targets count from the sprite's start at (10, 10) with alpha 255. A table
// with nothing but a duration makes no modifier.
TEST_F(SpriteScript, AnimationTablesMakeTheirModifiers)
{
    struct Case {
        const char* table;
        std::function<void(const std::vector<Modifier*>&)> check;
    };
    const Case cases[] = {
        {"{x = 100, duration = 500}",
         [](const std::vector<Modifier*>& made) {
             ASSERT_EQ(made.size(), 1u);
             auto* move = dynamic_cast<QZ2::ModifierLocationLine*>(made[0]);
             ASSERT_NE(move, nullptr);
             EXPECT_EQ(move->targetX, 100.0f);
             // The table has no y, so the target keeps the sprite's own 10.
             EXPECT_EQ(move->targetY, 10.0f);
             EXPECT_EQ(move->startX, 10.0f);
             EXPECT_EQ(move->duration, 500);
             // A straight move may carry no curve or the linear one; the test accepts both.
             EXPECT_TRUE(move->curve == nullptr || move->curve == &QZ2::linearCurve);
         }},
        {"{dx = 5, dy = -5, style = 'easeInOut'}",
         [](const std::vector<Modifier*>& made) {
             ASSERT_EQ(made.size(), 1u);
             auto* move = dynamic_cast<QZ2::ModifierLocationLine*>(made[0]);
             ASSERT_NE(move, nullptr);
             EXPECT_EQ(move->targetX, 15.0f);
             EXPECT_EQ(move->targetY, 5.0f);
             EXPECT_EQ(move->curve, &QZ2::easeInOutCurve);
         }},
        {"{rotation = 90, alpha = 0.5}",
         [](const std::vector<Modifier*>& made) {
             // The order in the chain does not follow the table's text: alpha comes first though
             // rotation is written first.
             ASSERT_EQ(made.size(), 2u);
             auto* alpha = dynamic_cast<QZ2::ModifierAlpha*>(made[0]);
             ASSERT_NE(alpha, nullptr);
             EXPECT_EQ(alpha->startAlpha, 255);
             // 0.5 * 255 = 127.5, cut to 127.
             EXPECT_EQ(alpha->endAlpha, 127);
             // With no duration the angle goes, in radians, to a modifier that passes it to a
             // Sprite method; the next table has a duration and gets a ModifierRotation instead.
             auto* turn = dynamic_cast<QZ2::ModifierMethodParam<Sprite, float>*>(made[1]);
             ASSERT_NE(turn, nullptr);
             EXPECT_FLOAT_EQ(turn->parameter, std::numbers::pi_v<float> / 2);
         }},
        {"{rotation = 90, duration = 200}",
         [](const std::vector<Modifier*>& made) {
             ASSERT_EQ(made.size(), 1u);
             auto* turn = dynamic_cast<QZ2::ModifierRotation*>(made[0]);
             ASSERT_NE(turn, nullptr);
             EXPECT_FLOAT_EQ(turn->endAngle, 90 * kDegrees);
         }},
        {"{drotation = -45, duration = 100}",
         [](const std::vector<Modifier*>& made) {
             ASSERT_EQ(made.size(), 1u);
             auto* turn = dynamic_cast<QZ2::ModifierRotation*>(made[0]);
             ASSERT_NE(turn, nullptr);
             // Counted from the 0.5 radians set before each table: 0.5 - 0.7854 is about -0.2854.
             EXPECT_FLOAT_EQ(turn->endAngle, 0.5f - 45 * kDegrees);
         }},
        {"{skew = 10, skewY = 20, duration = 100, style = 'easeInOut'}",
         [](const std::vector<Modifier*>& made) {
             ASSERT_EQ(made.size(), 1u);
             auto* skew = dynamic_cast<QZ2::ModifierSkew*>(made[0]);
             ASSERT_NE(skew, nullptr);
             EXPECT_FLOAT_EQ(skew->endX, 10 * kDegrees);
             EXPECT_FLOAT_EQ(skew->endY, 20 * kDegrees);
         }},
        {"{frame = '3', visible = false, delay = 250}",
         [](const std::vector<Modifier*>& made) {
             ASSERT_EQ(made.size(), 3u);
             auto* frame = dynamic_cast<QZ2::ModifierMethodParam<Sprite, int>*>(made[0]);
             ASSERT_NE(frame, nullptr);
             EXPECT_EQ(frame->parameter, 3);
             auto* visible = dynamic_cast<QZ2::ModifierVisible*>(made[1]);
             ASSERT_NE(visible, nullptr);
             EXPECT_EQ(visible->mode, QZ2::ModifierVisible::Hide);
             auto* delay = dynamic_cast<QZ2::ModifierDelay*>(made[2]);
             ASSERT_NE(delay, nullptr);
             EXPECT_EQ(delay->remaining, 250);
         }},
        {"{call = function() end, command = 'open'}",
         [](const std::vector<Modifier*>& made) {
             ASSERT_EQ(made.size(), 2u);
             EXPECT_NE(dynamic_cast<QZ2::ModifierLuaFunction*>(made[0]), nullptr);
             auto* send = dynamic_cast<QZ2::ModifierLuaSendCommand*>(made[1]);
             ASSERT_NE(send, nullptr);
             EXPECT_EQ(send->command.text, "open");
         }},
        {"{duration = 100}", [](const std::vector<Modifier*>& made) { EXPECT_TRUE(made.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Gives drotation a known start for each table.
        sprite->setRotation(0.5f);
        ASSERT_EQ(host.run(std::string("s:addSequentialAnimation(1, ") + c.table + ")"), "");
        Modifier* chain = children(tree.get()).back();
        const std::vector<Modifier*> made = children(chain);
        for (Modifier* m : made)
            EXPECT_EQ(m->client, sprite.get());
        c.check(made);
        // The chain is marked and purged before it ever runs, so the next table starts without it.
        chain->setRemoved(true);
        QZ2::purgeModifiers(tree.get());
    }
}

TEST_F(SpriteScript, SequentialTablesRunOneAfterTheOtherFrameByFrame)
{
    // The first move covers 100 in 400 ms, 25 a frame; the second goes 50 down in 200 ms, also 25
    // a frame. Eight frames run past the time needed, which shows that the sprite then stays put.
    ASSERT_EQ(host.run("s:sequence({ {x = 110, duration = 400}, {x = 110, y = 60, duration = 200}, {alpha = 0} })"), "");
    std::vector<std::pair<float, float>> positions;
    for (int i = 0; i < 8; ++i) {
        frame(100);
        positions.emplace_back(sprite->getX(), sprite->getY());
    }
    // Each table starts in the frame in which the one before it ends, with that
    // frame's time: the second move is half done when the first ends. A move
    // starts where the table before it left the sprite: along, then down.
    const std::vector<std::pair<float, float>> expected = {
        {35, 10}, {60, 10}, {85, 10}, {110, 35}, {110, 60}, {110, 60}, {110, 60}, {110, 60},
    };
    EXPECT_EQ(positions, expected);
    EXPECT_EQ(sprite->alpha, 0);
    // The chain's container went once it was empty.
    EXPECT_EQ(tree->firstChild, nullptr);
}

TEST_F(SpriteScript, GroupsJoinAfterTheirLongestAnimation)
{
    SmartPtr<Sprite> a = new Sprite(0, 0, 10, 10);
    SmartPtr<Sprite> b = new Sprite(0, 0, 10, 10);
    SmartPtr<Sprite> c = new Sprite(0, 0, 10, 10);
    for (Sprite* each : {a.get(), b.get(), c.get()})
        GameNode::addChild(each, root);
    expose("a", a);
    expose("b", b);
    expose("c", c);
    // The first table only opens the chain. The first group has lengths 300, 800 and 500, so its
    // join waits 800; the second has 100 and 200, so its join waits 200.
    ASSERT_EQ(host.run("s:addSequentialAnimation(1, {delay = 0})\n"
                       "s:together({ {sprite = a, x = 300, duration = 300}, {sprite = b, x = 800, duration = 800},\n"
                       "             {sprite = c, x = 500, duration = 500} })\n"
                       "s:addSequentialAnimation(0, {x = 1000, duration = 100})\n"
                       "s:together({ {sprite = a, y = 100, duration = 100}, {sprite = b, y = 200, duration = 200} })"),
              "");
    // Ending a group leaves its join as the current animation, so the table given next follows the
    // whole group and not one of its members.
    auto* join = dynamic_cast<QZ2::ModifierDelay*>(scriptAnimation().current.get());
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->name, "endSimultaneousAnimation");
    EXPECT_EQ(join->remaining, 200);
    EXPECT_TRUE(join->hasOption(Modifier::Blocking));
    ASSERT_EQ(host.run("s:addSequentialAnimation(0, {x = 1000, y = 1000, duration = 100})"), "");

    // Each holds at most one time, the first frame in which s is seen past its start of 10; the
    // empty check keeps later frames out.
    std::vector<int> sMovedAt, sDroppedAt;
    for (int t = 100; t <= 1200; t += 100) {
        frame(100);
        if (sprite->getX() > 10 && sMovedAt.empty())
            sMovedAt.push_back(t);
        if (sprite->getY() > 10 && sDroppedAt.empty())
            sDroppedAt.push_back(t);
        // One frame before the join ends, a and c have arrived while b, at 1 unit per ms, has come
        // 700 of its 800.
        if (t == 700) {
            EXPECT_EQ(a->getX(), 300.0f);
            EXPECT_EQ(b->getX(), 700.0f);
            EXPECT_EQ(c->getX(), 500.0f);
        }
    }
    // The first join lasts 800 ms: the next table starts in the frame it ends and,
    // lasting one frame, lets the second group start in that frame too; that
    // group's join ends 200 ms after, in the frame of 900 ms.
    EXPECT_EQ(sMovedAt, std::vector<int>{800});
    EXPECT_EQ(sDroppedAt, std::vector<int>{900});
    EXPECT_EQ(b->getY(), 200.0f);
    EXPECT_EQ(sprite->getY(), 1000.0f);
    EXPECT_EQ(tree->firstChild, nullptr);
}

TEST_F(SpriteScript, StaleCurrentAnimationStartsANewChain)
{
    ASSERT_EQ(host.run("s:addSequentialAnimation(1, {x = 20, duration = 100})"), "");
    // Held here so that the modifier can still be inspected after the purge.
    const SmartPtr<Modifier> first = scriptAnimation().current;
    frame(100);
    frame(100);
    // Purged but still held: it is no longer in the tree.
    EXPECT_EQ(first->parent, nullptr);
    // The 0 would carry on the current chain, but that one has left the tree, so a new container
    // is made and is the tree's single child.
    ASSERT_EQ(host.run("s:addSequentialAnimation(0, {x = 30, duration = 100})"), "");
    ASSERT_EQ(children(tree.get()).size(), 1u);
    EXPECT_EQ(children(tree.get())[0]->name, "Lua animations");
    frame(100);
    EXPECT_EQ(sprite->getX(), 30.0f);
}

TEST_F(SpriteScript, EmptyGroupHangsItsJoinUnderTheChain)
{
    // A begin and an end with nothing between them make a join with no time to wait, which must
    // still take its place between the two moves.
    ASSERT_EQ(host.run("s:addSequentialAnimation(1, {x = 20, duration = 100})\n"
                       "s:beginSimultaneousAnimation(); s:endSimultaneousAnimation()\n"
                       "s:addSequentialAnimation(0, {x = 20, y = 40, duration = 100})"),
              "");
    frame(50);
    EXPECT_EQ(sprite->getX(), 15.0f);
    EXPECT_EQ(sprite->getY(), 10.0f);
    // The move ends, the empty join after it at once, and the next table starts.
    frame(50);
    // The second move gets the whole 50 ms of this frame, half of its 100, so y goes half of the
    // 30 from 10 to 40: 10 + 15 = 25.
    EXPECT_EQ(sprite->getY(), 25.0f);
    frame(50);
    EXPECT_EQ(sprite->getY(), 40.0f);

    // With no chain at all, the join starts one.
    resetScriptAnimation();
    frame(100);
    ASSERT_EQ(host.run("s:beginSimultaneousAnimation(); s:endSimultaneousAnimation()"), "");
    ASSERT_NE(scriptAnimation().current, nullptr);
    EXPECT_NE(scriptAnimation().current->parent, nullptr);
}

TEST_F(SpriteScript, WithoutAnAnimationTreeTablesMakeNothing)
{
    // With no tree to hang modifiers in, the call still succeeds; neither the current animation
    // nor the sprite's own list may keep a trace of them.
    QZ2::AnimTree::instance = nullptr;
    EXPECT_EQ(host.run("s:addSequentialAnimation(1, {x = 20, call = function() end})"), "");
    EXPECT_EQ(scriptAnimation().current, nullptr);
    EXPECT_TRUE(sprite->clientModifiers.empty());
}

TEST_F(SpriteScript, CallAndCommandStepsReachScriptsAndNodes)
{
    SmartPtr<CommandSprite> target = new CommandSprite();
    expose("t", target);
    // Four steps with no duration: a function given the sprite as self, a command to t, a function
    // that raises an error, and a command that is a number and names no target. The script returns
    // no error here, as the steps run later.
    ASSERT_EQ(host.run("s:addSequentialAnimation(1, {call = function(self) called = self end})\n"
                       "s:addSequentialAnimation(0, {command = 'open', target = t})\n"
                       "s:addSequentialAnimation(0, {call = function() error('step failed') end})\n"
                       "s:addSequentialAnimation(0, {command = 42})"),
              "");
    // Capture starts only now because the failing step speaks when its frame runs, not when its
    // table is given.
    kv::test::DebugCapture debug;
    for (int i = 0; i < 5; ++i)
        frame(16);
    debug.end();
    EXPECT_EQ(host.eval("called == s"), "true");
    EXPECT_EQ(target->commands, std::vector<std::string>{"open"});
    EXPECT_EQ(target->senders, std::vector<GameNode*>{sprite.get()});
    EXPECT_TRUE(debug.said({"step failed"})) << debug.text();
}

TEST_F(SpriteScript, DescriptionsOfTheScriptModifiers)
{
    // 26 is 1A in hex, the form in which the description shows the reference.
    SmartPtr<QZ2::ModifierLuaFunction> function = new QZ2::ModifierLuaFunction(26);
    EXPECT_NE(function->describe().find("1A; "), std::string::npos) << function->describe();
    // 26 was never obtained from the script host, so the field is set to -1 before the modifier is
    // destroyed.
    function->functionRef = -1;
    SmartPtr<QZ2::ModifierLuaSendCommand> send = new QZ2::ModifierLuaSendCommand(sprite, "open", nullptr);
    EXPECT_NE(send->describe().find("cmd=open; "), std::string::npos);
    SmartPtr<QZ2::ModifierMethodParam<Sprite, int>> method =
        new QZ2::ModifierMethodParam<Sprite, int>(sprite, &Sprite::setFrame, 0, 2);
    std::string spriteText;
    sprite->describeShort(spriteText);
    EXPECT_NE(method->describe().find("on <" + spriteText + "> "), std::string::npos);
}

TEST_F(SpriteScript, ScriptAnimationOfASpriteThatIsDestroyedMidChain)
{
    {
        // The test's own pointer sits in this inner block, so it is dropped half way through the
        // first move, with a second table still waiting in the chain.
        SmartPtr<Sprite> doomed = new Sprite(0, 0, 10, 10);
        expose("d", doomed);
        ASSERT_EQ(host.run("d:addSequentialAnimation(1, {x = 50, duration = 100, frame = 0, call = function() end})\n"
                           "d:addSequentialAnimation(0, {x = 80, duration = 100})"),
                  "");
        frame(50);
    }
    // These frames run what is left of the chain after the block has let its sprite go.
    frame(100);
    frame(100);
    EXPECT_NE(host.run("d:x()").find("not a C++ object"), std::string::npos);
    // The 0 asks to go on from an animation that belonged to the other sprite; s must still get
    // its move. With a duration of 0 it has arrived after one frame.
    ASSERT_EQ(host.run("s:addSequentialAnimation(0, {x = 30, duration = 0})"), "");
    frame(10);
    EXPECT_EQ(sprite->getX(), 30.0f);
}

namespace {

// Steps given together take their start when they begin: a relative move counts
// from where the step before it left the sprite, and the data set's fade-in fades.
TEST_F(SpriteScript, StepsStartFromWhereTheStepBeforeLeftTheSprite)
{
    // The second dx counts from 20, not from 10, so its target is 30; counted from the start it
    // would have ended at 20.
    ASSERT_EQ(host.run("s:sequence({ {dx = 10, duration = 100}, {dx = 10, dy = 20, duration = 200} })"), "");
    // The first ends, and the second, begun at (20, 10), is half done.
    frame(100);
    EXPECT_EQ(sprite->getX(), 25.0f);
    EXPECT_EQ(sprite->getY(), 20.0f);
    frame(100);
    EXPECT_EQ(sprite->getX(), 30.0f);
    EXPECT_EQ(sprite->getY(), 30.0f);

    ASSERT_EQ(host.run("s:fadeIn(300)"), "");
    std::vector<int> alphas;
    for (int i = 0; i < 4; ++i) {
        frame(100);
        alphas.push_back(sprite->alpha);
    }
    // 255 over 300 ms is 85 a frame; the fourth value shows that it stays at full.
    EXPECT_EQ(alphas, (std::vector<int>{85, 170, 255, 255}));

    ASSERT_EQ(host.run("s:setRotation(0); s:sequence({ {drotation = 90, duration = 100}, {drotation = 90, duration = 100} })"),
              "");
    for (int i = 0; i < 4; ++i)
        frame(100);
    // Two turns of 90 degrees add up to pi; had both counted from 0, the result would be half of
    // that.
    EXPECT_NEAR(sprite->rotation, 3.14159f, 1e-3f);

    // A skew along, then a skew up: the second keeps the first.
    ASSERT_EQ(host.run("s:sequence({ {skewx = 10, duration = 100}, {skewy = 20, duration = 100} })"), "");
    for (int i = 0; i < 3; ++i)
        frame(100);
    EXPECT_NEAR(sprite->skewX, 10.0f * 0.017453292f, 1e-5f);
    EXPECT_NEAR(sprite->skewY, 20.0f * 0.017453292f, 1e-5f);
}

// A move given again while the first is under way takes over from where the
// sprite stands, and the first one never drags it back to its old target.
TEST_F(SpriteScript, AMoveRestartedMidwayTakesOver)
{
    ASSERT_EQ(host.run("s:moveTo(110, 10, 1000)"), "");
    for (int i = 0; i < 5; ++i)
        frame(100);
    EXPECT_EQ(sprite->getX(), 60.0f);
    ASSERT_EQ(host.run("s:moveTo(10, 10, 200)"), "");
    std::vector<float> xs;
    for (int i = 0; i < 8; ++i) {
        frame(100);
        xs.push_back(sprite->getX());
    }
    // The first move still takes its step in that frame (to 70); the second begins there.
    EXPECT_EQ(xs, (std::vector<float>{40, 10, 10, 10, 10, 10, 10, 10}));
    EXPECT_EQ(tree->firstChild, nullptr);

    // A fade restarted half way starts again from nothing and ends shown.
    ASSERT_EQ(host.run("s:fadeIn(200)"), "");
    frame(100);
    ASSERT_EQ(host.run("s:fadeIn(200)"), "");
    std::vector<int> alphas;
    for (int i = 0; i < 3; ++i) {
        frame(100);
        alphas.push_back(sprite->alpha);
    }
    // The first fade had already reached the half. Starting again from 0, one frame gives 127.5,
    // cut to 127; had the first gone on, it would be 255 here.
    EXPECT_EQ(alphas, (std::vector<int>{127, 255, 255}));

    // A fade-in given while a fade-out is under way shows the sprite: the fade-out
    // and the hiding that was to follow it are dropped.
    ASSERT_EQ(host.run("s:fadeOut(300)"), "");
    frame(100);
    EXPECT_EQ(sprite->alpha, 170);
    ASSERT_EQ(host.run("s:fadeIn(200)"), "");
    for (int i = 0; i < 5; ++i)
        frame(100);
    EXPECT_TRUE(sprite->visible);
    EXPECT_EQ(sprite->alpha, 255);
    EXPECT_EQ(tree->firstChild, nullptr);

    // Side by side on one sprite, a move along and a move down both happen.
    ASSERT_EQ(host.run("s:together({ {x = 110, duration = 200}, {dy = 50, duration = 200} })"), "");
    frame(100);
    // x goes from 10 to 110 and y from 10 to 60; half way that is 60 and 35. Each move leaves the
    // axis its table does not name to the other.
    EXPECT_EQ(sprite->getX(), 60.0f);
    EXPECT_EQ(sprite->getY(), 35.0f);
    frame(100);
    EXPECT_EQ(sprite->getX(), 110.0f);
    EXPECT_EQ(sprite->getY(), 60.0f);
}

} // namespace
