/*
 * Checks the node tree: linking, purging and ticking must keep sibling order and reference counts
 * right, and a node must handle its modifier queue, its data, its transforms and its draw parts. A
 * new node or modifier starts with no reference; linking or queueing adds one, and
 * removeFromParent() leaves a reference with the caller, who must release it. Marking a node
 * obsolete only flags it, and purgeObsolete() later unlinks it and drops the tree's reference.
 * Probe nodes and modifiers record their calls and count their destruction, so a test can see both
 * the order of events and what has been freed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/render/Matrix3x3.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/GameTree.h"
#include "framework/scene/Sprite.h"
#include "framework/scene/iClippable.h"
#include "framework/scene/iRenderable.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using QZ2::GameNode;
using QZ2::Modifier;
using QZ2::SmartPtr;
using scenetest::ProbeModifier;
using scenetest::ProbeNode;
using scenetest::children;

// Three probe children under one root. The tree holds the only reference to each, so a, b and c
// are plain pointers that must not be used once a purge or release has destroyed their node.
class GameNodeTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = new GameNode("root");
        // The loop goes over the addresses of the members, so that each pointer can be set inside
        // it.
        for (auto* n : {&a, &b, &c}) {
            *n = new ProbeNode("", &destroyed);
            GameNode::addChild(*n, root);
        }
        a->name = "a";
        b->name = "b";
        c->name = "c";
    }

    // Declared before root and so destroyed after it: the nodes that go with the root still count
    // themselves here.
    int destroyed = 0;
    SmartPtr<GameNode> root;
    ProbeNode* a = nullptr;
    ProbeNode* b = nullptr;
    ProbeNode* c = nullptr;
};

TEST_F(GameNodeTree, AddChildOfParentlessNodeTakesTheTreeReference)
{
    // The node was made without a reference, so the one counted here is the tree's.
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(children(root), (std::vector<GameNode*>{a, b, c}));
    EXPECT_EQ(a->parent, root.get());
}

TEST_F(GameNodeTree, AddChildToOwnParentMovesToTheEndKeepingTheCount)
{
    // The node is linked already. Moving it to the end must carry the tree's reference along and
    // not add a second one.
    ASSERT_TRUE(GameNode::addChild(a, root));
    EXPECT_EQ(children(root), (std::vector<GameNode*>{b, c, a}));
    EXPECT_EQ(a->refCount(), 1);
}

TEST_F(GameNodeTree, ObsoleteNodeIsDestroyedByThePurgeAfterItsChildren)
{
    auto* grandchild = new ProbeNode("g", &destroyed);
    GameNode::addChild(grandchild, b);
    grandchild->setObsolete(true);
    b->setObsolete(true);
    GameNode::purgeObsolete(root);
    // Both marked nodes go in a single purge.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(children(root), (std::vector<GameNode*>{a, c}));
}

// The purge first looks for work without holding anything, then walks as it
// always did: a node deep under the last child is found, a tree with nothing
// obsolete keeps every node and count, and an obsolete root (no parent) stays.
TEST_F(GameNodeTree, PurgeFindsObsoleteNodesAtAnyDepthAndNothingElse)
{
    auto* c1 = new ProbeNode("c1", &destroyed);
    auto* c2 = new ProbeNode("c2", &destroyed);
    auto* c3 = new ProbeNode("c3", &destroyed);
    GameNode::addChild(c1, c);
    GameNode::addChild(c2, c1);
    GameNode::addChild(c3, c2);
    // The counts are taken before the purge and compared after it, so a reference left behind by
    // the walk would be noticed.
    const std::vector<int> counts{root->refCount(), a->refCount(), c1->refCount(), c3->refCount()};
    GameNode::purgeObsolete(root);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ((std::vector<int>{root->refCount(), a->refCount(), c1->refCount(), c3->refCount()}), counts);

    c2->setObsolete(true); // goes with its child
    GameNode::purgeObsolete(root);
    // c2 and the unmarked c3 below it: dropping the tree's reference to c2 destroys it, and that
    // releases its child.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(c1->firstChild, nullptr);
    EXPECT_EQ(children(root), (std::vector<GameNode*>{a, b, c}));

    root->setObsolete(true);
    GameNode::purgeObsolete(root);
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(root->obsolete);
    EXPECT_EQ(children(root), (std::vector<GameNode*>{a, b, c}));
    root->setObsolete(false);
}

TEST_F(GameNodeTree, RelinkingClearsTheObsoleteMark)
{
    b->setObsolete(true);
    // b moves under a, and the new link clears the mark, so the purge below finds nothing to drop.
    GameNode::addChild(b, a);
    EXPECT_FALSE(b->obsolete);
    GameNode::purgeObsolete(root);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(b->parent, a);
}

TEST_F(GameNodeTree, RemoveFromParentOfParentlessNodeAddsAReference)
{
    SmartPtr<GameNode> loose(new GameNode("loose"));
    // There is no tree reference to hand over, so each call adds one: 1 from the smart pointer
    // plus 2 makes 3. The two releases below bring the count back to the smart pointer's own.
    GameNode::removeFromParent(loose);
    GameNode::removeFromParent(loose);
    EXPECT_EQ(loose->refCount(), 3);
    loose->release();
    loose->release();
}

TEST_F(GameNodeTree, RemoveFromParentHandsTheReferenceToTheCaller)
{
    GameNode::removeFromParent(b);
    EXPECT_EQ(children(root), (std::vector<GameNode*>{a, c}));
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_EQ(b->nextSibling, nullptr);
    // The count is still 1, but it now belongs to the caller, and releasing it destroys the node.
    EXPECT_EQ(b->refCount(), 1);
    b->release();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(GameNodeTree, InsertAfterWhereItAlreadyStandsChangesNothing)
{
    b->obsolete = true;
    // b already stands right after a, so the call succeeds without linking anew. That is why the
    // obsolete mark stays, where a real move would clear it.
    ASSERT_TRUE(GameNode::insertAfter(b, a));
    EXPECT_TRUE(b->obsolete);
    EXPECT_EQ(children(root), (std::vector<GameNode*>{a, b, c}));
}

TEST_F(GameNodeTree, InsertOperationsPlaceTheNode)
{
    // node, sibling and order are indexes into the children as first added. "after the last" puts
    // child 0 behind child 2, so 0, 1, 2 becomes 1, 2, 0.
    struct Case {
        const char* what;
        bool after;
        int node, sibling;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"after the last", true, 0, 2, {1, 2, 0}},
        {"after the first", true, 2, 0, {0, 2, 1}},
        {"before the first", false, 2, 0, {2, 0, 1}},
        {"before the last", false, 0, 2, {1, 0, 2}},
        {"before the next (no change)", false, 0, 1, {0, 1, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SmartPtr<GameNode> parent(new GameNode);
        std::vector<GameNode*> n;
        for (int i = 0; i < 3; ++i) {
            n.push_back(new GameNode);
            GameNode::addChild(n.back(), parent);
        }
        ASSERT_TRUE(k.after ? GameNode::insertAfter(n[k.node], n[k.sibling])
                            : GameNode::insertBefore(n[k.node], n[k.sibling]));
        std::vector<GameNode*> expected;
        for (int i : k.order)
            expected.push_back(n[i]);
        // A child added afterwards goes after whichever node ended up last.
        expected.push_back(new GameNode);
        GameNode::addChild(expected.back(), parent);
        EXPECT_EQ(children(parent), expected);
        // lastChild has to follow each move, since a stale one would put the next added child in
        // the wrong place.
        EXPECT_EQ(parent->lastChild, expected.back());
        // The inserts only moved linked nodes, so each still has the tree's single reference.
        for (GameNode* node : n)
            EXPECT_EQ(node->refCount(), 1);
    }
}

TEST_F(GameNodeTree, AddingAfterTheLastChildLeftGoesToTheNewEnd)
{
    GameNode::removeFromParent(c); // the tree's reference is ours now
    auto* d = new GameNode("d");
    GameNode::addChild(d, root);
    EXPECT_EQ(children(root), (std::vector<GameNode*>{a, b, d}));
    d->setObsolete(true);
    b->setObsolete(true);
    GameNode::purgeObsolete(root);
    // With d and b both purged, the end of the list falls back to a.
    EXPECT_EQ(root->lastChild, a);
    // c already carries the reference kept above, and the tree adds a second. The purge further
    // down drops the tree's, and the release at the end of the test gives up ours and destroys c.
    GameNode::addChild(c, root);
    EXPECT_EQ(children(root), (std::vector<GameNode*>{a, c}));
    a->setObsolete(true);
    c->setObsolete(true);
    GameNode::purgeObsolete(root);
    EXPECT_EQ(root->firstChild, nullptr);
    // Once the last child is gone both ends must be null, or the next add would link behind a
    // destroyed node.
    EXPECT_EQ(root->lastChild, nullptr);
    auto* e = new GameNode("e");
    GameNode::addChild(e, root);
    EXPECT_EQ(children(root), (std::vector<GameNode*>{e}));
    c->release();
}

TEST_F(GameNodeTree, LinkingIntoItsOwnSubtreeIsRefused)
{
    auto* grandchild = new GameNode("g");
    GameNode::addChild(grandchild, a);
    // A node under itself or under its own descendant would close a loop that no walk could leave,
    // so the call answers false.
    EXPECT_FALSE(GameNode::addChild(a, a));
    EXPECT_FALSE(GameNode::addChild(a, grandchild));
    EXPECT_FALSE(GameNode::insertAfter(a, a));
    EXPECT_FALSE(GameNode::insertAfter(a, grandchild));
    EXPECT_FALSE(GameNode::insertBefore(a, grandchild));
    EXPECT_FALSE(GameNode::insertAfter(b, root)); // the root has no parent to link under
    EXPECT_EQ(children(root), (std::vector<GameNode*>{a, b, c}));
    EXPECT_EQ(children(a), (std::vector<GameNode*>{grandchild}));
    // A refused call must leave the links and the counts as they were.
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 1);
}

TEST_F(GameNodeTree, PreviousSibling)
{
    EXPECT_EQ(GameNode::getPreviousSibling(a), nullptr);
    EXPECT_EQ(GameNode::getPreviousSibling(c), b);
}

TEST_F(GameNodeTree, FindChildSkipsObsoleteSubtrees)
{
    auto* deep = new GameNode("deep");
    GameNode::addChild(deep, b);
    // The second argument asks for the whole subtree; with false only the direct children are
    // looked at.
    EXPECT_EQ(root->findChild("deep", true), deep);
    EXPECT_EQ(root->findChild("deep", false), nullptr);
    EXPECT_EQ(root->findChild("c", false), c);
    b->obsolete = true;
    // The mark on b hides b and everything below it, though "deep" itself is not marked.
    EXPECT_EQ(root->findChild("deep", true), nullptr);
    EXPECT_EQ(root->findChild("b", false), nullptr);
    // Names are compared with their case, so "C" does not match "c".
    EXPECT_EQ(root->findChild("C", false), nullptr);
}

TEST_F(GameNodeTree, FindInSubtreeStaysInsideTheRoot)
{
    auto* deep = new GameNode("deep");
    GameNode::addChild(deep, b);
    std::vector<std::string> seen;
    // The callback answers false to go on and true to stop. The context pointer is handed through
    // untouched and brings the list along.
    auto record = [](GameNode* node, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(node->name);
        return false;
    };
    EXPECT_FALSE(GameNode::findInSubtree(&seen, b, record));
    // The walk starts at b and must not go on to its sibling c.
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "deep"}));
    seen.clear();
    EXPECT_FALSE(GameNode::findInSubtree(&seen, root, record));
    // A parent comes before its children, and a subtree is finished before the next sibling.
    EXPECT_EQ(seen, (std::vector<std::string>{"root", "a", "b", "deep", "c"}));
    auto isDeep = [](GameNode* node, void*) { return node->name == "deep"; };
    EXPECT_TRUE(GameNode::findInSubtree(nullptr, root, isDeep));
}

TEST_F(GameNodeTree, GlobalAndLocalCoordinatesOfPlainNodes)
{
    root->setPosition(10, 0);
    auto* child = new GameNode;
    GameNode::addChild(child, a);
    a->setPosition(5, 7);
    child->setPosition(1, 2);
    // Plain nodes only add up their positions: 10 + 5 = 15 for a, and one more for the child, 16.
    EXPECT_FLOAT_EQ(GameNode::getGlobalX(a), 15.0f);
    EXPECT_FLOAT_EQ(GameNode::getGlobalY(a), 7.0f);
    EXPECT_FLOAT_EQ(GameNode::getGlobalX(child), 16.0f);
    // The child's origin lies at (16, 0 + 7 + 2 = 9), so (20, 20) becomes (4, 11), and the call
    // below turns it back.
    QZ2::Point_t<float> local = child->globalToLocal(20, 20);
    EXPECT_FLOAT_EQ(local.x, 4.0f);
    EXPECT_FLOAT_EQ(local.y, 11.0f);
    QZ2::Point_t<float> global = child->localToGlobal(4, 11);
    EXPECT_FLOAT_EQ(global.x, 20.0f);
    EXPECT_FLOAT_EQ(global.y, 20.0f);
}

TEST_F(GameNodeTree, DestroyingANodeReleasesItsChildren)
{
    SmartPtr<GameNode> kept(b); // a second holder keeps b alive
    root = nullptr;
    // a and c go with the root, while b has a second holder and stays.
    EXPECT_EQ(destroyed, 2);
    // The survivor's links must be cleared, because its parent and its sibling are freed.
    EXPECT_EQ(kept->parent, nullptr);
    EXPECT_EQ(kept->nextSibling, nullptr);
    EXPECT_EQ(kept->refCount(), 1);
}

TEST_F(GameNodeTree, Describe)
{
    std::string text;
    a->describe(text);
    EXPECT_NE(text.find("; \"a\"; "), std::string::npos) << text;
    a->describeShort(text);
    // The short text ends in a space and the quoted name, four characters in all.
    EXPECT_EQ(text.substr(text.size() - 4), " \"a\"");
}

TEST_F(GameNodeTree, TickTreeSkipsSuspendedAndObsoleteSubtrees)
{
    auto* underB = new ProbeNode;
    GameNode::addChild(underB, b);
    b->suspended = true;
    c->obsolete = true;
    GameNode::tickTree(root, 16);
    EXPECT_EQ(a->updates.size(), 1u);
    EXPECT_TRUE(b->updates.empty());
    // underB carries no flag of its own and is skipped because the walk does not enter a suspended
    // node.
    EXPECT_TRUE(underB->updates.empty());
    EXPECT_TRUE(c->updates.empty());
}

TEST_F(GameNodeTree, TickTreeSurvivesANodeThatRemovesItself)
{
    // a drops itself from the tree for good in its own update; b and c still tick.
    a->onUpdate = [](ProbeNode* self) {
        // Unlinking clears the node's nextSibling, so the walk cannot count on reading its next
        // step from a after the update.
        GameNode::removeFromParent(self);
        self->release();
    };
    GameNode::tickTree(root, 16);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(b->updates.size(), 1u);
    EXPECT_EQ(c->updates.size(), 1u);
    EXPECT_EQ(children(root), (std::vector<GameNode*>{b, c}));
}

TEST_F(GameNodeTree, TickTreeReachesAChildALeafAddsInItsOwnStep)
{
    // a has no children until its update adds one; the same walk ticks it.
    auto* born = new ProbeNode;
    a->onUpdate = [born](ProbeNode* self) {
        // The check keeps a second run of the callback from linking the node again.
        if (!born->parent)
            GameNode::addChild(born, self);
    };
    GameNode::tickTree(root, 16);
    EXPECT_EQ(born->parent, a);
    EXPECT_EQ(born->updates.size(), 1u);
}

TEST_F(GameNodeTree, GameTreeIsAnUnnamedNode)
{
    SmartPtr<QZ2::GameTree> tree(new QZ2::GameTree);
    EXPECT_TRUE(tree->name.empty());
    EXPECT_TRUE(tree->isKindOf(QZ2::types::GameNode));
}

// --- the node's own queue ------------------------------------------------------

class NodeQueue : public ::testing::Test {
protected:
    // The queue holds the only reference, so the pointer returned is good only until the modifier
    // is dropped, unless the test keeps it in a smart pointer. The options are set before
    // queueing, so the first tick already sees them.
    ProbeModifier* add(const char* label, int duration, int options = 0)
    {
        auto* m = new ProbeModifier(label, duration, &log, &destroyed);
        m->options = options;
        GameNode::queueModifier(node, m);
        return m;
    }

    // log and destroyed come before the node, so they outlive it and the modifiers released along
    // with it.
    std::vector<std::string> log;
    int destroyed = 0;
    SmartPtr<ProbeNode> node{new ProbeNode("n")};
};

TEST_F(NodeQueue, BlockingEntryHoldsBackTheRest)
{
    add("A", 1000);
    // B needs 20. After the first tick it has 16 and still holds C back; the second brings it to
    // 32, so it finishes.
    add("B", 20, Modifier::Blocking);
    add("C", 1000);
    GameNode::tick(node, 16);
    EXPECT_EQ(log, (std::vector<std::string>{"A:16", "B:16"}));
    log.clear();
    GameNode::tick(node, 16); // B finishes and leaves; C runs in the same walk
    EXPECT_EQ(log, (std::vector<std::string>{"A:16", "B:16", "B:finish", "C:16"}));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(node->modifierQueue.size(), 2u);
}

TEST_F(NodeQueue, QueueingTheSameModifierTwiceKeepsOneEntry)
{
    ProbeModifier* m = add("A", 100);
    GameNode::queueModifier(node, m);
    EXPECT_EQ(node->modifierQueue.size(), 1u);
    // Queueing again must not add a second reference, which would keep the modifier alive after
    // its entry is dropped.
    EXPECT_EQ(m->refCount(), 1);
    EXPECT_EQ(m->client, node.get());
}

TEST_F(NodeQueue, OptionFourFinishesAndDropsEveryEarlierEntryOnce)
{
    ProbeModifier* a = add("A", 1000);
    ProbeModifier* b = add("B", 1000);
    // C needs 10 and gets 16, so it ends in the first tick and takes A and B, which stand before
    // it, along. D stands behind it and stays.
    ProbeModifier* c = add("C", 10, Modifier::CancelEarlier);
    add("D", 1000);
    // These keep the modifiers alive after the queue drops them, so that finishes can still be
    // read. A count of 1 below is then the test's own reference.
    SmartPtr<ProbeModifier> keepA(a), keepB(b), keepC(c);
    GameNode::tick(node, 16);
    EXPECT_EQ(a->finishes, 1);
    EXPECT_EQ(b->finishes, 1);
    EXPECT_EQ(c->finishes, 1); // finished by its own update, not finished again
    EXPECT_EQ(node->modifierQueue.size(), 1u);
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(log.back(), "D:16");
}

TEST_F(NodeQueue, OptionTwoMakesTheNodeObsolete)
{
    add("A", 10, Modifier::ObsoleteClient);
    GameNode::tick(node, 5);
    EXPECT_FALSE(node->obsolete);
    // 5 + 5 reaches the duration of 10 exactly, and that is enough to finish.
    GameNode::tick(node, 5);
    EXPECT_TRUE(node->obsolete);
    EXPECT_TRUE(node->modifierQueue.empty());
}

TEST_F(NodeQueue, CallBackThatClearsTheQueueEndsTheWalk)
{
    ProbeModifier* a = add("A", 1000);
    add("B", 1000);
    // The callback empties the queue while A itself is running from it. The walk must notice this,
    // leave B alone and still free both.
    a->onUpdate = [this](ProbeModifier*) { GameNode::clearModifierQueue(node); };
    GameNode::tick(node, 16);
    EXPECT_EQ(log, (std::vector<std::string>{"A:16"}));
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(node->modifierQueue.empty());
}

TEST_F(NodeQueue, CallBackQueuesAModifierThatRunsInTheSameWalk)
{
    ProbeModifier* a = add("A", 10);
    // The queue grows in the middle of the walk. The new entry goes to the end, and the walk
    // reaches it although it was not there at the start.
    a->onFinish = [this](ProbeModifier*) { add("late", 1000); };
    GameNode::tick(node, 16);
    EXPECT_EQ(log, (std::vector<std::string>{"A:16", "A:finish", "late:16"}));
    EXPECT_EQ(node->modifierQueue.size(), 1u);
}

TEST_F(NodeQueue, CallBackThatDropsTheLastReferenceToItsNode)
{
    SmartPtr<GameNode> parent(new GameNode);
    GameNode::addChild(node, parent);
    int nodeDestroyed = 0;
    auto* loose = new ProbeNode("", &nodeDestroyed);
    GameNode::addChild(loose, parent);
    auto* m = new ProbeModifier("A", 10, &log, &destroyed);
    GameNode::queueModifier(loose, m);
    auto* next = new ProbeModifier("B", 1000, &log, &destroyed);
    GameNode::queueModifier(loose, next);
    // The node is captured as a plain pointer on purpose, since a counted one would keep it alive
    // and the last release would never happen.
    m->onFinish = [loose](ProbeModifier*) {
        GameNode::removeFromParent(loose);
        loose->release(); // the node's last holder lets go mid-walk
    };
    GameNode::tick(loose, 16);
    EXPECT_EQ(nodeDestroyed, 1);
    EXPECT_EQ(destroyed, 2);
    // B still runs after the last holder has let go, so the tick must keep the node alive until
    // its walk is over. Only then do the node and both modifiers go.
    EXPECT_EQ(log, (std::vector<std::string>{"A:16", "A:finish", "B:16"}));
}

TEST_F(NodeQueue, NodeDestructionReleasesItsQueue)
{
    add("A", 1000);
    add("B", 1000);
    node = nullptr;
    EXPECT_EQ(destroyed, 2);
}

} // namespace

// --- nodes from data -------------------------------------------------------------


namespace {

using QZ2::PropertyNode;
using QZ2::PropertyValue;
using QZ2::PropertyVector;

// Builds a data node of the given class name with one value per pair. The result has no owner yet,
// so the caller has to put it into a smart pointer or add it to other data.
PropertyNode* nodeOf(const char* type, std::initializer_list<std::pair<const char*, const char*>> values)
{
    auto* node = new PropertyNode("", type);
    for (const auto& [key, text] : values)
        node->add(new PropertyValue(key, "", text));
    return node;
}

// The data is ignored: the test only needs an object of the modifier kind to come out of the
// factory.
QZ2::BaseObject* createProbeModifier(QZ2::AbstractProperty*) { return new ProbeModifier("data", 1000); }

TEST(GameNodeData, ReadsTheNodeKeysInOrder)
{
    // Each row sets one key and lists all the fields, so the others show their defaults: not
    // suspended, and visible. "#1F" and "0x10" are read as hex (1 * 16 + 15 = 31, and 16), "12abc"
    // stops at the first letter, and "abc" gives 0. Among the flags, "false" and the empty text
    // read as false, while "0" and "False" read as true.
    const struct {
        const char* key;
        const char* text;
        int tag;
        float x, y;
        bool suspended, visible;
    } cases[] = {
        {"tag", "#1F", 31, 0, 0, false, true},       {"tag", "0x10", 16, 0, 0, false, true},
        {"tag", "12abc", 12, 0, 0, false, true},     {"x", "2.5", 0, 2.5f, 0, false, true},
        {"y", "abc", 0, 0, 0, false, true},          {"suspended", "0", 0, 0, 0, true, true},
        {"suspended", "false", 0, 0, 0, false, true}, {"visible", "", 0, 0, 0, false, false},
        {"visible", "False", 0, 0, 0, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.key) + "=" + k.text);
        SmartPtr<PropertyNode> data(nodeOf("GameNode", {{"name", "hero"}, {k.key, k.text}}));
        SmartPtr<GameNode> node(new GameNode(data.get()));
        EXPECT_EQ(node->name, "hero");
        EXPECT_EQ(node->tag, k.tag);
        EXPECT_FLOAT_EQ(node->x, k.x);
        EXPECT_FLOAT_EQ(node->y, k.y);
        EXPECT_EQ(node->suspended, k.suspended);
        EXPECT_EQ(node->visible, k.visible);
    }
}

TEST(GameNodeData, BuildsChildrenAndModifiersThroughTheFactory)
{
    // The class name must be known to the factory before createObject() meets it in the data
    // below.
    QZ2::ObjectFactory::get().registerCreator("TestProbeModifier", &createProbeModifier);
    SmartPtr<PropertyNode> data(nodeOf("GameNode", {{"name", "parent"}}));
    auto* kids = new PropertyVector("children");
    kids->add(nodeOf("GameNode", {{"name", "first"}}));
    // An unknown class is left out without ending the list: "second", two entries later, must
    // still be built.
    kids->add(nodeOf("NoSuchClass", {{"name", "skipped"}}));
    kids->add(nodeOf("TestProbeModifier", {})); // not a node: dropped
    kids->add(nodeOf("GameNode", {{"name", "second"}}));
    data->add(kids);
    auto* mods = new PropertyVector("modifiers");
    mods->add(nodeOf("TestProbeModifier", {}));
    mods->add(nodeOf("GameNode", {})); // not a modifier: dropped
    data->add(mods);

    SmartPtr<QZ2::BaseObject> built(QZ2::ObjectFactory::get().createObject(data.get()));
    auto* node = static_cast<GameNode*>(built.get());
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->isKindOf(QZ2::types::GameNode));
    ASSERT_EQ(children(node).size(), 2u);
    EXPECT_EQ(node->firstChild->name, "first");
    EXPECT_EQ(node->firstChild->nextSibling->name, "second");
    // The tree's reference is the only one, so the builder leaves none of its own behind.
    EXPECT_EQ(node->firstChild->refCount(), 1);
    ASSERT_EQ(node->modifierQueue.size(), 1u);
    EXPECT_EQ(node->modifierQueue.front()->client, node);
}

TEST(GameNodeData, NullOrNonNodeDataReadsNothing)
{
    // The cast picks the constructor that reads data, here given none.
    SmartPtr<GameNode> fromNull(new GameNode(static_cast<const PropertyNode*>(nullptr)));
    EXPECT_TRUE(fromNull->name.empty());
    // A single value, not a node with keys. Its own key is "name", and yet the built node must
    // stay without a name.
    SmartPtr<PropertyValue> value(new PropertyValue("name", "", "x"));
    SmartPtr<QZ2::BaseObject> built(QZ2::createFromNode<GameNode>(value.get()));
    EXPECT_TRUE(static_cast<GameNode*>(built.get())->name.empty());
}

} // namespace


namespace {

// A node that doubles the size of what it holds, about its own position.
class ZoomNode : public QZ2::GameNode {
public:
    // Sends a point (px, py) to (2 * px + x, 2 * py + y).
    void getTransform(QZ2::Matrix3x3& out) override { out = QZ2::Matrix3x3(2, 0, x, 0, 2, y, 0, 0, 1); }
    // The exact reverse: with x = 10, a local 5 goes to 20, and 20 * 0.5 - 10 / 2 gives 5 again.
    void getInverseTransform(QZ2::Matrix3x3& out) override { out = QZ2::Matrix3x3(0.5f, 0, -x / 2, 0, 0.5f, -y / 2, 0, 0, 1); }
};

TEST(GameNodeTransform, AncestorsApplyFromTheRootDown)
{
    SmartPtr<GameNode> root(new GameNode);
    auto* zoom = new ZoomNode;
    GameNode::addChild(zoom, root);
    auto* child = new GameNode;
    GameNode::addChild(child, zoom);
    root->setPosition(1, 1);
    zoom->setPosition(10, 0);
    child->setPosition(5, 3);
    // From the inside out, x is 5 * 2 + 10 = 20, and 1 from the root makes 21; y is 3 * 2 + 0 + 1
    // = 7. Adding the positions without the scale would give 16 and 4.
    EXPECT_FLOAT_EQ(GameNode::getGlobalX(child), 21.0f);
    EXPECT_FLOAT_EQ(GameNode::getGlobalY(child), 7.0f);
    // (21, 7) is the child's own origin, so the way back must end at zero.
    QZ2::Point_t<float> local = child->globalToLocal(21, 7);
    EXPECT_FLOAT_EQ(local.x, 0.0f);
    EXPECT_FLOAT_EQ(local.y, 0.0f);
    QZ2::Matrix3x3 m;
    child->accumulateLocalToGlobal(m, zoom, true); // up to the zoom node, exclusive
    // Only the child's own position is in the matrix, since the walk stops before the zoom node.
    EXPECT_FLOAT_EQ(m.c, 5.0f);
    // The matrix is built on from what it holds, so it has to be reset before the second walk.
    m.setIdentity();
    child->accumulateLocalToGlobal(m, nullptr, false); // from the parent up
    EXPECT_FLOAT_EQ(m.a, 2.0f);
    // The child's 5 is left out: 10 from the zoom node plus 1 from the root.
    EXPECT_FLOAT_EQ(m.c, 11.0f);
}

// --- draw parts ------------------------------------------------------------------

// A node that asks for its draw parts in its own constructor, before a class
// below it is built.
class EarlyAsker : public GameNode {
public:
    // While this constructor runs, virtual calls stop at EarlyAsker, so the overrides of a class
    // below it are not asked yet.
    EarlyAsker() : GameNode("early") { whileBuilt = drawParts(); }
    GameNode::DrawParts whileBuilt;
};

// ...and the class below it, which draws.
class LateDrawer : public EarlyAsker, public QZ2::iRenderable {
public:
    void* queryInterface(const QZ2::TypeRecord* record) override
    {
        // The cast matters because the interface is a second base and lies at another address than
        // the node, so a plain pointer to the node would not do.
        return record == QZ2::iRenderable::staticTypeRecord() ? static_cast<QZ2::iRenderable*>(this) : nullptr;
    }
    using BaseObject::queryInterface;
    void render(QZ2::Graphics&) override {}
};

// A class below the sprite, with fields of its own.
class SpriteBelow : public QZ2::Sprite {
public:
    SpriteBelow() : Sprite(0, 0, 8, 8) {}
    // Makes the object larger than a plain sprite, so the two classes differ in layout as well as
    // in type.
    float own[4] = {};
};

// The parts a node answers, asked of it directly.
GameNode::DrawParts askedParts(GameNode* node)
{
    // The reference answer, found by asking the node for each interface directly. The clip holder
    // belongs to the clippable part and is null when there is none.
    GameNode::DrawParts parts;
    parts.clippable = node->queryInterface<QZ2::iClippable>();
    parts.clipHolder = parts.clippable ? parts.clippable->clipHolder() : nullptr;
    parts.renderable = node->queryInterface<QZ2::iRenderable>();
    parts.settings = node->queryInterface<QZ2::GraphicsSettings>();
    return parts;
}

void expectSameParts(const GameNode::DrawParts& got, const GameNode::DrawParts& want)
{
    EXPECT_EQ(got.clippable, want.clippable);
    EXPECT_EQ(got.clipHolder, want.clipHolder);
    EXPECT_EQ(got.renderable, want.renderable);
    EXPECT_EQ(got.settings, want.settings);
}

TEST(GameNodeDrawParts, EachNodeOfAClassFindsItsOwnParts)
{
    // Nodes of one class share where their parts lie; each must still get its own.
    const struct {
        const char* name;
        std::function<GameNode*()> make;
        bool draws;
    } cases[] = {
        {"plain node", [] { return new GameNode("plain"); }, false},
        {"sprite", [] { return new QZ2::Sprite(0, 0, 8, 8); }, true},
        {"below a sprite", [] { return new SpriteBelow(); }, true},
        {"interface part only", [] { return new LateDrawer(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<GameNode> first(c.make()), second(c.make());
        // The second node comes after the first, and then the first is asked again, so an answer
        // that held another node's pointers would show up either way.
        for (GameNode* node : {first.get(), second.get(), first.get()}) {
            const GameNode::DrawParts parts = node->drawParts();
            expectSameParts(parts, askedParts(node));
            EXPECT_EQ(parts.renderable != nullptr, c.draws);
        }
        // This one is built after its class has been looked up, so it is answered from what the
        // class already knows.
        SmartPtr<GameNode> third(c.make());
        expectSameParts(third->drawParts(), askedParts(third.get()));
    }
}

TEST(GameNodeDrawParts, LookedUpAgainOnceTheNodeIsBuilt)
{
    SmartPtr<LateDrawer> node(new LateDrawer());
    EXPECT_EQ(node->whileBuilt.renderable, nullptr); // its own class was not built yet
    // If the answer given during construction were kept for the finished class, the renderable
    // part would still be null here.
    const GameNode::DrawParts parts = node->drawParts();
    EXPECT_EQ(parts.renderable, static_cast<QZ2::iRenderable*>(node.get()));
    expectSameParts(parts, askedParts(node.get()));
    // A node of the base class alone keeps answering the base's parts.
    SmartPtr<EarlyAsker> early(new EarlyAsker());
    // The two classes must be kept apart: what was found for LateDrawer may not be handed to a
    // plain EarlyAsker, which has no such part.
    EXPECT_EQ(early->drawParts().renderable, nullptr);
}

} // namespace
