#pragma once
// Keeps the player's settings in the current user's registry and records whether
// the previous run ended cleanly.
//
// Created by the manifest's "settingsmanager" command with the object the
// application's createGameSettings makes (the manager owns and deletes it), and
// released by the application's shutdown. The constructor loads the values of the
// game's key, then writes "shutdowncorrect" false for as long as the run lasts;
// the destructor writes it true. A start that finds it false (the last run
// crashed or was killed) turns full screen off. Every save writes every value.
// On the window's bus, kind 514 (full screen switched) is stored and saved at
// once. Main thread only.
#include <memory>
#include <string>

#include "framework/app/GameSettings.h"
#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"
#include "framework/platform/iMessageListener.h"

namespace QZ2 {

class PropertyNode;

class SettingsManager : public BaseObject, public iMessageListener, public iInstance<SettingsManager> {
    QZ2_OBJECT(types::SettingsManager)

public:
    // The name of the node the registry values are gathered in (spelled as the
    // game has always spelled it).
    static constexpr const char* NODE_NAME = "GameSettngs";

    // Builds the manager around the settings, makes it the instance and retains it.
    // Null (and nothing made) when there are no settings.
    static SettingsManager* createInstance(GameSettings* settings);

    // Takes ownership of the settings (the base settings when null), loads them and
    // registers on the game window's bus when a window exists.
    explicit SettingsManager(GameSettings* settings);
    // Records the clean shutdown, saves and deletes the settings.
    ~SettingsManager() override;
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    // Writes every setting and "shutdowncorrect" to the game's key. A failure is
    // told to the player once (Platform::reportFault) with its cause, until a save
    // goes well again; the settings stay in memory.
    void save();
    bool handleMessage(Message* message) override;

    [[nodiscard]] GameSettings* getSettings() const { return settings.get(); }
    [[nodiscard]] const std::string& getRegistryKey() const { return registryKey; }
    [[nodiscard]] bool getShutdownCorrect() const { return shutdownCorrect; }

    // The node of every value stored under the key: text values as "String", 32-bit
    // numbers as untyped decimal (signed) text. Empty when the key does not exist.
    static void readRegistryNode(const std::string& key, PropertyNode& node);

private:
    void load();
    // Tells the player, once, the values the read could not take as stored.
    void reportCorrections() const;
    // Tells the first failed value's cause, or that the key is written again.
    void reportSaveResult(const std::string& failure) const;

    std::unique_ptr<GameSettings> settings;
    std::string registryKey; // below the current user's root, "\"-separated
    bool shutdownCorrect = true;
};

} // namespace QZ2
