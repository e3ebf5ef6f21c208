/*
 * Runs the "soundmanager" command through an Application and checks what it leaves in process-wide
 * state: the SoundManager instance with its availability flag, the functions registered in
 * ApplicationServices, and the volumes taken from the settings. Both tests select the Null output
 * before the command and go back to Device at the end, because the output choice is not tied to
 * the Application's lifetime.
 */
#include <gtest/gtest.h>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/app/GameSettings.h"
#include "framework/app/SettingsManager.h"
#include "framework/core/PropertyValue.h"
#include "framework/sound/SoundManager.h"
#include "host/audio/AudioSystem.h"

namespace QZ2 {
namespace {

TEST(SoundManagerService, CommandTaskAndRelease)
{
    kv::audio::selectOutput(kv::audio::Output::Null);
    SmartPtr<Application> app(new Application("properties/application.xml"));
    PropertyNode entry("command", "Node");
    entry.add(new PropertyValue("name", "", "soundmanager"));
    app->executeCommand(entry);
    ASSERT_NE(SoundManager::instance, nullptr);
    EXPECT_TRUE(SoundManager::soundAvailable);

    const TaskFunction task = ApplicationServices::taskFunction(TaskSlot::SoundManager);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task(), SoundManager::instance);

    const ServiceFunction release = ApplicationServices::shutdownFunction(ShutdownSlot::SoundManager);
    ASSERT_NE(release, nullptr);
    release();
    EXPECT_EQ(SoundManager::instance, nullptr);
    EXPECT_FALSE(SoundManager::soundAvailable);
    // The task function looks the instance up on each call, so the pointer fetched before the
    // release now answers null, not the old object.
    EXPECT_EQ(task(), nullptr);
    kv::audio::selectOutput(kv::audio::Output::Device);
}

TEST(SoundManagerService, CommandAppliesTheStoredVolumes)
{
    kv::audio::selectOutput(kv::audio::Output::Null);
    // The settings and their volumes must be in place before the command, which takes them over as
    // it runs.
    ASSERT_NE(SettingsManager::createInstance(new GameSettings()), nullptr);
    SettingsManager::instance->getSettings()->setMusicVolume(0.25f);
    SettingsManager::instance->getSettings()->setSoundVolume(0.5f);
    SmartPtr<Application> app(new Application("properties/application.xml"));
    PropertyNode entry("command", "Node");
    entry.add(new PropertyValue("name", "", "soundmanager"));
    app->executeCommand(entry);
    ASSERT_NE(SoundManager::instance, nullptr);
    EXPECT_EQ(SoundManager::instance->musicVolume, 0.25f);
    EXPECT_EQ(SoundManager::instance->soundVolume, 0.5f);
    // A stored sound volume of 0.5 does not scale the mixer's effects master: it still reads 127.
    EXPECT_EQ(kv::audio::mixer()->effectsMasterVolume(), 127);
    releaseInstance<SoundManager>();
    releaseInstance<SettingsManager>();
    kv::audio::selectOutput(kv::audio::Output::Device);
}

} // namespace
} // namespace QZ2
