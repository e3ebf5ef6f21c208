// The tutorial popup: which steps it shows and refuses, its fades and successors,
// the pause of a context step, the input gate by expected action, and the day
// starts' context steps.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <string>

#include "CampFixture.h"
#include "CrewTestSupport.h"
#include "HoleTestSupport.h"
#include "framework/app/PlayerManager.h"
#include "framework/platform/Registry.h"
#include "framework/scene/ModifierDelay.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/Tutorial.h"
#include "framework/gui/Label.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/Hannah.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "game/objects/SiteSupport.h"
#include "host/Registry.h"

namespace {

using QZ2::SmartPtr;
using kv::test::dayOf;

class TutorialTest : public kv::test::CampTest {
protected:
    // The camp at play with `survey` waiting for Lucy, and the note's cell as the game
    // draws it, made before its first show.
    static Tutorial* surveyNote(SceneGame& level, KavrinHole& survey)
    {
        level.state = LevelSite::StatePlaying;
        survey.holeState = KavrinHole::Survey;
        level.tutorial = new Tutorial(&level);
        level.tutorial->addRef();
        level.tutorial->setSize(368, 248);
        return level.tutorial;
    }
    // Step 21's note shown over that camp, its arrow's tip on the hole to survey; its paper.
    // The camp's first worker shown alone, a 40 x 90 figure with the middle of his
    // top at (middle, top) on the screen; his face's box.
    static QZ2::RectF showFigure(SceneGame& level, float middle, float top)
    {
        for (KavrinWorker* worker : level.workers)
            worker->setVisible(false);
        KavrinWorker* figure = level.workers[0];
        figure->setVisible(true);
        figure->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::TopLeft));
        figure->setScaleX(1.0f);
        figure->setScaleY(1.0f);
        figure->setSize(40, 90);
        const auto origin = figure->parent->globalToLocal(middle - 20, top);
        figure->setPosition(origin.x, origin.y);
        return site::headBox(*figure);
    }

    // Nobody in the camp, nor a meter or a balloon: the note's own place is free.
    static void hideCamp(SceneGame& level)
    {
        for (KavrinWorker* worker : level.workers)
            worker->setVisible(false);
        for (QZ2::Sprite* figure : {static_cast<QZ2::Sprite*>(level.lucy), static_cast<QZ2::Sprite*>(level.hannah)})
            if (figure)
                figure->setVisible(false);
        for (int n = 1; n <= 8; ++n)
            if (KavrinHole* hole = level.getHole(n, false)) {
                if (hole->meter)
                    hole->meter->setVisible(false);
                if (hole->balloon)
                    hole->balloon->setVisible(false);
            }
    }
    // A camp of Egypt's fourth day, where the band note first comes up, with its data
    // placing the note over the wait row and every figure hidden for the test to
    // show its own.
    SmartPtr<SceneGame> bandCamp(int diggers, int holes)
    {
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        c.setString("TUTORIAL_CONTEXT_4_ARROW", "S");
        c.setInt("TUTORIAL_CONTEXT_4_X", 236);
        c.setInt("TUTORIAL_CONTEXT_4_Y", 236);
        kv::test::CampOptions options = dayOf("LEVEL2_4");
        options.diggersMale = diggers;
        options.holes = holes;
        SmartPtr<SceneGame> level = makeCamp(options);
        level->state = LevelSite::StatePlaying;
        hideCamp(*level);
        return level;
    }
    // Shows the sprite with its top left corner at (left, top) on the screen, unscaled.
    static void placeAt(QZ2::Sprite& sprite, float left, float top, float width, float height)
    {
        sprite.setVisible(true);
        sprite.setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::TopLeft));
        sprite.setScaleX(1.0f);
        sprite.setScaleY(1.0f);
        sprite.setSize(width, height);
        const auto origin = sprite.parent->globalToLocal(left, top);
        sprite.setPosition(origin.x, origin.y);
    }
    // The meters of HOLE3 and HOLE4, shown where the day draws the lower holes' meters,
    // just over the crew's wait row.
    static std::vector<QZ2::RectF> showLowerMeters(SceneGame& level)
    {
        const std::vector<QZ2::RectF> meters{{238, 456, 176, 24}, {428, 456, 176, 24}};
        std::vector<QZ2::RectF> shown;
        for (int n = 0; n < 2; ++n)
            if (KavrinHole* hole = level.getHole(n + 3, false); hole && hole->meter) {
                placeAt(*hole->meter, meters[size_t(n)].x, meters[size_t(n)].y, meters[size_t(n)].width,
                        meters[size_t(n)].height);
                shown.push_back(meters[size_t(n)]);
            }
        return shown;
    }
    // Shows the band note at the game's size of its paper.
    static bool showBandNote(SceneGame& level)
    {
        level.tutorial = new Tutorial(&level);
        level.tutorial->addRef();
        level.tutorial->setSize(368, 248);
        return level.tutorial->show(19);
    }
    static QZ2::RectF surveyPaper(SceneGame& level, KavrinHole& survey)
    {
        Tutorial* note = surveyNote(level, survey);
        EXPECT_TRUE(note->show(21));
        const auto tip = note->arrowTip();
        EXPECT_TRUE(tip && survey.hitRect().contains(tip->x, tip->y)) << (tip ? tip->x : -1) << "," << (tip ? tip->y : -1);
        const std::vector<QZ2::RectF> area = note->coveredArea();
        return area.empty() ? QZ2::RectF{} : area.front();
    }
    void SetUp() override
    {
        CampTest::SetUp();
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        c.setInt("TUTORIAL_TIME_FADE", 100);
        c.setString("GAME_ID", "KAVRINTUTORIALTEST");
        for (int s = 0; s < Tutorial::kSteps; ++s) {
            const std::string base = s < 16 ? "TUTORIAL_INTRO_" + std::to_string(s + 1)
                                            : "TUTORIAL_CONTEXT_" + std::to_string(s - 15);
            c.setInt(base + "_X", 10 * s);
            c.setInt(base + "_Y", 5 * s);
            c.setString(base + "_ARROW", s % 2 ? "X" : "E");
        }
        c.setString("TEXT_TUTORIAL_INTRO_1", "Welcome");
        c.setString("TEXT_TUTORIAL_CONTEXT_4", "A new day");
        QZ2::PlayerManager::createInstance("1.0");
        player = new KavrinPlayer(std::string("Ann"));
        QZ2::PlayerManager::instance->addPlayer(player);
        QZ2::PlayerManager::instance->selectPlayer("Ann");
        player->tutorialOn = true;
    }

    void TearDown() override
    {
        QZ2::releaseInstance<QZ2::PlayerManager>();
        std::error_code ignored;
        std::filesystem::remove_all(kv::host::registryKeyFolder(QZ2::getGameRegistryKey()), ignored);
        CampTest::TearDown();
    }

    // The popup of a first-day camp showing the step, faded in.
    SmartPtr<SceneGame> campShowing(int step, const std::string& levelName = "LEVEL1_1")
    {
        SmartPtr<SceneGame> level = makeCamp(dayOf(levelName));
        level->state = LevelSite::StatePlaying;
        level->showTutorial(step, true);
        frames(*level, 160);
        return level;
    }

    KavrinItem* item(SceneGame& level, const char* table, const char* name)
    {
        QZ2::Sprite* found = level.findComponent(table);
        return found ? dynamic_cast<KavrinItem*>(found->findChild(name, false)) : nullptr;
    }

    KavrinPlayer* player = nullptr;
};

TEST_F(TutorialTest, ActionsStartFromTheTableWithNoStepAtTwelve)
{
    const int expected[Tutorial::kSteps] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    for (int s = 0; s < Tutorial::kSteps; ++s)
        EXPECT_EQ(Tutorial::initialAction(s), expected[s]) << s;
}

TEST_F(TutorialTest, AStepFadesInAtItsPlaceWithItsTextAndArrow)
{
    SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL1_1"));
    level->showTutorial(0, true);
    Tutorial* popup = level->tutorial;
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->popupStatus, Tutorial::FadingIn);
    EXPECT_TRUE(popup->gating);
    EXPECT_TRUE(level->isTutorialGating());
    EXPECT_EQ(popup->nextSibling, level->findComponent("Menu_Button"));
    EXPECT_FLOAT_EQ(popup->getX(), 0.0f);
    EXPECT_TRUE(popup->arrowShown);
    EXPECT_FLOAT_EQ(popup->arrow->getWidth(), 14.0f);
    EXPECT_EQ(popup->textLabel->getText(), "Welcome");
    frames(*level, 160);
    EXPECT_EQ(popup->popupStatus, Tutorial::Shown);
    EXPECT_EQ(popup->alpha, 255);
    EXPECT_EQ(level->pendingTutorialStep(), 0);

    // A click on it closes it; its fade-out shows the next step.
    EXPECT_TRUE(popup->onClicked());
    EXPECT_EQ(popup->popupStatus, Tutorial::FadingOut);
    frames(*level, 160);
    EXPECT_EQ(popup->step, 1);
    EXPECT_EQ(popup->popupStatus, Tutorial::FadingIn);
    EXPECT_FALSE(popup->arrow->visible);
    EXPECT_FLOAT_EQ(popup->getX(), 10.0f);
}

// Score pop-ups and a shown note: a new pop-up starts where it rises clear of the
// note's paper, one already rising steps aside when a note comes up over its way,
// and the note is drawn over them all.
TEST_F(TutorialTest, ScorePopupsKeepClearOfANoteAndGoUnderIt)
{
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    c.setInt("SCORE_ARTIFACT_IN_CRATE_BRONZE_MIN", 100);
    c.setInt("SCORE_ARTIFACT_IN_CRATE_BRONZE_MAX", 100);
    c.setString("TEXT_SCORE_ARTIFACT_IN_CRATE_BRONZE", "Bronze find");
    c.setInt("TUTORIAL_INTRO_2_X", 216);
    c.setInt("TUTORIAL_INTRO_2_Y", 120);
    SmartPtr<SceneGame> level = campShowing(0);
    Tutorial* note = level->tutorial;
    ASSERT_TRUE(note);
    // The note's cell as the game draws it.
    note->setSize(368, 248);
    const auto paperMet = [&level, note](int n) {
        const std::vector<QZ2::RectF> covered = note->coveredArea();
        if (covered.empty())
            return false;
        const QZ2::RectF& paper = covered.front();
        QZ2::Label& label = *level->scorePopupLabels[n];
        const float width = std::max(label.getWidth(), label.measureText(QZ2::UTF8String(label.getText()), -1));
        const auto at = label.parent->localToGlobal(label.getX(), label.getY());
        return at.x - width / 2 < paper.x + paper.width && paper.x < at.x + width / 2 && at.y - 100 < paper.y + paper.height &&
               paper.y < at.y + label.getHeight();
    };
    // Before the next note: a pop-up meant to start at the paper's foot, with nothing of
    // the camp under the note's place to move it.
    for (int n = 1; n <= 8; ++n)
        if (KavrinHole* hole = level->getHole(n, true)) {
            hole->setVisible(false);
            if (hole->balloon)
                hole->balloon->setVisible(false);
            if (hole->meter)
                hole->meter->setVisible(false);
        }
    level->scorePopupLabels.clear();
    note->setPosition(0, 400); // out of the way for now
    level->cratePoints[0] = {360.0f, 320.0f};
    level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
    ASSERT_EQ(level->scorePopupLabels.size(), 2u);
    frames(*level, 100);
    // The next note comes up over its way.
    EXPECT_TRUE(note->onClicked());
    frames(*level, 110);
    ASSERT_EQ(note->step, 1);
    ASSERT_NE(note->popupStatus, Tutorial::Hidden);
    EXPECT_FALSE(paperMet(0));
    EXPECT_FALSE(paperMet(1));
    // A new one at the same spot starts clear of it too.
    level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
    ASSERT_EQ(level->scorePopupLabels.size(), 4u);
    EXPECT_FALSE(paperMet(2));
    EXPECT_FALSE(paperMet(3));
    // All four are drawn before the note, in its list.
    for (int n = 0; n < 4; ++n) {
        QZ2::GameNode* label = level->scorePopupLabels[n].get();
        ASSERT_EQ(label->parent, note->parent) << n;
        bool noteLater = false;
        for (QZ2::GameNode* after = label->nextSibling; after; after = after->nextSibling)
            noteLater = noteLater || after == note;
        EXPECT_TRUE(noteLater) << n;
    }
}

TEST_F(TutorialTest, RefusedRequestsAreNotMarkedSeen)
{
    // A context step while an introduction step gates.
    SmartPtr<SceneGame> level = campShowing(0);
    level->showTutorial(19, true);
    EXPECT_EQ(level->tutorial->step, 0);
    EXPECT_FALSE(player->tutorialSeen[19]);

    // Any step while the popup fades.
    level->tutorial->hide();
    EXPECT_FALSE(level->tutorial->show(3));
    EXPECT_EQ(level->tutorial->step, 0);

    // Introduction steps without the tutorial.
    player->tutorialOn = false;
    SmartPtr<SceneGame> other = makeCamp(dayOf("LEVEL1_1"));
    other->showTutorial(2, true);
    EXPECT_EQ(other->tutorial->popupStatus, Tutorial::Hidden);
    EXPECT_FALSE(other->isTutorialGating());
}

TEST_F(TutorialTest, StepFifteenCountsTheWholeIntroductionSeen)
{
    player->tutorialAsked = false;
    SmartPtr<SceneGame> level = campShowing(15);
    for (int s = 0; s < 16; ++s)
        EXPECT_TRUE(player->tutorialSeen[s]) << s;
    EXPECT_TRUE(player->tutorialAsked);
    EXPECT_EQ(level->pendingTutorialStep(), -1);
    // Action 17: any click releases the gate, the action stays.
    EXPECT_TRUE(level->tutorialAllowsClick(nullptr));
    EXPECT_FALSE(level->isTutorialGating());
    EXPECT_EQ(level->tutorial->expectedAction, 17);
}

TEST_F(TutorialTest, AContextStepHoldsTheSceneUntilTheClick)
{
    SmartPtr<SceneGame> level = campShowing(16);
    Tutorial* popup = level->tutorial;
    ASSERT_EQ(popup->popupStatus, Tutorial::Shown);
    EXPECT_TRUE(player->tutorialSeen[16]);
    EXPECT_TRUE(level->getContainer()->paused);
    auto* timer = new QZ2::ModifierDelay(1000);
    QZ2::Modifier::addChild(timer, level->getContainer());
    QZ2::tickModifiers(animRoot, 100);
    EXPECT_EQ(timer->remaining, 1000);
    // Objects do not glow and workers stay put under a context step.
    EXPECT_FALSE(level->tutorialAllowsTarget(level->getHole(1, false)));
    EXPECT_FALSE(level->tutorialAllowsPickUp());

    EXPECT_TRUE(popup->onClicked());
    EXPECT_FALSE(level->getContainer()->paused);
    EXPECT_EQ(popup->expectedAction, 18);
    frames(*level, 160);
    EXPECT_EQ(popup->popupStatus, Tutorial::Hidden);
    EXPECT_FALSE(popup->visible);
    EXPECT_FALSE(level->isTutorialGating());
    EXPECT_LT(timer->remaining, 1000);
}

TEST_F(TutorialTest, ClicksOnTheCampNeverLockAContextPopup)
{
    // The two-item step (action 19) and the last context step (action 23): a player
    // busy in the camp first still closes the popup with its own click.
    for (int step : {17, 21}) {
        SCOPED_TRACE(step);
        player->tutorialSeen[step] = false;
        SmartPtr<SceneGame> level = campShowing(step);
        Tutorial* popup = level->tutorial;
        ASSERT_EQ(popup->popupStatus, Tutorial::Shown);
        auto* bin = dynamic_cast<ClickObject*>(level->findComponent("ITEM_BIN_COOKIE"));
        ASSERT_TRUE(bin);
        ClickObject* targets[] = {level->getHole(1, false), bin};
        for (int n = 0; n < 8; ++n) {
            level->getContainer()->paused = true;
            EXPECT_TRUE(level->tutorialAllowsClick(targets[n % 2]));
            EXPECT_FALSE(level->getContainer()->paused);
        }
        EXPECT_TRUE(level->isTutorialGating());
        EXPECT_TRUE(popup->onClicked());
        frames(*level, 160);
        EXPECT_EQ(popup->popupStatus, Tutorial::Hidden);
        EXPECT_FALSE(level->isTutorialGating());
        EXPECT_TRUE(level->tutorialAllowsClick(level->getHole(1, false)));
    }
}

// A note of the introduction takes only its own click: the camp's clicks meanwhile are
// refused (the flagged hole the second note points at is not surveyed ahead of the step
// that asks for it), and the popup's own click still closes it.
TEST_F(TutorialTest, ANoteOfTheIntroductionTakesOnlyItsOwnClick)
{
    for (int step : {0, 1, 2, 8, 12, 13}) {
        SCOPED_TRACE(step);
        player->tutorialSeen[step] = false;
        SmartPtr<SceneGame> level = campShowing(step);
        Tutorial* popup = level->tutorial;
        ASSERT_EQ(popup->popupStatus, Tutorial::Shown);
        const int action = popup->expectedAction;
        KavrinHole* flagged = level->getHole(1, false);
        flagged->holeState = KavrinHole::Survey;
        EXPECT_FALSE(level->tutorialAllowsClick(flagged)) << "the camp's click is refused";
        ASSERT_TRUE(level->clickHandler);
        EXPECT_FALSE(level->clickHandler->handleClick(flagged));
        EXPECT_FALSE(level->lucy->currentHole) << "Lucy stays";
        EXPECT_EQ(popup->expectedAction, action);
        EXPECT_TRUE(popup->onClicked()) << "and the popup's own click still closes it";
        EXPECT_EQ(popup->popupStatus, Tutorial::FadingOut);
    }
}

struct GateCase {
    const char* what;
    int action;
    const char* target; // "popup", "HOLE1", "HOLE1 survey", or an item name
    bool carriesSifter;
    bool passes;
    bool closes;
};

TEST_F(TutorialTest, TheGateLetsThroughWhatTheActionAsks)
{
    const GateCase cases[] = {
        {"any click", 1, "popup", false, true, false},
        {"a hole to survey", 5, "HOLE1 survey", false, true, false},
        {"a hole not to survey", 5, "HOLE1", false, false, false},
        {"an apple with empty hands", 7, "ITEM_APPLE2", false, true, true},
        {"an apple while carrying", 7, "ITEM_APPLE", true, false, false},
        {"a sandwich", 7, "ITEM_SANDWICH", false, false, false},
        {"a sifter", 11, "ITEM_SIFTER", false, true, false},
        {"a second sifter", 11, "ITEM_SIFTER", true, false, false},
        {"a brush beside a sifter", 11, "ITEM_BRUSH", true, true, false},
        {"a brush closes at twelve", 12, "ITEM_BRUSH", false, true, true},
        {"the popup at twelve", 12, "popup", false, false, false},
        {"no such action", 12 + 90, "popup", false, false, false},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.what);
        SmartPtr<SceneGame> level = campShowing(0);
        Tutorial* popup = level->tutorial;
        ASSERT_EQ(popup->popupStatus, Tutorial::Shown);
        popup->expectedAction = c.action;
        KavrinItem* sifter = item(*level, "TABLE_HANNAH", "ITEM_SIFTER");
        if (c.carriesSifter)
            level->hannah->carriedItems[0] = sifter;
        ClickObject* target = nullptr;
        const std::string name = c.target;
        if (name.rfind("HOLE1", 0) == 0) {
            KavrinHole* hole = level->getHole(1, false);
            hole->holeState = name == "HOLE1 survey" ? KavrinHole::Survey : KavrinHole::Active;
            target = hole;
        } else if (name != "popup") {
            target = item(*level, name.rfind("ITEM_APPLE", 0) == 0 || name == "ITEM_SANDWICH" ? "TABLE_COOKIE"
                                                                                              : "TABLE_HANNAH",
                          c.target);
            ASSERT_TRUE(target);
        }
        EXPECT_EQ(level->tutorialAllowsClick(target), c.passes);
        EXPECT_EQ(popup->expectedAction, c.passes ? c.action + 1 : c.action);
        EXPECT_EQ(popup->popupStatus, c.closes ? Tutorial::FadingOut : Tutorial::Shown);
        level->hannah->carriedItems[0] = nullptr;
    }
}

TEST_F(TutorialTest, NothingPassesWhileThePopupFades)
{
    SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL1_1"));
    level->showTutorial(0, true);
    EXPECT_FALSE(level->tutorialAllowsClick(nullptr));
    EXPECT_FALSE(level->tutorialAllowsPickUp());
    // Without a popup every click passes.
    SmartPtr<SceneGame> plain = makeCamp(dayOf("LEVEL1_1"));
    EXPECT_TRUE(plain->tutorialAllowsClick(nullptr));
    EXPECT_TRUE(plain->tutorialAllowsTarget(plain->getHole(1, false)));
}

TEST_F(TutorialTest, ADayStartExplainsItsStepOnce)
{
    player->levels[0][0] = {300, 10000, 1};
    player->levels[0][1] = {300, 10000, 1};
    player->levels[0][2] = {0, 10000, 0};
    kv::test::CampOptions day = dayOf("LEVEL1_3");
    day.variables = {{"num_digger_colors", "2"}};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SmartPtr<SceneGame> level = makeCamp(day);
        level->state = LevelSite::StatePlaying;
        level->onStageStartClosed();
        if (round == 0) {
            ASSERT_TRUE(level->tutorial);
            EXPECT_EQ(level->tutorial->step, 19);
            EXPECT_TRUE(player->tutorialSeen[19]);
        } else {
            EXPECT_TRUE(!level->tutorial || level->tutorial->step != 19);
        }
    }
}

// A day-start note comes on the first day that makes it true: the band pair's not on
// a day of one band, nor where no two diggers share a band; the survey's not while no
// hole waits for one, the rock's not without a rock; after one note the next follows.
TEST_F(TutorialTest, ADayStartNoteWaitsForADayThatMakesItTrue)
{
    for (int d = 0; d < 4; ++d)
        player->levels[0][size_t(d)] = {300, 10000, 1};
    player->levels[1][0] = {0, 10000, 0};
    player->tutorialSeen[18] = true;
    kv::test::CampOptions oneBand = dayOf("LEVEL1_2");
    oneBand.variables = {{"num_digger_colors", "1"}};
    SmartPtr<SceneGame> second = makeCamp(oneBand);
    second->state = LevelSite::StatePlaying;
    EXPECT_EQ(second->dayStartTutorialNote(), -1);
    second->onStageStartClosed();
    EXPECT_TRUE(!second->tutorial || second->tutorial->popupStatus == Tutorial::Hidden);
    EXPECT_FALSE(player->tutorialSeen[19]);

    // A day of two bands whose crew shares one: the pair's note, then the survey's.
    kv::test::CampOptions later = dayOf("LEVEL2_1");
    later.variables = {{"num_digger_colors", "2"}};
    SmartPtr<SceneGame> level = makeCamp(later);
    level->state = LevelSite::StatePlaying;
    auto* first = dynamic_cast<KavrinDigger*>(level->workers[0]);
    auto* other = dynamic_cast<KavrinDigger*>(level->workers[1]);
    ASSERT_TRUE(first && other);
    other->colour = first->colour;
    KavrinHole* survey = level->getHole(2, false);
    ASSERT_TRUE(survey);
    for (int n = 1; n <= 8; ++n)
        if (KavrinHole* hole = level->getHole(n, false))
            kv::test::setHoleSequence(*hole, "DDDB");
    survey->holeState = KavrinHole::Survey;
    level->onStageStartClosed();
    ASSERT_TRUE(level->tutorial);
    EXPECT_EQ(level->tutorial->step, 19);
    frames(*level, 160);
    EXPECT_TRUE(level->tutorial->onClicked());
    frames(*level, 160);
    EXPECT_EQ(level->tutorial->step, 21);
    EXPECT_NE(level->tutorial->popupStatus, Tutorial::Hidden);
    // No rock in the day's holes: the rock's note waits for a later day.
    frames(*level, 160);
    EXPECT_TRUE(level->tutorial->onClicked());
    frames(*level, 160);
    EXPECT_EQ(level->tutorial->popupStatus, Tutorial::Hidden);
    EXPECT_FALSE(player->tutorialSeen[20]);
    EXPECT_EQ(level->dayStartTutorialNote(), -1);
}

// The two-items note at Hannah standing in the crowd at the camp's foot: no arrow
// reaches her from a place that hides nothing, so the note stands clear without one
// and she glows until it goes.
TEST_F(TutorialTest, TheTwoItemsNoteWithNoClearPlaceLightsHannahUp)
{
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    c.setString("TUTORIAL_CONTEXT_2_ARROW", "N");
    c.setInt("TUTORIAL_CONTEXT_2_X", 236);
    c.setInt("TUTORIAL_CONTEXT_2_Y", 236);
    kv::test::CampOptions options = dayOf("LEVEL2_4");
    options.diggersMale = 4;
    options.holes = 4;
    SmartPtr<SceneGame> level = makeCamp(options);
    level->state = LevelSite::StatePlaying;
    hideCamp(*level);
    ASSERT_TRUE(level->hannah);
    const std::vector<QZ2::RectF> meters = showLowerMeters(*level);
    ASSERT_EQ(meters.size(), 2u);
    std::vector<QZ2::RectF> faces;
    placeAt(*level->hannah, 379, 486, 64, 95);
    faces.push_back(site::headBox(*level->hannah));
    const float lefts[] = {309, 434, 489, 544};
    for (std::size_t n = 0; n < 4; ++n) {
        placeAt(*level->workers[n], lefts[n], 486, 64, 95);
        faces.push_back(site::headBox(*level->workers[n]));
    }
    ASSERT_EQ(level->tutorialTargets(17).size(), 1u);
    level->tutorial = new Tutorial(level.get());
    level->tutorial->addRef();
    level->tutorial->setSize(368, 248);
    ASSERT_TRUE(level->tutorial->show(17));
    for (const QZ2::RectF& covered : level->tutorial->coveredArea()) {
        for (const QZ2::RectF& face : faces)
            EXPECT_FALSE(covered.intersects(face)) << covered.x << "," << covered.y << " over the face at " << face.x;
        for (const QZ2::RectF& meter : meters)
            EXPECT_FALSE(covered.intersects(meter)) << covered.x << "," << covered.y << " over the meter at " << meter.x;
    }
    if (!level->tutorial->arrowTip()) {
        EXPECT_TRUE(level->hannah->marked) << "she glows while the note shows";
        frames(*level, 160);
        ASSERT_TRUE(level->tutorial->onClicked());
        frames(*level, 160);
        EXPECT_FALSE(level->hannah->marked) << "and no longer once it goes";
    }
}

// The rock note points only at holes whose rock the player can see: a hole still
// waiting for its survey shows no meter, so its rock is no target.
TEST_F(TutorialTest, TheRockNotePointsOnlyAtASurveyedHoleWithARock)
{
    SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL2_1"));
    level->state = LevelSite::StatePlaying;
    KavrinHole* unsurveyed = level->getHole(1, false);
    KavrinHole* surveyed = level->getHole(2, false);
    ASSERT_TRUE(unsurveyed && surveyed);
    kv::test::setHoleSequence(*unsurveyed, "DRDB");
    kv::test::setHoleSequence(*surveyed, "DDRB");
    unsurveyed->holeState = KavrinHole::Survey;
    const std::vector<QZ2::RectF> targets = level->tutorialTargets(20);
    ASSERT_EQ(targets.size(), 1u);
    const QZ2::RectF ground = surveyed->hitRect();
    const auto corner = surveyed->parent->localToGlobal(ground.x, ground.y);
    EXPECT_FLOAT_EQ(targets[0].x, corner.x);
    EXPECT_FLOAT_EQ(targets[0].y, corner.y);
    // Once surveyed, the other hole's rock counts too.
    unsurveyed->holeState = KavrinHole::Active;
    EXPECT_EQ(level->tutorialTargets(20).size(), 2u);
}

// The note about Hannah's second job comes while she holds one thing and has no
// second one to fetch; not when her second errand is already on its way.
TEST_F(TutorialTest, TheSecondJobNoteNeedsAFreeHandWithNothingQueued)
{
    SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL2_1"));
    level->state = LevelSite::StatePlaying;
    ASSERT_TRUE(level->hannah);
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    KavrinItem* tool = item(*level, "TABLE_HANNAH", "ITEM_SIFTER");
    ASSERT_TRUE(apple && tool);
    for (KavrinHole* hole : {level->getHole(1, false), level->getHole(2, false)})
        if (hole)
            hole->holeState = KavrinHole::Survey; // no hole takes the apple now
    level->hannah->carriedItems[0] = apple;
    level->hannah->taskQueue.pushBack(tool);
    level->offerTutorial(16, apple);
    EXPECT_TRUE(!level->tutorial || level->tutorial->popupStatus == Tutorial::Hidden);
    EXPECT_FALSE(player->tutorialSeen[16]);

    level->hannah->taskQueue.clear();
    level->offerTutorial(16, apple);
    ASSERT_TRUE(level->tutorial);
    EXPECT_EQ(level->tutorial->step, 16);
    EXPECT_TRUE(player->tutorialSeen[16]);
    level->hannah->carriedItems[0] = nullptr;
}

// The last note of the introduction leaves with the click that lets the day run, and
// any note leaves when the day's play ends (the day's end stamps show on a clear camp).
TEST_F(TutorialTest, NotesLeaveWithTheLastClickAndAtTheDaysEnd)
{
    SmartPtr<SceneGame> last = campShowing(15);
    EXPECT_TRUE(last->tutorialAllowsClick(last->getHole(1, false)));
    EXPECT_FALSE(last->isTutorialGating());
    frames(*last, 160);
    EXPECT_EQ(last->tutorial->popupStatus, Tutorial::Hidden);
    EXPECT_FALSE(last->tutorial->visible);

    player->tutorialSeen[17] = false;
    SmartPtr<SceneGame> level = campShowing(17);
    ASSERT_EQ(level->tutorial->popupStatus, Tutorial::Shown);
    ASSERT_TRUE(level->getContainer()->paused);
    level->setState(LevelSite::StateTimeUp);
    EXPECT_FALSE(level->isTutorialGating());
    EXPECT_FALSE(level->getContainer()->paused);
    frames(*level, 160);
    EXPECT_EQ(level->tutorial->popupStatus, Tutorial::Hidden);
    EXPECT_FALSE(level->tutorial->visible);
    // Nor does a note come up once the play is over.
    player->tutorialSeen[16] = false;
    level->showTutorial(16, true);
    EXPECT_EQ(level->tutorial->popupStatus, Tutorial::Hidden);
    EXPECT_FALSE(player->tutorialSeen[16]);
}

// A note whose place in the data leaves its arrow off its target is moved so that the
// tip lies on it: the survey note on the hole that waits for Lucy.
TEST_F(TutorialTest, TheArrowIsAimedAtTheHoleToSurvey)
{
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    c.setString("TUTORIAL_CONTEXT_6_ARROW", "NW");
    c.setInt("TUTORIAL_CONTEXT_6_X", 0);
    c.setInt("TUTORIAL_CONTEXT_6_Y", 0);
    SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL2_1"));
    KavrinHole* survey = level->getHole(2, false);
    ASSERT_TRUE(survey);
    Tutorial* note = surveyNote(*level, *survey);
    ASSERT_TRUE(note->show(21));
    const auto tip = note->arrowTip();
    ASSERT_TRUE(tip);
    EXPECT_TRUE(survey->hitRect().contains(tip->x, tip->y)) << tip->x << "," << tip->y;
    // The note stays on the screen.
    const auto corner = note->localToGlobal(0, 0);
    EXPECT_GE(corner.x + Tutorial::kPaperMargin, 0.0f);
    EXPECT_LE(corner.x + 368 - Tutorial::kPaperMargin, 800.0f);
}

// A note placed (or aimed) against the screen's edge keeps a margin from it: its
// paper flush with the edge reads as cut off. The arrow still reaches its target.
TEST_F(TutorialTest, ANoteKeepsAMarginFromTheScreensEdges)
{
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    const struct {
        int x, y;
        const char* arrow;
    } cases[] = {{496, 100, "X"}, {520, 360, "X"}, {-70, -70, "X"}, {496, 100, "N"}};
    for (const auto& k : cases) {
        c.setInt("TUTORIAL_INTRO_11_X", k.x);
        c.setInt("TUTORIAL_INTRO_11_Y", k.y);
        c.setString("TUTORIAL_INTRO_11_ARROW", k.arrow);
        SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL1_1"));
        level->state = LevelSite::StatePlaying;
        level->tutorial = new Tutorial(level.get());
        level->tutorial->addRef();
        Tutorial* note = level->tutorial;
        note->setSize(368, 248);
        ASSERT_TRUE(note->show(10)) << k.x << "," << k.y;
        const std::string where = std::to_string(k.x) + "," + std::to_string(k.y) + " " + k.arrow;
        for (const QZ2::RectF& part : note->coveredArea()) {
            EXPECT_GE(part.x, Tutorial::kScreenMargin) << where;
            EXPECT_GE(part.y, Tutorial::kScreenMargin) << where;
            EXPECT_LE(part.x + part.width, 800.0f - Tutorial::kScreenMargin) << where;
            EXPECT_LE(part.y + part.height, 600.0f - Tutorial::kScreenMargin) << where;
        }
        if (std::string(k.arrow) != "X") {
            const auto tip = note->arrowTip();
            ASSERT_TRUE(tip) << where;
            bool onTarget = false;
            for (const QZ2::RectF& target : level->tutorialTargets(10))
                onTarget = onTarget || target.contains(tip->x, tip->y);
            EXPECT_TRUE(onTarget) << where << ": the tip at " << tip->x << "," << tip->y;
        }
    }
}

TEST_F(TutorialTest, ADiggerReachingAnArtifactUnderStepEightLeadsToStepNine)
{
    // While step 8 shows, its popup gives way and step 9 follows the fade-out; once
    // it is closed, the digger shows step 9 itself.
    addPictures(kv::test::crewPictures());
    kv::test::setCrewConstants();
    for (const bool popupShown : {true, false}) {
        SCOPED_TRACE(popupShown ? "step 8 showing" : "step 8 closed");
        SmartPtr<SceneGame> level = campShowing(8);
        ASSERT_EQ(level->pendingTutorialStep(), 8);
        if (!popupShown) {
            level->hideTutorialPopup();
            frames(*level, 160);
            ASSERT_TRUE(level->tutorial->step != 19 || level->tutorial->popupStatus == Tutorial::Hidden) << "the note went";
            ASSERT_EQ(level->pendingTutorialStep(), 8);
        }
        KavrinHole* hole = level->getHole(1, false);
        kv::test::setHoleSequence(*hole, "DB");
        KavrinWorker* digger = level->workers[0];
        level->setHeldWorker(digger);
        ASSERT_TRUE(level->placeHeldWorkerAtHole(hole));
        ASSERT_EQ(digger->activity, KavrinWorker::ActivityDigging);
        for (int t = 0; t < 3000 && digger->hole; t += 16)
            frames(*level, 16);
        ASSERT_EQ(digger->hole.get(), nullptr) << "the dirt is dug";
        EXPECT_TRUE(hole->isAtArtifact());
        EXPECT_EQ(level->tutorial->popupStatus, popupShown ? Tutorial::FadingOut : Tutorial::FadingIn);
        frames(*level, 320);
        EXPECT_EQ(level->tutorial->step, 9);
        EXPECT_EQ(level->tutorial->popupStatus, Tutorial::Shown);
    }
}

} // namespace

// A note placed by its data where its arrow reaches what it names moves off the dig
// meters when another place on the screen also reaches it: the player reads the note
// and still sees the meters it talks about.
TEST_F(TutorialTest, ANoteKeepsOffTheDigMetersWhereItCan)
{
    struct Place {
        const char* arrow;
        int x;
        int y;
    };
    // Each lays the paper over a meter of the camp's lower holes or of the hole itself.
    for (const Place place : {Place{"N", 0, 0}, Place{"S", 0, 0}, Place{"NW", 0, 0}, Place{"SE", 0, 0},
                              Place{"W", 0, 0}, Place{"E", 0, 0}, Place{"N", 300, 300}, Place{"S", 200, 100}}) {
        SCOPED_TRACE(std::string(place.arrow) + " " + std::to_string(place.x) + "," + std::to_string(place.y));
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        c.setString("TUTORIAL_CONTEXT_6_ARROW", place.arrow);
        c.setInt("TUTORIAL_CONTEXT_6_X", place.x);
        c.setInt("TUTORIAL_CONTEXT_6_Y", place.y);
        player->tutorialSeen.fill(false);
        SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL2_1"));
        KavrinHole* survey = level->getHole(2, false);
        ASSERT_TRUE(survey);
        for (int n = 1; n <= 8; ++n)
            if (KavrinHole* hole = level->getHole(n, false); hole && hole->meter)
                hole->meter->setVisible(true);
        const std::vector<QZ2::RectF> meters = level->meterBoxes();
        ASSERT_FALSE(meters.empty());
        const QZ2::RectF paper = surveyPaper(*level, *survey);
        for (const QZ2::RectF& meter : meters)
            EXPECT_FALSE(paper.intersects(meter))
                << "the note's paper " << paper.x << "," << paper.y << " " << paper.width << "x" << paper.height
                << " over the meter at " << meter.x << "," << meter.y;
    }
}

// A note is drawn over the camp, which it holds still while it shows: placed by its
// data over a figure's face, it moves off it where another place also reaches what
// it names; over his legs only, it keeps its place (he is still seen).
TEST_F(TutorialTest, ANoteKeepsOffTheFiguresFacesWhereItCan)
{
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    c.setString("TUTORIAL_CONTEXT_6_ARROW", "S");
    c.setInt("TUTORIAL_CONTEXT_6_X", 0);
    c.setInt("TUTORIAL_CONTEXT_6_Y", 0);
    // Where the note stands with nobody under it.
    QZ2::RectF free;
    {
        SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL2_1"));
        KavrinHole* survey = level->getHole(2, false);
        ASSERT_TRUE(survey);
        for (KavrinWorker* worker : level->workers)
            worker->setVisible(false);
        free = surveyPaper(*level, *survey);
    }
    // A 40 x 90 figure with his face under the paper's middle, then with only his feet
    // under its top.
    for (const bool faceUnder : {true, false}) {
        SCOPED_TRACE(faceUnder ? "face under the paper" : "feet under the paper");
        player->tutorialSeen.fill(false);
        SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL2_1"));
        KavrinHole* survey = level->getHole(2, false);
        ASSERT_TRUE(survey && !level->workers.empty());
        const QZ2::RectF face =
            showFigure(*level, free.x + free.width / 2, faceUnder ? free.y + free.height / 2 - 15 : free.y - 70);
        ASSERT_EQ(free.intersects(face), faceUnder);
        const QZ2::RectF paper = surveyPaper(*level, *survey);
        EXPECT_FALSE(paper.intersects(face)) << "the note's paper " << paper.x << "," << paper.y << " "
                                             << paper.width << "x" << paper.height;
        if (!faceUnder) {
            EXPECT_TRUE(paper.x == free.x && paper.y == free.y) << "kept its place";
        }
    }
}

// A note without an arrow points at nothing, so any place near its own serves: laid
// by its data over a figure's face or a dig meter, it moves the least way off them;
// over a figure's legs only, it keeps its place (he is still seen).
TEST_F(TutorialTest, ANoteWithoutAnArrowKeepsOffFacesAndMetersToo)
{
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    c.setString("TUTORIAL_CONTEXT_6_ARROW", "X");
    c.setInt("TUTORIAL_CONTEXT_6_X", 200);
    c.setInt("TUTORIAL_CONTEXT_6_Y", 150);
    const auto paperOf = [](SceneGame& level, KavrinHole& survey) {
        Tutorial* note = surveyNote(level, survey);
        EXPECT_TRUE(note->show(21));
        EXPECT_FALSE(note->arrow->visible);
        const std::vector<QZ2::RectF> area = note->coveredArea();
        return area.empty() ? QZ2::RectF{} : area.front();
    };
    QZ2::RectF free;
    {
        SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL2_1"));
        hideCamp(*level);
        free = paperOf(*level, *level->getHole(2, false));
    }
    ASSERT_GT(free.width, 0.0f);
    enum class Under { Face, Feet, Meter };
    for (const Under under : {Under::Face, Under::Feet, Under::Meter}) {
        SCOPED_TRACE(under == Under::Face ? "a face under the paper" : under == Under::Feet ? "feet under it" : "a meter under it");
        player->tutorialSeen.fill(false);
        SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL2_1"));
        KavrinHole* survey = level->getHole(2, false);
        ASSERT_TRUE(survey && !level->workers.empty() && survey->meter);
        hideCamp(*level);
        QZ2::RectF kept;
        if (under == Under::Meter) {
            QZ2::Sprite& meter = *survey->meter;
            meter.setVisible(true);
            const auto at = meter.parent->globalToLocal(free.x + 20, free.y + free.height / 2);
            meter.setPosition(at.x, at.y);
            const std::vector<QZ2::RectF> meters = level->meterBoxes();
            ASSERT_FALSE(meters.empty());
            kept = meters.front();
        } else {
            kept = showFigure(*level, free.x + free.width / 2,
                              under == Under::Face ? free.y + free.height / 2 - 15 : free.y - 70);
        }
        ASSERT_EQ(free.intersects(kept), under != Under::Feet);
        const QZ2::RectF paper = paperOf(*level, *survey);
        EXPECT_FALSE(paper.intersects(kept)) << "the note's paper " << paper.x << "," << paper.y;
        EXPECT_LT(std::abs(paper.x - free.x) + std::abs(paper.y - free.y), 250.0f) << "still near its own place";
        if (under == Under::Feet) {
            EXPECT_TRUE(paper.x == free.x && paper.y == free.y) << "kept its place";
        }
    }
}

// What a note hides stays hidden while the player reads it: laid by its data over the
// HUD's day plate, a hole's balloon, another hole or the bin, with or without an arrow,
// or with its arrow on a figure's head or another hole's meter, it moves to another
// place that leaves them in sight; an arrow still ends on what it names.
TEST_F(TutorialTest, ANoteLeavesTheHudBalloonsMetersAndHeadsInSightWhereItCan)
{
    enum class Under { Hud, Balloon, HeadUnderArrow, MeterUnderArrow, Hole, Bin };
    const struct {
        const char* arrow;
        int x, y;
        Under under;
    } cases[] = {{"X", 200, 150, Under::Hud},     {"X", 200, 150, Under::Balloon}, {"S", 0, 0, Under::Hud},
                 {"S", 0, 0, Under::Balloon},     {"S", 0, 0, Under::HeadUnderArrow}, {"S", 0, 0, Under::MeterUnderArrow},
                 {"X", 200, 150, Under::Hole},    {"S", 0, 0, Under::Hole},        {"S", 0, 0, Under::Bin}};
    // The note's paper and its arrow's square (empty without an arrow).
    const auto shown = [](SceneGame& level) {
        Tutorial* note = surveyNote(level, *level.getHole(2, false));
        EXPECT_TRUE(note->show(21));
        std::vector<QZ2::RectF> area = note->coveredArea();
        area.resize(2);
        return std::pair{area[0], area[1]};
    };
    for (const auto& k : cases) {
        const char* what = k.under == Under::Hud       ? "the HUD"
                           : k.under == Under::Balloon ? "a balloon"
                           : k.under == Under::HeadUnderArrow  ? "a head"
                           : k.under == Under::MeterUnderArrow ? "another hole's meter"
                           : k.under == Under::Hole            ? "another hole"
                                                               : "the bin";
        SCOPED_TRACE(std::string(k.arrow) + " over " + what);
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        c.setString("TUTORIAL_CONTEXT_6_ARROW", k.arrow);
        c.setInt("TUTORIAL_CONTEXT_6_X", k.x);
        c.setInt("TUTORIAL_CONTEXT_6_Y", k.y);
        player->tutorialSeen.fill(false);
        std::pair<QZ2::RectF, QZ2::RectF> free;
        {
            SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL2_1"));
            hideCamp(*level);
            free = shown(*level);
        }
        ASSERT_GT(free.first.width, 0.0f);
        player->tutorialSeen.fill(false);
        SmartPtr<SceneGame> level = makeCamp(dayOf("LEVEL2_1"));
        KavrinHole* survey = level->getHole(2, false);
        ASSERT_TRUE(survey && survey->balloon && !level->workers.empty());
        hideCamp(*level);
        QZ2::RectF kept;
        if (k.under == Under::Hud) {
            auto* plate = new QZ2::Sprite(free.first.x + 30, free.first.y + 10, 180, 70);
            plate->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::TopLeft));
            plate->name = "HUD_PLATE";
            level->addComponent(plate, true);
            const std::vector<QZ2::RectF> signs = level->hudSignBoxes();
            const auto found = std::find_if(signs.begin(), signs.end(), [](const QZ2::RectF& r) { return r.width == 180; });
            ASSERT_NE(found, signs.end());
            kept = *found;
        } else if (k.under == Under::Balloon) {
            QZ2::Sprite& balloon = *level->getHole(1, false)->balloon;
            balloon.setVisible(true);
            balloon.setSize(50, 50);
            const auto at = balloon.parent->globalToLocal(free.first.x + free.first.width - 40, free.first.y + 20);
            balloon.setPosition(at.x, at.y);
            const std::vector<QZ2::RectF> balloons = level->balloonBoxes();
            ASSERT_FALSE(balloons.empty());
            kept = balloons.front();
        } else if (k.under == Under::HeadUnderArrow) {
            kept = showFigure(*level, free.second.x + free.second.width / 2, free.second.y + 10);
        } else if (k.under == Under::Hole || k.under == Under::Bin) {
            QZ2::Sprite& ground = k.under == Under::Hole ? *level->getHole(1, false) : *level->findComponent("ITEM_BIN_COOKIE");
            const auto at = ground.parent->globalToLocal(free.first.x + 40, free.first.y + 30);
            ground.setPosition(at.x, at.y);
            const std::vector<QZ2::RectF> grounds = k.under == Under::Hole ? level->groundBoxes() : level->binBoxes();
            const auto found = std::find_if(grounds.begin(), grounds.end(),
                                            [&](const QZ2::RectF& r) { return r.intersects(free.first); });
            ASSERT_NE(found, grounds.end());
            kept = *found;
        } else {
            QZ2::Sprite& meter = *level->getHole(1, false)->meter;
            meter.setVisible(true);
            const auto at = meter.parent->globalToLocal(free.second.x - 20, free.second.y + 20);
            meter.setPosition(at.x, at.y);
            const std::vector<QZ2::RectF> meters = level->meterBoxes();
            ASSERT_EQ(meters.size(), 1u);
            kept = meters.front();
        }
        const bool underArrow = k.under == Under::HeadUnderArrow || k.under == Under::MeterUnderArrow;
        ASSERT_TRUE((underArrow ? free.second : free.first).intersects(kept));
        const auto [paper, arrowSquare] = shown(*level);
        if (k.under == Under::Hole || k.under == Under::Bin) {
            // The ground may show a sliver under the paper's edge; the arrow may cross it.
            const float across = std::min(paper.x + paper.width, kept.x + kept.width) - std::max(paper.x, kept.x);
            const float down = std::min(paper.y + paper.height, kept.y + kept.height) - std::max(paper.y, kept.y);
            EXPECT_TRUE(across <= 0 || down <= 0 || across * down * 10 <= kept.width * kept.height)
                << "the note's paper " << paper.x << "," << paper.y;
        } else {
            EXPECT_FALSE(paper.intersects(kept)) << "the note's paper " << paper.x << "," << paper.y;
            EXPECT_FALSE(arrowSquare.intersects(kept)) << "the arrow " << arrowSquare.x << "," << arrowSquare.y;
        }
        if (std::string(k.arrow) != "X") {
            const auto tip = level->tutorial->arrowTip();
            EXPECT_TRUE(tip && survey->hitRect().contains(tip->x, tip->y));
        }
    }
}

// The band note points at a digger of a row of them waiting at the camp's foot: its
// arrow ends on one of them but lies on no head (the band it talks about stays in
// sight), and its paper covers no face.
TEST_F(TutorialTest, AnArrowAtAFigureInARowLiesOnNoHead)
{
    SmartPtr<SceneGame> level = bandCamp(4, 2);
    std::vector<QZ2::RectF> faces;
    float middle = 340;
    for (KavrinWorker* worker : level->workers) {
        auto* digger = dynamic_cast<KavrinDigger*>(worker);
        ASSERT_TRUE(digger);
        digger->colour = 2;
        digger->setVisible(true);
        digger->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::TopLeft));
        digger->setScaleX(1.0f);
        digger->setScaleY(1.0f);
        digger->setSize(40, 90);
        const auto origin = digger->parent->globalToLocal(middle - 20, 470);
        digger->setPosition(origin.x, origin.y);
        faces.push_back(site::headBox(*digger));
        middle += 56;
    }
    const std::vector<QZ2::RectF> targets = level->tutorialTargets(19);
    ASSERT_EQ(targets.size(), 4u);
    ASSERT_TRUE(showBandNote(*level));
    const std::vector<QZ2::RectF> area = level->tutorial->coveredArea();
    ASSERT_EQ(area.size(), 2u);
    for (const QZ2::RectF& face : faces) {
        EXPECT_FALSE(area[0].intersects(face)) << "the paper at " << area[0].x << "," << area[0].y;
        EXPECT_FALSE(area[1].intersects(face)) << "the arrow at " << area[1].x << "," << area[1].y << " over the head at "
                                               << face.x << "," << face.y;
    }
    const auto tip = level->tutorial->arrowTip();
    ASSERT_TRUE(tip);
    EXPECT_TRUE(std::any_of(targets.begin(), targets.end(), [&tip](const QZ2::RectF& t) { return t.contains(tip->x, tip->y); }))
        << "the tip at " << tip->x << "," << tip->y;
}

// The band note on the day it first comes up: four holes open (the lower two with
// their meters just over the crew's wait row), five diggers waiting in that row at the
// screen's foot, two of them with one band. No arrow can reach one of the two from a
// place that hides nothing, so the note stands clear without one and the two glow
// until it goes.
TEST_F(TutorialTest, TheBandNoteOverACrowdedWaitRowShowsThePairByTheirGlow)
{
    SmartPtr<SceneGame> level = bandCamp(5, 4);
    const std::vector<QZ2::RectF> meters = showLowerMeters(*level);
    ASSERT_EQ(meters.size(), 2u);
    // The row: faces 32 x 38 from y 486, 55 to 70 px apart; the second and fourth share a band.
    ASSERT_EQ(level->workers.size(), 5u);
    const float lefts[] = {309, 379, 434, 489, 544};
    std::vector<QZ2::RectF> faces;
    std::vector<KavrinDigger*> pair;
    for (std::size_t n = 0; n < 5; ++n) {
        auto* digger = dynamic_cast<KavrinDigger*>(level->workers[n]);
        ASSERT_TRUE(digger);
        digger->colour = n == 1 || n == 3 ? 2 : int(n) + 3;
        placeAt(*digger, lefts[n], 486, 64, 95);
        faces.push_back(site::headBox(*digger));
        if (n == 1 || n == 3)
            pair.push_back(digger);
    }
    ASSERT_EQ(level->tutorialTargets(19).size(), 2u);
    ASSERT_TRUE(showBandNote(*level));
    const std::vector<QZ2::RectF> area = level->tutorial->coveredArea();
    ASSERT_FALSE(area.empty());
    for (const QZ2::RectF& covered : area) {
        for (const QZ2::RectF& face : faces)
            EXPECT_FALSE(covered.intersects(face)) << covered.x << "," << covered.y << " " << covered.width << "x"
                                                   << covered.height << " over the face at " << face.x << "," << face.y;
        for (const QZ2::RectF& meter : meters)
            EXPECT_FALSE(covered.intersects(meter)) << covered.x << "," << covered.y << " over the meter at " << meter.x;
    }
    if (const auto tip = level->tutorial->arrowTip()) {
        const auto targets = level->tutorialTargets(19);
        EXPECT_TRUE(std::any_of(targets.begin(), targets.end(), [&tip](const QZ2::RectF& t) { return t.contains(tip->x, tip->y); }));
    } else {
        for (KavrinDigger* digger : pair)
            EXPECT_TRUE(digger->marked) << "the pair glows while the note shows";
        for (std::size_t n : {0u, 2u, 4u})
            EXPECT_FALSE(level->workers[n]->marked);
        frames(*level, 160);
        ASSERT_TRUE(level->tutorial->onClicked());
        frames(*level, 160);
        ASSERT_TRUE(level->tutorial->step != 19 || level->tutorial->popupStatus == Tutorial::Hidden) << "the note went";
        for (KavrinDigger* digger : pair)
            EXPECT_FALSE(digger->marked) << "and no longer once it goes";
    }
}
