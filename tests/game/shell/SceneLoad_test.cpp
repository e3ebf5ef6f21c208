// The loading scene: the splash discarded, partner logos, the progress bar clipped
// by the progress since the first reading, the wait cursor, and the hand-over to
// the menu never before 10 s of frame time.
#include "game/shell/SceneLoad.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/core/PolygonF.h"
#include "framework/platform/MouseCursorCounter.h"
#include "host/Clock.h"
#include "tests/framework/scenes/ScenesTestSupport.h"
#include "tests/game/shell/ShellTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using QZ2::SmartPtr;

// Cases check the share of the remaining work done since the first reading, (progress - start) /
// (1 - start), held to 0..1. For 0.25 and 0.625 that is 0.375 / 0.75 = 0.5. A negative start
// counts as 0, so -0.5 and 0.5 give 0.5 and not 1 / 1.5.
TEST(SceneLoadBar, FractionOfTheBarSinceTheFirstReading)
{
    struct Case {
        float start, progress, fraction;
    };
    const Case cases[] = {
        {0.25f, 0.625f, 0.5f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f},
        {1.0f, 1.0f, 1.0f},   // nothing left at the first reading: the whole bar
        {0.5f, 0.25f, 0.0f},  // a lower later reading never gives a negative width
        {0.5f, 1.5f, 1.0f},   // nor one past the bar
        {-0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SceneLoad::barFraction(c.start, c.progress), c.fraction) << c.start << " -> " << c.progress;
}

class LoadTest : public shelltest::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        previous = fs::current_path();
        // The partner logos are read from a relative path, so each test gets an empty directory of
        // its own and sees only the files it writes there.
        fs::current_path(kv::test::makeTempDir("load"));
        clock.stepPerRead = 0;
    }
    void TearDown() override
    {
        // The working directory belongs to the whole process; left changed, it would carry over
        // into the tests that run after this one.
        fs::current_path(previous);
        ShellFixture::TearDown();
    }

    // Only asks for the switch to the loading scene: the first frame() afterwards makes it and
    // gives the scene its first update. Weights and files the scene should find must therefore be
    // in place before this call.
    SceneLoad* start()
    {
        splash = new scenestest::LogScene("splash", &log);
        manager->addScene("SCENE_SPLASH", splash);
        menu = new scenestest::LogScene("menu", &log);
        manager->addScene("SCENE_SELECTION", menu);
        node = guitest::parseNode(R"(<SceneLoad id="SCENE_LOAD"><Vector id="scenecomponents">
            <Sprite id="PROGRESS_BAR" name="PROGRESS_BAR" x="110" y="500" width="400" height="20" anchorpoint="center"/>
            </Vector></SceneLoad>)");
        load = new SceneLoad(node.get());
        manager->addScene("SCENE_LOAD", load);
        manager->activateScene("SCENE_LOAD");
        return load;
    }
    // Bounds of the bar's clip, or a rectangle of -1 when there is no bar or no clip. The odd
    // value keeps a missing clip from passing as one of zero width.
    [[nodiscard]] QZ2::RectF clip() const
    {
        QZ2::PolygonF* polygon = load->progressBar ? load->progressBar->clip.get() : nullptr;
        return polygon ? polygon->updateBounds() : QZ2::RectF{-1, -1, -1, -1};
    }

    fs::path previous;
    kv::host::ManualClock clock;
    // Declared after the clock whose address it takes, so it is destroyed first and never refers
    // to a clock already gone.
    kv::host::ScopedTimeSource timeSource{&clock};
    scenestest::Log log;
    SmartPtr<QZ2::PropertyNode> node;
    SmartPtr<QZ2::Scene> splash;
    SmartPtr<QZ2::Scene> menu;
    SmartPtr<SceneLoad> load;
};

TEST_F(LoadTest, HandsOverToTheMenuNeverBeforeTenSeconds)
{
    start();
    frame(100); // switch and first update
    EXPECT_EQ(manager->getScene("SCENE_SPLASH"), nullptr) << "the splash scene is discarded";
    EXPECT_EQ(QZ2::MouseCursorCounter::requestCount(QZ2::MouseCursorCounter::Wait), 1);
    // With the first frame this makes 99 frames of 100 ms, 9900 ms in all, one frame short of the
    // hand-over.
    frames(98, 100);
    EXPECT_EQ(load->loadElapsed, 9900);
    EXPECT_FALSE(load->loadDone) << "loading is done, but the screen stays";
    EXPECT_EQ(clock.sleeps.size(), 99u) << "each frame before the hand-over sleeps on the host clock";
    EXPECT_EQ(clock.sleeps.back(), 100u);
    // The hundredth frame reaches 10000 ms. It ends the loading, gives back the wait cursor and
    // drops the clip, and it does not sleep itself, so the count stays at 99.
    frame(100);
    EXPECT_TRUE(load->loadDone);
    EXPECT_EQ(QZ2::MouseCursorCounter::requestCount(QZ2::MouseCursorCounter::Wait), 0);
    EXPECT_EQ(load->progressBar->clip, nullptr) << "the whole bar shows";
    frames(3, 100);
    EXPECT_NE(std::find(log.begin(), log.end(), "menu:show"), log.end());
    EXPECT_EQ(clock.sleeps.size(), 99u) << "no sleep after the hand-over";
}

TEST_F(LoadTest, TheBarGrowsWithTheProgressSinceTheFirstReading)
{
    // Set before start(), because the first update keeps its reading as the zero point of the bar:
    // 2 / 8 = 0.25.
    resources->totalWeight = 8;
    resources->finishedWeight = 2; // 0.25
    start();
    frame(16);
    EXPECT_FLOAT_EQ(load->startProgress, 0.25f);
    QZ2::RectF shown = clip();
    EXPECT_FLOAT_EQ(shown.x, 110 - 200) << "the corner is the position less the anchor";
    EXPECT_FLOAT_EQ(shown.y, 500 - 10);
    EXPECT_FLOAT_EQ(shown.width, 0);
    // 5 / 8 = 0.625, and (0.625 - 0.25) / 0.75 = 0.5, which is 200 of the 400 px.
    resources->finishedWeight = 5; // 0.625
    frame(16);
    shown = clip();
    EXPECT_FLOAT_EQ(shown.width, 200) << "half of the bar";
    EXPECT_FLOAT_EQ(shown.height, 20);
    resources->finishedWeight = 1;
    frame(16);
    EXPECT_FLOAT_EQ(clip().width, 0) << "a lower reading shows nothing, not a negative width";
    resources->totalWeight = 0;
    resources->finishedWeight = 0;
}

TEST_F(LoadTest, AFirstReadingOfOneShowsTheWholeBar)
{
    // No weights are set here, and the reading is then 1 from the start. Nothing remains to
    // measure against, so the full 400 px show at once.
    start();
    frame(16);
    EXPECT_FLOAT_EQ(load->startProgress, 1.0f);
    EXPECT_FLOAT_EQ(clip().width, 400);
}

TEST_F(LoadTest, PartnerLogosComeFromTheirFileInOrder)
{
    fs::create_directories("properties");
    // The stream is a temporary, destroyed at the end of this statement, so the file is written
    // out and closed before the scene looks for it.
    std::ofstream("properties/partners.xml") << R"(<?xml version="1.0"?>
<root><Vector id="partners"><Sprite id="PARTNER_A" name="PARTNER_A" x="10" y="10" width="50" height="30"/>
<Sprite id="PARTNER_B" name="PARTNER_B" x="70" y="10" width="50" height="30"/></Vector></root>
)";
    start();
    frame(16);
    ASSERT_NE(load->findComponent("PARTNER_A"), nullptr);
    ASSERT_NE(load->findComponent("PARTNER_B"), nullptr);
    EXPECT_EQ(load->findComponent("PARTNER_A")->nextSibling, load->findComponent("PARTNER_B"));
}

TEST_F(LoadTest, TheCursorRequestGoesWithTheScene)
{
    start();
    frame(16);
    EXPECT_EQ(QZ2::MouseCursorCounter::requestCount(QZ2::MouseCursorCounter::Wait), 1);
    // The fixture's own pointer keeps the scene alive after it leaves the manager. The pointer has
    // to be dropped as well before the cursor count can be expected to fall to 0.
    manager->eraseScene("SCENE_LOAD");
    load->setObsolete(true);
    manager->activateScene("SCENE_SELECTION");
    frames(3);
    load = nullptr;
    frames(2);
    EXPECT_EQ(QZ2::MouseCursorCounter::requestCount(QZ2::MouseCursorCounter::Wait), 0);
}

} // namespace
