#include "game/objects/LevelSite.h"

#include "game/common/SceneKavrin.h"

LevelSite* levelOf(QZ2::Scene* scene)
{
    // Exactly the level: a scene class derived from it is not a level site here.
    if (!scene || scene->getTypeRecord()->name != "SceneGame")
        return nullptr;
    return dynamic_cast<LevelSite*>(scene);
}

LevelSite* activeLevel() { return levelOf(activeScene()); }
