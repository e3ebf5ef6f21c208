/*
 * Plays named effects through the resource manager and steers the music by writing to the sound
 * manager. Fading and restarting share one gate that yields no manager while sound is unavailable,
 * so they stop early. Muting bypasses that gate, so the flag is kept even then.
 */
#include "game/common/GameSound.h"

#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"
#include "framework/sound/Sound.h"
#include "framework/sound/SoundManager.h"

namespace {

constexpr int kMusicBackMs = 200;

QZ2::SoundManager* soundManager()
{
    return QZ2::SoundManager::soundAvailable ? QZ2::SoundManager::instance : nullptr;
}

} // namespace

bool playGameSound(const std::string& name, const std::string& section)
{
    if (!QZ2::ResourceManager::instance)
        return false;
    QZ2::ResourceObject* resource = QZ2::ResourceManager::instance->getResource(name, section);
    QZ2::BaseObject* data = resource ? resource->getData() : nullptr;
    // The kind test makes the cast below valid: data of another class under this name gives false.
    if (!data || !data->isKindOf(QZ2::types::Sound))
        return false;
    static_cast<QZ2::Sound*>(data)->play(1.0f, 0.0f, 1.0f, false);
    return true;
}

QZ2::SoundStream* musicFadeStream()
{
    QZ2::SoundManager* manager = soundManager();
    if (!manager || !manager->currentMusic)
        return nullptr;
    if (manager->crossFading && manager->incomingMusic)
        return manager->incomingMusic;
    return manager->currentMusic;
}

bool fadeMusicStream(float target, int durationMs)
{
    QZ2::SoundStream* stream = musicFadeStream();
    if (!stream)
        return false;
    // Not null here: a stream was found, which needs both a manager and its current music.
    QZ2::SoundManager* manager = soundManager();
    manager->setFade(stream, manager->currentMusic->fadeVolume, target, durationMs);
    return true;
}

void musicBack()
{
    fadeMusicStream(1.0f, kMusicBackMs);
    QZ2::SoundManager* manager = soundManager();
    if (!manager || !manager->currentMusic)
        return;
    // Taken before the stop, so the restart does not depend on what stopAllMusic leaves in
    // currentMusic.
    QZ2::SoundStream* current = manager->currentMusic;
    manager->stopAllMusic();
    manager->crossFading = false;
    manager->playStream(current, nullptr, QZ2::SoundManager::STREAM_LOOPED);
}

void setAllSoundMuted(bool muted)
{
    if (QZ2::SoundManager* manager = QZ2::SoundManager::instance) {
        manager->muted = muted;
        manager->applyVolumes();
    }
}
