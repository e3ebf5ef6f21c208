// The sound manager's place in the application: the manifest's "soundmanager"
// command, its frame task (music fades) and its release at shutdown.
#include "framework/app/ApplicationServices.h"
#include "framework/sound/SoundManager.h"

namespace QZ2 {

namespace {

// The settings' stored volumes are applied here once a settings service exists;
// until then the manager keeps its defaults of full volume.
void startSoundManager(Application&, const PropertyNode&) { SoundManager::createInstance(); }

iTask* soundManagerTask() { return SoundManager::instance; }

const ApplicationCommandRegistration kCommand("soundmanager", &startSoundManager);
const ApplicationTaskRegistration kTask(TaskSlot::SoundManager, &soundManagerTask);
const ApplicationShutdownRegistration kRelease(ShutdownSlot::SoundManager, &releaseInstance<SoundManager>);

} // namespace

} // namespace QZ2
