/*
 * Counts a frame time down and, when it runs out, either puts the next picture on the sprite or
 * finishes, depending on the level's state at that moment.
 */
#include "game/level/ModifierShimmer.h"

#include <string>

#include "framework/scene/Sprite.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"

ModifierShimmer::ModifierShimmer(int frameTimeMs, QZ2::Sprite* target)
    : frameTime(frameTimeMs), timeLeft(frameTimeMs), sprite(target)
{
    options = Blocking;
}

void ModifierShimmer::update(int elapsedMs)
{
    if (finishedBit())
        return;
    timeLeft -= elapsedMs;
    if (timeLeft > 0)
        return;
    const LevelSite* level = activeLevel();
    const bool celebrating =
        level && (level->state == LevelSite::StateAllHolesFinished || level->state == LevelSite::StateNewTrophy);
    if (!celebrating || !sprite) {
        sprite = nullptr;
        finish();
        return;
    }
    // A frame time of 0 or less would never catch up: one picture per update then.
    timeLeft = frameTime > 0 ? timeLeft + frameTime : frameTime;
    // Numbers run from 1 to 6: 1 becomes 2, and 6 % 6 + 1 wraps to 1. A missing picture leaves the
    // old one showing.
    imageNumber = imageNumber % kPictures + 1;
    if (QZ2::Image* picture = siteImage("FINISH_HOLE_SHIMMER_" + std::to_string(imageNumber)))
        sprite->setImage(picture);
}
