#include <gtest/gtest.h>

#include "framework/core/SmartPtr.h"
#include "framework/scene/ModifierBlink.h"
#include "framework/scene/ModifierRotation.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/Sprite.h"

namespace {

using namespace QZ2;

SmartPtr<Sprite> sprite() { return SmartPtr<Sprite>(new Sprite(0, 0, 10, 10)); }

// Updates `m` with each frame time in turn and records `read()` after each.
template <class Read>
std::vector<float> sample(Modifier* m, std::initializer_list<int> frames, Read read)
{
    std::vector<float> out;
    for (int f : frames) {
        m->update(f);
        out.push_back(read());
    }
    return out;
}

TEST(ModifierAlpha, FadesLinearlyAndEndsOnTheEndValue)
{
    SmartPtr<Sprite> s = sprite();
    SmartPtr<ModifierAlpha> fade(new ModifierAlpha(1000, 0, 255));
    fade->setClient(s);
    EXPECT_EQ(fade->target, static_cast<GraphicsSettings*>(s.get()));
    EXPECT_EQ(sample(fade, {250, 250, 250, 300}, [&] { return float(s->alpha); }),
              (std::vector<float>{63, 127, 191, 255}));
    EXPECT_TRUE(fade->isFinished());
    std::string text;
    fade->describe(text);
    EXPECT_TRUE(text.ends_with("in 1000ms; [0 -> 255] ")) << text;
}

TEST(ModifierAlpha, ZeroDurationAndClientWithoutRenderState)
{
    SmartPtr<Sprite> s = sprite();
    SmartPtr<ModifierAlpha> now(new ModifierAlpha(0, 255, 40));
    now->setClient(s);
    now->update(16);
    EXPECT_EQ(s->alpha, 40);
    SmartPtr<GameNode> plain(new GameNode);
    SmartPtr<ModifierAlpha> none(new ModifierAlpha(100, 0, 255));
    none->setClient(plain);
    EXPECT_EQ(none->target, nullptr);
    none->update(50);
    none->update(50);
    EXPECT_TRUE(none->isFinished());
}

TEST(ModifierScale, EasedAndLinearScaleAndSkew)
{
    SmartPtr<Sprite> s = sprite();
    SmartPtr<ModifierScale> eased(new ModifierScale(1000, 1.0f, 2.0f, true));
    eased->setClient(s);
    eased->update(250);
    EXPECT_FLOAT_EQ(s->scaleX, 1.15625f);
    EXPECT_FLOAT_EQ(s->scaleY, 1.15625f);
    eased->applyY = false;
    eased->finish();
    EXPECT_FLOAT_EQ(s->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(s->scaleY, 1.15625f);

    SmartPtr<ModifierSkew> skew(new ModifierSkew(100, 0.0f, 0.5f, 1.0f, -0.5f, false));
    skew->setClient(s);
    skew->update(50);
    EXPECT_FLOAT_EQ(s->skewX, 0.5f);
    EXPECT_FLOAT_EQ(s->skewY, 0.0f);
    skew->update(60);
    EXPECT_FLOAT_EQ(s->skewX, 1.0f);
    EXPECT_FLOAT_EQ(s->skewY, -0.5f);
}

TEST(ModifierRotation, EndsExactlyOrTurnsWithoutEnd)
{
    SmartPtr<Sprite> s = sprite();
    SmartPtr<ModifierRotation> turn(new ModifierRotation(300, 0.0f, 3.14159f));
    turn->setClient(s);
    EXPECT_EQ(sample(turn, {100, 100, 100, 100}, [&] { return s->rotation; }),
              (std::vector<float>{0.0f, 3.14159f / 3, 3.14159f * 2 / 3, 3.14159f}));
    EXPECT_TRUE(turn->isFinished());

    SmartPtr<ModifierRotation> eased(new ModifierRotation(400, 0.0f, 1.0f));
    eased->setEaseInOut(true);
    eased->setClient(s);
    eased->update(100);
    eased->update(100);
    EXPECT_FLOAT_EQ(s->rotation, 0.15625f);

    SmartPtr<ModifierRotation> spin(new ModifierRotation(1000, 0.5f, 1.0f));
    spin->setContinuous(true);
    spin->setClient(s);
    for (int i = 0; i < 21; ++i)
        spin->update(500);
    EXPECT_FALSE(spin->isFinished());
    EXPECT_NEAR(s->rotation, 0.5f + 10 * 6.2831855f, 1e-3);
    std::string text;
    spin->describe(text);
    EXPECT_TRUE(text.ends_with("Continuously rotating in 1000ms; ")) << text;
    spin->finish();
    EXPECT_FLOAT_EQ(s->rotation, 0.5f);
    turn->describe(text);
    EXPECT_TRUE(text.ends_with("[0.00 -> 3.14] in 300ms; ")) << text;
}

TEST(ModifierBlink, RisesHoldsFallsAndRisesAgain)
{
    SmartPtr<Sprite> s = sprite();
    SmartPtr<ModifierBlink> blink(new ModifierBlink(128, 300, 300, 200, 0));
    blink->setClient(s);
    EXPECT_EQ(sample(blink, {100, 100, 100, 100, 100, 100, 100, 100, 100}, [&] { return float(s->alpha); }),
              (std::vector<float>{128, 170, 212, 255, 255, 255, 212, 170, 128}));
    blink->update(100);
    EXPECT_EQ(s->alpha, 170);
}

TEST(ModifierBlink, PhasesOfNoLengthDoNotHoldTheUpdate)
{
    SmartPtr<Sprite> s = sprite();
    SmartPtr<ModifierBlink> blink(new ModifierBlink(0, 0, 0, 0, 0));
    blink->setClient(s);
    for (int i = 0; i < 3; ++i)
        blink->update(16);
    EXPECT_FALSE(blink->isFinished());
    blink->maxCycles = 4;
    blink->update(16);
    EXPECT_TRUE(blink->isFinished());
    EXPECT_EQ(s->alpha, 0);
}

TEST(ModifierBlink, TargetsTakeThePlaceOfTheClient)
{
    SmartPtr<Sprite> client = sprite(), a = sprite(), b = sprite();
    client->setAlpha(77);
    SmartPtr<ModifierBlink> blink(new ModifierBlink(10, 0, 0, 100, 100));
    blink->setClient(client);
    blink->addTarget(a);
    blink->addTarget(b);
    blink->addTarget(a);
    EXPECT_EQ(blink->targets.count, 2);
    blink->update(16); // the rise has no length: straight to the high hold
    EXPECT_EQ(a->alpha, 255);
    EXPECT_EQ(b->alpha, 255);
    EXPECT_EQ(client->alpha, 77);
    blink->finish();
    EXPECT_EQ(a->alpha, 10);
}

} // namespace
