#pragma once
// A fixture for the services that keep state on disk: it names the game, starts
// from an empty registry key and empty player and score folders, and releases
// whatever service a test left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/app/ApplicationServices.h"
#include "framework/app/HighScoreManager.h"
#include "framework/app/PlayerManager.h"
#include "framework/app/SettingsManager.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/Platform.h"
#include "framework/core/Rand.h"
#include "framework/files/Files.h"
#include "framework/platform/Registry.h"
#include "host/Registry.h"

namespace QZ2::testing {

class AppServicesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        nameTheGame();
        wipe();
        // Faults told by an earlier test would keep this one's quiet.
        Platform::forgetFaults();
    }
    void TearDown() override
    {
        releaseInstance<PlayerManager>();
        releaseInstance<HighScoreManager>();
        releaseInstance<SettingsManager>();
        releaseInstance<Random>();
        releaseInstance<BasicProperties>();
        wipe();
    }

    // The constants every service here reads: the game's name and identifier.
    static void nameTheGame()
    {
        if (!BasicProperties::instance)
            createInstance<BasicProperties>();
        BasicProperties::instance->setString("GAME_NAME", "Kavrin Test");
        BasicProperties::instance->setString("GAME_ID", "KAVRINTEST");
    }
    static void wipe()
    {
        std::error_code ignored;
        std::filesystem::remove_all(kv::host::registryKeyFolder(getGameRegistryKey()), ignored);
        std::filesystem::remove_all(getSharedDataFolder() + "/players", ignored);
        std::filesystem::remove_all(getSharedDataFolder() + "/savegames", ignored);
    }

    // A stored registry value of the game's key; type None when missing.
    static kv::host::RegistryValue registryValue(const std::string& name)
    {
        const auto key = kv::host::RegistryKey::open(getGameRegistryKey());
        const kv::host::RegistryValue* value = key ? key->find(name) : nullptr;
        return value ? *value : kv::host::RegistryValue{};
    }
    static std::string registryText(const std::string& name) { return registryValue(name).text(); }
    static void setRegistryText(const std::string& name, const std::string& text)
    {
        auto key = kv::host::RegistryKey::create(getGameRegistryKey());
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->setString(name, text));
    }
};

} // namespace QZ2::testing
