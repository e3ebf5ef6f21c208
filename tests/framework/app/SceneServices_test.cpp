/*
 * Starts the two trees, the input handler and the task manager from a manifest, then checks the
 * list of frame tasks and what one pass over it does to an obsolete node. The order of the list is
 * the point: input first, then the tick update, then the purge. The render slot is emptied for the
 * test and restored at its end, because that registration is shared by the whole process.
 */
#include <gtest/gtest.h>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/platform/TaskManager.h"
#include "framework/scene/FrameTasks.h"
#include "framework/scene/GameTree.h"
#include "framework/scene/InputHandler.h"

namespace {

using namespace QZ2;

SmartPtr<PropertyNode> manifest(std::initializer_list<const char*> names)
{
    SmartPtr<PropertyNode> root(new PropertyNode("", "root"));
    auto* commands = new PropertyVector("commands");
    for (const char* name : names) {
        auto* node = new PropertyNode("command", "Node");
        node->add(new PropertyValue("name", name, true));
        commands->add(node);
    }
    root->add(commands);
    return root;
}

TEST(SceneServices, CommandsMakeTheHandlerAndTheFrameTasksInOrder)
{
    TaskFunction savedRender = ApplicationServices::taskFunction(TaskSlot::Render);
    ApplicationServices::registerTask(TaskSlot::Render, nullptr);
    SmartPtr<Application> app(new Application("properties/application.xml"));
    app->runCommands(*manifest({"gametree", "animtree", "inputhandler", "taskmanager"}));
    ASSERT_NE(InputHandler::instance, nullptr);
    EXPECT_EQ(InputHandler::instance->root.get(), GameTree::instance);
    ASSERT_NE(TaskManager::instance, nullptr);
    const auto& tasks = TaskManager::instance->tasks;
    // With the render slot set to null the list has exactly three entries, so the indexes below
    // are fixed.
    ASSERT_EQ(tasks.count, 3);
    EXPECT_EQ(tasks.items[0].get(), static_cast<iTask*>(InputHandler::instance));
    EXPECT_TRUE(tasks.items[1]->isKindOf(types::TaskTickUpdate));
    EXPECT_TRUE(tasks.items[2]->isKindOf(types::TaskPurge));
    EXPECT_TRUE(tasks.items[2]->active);

    // One frame of the tasks ticks a node and drops it once it is obsolete.
    auto* node = new GameNode("n");
    GameNode::addChild(node, GameTree::instance);
    node->setObsolete(true);
    // Calls the tasks directly in list order. The node is obsolete before the pass begins and the
    // purge comes last, so a single pass has to empty the tree.
    for (int i = 0; i < tasks.count; ++i)
        tasks.items[i]->update(16);
    EXPECT_EQ(GameTree::instance->firstChild, nullptr);

    app->shutdown();
    EXPECT_EQ(InputHandler::instance, nullptr);
    EXPECT_EQ(GameTree::instance, nullptr);
    ApplicationServices::registerTask(TaskSlot::Render, savedRender);
}

} // namespace
