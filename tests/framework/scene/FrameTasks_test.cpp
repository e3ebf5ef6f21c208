#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/core/SmartPtr.h"
#include "framework/scene/FrameTasks.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using namespace QZ2;
using scenetest::ProbeModifier;
using scenetest::children;
using scenetest::ProbeNode;

TEST(FrameTasks, TickRunsTheNodesThenTheModifiersAndPurgeDropsWhatIsDone)
{
    std::vector<std::string> log;
    SmartPtr<GameNode> root(new GameNode("root"));
    SmartPtr<AnimTree> tree(new AnimTree);
    auto* node = new ProbeNode("n");
    GameNode::addChild(node, root);
    node->onUpdate = [&log](ProbeNode*) { log.push_back("node"); };
    auto* m = new ProbeModifier("mod", 10, &log);
    m->setClient(node);
    m->options = Modifier::ObsoleteClient;
    Modifier::addChild(m, tree);

    SmartPtr<TaskTickUpdate> tick(new TaskTickUpdate(root, tree));
    SmartPtr<TaskPurge> purge(new TaskPurge(root, tree));
    EXPECT_EQ(root->refCount(), 3);
    tick->update(16);
    EXPECT_EQ(log, (std::vector<std::string>{"node", "mod:16", "mod:finish"}));
    purge->update(16); // the modifier goes and marks its client; the node goes next frame
    EXPECT_EQ(tree->firstChild, nullptr);
    EXPECT_TRUE(node->obsolete);
    ASSERT_EQ(root->firstChild, node);
    purge->update(16);
    EXPECT_EQ(root->firstChild, nullptr);
}

// Each task works on the trees it has: nodes alone, or modifiers alone.
TEST(FrameTasks, TasksWorkOnTheTreesTheyHave)
{
    std::vector<std::string> log;
    SmartPtr<GameNode> root(new GameNode("root"));
    auto* node = new ProbeNode("n");
    GameNode::addChild(node, root);
    node->onUpdate = [&log](ProbeNode*) { log.push_back("node"); };
    SmartPtr<AnimTree> tree(new AnimTree);
    auto* m = new ProbeModifier("mod", 10, &log);
    Modifier::addChild(m, tree);

    SmartPtr<TaskTickUpdate>(new TaskTickUpdate(root, nullptr))->update(16);
    EXPECT_EQ(log, (std::vector<std::string>{"node"}));
    SmartPtr<TaskTickUpdate>(new TaskTickUpdate(nullptr, tree))->update(16);
    EXPECT_EQ(log, (std::vector<std::string>{"node", "mod:16", "mod:finish"}));
    node->obsolete = true;
    SmartPtr<TaskPurge>(new TaskPurge(nullptr, tree))->update(16);
    EXPECT_EQ(tree->firstChild, nullptr);
    EXPECT_EQ(root->firstChild, node);
    SmartPtr<TaskPurge>(new TaskPurge(root, nullptr))->update(16);
    EXPECT_EQ(root->firstChild, nullptr);
    SmartPtr<TaskTickUpdate>(new TaskTickUpdate(nullptr, nullptr))->update(16);
    EXPECT_EQ(log.size(), 3u); // nothing more ran
}

// A modifier that ends its client and cancels the client's earlier modifiers: the
// client goes in the next frame's purge, before the cancelled modifiers, which
// must not reach back into it when they are released.
TEST(FrameTasks, CancelledModifiersOutliveTheirObsoleteClient)
{
    int destroyedNodes = 0;
    int destroyedModifiers = 0;
    SmartPtr<GameNode> root(new GameNode("root"));
    SmartPtr<AnimTree> tree(new AnimTree);
    auto* node = new ProbeNode("n", &destroyedNodes);
    GameNode::addChild(node, root);
    for (const char* label : {"walk", "fade", "ender"}) {
        auto* m = new ProbeModifier(label, std::string(label) == "ender" ? 10 : 1000, nullptr, &destroyedModifiers);
        m->setClient(node);
        Modifier::addChild(m, tree);
        if (std::string(label) == "ender")
            m->options = Modifier::ObsoleteClient | Modifier::CancelEarlier;
    }

    SmartPtr<TaskTickUpdate> tick(new TaskTickUpdate(root, tree));
    SmartPtr<TaskPurge> purge(new TaskPurge(root, tree));
    for (int frame = 0; frame < 3; ++frame) {
        tick->update(16);
        purge->update(16);
    }
    EXPECT_EQ(destroyedNodes, 1);
    EXPECT_EQ(destroyedModifiers, 3);
    EXPECT_EQ(root->firstChild, nullptr);
    EXPECT_EQ(tree->firstChild, nullptr);
}

// The purge task skips its look through the tree while nothing was marked or
// linked since it left the tree clean; each way a node can come to need the
// purge must still have it dropped in the next frame.
struct LateWorkCase {
    const char* name;
    // Run after a frame whose purge found nothing; `root` is the task's tree,
    // `held` a detached subtree (its child "x" marked) and `other` a second tree
    // (its child "y" marked). Answers the node the next purge must drop.
    std::function<GameNode*(GameNode* root, GameNode* held, GameNode* other, TaskPurge& purge)> change;
};

void PrintTo(const LateWorkCase& c, std::ostream* out) { *out << c.name; }

class PurgeTaskLateWork : public ::testing::TestWithParam<LateWorkCase> {};

TEST_P(PurgeTaskLateWork, DropsTheNodeInTheNextFrame)
{
    int destroyed = 0;
    SmartPtr<GameNode> root(new GameNode("root"));
    SmartPtr<GameNode> held(new GameNode("held"));
    SmartPtr<GameNode> other(new GameNode("other"));
    auto* a = new ProbeNode("a", &destroyed);
    GameNode::addChild(a, root);
    auto* x = new ProbeNode("x", &destroyed);
    GameNode::addChild(x, held);
    x->setObsolete(true);
    auto* y = new ProbeNode("y", &destroyed);
    GameNode::addChild(y, other);
    y->setObsolete(true);
    SmartPtr<TaskPurge> purge(new TaskPurge(root, nullptr));
    purge->update(16);
    purge->update(16);
    ASSERT_EQ(root->firstChild, a);

    GameNode* gone = GetParam().change(root, held, other, *purge);
    GameNode* parent = gone->parent;
    ASSERT_NE(parent, nullptr);
    const std::string goneName = gone->name;
    purge->update(16);
    EXPECT_EQ(destroyed, 1);
    for (GameNode* child = parent->firstChild; child; child = child->nextSibling) {
        EXPECT_NE(child->name, goneName);
        EXPECT_FALSE(child->obsolete) << child->name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FrameTasks, PurgeTaskLateWork,
    ::testing::Values(
        LateWorkCase{"MarkedThroughTheField",
                     [](GameNode* root, GameNode*, GameNode*, TaskPurge&) {
                         root->firstChild->obsolete = true;
                         return root->firstChild;
                     }},
        LateWorkCase{"MarkedThroughTheSetter",
                     [](GameNode* root, GameNode*, GameNode*, TaskPurge&) {
                         root->firstChild->setObsolete(true);
                         return root->firstChild;
                     }},
        LateWorkCase{"MarkedNodeAddedInASubtree",
                     [](GameNode* root, GameNode* held, GameNode*, TaskPurge&) {
                         GameNode::addChild(held, root);
                         return held->firstChild;
                     }},
        LateWorkCase{"MarkedNodeInsertedInASubtree",
                     [](GameNode* root, GameNode* held, GameNode*, TaskPurge&) {
                         GameNode::insertBefore(held, root->firstChild);
                         return held->firstChild;
                     }},
        LateWorkCase{"MarkedNodeMovedIntoTheTree",
                     [](GameNode* root, GameNode*, GameNode* other, TaskPurge&) {
                         GameNode* y = other->firstChild;
                         GameNode::insertAfter(y, root->firstChild);
                         y->setObsolete(true); // linking cleared it
                         return y;
                     }},
        LateWorkCase{"TheTaskGivenAnotherTree",
                     [](GameNode*, GameNode*, GameNode* other, TaskPurge& purge) {
                         purge.root = other;
                         return other->firstChild;
                     }}),
    [](const ::testing::TestParamInfo<LateWorkCase>& info) { return std::string(info.param.name); });

// What counts as a change that may give the purge work, and what does not.
TEST(FrameTasks, PurgeChangesCountMarksAndLinksOnly)
{
    SmartPtr<GameNode> root(new GameNode("root"));
    auto* a = new GameNode("a");
    auto* b = new GameNode("b");
    uint64_t before = GameNode::purgeChanges();
    GameNode::addChild(a, root);
    EXPECT_GT(GameNode::purgeChanges(), before) << "a link";
    GameNode::addChild(b, root);
    before = GameNode::purgeChanges();
    a->setObsolete(true);
    EXPECT_GT(GameNode::purgeChanges(), before) << "a mark";
    before = GameNode::purgeChanges();
    b->obsolete = true;
    EXPECT_GT(GameNode::purgeChanges(), before) << "a mark through the field";

    before = GameNode::purgeChanges();
    a->setObsolete(true);
    b->setObsolete(false);
    b->obsolete = false;
    b->visible = false;
    b->suspended = true;
    GameNode::purgeObsolete(root);
    EXPECT_EQ(children(root), std::vector<GameNode*>{b});
    EXPECT_EQ(GameNode::purgeChanges(), before) << "marking again, clearing, other flags and the purge's unlink";
}

} // namespace
