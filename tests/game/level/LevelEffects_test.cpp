// The celebrations' modifiers: the sparkle's pictures while the day celebrates and
// its end after, the two glows behind a trophy and their cross-fade, and the
// scene's shared puff sprites.
#include <gtest/gtest.h>

#include "CampFixture.h"
#include "framework/scene/Sprite.h"
#include "game/level/ModifierGodRays.h"
#include "game/level/ModifierShimmer.h"
#include "game/objects/SiteAssets.h"

namespace {

using QZ2::SmartPtr;
using LevelEffects = kv::test::CampTest;

// Drives the celebration effects by hand, passing milliseconds straight to update, so that each
// picture step, fade value and ending falls on a known call. The sparkle and the glows are
// modifiers working on sprites, while the puffs are sprites the level makes on request and keeps.
// Every test also checks the clean-up, through reference counts or the obsolete flag, holding its
// own reference to a sprite that is looked at after its release.
TEST_F(LevelEffects, TheSparkleStepsThroughItsPicturesWhileTheDayCelebrates)
{
    SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StateAllHolesFinished;
    SmartPtr<QZ2::Sprite> sparkle(new QZ2::Sprite(0.0f, 0.0f, siteImage("FINISH_HOLE_SHIMMER_1")));
    SmartPtr<ModifierShimmer> shimmer(new ModifierShimmer(100, sparkle.get()));
    EXPECT_TRUE(shimmer->hasOption(QZ2::Modifier::Blocking));
    // Pictures 1..6 are 11..16 wide.
    const float widths[] = {12, 13, 14, 15, 16, 11, 12};
    float before = 11;
    for (float width : widths) {
        // Time adds up across calls: 60 ms changes nothing, and the next 40 completes the 100 ms
        // step. After the sixth picture, 16 wide, the first one, 11 wide, follows again.
        shimmer->update(60);
        EXPECT_FLOAT_EQ(sparkle->getWidth(), before);
        shimmer->update(40);
        EXPECT_FLOAT_EQ(sparkle->getWidth(), width);
        before = width;
    }
    level->state = LevelSite::StateNewTrophy;
    shimmer->update(100);
    EXPECT_FALSE(shimmer->isFinished());
    // The new state ends the sparkle only when the running step is complete, so the first 50 ms
    // still leave it unfinished.
    level->state = LevelSite::StateFoundArtifacts;
    shimmer->update(50);
    EXPECT_FALSE(shimmer->isFinished());
    shimmer->update(50);
    EXPECT_TRUE(shimmer->isFinished());
    EXPECT_FALSE(shimmer->sprite);
    // The modifier has let go of the sprite, leaving the test's reference as the last.
    EXPECT_EQ(sparkle->refCount(), 1);
}

TEST_F(LevelEffects, TheGlowsCrossFadeBehindTheTrophy)
{
    QZ2::BasicProperties::instance->setFloat("TROPHY_END_X", 400.0f);
    QZ2::BasicProperties::instance->setFloat("TROPHY_END_Y", 250.0f);
    SmartPtr<SceneGame> level = makeCamp();
    SmartPtr<QZ2::Sprite> trophy(new QZ2::Sprite(400.0f, 200.0f, 40.0f, 60.0f));
    // The trophy needs a parent, since the glows are linked in as its siblings.
    QZ2::GameNode::addChild(trophy.get(), level.get());
    SmartPtr<QZ2::Sprite> glows[2];
    {
        SmartPtr<ModifierGodRays> rays(new ModifierGodRays(1000, trophy.get()));
        rays->update(250);
        ASSERT_TRUE(rays->glows[0] && rays->glows[1]);
        glows[0] = rays->glows[0];
        glows[1] = rays->glows[1];
        EXPECT_FLOAT_EQ(glows[1]->getWidth(), 52.0f);
        EXPECT_FLOAT_EQ(glows[0]->getX(), 400.0f);
        // The height comes from TROPHY_END_Y, not from the trophy, which stands at 200.
        EXPECT_FLOAT_EQ(glows[0]->getY(), 250.0f);
        // Both drawn right behind the trophy.
        EXPECT_EQ(glows[0]->nextSibling, glows[1].get());
        EXPECT_EQ(glows[1]->nextSibling, trophy.get());
        // A quarter of the 1000 ms fade has passed: 255 * 0.75 gives 191 for the leading glow, and
        // the other has the remaining 64.
        EXPECT_EQ(glows[0]->alpha, 191);
        EXPECT_EQ(glows[1]->alpha, 64);

        // The swap: the other glow leads.
        rays->update(750);
        EXPECT_EQ(rays->leadingGlow, 1);
        EXPECT_EQ(glows[1]->alpha, 255);
        EXPECT_EQ(glows[0]->alpha, 0);
        // The fade starts over with the roles exchanged, and the modifier goes on past its 1000
        // ms.
        rays->update(250);
        EXPECT_EQ(glows[1]->alpha, 191);
        EXPECT_EQ(glows[0]->alpha, 64);
        EXPECT_FALSE(rays->isFinished());
    }
    // Gone with the modifier.
    EXPECT_TRUE(glows[0]->obsolete);
    EXPECT_TRUE(glows[1]->obsolete);
}

TEST_F(LevelEffects, PuffSpritesAreMadeOnceAndLeaveWithTheScene)
{
    SmartPtr<SceneGame> level = makeCamp();
    QZ2::Sprite* dust = level->effectSprite(0);
    ASSERT_TRUE(dust);
    // A second request returns the sprite already made.
    EXPECT_EQ(level->effectSprite(0), dust);
    EXPECT_FLOAT_EQ(level->effectSprite(2)->getWidth(), 24.0f);
    EXPECT_EQ(level->effectSprite(3), nullptr);
    SmartPtr<QZ2::Sprite> kept(dust);
    level->releaseEffectSprites();
    EXPECT_TRUE(kept->obsolete);
    // Only the test's reference is left, so the level has dropped its own.
    EXPECT_EQ(kept->refCount(), 1);
}

} // namespace
