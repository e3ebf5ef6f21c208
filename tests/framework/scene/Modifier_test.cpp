/*
 * Runs small trees of logging modifiers through ticks and purges and checks the update order, the
 * links and the moment of destruction. Probes hang under an AnimTree and report to one log and one
 * counter shared through the fixture. A tick updates the modifiers and may mark them finished or
 * removed; the purge after it unlinks and releases the marked ones. Tests that need the state
 * between the two steps call them separately. The raw pointers from make() dangle once their
 * probes are destroyed, so from then on the tests look at counts, log lines and survivors.
 */
#include <gtest/gtest.h>

#include "framework/core/SmartPtr.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using QZ2::AnimTree;
using QZ2::GameNode;
using QZ2::Modifier;
using QZ2::ModifierContainer;
using QZ2::SmartPtr;
using scenetest::ProbeModifier;
using scenetest::ProbeNode;
using scenetest::children;

class ModifierTree : public ::testing::Test {
protected:
    ProbeModifier* make(const char* label, int duration, Modifier* parent, GameNode* client = nullptr)
    {
        auto* m = new ProbeModifier(label, duration, &log, &destroyed);
        if (client)
            m->setClient(client);
        // The tree's reference is what keeps the probe alive; a test that needs it after a purge
        // must hold a SmartPtr of its own.
        Modifier::addChild(m, parent);
        return m;
    }
    void frame(int elapsedMs)
    {
        // Ticking first lets a probe that finishes in this frame be destroyed before frame()
        // returns; the other way round `destroyed` would lag a frame behind.
        QZ2::tickModifiers(tree, elapsedMs);
        QZ2::purgeModifiers(tree);
    }

    // `log` and `destroyed` stand before `tree` because members are destroyed in reverse order:
    // the probes going down with the tree still write to the counter.
    std::vector<std::string> log;
    int destroyed = 0;
    SmartPtr<AnimTree> tree{new AnimTree};
    SmartPtr<ProbeNode> node{new ProbeNode("n")};
};

TEST_F(ModifierTree, EmptyContainerThatGoesWhenEmptyIsDroppedByTheNextPurge)
{
    auto* keep = new ModifierContainer(false, "stays");
    auto* go = new ModifierContainer(true, "goes");
    Modifier::addChild(keep, tree);
    Modifier::addChild(go, tree);
    QZ2::purgeModifiers(tree);
    EXPECT_EQ(children(tree), (std::vector<Modifier*>{keep}));
}

TEST_F(ModifierTree, ChainRunsOneAfterTheOther)
{
    ProbeModifier* a = make("A", 20, tree);
    ProbeModifier* b = make("B", 30, a);
    make("C", 1000, b);
    frame(16);
    EXPECT_EQ(log, (std::vector<std::string>{"A:16"}));
    log.clear();
    frame(16); // A finishes; B gets its first update in the same walk
    // A has had 32 of its 20 ms. The 12 ms left over are not passed on: B gets the whole 16.
    EXPECT_EQ(log, (std::vector<std::string>{"A:16", "A:finish", "B:16"}));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(children(tree), (std::vector<Modifier*>{b}));
    EXPECT_EQ(b->parent, tree.get());
}

TEST_F(ModifierTree, SiblingsRunSideBySideAndLateArrivalsBehindTheWalkRunAtOnce)
{
    auto* group = new ModifierContainer(true);
    Modifier::addChild(group, tree);
    ProbeModifier* a = make("A", 1000, group);
    make("B", 1000, group);
    // ProbeModifier counts the update before it calls the hook, so 1 means the first one; without
    // this check every frame would add another probe.
    a->onUpdate = [this, group](ProbeModifier* self) {
        if (self->updates == 1)
            make("late", 1000, group);
    };
    frame(16);
    EXPECT_EQ(log, (std::vector<std::string>{"A:16", "B:16", "late:16"}));
}

TEST_F(ModifierTree, PausedContainerStopsUpdatesButNotThePurge)
{
    auto* group = new ModifierContainer(false);
    Modifier::addChild(group, tree);
    ProbeModifier* done = make("done", 10, group);
    make("running", 1000, group);
    // A tick without a purge leaves `done` finished (16 of 10 ms) but still linked, so the purge
    // under the paused container has something to take away.
    QZ2::tickModifiers(tree, 16);
    ASSERT_TRUE(done->isFinished());
    group->paused = true;
    log.clear();
    frame(16);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(children(group).size(), 1u);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ModifierTree, OptionEightRemovesTheEnclosingContainerButNeverTheTree)
{
    auto* group = new ModifierContainer(false);
    Modifier::addChild(group, tree);
    ProbeModifier* ender = make("ender", 10, group, node);
    ender->options = Modifier::RemoveContainer;
    make("other", 1000, group, node);
    ProbeModifier* direct = make("direct", 10, tree, node);
    direct->options = Modifier::RemoveContainer;
    frame(16);
    // The group is not a probe and does not count. For `direct` the nearest container is the tree
    // itself, which must stay unmarked.
    EXPECT_EQ(destroyed, 3); // ender, direct, then "other" with its container
    EXPECT_TRUE(children(tree).empty());
    EXPECT_FALSE(tree->removed);
    EXPECT_TRUE(node->clientModifiers.empty());
}

TEST_F(ModifierTree, OptionsTwoAndFourInTheTree)
{
    ProbeModifier* first = make("first", 1000, tree, node);
    ProbeModifier* second = make("second", 1000, tree, node);
    ProbeModifier* ender = make("ender", 10, tree, node);
    ProbeModifier* later = make("later", 1000, tree, node);
    // `later` has the same client but stands behind `ender` in the tree, so the cancelling passes
    // it by.
    ender->options = Modifier::ObsoleteClient | Modifier::CancelEarlier;
    frame(16);
    EXPECT_TRUE(node->obsolete);
    EXPECT_EQ(node->clientModifiers, (std::list<Modifier*>{later}));
    EXPECT_EQ(destroyed, 1); // ender; the two cancelled ones go in the next purge
    // The purge in this frame destroyed `ender` alone, so both pointers are still valid here;
    // after the next purge they are not.
    EXPECT_TRUE(first->removed);
    EXPECT_TRUE(second->removed);
    QZ2::purgeModifiers(tree);
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(children(tree), (std::vector<Modifier*>{later}));
}

TEST_F(ModifierTree, MovedModifierLosesItsClientLink)
{
    auto* other = new ModifierContainer(false);
    Modifier::addChild(other, tree);
    ProbeModifier* m = make("m", 1000, tree, node);
    ASSERT_EQ(node->clientModifiers.size(), 1u);
    Modifier::addChild(m, other);
    EXPECT_EQ(m->client, nullptr);
    EXPECT_TRUE(node->clientModifiers.empty());
    // The one reference moves with the modifier: 2 would mean a leak from the old parent.
    EXPECT_EQ(m->refCount(), 1);
}

TEST_F(ModifierTree, RemoveFromParentOfParentlessModifierAddsAReferenceEachTime)
{
    SmartPtr<ProbeModifier> m(new ProbeModifier("m", 10));
    Modifier::removeFromParent(m);
    Modifier::removeFromParent(m);
    EXPECT_EQ(m->refCount(), 3);
    EXPECT_TRUE(m->inTree);
    // The count went from 1 to 3 over the two calls; these releases bring it back to the one `m`
    // holds, which frees the probe.
    m->release();
    m->release();
}

TEST_F(ModifierTree, LinkingUnderItselfIsRefused)
{
    ProbeModifier* a = make("A", 10, tree);
    ProbeModifier* b = make("B", 10, a);
    // Either link would close a cycle. The refusal has to come before the old link is cut, as both
    // parents must be unchanged afterwards.
    EXPECT_EQ(Modifier::addChild(a, b), nullptr);
    EXPECT_EQ(Modifier::addChild(a, a), nullptr);
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(a->parent, tree.get());
}

TEST_F(ModifierTree, DestroyingTheTreeReleasesEverythingBelowIt)
{
    ProbeModifier* a = make("A", 1000, tree, node);
    make("B", 1000, a, node);
    make("C", 1000, tree);
    // The fixture holds the last reference, so this destroys the tree. The node lives on, and its
    // client list must not keep pointers to the dead probes.
    tree = nullptr;
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(node->clientModifiers.empty());
}

TEST_F(ModifierTree, RemoveModifiersOfANodeLetsTheirChildrenMoveUpAndRun)
{
    ProbeModifier* walk = make("walk", 1000, tree, node);
    make("after", 1000, walk);
    // This takes effect without a purge, and `after` moves up although `walk` never finished.
    GameNode::removeModifiers(node);
    EXPECT_EQ(destroyed, 1);
    frame(16);
    EXPECT_EQ(log, (std::vector<std::string>{"after:16"}));
}

TEST_F(ModifierTree, RemovedModifierWithAnotherHolderIsUnlinkedBeforeItIsReleased)
{
    auto* group = new ModifierContainer(false);
    Modifier::addChild(group, tree);
    SmartPtr<ProbeModifier> held(make("held", 1000, group));
    // This only marks the probe. The purge then drops the tree's reference, taking the count from
    // 2 to 1, and clears the parent.
    held->setRemoved(true);
    QZ2::purgeModifiers(tree);
    EXPECT_EQ(held->parent, nullptr);
    EXPECT_TRUE(children(group).empty());
    EXPECT_EQ(held->refCount(), 1);
    group->setRemoved(true);
    QZ2::purgeModifiers(tree); // the container goes without touching `held` again
    EXPECT_EQ(held->refCount(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST_F(ModifierTree, CallBacksFireOnceWhenALargeFrameSkipsAWholeChain)
{
    ProbeModifier* a = make("A", 100, tree);
    ProbeModifier* b = make("B", 0, a);
    ProbeModifier* c = make("C", 100, b);
    ProbeModifier* d = make("D", 0, c);
    frame(1000);
    // Zero durations finish in their first update. Each link of the chain gets the full 1000 ms,
    // not what its predecessor left over.
    EXPECT_EQ(log, (std::vector<std::string>{"A:1000", "A:finish", "B:1000", "B:finish", "C:1000", "C:finish",
                                             "D:1000", "D:finish"}));
    EXPECT_EQ(destroyed, 4);
    EXPECT_TRUE(children(tree).empty());
    (void)d;
}

TEST_F(ModifierTree, ModifierThatCancelsItsOwnClientMidUpdate)
{
    // A walk modifier whose update cancels every modifier of its client (itself
    // included): its child still starts, the siblings after it run once each.
    ProbeModifier* walk = make("walk", 1000, tree, node);
    make("next", 1000, walk);
    make("sibling", 1000, tree);
    // ProbeModifier::update still reads its own fields after this hook returns, so the test needs
    // `walk` to outlive its removal until then.
    walk->onUpdate = [this](ProbeModifier*) { GameNode::removeModifiers(node); };
    frame(16);
    EXPECT_EQ(log, (std::vector<std::string>{"walk:16", "next:16", "sibling:16"}));
    EXPECT_EQ(destroyed, 1);
    log.clear();
    frame(16);
    EXPECT_EQ(log, (std::vector<std::string>{"next:16", "sibling:16"}));
}

TEST_F(ModifierTree, ModifierThatDropsItsLastReferenceMidUpdate)
{
    ProbeModifier* self = make("self", 1000, tree);
    make("child", 1000, self);
    make("sibling", 1000, tree);
    self->onUpdate = [](ProbeModifier* me) {
        // Unlike the removal through the client, this takes the whole subtree out: `child` goes
        // with `self` instead of moving up, so it never logs.
        Modifier::removeFromParent(me); // out of the tree, the reference is ours now
        me->release();
    };
    frame(16);
    EXPECT_EQ(log, (std::vector<std::string>{"self:16", "sibling:16"}));
    EXPECT_EQ(destroyed, 2); // itself and its child
}

TEST_F(ModifierTree, CallBackThatRemovesTheNextSiblingAndTheWalkGoesOn)
{
    ProbeModifier* a = make("A", 1000, tree);
    ProbeModifier* b = make("B", 1000, tree);
    make("C", 1000, tree);
    // B is freed while the walk stands at A, so the walk must read its next sibling after the
    // update; a pointer saved before it would dangle.
    a->onUpdate = [b](ProbeModifier*) { Modifier::unlinkAndRelease(b, true); };
    frame(16);
    EXPECT_EQ(log, (std::vector<std::string>{"A:16", "C:16"}));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ModifierTree, ChildrenOfAnUnlinkedLastModifierTakeItsPlaceAtTheEnd)
{
    ProbeModifier* a = make("A", 1000, tree);
    auto* group = new ModifierContainer(false, "g");
    Modifier::addChild(group, tree);
    ProbeModifier* b = make("B", 1000, group);
    ProbeModifier* c = make("C", 1000, group);
    Modifier::unlinkAndRelease(group, true);
    // The group was last, so the end pointer must pass to its last child; otherwise D would be
    // appended behind a freed node.
    EXPECT_EQ(tree->lastChild, c);
    ProbeModifier* d = make("D", 1000, tree);
    EXPECT_EQ(children(tree), (std::vector<Modifier*>{a, b, c, d}));
    Modifier::unlinkAndRelease(d, true);
    Modifier::unlinkAndRelease(c, true);
    ProbeModifier* e = make("E", 1000, tree);
    EXPECT_EQ(children(tree), (std::vector<Modifier*>{a, b, e}));
    EXPECT_EQ(tree->lastChild, e);
}

TEST_F(ModifierTree, Describe)
{
    ProbeModifier* m = make("m", 10, tree, node);
    m->name = "walk";
    std::string text;
    m->describe(text);
    EXPECT_NE(text.find("\"walk\"; Client: <"), std::string::npos) << text;
    EXPECT_NE(text.find("\"n\"> "), std::string::npos) << text;
    auto* group = new ModifierContainer(true, "g");
    Modifier::addChild(group, tree);
    group->describe(text);
    // Only the last 17 characters, the length of the expected words, are compared, so what the
    // text held before does not matter.
    EXPECT_EQ(text.substr(text.size() - 17), "Remove when empty");
}

TEST_F(ModifierTree, EnclosingContainer)
{
    auto* group = new ModifierContainer(true);
    Modifier::addChild(group, tree);
    ProbeModifier* a = make("A", 10, group);
    ProbeModifier* b = make("B", 10, a);
    EXPECT_EQ(QZ2::findEnclosingContainer(b), group);
    // The search starts at the parent, so a container is not its own enclosing one, and the root
    // has none.
    EXPECT_EQ(QZ2::findEnclosingContainer(group), tree.get());
    EXPECT_EQ(QZ2::findEnclosingContainer(tree), nullptr);
}

TEST(TimingCurves, Values)
{
    const struct {
        float t, linear, ease;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {0.25f, 0.25f, 0.15625f}, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f}};
    // The eased values fit 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625. The other three
    // points lie on the straight line too, so this one tells the curves apart.
    for (const auto& k : cases) {
        EXPECT_FLOAT_EQ(QZ2::linearCurve(k.t), k.linear);
        EXPECT_FLOAT_EQ(QZ2::easeInOutCurve(k.t), k.ease);
    }
}

} // namespace
