// The trophy room: presenting newly earned trophies, recording them, hovering.
#include "game/shell/SceneTrophy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/PlayerManager.h"
#include "framework/platform/Message.h"
#include "framework/render/Image.h"
#include "tests/framework/scene/SceneTestSupport.h"
#include "tests/game/shell/StoryTestSupport.h"

namespace {

constexpr int kDelay = 200;
constexpr int kFrame = 10;
constexpr float kSide = 50.0f;

// Four 50 x 50 frames, opaque but for the frame's left column (below the mask
// threshold).
QZ2::SmartPtr<QZ2::Image> trophyPicture()
{
    auto* data = new scenetest::MemoryImageData(int(kSide) * 4, int(kSide));
    for (int y = 0; y < int(kSide); ++y)
        for (int x = 0; x < int(kSide) * 4; ++x)
            data->pixels[size_t(y) * size_t(kSide) * 4 + size_t(x)] = x % int(kSide) == 0 ? 0x10FFFFFFu : 0xFF806040u;
    return QZ2::SmartPtr<QZ2::Image>(new QZ2::Image(data, 4, 4));
}

class SceneTrophyTest : public kv::test::StoryFixture {
protected:
    void SetUp() override
    {
        StoryFixture::SetUp();
        addLoggedSounds("trophy_room", {"SOUND_TROPHY_APPEARS", "SOUND_TROPHY_ROLLOVER_EARNED",
                                        "SOUND_TROPHY_ROLLOVER_NOT_EARNED"});
        setConstant("TIME_TROPHY_ROOM_DELAY", kDelay);
        for (int n = 1; n <= 11; ++n)
            setConstant("TROPHY_NUM_ARTIFACTS_" + std::to_string(n), 10 * n);
        setText("TEXT_TROPHY_ROLLOVER", "Find %d");
        setText("TEXT_TROPHY_ROLLOVER_EARNED", "Found %d");
        setText("TEXT_TROPHY_ROLLOVER_LAST", "Finish");
        setText("TEXT_TROPHY_ROLLOVER_LAST_EARNED", "Finished");
        setText("TEXT_TROPHY_FINAL_COUNT", "Your collection: %d finds");
        std::string xml = "<SceneTrophy id=\"SCENE_TROPHY\"><Vector id=\"scenecomponents\">"
                          "<Button name=\"BUTTON_OK\" x=\"700\" y=\"540\" width=\"80\" height=\"40\"/>"
                          "<Label name=\"TROPHY12_TEXT\"/><Label name=\"ROLLOVER_TEXT\"/>";
        for (int n = 1; n <= 12; ++n)
            xml += "<KavrinTrophy name=\"TROPHY_" + std::to_string(n) + "\" x=\"" + std::to_string(60 * n) +
                   "\" y=\"100\" hitmaskthreshold=\"128\"/>";
        xml += "</Vector></SceneTrophy><SceneKavrin id=\"SCENE_SELECTION\"/>";
        addBlueprints(xml);
        room = buildScene<SceneTrophy>("SCENE_TROPHY");
        buildScene<QZ2::Scene>("SCENE_SELECTION");
        room->buildComponents();
        room->sceneState = QZ2::Scene::Inactive;
        for (int n = 1; n <= 12; ++n)
            trophy(n)->setImage(trophyPicture());
    }
    KavrinTrophy* trophy(int n)
    {
        return static_cast<KavrinTrophy*>(room->findComponent("TROPHY_" + std::to_string(n)));
    }
    void setArtifacts(int count) { player->levels[0][0].artifacts = count; }
    // The pointer moved to the middle of trophy n (0: nowhere near), as the input
    // handler hands it to the room and then to every trophy.
    void moveTo(int n)
    {
        const float x = n ? 60.0f * float(n) + kSide / 2 : 5.0f;
        QZ2::MouseMessageData move(x, n ? 100.0f + kSide / 2 : 5.0f, 0, false);
        room->onMouseMove(&move);
        for (int k = 1; k <= 12; ++k)
            trophy(k)->onMouseMove(&move);
    }
    std::string rollover() const { return room->rolloverText->visible ? room->rolloverText->getText() : "-"; }

    SceneTrophy* room = nullptr;
};

TEST_F(SceneTrophyTest, EarnedCountsThresholdsInOrder)
{
    EXPECT_EQ(trophyThreshold(3), 30);
    EXPECT_EQ(trophyThreshold(12), -100);
    setConstant("TROPHY_NUM_ARTIFACTS_3", 90); // the fourth (40) is lower but never reached
    const std::pair<int, int> cases[] = {{0, 0}, {9, 0}, {10, 1}, {25, 2}, {60, 2}, {89, 2}, {90, 9}, {5000, 11}};
    for (const auto& [artifacts, earned] : cases)
        EXPECT_EQ(trophiesEarned(artifacts), earned) << artifacts;
}

TEST_F(SceneTrophyTest, NewTrophiesAppearOneAfterTheOtherAndAreRecordedAtTheEnd)
{
    setArtifacts(25);
    enter(room);
    EXPECT_FALSE(room->interactive);
    EXPECT_EQ(trophy(1)->frameIndex, 0);
    int first = -1, second = -1, done = -1;
    for (int t = kFrame; t <= 2000; t += kFrame) {
        frame(kFrame);
        if (first < 0 && trophy(1)->frameIndex == KavrinTrophy::kFrameEarned)
            first = t;
        if (second < 0 && trophy(2)->frameIndex == KavrinTrophy::kFrameEarned)
            second = t;
        if (done < 0 && room->interactive) {
            done = t;
            EXPECT_EQ(player->lastTrophy, 2);
        }
        if (done < 0) {
            EXPECT_EQ(player->lastTrophy, 0) << t;
        }
    }
    // Each step begins in the frame that ends the one before: the delay, then per
    // trophy its fade over the delay and half the delay.
    EXPECT_EQ(first, kDelay + kDelay - kFrame);
    EXPECT_EQ(second, first + (kDelay / 2 - kFrame) + (kDelay - kFrame));
    EXPECT_EQ(done, second + kDelay / 2 - kFrame);
    EXPECT_EQ(trophy(3)->frameIndex, KavrinTrophy::kFrameNotEarned);
    EXPECT_EQ(played, std::vector<std::string>(2, "SOUND_TROPHY_APPEARS"));
    EXPECT_TRUE(generatorUntouched());
}

// The trophies presented are saved as presented when the presentation ends: the next
// save may be a day away, and a game closed or killed in the room or at the menu
// would present them all again at its next start.
TEST_F(SceneTrophyTest, ThePresentedTrophiesAreSavedWhenThePresentationEnds)
{
    struct Case {
        const char* what;
        int artifacts;
        bool finished;
        int lastTrophy;
    };
    for (const Case& c : {Case{"two new trophies", 25, false, 2}, Case{"the final trophy", 7, true, 0}}) {
        SCOPED_TRACE(c.what);
        setArtifacts(c.artifacts);
        player->levels[6][9].total = c.finished ? 900 : 0;
        player->lastTrophy = 0;
        player->sawFinalTrophy = false;
        QZ2::PlayerManager::instance->savePlayers(); // the progress as the last day's end left it
        manager->activateScene("");
        room->hide();
        enter(room);
        run(2000);
        ASSERT_TRUE(room->interactive);
        // Killed here: a fresh start reads the list and the player's file.
        QZ2::releaseInstance<QZ2::PlayerManager>();
        QZ2::PlayerManager::createInstance("1.0")->loadPlayers();
        player = KavrinPlayer::current();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->lastTrophy, c.lastTrophy);
        EXPECT_EQ(player->sawFinalTrophy, c.finished);
        manager->activateScene("");
        room->hide();
        enter(room);
        EXPECT_TRUE(room->interactive) << "nothing to present again";
    }
}

TEST_F(SceneTrophyTest, NothingAnswersThePointerBeforeThePresentationEnds)
{
    setArtifacts(25);
    enter(room);
    run(kDelay + 50);
    played.clear();
    moveTo(3);
    EXPECT_EQ(trophy(3)->frameIndex, 0);
    EXPECT_EQ(rollover(), "-");
    EXPECT_TRUE(played.empty());
}

TEST_F(SceneTrophyTest, HoveringLightsTheTrophyWithASoundOnlyAsTheHighlightComesOn)
{
    setArtifacts(25);
    player->lastTrophy = 2;
    enter(room);
    ASSERT_TRUE(room->interactive);
    EXPECT_EQ(trophy(2)->frameIndex, KavrinTrophy::kFrameEarned);

    played.clear();
    moveTo(3);
    EXPECT_EQ(trophy(3)->frameIndex, KavrinTrophy::kFrameNotEarnedLit);
    EXPECT_EQ(rollover(), "Find 30");
    moveTo(3);
    EXPECT_EQ(played, std::vector<std::string>{"SOUND_TROPHY_ROLLOVER_NOT_EARNED"});
    moveTo(0);
    EXPECT_EQ(trophy(3)->frameIndex, KavrinTrophy::kFrameNotEarned);
    EXPECT_EQ(rollover(), "-");
    EXPECT_EQ(played.size(), 1u);
    moveTo(3);
    EXPECT_EQ(played.size(), 2u);

    moveTo(1);
    EXPECT_EQ(trophy(1)->frameIndex, KavrinTrophy::kFrameEarnedLit);
    EXPECT_EQ(trophy(3)->frameIndex, KavrinTrophy::kFrameNotEarned);
    EXPECT_EQ(rollover(), "Found 10");
    EXPECT_EQ(played.back(), "SOUND_TROPHY_ROLLOVER_EARNED");
}

TEST_F(SceneTrophyTest, OnlyThePictureCountsAsTheTrophy)
{
    player->lastTrophy = 0;
    enter(room);
    ASSERT_TRUE(room->interactive);
    EXPECT_TRUE(trophy(4)->hitTrophy(240 + 25, 125));
    EXPECT_FALSE(trophy(4)->hitTrophy(240, 125));      // the transparent column
    EXPECT_FALSE(trophy(4)->hitTrophy(240 + 25, 151)); // below it
}

TEST_F(SceneTrophyTest, FinishingTheGamePresentsTrophyTwelveWithTheArtifactTotal)
{
    setArtifacts(7);
    player->levels[6][9].total = 900;
    enter(room);
    EXPECT_TRUE(room->trophy12Text->visible);
    EXPECT_EQ(room->trophy12Text->getText(), "Your collection: 7 finds") << "the total in words, not a bare number";
    EXPECT_EQ(room->trophy12Text->alpha, 0);
    run(kDelay * 3);
    EXPECT_TRUE(room->interactive);
    EXPECT_TRUE(player->sawFinalTrophy);
    EXPECT_EQ(room->trophy12Text->alpha, 255);
    EXPECT_EQ(trophy(12)->frameIndex, KavrinTrophy::kFrameEarned);
    moveTo(12);
    EXPECT_EQ(rollover(), "Finished");
}

TEST_F(SceneTrophyTest, LeavingMidPresentationShowsTheEarnedFrameButRecordsNothing)
{
    setArtifacts(25);
    enter(room);
    run(kDelay + kDelay / 2);
    room->hide();
    frame(kFrame);
    EXPECT_EQ(trophy(1)->frameIndex, KavrinTrophy::kFrameEarned); // the fade was cut short
    EXPECT_EQ(player->lastTrophy, 0);
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(trophy(n)->ownerRoom, nullptr);

    enter(room); // presented again
    EXPECT_FALSE(room->interactive);
    run(2000);
    EXPECT_EQ(player->lastTrophy, 2);
}

TEST_F(SceneTrophyTest, ARecordOnlyGrows)
{
    setArtifacts(25);
    player->lastTrophy = 5;
    player->sawFinalTrophy = true;
    enter(room);
    EXPECT_TRUE(room->interactive);
    room->finishAppear();
    EXPECT_EQ(player->lastTrophy, 5);
    EXPECT_TRUE(player->sawFinalTrophy);
}

// The record comes from the player's file: a negative one presents only real
// trophies, one sound each, however far below 0 it reads.
TEST_F(SceneTrophyTest, ANegativeRecordPresentsOnlyTheEarnedTrophies)
{
    for (const int record : {-1, -7, -2000000000}) {
        SCOPED_TRACE(record);
        played.clear();
        player->lastTrophy = record;
        setArtifacts(25);
        enter(room);
        EXPECT_FALSE(room->interactive);
        for (int t = kFrame; t <= 2000 && !room->interactive; t += kFrame)
            frame(kFrame);
        EXPECT_TRUE(room->interactive);
        EXPECT_EQ(played, std::vector<std::string>(2, "SOUND_TROPHY_APPEARS"));
        EXPECT_EQ(player->lastTrophy, 2);
        room->hide();
    }
}

TEST_F(SceneTrophyTest, ADiscardedRoomLeavesItsTrophiesWithoutAnOwner)
{
    setArtifacts(25);
    enter(room);
    run(kDelay + 20);
    QZ2::SmartPtr<KavrinTrophy> kept = trophy(1);
    room->setObsolete(true);
    manager->eraseScene("SCENE_TROPHY");
    room = nullptr;
    run(1000);
    EXPECT_EQ(kept->ownerRoom, nullptr);
    EXPECT_TRUE(kept->isHoverable());
}

TEST_F(SceneTrophyTest, OkLeavesForTheMainMenu)
{
    player->lastTrophy = 0;
    enter(room);
    click(room->okButton);
    ASSERT_NE(manager->nextScene, nullptr);
    EXPECT_EQ(manager->nextScene->name, "SCENE_SELECTION");
}

// The room shown again starts with no trophy lit and no description up, whatever
// the pointer lit when it was left (a tap on OK moves no pointer first).
TEST_F(SceneTrophyTest, ShownAgainNothingIsLitOrDescribed)
{
    setArtifacts(25);
    player->lastTrophy = 2;
    enter(room);
    moveTo(3);
    ASSERT_EQ(rollover(), "Find 30");
    room->hide();
    frame(kFrame);
    enter(room);
    EXPECT_EQ(trophy(3)->frameIndex, KavrinTrophy::kFrameNotEarned);
    EXPECT_EQ(rollover(), "-");
    moveTo(3);
    EXPECT_EQ(rollover(), "Find 30");
}

} // namespace
