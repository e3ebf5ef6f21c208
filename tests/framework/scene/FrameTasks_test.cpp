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

    SmartPtr<TaskTickUpdate> nothing(new TaskTickUpdate(nullptr, nullptr));
    nothing->update(16); // no trees: nothing to do
}

} // namespace
