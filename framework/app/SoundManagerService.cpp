// The sound manager's place in the application: the manifest's "soundmanager"
// command, its frame task (music fades) and its release at shutdown.
#include "framework/app/ApplicationServices.h"
#include "framework/app/GameSettings.h"
#include "framework/app/SettingsManager.h"
#include "framework/sound/SoundManager.h"

namespace QZ2 {

namespace {

// Starts sound, then applies the player's stored volumes when settings exist.
void startSoundManager(Application&, const PropertyNode&)
{
    SoundManager::createInstance();
    const SettingsManager* settingsManager = SettingsManager::instance;
    const GameSettings* settings = settingsManager ? settingsManager->getSettings() : nullptr;
    if (!settings)
        return;
    SoundManager::instance->setMusicVolume(settings->getMusicVolume());
    SoundManager::instance->setSoundVolume(settings->getSoundVolume());
}

iTask* soundManagerTask() { return SoundManager::instance; }

const ApplicationCommandRegistration kCommand("soundmanager", &startSoundManager);
const ApplicationTaskRegistration kTask(TaskSlot::SoundManager, &soundManagerTask);
const ApplicationShutdownRegistration kRelease(ShutdownSlot::SoundManager, &releaseInstance<SoundManager>);

} // namespace

} // namespace QZ2
