#include "game/common/SceneKavrin.h"

#include "framework/core/ObjectFactory.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"

namespace {

const QZ2::CreatorRegistration kCreator("SceneKavrin", &QZ2::createFromNode<SceneKavrin>);

} // namespace

SceneKavrin::SceneKavrin(const QZ2::PropertyNode* node) : Scene(node) {}

QZ2::Scene* activeScene()
{
    const QZ2::SceneManager* manager = QZ2::SceneManager::instance;
    QZ2::Scene* scene = manager ? manager->currentScene.get() : nullptr;
    if (scene && scene->isKindOf(QZ2::types::SceneTransition))
        return static_cast<QZ2::SceneTransition*>(scene)->incoming;
    return scene;
}
