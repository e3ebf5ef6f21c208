/*
 * Gives the site's objects guarded access to images, sounds, constants and random numbers, and
 * builds the modifiers for their animations. The look-ups test that a service exists before using
 * it and answer a plain default otherwise. The animation helpers create frame modifiers with
 * bounded numbers, chain them behind a delay, or end what an object still holds.
 */
#include "game/objects/SiteAssets.h"

#include <algorithm>

#include "framework/core/BasicProperties.h"
#include "framework/core/Rand.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierVisible.h"
#include "framework/scene/Sprite.h"
#include "framework/scenes/Scene.h"
#include "framework/sound/Sound.h"
#include "game/common/SceneKavrin.h"
#include "game/objects/SiteSupport.h"

QZ2::Image* siteImage(const std::string& name, const std::string& section)
{
    if (!QZ2::ResourceManager::instance || name.empty())
        return nullptr;
    return QZ2::ResourceManager::instance->getImage(name, section);
}

int playSiteSound(const std::string& name, const std::string& section)
{
    if (!QZ2::ResourceManager::instance)
        return -1;
    QZ2::ResourceObject* resource = QZ2::ResourceManager::instance->getResource(name, section);
    if (!resource)
        return -1;
    QZ2::BaseObject* data = resource->getData();
    // The kind is checked before the cast, since a name may lead to a resource of another type;
    // that case answers -1 too.
    if (!data || !data->isKindOf(QZ2::types::Sound))
        return -1;
    return static_cast<QZ2::Sound*>(data)->play(1.0f, 0.0f, 1.0f, false);
}

int siteRandomInt(int min, int max) { return site::randomInt(min, max); }

float siteRandomFloat() { return QZ2::Random::instance ? QZ2::Random::instance->nextFloat(0.0f, 1.0f) : 0.0f; }

int siteInt(const std::string& key) { return site::constant(key); }

float siteFloat(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getFloat(key) : 0.0f;
}

bool siteBool(const std::string& key)
{
    return QZ2::BasicProperties::instance && QZ2::BasicProperties::instance->getBool(key);
}

QZ2::ModifierContainer* newSiteContainer(bool removeWhenEmpty, const std::string& name)
{
    QZ2::Scene* scene = activeScene();
    if (!scene || !scene->getContainer())
        return nullptr;
    // Created once the scene's own container is known, so the null path leaves no container
    // without a parent.
    auto* container = new QZ2::ModifierContainer(removeWhenEmpty, name);
    QZ2::Modifier::addChild(container, scene->getContainer());
    return container;
}

QZ2::ModifierFrame* newDataFrameAnimation(int loops, int frameTime, int direction)
{
    // A loop count of -1 would run for ever, as the endless version does on purpose; here it
    // becomes 1, and a frame time of 0 becomes 1 ms.
    return new QZ2::ModifierFrame(std::max(loops, 1), std::max(frameTime, 1), direction);
}

QZ2::ModifierFrame* newEndlessFrameAnimation(int frameTime, int direction)
{
    return new QZ2::ModifierFrame(-1, std::max(frameTime, 1), direction);
}

void endHeldAnimation(QZ2::SmartPtr<QZ2::Modifier>& animation)
{
    // Marked while the reference still reaches it; a second call finds null and does nothing.
    if (animation)
        animation->setRemoved(true);
    animation = nullptr;
}

void retireSprite(QZ2::SmartPtr<QZ2::Sprite>& sprite)
{
    if (sprite)
        sprite->setObsolete(true);
    sprite = nullptr;
}

QZ2::Modifier* queueTwinkle(QZ2::Modifier* container, QZ2::GameNode* owner, QZ2::Sprite* sparkle, int delayMs,
                            int direction)
{
    auto* wait = new QZ2::ModifierDelay(delayMs);
    wait->setClient(owner);
    QZ2::Modifier::addChild(wait, container);
    auto* show = new QZ2::ModifierVisible(true);
    show->setClient(sparkle);
    // Both this and the twinkle hang under the delay, so the sparkle is shown as its frames start,
    // not before the wait is over.
    QZ2::Modifier::addChild(show, wait);
    QZ2::Modifier* twinkle = newDataFrameAnimation(1, 45, direction);
    twinkle->setClient(sparkle);
    QZ2::Modifier::addChild(twinkle, wait);
    return twinkle;
}
