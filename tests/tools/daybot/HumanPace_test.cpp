// The human-paced day bot's hand: reaction times within their range and drawn per
// appearance, at most one action per gap, clicks now and then a few pixels off
// their aim, the same seed giving the same play. Frames are told, never timed.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tools/daybot/HumanPace.h"

namespace {

using kv::daybot::HumanPace;

std::vector<std::string> things(int count)
{
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k)
        names.push_back("thing " + std::to_string(k));
    return names;
}

TEST(HumanPace, EachThingIsAnsweredWithinTheReactionRangeAfterItAppears)
{
    HumanPace pace(7);
    const HumanPace::Rules& rules = pace.rules();
    EXPECT_EQ(rules.reactionMinFrames, 20); // 0.4 s in 20 ms frames
    EXPECT_EQ(rules.reactionMaxFrames, 50); // 1 s
    const int appears = 100;
    const std::vector<std::string> shown = things(300);
    pace.look(appears, shown);
    std::set<int> delays;
    for (const std::string& thing : shown) {
        const int ready = pace.readyFrame(thing);
        const int delay = ready - appears;
        EXPECT_GE(delay, rules.reactionMinFrames) << thing;
        EXPECT_LE(delay, rules.reactionMaxFrames) << thing;
        delays.insert(delay);
        // Seen again every frame, it keeps its time; answered from that frame on.
        pace.look(ready - 1, shown);
        EXPECT_FALSE(pace.reacted(thing, ready - 1)) << thing;
        EXPECT_TRUE(pace.reacted(thing, ready)) << thing;
        EXPECT_EQ(pace.readyFrame(thing), ready) << thing;
    }
    // Drawn, not fixed: the whole range is used, both ends included.
    EXPECT_GT(delays.size(), 20u);
    EXPECT_EQ(*delays.begin(), rules.reactionMinFrames);
    EXPECT_EQ(*delays.rbegin(), rules.reactionMaxFrames);
    EXPECT_FALSE(pace.reacted("never shown", 10'000));
    EXPECT_EQ(pace.readyFrame("never shown"), -1);
}

TEST(HumanPace, AThingThatGoesAndComesBackIsNoticedAnew)
{
    HumanPace pace(3);
    pace.look(0, {"the thief"});
    const int firstReady = pace.readyFrame("the thief");
    pace.look(firstReady + 5, {});
    EXPECT_FALSE(pace.reacted("the thief", firstReady + 5));
    const int back = firstReady + 10;
    pace.look(back, {"the thief"});
    EXPECT_FALSE(pace.reacted("the thief", back));
    EXPECT_GE(pace.readyFrame("the thief"), back + pace.rules().reactionMinFrames);
    EXPECT_LE(pace.readyFrame("the thief"), back + pace.rules().reactionMaxFrames);
}

TEST(HumanPace, TheHandActsAtMostOncePerGap)
{
    HumanPace pace(1);
    const int gap = pace.rules().gapFrames;
    EXPECT_EQ(gap, 50); // one action a second
    EXPECT_TRUE(pace.handFree(0));
    pace.acted(10);
    for (int frame = 10; frame < 10 + gap; ++frame)
        EXPECT_FALSE(pace.handFree(frame)) << frame;
    EXPECT_TRUE(pace.handFree(10 + gap));
    pace.acted(10 + gap + 3);
    EXPECT_FALSE(pace.handFree(10 + 2 * gap));
    EXPECT_TRUE(pace.handFree(10 + 2 * gap + 3));
}

TEST(HumanPace, SomeClicksLandAFewPixelsOffTheirAim)
{
    HumanPace pace(11);
    const HumanPace::Rules& rules = pace.rules();
    const int clicks = 4000;
    int off = 0;
    for (int k = 0; k < clicks; ++k) {
        const HumanPace::Aim a = pace.aim(300, 200);
        const double distance = std::hypot(a.x - 300.0, a.y - 200.0);
        if (!a.off) {
            EXPECT_EQ(distance, 0.0);
            continue;
        }
        ++off;
        EXPECT_GE(distance, rules.missMinPixels - 0.01);
        EXPECT_LE(distance, rules.missMaxPixels + 0.01);
    }
    // About the rule's share, neither never nor always.
    EXPECT_NEAR(double(off) / clicks, rules.missChance, 0.03);
}

TEST(HumanPace, TheSameSeedPlaysTheSameAndAnotherDiffers)
{
    const auto play = [](unsigned seed) {
        HumanPace pace(seed);
        std::vector<float> seen;
        pace.look(0, things(20));
        for (const std::string& thing : things(20))
            seen.push_back(float(pace.readyFrame(thing)));
        for (int k = 0; k < 50; ++k) {
            const HumanPace::Aim a = pace.aim(0, 0);
            seen.push_back(a.x);
            seen.push_back(a.y);
        }
        return seen;
    };
    EXPECT_EQ(play(5), play(5));
    EXPECT_NE(play(5), play(6));
}

} // namespace
