/*
 * Checks the modifiers that change how a sprite is drawn: alpha, scale, skew, rotation and
 * blinking. The tests drive them with chosen frame times and read the result from the sprite's own
 * fields. Alpha, scale and skew show the time including the current frame, while rotation and
 * blink show the time reached before it, so tests of the latter add an update of 0 ms where they
 * need the newest state. The alpha tests also cover the link from client to target, which has to
 * be dropped when the sprite goes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/Geometry.h"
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
    // The reading comes after each update, so entry k holds what update k left on the sprite.
    std::vector<float> out;
    for (int f : frames) {
        m->update(f);
        out.push_back(read());
    }
    return out;
}

TEST(ModifierAlpha, FadesLinearlyAndEndsOnTheEndValue)
{
    // Alpha is cut down to a whole number: 255 x 0.25 = 63.75 gives 63, and half way 127.5 gives
    // 127. The last frame runs to 1050 ms and still ends on 255.
    SmartPtr<Sprite> s = sprite();
    SmartPtr<ModifierAlpha> fade(new ModifierAlpha(1000, 0, 255));
    fade->setClient(s);
    // The target is the sprite seen as its GraphicsSettings base, so the cast is needed to compare
    // the same address.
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
    // A plain node has no render state to fade. The target stays null, yet the time still runs, so
    // a fade on such a node ends after its 100 ms.
    SmartPtr<GameNode> plain(new GameNode);
    SmartPtr<ModifierAlpha> none(new ModifierAlpha(100, 0, 255));
    none->setClient(plain);
    EXPECT_EQ(none->target, nullptr);
    none->update(50);
    none->update(50);
    EXPECT_TRUE(none->isFinished());
}

TEST(ModifierAlpha, FadeOutlivingItsClientWritesNothing)
{
    SmartPtr<AnimTree> tree(new AnimTree);
    SmartPtr<ModifierAlpha> fade(new ModifierAlpha(1000, 0, 255));
    SmartPtr<Sprite> other = sprite();
    {
        SmartPtr<Sprite> s = sprite();
        fade->setClient(s);
        Modifier::addChild(fade, tree);
        fade->update(500);
        EXPECT_EQ(s->alpha, 127);
    } // the sprite goes; whoever holds the fade may still skip it
    EXPECT_EQ(fade->client, nullptr);
    // Both calls come after the sprite is gone, so they must find neither a client nor a target to
    // write to.
    fade->update(100);
    fade->finish();
    EXPECT_EQ(fade->target, nullptr);

    // A target set by hand stays the target.
    SmartPtr<ModifierAlpha> chosen(new ModifierAlpha(100, 0, 255));
    // No client is set here: a target alone is enough for finish() to write the end value.
    chosen->setTarget(other);
    chosen->finish();
    EXPECT_EQ(other->alpha, 255);
}

// A fade that outlives its sprite, finished or not, in the tree or in the sprite's
// own queue, keeps no pointer into it; a target set by hand is not the sprite's.
TEST(ModifierAlpha, ClientGoingTakesItsRenderStateAlong)
{
    enum class Held { InTree, InQueue };
    for (const Held held : {Held::InTree, Held::InQueue}) {
        for (const bool finished : {false, true}) {
            SCOPED_TRACE(testing::Message() << (held == Held::InTree ? "tree" : "queue")
                                            << (finished ? ", finished" : ", running"));
            SmartPtr<AnimTree> tree(new AnimTree);
            SmartPtr<ModifierAlpha> fade(new ModifierAlpha(1000, 0, 255));
            SmartPtr<Sprite> other = sprite();
            SmartPtr<ModifierAlpha> chosen(new ModifierAlpha(1000, 0, 255));
            {
                SmartPtr<Sprite> s = sprite();
                // Both modifiers get the same client, so the only difference between them is the
                // target set by hand further down.
                for (ModifierAlpha* m : {fade.get(), chosen.get()}) {
                    if (held == Held::InTree) {
                        m->setClient(s);
                        Modifier::addChild(m, tree);
                    } else {
                        // Queueing has to set the client and with it the target, as nothing here
                        // calls setClient.
                        GameNode::queueModifier(s, m);
                    }
                }
                // This comes after the client is set, so it replaces the target the client gave.
                chosen->setTarget(other);
                // Without this check the null target after the scope would prove nothing, as it
                // might never have been set.
                ASSERT_EQ(fade->target, static_cast<GraphicsSettings*>(s.get()));
                if (finished) {
                    fade->finish();
                    chosen->finish();
                }
            }
            EXPECT_EQ(fade->client, nullptr);
            EXPECT_EQ(fade->target, nullptr);
            EXPECT_EQ(chosen->client, nullptr);
            EXPECT_EQ(chosen->target, static_cast<GraphicsSettings*>(other.get()));
        }
    }
}

TEST(ModifierScale, EasedAndLinearScaleAndSkew)
{
    SmartPtr<Sprite> s = sprite();
    SmartPtr<ModifierScale> eased(new ModifierScale(1000, 1.0f, 2.0f, true));
    // A quarter of the time eases to 0.15625 of the way, so the scale is 1 + 0.15625.
    eased->setClient(s);
    eased->update(250);
    EXPECT_FLOAT_EQ(s->scaleX, 1.15625f);
    EXPECT_FLOAT_EQ(s->scaleY, 1.15625f);
    // With applyY off, the finish moves only x to 2; y keeps the value the last update wrote.
    eased->applyY = false;
    eased->finish();
    EXPECT_FLOAT_EQ(s->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(s->scaleY, 1.15625f);

    // Skew x runs from 0 to 1 and skew y from 0.5 to -0.5, so half way they are 0.5 and 0. The
    // second update passes the 100 ms and lands on the end values.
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
    // Rotation trails by one update: the first shows time 0, the third 200 of 300 ms, and the
    // fourth ends on the exact end angle.
    EXPECT_EQ(sample(turn, {100, 100, 100, 100}, [&] { return s->rotation; }),
              (std::vector<float>{0.0f, 3.14159f / 3, 3.14159f * 2 / 3, 3.14159f}));
    EXPECT_TRUE(turn->isFinished());

    SmartPtr<ModifierRotation> eased(new ModifierRotation(400, 0.0f, 1.0f));
    eased->setEaseInOut(true);
    eased->setClient(s);
    eased->update(100);
    // The second update shows the 100 ms of the first, a quarter of the time, hence 0.15625.
    eased->update(100);
    EXPECT_FLOAT_EQ(s->rotation, 0.15625f);

    SmartPtr<ModifierRotation> spin(new ModifierRotation(1000, 0.5f, 1.0f));
    // In continuous mode the third argument counts turns per duration instead of naming the end
    // angle. The 21 updates of 500 ms show 20 x 500 = 10000 ms, ten turns, so the angle is back at
    // its start of 0.5.
    spin->setContinuous(true);
    spin->setClient(s);
    for (int i = 0; i < 21; ++i)
        spin->update(500);
    EXPECT_FALSE(spin->isFinished());
    EXPECT_NEAR(s->rotation, 0.5f, 1e-3); // ten whole turns on
    std::string text;
    spin->describe(text);
    EXPECT_TRUE(text.ends_with("Continuously rotating in 1000ms; ")) << text;
    // Finishing a continuous turn puts the sprite on the start angle, not on 1.0.
    spin->finish();
    EXPECT_FLOAT_EQ(s->rotation, 0.5f);
    turn->describe(text);
    EXPECT_TRUE(text.ends_with("[0.00 -> 3.14] in 300ms; ")) << text;
}

TEST(ModifierRotation, TurnsWithoutEndPastTheRangeOfAnInt)
{
    // One step is 1,000,000 whole durations plus a quarter of one, so at one turn per duration
    // only 0.25 turn remains visible. The third step takes the sum to 3,000,000,750 ms, past the
    // 2,147,483,647 an int holds.
    SmartPtr<Sprite> s = sprite();
    const float fullTurn = 6.2831855f;
    const struct {
        const char* what;
        float turnsPerDuration;
        float turnsAfter; // of one step of 1e9 + 250 ms over 1000 ms
    } cases[] = {
        {"one turn a second", 1.0f, 0.25f},
        {"half a turn a second", 0.5f, 0.125f},
        {"backwards", -1.0f, -0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmartPtr<ModifierRotation> spin(new ModifierRotation(1000, 0.5f, c.turnsPerDuration));
        spin->setContinuous(true);
        spin->setClient(s);
        for (int step = 1; step <= 4; ++step) { // 46 days in all
            spin->update(1000000000 + 250);
            spin->update(0); // shows the time of the steps so far
            const float expected = c.turnsAfter * float(step);
            // Angles that differ by whole turns count as equal. The half turn added before
            // floatMod puts a perfect match in the middle of the range; without it a tiny negative
            // error would wrap to almost a full turn and fail.
            EXPECT_NEAR(floatMod(s->rotation - 0.5f - expected * fullTurn + 0.5f * fullTurn, fullTurn),
                        0.5f * fullTurn, 1e-3)
                << "step " << step << " rotation " << s->rotation;
            EXPECT_LT(std::fabs(s->rotation), 2 * fullTurn + 0.5f); // whole turns are not kept
        }
    }
}

TEST(ModifierBlink, RisesHoldsFallsAndRisesAgain)
{
    SmartPtr<Sprite> s = sprite();
    // The arguments are the low alpha, then the times of rise, fall, high hold and low hold. Over
    // the 300 ms rise alpha gains 127, so 100 ms in it is 128 + 42.3, cut to 170. With no low
    // hold, the next rise starts right after the fall reaches 128.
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
    // No phase uses up any time here, so an update that only stopped once its time was spent would
    // never return. Without a cycle limit the blink must also stay unfinished.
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

TEST(ModifierBlink, LongFramePassesEveryPhaseBoundary)
{
    // Phases of 10 ms (a cycle of 40 ms); a frame of 1005 ms passes 25 cycles and
    // lands 5 ms into a rise.
    SmartPtr<Sprite> s = sprite();
    SmartPtr<ModifierBlink> blink(new ModifierBlink(0, 10, 10, 10, 10));
    blink->setClient(s);
    blink->update(0);
    blink->update(1005);
    blink->update(0);
    EXPECT_EQ(blink->phase, 1);
    // 1005 / 40 is 25 cycles with 5 ms left, half of the 10 ms rise: 127.5, cut to 127.
    EXPECT_EQ(blink->cycles, 25);
    EXPECT_EQ(s->alpha, 127);

    // A long frame with ever shorter phases never leaves the range low..high.
    SmartPtr<ModifierBlink> quick(new ModifierBlink(40, 3, 7, 1, 2));
    quick->highAlpha = 200;
    quick->setClient(s);
    // The two frames of 2000000000 ms together exceed the range of an int.
    for (int frame : {0, 997, 1, 12345, 2000000000, 2000000000, 31}) {
        quick->update(frame);
        EXPECT_GE(s->alpha, 40) << frame;
        EXPECT_LE(s->alpha, 200) << frame;
    }

    // Counted cycles end on the frame that passes them.
    SmartPtr<ModifierBlink> three(new ModifierBlink(20, 10, 10, 10, 10));
    three->maxCycles = 3;
    three->setClient(s);
    three->update(0);
    // 500 ms would be 12.5 cycles, well past the limit of 3, and the blink must end on its low
    // alpha rather than in mid-phase.
    three->update(500);
    three->update(0);
    EXPECT_TRUE(three->isFinished());
    EXPECT_EQ(s->alpha, 20);
}

TEST(ModifierBlink, TargetsTakeThePlaceOfTheClient)
{
    SmartPtr<Sprite> client = sprite(), a = sprite(), b = sprite();
    // 77 is neither the low nor the high alpha, so any write to the client would show.
    client->setAlpha(77);
    SmartPtr<ModifierBlink> blink(new ModifierBlink(10, 0, 0, 100, 100));
    blink->setClient(client);
    blink->addTarget(a);
    blink->addTarget(b);
    // Adding the same target again must not list it twice.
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
