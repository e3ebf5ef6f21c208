// The ancient map: earlier pieces at once, the reveal of the pending country's
// piece, its text and the continue button, and where continue leads.
#include "game/shell/SceneAncientMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "framework/core/MissingNames.h"
#include "tests/support/DebugCapture.h"

#include "game/common/KavrinGlobals.h"
#include "game/shell/SceneStory.h"
#include "host/audio/Mixer.h"
#include "tests/game/shell/MusicTestSupport.h"
#include "tests/game/shell/StoryTestSupport.h"

namespace {

// The delay, fade and pause differ, so a step timed by the wrong constant shows up as a shifted
// time. Each is a whole number of 10 ms frames, so steps end exactly on a frame.
constexpr int kDelay = 200;
constexpr int kFade = 300;
constexpr int kPause = 150;
constexpr int kFrame = 10;

// Builds the map scene from a blueprint with six pieces and sets the reveal's times. A test sets
// pendingWorld first and enters the map afterwards, since the show chooses its pieces and text by
// it.
class SceneAncientMapTest : public kv::test::StoryFixture {
protected:
    void SetUp() override
    {
        StoryFixture::SetUp();
        setConstant("TIME_ANCIENT_MAP_DELAY", kDelay);
        setConstant("TIME_ANCIENT_MAP_FADE_PIECE", kFade);
        setConstant("TIME_ANCIENT_MAP_WORD_PAUSE", kPause);
        // Seven texts for six pieces: country 7 has a text but no piece.
        for (int w = 1; w <= 7; ++w)
            setText("TEXT_ANCIENT_MAP_" + std::to_string(w), "Country " + std::to_string(w));
        std::string xml = "<SceneAncientMap id=\"SCENE_ANCIENT_MAP\"><Vector id=\"scenecomponents\">"
                          "<Button name=\"BUTTON_CONTINUE\" x=\"700\" y=\"540\" width=\"80\" height=\"40\"/>"
                          "<Label name=\"LABEL_TEXT\"/>";
        for (int i = 1; i <= 6; ++i)
            xml += "<Sprite name=\"MAP_PIECE_" + std::to_string(i) + "\" width=\"100\" height=\"100\"/>";
        // STORY7_1A is only declared here, not built, so that a test can see the continue button
        // build it; SCENE_MAP is built below.
        xml += "</Vector></SceneAncientMap><SceneKavrin id=\"SCENE_MAP\"/>"
               "<SceneStory id=\"STORY7_1A\"><Vector id=\"scenecomponents\">"
               "<Button name=\"BUTTON_NEXT\"/></Vector></SceneStory>";
        addBlueprints(xml);
        map = buildScene<SceneAncientMap>("SCENE_ANCIENT_MAP");
        buildScene<QZ2::Scene>("SCENE_MAP");
    }

    // One character per piece, its number when visible and a dot otherwise, such as "123...".
    // Alpha is not looked at, so a piece waiting at alpha 0 to fade in counts as shown.
    std::string piecesShown() const
    {
        std::string shown;
        for (int i = 0; i < 6; ++i)
            shown += map->mapPieces[i]->visible ? char('1' + i) : '.';
        return shown;
    }

    SceneAncientMap* map = nullptr;
};

TEST_F(SceneAncientMapTest, AfterCountryThreeItsPieceTextAndButtonComeInTurn)
{
    pendingWorld = 3;
    enter(map);
    EXPECT_EQ(piecesShown(), "123...");
    QZ2::Sprite* piece = map->mapPieces[2];
    EXPECT_EQ(piece->alpha, 0);
    EXPECT_FALSE(map->textLabel->visible);
    EXPECT_FALSE(map->continueButton->visible);
    EXPECT_EQ(map->textLabel->getText(), "Country 3");

    // The first time each step is seen, frame by frame. A step begins in the frame
    // that ends the one before it.
    int fadeStart = -1, fadeEnd = -1, textAt = -1, buttonAt = -1;
    for (int t = kFrame; t <= 2000; t += kFrame) {
        frame(kFrame);
        if (fadeStart < 0 && piece->alpha > 0)
            fadeStart = t;
        if (fadeEnd < 0 && piece->alpha == 255)
            fadeEnd = t;
        if (textAt < 0 && map->textLabel->visible)
            textAt = t;
        if (buttonAt < 0 && map->continueButton->visible)
            buttonAt = t;
    }
    // In numbers: the fade starts at 200, is full at 200 + 300 - 10 = 490, the text shows at 490 +
    // 200 - 10 = 680 and the button at 680 + 150 - 10 = 820. The 10 comes off because a step
    // already uses the frame in which it begins.
    EXPECT_EQ(fadeStart, kDelay);
    EXPECT_EQ(fadeEnd, fadeStart + kFade - kFrame);
    EXPECT_EQ(textAt, fadeEnd + kDelay - kFrame);
    EXPECT_EQ(buttonAt, textAt + kPause - kFrame);
    EXPECT_TRUE(map->revealComplete);
    EXPECT_EQ(piecesShown(), "123...");

    click(map->continueButton);
    EXPECT_EQ(nextSceneName(), "SCENE_MAP");
    EXPECT_TRUE(generatorUntouched());
}

TEST_F(SceneAncientMapTest, AfterCountrySixContinueBuildsTheAtlantisStoryOnce)
{
    pendingWorld = 6;
    enter(map);
    run(2000);
    EXPECT_EQ(piecesShown(), "123456");
    click(map->continueButton);
    EXPECT_EQ(nextSceneName(), "STORY7_1A");
    QZ2::Scene* story = manager->getScene("STORY7_1A");
    ASSERT_NE(story, nullptr);
    EXPECT_TRUE(story->isKindOf(kv::types::SceneStory));
    // The second click must find the story built by the first; comparing addresses would expose
    // another one put in its place.
    click(map->continueButton);
    EXPECT_EQ(manager->getScene("STORY7_1A"), story);
}

TEST_F(SceneAncientMapTest, ASecondShowStartsTheRevealOver)
{
    pendingWorld = 2;
    enter(map);
    run(2000);
    ASSERT_TRUE(map->continueButton->visible);
    map->hide();
    pendingWorld = 4;
    enter(map);
    EXPECT_FALSE(map->revealComplete);
    EXPECT_FALSE(map->continueButton->visible);
    EXPECT_FALSE(map->textLabel->visible);
    EXPECT_EQ(piecesShown(), "1234..");
    EXPECT_EQ(map->mapPieces[3]->alpha, 0);
    // The delay ends in the frame at 200 ms and the fade already takes that frame, so alpha has
    // left 0.
    run(kDelay);
    EXPECT_GT(map->mapPieces[3]->alpha, 0);
}

TEST_F(SceneAncientMapTest, APendingWorldOutsideTheMapShowsWhatThereIsAtOnce)
{
    // World, pieces shown and text: below 1 no piece is shown, above 6 all of them are, and of
    // these worlds only 7 has a text.
    const std::tuple<int, std::string, std::string> cases[] = {
        {-1, "......", ""}, {0, "......", ""}, {7, "123456", "Country 7"}, {40, "123456", ""}};
    // No text is asked of the data for a world that has none.
    kv::test::DebugCapture debug;
    QZ2::MissingNames::report = true;
    for (const auto& [world, pieces, text] : cases) {
        pendingWorld = world;
        enter(map);
        EXPECT_EQ(piecesShown(), pieces) << world;
        EXPECT_TRUE(map->revealComplete) << world;
        EXPECT_TRUE(map->continueButton->visible) << world;
        EXPECT_TRUE(map->textLabel->visible) << world;
        EXPECT_EQ(map->textLabel->getText(), text) << world;
        EXPECT_EQ(map->revealContainer, nullptr);
        map->hide();
    }
    QZ2::MissingNames::report = false;
    QZ2::MissingNames::forget();
    debug.end();
    EXPECT_FALSE(debug.said({"Missing"})) << debug.text();
}

TEST_F(SceneAncientMapTest, DiscardingTheMapMidRevealCallsNothing)
{
    pendingWorld = 3;
    enter(map);
    // At 500 ms the fade is over (490) but the text (680) and the button (820) are still due, so
    // steps are pending when the scene goes.
    run(kDelay + kFade);
    // This extra reference keeps the container alive past its scene, so that its removed flag can
    // be read at the end.
    QZ2::SmartPtr<QZ2::ModifierContainer> reveal = map->revealContainer;
    map->setObsolete(true);
    manager->eraseScene("SCENE_ANCIENT_MAP");
    map = nullptr;
    run(2000); // the steps would reach the freed scene under the sanitizer
    EXPECT_TRUE(reveal->removed);
}

TEST_F(SceneAncientMapTest, TheMusicStopsAndThePieceIsHeardAsItFadesIn)
{
    using shelltest::NullOutputMusic;
    NullOutputMusic music(*resources);
    QZ2::SoundStream* tune = music.addMapMusic();
    music.addSound("default", "SOUND_VIGNETTE_ANCIENT_MAP_PIECE", 880, 100);
    QZ2::SoundManager::instance->playMusic(tune);
    ASSERT_EQ(NullOutputMusic::level(tune), 255);
    kv::audio::Mixer* mixer = kv::audio::mixer();
    // Recording begins once the tune is playing, so the tune's own start is not in the count.
    mixer->startRecording();
    pendingWorld = 3;
    enter(map);
    EXPECT_EQ(NullOutputMusic::level(tune), -1);
    EXPECT_EQ(NullOutputMusic::peakOfNextBlock(), 0);
    const auto started = [&] {
        const std::vector<std::string> calls = mixer->takeRecording();
        return std::count(calls.begin(), calls.end(), "play");
    };
    EXPECT_EQ(started(), 0);
    // This is 190 ms, one frame short of the delay; the next frame reaches 200 and starts fade and
    // sound together.
    run(kDelay - kFrame);
    EXPECT_EQ(started(), 0);
    frame(kFrame);
    EXPECT_EQ(started(), 1) << "the piece's sound starts with its fade";
    EXPECT_GT(NullOutputMusic::peakOfNextBlock(), 1000);
    map->hide();
}

TEST_F(SceneAncientMapTest, AMusicComingInIsFadedOutAndTheOneGoingOutStopped)
{
    using shelltest::NullOutputMusic;
    NullOutputMusic music(*resources);
    QZ2::SoundStream* going = music.addMapMusic();
    QZ2::SoundStream* coming = music.addVignetteTune();
    QZ2::SoundManager* sound = QZ2::SoundManager::instance;
    sound->playMusic(going);
    sound->crossFadeMusic(coming, 1000, 1.0f, 0);
    run(100); // the one going out is at 0.9, the one coming in at full
    ASSERT_TRUE(sound->crossFading);
    ASSERT_EQ(NullOutputMusic::level(coming), 255);
    pendingWorld = 3;
    enter(map);
    EXPECT_EQ(NullOutputMusic::level(going), -1);
    // The one coming in takes the present level of the other and falls to silence in 200 ms.
    run(100);
    // Halfway through the 200 ms fall from 0.9 the level is 0.45, about 115 of 255; the margin of
    // 2 allows for rounding.
    EXPECT_NEAR(NullOutputMusic::level(coming), 0.45 * 255, 2);
    run(100);
    // The level is 0 and not -1: the channel is still playing, only silent, whereas the outgoing
    // stream above was stopped.
    EXPECT_EQ(NullOutputMusic::level(coming), 0);
    EXPECT_EQ(NullOutputMusic::peakOfNextBlock(), 0);
    map->hide();
}

} // namespace
