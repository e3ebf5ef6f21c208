#include "game/objects/SiteSupport.h"

#include "framework/core/BasicProperties.h"
#include "framework/core/Rand.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/Modifier.h"
#include "framework/scenes/Scene.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/GameSound.h"
#include "game/common/SectionNames.h"
#include "game/objects/LevelSite.h"

namespace site {

int constant(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getInt(key) : 0;
}

QZ2::Image* image(const std::string& name)
{
    if (name.empty() || !QZ2::ResourceManager::instance)
        return nullptr;
    return QZ2::ResourceManager::instance->getImage(name, kKavrinSection);
}

void playSound(const std::string& name) { playGameSound(name, kKavrinSection); }

LevelSite* inputLevel()
{
    QZ2::SceneManager* manager = QZ2::SceneManager::instance;
    return manager ? levelOf(manager->currentScene.get()) : nullptr;
}

int randomInt(int min, int max)
{
    if (!QZ2::Random::instance)
        return min;
    return QZ2::Random::instance->nextInt(min, max);
}

QZ2::ModifierContainer* newLevelContainer()
{
    auto* scene = dynamic_cast<QZ2::Scene*>(activeLevel());
    QZ2::ModifierContainer* parent = scene ? scene->getContainer() : nullptr;
    if (!parent)
        return nullptr;
    auto* container = new QZ2::ModifierContainer(true);
    QZ2::Modifier::addChild(container, parent);
    return container;
}

QZ2::Modifier* hangUnder(QZ2::Modifier* parent, QZ2::Modifier* modifier, QZ2::GameNode* client)
{
    modifier->setClient(client);
    QZ2::Modifier::addChild(modifier, parent);
    return modifier;
}

} // namespace site
