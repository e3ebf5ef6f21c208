/*
 * Turns scene names into scenes and lets go of the level left behind. A lookup asks the scene
 * manager first and the blueprints second, so a scene is built once and then reused. The pending
 * and current world and day are shared globals, and callers must set the current world before
 * letting the pending day go.
 */
#include "game/shell/ShellScenes.h"

#include "framework/core/PropertyNode.h"
#include "framework/files/DataManager.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/WorldTables.h"

bool sceneOrBlueprintExists(const std::string& name)
{
    if (name.empty())
        return false;
    if (QZ2::SceneManager::instance && QZ2::SceneManager::instance->getScene(name))
        return true;
    QZ2::PropertyNode* blueprints = QZ2::DataManager::instance ? QZ2::DataManager::instance->getScenes() : nullptr;
    return blueprints && blueprints->hasProperty(name);
}

QZ2::Scene* ensureScene(const std::string& name)
{
    QZ2::SceneManager* manager = QZ2::SceneManager::instance;
    if (!manager || name.empty())
        return nullptr;
    if (QZ2::Scene* scene = manager->getScene(name))
        return scene;
    QZ2::DataManager* data = QZ2::DataManager::instance;
    // The smart pointer releases an object that turns out to be no scene; a real one is returned
    // as a plain pointer and relies on the manager to keep it.
    QZ2::SmartPtr<QZ2::BaseObject> made(data ? data->createFromBlueprint(name) : nullptr);
    if (!made || !made->isKindOf(QZ2::types::Scene))
        return nullptr;
    auto* scene = static_cast<QZ2::Scene*>(made.get());
    manager->addScene(name, scene);
    return scene;
}

void queueSection(const std::string& section)
{
    if (QZ2::ResourceManager::instance && !section.empty())
        QZ2::ResourceManager::instance->queueSection(section);
}

void leavePendingDay()
{
    QZ2::SceneManager* scenes = QZ2::SceneManager::instance;
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    // Day 0 is valid while worlds start at 1; the -1 written below means that nothing is pending.
    if (pendingWorld >= 1 && pendingDay >= 0 && scenes) {
        std::string levelName;
        makeLevelName(pendingWorld, levelName, pendingDay);
        if (QZ2::Scene* old = scenes->getScene(levelName)) {
            old->setObsolete(true);
            scenes->eraseScene(levelName);
            // Days of one world share its section, so going from day 2 to day 3 of a world keeps
            // it loaded.
            if (pendingWorld != currentWorld && resources) {
                std::string oldSection;
                getWorldSection(oldSection, pendingWorld);
                resources->unloadSection(oldSection);
            }
        }
    }
    pendingWorld = -1;
    pendingDay = -1;
}
