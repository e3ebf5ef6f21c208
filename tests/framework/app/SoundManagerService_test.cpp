#include <gtest/gtest.h>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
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
    EXPECT_EQ(task(), nullptr);
    kv::audio::selectOutput(kv::audio::Output::Device);
}

} // namespace
} // namespace QZ2
