#pragma once
// The game's application: the framework's application run from the game's manifest
// "properties/application.xml", plus the manifest command "upgrades" that loads the
// upgrade definitions, the game's first scenes, its settings object and cheat word,
// and the skipping of entries meant for development builds.
//
// The process entry makes the one instance (createApplication), runs it and
// releases it; the destructor shuts down once more, which is safe. Main thread only.
#include "framework/app/Application.h"
#include "game/common/GameTypeRecords.h"

class KavrinMain : public QZ2::Application {
    QZ2_OBJECT(kv::types::KavrinMain)

public:
    static constexpr const char* MANIFEST = "properties/application.xml";

    KavrinMain();
    ~KavrinMain() override;

    // "upgrades" loads the upgrades file named by "file"; every other command is the framework's.
    void executeCommand(const QZ2::PropertyNode& entry) override;
    // SCENE_SPLASH, SCENE_LOAD, SCENE_SELECTION and SCENE_MAP, registered with the
    // scene manager; the map is also kept in mapScene.
    void createScenes() override;
    QZ2::GameSettings* createGameSettings() override;
    // The cheat word "quoxvel", with no action.
    void registerCheats() override;
    // The framework's shutdown, then the upgrade handler's release; safe to repeat.
    void shutdown() override;
    // False for an entry whose "onlydev" is set (neither empty nor "false"), else the framework's test.
    bool isEntryEnabled(const QZ2::AbstractProperty* entry) override;
};

// Makes the one KavrinMain, the application instance, retained once.
KavrinMain* createApplication();
