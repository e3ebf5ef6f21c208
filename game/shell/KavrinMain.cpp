/*
 * Fits the game into the framework's application. createApplication() makes the object and
 * publishes it as the application instance; manifest entries and commands that are not the game's
 * own are passed on to the base class. The upgrade handler and mapScene live outside the object,
 * so shutdown() has to clear both.
 */
#include "game/shell/KavrinMain.h"

#include "game/shell/KavrinGameSettings.h"

#include "framework/app/CheatManager.h"
#include "framework/app/GameSettings.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/files/DataManager.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"

KavrinMain* createApplication()
{
    auto* application = new KavrinMain();
    QZ2::Application::instance = application;
    application->addRef();
    return application;
}

KavrinMain::KavrinMain() : Application(MANIFEST) {}

// Once the base destructor runs, virtual calls no longer reach this class, so the upgrade handler
// has to be released from here. The call is qualified because dispatch stops at this class anyway.
KavrinMain::~KavrinMain() { KavrinMain::shutdown(); }

void KavrinMain::executeCommand(const QZ2::PropertyNode& entry)
{
    if (entry.getString("name") == "upgrades") {
        loadUpgrades(entry.getString("file"));
        return;
    }
    Application::executeCommand(entry);
}

void KavrinMain::createScenes()
{
    QZ2::SceneManager* scenes = QZ2::SceneManager::instance;
    QZ2::DataManager* data = QZ2::DataManager::instance;
    if (!scenes || !data) {
        QZ2::Platform::debugLog("", "Error: the scenes need the scene manager and the data manager\n");
        return;
    }
    for (const char* name : {"SCENE_SPLASH", "SCENE_LOAD", "SCENE_SELECTION", "SCENE_MAP"}) {
        // Held at once, so whatever else the blueprint builds is freed when it is refused.
        const QZ2::SmartPtr<QZ2::BaseObject> built(data->createFromBlueprint(name));
        if (!built || !built->isKindOf(QZ2::types::Scene)) {
            QZ2::Platform::debugLog("", std::string("Warning: the blueprint \"") + name + "\" builds no scene\n");
            continue;
        }
        auto* scene = static_cast<QZ2::Scene*>(built.get());
        scenes->addScene(name, scene);
        // The string_view makes this compare characters; == between two char pointers would
        // compare addresses.
        if (std::string_view(name) == "SCENE_MAP")
            mapScene = scene;
    }
}

QZ2::GameSettings* KavrinMain::createGameSettings()
{
    return new KavrinGameSettings();
}

void KavrinMain::registerCheats()
{
    if (QZ2::CheatManager* cheats = QZ2::CheatManager::instance)
        cheats->addCheat("quoxvel", nullptr, nullptr, nullptr, 0);
}

void KavrinMain::shutdown()
{
    // The scene manager goes down in this call, so scenes being destroyed still find the upgrade
    // handler and mapScene in place. Turned round, they would meet a released handler.
    Application::shutdown();
    releaseUpgradeHandler();
    mapScene = nullptr; // it went with the scene manager
}

bool KavrinMain::isEntryEnabled(const QZ2::AbstractProperty* entry)
{
    if (entry && entry->kind() == QZ2::PropertyKind::Node &&
        parseFlag(static_cast<const QZ2::PropertyNode*>(entry)->getString("onlydev")))
        return false;
    return Application::isEntryEnabled(entry);
}
