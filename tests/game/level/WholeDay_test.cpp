// A whole day of "LEVEL2_3" played by the script of WholeDaySupport.h: the won day
// with its states, scores, records and high-score row, the same seed giving the same
// day twice, and a day left unfinished until time runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "framework/app/PlayerManager.h"
#include "game/common/KavrinScoreEntry.h"
#include "tests/game/level/WholeDaySupport.h"

namespace {

using kv::test::DayPlan;
using kv::test::WholeDayTest;

// Whether `wanted` appears in `seen` in its order (other entries in between).
bool inOrder(const std::vector<int>& seen, const std::vector<int>& wanted)
{
    size_t next = 0;
    for (int state : seen)
        if (next < wanted.size() && state == wanted[next])
            ++next;
    return next == wanted.size();
}

class WholeDay : public WholeDayTest {
protected:
    // Plays until the day-end dialog is up (or a cap of game time is reached).
    void playDay(DayPlan plan, int capMs = 240000)
    {
        for (int t = 0; t < capMs; t += kFrame) {
            if (dialogReady("DIALOG_STAGEEND"))
                return;
            if (day)
                act(plan);
            tick();
        }
    }
    int playedMs() const { return frameCount * kFrame; }
};

TEST_F(WholeDay, TheScriptedPlayerWinsTheDay)
{
    KavrinPlayer* player = makeProfile();
    const int artifactsBefore = player->totalArtifacts();
    startDay(true);
    playDay(DayPlan::FinishEverything);
    ASSERT_TRUE(dialogReady("DIALOG_STAGEEND")) << "stuck in state " << day->state << " after " << playedMs()
                                                << " ms";

    EXPECT_EQ(logged->states, (std::vector<int>{1, 4, 5, 7, 10, 12, 13, 15, 14, 16}));
    EXPECT_EQ(day->artifactsFoundToday, 2);

    // With the day's end dialog up, the result and the card game are over: the pictures
    // the day showed for them have gone, and one asked for again loads on the spot.
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    for (const char* name : {"day_result", "minigame", "minigame_egypt"}) {
        QZ2::ResourceSection* section = resources->getSection(name);
        ASSERT_NE(section, nullptr) << name;
        for (const auto& [id, resource] : section->resources)
            EXPECT_FALSE(resource->isLoaded()) << id;
    }
    const QZ2::Image* result = resources->getImage("BLING_WON_GAME", "day_result");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getFirstFrame()->width, 32);

    // Every score at the fixture's amounts, the crates' inside their ranges.
    std::map<int, int> count;
    int total = 0;
    for (const auto& [kind, gained] : logged->scores) {
        ++count[kind];
        total += gained;
        switch (kind) {
        case SceneGame::PLACE_DIGGER: EXPECT_EQ(gained, 10); break;
        case SceneGame::LUCY_SURVEYS_HOLE: EXPECT_EQ(gained, 25); break;
        case SceneGame::HANNAH_GIVES_TOOL: EXPECT_TRUE(gained == 30 || gained == 37) << gained; break;
        case SceneGame::LUCY_DOCUMENT_ARTIFACT: EXPECT_EQ(gained, 40); break;
        case SceneGame::ARTIFACT_IN_CRATE_BRONZE: EXPECT_TRUE(gained >= 50 && gained <= 80) << gained; break;
        case SceneGame::ARTIFACT_IN_CRATE_SILVER: EXPECT_TRUE(gained >= 100 && gained <= 160) << gained; break;
        case SceneGame::FINISHED_ALL_HOLES: EXPECT_EQ(gained, 60); break;
        case SceneGame::MINIGAME_MATCH: EXPECT_EQ(gained, 20); break;
        case SceneGame::MINIGAME_WIN: EXPECT_EQ(gained, 50); break;
        default: ADD_FAILURE() << "unexpected score kind " << kind;
        }
    }
    EXPECT_EQ(count[SceneGame::LUCY_SURVEYS_HOLE], 1);
    EXPECT_GE(count[SceneGame::PLACE_DIGGER], 2) << "the digger and the picker placed";
    EXPECT_EQ(count[SceneGame::LUCY_DOCUMENT_ARTIFACT], 2);
    EXPECT_GE(count[SceneGame::HANNAH_GIVES_TOOL], 2);
    EXPECT_EQ(count[SceneGame::ARTIFACT_IN_CRATE_BRONZE], 1);
    EXPECT_EQ(count[SceneGame::ARTIFACT_IN_CRATE_SILVER], 1);
    EXPECT_EQ(count[SceneGame::FINISHED_ALL_HOLES], 1);
    EXPECT_EQ(count[SceneGame::MINIGAME_MATCH], 2);
    EXPECT_EQ(count[SceneGame::MINIGAME_WIN], 1);
    EXPECT_EQ(day->funds, total);
    EXPECT_GE(day->funds, day->goal);

    // The record, the next day opened, the row and the saved progress.
    EXPECT_EQ(player->level(2, 3), (KavrinPlayer::LevelRecord{day->funds, 2000, 2}));
    EXPECT_EQ(player->level(2, 4), (KavrinPlayer::LevelRecord{0, 10000, 0}));
    EXPECT_EQ(player->totalArtifacts(), artifactsBefore + 2);
    QZ2::HighScoreTable* table = QZ2::HighScoreManager::instance->tables.find("default");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->entries.size(), 1);
    const auto* row = static_cast<const KavrinScoreEntry*>(table->entries[0].get());
    EXPECT_EQ(row->score, player->totalEarned());
    EXPECT_EQ(row->extra, "Egypt Day 3");
    const std::string saved = QZ2::PlayerManager::instance->getPlayerListPath();
    EXPECT_TRUE(std::filesystem::exists(saved) || std::filesystem::exists(saved + ".!"));
}

TEST_F(WholeDay, TheSameSeedPlaysTheSameDay)
{
    makeProfile();
    startDay(true);
    playDay(DayPlan::FinishEverything);
    ASSERT_TRUE(dialogReady("DIALOG_STAGEEND"));
    const std::vector<std::string> first = std::exchange(frameLog, {});

    // The same day again from the same seed, in a world built afresh.
    TearDown();
    // What the base fixture makes with the test object rather than in SetUp.
    sections.clear();
    root = new QZ2::GameNode("root");
    anim = new QZ2::AnimTree();
    SetUp();
    makeProfile();
    startDay(true);
    playDay(DayPlan::FinishEverything);
    ASSERT_TRUE(dialogReady("DIALOG_STAGEEND"));
    ASSERT_EQ(first.size(), frameLog.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], frameLog[i]) << "frame " << i;
}

TEST_F(WholeDay, AnUnfinishedDayRunsOutOfTimeAndRecordsNothing)
{
    KavrinPlayer* player = makeProfile();
    startDay(false);
    playDay(DayPlan::LeaveItUnfinished);
    ASSERT_TRUE(dialogReady("DIALOG_STAGEEND")) << "stuck in state " << day->state << " after " << playedMs()
                                                << " ms";
    // Without a found artifact state 12 passes on to 13 within its frame, so the
    // frames show it only by what it left: no shade, no artifact grid.
    EXPECT_TRUE(inOrder(states, {7, 8, 9, 11, 13, 15, 16})) << ::testing::PrintToString(states);
    EXPECT_EQ(day->artifactsFoundToday, 0);
    EXPECT_TRUE(day->foundArtifacts.empty());
    EXPECT_EQ(std::count(states.begin(), states.end(), 14), 0) << "no trophy on a lost day";
    EXPECT_LT(day->funds, day->goal);
    EXPECT_EQ(player->level(2, 3).total, 0) << "a lost day records nothing";
    EXPECT_EQ(player->level(2, 4), (KavrinPlayer::LevelRecord{}));
    QZ2::HighScoreTable* table = QZ2::HighScoreManager::instance->tables.find("default");
    EXPECT_TRUE(!table || table->entries.size() == 0);
}

} // namespace
