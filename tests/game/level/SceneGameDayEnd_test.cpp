// The end of a day: the whistle and every hole finishing during it, the show of the
// day's artifacts and its scrolling grid, the win or lose bling, the trophy, the
// day's result in the progress and the high-score table, and a scene that goes
// away in the middle of its sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CampFixture.h"
#include "framework/app/HighScoreManager.h"
#include "framework/app/HighScoreTable.h"
#include "framework/app/PlayerManager.h"
#include "framework/core/Platform.h"
#include "framework/files/Files.h"
#include "framework/scene/Sprite.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/KavrinScoreEntry.h"
#include "game/level/Tutorial.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/Lucy.h"
#include "framework/platform/Registry.h"
#include "host/Registry.h"

namespace {

using QZ2::SmartPtr;
using kv::test::dayOf;

// A level that records every state it enters.
class RecordingLevel : public SceneGame {
public:
    using SceneGame::SceneGame;
    void setState(int newState) override
    {
        states.push_back(newState);
        SceneGame::setState(newState);
    }
    std::vector<int> states;
};

class DayEnd : public kv::test::CampTest {
protected:
    void SetUp() override
    {
        CampTest::SetUp();
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, int>>{
                 {"SCORE_FINISHED_ALL_HOLES", 50},
                 {"TIME_ALL_HOLES_ANIM_FADE", 100},
                 {"TIME_ALL_HOLES_ANIM_VISIBLE_DELAY", 100},
                 {"TIME_ALL_HOLES_ANIM_SHIMMER_FRAME_RATE", 40},
                 {"ANIMATION_END_DEST_X", 120},
                 {"ANIMATION_END_DEST_Y", 380},
                 {"ANIMATION_END_INITIAL_X", 100},
                 {"ANIMATION_END_INITIAL_Y", 100},
                 {"ANIMATION_END_DELTA_X", 300},
                 {"ANIMATION_END_DELTA_Y", 200},
                 {"ANIMATION_END_TIME", 100},
                 {"ANIMATION_END_DELAY", 100},
                 {"TIME_ANIMATION_END_SCROLL", 100},
                 {"TIME_WIN_ANIMATION_FRAMERATE", 50},
                 {"TIME_WIN_ANIMATION_PAUSE", 100},
                 {"TIME_LOSE_ANIMATION", 200},
                 {"TIME_WINLOSE_ANIMATION_PAUSE_AT_END", 100},
                 {"TIME_TROPHY_FADE_UP", 200},
                 {"TIME_TROPHY_FADE_DOWN", 100},
                 {"TIME_TROPHY_VISIBLE_DELAY", 100},
                 {"TIME_TROPHIES_ANIM_SHIMMER_FRAME_RATE", 100},
                 {"TIME_FINISH_UP_NOTASKS_STALL", 100},
                 {"TUTORIAL_TIME_FADE", 100},
                 {"TROPHY_NUM_ARTIFACTS_1", 2},
                 {"TROPHY_NUM_ARTIFACTS_2", 50},
             })
            c.setInt(key, value);
        c.setFloat("HOLE_ARTIFACT_SCALE", 0.5f);
        c.setFloat("TROPHY_END_X", 400.0f);
        c.setFloat("TROPHY_END_Y", 250.0f);
        c.setString("GAME_ID", "KAVRINDAYENDTEST");
        c.setString("TEXT_COUNTRY1", "Greece");
        c.setString("TEXT_DAY_2", "Day %d");
    }

    void TearDown() override
    {
        QZ2::releaseInstance<QZ2::PlayerManager>();
        QZ2::releaseInstance<QZ2::HighScoreManager>();
        std::error_code ignored;
        std::filesystem::remove_all(kv::host::registryKeyFolder(QZ2::getGameRegistryKey()), ignored);
        // A won day saves the players and the high scores: nothing of it is left for the next test.
        std::filesystem::remove_all(QZ2::getSharedDataFolder() + "/players", ignored);
        std::filesystem::remove_all(QZ2::getSharedDataFolder() + "/savegames", ignored);
        CampTest::TearDown();
    }

    // A player who has won every day before world w day d, the current one.
    KavrinPlayer* makePlayer(int world, int day)
    {
        QZ2::PlayerManager::createInstance("1.0");
        auto* player = new KavrinPlayer(std::string("Ann"));
        QZ2::PlayerManager::instance->addPlayer(player);
        QZ2::PlayerManager::instance->selectPlayer("Ann");
        for (int w = 1; w <= world; ++w) {
            for (int d = 1; d <= (w < world ? daysInWorld(w) : day); ++d)
                player->levels[w - 1][d - 1] = {w == world && d == day ? 0 : 100, 10000, 0};
        }
        return player;
    }

    static void finishHoles(SceneGame& level)
    {
        for (int n = 1; n <= 8; ++n)
            if (KavrinHole* hole = level.getHole(n, false))
                hole->holeState = KavrinHole::Finished;
    }
};

TEST_F(DayEnd, EveryHoleFinishingDuringTheWhistleEndsItAndCelebrates)
{
    SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
    level->states.clear();
    level->state = LevelSite::StatePlaying;
    level->goal = 1000;
    level->setState(LevelSite::StateTimeUp);
    frames(*level, 200);
    ASSERT_TRUE(level->whistleSprites[0]);
    ASSERT_TRUE(level->whistleAnimation);
    const SmartPtr<QZ2::Sprite> whistle = level->whistleSprites[0];
    EXPECT_FALSE(level->allHolesFinished());

    finishHoles(*level);
    level->checkAllHolesFinished();
    EXPECT_FALSE(level->whistleSprites[0]);
    EXPECT_FALSE(level->whistleAnimation);
    EXPECT_TRUE(whistle->obsolete);
    EXPECT_EQ(level->funds, 50);
    EXPECT_EQ(level->state, LevelSite::StateAllHolesFinished);
    ASSERT_TRUE(level->finishText && level->finishShimmer);
    // Drawn after the text's link right behind the shimmer.
    EXPECT_EQ(level->finishShimmer->nextSibling, level->finishText.get());

    // A second finish (Lucy still at work) scores nothing more.
    level->checkAllHolesFinished();
    EXPECT_EQ(level->funds, 50);

    frames(*level, 1000);
    // No artifact found: 12 goes straight on to the mini-game, without shade.
    const std::vector<int> expected = {LevelSite::StateTimeUp, LevelSite::StateAllHolesFinished,
                                       LevelSite::StateFoundArtifacts, LevelSite::StateMiniGame};
    EXPECT_EQ(level->states, expected);
    EXPECT_FALSE(level->finishText);
    EXPECT_FALSE(level->dialogShade->visible);
    EXPECT_EQ(level->dialogShade->parent, nullptr);
}

// The banner of a day's holes all done stands over the middle of the camp, over
// whoever walks there: the camp dims under it, so the banner reads as the moment's
// title, not as a sign dropped on Lucy and the holes. The day's own pop-up stays
// bright over the shade; the shade lasts until the finds are shown.
TEST_F(DayEnd, TheCampDimsUnderTheEveryHoleFinishedBanner)
{
    QZ2::BasicProperties::instance->setString("TEXT_SCORE_FINISHED_ALL_HOLES", "Finishing bonus");
    SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
    level->state = LevelSite::StatePlaying;
    ASSERT_NE(level->lucy, nullptr);
    level->lucy->setVisible(true);
    finishHoles(*level);
    level->checkAllHolesFinished();
    ASSERT_TRUE(level->finishText);
    frames(*level, 150); // the banner faded in
    ASSERT_EQ(level->scorePopupLabels.size(), 2u);

    // Each node's place in the drawing, from the root the banner is drawn in.
    QZ2::GameNode* root = level.get();
    while (root->parent)
        root = root->parent;
    std::vector<const QZ2::GameNode*> order;
    std::vector<QZ2::GameNode*> open{root};
    while (!open.empty()) {
        QZ2::GameNode* node = open.back();
        open.pop_back();
        order.push_back(node);
        std::vector<QZ2::GameNode*> children;
        for (QZ2::GameNode* child = node->firstChild; child; child = child->nextSibling)
            children.push_back(child);
        open.insert(open.end(), children.rbegin(), children.rend());
    }
    const auto rank = [&order](const QZ2::GameNode* node) {
        return std::find(order.begin(), order.end(), node) - order.begin();
    };
    // A dark solid shade over the whole screen, drawn after Lucy and the holes,
    // before the banner and the pop-up.
    QZ2::Sprite* shade = nullptr;
    for (const QZ2::GameNode* node : order) {
        if (!node->visible || node->obsolete || !node->isKindOf(QZ2::types::Sprite))
            continue;
        auto* sprite = static_cast<QZ2::Sprite*>(const_cast<QZ2::GameNode*>(node));
        if (!sprite->solidFill || sprite->alpha < 96 || (sprite->colour & 0xffffff) > 0x202020)
            continue;
        const auto a = sprite->localToGlobal(0, 0);
        const auto z = sprite->localToGlobal(sprite->getWidth(), sprite->getHeight());
        if (a.x <= 0 && a.y <= 0 && z.x >= 800 && z.y >= 600)
            shade = sprite;
    }
    ASSERT_NE(shade, nullptr) << "the camp is not dimmed under the banner";
    EXPECT_GT(rank(shade), rank(static_cast<QZ2::GameNode*>(level->lucy)));
    EXPECT_GT(rank(shade), rank(level->getHole(1, false)));
    EXPECT_LT(rank(shade), rank(level->finishShimmer.get()));
    for (int n = 0; n < 2; ++n)
        EXPECT_LT(rank(shade), rank(level->scorePopupLabels[n].get())) << "the day's pop-up stays bright";

    // A mark passed with the day's finishing bonus is celebrated over the shade.
    level->onScoreThresholdPassed();
    ASSERT_TRUE(level->thresholdBling);
    EXPECT_TRUE(level->thresholdBling->parent);
    std::vector<QZ2::GameNode*> fromShade;
    for (QZ2::GameNode* node = shade->nextSibling; node; node = node->nextSibling)
        fromShade.push_back(node);
    EXPECT_NE(std::find(fromShade.begin(), fromShade.end(), level->thresholdBling.get()), fromShade.end())
        << "the pass is dimmed with the camp";

    // Gone with the banner, as the finds' own shade takes over.
    const SmartPtr<QZ2::Sprite> held(shade);
    frames(*level, 1000);
    EXPECT_FALSE(level->finishText);
    EXPECT_TRUE(held->obsolete || !held->parent);
    EXPECT_FALSE(held->visible);
}

TEST_F(DayEnd, TheWhistleEndsInStateNineWithTheBubbleBeforeTheFirstHole)
{
    SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
    level->state = LevelSite::StatePlaying;
    level->setState(LevelSite::StateTimeUp);
    frames(*level, 2000);
    EXPECT_EQ(level->state, LevelSite::StateAfterWhistle);
    EXPECT_FALSE(level->whistleSprites[0]);
    ASSERT_TRUE(level->whistleSprites[2]);
    EXPECT_TRUE(level->whistleSprites[2]->visible);
    EXPECT_EQ(level->whistleSprites[2]->nextSibling, level->getHole(1, false));
    EXPECT_EQ(level->whistleSprites[3]->parent, level->whistleSprites[2].get());
}

// Five finds in a grid of two 300 px columns whose third row would reach below the
// screen: rather than scroll the first row away, the grid keeps every row in view
// (three columns in two rows here), each find standing in its cell under the first
// cell's top, landing one after another.
TEST_F(DayEnd, TheArtifactGridKeepsEveryRowInViewInsteadOfScrollingAway)
{
    SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
    for (int n = 1; n <= 5; ++n)
        level->addFoundArtifact(n);
    EXPECT_EQ(level->artifactsFoundToday, 5);
    EXPECT_FALSE(level->foundArtifacts[0]->visible);
    std::vector<SmartPtr<QZ2::Sprite>> shown;
    for (const SmartPtr<QZ2::Sprite>& artifact : level->foundArtifacts)
        shown.push_back(artifact);

    level->setState(LevelSite::StateFoundArtifacts);
    EXPECT_TRUE(level->dialogShade->visible);
    EXPECT_EQ(level->dialogShade->alpha, 128);
    // One after another: after the first flight only the first has left its place.
    frames(*level, 120);
    EXPECT_LT(shown[1]->getY(), 900.0f);
    EXPECT_FLOAT_EQ(shown[2]->getY(), 900.0f) << "the third waits below the screen for its turn";
    frames(*level, 450); // all landed, before the fade
    std::set<std::pair<int, int>> places;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(shown[i]->visible) << "no find scrolled away";
        EXPECT_GE(shown[i]->getY(), 100.0f) << "under the first cell's top";
        EXPECT_LE(shown[i]->localToGlobal(0, shown[i]->getHeight()).y, 600.0f);
        EXPECT_GE(shown[i]->getX(), 0.0f);
        EXPECT_LE(shown[i]->localToGlobal(shown[i]->getWidth(), 0).x, 800.0f);
        EXPECT_FLOAT_EQ(shown[i]->scaleX, shown[0]->scaleX);
        EXPECT_TRUE(places.insert({int(shown[i]->getX()), int(shown[i]->getY())}).second) << "two finds in one place";
    }
    frames(*level, 1500);
    EXPECT_EQ(level->state, LevelSite::StateMiniGame);
    EXPECT_TRUE(level->foundArtifacts.empty());
    EXPECT_TRUE(shown[4]->obsolete);
    EXPECT_EQ(level->dialogShade->parent, nullptr);
}

// The board takes a compartment for each find, in rows as even as they go (four a
// row as the grid holds them, more and narrower when two rows would not hold them),
// centred where the full grid stands; each find lands in its own compartment, the
// title over them.
TEST_F(DayEnd, TheFindsBoardHasACompartmentForEachFindCentredOnTheGrid)
{
    // The game's grid; the finds stay on the board long after the last lands.
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    for (const auto& [key, value] : {std::pair{"ANIMATION_END_INITIAL_X", 140}, std::pair{"ANIMATION_END_INITIAL_Y", 150},
                                     std::pair{"ANIMATION_END_DELTA_X", 130}, std::pair{"ANIMATION_END_DELTA_Y", 180},
                                     std::pair{"ANIMATION_END_DELAY", 5000}})
        c.setInt(key, value);
    c.setString("TEXT_FOUND_ARTIFACTS", "Finds");
    // Eleven finds would need a third row of four: six narrower compartments a row
    // keep both rows in view, the board spread to 8 px of the screen's edges.
    const struct {
        int finds;
        int columns;
        int rows;
        float cell;
    } cases[] = {{1, 1, 1, 130},     {2, 2, 1, 130}, {3, 3, 1, 130}, {4, 4, 1, 130}, {5, 3, 2, 130},
                 {6, 3, 2, 130},     {7, 4, 2, 130}, {8, 4, 2, 130}, {11, 6, 2, (800 - 2 * (8 + 16)) / 6.0f}};
    for (const auto& e : cases) {
        SCOPED_TRACE(e.finds);
        SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
        for (int n = 1; n <= e.finds; ++n)
            level->addFoundArtifact(n);
        std::vector<SmartPtr<QZ2::Sprite>> finds(level->foundArtifacts.begin(), level->foundArtifacts.end());
        level->setState(LevelSite::StateFoundArtifacts);
        // Compartments: a shadow and its velvet each, those of the rows the board
        // shows at once visible.
        std::vector<QZ2::Sprite*> trays;
        QZ2::Sprite* board = nullptr;
        QZ2::Label* title = nullptr;
        for (QZ2::GameNode* node = level->firstChild; node; node = node->nextSibling) {
            if (node->name == "FOUND_ARTIFACTS_TRAY" && node->visible)
                trays.push_back(static_cast<QZ2::Sprite*>(node));
            if (node->name == "FOUND_ARTIFACTS_BOARD" && !board)
                board = static_cast<QZ2::Sprite*>(node);
            if (auto* label = dynamic_cast<QZ2::Label*>(node); label && node->name == "FOUND_ARTIFACTS_BOARD")
                title = label;
        }
        ASSERT_EQ(int(trays.size()), 2 * std::min(e.finds, e.columns * e.rows));
        ASSERT_NE(board, nullptr);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getText(), "Finds");
        // Sized to them: the compartments and the rim round them, centred on the screen.
        EXPECT_NEAR(board->getWidth(), e.columns * e.cell + 2 * 16, 1.0f);
        EXPECT_NEAR(board->getX() + board->getWidth() / 2, 400, 1.0f);
        EXPECT_NEAR(board->getY() + board->getHeight() / 2, 150 + 180 - 40 / 2, 1.0f);
        EXPECT_GE(board->getY(), 90) << "under the clock and the funds";
        EXPECT_LE(board->getY() + board->getHeight(), 600);
        // Every find shown lands inside its own compartment, and every compartment
        // shown holds one.
        frames(*level, e.finds * 150 + 300); // the last landed, long before the fade
        trays.clear();
        for (QZ2::GameNode* node = level->firstChild; node; node = node->nextSibling)
            if (node->name == "FOUND_ARTIFACTS_TRAY" && node->visible)
                trays.push_back(static_cast<QZ2::Sprite*>(node));
        std::set<QZ2::Sprite*> used;
        for (const SmartPtr<QZ2::Sprite>& find : finds) {
            if (!find->visible)
                continue; // scrolled past
            const auto topLeft = find->localToGlobal(0, 0);
            const auto bottomRight = find->localToGlobal(find->getWidth(), find->getHeight());
            QZ2::Sprite* home = nullptr;
            for (size_t t = 1; t < trays.size(); t += 2) {
                QZ2::Sprite* tray = trays[t];
                if (topLeft.x >= tray->getX() && bottomRight.x <= tray->getX() + tray->getWidth() &&
                    topLeft.y >= tray->getY() && bottomRight.y <= tray->getY() + tray->getHeight())
                    home = tray;
            }
            ASSERT_NE(home, nullptr) << "a find outside every compartment at " << topLeft.x << "," << topLeft.y;
            EXPECT_TRUE(used.insert(home).second) << "two finds in one compartment";
        }
        // Every find in view, none scrolled away.
        EXPECT_EQ(int(used.size()), e.finds);
        EXPECT_EQ(used.size(), trays.size() / 2) << "an empty compartment";
        // A short last row stands centred under the others.
        float left = 800, right = 0;
        for (size_t t = 1; t < trays.size(); t += 2) {
            left = std::min(left, trays[t]->getX());
            right = std::max(right, trays[t]->getX() + trays[t]->getWidth());
        }
        EXPECT_NEAR((left + right) / 2, 400 + 3.0f / 2, 1.0f) << "the compartments centred";
        EXPECT_TRUE(title->getY() + 30 <= trays[0]->getY()) << "the title over the compartments";
    }
}

TEST_F(DayEnd, EachFoundArtifactShowsItsNameUnderItAndFadesWithIt)
{
    SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
    std::string world;
    level->levelWorldName(world);
    QZ2::BasicProperties::instance->setString("TEXT_ARTIFACT_" + world + "_01", "Owl coin");
    level->addFoundArtifact(1);
    level->addFoundArtifact(2); // a number without a name shows none
    ASSERT_EQ(level->foundArtifacts.size(), 2);
    SmartPtr<QZ2::Sprite> named = level->foundArtifacts[0];
    auto* caption = dynamic_cast<QZ2::Label*>(named->firstChild);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getText(), "Owl coin");
    EXPECT_GE(caption->getY(), named->getHeight()) << "below the picture";
    const float captionMiddle = (caption->localToGlobal(0, 0).x + caption->localToGlobal(caption->getWidth(), 0).x) / 2;
    EXPECT_NEAR(captionMiddle, named->localToGlobal(named->getWidth() / 2, 0).x, 0.5f) << "centred under it";
    EXPECT_EQ(level->foundArtifacts[1]->firstChild, nullptr);

    level->setState(LevelSite::StateFoundArtifacts);
    frames(*level, 350); // both placed, the wait over, the fade half way
    EXPECT_GT(named->alpha, 0);
    EXPECT_LT(named->alpha, 255);
    EXPECT_NEAR(caption->alpha, named->alpha, 20) << "the name fades with its artifact";
}

TEST_F(DayEnd, EachFoundArtifactIsShownLargeWithWhatItEarned)
{
    SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
    std::string world;
    level->levelWorldName(world);
    QZ2::BasicProperties::instance->setString("TEXT_ARTIFACT_" + world + "_01", "Owl coin");
    QZ2::BasicProperties::instance->setInt("SCORE_ARTIFACT_IN_CRATE_GOLD_MIN", 40);
    QZ2::BasicProperties::instance->setInt("SCORE_ARTIFACT_IN_CRATE_GOLD_MAX", 60);
    // Put into the crate: scored, then recorded as found, as Lucy does it.
    const int earned = level->addScore(SceneGame::ARTIFACT_IN_CRATE_GOLD, false, nullptr, 0);
    ASSERT_GE(earned, 40);
    level->addFoundArtifact(1);
    level->addFoundArtifact(2); // recorded without a crate's score: no value
    ASSERT_EQ(level->foundArtifacts.size(), 2);
    SmartPtr<QZ2::Sprite> found = level->foundArtifacts[0];
    auto* name = dynamic_cast<QZ2::Label*>(found->firstChild);
    ASSERT_NE(name, nullptr);
    auto* value = dynamic_cast<QZ2::Label*>(name->nextSibling);
    ASSERT_NE(value, nullptr) << "a second line with the value";
    EXPECT_EQ(value->getText(), "$" + std::to_string(earned));
    EXPECT_EQ(level->foundArtifacts[1]->firstChild, nullptr);

    level->setState(LevelSite::StateFoundArtifacts);
    frames(*level, 150); // placed, before the fade
    const float shownWidth = found->localToGlobal(found->getWidth(), 0).x - found->localToGlobal(0, 0).x;
    EXPECT_FLOAT_EQ(shownWidth, SceneGame::kFoundArtifactScale * found->getWidth()) << "shown larger than drawn";
    const auto screenTop = [](QZ2::Sprite* s) { return s->localToGlobal(0, 0).y; };
    const auto screenBottom = [](QZ2::Sprite* s) { return s->localToGlobal(0, s->getHeight()).y; };
    EXPECT_GE(screenTop(name), screenBottom(found.get()) - 0.5f) << "the name under the picture";
    EXPECT_GT(screenTop(value), screenTop(name)) << "the value under the name";
    // The lines keep their own size on the screen.
    EXPECT_NEAR(screenBottom(value) - screenTop(value), value->getHeight(), 0.5f);
    EXPECT_NEAR(value->localToGlobal(value->getWidth(), 0).x - value->localToGlobal(0, 0).x, value->getWidth(), 0.5f);
    // The grade's star (the dig meter's, gold here) stands before the price, on its
    // line at its own size, the two centred together under the picture.
    auto* star = dynamic_cast<QZ2::Sprite*>(value->nextSibling);
    ASSERT_NE(star, nullptr) << "the grade's star";
    EXPECT_EQ(star->name, "FOUND_GRADE");
    EXPECT_NEAR(star->getWidth(), 12.0f, 0.5f) << "the gold star of the fixture's meter";
    const float starLeft = star->localToGlobal(0, 0).x;
    const float starRight = star->localToGlobal(star->getWidth(), 0).x;
    EXPECT_NEAR(starRight - starLeft, star->getWidth(), 0.5f);
    const float valueMiddle = (value->localToGlobal(0, 0).x + value->localToGlobal(value->getWidth(), 0).x) / 2;
    const float textRight = valueMiddle + value->measureText(QZ2::UTF8String(value->getText()), -1) / 2;
    EXPECT_LT(starRight, textRight);
    EXPECT_GE(star->localToGlobal(0, 0).y, screenTop(value) - 0.5f);
    EXPECT_NEAR((starLeft + textRight) / 2, found->localToGlobal(found->getWidth() / 2, 0).x, 0.5f)
        << "star and price centred under the picture";
}

struct BlingCase {
    int funds;
    int state;
    float blingWidth;
    bool fadesIn;
};

TEST_F(DayEnd, TheBlingTellsLostWonAndExpert)
{
    const BlingCase cases[] = {
        {200, LevelSite::StateWinLose, 31, true},   // below the goal: lost
        {300, LevelSite::StateWinLose, 32, false},  // the goal
        {600, LevelSite::StateWinLose, 33, false},  // the expert mark
    };
    for (const BlingCase& c : cases) {
        SCOPED_TRACE(c.funds);
        SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
        level->goal = 300;
        level->expertMark = 600;
        level->funds = c.funds;
        level->setState(c.state);
        ASSERT_TRUE(level->resultBling);
        const SmartPtr<QZ2::Sprite> bling = level->resultBling;
        EXPECT_FLOAT_EQ(bling->getWidth(), c.blingWidth);
        EXPECT_EQ(bling->alpha, c.fadesIn ? 0 : 255);
        frames(*level, 600);
        EXPECT_EQ(level->state, LevelSite::StateDayEndDialog);
        EXPECT_EQ(bling->parent, nullptr);
        EXPECT_FALSE(level->resultBling);
        if (c.fadesIn) {
            EXPECT_EQ(bling->alpha, 0);
        }
    }
}

// The three full-screen results are no part of the camp's section: only the one a
// day ends with is loaded, when it shows, and the same picture is drawn.
TEST_F(DayEnd, OnlyTheResultShownIsLoadedAndWhenItShows)
{
    SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
    QZ2::ResourceSection* results = resources->getSection("day_result");
    ASSERT_NE(results, nullptr);
    const char* const names[] = {"BLING_LOST_GAME", "BLING_WON_GAME", "BLING_WON_EXPERT"};
    auto loaded = [&](const char* name) { return results->findResource(name)->isLoaded(); };
    for (const char* name : names)
        EXPECT_FALSE(loaded(name)) << name << " before the day's end";
    level->goal = 300;
    level->expertMark = 600;
    level->funds = 300;
    level->setState(LevelSite::StateWinLose);
    ASSERT_TRUE(level->resultBling);
    EXPECT_TRUE(loaded("BLING_WON_GAME"));
    EXPECT_FALSE(loaded("BLING_LOST_GAME"));
    EXPECT_FALSE(loaded("BLING_WON_EXPERT"));
    const QZ2::ImageFrame* frame = level->resultBling->getImage() ? level->resultBling->getImage()->getFirstFrame() : nullptr;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame, resources->getImage("BLING_WON_GAME", "day_result")->getFirstFrame());
    EXPECT_FLOAT_EQ(level->resultBling->getWidth(), 32);
}

TEST_F(DayEnd, ATrophyFollowsTheWinWhenTheArtifactsReachItsMark)
{
    KavrinPlayer* player = makePlayer(2, 1);
    SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
    level->goal = 300;
    level->funds = 400;
    level->artifactsAtDayStart = 1;
    player->levels[1][0].artifacts = 3;
    level->state = LevelSite::StateMiniGame;
    EXPECT_EQ(level->checkNewTrophy(), 1);
    level->setState(LevelSite::StateWinLose);
    frames(*level, 400);
    ASSERT_EQ(level->state, LevelSite::StateNewTrophy);
    EXPECT_EQ(level->newTrophy, 1);
    ASSERT_TRUE(level->trophySprites[0]);
    EXPECT_FLOAT_EQ(level->trophySprites[0]->getWidth(), 40.0f);
    // Count, text and earned labels right after the trophy.
    EXPECT_EQ(level->trophySprites[0]->nextSibling, level->trophySprites[1].get());
    // An event of its own: the camp dims behind the trophy, and the earned words ride
    // on their ribbon, which starts above the screen with them.
    const QZ2::Sprite* shade = level->trophySprites[SceneGame::kTrophyShade].get();
    const QZ2::Sprite* banner = level->trophySprites[SceneGame::kTrophyBanner].get();
    ASSERT_TRUE(shade && banner);
    EXPECT_EQ(shade->nextSibling, level->trophySprites[0].get());
    EXPECT_EQ(banner->nextSibling, level->trophySprites[3].get());
    EXPECT_LT(banner->getY(), 0.0f);
    frames(*level, 160);
    EXPECT_GT(shade->alpha, 100);
    EXPECT_GT(banner->getY(), 0.0f);
    ASSERT_TRUE(level->godRays);
    frames(*level, 1000);
    EXPECT_FALSE(level->godRays);
    EXPECT_FALSE(level->trophySprites[0]);
    EXPECT_EQ(level->state, LevelSite::StateDayEndDialog);

    // A lost day earns nothing; the last day shows trophy 12 only once presented.
    level->funds = 100;
    EXPECT_EQ(level->checkNewTrophy(), 0);
    level->funds = 400;
    level->world = 7;
    level->day = 10;
    level->artifactsAtDayStart = 3; // no artifact trophy new today
    EXPECT_EQ(level->checkNewTrophy(), 0);
    player->sawFinalTrophy = true;
    EXPECT_EQ(level->checkNewTrophy(), 12);
}

// The last day counts artifacts like any other: a trophy the day's finds newly earn
// is the one celebrated, not lost, nor hidden behind the final trophy won before.
TEST_F(DayEnd, TheLastDayCelebratesATrophyItsFindsNewlyEarn)
{
    struct Case {
        int artifactsAtStart;
        bool finalSeen;
        int trophy;
    };
    const Case cases[] = {
        {1, false, 1},  // first win of the last day: the new artifact trophy
        {1, true, 1},   // a replay: still the new one
        {3, true, 12},  // a replay with no new finds' trophy: the final one
        {3, false, 0},  // the final trophy waits for the trophy room
    };
    KavrinPlayer* player = makePlayer(7, 10);
    player->levels[6][9].artifacts = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.artifactsAtStart) + (c.finalSeen ? " seen" : " unseen"));
        SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
        level->world = 7;
        level->day = 10;
        level->goal = 300;
        level->funds = 400;
        level->state = LevelSite::StateMiniGame;
        level->artifactsAtDayStart = c.artifactsAtStart;
        player->sawFinalTrophy = c.finalSeen;
        EXPECT_EQ(level->checkNewTrophy(), c.trophy);
    }
}

TEST_F(DayEnd, WinningTheLastDayOfWorldOneOpensWorldTwoAndAddsARow)
{
    KavrinPlayer* player = makePlayer(1, 4);
    QZ2::createInstance<QZ2::HighScoreManager>();
    SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL1_4"));
    level->goal = 300;
    level->expertMark = 700;
    level->funds = 450;
    level->artifactsFoundToday = 2;
    level->state = LevelSite::StateMiniGame;
    level->recordDayResult();

    EXPECT_EQ(player->level(1, 4), (KavrinPlayer::LevelRecord{450, 700, 2}));
    EXPECT_EQ(player->level(2, 1), (KavrinPlayer::LevelRecord{0, 10000, 0}));
    QZ2::HighScoreTable* table = QZ2::HighScoreManager::instance->tables.find("default");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->entries.size(), 1);
    auto* row = static_cast<KavrinScoreEntry*>(table->entries[0].get());
    EXPECT_EQ(row->score, player->totalEarned());
    EXPECT_EQ(row->extra, "Greece Day 4");
    EXPECT_TRUE(std::filesystem::exists(QZ2::PlayerManager::instance->getPlayerListPath() + ".!") ||
                std::filesystem::exists(QZ2::PlayerManager::instance->getPlayerListPath()));

    // A lower total later keeps the best and adds no row.
    level->funds = 350;
    level->recordDayResult();
    EXPECT_EQ(player->level(1, 4).total, 450);
    EXPECT_EQ(table->entries.size(), 1);

    // A lost day records nothing.
    level->funds = 299;
    player->levels[0][3].total = 0;
    level->recordDayResult();
    EXPECT_EQ(player->level(1, 4).total, 0);
}

TEST_F(DayEnd, TheDaysRowIsOnDiskAsSoonAsTheResultIs)
{
    makePlayer(1, 1);
    QZ2::createInstance<QZ2::HighScoreManager>();
    SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL1_1"));
    level->goal = 100;
    level->funds = 250;
    level->state = LevelSite::StateMiniGame;
    level->recordDayResult();

    // What a start after a crash reads: no clean exit has saved anything since.
    SmartPtr<QZ2::HighScoreManager> after(new QZ2::HighScoreManager());
    after->scramble = QZ2::HighScoreManager::instance->scramble;
    after->version = QZ2::HighScoreManager::instance->version;
    after->load();
    QZ2::HighScoreTable* table = after->tables.find("default");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->entries.size(), 1);
    EXPECT_EQ(table->entries[0]->score, 250);
}

TEST_F(DayEnd, TheLastWorldOpensNothingPastIt)
{
    KavrinPlayer* player = makePlayer(7, 10);
    SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL7_10"));
    level->goal = 100;
    level->funds = 200;
    level->state = LevelSite::StateMiniGame;
    level->recordDayResult();
    EXPECT_EQ(player->level(7, 10).total, 200);
    EXPECT_EQ(player->findLevel(8, 1), nullptr);
}

// The "A new trophy!" ribbon settles above the trophy, whatever its shape: a tall
// trophy's top was hidden under it (the ribbon was placed by the trophy's width).
TEST_F(DayEnd, TheNewTrophyRibbonSettlesAboveTheTrophy)
{
    makePlayer(2, 1);
    for (const int n : {1, 2}) {
        SCOPED_TRACE(n);
        SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
        level->state = LevelSite::StateNewTrophy;
        level->newTrophy = n;
        level->showTrophy();
        // The trophy and its words have arrived and stand still.
        frames(*level, 400);
        const QZ2::Sprite* trophy = level->trophySprites[0].get();
        const QZ2::Sprite* banner = level->trophySprites[SceneGame::kTrophyBanner].get();
        const QZ2::Sprite* words = level->trophySprites[3].get();
        ASSERT_TRUE(trophy && banner && words);
        ASSERT_TRUE(level->godRays);
        const float trophyTop = trophy->getY() - trophy->getHeight() / 2;
        EXPECT_FLOAT_EQ(trophy->getY(), 250.0f);
        EXPECT_LE(banner->getY() + banner->getHeight(), trophyTop);
        EXPECT_GE(banner->getY(), 0.0f);
        // The words still ride on their ribbon.
        EXPECT_GE(words->getY(), banner->getY());
        EXPECT_LE(words->getY(), banner->getY() + banner->getHeight());
    }
}

// The trophy's caption stands on a wooden panel of its own (the finds board's wood
// and rim), not bare on the dimmed camp; the panel comes and goes with the words.
TEST_F(DayEnd, TheNewTrophysCaptionStandsOnAPanel)
{
    makePlayer(2, 1);
    QZ2::BasicProperties::instance->setString("TEXT_TROPHY_ARTIFACTS", "Artifacts found");
    SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
    level->state = LevelSite::StateNewTrophy;
    level->newTrophy = 1;
    level->showTrophy();
    frames(*level, 400); // arrived, before the fade
    const QZ2::Sprite* words = level->trophySprites[2].get();
    ASSERT_NE(words, nullptr);
    // Held, as the fade ends by cutting them off the scene.
    std::vector<SmartPtr<QZ2::Sprite>> panel;
    for (QZ2::GameNode* node = level->firstChild; node; node = node->nextSibling)
        if (node->name == "TROPHY_CAPTION_PANEL" && node->visible)
            panel.emplace_back(static_cast<QZ2::Sprite*>(node));
    ASSERT_EQ(panel.size(), 2u) << "a rim and its wood";
    const QZ2::Sprite& wood = *panel[1];
    EXPECT_EQ(wood.colour, 0x4A2E14u);
    EXPECT_EQ(panel[0]->colour, 0xC08A3Eu);
    // Round the words' line, drawn under them.
    const float wordsTop = words->getY();
    const float wordsBottom = wordsTop + words->getHeight();
    EXPECT_LT(wood.getY(), wordsTop);
    EXPECT_GT(wood.getY() + wood.getHeight(), wordsBottom - 1);
    const float half = static_cast<const QZ2::Label*>(words)->measureText(QZ2::UTF8String("Artifacts found"), -1) / 2;
    EXPECT_LT(wood.getX(), 400.0f - half - 8.0f);
    EXPECT_GT(wood.getX() + wood.getWidth(), 400.0f + half + 8.0f);
    EXPECT_NEAR(wood.getX() + wood.getWidth() / 2, 400.0f, 1.0f) << "centred under the trophy as the words are";
    bool under = false;
    for (const QZ2::GameNode* node = &wood; node; node = node->nextSibling)
        under = under || node == words;
    EXPECT_TRUE(under) << "the panel drawn before the words";
    EXPECT_EQ(wood.alpha, words->alpha);
    frames(*level, 600); // faded with the rest
    EXPECT_TRUE(wood.alpha < 255 || wood.obsolete);
}

TEST_F(DayEnd, ASceneGoneMidSequenceLeavesNothingHeld)
{
    KavrinPlayer* player = makePlayer(2, 1);
    player->tutorialSeen[16] = false;
    SmartPtr<QZ2::Sprite> whistle;
    SmartPtr<QZ2::Sprite> trophy;
    SmartPtr<QZ2::Sprite> popup;
    {
        SmartPtr<RecordingLevel> level = makeCamp<RecordingLevel>();
        level->state = LevelSite::StatePlaying;
        level->setState(LevelSite::StateTimeUp);
        level->newTrophy = 1;
        level->showTrophy();
        frames(*level, 320);
        level->showTutorial(16, true);
        frames(*level, 48);
        whistle = level->whistleSprites[0];
        trophy = level->trophySprites[0];
        popup = level->tutorial;
        ASSERT_TRUE(whistle && trophy && popup);
        ASSERT_TRUE(level->godRays);
        manager->currentScene = nullptr;
    }
    animRoot->removeChildren();
    QZ2::purgeModifiers(animRoot);
    // Only this test's own references remain.
    EXPECT_EQ(whistle->refCount(), 1);
    EXPECT_EQ(trophy->refCount(), 1);
    EXPECT_EQ(popup->refCount(), 1);
}

} // namespace
