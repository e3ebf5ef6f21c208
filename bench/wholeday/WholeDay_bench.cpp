// The scripted whole day (tests/game/level/WholeDaySupport.h) on a full camp: eight
// holes, eight workers and the thief (bench/wholeday/LEVEL3_5.xml), played to the
// day-end dialog with 20 ms frames, each frame ticked, drawn on the GL device and
// read for the script. Prints the main thread's CPU time per frame, median and 99th
// percentile, over the frames of play (the crew's walk-in to the day's end) and over
// every frame. Runs as a test program (the level tests' fixture):
//   SDL_VIDEODRIVER=offscreen KAVRIN_SOURCE_DIR=<source> [WHOLEDAY_DAYS=N] bench_wholeday
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/game/level/WholeDaySupport.h"

namespace {


double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

class FullCampDay : public kv::test::WholeDayTest {
protected:
    FullCampDay()
    {
        fixtureFile = "bench/wholeday/LEVEL3_5.xml";
        levelName = "LEVEL3_5";
        dayWorld = 3;
        dayNumber = 5;
    }
};

TEST_F(FullCampDay, MainThreadCpuPerFrame)
{
    const char* days = std::getenv("WHOLEDAY_DAYS");
    const int dayCount = days ? std::max(1, std::atoi(days)) : 3;
    std::vector<double> all;
    std::vector<double> play;
    for (int round = 0; round < dayCount; ++round) {
        if (round > 0) {
            TearDown();
            sections.clear();
            root = new QZ2::GameNode("root");
            anim = new QZ2::AnimTree();
            SetUp();
        }
        makeProfile();
        startDay(false);
        for (int t = 0; t < 300000 && !dialogReady("DIALOG_STAGEEND"); t += kFrame) {
            const double start = threadCpuMs();
            act(kv::test::DayPlan::FinishEverything);
            tick();
            const double spent = threadCpuMs() - start;
            all.push_back(spent);
            if (day->state >= LevelSite::StateCrewWalksIn && day->state <= LevelSite::StateAllHolesFinished)
                play.push_back(spent);
        }
        std::printf("day %d: %d frames, ended in state %d with funds %d\n", round + 1, frameCount, day->state,
                    day->funds);
    }
    std::printf("main-thread CPU per frame, play (%zu frames): median %.3f ms, 99th percentile %.3f ms\n",
                play.size(), percentile(play, 0.5), percentile(play, 0.99));
    std::printf("main-thread CPU per frame, whole day (%zu frames): median %.3f ms, 99th percentile %.3f ms\n",
                all.size(), percentile(all, 0.5), percentile(all, 0.99));
    EXPECT_FALSE(play.empty());
}

} // namespace

