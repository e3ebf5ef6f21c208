#include "game/common/GameResources.h"

#include <cmath>

#include "framework/core/BasicProperties.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"
#include "framework/sound/Sound.h"
#include "framework/sound/SoundManager.h"
#include "framework/sound/SoundStream.h"

namespace {

GameSoundObserver g_soundObserver = nullptr;

QZ2::BaseObject* resourceData(const std::string& name, const std::string& section)
{
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    QZ2::ResourceObject* resource = resources ? resources->getResource(name, section) : nullptr;
    return resource ? resource->getData() : nullptr;
}

} // namespace

int gameConstant(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getInt(key) : 0;
}

std::string gameText(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString(key) : std::string();
}

QZ2::Image* gameImage(const std::string& name, const std::string& section)
{
    return QZ2::ResourceManager::instance ? QZ2::ResourceManager::instance->getImage(name, section) : nullptr;
}

QZ2::SoundStream* gameStream(const std::string& name, const std::string& section)
{
    QZ2::BaseObject* data = resourceData(name, section);
    return data && data->isKindOf(QZ2::types::SoundStream) ? static_cast<QZ2::SoundStream*>(data) : nullptr;
}

void playGameSound(const std::string& name, const std::string& section, float volume)
{
    if (g_soundObserver)
        g_soundObserver(name);
    QZ2::BaseObject* data = resourceData(name, section);
    if (data && data->isKindOf(QZ2::types::Sound))
        static_cast<QZ2::Sound*>(data)->play(volume, 0.0f, 1.0f, false);
}

void fadeGameMusic(float target, int durationMs)
{
    QZ2::SoundManager* sound = QZ2::SoundManager::instance;
    if (!sound || !QZ2::SoundManager::soundAvailable || !sound->currentMusic)
        return;
    QZ2::SoundStream* music =
        sound->crossFading && sound->incomingMusic ? sound->incomingMusic : sound->currentMusic;
    sound->setFade(music, sound->currentMusic->fadeVolume, target, durationMs);
}

void setGameSoundObserver(GameSoundObserver observer) { g_soundObserver = observer; }
