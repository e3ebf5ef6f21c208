#include "game/objects/LevelSite.h"

#include "game/common/SceneKavrin.h"
#include "game/objects/ClickObject.h"

LevelSite* levelOf(QZ2::Scene* scene)
{
    // Exactly the level: a scene class derived from it is not a level site here.
    if (!scene || scene->getTypeRecord()->name != "SceneGame")
        return nullptr;
    return dynamic_cast<LevelSite*>(scene);
}

LevelSite* activeLevel() { return levelOf(activeScene()); }

void LevelSite::unhighlightSiblingItems(ClickObject* item)
{
    if (!item || !item->parent)
        return;
    // At most one item of a table glows.
    for (QZ2::GameNode* node = item->parent->firstChild; node; node = node->nextSibling) {
        if (node == item || node->getTypeRecord()->name != "KavrinItem")
            continue;
        static_cast<ClickObject*>(node)->setHighlighted(false);
    }
}
