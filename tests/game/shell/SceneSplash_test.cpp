// The splash scene: the branding file's timings and animation switch, the numbered
// loose pictures (JPEG first, no gaps, centred in floats), and the hand-over to the
// loading scene once nothing shows and "preloading" is loaded.
#include "game/shell/SceneSplash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "framework/render/Image.h"
#include "framework/resources/ResourceImage.h"
#include "tests/framework/scene/SceneTestSupport.h"
#include "framework/resources/ResourceSection.h"
#include "framework/scenes/SceneTransition.h"
#include "tests/framework/scenes/ScenesTestSupport.h"
#include "tests/game/shell/ShellTestSupport.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using QZ2::SmartPtr;

class SplashTest : public shelltest::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The splash finds its files by paths relative to the working directory, so each test
        // moves into a temporary folder with a splash directory of its own. The old directory is
        // remembered because the change affects the whole process.
        previous = fs::current_path();
        folder = kv::test::makeTempDir("splash");
        fs::current_path(folder);
        fs::create_directories("splash");
    }
    void TearDown() override
    {
        fs::current_path(previous);
        ShellFixture::TearDown();
    }

    // The stream is a temporary that is closed at the end of the statement, so the file is
    // complete on return. Writing again replaces the earlier content.
    static void writeBranding(const std::string& values)
    {
        std::ofstream("splash/branding.xml") << "<?xml version=\"1.0\"?>\n<root>" << values << "</root>\n";
    }
    static void writePng(const std::string& name, int width, int height)
    {
        kv::test::PngSpec spec;
        spec.width = width;
        spec.height = height;
        // Three bytes for each pixel: a picture of 64 by 32 needs 6144.
        spec.pixels.assign(size_t(width * height * 3), 200);
        kv::test::writeFile(name, kv::test::encodePng(spec));
    }
    static void writeJpeg(const std::string& name, int width, int height)
    {
        const uint8_t colour[3] = {10, 120, 200};
        kv::test::writeFile(name, kv::test::encodeJpeg(width, height, 3, colour));
    }

    // The splash registered and switched to, with a loading scene to hand over to.
    SceneSplash* start()
    {
        splash = new SceneSplash(nullptr);
        manager->addScene("SCENE_SPLASH", splash);
        load = new scenestest::LogScene("load", &log);
        manager->addScene("SCENE_LOAD", load);
        manager->activateScene("SCENE_SPLASH");
        return splash;
    }

    fs::path previous;
    fs::path folder;
    scenestest::Log log;
    SmartPtr<SceneSplash> splash;
    SmartPtr<QZ2::Scene> load;
};

struct BrandingCase {
    const char* title;
    std::optional<std::string> branding; // no file when empty
    int coverAt;                        // ms of frame time when the cover is up
    int coverAlphaThen;                 // its alpha in that frame (0: it fades in)
    int pictureAt;                      // ms when picture 1 is up
};

TEST_F(SplashTest, BrandingDecidesWhenTheCoverAndTheFirstPictureShow)
{
    // The picture's time is the sum of display time, fade and a pause of 200 ms under the full
    // cover. Without a file that is 1700 + 500 + 200 = 2400, and with the times given it is 300 +
    // 100 + 200 = 600. With the animation off the cover is opaque from the start and only the
    // pause remains.
    const BrandingCase cases[] = {
        {"no branding file", std::nullopt, 1700, 0, 1700 + 500 + 200},
        {"animation off", "<String id=\"SHOW_QUILLMOOR_ANIMATION\">false</String>", 0, 255, 200},
        {"empty animation switch", "<String id=\"SHOW_QUILLMOOR_ANIMATION\"></String>", 0, 255, 200},
        {"times and the animation on",
         "<String id=\"SPLASH_DISPLAY_TIME\">300</String><String id=\"SPLASH_FADE_TIME\">100</String>"
         "<String id=\"SHOW_QUILLMOOR_ANIMATION\">yes</String>",
         300, 0, 300 + 100 + 200},
    };
    writePng("splash/splash1.png", 64, 32);
    for (const BrandingCase& c : cases) {
        SCOPED_TRACE(c.title);
        // Removes what the case before left. A file that does not exist is no error for
        // fs::remove.
        fs::remove("splash/branding.xml");
        if (c.branding)
            writeBranding(*c.branding);
        start();
        int elapsed = 0; // the first frame switches to the scene and ticks it
        int coverAt = -1, pictureAt = -1, coverAlpha = -1;
        // The limit lies well past the slowest case at 2400 ms. A picture that never comes leaves
        // -1 behind, which fails the comparison and does not hang the test.
        while (elapsed < 4000 && pictureAt < 0) {
            frame(10);
            elapsed += 10;
            if (coverAt < 0 && splash->splashCover) {
                coverAt = elapsed;
                coverAlpha = splash->splashCover->alpha;
            }
            if (splash->splashIndex >= 1)
                pictureAt = elapsed;
        }
        // Within a frame either way: chains hand left-over time on to the next link.
        EXPECT_NEAR(coverAt, c.coverAt, 10);
        EXPECT_EQ(coverAlpha, c.coverAlphaThen);
        EXPECT_NEAR(pictureAt, c.pictureAt, 10);
        // Both ids are freed and the handles cleared so that the next case can register new
        // scenes. The closing frame runs after the old splash has been marked obsolete.
        manager->eraseScene("SCENE_SPLASH");
        manager->eraseScene("SCENE_LOAD");
        splash->setObsolete(true);
        splash = nullptr;
        load = nullptr;
        frame(10);
    }
}

TEST_F(SplashTest, PicturesAreNumberedWithoutGapsJpegFirst)
{
    writePng("splash/splash1.png", 40, 40);
    writeJpeg("splash/splash3.jpg", 40, 40);
    EXPECT_EQ(SceneSplash::findSplashPicture(1), "splash/splash1.png");
    EXPECT_EQ(SceneSplash::findSplashPicture(2), "");
    writeJpeg("splash/splash1.jpg", 40, 40);
    EXPECT_EQ(SceneSplash::findSplashPicture(1), "splash/splash1.jpg");
    // With the JPEG gone the folder again holds pictures 1 and 3 only, which is the gap the
    // running splash must stop at.
    fs::remove("splash/splash1.jpg");

    writeBranding("<String id=\"SHOW_QUILLMOOR_ANIMATION\">false</String><String id=\"SPLASH_DISPLAY_TIME\">100</String>"
                  "<String id=\"SPLASH_FADE_TIME\">50</String>");
    start();
    frames(100);
    EXPECT_EQ(splash->splashIndex, 1) << "picture 3 is never reached without a picture 2";
    EXPECT_TRUE(splash->waitingForNext);
}

TEST_F(SplashTest, APictureIsCentredInFloats)
{
    // The odd height is deliberate. On a screen of 800 by 600 the picture sits at (800 - 640) / 2
    // = 80 and (600 - 481) / 2 = 59.5, and whole-number division would lose the half.
    writeJpeg("splash/splash1.jpg", 640, 481);
    writeBranding("<String id=\"SHOW_QUILLMOOR_ANIMATION\">false</String>");
    start();
    frames(30);
    ASSERT_EQ(splash->splashIndex, 1);
    QZ2::GameNode* last = splash->componentContainer->lastChild;
    ASSERT_TRUE(last && last->isKindOf(QZ2::types::Sprite));
    auto* picture = static_cast<QZ2::Sprite*>(last);
    EXPECT_FLOAT_EQ(picture->getWidth(), 640);
    EXPECT_FLOAT_EQ(picture->getX(), 80.0f);
    EXPECT_FLOAT_EQ(picture->getY(), 59.5f);
}

TEST_F(SplashTest, WithoutPicturesItWaitsForPreloadingThenHandsOver)
{
    writeBranding("<String id=\"SHOW_QUILLMOOR_ANIMATION\">false</String>");
    auto* section = new QZ2::ResourceSection("preloading", false);
    section->addResource("BIG", new QZ2::ResourceImage(guitest::parseNode("<Image file=\"none.png\"/>").get()));
    resources->registerSection(section);
    // The loader loads only under the global lock: held here, nothing gets loaded.
    QZ2::ResourceManager::globalLock->lock();
    start();
    // Some 400 ms, twice the cover's pause, so only the unloaded section can be holding the splash
    // back.
    frames(40);
    EXPECT_TRUE(splash->waitingForNext);
    EXPECT_EQ(manager->currentScene.get(), splash.get()) << "the section is not loaded yet";
    EXPECT_TRUE(log.empty());
    // The lock must be released before waiting, since the loader cannot finish without it. The
    // checks made while it is held are EXPECTs, which carry on after a failure; a failing ASSERT
    // would return with the lock still taken.
    QZ2::ResourceManager::globalLock->unlock();
    resources->waitForSections();
    frames(5);
    EXPECT_NE(std::find(log.begin(), log.end(), "load:show"), log.end()) << "the splash hands over to the loading scene";
}

TEST_F(SplashTest, ItAsksForTheLoadingSceneThroughOneTransitionOnly)
{
    writeBranding("<String id=\"SHOW_QUILLMOOR_ANIMATION\">false</String>");
    sceneBlueprint("<FadeBlackTransition id=\"TRANSITION_SPLASH\" time=\"900\" wait=\"true\"/>");
    start();
    // The frames while the switch to the loading scene runs ask nothing more of the manager.
    frames(120);
    ASSERT_NE(std::find(log.begin(), log.end(), "load:show"), log.end());
    int transitions = 0;
    // A transition is recognised by its blueprint id among the manager's running modifiers. None
    // at all also passes, as the rule is only that one switch never starts several.
    for (QZ2::Modifier* m = manager->container->firstChild; m; m = m->nextSibling)
        transitions += m->name == "TRANSITION_SPLASH" ? 1 : 0;
    EXPECT_LE(transitions, 1) << "transition scenes made for one switch";
}

TEST_F(SplashTest, OnlyTheBlackCoverShowsOnceThePicturesAreOver)
{
    writePng("splash/splash1.png", 64, 32);
    writeBranding("<String id=\"SHOW_QUILLMOOR_ANIMATION\">false</String><String id=\"SPLASH_DISPLAY_TIME\">100</String>"
                  "<String id=\"SPLASH_FADE_TIME\">50</String>");
    start();
    frame(10);
    EXPECT_FALSE(splash->showsOnlyColour(0x000000)) << "the first picture is still to come";
    // This brings the time to about 260 ms, past the 200 ms pause, so the first picture is up.
    frames(25);
    ASSERT_EQ(splash->splashIndex, 1);
    EXPECT_FALSE(splash->waitingForNext);
    EXPECT_FALSE(splash->showsOnlyColour(0x000000)) << "the picture shows";
    frames(30);
    ASSERT_TRUE(splash->waitingForNext);
    EXPECT_TRUE(splash->showsOnlyColour(0x000000));
    EXPECT_FALSE(splash->showsOnlyColour(0x102030));
}

TEST_F(SplashTest, TheAnimationShowsUntilTheCoverIsOpaqueAndIsThenHidden)
{
    // The animation switch is left out, and the animation then counts as on.
    writeBranding("<String id=\"SPLASH_DISPLAY_TIME\">100</String><String id=\"SPLASH_FADE_TIME\">100</String>");
    start();
    frame(10);
    SmartPtr<QZ2::Sprite> animation(new QZ2::Sprite(220.0f, 200.0f, 360.0f, 200.0f));
    splash->addComponent(animation.get(), false);
    int elapsed = 10;
    while (elapsed < 1000 && !splash->splashCover) {
        frame(10);
        elapsed += 10;
    }
    ASSERT_TRUE(splash->splashCover);
    // The animation has to stay visible in every frame with the cover below 255, and be hidden in
    // the same frame that brings it to 255.
    while (elapsed < 1000 && splash->splashCover->alpha < 255) {
        EXPECT_TRUE(animation->visible) << "it shows through the cover at alpha " << int(splash->splashCover->alpha);
        frame(10);
        elapsed += 10;
    }
    ASSERT_EQ(splash->splashCover->alpha, 255);
    EXPECT_FALSE(animation->visible);
    EXPECT_TRUE(splash->splashCover->visible);
}

struct CoverCase {
    const char* title;
    bool animationHasChild; // a child's extent is not asked
    bool sceneHasPicture;   // the scene draws around the components
    float left, top, right, bottom; // the cover while it fades in
};

// Adding the parameter interface to the existing fixture gives this test its cases while the plain
// tests keep using SplashTest.
class SplashCoverTest : public SplashTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(SplashCoverTest, TheFadingCoverSpansOnlyTheAnimationThenTheWholeScreen)
{
    const CoverCase& c = GetParam();
    const bool cut = !c.animationHasChild && !c.sceneHasPicture;
    writeBranding("<String id=\"SPLASH_DISPLAY_TIME\">100</String><String id=\"SPLASH_FADE_TIME\">100</String>");
    start();
    frame(10);
    // The half pixel shows how the box is rounded. The sprite spans 220.5 to 580.5 and 200 to 400;
    // the cover expected around it is 219 to 582 and 199 to 401, which is the span taken outward
    // to whole pixels with one more on each side.
    SmartPtr<QZ2::Sprite> animation(new QZ2::Sprite(220.5f, 200.0f, 360.0f, 200.0f));
    splash->addComponent(animation.get(), false);
    if (c.animationHasChild)
        QZ2::GameNode::addChild(new QZ2::Sprite(0.0f, 0.0f, 10.0f, 10.0f), animation.get());
    // Neither a hidden picture nor a bare node widens the box.
    auto* hidden = new QZ2::Sprite(0.0f, 0.0f, 800.0f, 600.0f);
    hidden->setVisible(false);
    splash->addComponent(hidden, false);
    splash->addComponent(new QZ2::GameNode(), false);
    if (c.sceneHasPicture)
        splash->setImage(SmartPtr<QZ2::Image>(new QZ2::Image(new scenetest::MemoryImageData(8, 8), 1, 1)).get());
    int elapsed = 10;
    while (elapsed < 1000 && !splash->splashCover) {
        frame(10);
        elapsed += 10;
    }
    ASSERT_TRUE(splash->splashCover);
    QZ2::Sprite& cover = *splash->splashCover;
    // One step into a fade of 100 ms, so the cover is neither clear nor opaque and its cut size
    // can be read.
    frame(10);
    ASSERT_GT(cover.alpha, 0);
    ASSERT_LT(cover.alpha, 255);
    EXPECT_EQ(cover.getLeft(), c.left);
    EXPECT_EQ(cover.getTop(), c.top);
    EXPECT_EQ(cover.getLeft() + cover.getWidth(), c.right);
    EXPECT_EQ(cover.getTop() + cover.getHeight(), c.bottom);
    // The animation moves: the cut cover follows it.
    animation->setX(100.5f);
    frame(10);
    // The same rounding from the new place: 100.5 goes down to 100, less one pixel is 99. A cover
    // that was never cut stays at 0.
    EXPECT_EQ(cover.getLeft(), cut ? 99.0f : 0.0f);
    while (elapsed < 1000 && cover.alpha < 255) {
        frame(10);
        elapsed += 10;
    }
    ASSERT_EQ(cover.alpha, 255);
    EXPECT_EQ(cover.getLeft(), 0.0f);
    EXPECT_EQ(cover.getTop(), 0.0f);
    EXPECT_EQ(cover.getWidth(), float(SceneSplash::kScreenWidth));
    EXPECT_EQ(cover.getHeight(), float(SceneSplash::kScreenHeight));
}

// The titles become part of the test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Covers, SplashCoverTest,
                         ::testing::Values(CoverCase{"cut", false, false, 219.0f, 199.0f, 582.0f, 401.0f},
                                           CoverCase{"child", true, false, 0.0f, 0.0f, 800.0f, 600.0f},
                                           CoverCase{"scenePicture", false, true, 0.0f, 0.0f, 800.0f, 600.0f}),
                         [](const ::testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.title); });

TEST_F(SplashTest, TheLoadingSceneFollowsTheBlackCoverWithoutAnotherFadeToBlack)
{
    writeBranding("<String id=\"SHOW_QUILLMOOR_ANIMATION\">false</String>");
    sceneBlueprint("<FadeBlackTransition id=\"TRANSITION_SPLASH\" time=\"900\" wait=\"false\"/>");
    start();
    int elapsed = 0;
    // Stops at the first frame in which the loading scene is shown. Had the 900 ms transition run
    // as well, the time would be far outside the 30 ms allowed around the pause.
    while (elapsed < 3000 && std::find(log.begin(), log.end(), "load:show") == log.end()) {
        frame(10);
        elapsed += 10;
    }
    // The cover's pause, then the switch: no 900 ms of black on black before it.
    EXPECT_NEAR(elapsed, SceneSplash::kCoverPause, 30);
}

} // namespace
