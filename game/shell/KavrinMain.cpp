#include "game/shell/KavrinMain.h"

#include "framework/app/GameSettings.h"
#include "framework/core/PropertyNode.h"
#include "game/common/KVUpgradeHandler.h"

KavrinMain* createApplication()
{
    auto* application = new KavrinMain();
    QZ2::Application::instance = application;
    application->addRef();
    return application;
}

KavrinMain::KavrinMain() : Application(MANIFEST) {}

KavrinMain::~KavrinMain() { KavrinMain::shutdown(); }

void KavrinMain::executeCommand(const QZ2::PropertyNode& entry)
{
    if (entry.getString("name") == "upgrades") {
        loadUpgrades(entry.getString("file"));
        return;
    }
    Application::executeCommand(entry);
}

void KavrinMain::createScenes() {}

QZ2::GameSettings* KavrinMain::createGameSettings()
{
    // The framework's settings serve until the game's own settings class exists.
    return new QZ2::GameSettings();
}

void KavrinMain::registerCheats() {}

void KavrinMain::shutdown()
{
    Application::shutdown();
    releaseUpgradeHandler();
}

bool KavrinMain::isEntryEnabled(const QZ2::AbstractProperty* entry)
{
    if (entry && entry->kind() == QZ2::PropertyKind::Node &&
        parseFlag(static_cast<const QZ2::PropertyNode*>(entry)->getString("onlydev")))
        return false;
    return Application::isEntryEnabled(entry);
}
