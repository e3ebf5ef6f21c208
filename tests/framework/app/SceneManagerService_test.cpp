/*
 * Runs a manifest of seven commands through an Application and checks the scene manager that
 * results: where its nodes hang, its place among the frame tasks, and that the scene named in the
 * manifest is current after one tick. The manifest helper turns pairs of name and scene into the
 * tree runCommands reads, and SceneApplication supplies the scene the activation names. The order
 * of the commands matters, since later ones use instances made by earlier ones.
 */
#include <gtest/gtest.h>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/platform/TaskManager.h"
#include "framework/scene/GameTree.h"
#include "framework/scene/InputHandler.h"
#include "framework/scenes/SceneManager.h"

namespace {

using namespace QZ2;

SmartPtr<PropertyNode> manifest(std::initializer_list<std::pair<const char*, const char*>> commands)
{
    SmartPtr<PropertyNode> root(new PropertyNode("", "root"));
    auto* list = new PropertyVector("commands");
    for (const auto& [name, scene] : commands) {
        auto* node = new PropertyNode("command", "Node");
        node->add(new PropertyValue("name", name, true));
        // A null scene leaves the property out altogether instead of adding an empty one.
        if (scene)
            node->add(new PropertyValue("scene", scene, true));
        list->add(node);
    }
    root->add(list);
    return root;
}

class SceneApplication : public Application {
public:
    SceneApplication() : Application("properties/application.xml") {}
    // Uses SceneManager::instance unchecked, so "createscenes" has to follow "scenemanager" in the
    // manifest.
    void createScenes() override { SceneManager::instance->addScene("SCENE_MENU", new Scene(nullptr)); }
};

TEST(SceneManagerService, CommandsMakeTheManagerRunItAfterInputAndActivateTheFirstScene)
{
    // The task registry outlives the test, so the function found here is kept and registered again
    // at the end.
    TaskFunction savedRender = ApplicationServices::taskFunction(TaskSlot::Render);
    ApplicationServices::registerTask(TaskSlot::Render, nullptr);
    SmartPtr<SceneApplication> app(new SceneApplication());
    app->runCommands(*manifest({{"gametree", nullptr},
                                {"animtree", nullptr},
                                {"inputhandler", nullptr},
                                {"scenemanager", nullptr},
                                {"createscenes", nullptr},
                                {"activatescene", "SCENE_MENU"},
                                {"taskmanager", nullptr}}));
    SceneManager* manager = SceneManager::instance;
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->scenesNode->parent, GameTree::instance);
    EXPECT_EQ(manager->container->parent, AnimTree::instance);
    ASSERT_NE(TaskManager::instance, nullptr);
    const auto& tasks = TaskManager::instance->tasks;
    ASSERT_GE(tasks.count, 2);
    EXPECT_EQ(tasks.items[0].get(), static_cast<iTask*>(InputHandler::instance));
    EXPECT_EQ(tasks.items[1].get(), static_cast<iTask*>(manager));

    // The current scene is checked only after a tick, so "activatescene" need not switch at once.
    TaskManager::instance->tick(16);
    ASSERT_NE(manager->currentScene, nullptr);
    EXPECT_EQ(manager->currentScene->name, "SCENE_MENU");

    app->shutdown();
    EXPECT_EQ(SceneManager::instance, nullptr);
    ApplicationServices::registerTask(TaskSlot::Render, savedRender);
}

} // namespace
