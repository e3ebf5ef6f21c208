// The "tooltip" command: one tooltip task from the manifest's keys, fed by the
// input handler, ended at shutdown.
#include <gtest/gtest.h>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/gui/Tooltip.h"
#include "framework/platform/Message.h"
#include "framework/platform/TaskManager.h"
#include "framework/scene/GameTree.h"
#include "framework/scene/InputHandler.h"

namespace {

using namespace QZ2;

// Returns a new node that nothing owns yet; the caller has to add it to a container. Keys beyond
// the name are added by the caller too.
PropertyNode* command(const char* name)
{
    auto* node = new PropertyNode("command", "Node");
    node->add(new PropertyValue("name", name, true));
    return node;
}

// Builds root, then "commands", then one node per command in running order. With tooltipFirst the
// tooltip precedes "taskmanager"; without it the tooltip comes last, when the tree, the input
// handler and the task manager have had their turn. That order is the only difference between the
// two manifests.
SmartPtr<PropertyNode> manifest(bool tooltipFirst)
{
    SmartPtr<PropertyNode> root(new PropertyNode("", "root"));
    auto* commands = new PropertyVector("commands");
    PropertyNode* tip = command("tooltip");
    tip->add(new PropertyValue("showdelay", "250", true));
    tip->add(new PropertyNode("renderer", "Sprite"));
    if (tooltipFirst)
        commands->add(tip);
    for (const char* name : {"gametree", "inputhandler", "taskmanager"})
        commands->add(command(name));
    if (!tooltipFirst)
        commands->add(tip);
    root->add(commands);
    return root;
}

// Empties the Render slot for the length of a test and puts the earlier function back afterwards,
// since the slot table outlives each Application.
class TooltipService : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedRender = ApplicationServices::taskFunction(TaskSlot::Render);
        ApplicationServices::registerTask(TaskSlot::Render, nullptr);
    }
    void TearDown() override { ApplicationServices::registerTask(TaskSlot::Render, savedRender); }
    TaskFunction savedRender = nullptr;
};

TEST_F(TooltipService, TheCommandStartsTheTaskAndShutdownEndsIt)
{
    SmartPtr<Application> app(new Application("properties/application.xml"));
    app->runCommands(*manifest(false));
    ASSERT_NE(Tooltip::instance, nullptr);
    Tooltip* tip = Tooltip::instance;
    EXPECT_EQ(tip->showDelay, 250);
    EXPECT_TRUE(tip->active);
    // The reference count lives in the object, so the temporary SmartPtr adds one reference for
    // the search and drops it again without ending the tooltip.
    EXPECT_GE(TaskManager::instance->tasks.indexOf(SmartPtr<iTask>(tip)), 0);
    ASSERT_NE(tip->renderer, nullptr);

    // A frame: the task starts and takes the tree; the handler hands it the pointer.
    Message move(new MouseMessageData(40, 30, 0, false), MessageType::MouseMove);
    InputHandler::instance->handleMessage(&move);
    TaskManager::instance->tick(16);
    EXPECT_EQ(tip->root.get(), GameTree::instance);
    EXPECT_EQ(tip->renderer->parent, GameTree::instance);
    EXPECT_FLOAT_EQ(tip->mouseX, 40);
    EXPECT_FLOAT_EQ(tip->mouseY, 30);

    // After this call only the static pointer is read: tip is a raw pointer and keeps nothing
    // alive.
    app->shutdown();
    EXPECT_EQ(Tooltip::instance, nullptr);
}

TEST_F(TooltipService, WithoutTheTaskManagerThereIsNoTooltip)
{
    SmartPtr<Application> app(new Application("properties/application.xml"));
    // The task manager's command does run later in this list, but the tooltip's command is not
    // tried again, so the instance stays null.
    app->runCommands(*manifest(true));
    EXPECT_EQ(Tooltip::instance, nullptr);
    app->shutdown();
}

} // namespace
