// The day's expert mark read alike everywhere: a won day's funds below, at and
// above the mark, and funds held at the mark by the floor after a loss, each
// played to its end: the level's result stamp, the day-end dialog's result text,
// and the expert star the world map shows for the recorded day.
#include <gtest/gtest.h>

#include <string>

#include "framework/gui/Label.h"
#include "framework/resources/ResourceSection.h"
#include "game/common/KavrinPlayer.h"
#include "game/shell/SceneMap.h"
#include "tests/game/shell/ShellDialogsSupport.h"

namespace {

using namespace QZ2;

constexpr int kGoal = 300;
constexpr int kExpertMark = 600;
// The three stamps differ in width, so the one drawn tells which it is.
constexpr int kWonWidth = 32;
constexpr int kExpertWidth = 33;

class ExpertMarkTest : public kv::test::ShellDialogTest {
protected:
    void SetUp() override
    {
        ShellDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* name : {"day_result", "scenemap"}) {
            sections.push_back(new ResourceSection(name, false));
            resources->registerSection(sections.back());
        }
        addImage("day_result", "BLING_LOST_GAME", 31, 8);
        addImage("day_result", "BLING_WON_GAME", kWonWidth, 8);
        addImage("day_result", "BLING_WON_EXPERT", kExpertWidth, 8);
        addImage("scenemap", "EXPERT_STAR", 8, 8);
        addImage("scenemap", "DAY_CIRCLE", 8, 8);
        properties().setString("TEXT_DAY_END_LOST", "Lost");
        properties().setString("TEXT_DAY_END_EXCEED_GOAL", "Goal!");
        properties().setString("TEXT_DAY_END_EXCEED_EXPERT", "Expert!");
        properties().setInt("SCORE_GNEAUGOOD_STEALS_ITEM", -100);
        dialogBlueprint(R"(<DialogStageEnd id="DIALOG_STAGEEND" x="10" y="10" width="40" height="30">
            <Vector id="components">
              <Label id="r" name="STAGE_RESULT" x="0" y="0" width="40" height="6"/>
              <Button id="t" name="BUTTON_TRYAGAIN" x="0" y="24" width="8" height="6"/>
              <Button id="m" name="BUTTON_MAINMENU" x="30" y="24" width="8" height="6"/>
            </Vector></DialogStageEnd>)");
        player = selectPlayer("Ann");
        map = new SceneMap(kv::test::xmlNode(shelltest::mapBlueprint()).get());
        manager->addScene("SCENE_MAP", map);
        mapScene = map.get();
    }
    void TearDown() override
    {
        map = nullptr;
        ShellDialogTest::TearDown();
    }

    // World 1 day 2 played to its dialog with the funds it ends on; the day
    // recorded as the mini-game's close records it.
    SceneGame* playDayTwo(int startFunds, int scoredLoss)
    {
        player->levels[0][1] = {0, KavrinPlayer::kExpertWhenUnlocked, 0};
        SceneGame* day = startLevel(1, 2);
        day->goal = kGoal;
        day->expertMark = kExpertMark;
        day->state = SceneGame::StatePlaying;
        day->funds = startFunds;
        if (scoredLoss != 0)
            day->addScore(SceneGame::GNEAUGOOD_STEALS_ITEM, false, nullptr, -1);
        day->state = SceneGame::StateMiniGame;
        day->recordDayResult();
        return day;
    }

    // The expert star of world 1 day 2 once the map has shown the day's arrival.
    bool mapShowsTheStar()
    {
        pendingWorld = 1;
        pendingDay = 2;
        currentWorld = 1;
        currentDay = 3;
        replayDay = false;
        expertStarShown = false;
        if (manager->currentScene.get() == map.get()) {
            map->startArrival();
        } else {
            // The level was made current without a switch: the map's comes straight on.
            manager->currentScene = nullptr;
            manager->activateScene("SCENE_MAP");
            frame();
        }
        for (int i = 0; i < 400 && map->busy; ++i)
            frame();
        EXPECT_FALSE(map->busy);
        return map->expertStars[1]->visible;
    }

    static std::string labelText(Dialog& dialog, const char* name)
    {
        Sprite* found = dialog.findComponent(name);
        return found && found->isKindOf(types::Label) ? static_cast<Label*>(found)->getText() : "<none>";
    }

    KavrinPlayer* player = nullptr;
    SmartPtr<SceneMap> map;
};

TEST_F(ExpertMarkTest, TheStampTheTextAndTheStarAgreeAtTheMark)
{
    struct Case {
        const char* what;
        int startFunds;
        int loss;
        int endFunds;
        bool expert;
    };
    const Case cases[] = {
        {"below the mark", kExpertMark - 1, 0, kExpertMark - 1, false},
        {"at the mark", kExpertMark, 0, kExpertMark, true},
        {"above the mark", kExpertMark + 1, 0, kExpertMark + 1, true},
        {"held at the mark by the floor after a loss", kExpertMark + 50, 100, kExpertMark, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneGame* day = playDayTwo(c.startFunds, c.loss);
        ASSERT_EQ(day->funds, c.endFunds);
        EXPECT_EQ(player->level(1, 2).total, c.endFunds) << "recorded as the day's best";

        day->setState(SceneGame::StateWinLose);
        ASSERT_TRUE(day->resultBling);
        EXPECT_FLOAT_EQ(day->resultBling->getWidth(), c.expert ? kExpertWidth : kWonWidth) << "the stamp";

        day->state = SceneGame::StateWinLose;
        day->setState(SceneGame::StateDayEndDialog);
        ASSERT_TRUE(day->isDialogShown("DIALOG_STAGEEND"));
        EXPECT_EQ(labelText(*day->dialogCache["DIALOG_STAGEEND"], "STAGE_RESULT"), c.expert ? "Expert!" : "Goal!")
            << "the day-end text";

        EXPECT_EQ(mapShowsTheStar(), c.expert) << "the map's star";
    }
}

TEST_F(ExpertMarkTest, AnOpenDayHasNoStarWhateverItsRecordedMark)
{
    // A record whose mark reads 0 (a progress file without it) stays starless until won.
    player->levels[0][1] = {0, 0, 0};
    player->levels[0][2] = {0, KavrinPlayer::kExpertWhenUnlocked, 0};
    EXPECT_FALSE(mapShowsTheStar());
    player->levels[0][1] = {1, 0, 0};
    EXPECT_TRUE(mapShowsTheStar());
}

} // namespace
