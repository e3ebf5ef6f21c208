// The level's shared effect sprites.
#include "framework/scene/Sprite.h"
#include "game/level/SceneGame.h"
#include "game/objects/SiteAssets.h"

// Each puff sprite is built on first request and handed out again until releaseEffectSprites marks
// it obsolete and drops it, so a later request builds a new one; an index outside 0 to 2 gives
// null.
QZ2::Sprite* SceneGame::effectSprite(int index)
{
    static constexpr const char* kPictures[3] = {"COOKIE_DUST_CLOUD", "TOOLMAKER_DUST_CLOUD", "GNEAUGOOD_POOF"};
    if (index < 0 || index >= 3)
        return nullptr;
    QZ2::SmartPtr<QZ2::Sprite>& sprite = puffSprites[index];
    if (!sprite)
        sprite = new QZ2::Sprite(0.0f, 0.0f, siteImage(kPictures[index]));
    return sprite;
}

void SceneGame::releaseEffectSprites()
{
    for (QZ2::SmartPtr<QZ2::Sprite>& puff : puffSprites) {
        if (puff)
            puff->setObsolete(true);
        puff = nullptr;
    }
}
