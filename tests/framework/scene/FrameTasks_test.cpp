#include <gtest/gtest.h>

#include "framework/core/SmartPtr.h"
#include "framework/scene/FrameTasks.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using namespace QZ2;
using scenetest::ProbeModifier;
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

} // namespace
