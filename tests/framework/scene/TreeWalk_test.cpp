// The tick walk over the child arrays: what it ticks when game code changes the
// tree during a step, and that a node dropped during a walk lives until the walk
// ends (the walk counts no references of its own).
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "framework/core/SmartPtr.h"
#include "framework/scene/GameNode.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using QZ2::GameNode;
using QZ2::SmartPtr;
using scenetest::ProbeNode;
using scenetest::children;

// The child array and the links name the same children in the same order.
void expectArrayMatchesLinks(const GameNode* node)
{
    const std::span<GameNode* const> array = node->childNodes();
    EXPECT_EQ(std::vector<GameNode*>(array.begin(), array.end()), children(node));
    EXPECT_EQ(node->lastChild, array.empty() ? nullptr : array.back());
    for (GameNode* child : array) {
        EXPECT_EQ(child->parent, node);
        expectArrayMatchesLinks(child);
    }
}

struct WalkCase {
    const char* name;
    // Run in b's step; `nodes` are a, b, c, d and a spare parentless e.
    std::function<void(std::vector<ProbeNode*>& nodes)> step;
    std::string ticked;  // the nodes' names in the order they ticked
    std::string after;   // the root's children after the walk
    int destroyed;       // nodes destroyed by the end of the walk
};

class TickWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(TickWalk, FollowsTheListAsTheStepsLeaveIt)
{
    const WalkCase& c = GetParam();
    int destroyed = 0;
    std::string ticked;
    std::vector<int> destroyedWhenTicked;
    SmartPtr<GameNode> root(new GameNode("root"));
    std::vector<ProbeNode*> nodes;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        nodes.push_back(new ProbeNode(name, &destroyed));
        nodes.back()->onUpdate = [&](ProbeNode* self) {
            ticked += self->name;
            destroyedWhenTicked.push_back(destroyed);
        };
        if (nodes.size() < 5)
            GameNode::addChild(nodes.back(), root.get());
    }
    SmartPtr<GameNode> spare(nodes[4]);
    nodes[1]->onUpdate = [&](ProbeNode* self) {
        ticked += self->name;
        c.step(nodes);
    };
    GameNode::tickTree(root, 16);
    EXPECT_EQ(ticked, c.ticked);
    std::string names;
    for (GameNode* child : children(root))
        names += child->name;
    EXPECT_EQ(names, c.after);
    EXPECT_EQ(destroyed, c.destroyed);
    // Nothing dropped during the walk went before the walk ended.
    for (int count : destroyedWhenTicked)
        EXPECT_EQ(count, 0);
    expectArrayMatchesLinks(root.get());
    // Every node left in the tree holds the tree's reference only (the spare
    // one the test's too).
    for (GameNode* child : children(root))
        EXPECT_EQ(child->refCount(), child == nodes[4] ? 2 : 1) << child->name;
}

void dropForGood(GameNode* node)
{
    GameNode::removeFromParent(node);
    node->release();
}

INSTANTIATE_TEST_SUITE_P(
    ChangesInAStep, TickWalk,
    ::testing::Values(
        WalkCase{"DropsItself", [](auto& n) { dropForGood(n[1]); }, "abcd", "acd", 1},
        WalkCase{"DropsTheNextSibling", [](auto& n) { dropForGood(n[2]); }, "abd", "abd", 1},
        WalkCase{"DropsItselfAndTheNextSibling", [](auto& n) { dropForGood(n[2]); dropForGood(n[1]); },
                 "ab", "ad", 2}, // neither place is left to go on from
        WalkCase{"DropsAnEarlierSibling", [](auto& n) { dropForGood(n[0]); }, "abcd", "bcd", 1},
        WalkCase{"InsertsANodeAfterItself", [](auto& n) { GameNode::insertAfter(n[4], n[1]); }, "abecd", "abecd",
                 0},
        WalkCase{"AppendsANode", [](auto& n) { GameNode::addChild(n[4], n[1]->parent); }, "abcde", "abcde", 0},
        WalkCase{"InsertsANodeBeforeItself", [](auto& n) { GameNode::insertBefore(n[4], n[1]); }, "abcd",
                 "aebcd", 0},
        WalkCase{"SwapsTheSiblingsAhead", [](auto& n) { GameNode::insertBefore(n[3], n[2]); }, "abdc", "abdc", 0},
        WalkCase{"RemovesAndAddsBackASiblingAhead",
                 [](auto& n) {
                     GameNode* root = n[2]->parent;
                     GameNode::removeFromParent(n[2]);
                     GameNode::addChild(n[2], root);
                     n[2]->release(); // the reference removeFromParent handed over
                 },
                 "abdc", "abdc", 0},
        WalkCase{"RemovesAndAddsBackItselfAtTheEnd", // the walk goes on after its new place
                 [](auto& n) {
                     GameNode* root = n[1]->parent;
                     GameNode::removeFromParent(n[1]);
                     GameNode::addChild(n[1], root);
                     n[1]->release();
                 },
                 "ab", "acdb", 0},
        WalkCase{"MovesItselfBeforeTheLastSibling", [](auto& n) { GameNode::insertBefore(n[1], n[3]); }, "abd",
                 "acbd", 0},
        WalkCase{"MovesItselfUnderTheNextSibling", [](auto& n) { GameNode::addChild(n[1], n[2]); }, "abcbd",
                 "acd", 0},
        WalkCase{"MarksTheNextSiblingObsolete", [](auto& n) { n[2]->setObsolete(true); }, "abd", "abcd", 0}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(TickWalk, ANodeDroppedInAStepIsDestroyedWhenTheWalkEnds)
{
    int destroyed = 0;
    SmartPtr<GameNode> root(new GameNode("root"));
    auto* parent = new ProbeNode("parent", &destroyed);
    auto* child = new ProbeNode("child", &destroyed);
    GameNode::addChild(parent, root.get());
    GameNode::addChild(child, parent);
    int destroyedInChildStep = -1;
    // The parent's step drops the parent (and so its subtree) for good; its
    // child, reached in the same walk, still ticks, and both go at the end.
    parent->onUpdate = [](ProbeNode* self) { dropForGood(self); };
    child->onUpdate = [&](ProbeNode*) { destroyedInChildStep = destroyed; };
    GameNode::tickTree(root, 16);
    EXPECT_EQ(destroyedInChildStep, 0);
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(children(root).empty());
    expectArrayMatchesLinks(root.get());
}

TEST(TickWalk, AWalkInsideAWalkKeepsTheDroppedNodesUntilTheOuterOneEnds)
{
    int destroyed = 0;
    SmartPtr<GameNode> root(new GameNode("root"));
    SmartPtr<GameNode> other(new GameNode("other"));
    auto* a = new ProbeNode("a", &destroyed);
    auto* b = new ProbeNode("b", &destroyed);
    auto* inner = new ProbeNode("inner", &destroyed);
    GameNode::addChild(a, root.get());
    GameNode::addChild(b, root.get());
    GameNode::addChild(inner, other.get());
    int destroyedInB = -1;
    inner->onUpdate = [&](ProbeNode*) { dropForGood(a); };
    a->onUpdate = [&](ProbeNode*) { GameNode::tickTree(other, 16); };
    b->onUpdate = [&](ProbeNode*) { destroyedInB = destroyed; };
    GameNode::tickTree(root, 16);
    EXPECT_EQ(destroyedInB, 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(children(root), (std::vector<GameNode*>{b}));
}

TEST(TickWalk, OutsideAWalkARemovedNodeGoesAtOnce)
{
    int destroyed = 0;
    SmartPtr<GameNode> root(new GameNode("root"));
    auto* a = new ProbeNode("a", &destroyed);
    GameNode::addChild(a, root.get());
    GameNode::removeFromParent(a);
    EXPECT_EQ(a->refCount(), 1);
    a->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ChildArray, FollowsEveryLinkingOperation)
{
    SmartPtr<GameNode> root(new GameNode("root"));
    std::vector<GameNode*> n;
    for (int k = 0; k < 6; ++k) {
        n.push_back(new GameNode(std::string(1, char('a' + k))));
        GameNode::addChild(n.back(), root.get());
    }
    GameNode::insertBefore(n[5], n[0]); // f a b c d e
    expectArrayMatchesLinks(root.get());
    GameNode::insertAfter(n[0], n[4]); // f b c d e a
    expectArrayMatchesLinks(root.get());
    GameNode::addChild(n[2], n[1]); // f b(c) d e a
    expectArrayMatchesLinks(root.get());
    GameNode::insertAfter(n[3], n[2]); // f b(c d) e a
    expectArrayMatchesLinks(root.get());
    GameNode::removeFromParent(n[0]); // f b(c d) e
    n[0]->release();
    expectArrayMatchesLinks(root.get());
    n[4]->setObsolete(true);
    GameNode::purgeObsolete(root.get()); // f b(c d)
    expectArrayMatchesLinks(root.get());
    EXPECT_EQ(children(root), (std::vector<GameNode*>{n[5], n[1]}));
    EXPECT_EQ(children(n[1]), (std::vector<GameNode*>{n[2], n[3]}));
    EXPECT_EQ(GameNode::getPreviousSibling(n[1]), n[5]);
    EXPECT_EQ(GameNode::getPreviousSibling(n[5]), nullptr);
}

} // namespace
