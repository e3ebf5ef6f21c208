// The level clock: the hand over the day, the freezes, the warning cycles, the
// end-of-day call, a day without a limit, and the hourglass sand drained on the
// device.
#include "game/level/KavrinClock.h"

#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <filesystem>
#include <vector>

#include "LevelTestSupport.h"
#include "framework/core/PropertyValue.h"
#include "framework/render/Image.h"
#include "framework/render/ImageFrame.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "framework/resources/ResourceSection.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/host/GlTestContext.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

namespace {

using kv::test::ProbeLevel;
using QZ2::SmartPtr;

// Gives each test its own ProbeLevel and clock and joins them, so that what the clock asks of the
// level can be read back from the level's counters endChecks and buttonUpdates.
class KavrinClockTest : public kv::test::LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        level = makeLevel<ProbeLevel>();
        clock = makeClock();
        level->clock = clock.get();
    }
    void TearDown() override
    {
        // The level lets go of the clock before the fixture drops its own reference, and both
        // references are gone before the base class takes down the environment they were made in.
        level->clock = nullptr;
        clock = nullptr;
        level = nullptr;
        LevelTest::TearDown();
    }

    SmartPtr<ProbeLevel> level;
    SmartPtr<KavrinClock> clock;
};

TEST_F(KavrinClockTest, PartsFoundFromTheData)
{
    ASSERT_NE(clock->hand, nullptr);
    EXPECT_EQ(clock->hand->name, "CLOCK_HAND");
    ASSERT_NE(clock->warningFrame, nullptr);
    EXPECT_FALSE(clock->warningFrame->visible);

    // Without children the clock runs without hand and frame.
    const SmartPtr<QZ2::PropertyNode> bare(new QZ2::PropertyNode("CLOCK", "KavrinClock"));
    const SmartPtr<KavrinClock> plain(new KavrinClock(bare.get()));
    EXPECT_EQ(plain->hand, nullptr);
    EXPECT_EQ(plain->warningFrame, nullptr);
    // The limit becomes 20000 ms. One update from 11000 leaves 20000 - 11016 = 8984 ms, inside the
    // last ten seconds, so the warning has to start although there is no frame to light and no
    // hand to turn.
    plain->startDay(20);
    plain->elapsedTime = 11000;
    plain->update(16);
    EXPECT_TRUE(plain->warningActive);
    EXPECT_EQ(plain->elapsedTime, 11016);
}

TEST_F(KavrinClockTest, HalfATurnOverTheDay)
{
    clock->startDay(60);
    EXPECT_EQ(clock->timeLimit, 60000);
    EXPECT_EQ(clock->elapsedTime, 0);
    // 29984 + 16 = 30000 is exactly half of the 60000 ms limit. The whole day is half a turn, pi,
    // so the hand stands at pi / 2 = 1.5707964.
    clock->elapsedTime = 29984;
    clock->update(16);
    EXPECT_EQ(clock->elapsedTime, 30000);
    EXPECT_EQ(clock->hand->rotation, 1.5707964f);
    EXPECT_FALSE(clock->warningActive);
    EXPECT_EQ(level->endChecks, 0);
}

TEST_F(KavrinClockTest, TheDayStandsStill)
{
    // The first and last rows share state 7 and differ in the paused or bonus flag. The two in the
    // middle leave both flags off and change only the state, so each row tests a single cause.
    struct Freeze {
        const char* title;
        bool paused;
        int state;
        bool bonus;
    };
    for (const Freeze& f : {Freeze{"paused", true, 7, false}, Freeze{"day-start dialog", false, 5, false},
                            Freeze{"time up", false, 8, false}, Freeze{"hourglass bonus", false, 7, true}}) {
        SCOPED_TRACE(f.title);
        // Starting the day again clears what the row before left behind. If the clock did run
        // here, the hand would turn to about 11/12 of pi and a warning would begin with 4500 ms
        // left. A rotation of 0 shows that a frozen update does not even place the hand.
        clock->startDay(60);
        clock->elapsedTime = 55000; // inside the warning time
        level->paused = f.paused;
        level->state = f.state;
        clock->bonusMode = f.bonus;
        clock->update(500);
        EXPECT_EQ(clock->elapsedTime, 55000);
        EXPECT_FALSE(clock->warningActive);
        EXPECT_EQ(clock->hand->rotation, 0.0f);
    }
}

TEST_F(KavrinClockTest, WarningCyclesInTheLastTenSeconds)
{
    clock->startDay(60);
    clock->elapsedTime = 50484;
    clock->update(16); // 9500 ms left
    ASSERT_TRUE(clock->warningActive);
    EXPECT_TRUE(clock->warningFrame->visible);
    EXPECT_EQ(clock->warningFrame->alpha, 0);
    EXPECT_EQ(level->buttonUpdates, 1);

    // Half-way through the cycle the frame is lit; after a second it is gone again.
    play(*level, 400);
    EXPECT_GT(clock->warningFrame->alpha, 200);
    play(*level, 624);
    EXPECT_FALSE(clock->warningActive);
    EXPECT_FALSE(clock->warningFrame->visible);

    // With 900 ms left no cycle starts.
    clock->elapsedTime = 59084;
    clock->update(16);
    EXPECT_FALSE(clock->warningActive);
    EXPECT_FALSE(clock->warningFrame->visible);
}

TEST_F(KavrinClockTest, EndOfDayAskedEveryUpdateOnceTheTimeIsUp)
{
    // The limit is 1000 ms and 990 + 16 = 1006 passes it. The elapsed time is not cut back to the
    // limit, which is why 1006 is expected at the end.
    clock->startDay(1);
    clock->elapsedTime = 990;
    clock->update(16);
    EXPECT_TRUE(level->isTimeUp());
    EXPECT_EQ(level->endChecks, 1);
    // In this state the time stands still, but the level is still asked on each update whether the
    // day may end: one call from before plus two more make three.
    level->state = LevelSite::StateTimeUp;
    clock->update(16);
    clock->update(16);
    EXPECT_EQ(level->endChecks, 3);
    EXPECT_EQ(clock->elapsedTime, 1006);
}

TEST_F(KavrinClockTest, ANonPositiveLimitIsNoLimit)
{
    // A limit of 0 stands for none, and -30 is stored as 0 as well. The ten updates add up to 20
    // seconds, which would be past the end at once if 0 were taken as a real limit.
    for (int seconds : {0, -30}) {
        SCOPED_TRACE(seconds);
        clock->startDay(seconds);
        EXPECT_EQ(clock->timeLimit, 0);
        for (int frame = 0; frame < 10; ++frame)
            clock->update(2000);
        EXPECT_EQ(clock->hand->rotation, 0.0f);
        EXPECT_FALSE(clock->warningActive);
        EXPECT_FALSE(level->isTimeUp());
        EXPECT_EQ(level->endChecks, 0);
    }
    EXPECT_EQ(KavrinClock::limitFromSeconds(INT_MAX), INT_MAX);
    // The largest count of seconds that fits is INT_MAX / 1000 = 2147483. One more would need
    // 2147484000 ms, above the 2147483647 an int holds, so the result stops at INT_MAX instead of
    // wrapping to a negative limit.
    EXPECT_EQ(KavrinClock::limitFromSeconds(INT_MAX / 1000 + 1), INT_MAX);
    EXPECT_EQ(KavrinClock::limitFromSeconds(90), 90000);
}

TEST_F(KavrinClockTest, AFrameIsSetOnlyWhenItChanges)
{
    // The clock compares the request with its own record, shownFrame, and not with frameIndex.
    // Asking for 0 therefore leaves the 5 in place, while asking for 1 differs from the record and
    // goes through.
    clock->frameIndex = 5; // set behind the clock's back
    clock->setFrameIfChanged(0);
    EXPECT_EQ(clock->frameIndex, 5);
    clock->setFrameIfChanged(1);
    EXPECT_EQ(clock->shownFrame, 1);
}

// ---- the sand, on the OpenGL device ------------------------------------------------

constexpr int kSide = 8;

// RGBA rows; pixel (x, y) = colour(x, y).
template <class Colour>
void writePng(const std::filesystem::path& path, Colour colour)
{
    kv::test::PngSpec spec;
    spec.width = kSide;
    spec.height = kSide;
    spec.colorType = PNG_COLOR_TYPE_RGBA;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // The colour comes as 0xAARRGGBB and is stored as the bytes red, green, blue, alpha.
            // 0xFF1E0000, the sand at (1, 0), becomes 1E 00 00 FF.
            const uint32_t argb = colour(x, y);
            spec.pixels.insert(spec.pixels.end(), {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb),
                                                   uint8_t(argb >> 24)});
        }
    kv::test::writeFile(path, kv::test::encodePng(spec));
}

// Copies the frame's rectangle out of its image as tightly packed rows. The result is empty when
// there is no frame, no image data or no read access, so callers check the size before they index
// into it.
std::vector<uint32_t> framePixels(QZ2::ImageFrame* frame)
{
    std::vector<uint32_t> out;
    if (!frame || !frame->imageData || !frame->imageData->beginAccess(true))
        return out;
    const auto* bits = static_cast<const unsigned char*>(frame->imageData->getBits());
    for (int y = 0; y < frame->height; ++y) {
        // The pitch is a count of bytes, so the row is found on the byte pointer first and only
        // then read as 32-bit pixels. The frame's own x and y are added because it may be a part
        // of a larger image.
        const auto* row = reinterpret_cast<const uint32_t*>(bits + size_t(frame->y + y) * size_t(frame->imageData->pitch));
        for (int x = 0; x < frame->width; ++x)
            out.push_back(row[frame->x + x]);
    }
    frame->imageData->endAccess();
    return out;
}

// Adds the three sand pictures as real files behind a resource manager, so that the clock can find
// them by id and the test can compare the drained pixels with the sources.
class KavrinClockSand : public KavrinClockTest {
protected:
    void SetUp() override
    {
        KavrinClockTest::SetUp();
        previous = std::filesystem::current_path();
        const std::filesystem::path dir = kv::test::makeTempDir("sand");
        // The resource nodes below name their files without a directory, so the working directory
        // has to be the folder the pictures are written to. The old one is kept in previous and
        // put back at the end.
        std::filesystem::current_path(dir);
        // Sand: opaque, a colour per pixel. Mask: alpha rising by row.
        writePng(dir / "sand.png", [](int x, int y) { return 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 30); });
        // Row y has the alpha y * 32, from 0 at the top to 224 at the bottom. As the rows all
        // differ, a mask applied at the wrong offset shows in the alpha.
        writePng(dir / "mask.png", [](int, int y) { return uint32_t(y * 32) << 24 | 0xFFFFFFu; });
        writePng(dir / "sparkles.png", [](int, int) { return 0xFFFFFFFFu; });
        resources = QZ2::ResourceManagerWin32::createInstance();
        auto* section = new QZ2::ResourceSection("kavrin", false);
        for (const auto& [id, file] : {std::pair{"TIMER_SAND", "sand.png"}, std::pair{"TIMER_SAND_MASK", "mask.png"},
                                       std::pair{"TIMER_SAND_SPARKLES", "sparkles.png"}}) {
            const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode(id, "Image"));
            node->add(new QZ2::PropertyValue("file", "", file));
            section->addResource(id, new QZ2::ResourceImage(node.get()));
        }
        resources->registerSection(section);
        QZ2::BasicProperties::instance->setInt("TIME_HOURGLASS_SAND_SPARKLES_FRAMERATE", 80);
    }
    void TearDown() override
    {
        // The clock may still hold pictures from the manager, so it is released before the manager
        // is destroyed.
        KavrinClockTest::TearDown();
        QZ2::ResourceManagerWin32::destroyInstance();
        std::filesystem::current_path(previous);
    }

    QZ2::ResourceManagerWin32* resources = nullptr;
    std::filesystem::path previous;
};

TEST_F(KavrinClockSand, HalfABonusDrainsHalfTheGlass)
{
    KV_REQUIRE_GL();
    kv::test::RenderServices services(true, {}, kv::test::GlTestContext::kWidth, kv::test::GlTestContext::kHeight);
    ASSERT_EQ(services.code, 0);

    clock->startDay(60);
    clock->elapsedTime = 20000;
    // bonusMode stops the day and bonusCountdown lets the bonus itself run down, so both are
    // needed here. 15016 - 16 = 15000 is half of 30000, which puts the sand half of 8 rows, 4,
    // further down.
    clock->bonusMode = true;
    clock->bonusCountdown = true;
    clock->bonusTotal = 30000;
    clock->bonusRemaining = 15016;
    clock->update(16);
    EXPECT_EQ(clock->bonusRemaining, 15000);
    EXPECT_EQ(clock->elapsedTime, 20000);
    ASSERT_NE(clock->sand, nullptr);
    ASSERT_NE(clock->sandCopy, nullptr);
    ASSERT_NE(clock->sandMask, nullptr);
    ASSERT_NE(clock->sparkles, nullptr);
    // Half the mask's height down; the sand behind the frame's back, the sparkles on top.
    EXPECT_EQ(clock->sand->y, kSide / 2.0f);
    EXPECT_EQ(clock->sparkles->y, kSide / 2.0f);
    EXPECT_EQ(clock->sand->nextSibling, clock->findChild("CLOCK_FRAME_BACK", false));
    EXPECT_EQ(clock->lastChild, clock->sparkles.get());

    // The sand's texture, read back, is the full copy with the mask's rows from d
    // applied to its alpha.
    const std::vector<uint32_t> copy = framePixels(clock->sandCopy->getFirstFrame());
    const std::vector<uint32_t> mask = framePixels(clock->sandMask->getFirstFrame());
    const std::vector<uint32_t> sand = framePixels(clock->sand->getImage()->getFirstFrame());
    ASSERT_EQ(copy.size(), size_t(kSide * kSide));
    ASSERT_EQ(mask.size(), copy.size());
    ASSERT_EQ(sand.size(), copy.size());
    const int d = kSide / 2;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint32_t expected = copy[size_t(y * kSide + x)];
            // Row y of the sand is covered by row y + d of the mask, and the lower alpha wins
            // while the colour stays. Row 3 meets mask row 7 and gets 224. From row 4 on the mask
            // has no rows left, so the copy's full alpha stays.
            if (y < kSide - d) {
                const uint32_t maskAlpha = mask[size_t((y + d) * kSide + x)] >> 24;
                if (maskAlpha < (expected >> 24))
                    expected = (expected & 0xFFFFFFu) | maskAlpha << 24;
            }
            EXPECT_EQ(sand[size_t(y * kSide + x)], expected) << x << ", " << y;
        }
    EXPECT_EQ(copy[0] >> 24, 0xFFu);
    EXPECT_EQ(sand[0] >> 24, 0x80u); // mask row 4

    // Used up: the sand goes, the glass is full again for the next hourglass, and the
    // day's time runs from the next update.
    const int updatesBefore = level->buttonUpdates;
    // Takes exactly the 15000 ms that remain. The update that ends the bonus does not count
    // towards the day, so elapsedTime is still 20000 after it.
    clock->update(15000);
    EXPECT_FALSE(clock->bonusMode);
    EXPECT_FALSE(clock->bonusCountdown);
    EXPECT_EQ(clock->bonusRemaining, 0);
    EXPECT_EQ(clock->sand, nullptr);
    EXPECT_EQ(clock->sparkles, nullptr);
    EXPECT_EQ(level->buttonUpdates, updatesBefore + 1);
    QZ2::ResourceManager* manager = QZ2::ResourceManager::instance;
    // Looked up again by its id, the picture has to equal the full copy, or the next hourglass
    // would begin with sand already cut away.
    EXPECT_EQ(framePixels(manager->getImage("TIMER_SAND", "kavrin")->getFirstFrame()), copy);
    EXPECT_EQ(clock->elapsedTime, 20000);
    clock->update(16);
    EXPECT_EQ(clock->elapsedTime, 20016);
}

} // namespace
