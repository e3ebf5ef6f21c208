/*
 * Checks the modifiers that wait, call back or switch visibility, and how they chain. Delays are
 * driven by frame times; the others do their work when they finish, except the delegate, which
 * asks its member on each tick until the answer is true. Chains are run in two ways: as children
 * in a tree, where ticking and purging are separate calls, and in a node's own queue, where
 * GameNode::tick does it all. In both, a follower starts in the very frame its predecessor ends.
 */
#include <gtest/gtest.h>

#include "framework/core/SmartPtr.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scene/ModifierVisible.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using QZ2::AnimTree;
using QZ2::GameNode;
using QZ2::Modifier;
using QZ2::ModifierContainer;
using QZ2::ModifierDelay;
using QZ2::ModifierFunction;
using QZ2::SmartPtr;
using scenetest::ProbeNode;

// Runs `m` (held) with the given frame times; answers the update in which it
// finished (1-based), or 0.
int framesToFinish(Modifier* m, int frameMs, int maxFrames)
{
    // Takes over a freshly made modifier and lets it go on return, so callers must read what they
    // need from it beforehand.
    SmartPtr<Modifier> keep(m);
    for (int i = 1; i <= maxFrames; ++i) {
        m->update(frameMs);
        if (m->isFinished())
            return i;
    }
    return 0;
}

TEST(ModifierDelay, CountsDownAcrossFrames)
{
    const struct {
        int delay, frame, finishesIn;
    } cases[] = {{500, 16, 32}, {0, 16, 1}, {16, 16, 1}, {17, 16, 2}, {-5, 1, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.delay);
        auto* delay = new ModifierDelay(k.delay);
        EXPECT_TRUE(delay->hasOption(Modifier::Blocking));
        EXPECT_EQ(framesToFinish(delay, k.frame, 100), k.finishesIn);
    }
}

TEST(ModifierDelay, WatchesAModifierOrARunningFlag)
{
    // The delay has no time of its own to wait, so only the watched modifier can hold it back.
    SmartPtr<ModifierDelay> delay(new ModifierDelay(0));
    SmartPtr<ModifierDelay> other(new ModifierDelay(1000));
    delay->watch(other);
    delay->update(50);
    EXPECT_FALSE(delay->isFinished());
    other->finish();
    delay->update(50);
    EXPECT_TRUE(delay->isFinished());

    SmartPtr<ProbeNode> owner(new ProbeNode);
    SmartPtr<ModifierDelay> flagged(new ModifierDelay(0));
    // The second form watches a bool inside the owner and waits as long as it is true.
    flagged->watch(owner, &owner->visible);
    flagged->update(50);
    EXPECT_FALSE(flagged->isFinished());
    owner->visible = false;
    flagged->update(50);
    EXPECT_TRUE(flagged->isFinished());
}

TEST(ModifierDelay, Describe)
{
    SmartPtr<ModifierDelay> delay(new ModifierDelay(250));
    delay->name = "wait";
    std::string text;
    delay->describe(text);
    // 15 is the length of the prefix. What follows it varies, so only the start and the end of the
    // text are compared.
    EXPECT_EQ(text.substr(0, 15), "ModifierDelay: ");
    EXPECT_TRUE(text.ends_with("; \"wait\"; for 250ms; ")) << text;
}

// Stands in for the receiver of a plain function callback: the first pointer leads back to the
// counter, and the second is kept to show which argument was passed.
struct CallCounter {
    int calls = 0;
    void* lastArgument = nullptr;
    static void call(void* self, void* argument)
    {
        auto* counter = static_cast<CallCounter*>(self);
        ++counter->calls;
        counter->lastArgument = argument;
    }
};

TEST(ModifierFunction, CallsBackOnceInTheFrameItsParentFinishes)
{
    SmartPtr<AnimTree> tree(new AnimTree);
    CallCounter counter;
    auto* delay = new ModifierDelay(100);
    Modifier::addChild(delay, tree);
    auto* call = new ModifierFunction(&counter, &CallCounter::call, "done");
    // As a child of the delay, the callback waits until the delay has finished.
    Modifier::addChild(call, delay);
    int frames = 0;
    while (counter.calls == 0 && frames < 20) {
        // Ticking runs the modifiers and purging removes the finished ones, so both are needed per
        // frame for the tree to end up empty.
        QZ2::tickModifiers(tree, 16);
        QZ2::purgeModifiers(tree);
        ++frames;
    }
    EXPECT_EQ(frames, 7); // 7 x 16 = 112 >= 100
    EXPECT_EQ(counter.lastArgument, static_cast<void*>(static_cast<Modifier*>(call)));
    // More frames after the call show that it is not repeated.
    for (int i = 0; i < 5; ++i) {
        QZ2::tickModifiers(tree, 16);
        QZ2::purgeModifiers(tree);
    }
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(tree->firstChild, nullptr);
}

TEST(ModifierFunction, AnswersItsCallBackPart)
{
    CallCounter counter;
    SmartPtr<ModifierFunction> call(new ModifierFunction(&counter, &CallCounter::call));
    // The callback is reached as a part of the modifier, and getObject() leads from that part back
    // to the whole. Asking for the modifier's own type this way answers null.
    auto* part = call->queryInterface<QZ2::iGuiMethod>();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->object, &counter);
    EXPECT_EQ(part->getObject(), call.get());
    EXPECT_EQ(call->queryInterface(&QZ2::types::ModifierFunction), nullptr);
}

TEST(ModifierFunction, DescribeShowsFunctionAndObjectUserData)
{
    SmartPtr<ProbeNode> data(new ProbeNode("data"));
    SmartPtr<ModifierFunction> call(new ModifierFunction(data.get(), &CallCounter::call));
    std::string text;
    call->describe(text);
    EXPECT_NE(text.find("] on <"), std::string::npos) << text;
    EXPECT_NE(text.find(" \"data\"> "), std::string::npos) << text;
    SmartPtr<ModifierFunction> empty(new ModifierFunction(nullptr, nullptr));
    empty->describe(text);
    EXPECT_EQ(text.find('['), std::string::npos) << text;
    empty->update(16); // no function: it only finishes
    EXPECT_TRUE(empty->isFinished());
}

TEST(ModifierVisible, ShowsHidesAndFlipsItsClient)
{
    const struct {
        int mode;
        bool before, after;
        const char* text;
    } cases[] = {{0, true, false, "hide; "}, {1, false, true, "show; "}, {2, true, false, "flip; "},
                 {2, false, true, "flip; "}};
    for (const auto& k : cases) {
        SmartPtr<ProbeNode> node(new ProbeNode);
        node->visible = k.before;
        SmartPtr<QZ2::ModifierVisible> m(new QZ2::ModifierVisible(true));
        // The mode replaces what the constructor's flag chose: 0 hides, 1 shows and 2 flips. Flip
        // is run from both states, since one alone would look like hide or show.
        m->mode = k.mode;
        m->setClient(node);
        m->update(16);
        EXPECT_TRUE(m->isFinished());
        EXPECT_EQ(node->visible, k.after);
        std::string text;
        m->describe(text);
        // All three words take six characters with their "; ", so the last six are the whole mode
        // text.
        EXPECT_EQ(text.substr(text.size() - 6), k.text);
    }
    // Without a client there is nothing to switch, but the modifier must still finish or it would
    // hold up a chain.
    SmartPtr<QZ2::ModifierVisible> noClient(new QZ2::ModifierVisible(false));
    noClient->update(16);
    EXPECT_TRUE(noClient->isFinished());
}

// Offers members of the three shapes the templates can call, and records the arguments they
// received.
class Poller : public ProbeNode {
public:
    bool poll(void* target, void* sender)
    {
        targets.push_back(target);
        senders.push_back(sender);
        // Answers true from the fourth call on.
        return ++calls >= answerTrueAt;
    }
    void ping() { ++pings; }
    void turn(float angle) { lastAngle = angle; }

    int calls = 0;
    int answerTrueAt = 4;
    int pings = 0;
    float lastAngle = 0;
    std::vector<void*> targets, senders;
};

TEST(ModifierDelegate, PollsUntilTheMemberAnswersTrue)
{
    SmartPtr<AnimTree> tree(new AnimTree);
    SmartPtr<Poller> poller(new Poller);
    auto* m = new QZ2::ModifierDelegate<Poller>(poller.get(), &Poller::poll, 0);
    // Keeps the modifier alive for the checks after the ticks, whatever the tree does with it.
    SmartPtr<Modifier> held(m);
    Modifier::addChild(m, tree);
    // Eight ticks but only four calls: once the member has answered true, it is not asked again.
    for (int i = 0; i < 8; ++i)
        QZ2::tickModifiers(tree, 16);
    EXPECT_EQ(poller->calls, 4);
    // With no target given, the polled object itself is passed as the target and the modifier as
    // the sender.
    EXPECT_EQ(poller->targets[0], static_cast<void*>(poller.get()));
    EXPECT_EQ(poller->senders[0], static_cast<void*>(m));
    // The modifier has already finished by now, and finish() calls the member all the same.
    m->finish(); // from outside: one more call
    EXPECT_EQ(poller->calls, 5);
    EXPECT_TRUE(m->isKindOf(*QZ2::ModifierDelegate<Poller>::staticTypeRecord()));
    EXPECT_TRUE(m->isKindOf(QZ2::types::Modifier));
    std::string text;
    m->describe(text);
    EXPECT_NE(text.find("on Object: <"), std::string::npos) << text;
    EXPECT_NE(text.find("Sender: <ModifierDelegate: "), std::string::npos) << text;
}

// Each instance of the template is a class of its own: one record each, all named
// "ModifierDelegate" under "Modifier", so the kind-of test tells them apart while
// a test by name treats them as one.
TEST(ModifierDelegate, EveryInstanceHasARecordOfItsOwn)
{
    SmartPtr<Poller> poller(new Poller);
    SmartPtr<ProbeNode> probe(new ProbeNode);
    SmartPtr<Modifier> onPoller(new QZ2::ModifierDelegate<Poller>(poller.get(), &Poller::poll, 0));
    const QZ2::TypeRecord* pollerRecord = QZ2::ModifierDelegate<Poller>::staticTypeRecord();
    const QZ2::TypeRecord* probeRecord = QZ2::ModifierDelegate<ProbeNode>::staticTypeRecord();
    EXPECT_NE(pollerRecord, probeRecord);
    for (const QZ2::TypeRecord* record : {pollerRecord, probeRecord}) {
        EXPECT_EQ(record->name, "ModifierDelegate");
        ASSERT_NE(record->parents[0], nullptr);
        EXPECT_EQ(record->parents[0], &QZ2::types::Modifier);
        // The list of parents ends with a null entry, so this says that Modifier is the only one.
        EXPECT_EQ(record->parents[1], nullptr);
    }
    EXPECT_EQ(onPoller->getTypeRecord(), pollerRecord);
    EXPECT_FALSE(onPoller->isKindOf(*probeRecord));
}

TEST(ModifierDelegate, ExplicitTargetWithoutSender)
{
    SmartPtr<Poller> poller(new Poller);
    int target = 0;
    // A target given by hand is passed on as it is, and the sender is then null.
    SmartPtr<Modifier> m(new QZ2::ModifierDelegate<Poller>(poller.get(), &Poller::poll, 0, &target));
    m->update(16);
    EXPECT_EQ(poller->targets[0], static_cast<void*>(&target));
    EXPECT_EQ(poller->senders[0], nullptr);
}

TEST(ModifierMethod, CallsTheMemberWhenItFinishes)
{
    SmartPtr<Poller> poller(new Poller);
    SmartPtr<Modifier> m(new QZ2::ModifierMethod<Poller>(poller.get(), &Poller::ping));
    m->update(16);
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(poller->pings, 1);
    SmartPtr<Modifier> p(new QZ2::ModifierMethodParam<Poller, float>(poller.get(), &Poller::turn, 0, 1.5f));
    p->update(16);
    EXPECT_FLOAT_EQ(poller->lastAngle, 1.5f);
    // Unlike the delegate, this template has no type record of its own and answers with that of
    // Modifier.
    EXPECT_EQ(p->getTypeRecord(), &QZ2::types::Modifier);
}

TEST(ModifierChains, DelaysAndCallBacksInAQueueUnderOptionBits)
{
    // Node queue: [delay 100 (blocking), call, delay 50 with bit 2]: the call runs
    // once in the frame the first delay ends, and the second starts in that frame.
    SmartPtr<ProbeNode> node(new ProbeNode);
    CallCounter counter;
    GameNode::queueModifier(node, new ModifierDelay(100));
    GameNode::queueModifier(node, new ModifierFunction(&counter, &CallCounter::call));
    auto* last = new ModifierDelay(50);
    // This bit marks the node obsolete when the delay ends. The test's own pointer keeps the node
    // readable afterwards.
    last->options |= Modifier::ObsoleteClient;
    GameNode::queueModifier(node, last);
    int frame = 0;
    std::vector<int> callsAt, obsoleteAt;
    for (frame = 1; frame <= 12; ++frame) {
        GameNode::tick(node, 20);
        callsAt.push_back(counter.calls);
        obsoleteAt.push_back(node->obsolete);
    }
    // Five frames of 20 ms make the 100 ms of the first delay, so the call comes in frame 5. The
    // second delay already counts that frame: 20, 40, then 60 ms in frame 7, where it passes 50
    // and marks the node. Had it started one frame later, the mark would come in frame 8.
    EXPECT_EQ(callsAt, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(obsoleteAt, (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(node->modifierQueue.empty());
}

} // namespace
