// The day's funds: the floor rule, the mark celebrations, the two-item bonus, the
// rising pop-ups and the funds texts filled from data formats.
#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CampFixture.h"
#include "LevelTestSupport.h"
#include "framework/render/FontBitmap.h"
#include "framework/resources/ResourceFont.h"
#include "framework/gui/Label.h"
#include "game/objects/Hannah.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinRequest.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "game/objects/SiteSupport.h"
#include "tests/support/MemoryFont.h"

namespace {

using QZ2::SmartPtr;

// A level that counts the mark celebrations and the funds each one saw.
class CountingLevel : public SceneGame {
public:
    using SceneGame::SceneGame;
    void onScoreThresholdPassed() override
    {
        ++passes;
        fundsAtPass = funds;
        SceneGame::onScoreThresholdPassed();
    }
    int passes = 0;
    int fundsAtPass = -1;
};

using Scoring = kv::test::LevelTest;

struct FloorCase {
    int before;
    int amount;
    int expected;
    int passes;
};

TEST_F(Scoring, FundsKeepPassedMarksAndNeverDropBelowZero)
{
    const FloorCase cases[] = {
        {10, -50, 0, 0},     // no mark passed: floored at 0
        {120, -50, 100, 0},  // the goal stays passed
        {210, -50, 200, 0},  // the expert mark stays passed
        {150, -30, 120, 0},  // above the goal a loss is kept
        {90, 20, 110, 1},    // the goal newly passed
        {90, 150, 240, 1},   // both marks in one jump: one celebration
        {100, 0, 100, 0},    // standing on the goal passes nothing
    };
    for (const FloorCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " + " + std::to_string(c.amount));
        SmartPtr<CountingLevel> level = makeLevel<CountingLevel>();
        level->goal = 100;
        level->expertMark = 200;
        level->funds = c.before;
        level->scoreAmounts[SceneGame::HIT_GNEAUGOOD] = c.amount;
        level->addScore(SceneGame::HIT_GNEAUGOOD, false, nullptr, -1);
        EXPECT_EQ(level->funds, c.expected);
        EXPECT_EQ(level->passes, c.passes);
    }
}

// A loss the floor holds back is shown as what the funds really lost, not as the
// kind's price.
TEST_F(Scoring, APopupShowsWhatTheFloorLetTheFundsLose)
{
    struct ShownCase {
        int before;
        int goal;
        int amount;
        const char* line;
    };
    const ShownCase cases[] = {
        {150, 100, -50, "-$50"}, // above every floor: the whole loss
        {20, 100, -50, "-$20"},  // floored at 0
        {120, 100, -50, "-$20"}, // the goal stays passed
        {230, 100, -50, "-$30"}, // the expert mark stays passed
        {100, 100, -50, ""},     // standing on the goal: nothing lost
        {0, 100, -50, ""},       // nothing to lose
        {10, 100, 40, "$40"},    // a gain is never held back
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " + " + std::to_string(c.amount));
        SmartPtr<SceneGame> level = makeLevel();
        level->goal = c.goal;
        level->expertMark = 200;
        level->funds = c.before;
        level->scoreAmounts[SceneGame::GNEAUGOOD_STEALS_ITEM] = c.amount;
        level->addScore(SceneGame::GNEAUGOOD_STEALS_ITEM, false, nullptr, -1);
        ASSERT_EQ(level->scorePopupLabels.size(), 2u);
        EXPECT_EQ(level->scorePopupLabels[0]->getText(), c.line);
    }
}

// A crate's amount is its data range plus the guide's effect per grade; whatever
// the range's ends, the sum stays in the int range.
TEST_F(Scoring, CrateAmountsAddTheGuideWithinTheIntRange)
{
    struct CrateCase {
        int kind;
        const char* grade;
        int low;
        int high;
        int guide;
        int expected;
    };
    const CrateCase cases[] = {
        {SceneGame::ARTIFACT_IN_CRATE_BRONZE, "BRONZE", 100, 100, 10, 110},
        {SceneGame::ARTIFACT_IN_CRATE_SILVER, "SILVER", 50, 50, 10, 70},
        {SceneGame::ARTIFACT_IN_CRATE_GOLD, "GOLD", 2147483647, 2147483647, 10, 2147483647},
        {SceneGame::ARTIFACT_IN_CRATE_GOLD, "GOLD", -2147483647 - 1, -2147483647 - 1, -10, -2147483647 - 1},
    };
    for (const CrateCase& c : cases) {
        SCOPED_TRACE(std::string(c.grade) + " " + std::to_string(c.low));
        releaseUpgradeHandler();
        createUpgradeHandler();
        kv::test::achieveUpgrade("guide", KavrinUpgrade::TYPE_GUIDE, c.guide);
        QZ2::BasicProperties& constants = *QZ2::BasicProperties::instance;
        constants.setInt(std::string("SCORE_ARTIFACT_IN_CRATE_") + c.grade + "_MIN", c.low);
        constants.setInt(std::string("SCORE_ARTIFACT_IN_CRATE_") + c.grade + "_MAX", c.high);
        SmartPtr<SceneGame> level = makeLevel();
        EXPECT_EQ(level->scoreAmount(c.kind, false), c.expected);
        EXPECT_EQ(level->scoreAmount(c.kind, true), c.expected);
    }
}

TEST_F(Scoring, AJumpPastBothMarksCelebratesOnceAsExpert)
{
    SmartPtr<CountingLevel> level = makeLevel<CountingLevel>();
    level->goal = 100;
    level->expertMark = 150;
    level->funds = 90;
    level->scoreAmounts[SceneGame::LUCY_SURVEYS_HOLE] = 70;
    level->addScore(SceneGame::LUCY_SURVEYS_HOLE, false, nullptr, -1);
    EXPECT_EQ(level->funds, 160);
    EXPECT_EQ(level->passes, 1);
    EXPECT_EQ(level->fundsAtPass, 160);
    EXPECT_TRUE(level->thresholdBling);
}

TEST_F(Scoring, EachBlingEndsWithItsOwnAnimation)
{
    QZ2::BasicProperties::instance->setInt("TIME_PASSED_GOAL_FRAMERATE", 50);
    SmartPtr<SceneGame> level = makeLevel();
    level->onScoreThresholdPassed();
    const SmartPtr<QZ2::Sprite> first = level->thresholdBling;
    level->onScoreThresholdPassed();
    const SmartPtr<QZ2::Sprite> second = level->thresholdBling;
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->parent, level.get());
    EXPECT_FALSE(first->obsolete);
    play(*level, 500);
    EXPECT_TRUE(first->obsolete);
    EXPECT_TRUE(second->obsolete);
    EXPECT_FALSE(level->thresholdBling);
}

TEST_F(Scoring, FundsTextsComeFromDataFormatsSafely)
{
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    c.setString("TEXT_EARNED", "Earned %s");
    c.setString("TEXT_GOAL", "Goal: $%d (100%%)");
    // 30 bytes then a two-byte character: a cut at 31 bytes falls inside it.
    c.setString("TEXT_EXPERT", std::string(30, 'a') + "\xC3\xA9%d");
    c.setString("TEXT_ARTIFACTS_FOUND", "%05d found");
    SmartPtr<SceneGame> level = makeLevel();
    level->funds = 250;
    level->goal = 1500;
    level->expertMark = 3000;
    level->artifactsFoundToday = 2;
    QZ2::UTF8String text;
    level->formatEarnedText(text);
    EXPECT_EQ(std::string(text.c_str()), "Earned %s");
    level->formatGoalText(text);
    EXPECT_EQ(std::string(text.c_str()), "Goal: $1500 (100%)");
    level->formatExpertText(text);
    EXPECT_EQ(std::string(text.c_str()), std::string(30, 'a'));
    level->formatArtifactsFoundText(text);
    EXPECT_EQ(std::string(text.c_str()), "00002 found");
}

using ScoringCamp = kv::test::CampTest;

// A bronze crate pays exactly 100 under the given caption.
void payBronzeCrate100(const char* caption)
{
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    c.setInt("SCORE_ARTIFACT_IN_CRATE_BRONZE_MIN", 100);
    c.setInt("SCORE_ARTIFACT_IN_CRATE_BRONZE_MAX", 100);
    c.setString("TEXT_SCORE_ARTIFACT_IN_CRATE_BRONZE", caption);
}

// Hides the tables' items and the bin.
void clearTheTables(SceneGame& level)
{
    for (const char* table : {"TABLE_LUCY", "TABLE_COOKIE", "TABLE_HANNAH"})
        if (QZ2::Sprite* sprite = level.findComponent(table))
            for (QZ2::GameNode* item = sprite->firstChild; item; item = item->nextSibling)
                if (item != static_cast<QZ2::GameNode*>(level.toolmaker))
                    item->setVisible(false);
    if (QZ2::Sprite* bin = level.findComponent("ITEM_BIN_COOKIE"))
        bin->setVisible(false);
}

// Hides the holes' balloons and meters, the tables' items and the bin: pop-ups keep
// clear of them, and the placement rules below are about an open stretch of ground.
void clearTheGround(SceneGame& level)
{
    for (int n = 1; n <= 8; ++n)
        if (KavrinHole* hole = level.getHole(n, true)) {
            if (hole->balloon)
                hole->balloon->setVisible(false);
            if (hole->meter)
                hole->meter->setVisible(false);
        }
    clearTheTables(level);
}

// A hidden sprite shown again, or null.
QZ2::Sprite* shownAgain(QZ2::GameNode* node)
{
    if (!node)
        return nullptr;
    node->setVisible(true);
    return static_cast<QZ2::Sprite*>(node);
}

// A pop-up label's box on the screen: as wide as its area or its text.
struct ShownBox {
    float left, top, right, bottom;
};
ShownBox shownBox(QZ2::Label& label)
{
    const float width = std::max(label.getWidth(), label.measureText(QZ2::UTF8String(label.getText()), -1));
    const auto at = label.parent->localToGlobal(label.getX(), label.getY());
    return {at.x - width / 2, at.y, at.x + width / 2, at.y + label.getHeight()};
}

// Whether the label, all the way up its rise of 100 px, stays off the sprite.
bool risesClearOf(QZ2::Label& label, QZ2::Sprite& sprite)
{
    const ShownBox b = shownBox(label);
    const auto a = sprite.localToGlobal(0, 0);
    const auto z = sprite.localToGlobal(sprite.getWidth(), sprite.getHeight());
    return !(b.left < z.x && a.x < b.right && b.top - 100 < z.y && a.y < b.bottom);
}

// The pass is celebrated where the player reads the funds: centred under the
// funds label, wherever the layout puts it.
TEST_F(ScoringCamp, ThePassIsCelebratedUnderTheFundsLabel)
{
    SmartPtr<SceneGame> level = makeCamp();
    QZ2::Sprite* funds = level->findComponent("FUNDS_EARNED_TEXT");
    ASSERT_NE(funds, nullptr);
    funds->setPosition(380, 24);
    funds->setSize(200, 40);
    level->onScoreThresholdPassed();
    QZ2::Sprite* bling = level->thresholdBling.get();
    ASSERT_NE(bling, nullptr);
    const auto labelBottomMiddle = funds->localToGlobal(100, 40);
    const auto blingTopLeft = bling->localToGlobal(0, 0);
    const auto blingBottomRight = bling->localToGlobal(bling->getWidth(), bling->getHeight());
    EXPECT_FLOAT_EQ((blingTopLeft.x + blingBottomRight.x) / 2, labelBottomMiddle.x);
    EXPECT_FLOAT_EQ(blingTopLeft.y, labelBottomMiddle.y);
    // Drawn right over the label, under whatever the HUD draws after it.
    EXPECT_EQ(funds->nextSibling, bling);
}

// The expert pass swaps the funds to their larger reward face: the celebration
// stands under the funds as that face draws them, not as the smaller one did.
TEST_F(ScoringCamp, TheExpertPassIsCelebratedUnderTheFundsInTheirRewardFace)
{
    SmartPtr<SceneGame> level = makeCamp();
    auto* funds = dynamic_cast<QZ2::Label*>(level->findComponent("FUNDS_EARNED_TEXT"));
    ASSERT_NE(funds, nullptr);
    const SmartPtr<QZ2::FontBitmap> small = kv::test::monospaceFont(10, 20, false);
    const SmartPtr<QZ2::PropertyNode> declaration(new QZ2::PropertyNode("FONT_MONEY_EXPERT", "Font"));
    auto* reward = new QZ2::ResourceFont(declaration.get());
    reward->font = kv::test::monospaceFont(20, 40, false);
    reward->setLoaded();
    kavrinSection->addResource("FONT_MONEY_EXPERT", reward);
    funds->setFont(small.get());
    funds->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Top));
    funds->setPosition(410, 16);
    funds->setText("$2500");
    level->expertMark = 2000;
    level->funds = 2500;
    level->onScoreThresholdPassed();
    ASSERT_EQ(funds->getFont(), reward->font.get());
    QZ2::Sprite* bling = level->thresholdBling.get();
    ASSERT_NE(bling, nullptr);
    funds->updateLayout();
    const auto labelBottom = funds->localToGlobal(funds->getWidth() / 2, funds->getHeight());
    const auto blingTop = bling->localToGlobal(0, 0);
    EXPECT_FLOAT_EQ(labelBottom.y, 56.0f) << "the reward face is 40 px high";
    EXPECT_GE(blingTop.y, labelBottom.y) << "the celebration starts inside the funds' words";
}

// A sprite's box on the screen, with those of its shown children, all the way down.
void addBoxes(QZ2::Sprite& sprite, std::vector<std::pair<std::string, ShownBox>>& boxes)
{
    const auto a = sprite.localToGlobal(0, 0);
    const auto z = sprite.localToGlobal(sprite.getWidth(), sprite.getHeight());
    boxes.push_back({sprite.name, {a.x, a.y, z.x, z.y}});
    for (QZ2::GameNode* child = sprite.firstChild; child; child = child->nextSibling)
        if (child->visible && child->isKindOf(QZ2::types::Sprite))
            addBoxes(*static_cast<QZ2::Sprite*>(child), boxes);
}

// In the camp as the game lays it out (the HUD along the top, the three tables right
// under the funds, two rows of holes), a passed mark is celebrated where it hides
// no table nor what lies on it, no hole and no sign of the HUD, on the screen.
TEST_F(ScoringCamp, ThePassIsCelebratedClearOfTheTablesTheHolesAndTheHud)
{
    kv::test::CampOptions camp;
    camp.holes = 4;
    SmartPtr<SceneGame> level = makeCamp(camp);
    struct Place {
        const char* name;
        float x, y, width, height;
    };
    for (const Place& p : {Place{"TABLE_LUCY", 140, 100, 150, 60}, Place{"TABLE_COOKIE", 330, 100, 140, 60},
                           Place{"TABLE_HANNAH", 590, 100, 170, 60}, Place{"COOKIE", 478, 62, 60, 80},
                           Place{"HOLE1", 257, 215, 120, 80}, Place{"HOLE2", 447, 215, 120, 80},
                           Place{"HOLE3", 266, 377, 120, 80}, Place{"HOLE4", 456, 377, 120, 80},
                           Place{"CLOCK", 6, 4, 84, 84}, Place{"DAY_TEXT", 96, 8, 220, 34},
                           Place{"FUNDS_GOAL_TEXT", 96, 46, 220, 22}, Place{"FUNDS_EARNED_TEXT", 290, 16, 240, 40},
                           Place{"Menu_Button", 660, 10, 128, 43}}) {
        QZ2::Sprite* sprite = level->findComponent(p.name);
        ASSERT_NE(sprite, nullptr) << p.name;
        sprite->setPosition(p.x, p.y);
        sprite->setSize(p.width, p.height);
    }
    std::vector<std::pair<std::string, ShownBox>> covers;
    for (const char* name : {"TABLE_LUCY", "TABLE_COOKIE", "TABLE_HANNAH", "COOKIE", "HOLE1", "HOLE2", "HOLE3", "HOLE4",
                             "CLOCK", "DAY_TEXT", "FUNDS_GOAL_TEXT", "FUNDS_EARNED_TEXT", "Menu_Button"})
        addBoxes(*level->findComponent(name), covers);

    level->onScoreThresholdPassed();
    QZ2::Sprite* bling = level->thresholdBling.get();
    ASSERT_NE(bling, nullptr);
    ASSERT_GT(bling->getWidth(), 0.0f);
    const auto a = bling->localToGlobal(0, 0);
    const auto z = bling->localToGlobal(bling->getWidth(), bling->getHeight());
    for (const auto& [name, c] : covers)
        EXPECT_FALSE(a.x < c.right && c.left < z.x && a.y < c.bottom && c.top < z.y)
            << "the celebration at " << a.x << "," << a.y << " covers " << name;
    EXPECT_GE(a.x, 0.0f);
    EXPECT_GE(a.y, 0.0f);
    EXPECT_LE(z.x, 800.0f);
    EXPECT_LE(z.y, 600.0f);
    // Still about the funds' middle, not sent to a far corner.
    EXPECT_NEAR((a.x + z.x) / 2, 410.0f, 60.0f);
}

TEST_F(ScoringCamp, TheTwoItemBonusOnlyOnTheFirstDeliveryOfATrip)
{
    QZ2::BasicProperties::instance->setString("TEXT_EARNED", "$%d");
    for (const int deliveries : {0, 1, 2}) {
        SCOPED_TRACE(deliveries);
        SmartPtr<SceneGame> level = makeCamp();
        ASSERT_NE(level->hannah, nullptr);
        level->goal = 10000;
        level->expertMark = 20000;
        level->funds = 0;
        level->scoreAmounts[SceneGame::COOKIE_GIVES_FOOD] = 30;
        level->scoreAmounts[SceneGame::COOKIE_GIVES_TWO_MEALS] = 20;
        level->hannah->tripDeliveries = deliveries;
        const size_t before = level->scorePopupLabels.size();
        level->addScore(SceneGame::COOKIE_GIVES_FOOD, false, nullptr, -1);
        const bool bonus = deliveries == 1;
        EXPECT_EQ(level->funds, bonus ? 50 : 30);
        EXPECT_EQ(level->scorePopupLabels.size() - before, bonus ? 4u : 2u);
        auto* earned = static_cast<QZ2::Label*>(level->findComponent("FUNDS_EARNED_TEXT"));
        ASSERT_NE(earned, nullptr);
        EXPECT_EQ(earned->getText(), bonus ? "$50" : "$30");
    }
}

TEST_F(ScoringCamp, ThePopupLineEndsAtThePointNearTheRightEdge)
{
    payBronzeCrate100("Bronze %s crated");
    struct EdgeCase {
        float crateX;
        float lineCentre;
    };
    // "$100" is 100 wide: it starts at 400, but would pass 800 from 780.
    for (const EdgeCase e : {EdgeCase{400.0f, 450.0f}, EdgeCase{780.0f, 730.0f}}) {
        SCOPED_TRACE(e.crateX);
        SmartPtr<SceneGame> level = makeCamp();
        clearTheGround(*level);
        level->cratePoints[0] = {e.crateX + 0.7f, 300.4f};
        level->scorePopupLabels.clear();
        level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
        ASSERT_EQ(level->scorePopupLabels.size(), 2u);
        const SmartPtr<QZ2::Label> line = level->scorePopupLabels[0];
        const SmartPtr<QZ2::Label> caption = level->scorePopupLabels[1];
        EXPECT_EQ(line->getText(), "$100");
        EXPECT_FLOAT_EQ(line->getX(), e.lineCentre);
        EXPECT_FLOAT_EQ(line->getY(), 300.0f);
        EXPECT_FLOAT_EQ(line->getWidth(), 100.0f);
        EXPECT_EQ(caption->getText(), "Bronze %s crated");
        EXPECT_FLOAT_EQ(caption->getY(), 325.0f);
        // Among the camp's components right after the artifacts' mark: over the camp
        // and the HUD, under a tutorial note and the menu button.
        ASSERT_NE(level->artifactMarker, nullptr);
        EXPECT_EQ(line->parent, level->artifactMarker->parent);
        EXPECT_EQ(level->artifactMarker->nextSibling, caption.get());
        EXPECT_EQ(caption->nextSibling, line.get());
        // The pop-ups rise, fade and go.
        frames(*level, 1600);
        EXPECT_TRUE(level->scorePopupLabels.empty());
        EXPECT_EQ(line->parent, nullptr);
        EXPECT_FALSE(line->visible);
    }
}

// A pop-up keeps its full strength for most of its rise (pale stones swallowed one
// that was half faded half-way up) and fades only near its top.
TEST_F(ScoringCamp, APopupStaysStrongForMostOfItsRise)
{
    payBronzeCrate100("Bronze %s crated");
    SmartPtr<SceneGame> level = makeCamp();
    clearTheGround(*level);
    level->cratePoints[0] = {400.0f, 300.0f};
    level->scorePopupLabels.clear();
    level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
    ASSERT_EQ(level->scorePopupLabels.size(), 2u);
    const SmartPtr<QZ2::Label> line = level->scorePopupLabels[0];
    const float startY = line->getY();
    frames(*level, 750);
    EXPECT_LT(line->getY(), startY) << "it rises";
    EXPECT_EQ(line->alpha, 255) << "half-way up";
    frames(*level, 500);
    EXPECT_GT(line->alpha, 0);
    EXPECT_LT(line->alpha, 255) << "fading near the top";
    frames(*level, 350);
    EXPECT_TRUE(level->scorePopupLabels.empty());
}

// Two pop-ups started at one spot in the same moment stack: the second stands
// below the first with 15 px of room between them, or above it where below would
// leave the screen, and they stay apart as they rise.
TEST_F(ScoringCamp, PopupsThatMeetStackAndStayApart)
{
    payBronzeCrate100("Bronze crated");
    struct StackCase {
        float spotY;
        float secondTop;
    };
    // Each pop-up is two lines of 25 px.
    for (const StackCase e : {StackCase{300.0f, 365.0f}, StackCase{560.0f, 495.0f}}) {
        SCOPED_TRACE(e.spotY);
        SmartPtr<SceneGame> level = makeCamp();
        clearTheGround(*level);
        level->cratePoints[0] = {400.0f, e.spotY};
        level->scorePopupLabels.clear();
        level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
        level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
        ASSERT_EQ(level->scorePopupLabels.size(), 4u);
        std::vector<SmartPtr<QZ2::Label>> labels(level->scorePopupLabels.begin(), level->scorePopupLabels.end());
        EXPECT_FLOAT_EQ(labels[0]->getY(), e.spotY);
        EXPECT_FLOAT_EQ(labels[2]->getY(), e.secondTop);
        const auto apart = [&labels] {
            for (size_t a = 0; a < 2; ++a)
                for (size_t b = 2; b < 4; ++b) {
                    const QZ2::Label& p = *labels[a];
                    const QZ2::Label& q = *labels[b];
                    const bool across = std::abs(p.getX() - q.getX()) < (p.getWidth() + q.getWidth()) / 2;
                    const bool down = p.getY() < q.getY() + q.getHeight() && q.getY() < p.getY() + p.getHeight();
                    if (across && down)
                        return false;
                }
            return true;
        };
        EXPECT_TRUE(apart());
        frames(*level, 800);
        EXPECT_LT(labels[0]->getY(), e.spotY);
        EXPECT_TRUE(apart());
    }
}

// Two pop-ups whose places touch side by side keep a space between their words:
// touching, the card game's last "Pair found" and its "Clean sweep bonus" read as one
// line.
TEST_F(ScoringCamp, PopupsSideBySideKeepASpaceBetweenTheirWords)
{
    payBronzeCrate100("Bronze crated");
    // The pop-ups' two faces, 10 px a letter.
    QZ2::ResourceSection* fallback = resources->getSection("default");
    if (!fallback) {
        fallback = new QZ2::ResourceSection("default", false);
        resources->registerSection(fallback);
    }
    for (auto [section, name] : {std::pair{kavrinSection, "FONT_MONEY_EARNED"}, std::pair{fallback, "FONT_SCORELABEL"}}) {
        const SmartPtr<QZ2::PropertyNode> declaration(new QZ2::PropertyNode(name, "Font"));
        auto* face = new QZ2::ResourceFont(declaration.get());
        face->font = kv::test::monospaceFont(10, 20, false);
        face->setLoaded();
        section->addResource(name, face);
    }
    SmartPtr<SceneGame> level = makeCamp();
    clearTheGround(*level);
    level->scorePopupLabels.clear();
    level->cratePoints[0] = {250.0f, 300.0f};
    level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
    ASSERT_EQ(level->scorePopupLabels.size(), 2u);
    // The words of a pop-up (its two lines) on the screen: left, top, right, bottom.
    const auto words = [&level](size_t first) {
        std::array<float, 4> box{1e9f, 1e9f, -1e9f, -1e9f};
        for (size_t n = first; n < first + 2; ++n) {
            QZ2::Label& line = *level->scorePopupLabels[n];
            const float width = line.measureText(QZ2::UTF8String(line.getText()), -1);
            box = {std::min(box[0], line.getX() - width / 2), std::min(box[1], line.getY()),
                   std::max(box[2], line.getX() + width / 2), std::max(box[3], line.getY() + line.getHeight())};
        }
        return box;
    };
    const auto first = words(0);
    // Asked for where its place touches the first's right side: a "$100" line is
    // 100 px wide and starts at its point.
    const QZ2::Label& amount = *level->scorePopupLabels[0];
    level->cratePoints[1] = {amount.getX() + std::max(first[2] - first[0], 100.0f) - 50.0f, amount.getY()};
    level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 1);
    ASSERT_EQ(level->scorePopupLabels.size(), 4u);
    const auto second = words(2);
    const bool sameHeight = first[1] < second[3] && second[1] < first[3];
    const float gap = std::max(second[0] - first[2], first[0] - second[2]);
    EXPECT_TRUE(!sameHeight || gap >= 16.0f) << "the words " << gap << " px apart";
}

// Two pop-ups stacked one right above the other read as one sentence ("Tool
// delivered" over "Two items, one trip!"): one asked for right under another, or
// right over it, keeps a clear room between their words, its amount with its own
// caption.
TEST_F(ScoringCamp, PopupsStackedKeepARoomBetweenTheirWords)
{
    payBronzeCrate100("Bronze crated");
    for (const bool under : {true, false}) {
        SCOPED_TRACE(under ? "asked for under it" : "asked for over it");
        SmartPtr<SceneGame> level = makeCamp();
        clearTheGround(*level);
        level->scorePopupLabels.clear();
        level->cratePoints[0] = {400.0f, 300.0f};
        level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
        ASSERT_EQ(level->scorePopupLabels.size(), 2u);
        const ShownBox amount = shownBox(*level->scorePopupLabels[0]);
        const ShownBox caption = shownBox(*level->scorePopupLabels[1]);
        const float height = caption.bottom - amount.top;
        level->cratePoints[1] = {400.0f, under ? caption.bottom : amount.top - height};
        level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 1);
        ASSERT_EQ(level->scorePopupLabels.size(), 4u);
        const ShownBox second = shownBox(*level->scorePopupLabels[2]);
        const ShownBox secondCaption = shownBox(*level->scorePopupLabels[3]);
        const bool across = second.left < caption.right && caption.left < second.right;
        const float room = std::max(second.top - caption.bottom, amount.top - secondCaption.bottom);
        EXPECT_TRUE(!across || room >= 12.0f) << "the words " << room << " px apart";
        EXPECT_FLOAT_EQ(secondCaption.top - second.top, caption.top - amount.top) << "the amount with its caption";
    }
}

// A pop-up asked for right on a figure's face (Lucy waiting at home, or walking by:
// the pop-up stays where it starts while she passes under it) starts off it and
// rises clear of it, close by; once she has walked off, the spot is free.
TEST_F(ScoringCamp, APopupKeepsOffTheFaceOfAFigureStandingOrWalking)
{
    payBronzeCrate100("Find packed");
    SmartPtr<SceneGame> level = makeCamp();
    clearTheGround(*level);
    ASSERT_NE(level->lucy, nullptr);
    level->lucy->setVisible(true);
    level->lucy->state = KavrinCharacter::StateIdle;
    const QZ2::RectF face = site::headBox(*level->lucy);
    ASSERT_GT(face.width, 0.0f);
    const auto onFace = [&face](QZ2::Label& label, float rise) {
        const ShownBox b = shownBox(label);
        return b.left < face.x + face.width && face.x < b.right && b.top - rise < face.y + face.height &&
               face.y < b.bottom;
    };
    level->cratePoints[0] = {face.x + face.width / 2, face.y};
    level->scorePopupLabels.clear();
    level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
    ASSERT_EQ(level->scorePopupLabels.size(), 2u);
    for (int n = 0; n < 2; ++n)
        EXPECT_FALSE(onFace(*level->scorePopupLabels[n], 100)) << n;
    EXPECT_LT(std::abs(shownBox(*level->scorePopupLabels[0]).top - face.y), 200.0f) << "still by her";
    // With some air: she (or the pop-up) moves on after the placing in a frame, and
    // one placed flush touched her face as it was drawn.
    for (int n = 0; n < 2; ++n) {
        const ShownBox b = shownBox(*level->scorePopupLabels[n]);
        const float air = std::max({face.x - b.right, b.left - (face.x + face.width), face.y - b.bottom,
                                    b.top - (face.y + face.height)});
        EXPECT_GE(air, 3.0f) << n;
    }

    level->lucy->state = KavrinCharacter::StateWalking;
    level->scorePopupLabels.clear();
    level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
    ASSERT_EQ(level->scorePopupLabels.size(), 2u);
    for (int n = 0; n < 2; ++n)
        EXPECT_FALSE(onFace(*level->scorePopupLabels[n], 100)) << "walking, line " << n;

    level->lucy->setPosition(level->lucy->getX() + 300, level->lucy->getY());
    level->scorePopupLabels.clear();
    level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
    ASSERT_EQ(level->scorePopupLabels.size(), 2u);
    EXPECT_FLOAT_EQ(level->scorePopupLabels[0]->getY(), face.y) << "she has walked off";
}

// What the player watches at a hole and by the tables: a pop-up asked for right on
// it keeps off it as it keeps off a face, and stays by it.
struct WatchedThing {
    const char* what;
    QZ2::Sprite* (*make)(SceneGame& level);
};

QZ2::Sprite* shownChild(QZ2::GameNode* parent, float x, float y, float width, float height)
{
    QZ2::Sprite* sprite = new QZ2::Sprite(x, y, width, height);
    sprite->setVisible(true);
    QZ2::GameNode::addChild(sprite, parent);
    return sprite;
}

const WatchedThing kWatchedThings[] = {
    {"a find at a hole",
     [](SceneGame& level) -> QZ2::Sprite* {
         KavrinHole* hole = level.getHole(1, true);
         hole->artifactSprite = shownChild(hole, 20, -10, 40, 40);
         return hole->artifactSprite.get();
     }},
    {"a badge at a hole",
     [](SceneGame& level) -> QZ2::Sprite* {
         KavrinHole* hole = level.getHole(1, true);
         level.clickHandler->checkmarks.pushBack(SmartPtr<QZ2::Sprite>(shownChild(hole, 70, 10, 24, 24)));
         return level.clickHandler->checkmarks[0].get();
     }},
    {"an item on the cook's table",
     [](SceneGame& level) -> QZ2::Sprite* {
         QZ2::Sprite* table = level.findComponent("TABLE_COOKIE");
         return table ? shownAgain(table->firstChild) : nullptr;
     }},
    {"a crate on Lucy's table",
     [](SceneGame& level) -> QZ2::Sprite* {
         QZ2::Sprite* table = level.findComponent("TABLE_LUCY");
         return table ? shownAgain(table->findChild("BG_ARTIFACT_CRATE", false)) : nullptr;
     }},
    {"the bin", [](SceneGame& level) { return shownAgain(level.findComponent("ITEM_BIN_COOKIE")); }},
    {"the thief's cloud",
     [](SceneGame& level) -> QZ2::Sprite* {
         QZ2::Sprite* cloud = level.effectSprite(2);
         cloud->setPosition(300, 300);
         cloud->setVisible(true);
         QZ2::GameNode::addChild(cloud, &level);
         return cloud;
     }},
};

TEST_F(ScoringCamp, APopupKeepsOffTheFindsTheBadgesTheTablesItemsAndTheThiefsCloud)
{
    payBronzeCrate100("Find packed");
    for (const WatchedThing& thing : kWatchedThings) {
        SmartPtr<SceneGame> level = makeCamp();
        clearTheGround(*level);
        QZ2::Sprite* sprite = thing.make(*level);
        ASSERT_NE(sprite, nullptr) << thing.what;
        const QZ2::RectF box = site::screenBox(*sprite);
        ASSERT_GT(box.width * box.height, 0.0f) << thing.what;
        level->cratePoints[0] = {box.x + box.width / 2, box.y + 4};
        level->scorePopupLabels.clear();
        level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
        ASSERT_EQ(level->scorePopupLabels.size(), 2u) << thing.what;
        for (int n = 0; n < 2; ++n)
            EXPECT_TRUE(risesClearOf(*level->scorePopupLabels[n], *sprite))
                << thing.what << ": " << level->scorePopupLabels[n]->getText() << " at "
                << shownBox(*level->scorePopupLabels[n]).left << "," << shownBox(*level->scorePopupLabels[n]).top;
        EXPECT_LT(std::abs(shownBox(*level->scorePopupLabels[0]).top - box.y), 200.0f) << thing.what << ": still by it";
    }
}

// A find packed into a crate by the HUD: its pop-up starts low enough to rise and
// fade without crossing the Day and Goal sign, the clock or the funds.
TEST_F(ScoringCamp, APopupRisesClearOfTheHud)
{
    payBronzeCrate100("Bronze find");
    SmartPtr<SceneGame> level = makeCamp();
    clearTheGround(*level);
    // The crate point 20 px under the day's sign, wherever the camp puts it.
    QZ2::Sprite* day = level->findComponent("DAY_TEXT");
    ASSERT_NE(day, nullptr);
    const auto under = day->localToGlobal(day->getWidth() / 2, day->getHeight() + 20);
    level->cratePoints[0] = {under.x - 50, under.y};
    level->scorePopupLabels.clear();
    level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
    ASSERT_EQ(level->scorePopupLabels.size(), 2u);
    int signs = 0;
    for (const char* sign : {"HUD_PLATE", "CLOCK", "DAY_TEXT", "FUNDS_GOAL_TEXT", "FUNDS_EARNED_TEXT", "Menu_Button"}) {
        QZ2::Sprite* sprite = level->findComponent(sign);
        if (!sprite)
            continue; // the test camp has no plate
        ++signs;
        for (int n = 0; n < 2; ++n)
            EXPECT_TRUE(risesClearOf(*level->scorePopupLabels[n], *sprite)) << sign << " " << n;
    }
    EXPECT_GE(signs, 2);
    // Still over the crate's side of the camp, not sent far off.
    const ShownBox placed = shownBox(*level->scorePopupLabels[0]);
    EXPECT_LT(std::abs(placed.left - (under.x - 50)), 120.0f) << placed.left << "," << placed.top;
}

// The HUD's words as they will be drawn: an AutoWidth label never drawn yet keeps
// the size its blueprint gave it (none here), yet shows its whole text from its
// anchor; the signs' boxes are its text's.
struct DrawnSign {
    const char* name;
    QZ2::AnchorPoint::Kind anchor;
    float x, y;
    const char* text;
    float left, right; // 10 px a character
};
constexpr DrawnSign kDrawnSigns[] = {
    {"DAY_TEXT", QZ2::AnchorPoint::TopLeft, 96, 8, "Greece, day 10 of 10 - the end", 96, 396},
    {"FUNDS_GOAL_TEXT", QZ2::AnchorPoint::TopLeft, 96, 46, "Expert: $2500", 96, 226},
    {"FUNDS_EARNED_TEXT", QZ2::AnchorPoint::Top, 410, 16, "$1234 earned", 350, 470},
};

// Gives the camp's HUD labels a face 10 px a character, 20 px high, and their texts.
SmartPtr<QZ2::FontBitmap> writeTheSigns(SceneGame& level)
{
    SmartPtr<QZ2::FontBitmap> face = kv::test::monospaceFont(10, 20, false);
    for (const DrawnSign& sign : kDrawnSigns) {
        auto* label = dynamic_cast<QZ2::Label*>(level.findComponent(sign.name));
        EXPECT_NE(label, nullptr) << sign.name;
        if (!label)
            continue;
        label->setFont(face.get());
        label->setAnchor(static_cast<int32_t>(sign.anchor));
        label->setPosition(sign.x, sign.y);
        label->setText(sign.text);
    }
    return face;
}

TEST_F(ScoringCamp, TheHudsSignsAreMeasuredByTheirDrawnText)
{
    SmartPtr<SceneGame> level = makeCamp();
    const SmartPtr<QZ2::FontBitmap> face = writeTheSigns(*level);
    const std::vector<QZ2::RectF> boxes = level->hudSignBoxes();
    for (const DrawnSign& sign : kDrawnSigns) {
        bool found = false;
        for (const QZ2::RectF& box : boxes)
            found = found || (std::abs(box.x - sign.left) < 0.5f && std::abs(box.x + box.width - sign.right) < 0.5f &&
                              std::abs(box.y - sign.y) < 0.5f && box.height >= 20.0f);
        EXPECT_TRUE(found) << sign.name << " from " << sign.left << " to " << sign.right << " at " << sign.y;
    }
}

// A pop-up under the right half of a long Day sign anchored at its left: it rises
// clear of the sign's words, where they are drawn.
TEST_F(ScoringCamp, APopupRisesClearOfAHudSignWhereItsWordsAreDrawn)
{
    payBronzeCrate100("Bronze find");
    SmartPtr<SceneGame> level = makeCamp();
    clearTheGround(*level);
    const SmartPtr<QZ2::FontBitmap> face = writeTheSigns(*level);
    const DrawnSign& day = kDrawnSigns[0];
    level->cratePoints[0] = {300, 60};
    level->scorePopupLabels.clear();
    level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
    ASSERT_EQ(level->scorePopupLabels.size(), 2u);
    for (int n = 0; n < 2; ++n) {
        const ShownBox b = shownBox(*level->scorePopupLabels[n]);
        EXPECT_FALSE(b.left < day.right && day.left < b.right && b.top - 100 < day.y + 20 && day.y < b.bottom)
            << n << ": " << b.left << "," << b.top << " to " << b.right << "," << b.bottom;
    }
}

// A pop-up for someone at the camp's back (a delivery to the tool table) starts low
// enough that its whole rise stays on the screen: none is cut off at the top edge.
TEST_F(ScoringCamp, APopupNearTheTopRisesWithoutLeavingTheScreen)
{
    payBronzeCrate100("Worker placed");
    SmartPtr<SceneGame> level = makeCamp();
    clearTheGround(*level);
    for (const char* sign : {"HUD_PLATE", "CLOCK", "DAY_TEXT", "FUNDS_GOAL_TEXT", "FUNDS_EARNED_TEXT", "Menu_Button"})
        if (QZ2::Sprite* sprite = level->findComponent(sign))
            sprite->setVisible(false); // only the edge counts here
    for (const float spotY : {10.0f, 40.0f, 80.0f}) {
        SCOPED_TRACE(spotY);
        level->cratePoints[0] = {520, spotY};
        level->scorePopupLabels.clear();
        level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
        ASSERT_EQ(level->scorePopupLabels.size(), 2u);
        const ShownBox b = shownBox(*level->scorePopupLabels[0]);
        EXPECT_GE(b.top - 100, 0.0f) << b.left << "," << b.top;
        EXPECT_LT(b.top, spotY + 120) << "still near its spot";
    }
}

// A pop-up whose spot lies near a side edge (a find documented at the camp's last
// hole) shows whole, a little in from the edge: flush with it, its words look cut.
TEST_F(ScoringCamp, APopupNearASideEdgeShowsWhole)
{
    payBronzeCrate100("Artifact documented");
    SmartPtr<SceneGame> level = makeCamp();
    clearTheGround(*level);
    for (const float spotX : {0.0f, 20.0f, 760.0f, 795.0f}) {
        SCOPED_TRACE(spotX);
        level->cratePoints[0] = {spotX, 300};
        level->scorePopupLabels.clear();
        level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
        ASSERT_EQ(level->scorePopupLabels.size(), 2u);
        for (int n = 0; n < 2; ++n) {
            const ShownBox b = shownBox(*level->scorePopupLabels[n]);
            EXPECT_GE(b.left, 4.0f) << n;
            EXPECT_LE(b.right, 796.0f) << n;
            EXPECT_LT(std::abs((b.left + b.right) / 2 - spotX), 200.0f) << "still near its spot";
        }
    }
}

// The last hole done: the big "Every hole finished!" banner comes up where the day's
// bonus pop-up starts, while a find's pop-up still rises from just under it. Both
// rise clear of the banner and its shimmer.
TEST_F(ScoringCamp, PopupsRiseClearOfTheEveryHoleFinishedBanner)
{
    payBronzeCrate100("Bronze find");
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    for (const auto& [key, value] : {std::pair<const char*, int>{"SCORE_FINISHED_ALL_HOLES", 150},
                                     {"FINISH_HOLES_TEXT_X", 350}, {"FINISH_HOLES_TEXT_Y", 285},
                                     {"FINISH_HOLES_SHIMMER_OFFSET_X", 340}, {"FINISH_HOLES_SHIMMER_OFFSET_Y", 280},
                                     {"TIME_ALL_HOLES_ANIM_FADE", 100}, {"TIME_ALL_HOLES_ANIM_VISIBLE_DELAY", 1000},
                                     {"TIME_ALL_HOLES_ANIM_SHIMMER_FRAME_RATE", 40}})
        c.setInt(key, value);
    c.setString("TEXT_SCORE_FINISHED_ALL_HOLES", "Every hole finished!");
    SmartPtr<SceneGame> level = makeCamp();
    clearTheGround(*level);
    level->state = LevelSite::StatePlaying;
    // The find's pop-up starts right under where the banner's 30 px will stand.
    level->cratePoints[0] = {350, 320};
    level->scorePopupLabels.clear();
    level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
    frames(*level, 100);
    ASSERT_EQ(level->scorePopupLabels.size(), 2u);

    for (int n = 1; n <= 8; ++n)
        if (KavrinHole* hole = level->getHole(n, false))
            hole->holeState = KavrinHole::Finished;
    level->checkAllHolesFinished();
    ASSERT_TRUE(level->finishText && level->finishShimmer);
    ASSERT_EQ(level->scorePopupLabels.size(), 4u);
    EXPECT_EQ(level->scorePopupLabels[3]->getText(), "Every hole finished!");
    for (QZ2::Sprite* banner : {level->finishText.get(), level->finishShimmer.get()})
        for (int n = 0; n < 4; ++n)
            EXPECT_TRUE(risesClearOf(*level->scorePopupLabels[n], *banner))
                << level->scorePopupLabels[n]->getText() << " at " << level->scorePopupLabels[n]->getX() << ","
                << level->scorePopupLabels[n]->getY();
}

// A crowded camp (eight holes with their meters, pop-up after pop-up at one spot):
// one with no clear place waits for the risen ones to make room. None is ever drawn
// over a meter or over another's words, the funds count each at once, and each shows
// in turn.
TEST_F(ScoringCamp, APopupWithNoClearPlaceWaitsForOne)
{
    payBronzeCrate100("Two items, one trip!");
    kv::test::CampOptions options;
    options.holes = 8;
    SmartPtr<SceneGame> level = makeCamp(options);
    std::vector<std::pair<std::string, ShownBox>> meters;
    for (int n = 1; n <= 8; ++n)
        if (KavrinHole* hole = level->getHole(n, false); hole && hole->meter && hole->meter->visible) {
            const auto a = hole->meter->localToGlobal(0, 0);
            const auto z = hole->meter->localToGlobal(hole->meter->getWidth(), hole->meter->getHeight());
            meters.push_back({hole->name, {a.x, a.y, z.x, z.y}});
        }
    ASSERT_GE(meters.size(), 4u);
    const auto meets = [](const ShownBox& p, const ShownBox& q) {
        return p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom;
    };
    std::vector<SmartPtr<QZ2::Label>> seen;
    const auto look = [&] {
        std::vector<std::pair<int, ShownBox>> words;
        for (int n = 0; n < static_cast<int>(level->scorePopupLabels.size()); ++n) {
            QZ2::Label* label = level->scorePopupLabels[n].get();
            if (std::none_of(seen.begin(), seen.end(), [label](const auto& s) { return s.get() == label; }))
                seen.push_back(level->scorePopupLabels[n]);
            words.push_back({n / 2, shownBox(*label)});
        }
        for (const auto& [popup, box] : words) {
            for (const auto& [name, meter] : meters)
                EXPECT_FALSE(meets(box, meter)) << "a pop-up over the meter of " << name;
            for (const auto& [other, otherBox] : words)
                EXPECT_TRUE(popup == other || !meets(box, otherBox)) << "pop-ups " << popup << " and " << other;
        }
    };
    // Right over the meter of the second hole, as a delivery's pop-ups come there.
    const ShownBox spot = meters[1].second;
    level->cratePoints[0] = {(spot.left + spot.right) / 2 - 50, spot.top - 30};
    level->funds = 0;
    level->scorePopupLabels.clear();
    constexpr int kPopups = 24;
    for (int n = 0; n < kPopups; ++n) {
        level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
        look();
    }
    EXPECT_EQ(level->funds, 100 * kPopups) << "counted at once";
    EXPECT_FALSE(level->waitingPopups.empty()) << "the camp is crowded enough for one to wait";
    for (int t = 0; t < 60000 && !(level->scorePopupLabels.empty() && level->waitingPopups.empty()); t += 16) {
        frames(*level, 16);
        look();
    }
    EXPECT_TRUE(level->waitingPopups.empty());
    EXPECT_EQ(seen.size(), 2u * kPopups) << "each shows in turn";
}

// Between two rows of holes a full rise runs into the meters above: a pop-up asked
// for there stays over its deed and rises shorter, clear of both meters all the way.
TEST_F(ScoringCamp, APopupBetweenTwoRowsOfHolesRisesShorter)
{
    payBronzeCrate100("Tool delivered");
    kv::test::CampOptions options;
    options.holes = 8;
    SmartPtr<SceneGame> level = makeCamp(options);
    KavrinHole* upper = level->getHole(1, false);
    KavrinHole* lower = level->getHole(5, false);
    ASSERT_TRUE(upper && lower && upper->meter && lower->meter);
    // The lower hole 130 px under the upper one's meter: room for a pop-up and a short
    // rise, not for a full one.
    const auto meterBox = [](KavrinHole& hole) {
        const auto a = hole.meter->localToGlobal(0, 0);
        const auto z = hole.meter->localToGlobal(hole.meter->getWidth(), hole.meter->getHeight());
        return ShownBox{a.x, a.y, z.x, z.y};
    };
    const ShownBox above = meterBox(*upper);
    ShownBox below = meterBox(*lower);
    lower->setPosition(lower->getX() + (above.left - below.left), lower->getY() + (above.bottom + 130 - below.top));
    below = meterBox(*lower);
    ASSERT_FLOAT_EQ(below.top - above.bottom, 130.0f);
    for (int n = 1; n <= 8; ++n)
        if (KavrinHole* hole = level->getHole(n, false); hole && hole->balloon && n != 1 && n != 5)
            hole->balloon->setVisible(false);
    // Nobody stands by, nothing lies on the tables: the faces and the items have
    // placing rules of their own.
    for (const auto& [who, figure] : site::shownFigures(*level, true))
        figure->setVisible(false);
    clearTheTables(*level);
    level->cratePoints[0] = {(above.left + above.right) / 2 - 50, below.top - 60};
    level->scorePopupLabels.clear();
    level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
    ASSERT_EQ(level->scorePopupLabels.size(), 2u) << "shown at once";
    const SmartPtr<QZ2::Label> amount = level->scorePopupLabels[0];
    const SmartPtr<QZ2::Label> caption = level->scorePopupLabels[1];
    const ShownBox start = shownBox(*amount);
    EXPECT_GE(start.top, above.bottom + 40) << "between the rows";
    EXPECT_LE(shownBox(*caption).bottom, below.top);
    float highest = start.top;
    for (int t = 0; t < 1400; t += 16) {
        // Lucy walks up under it half-way: it steps off her face, still between the rows.
        if (t == 496) {
            level->lucy->setVisible(true);
            level->lucy->state = KavrinCharacter::StateWalking;
            const QZ2::RectF face = site::headBox(*level->lucy);
            const ShownBox now = shownBox(*amount);
            level->lucy->setPosition(level->lucy->getX() + (now.left + now.right) / 2 - (face.x + face.width / 2),
                                     level->lucy->getY() + now.bottom - (face.y + face.height / 2));
        }
        frames(*level, 16);
        if (t < 496)
            highest = std::min(highest, shownBox(*amount).top);
        EXPECT_FALSE(shownBox(*amount).top < above.bottom) << "into the meter above at " << t << " ms";
        for (const ShownBox b : {shownBox(*amount), shownBox(*caption)})
            EXPECT_FALSE(b.left < below.right && below.left < b.right && b.top < below.bottom && below.top < b.bottom)
                << "onto the meter below at " << t << " ms";
    }
    EXPECT_LT(highest, start.top - 10) << "it still rises";
}

// A hole's balloon that comes up over the way of a pop-up already rising (Lucy has
// documented a find, and the hole at once asks for a tool): the pop-up steps aside
// in that moment, before the frame is drawn.
TEST_F(ScoringCamp, APopupStepsAsideFromABalloonThatComesUpOverItsWay)
{
    payBronzeCrate100("Artifact documented");
    SmartPtr<SceneGame> level = makeCamp();
    clearTheGround(*level);
    KavrinHole* hole = level->getHole(1, true);
    ASSERT_NE(hole, nullptr);
    ASSERT_NE(hole->balloon, nullptr);
    KavrinReqBalloon& balloon = *hole->balloon;
    // Centred under the balloon, 30 px below its foot: its rise crosses the balloon.
    const auto foot = balloon.localToGlobal(balloon.getWidth() / 2, balloon.getHeight());
    level->cratePoints[0] = {foot.x - 50, foot.y + 30};
    level->scorePopupLabels.clear();
    level->addScore(SceneGame::ARTIFACT_IN_CRATE_BRONZE, false, nullptr, 0);
    ASSERT_EQ(level->scorePopupLabels.size(), 2u);
    frames(*level, 100);
    ASSERT_FALSE(risesClearOf(*level->scorePopupLabels[0], balloon));
    balloon.setVisibleWithIcons(true);
    for (int n = 0; n < 2; ++n)
        EXPECT_TRUE(risesClearOf(*level->scorePopupLabels[n], balloon)) << n;
}

TEST_F(ScoringCamp, AZeroLoveMatchShowsItsOwnTextAndNoAmount)
{
    QZ2::BasicProperties::instance->setString("TEXT_LOVE_MATCH", "Love!");
    SmartPtr<SceneGame> level = makeCamp();
    level->scoreAmounts[SceneGame::DIGGER_LOVE_MATCH] = 0;
    level->scorePopupLabels.clear();
    level->addScore(SceneGame::DIGGER_LOVE_MATCH, false, nullptr, -1);
    ASSERT_EQ(level->scorePopupLabels.size(), 2u);
    EXPECT_EQ(level->scorePopupLabels[0]->getText(), "");
    EXPECT_EQ(level->scorePopupLabels[1]->getText(), "Love!");
}

// A worker's need met shows what was brought: a drink is not a meal, on time or late.
TEST_F(ScoringCamp, ADeliveredNeedIsCaptionedByWhatWasBrought)
{
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    c.setString("TEXT_SCORE_COOKIE_GIVES_FOOD", "Fed");
    c.setString("TEXT_SCORE_PENALTY_COOKIE_GIVES_FOOD", "Late food");
    c.setString("TEXT_SCORE_COOKIE_GIVES_DRINK", "Watered");
    c.setString("TEXT_SCORE_PENALTY_COOKIE_GIVES_DRINK", "Late water");
    struct Case {
        int need;
        bool dizzy;
        const char* caption;
    };
    for (const Case e : {Case{RequestFood, false, "Fed"}, Case{RequestFood, true, "Late food"},
                         Case{RequestDrink, false, "Watered"}, Case{RequestDrink, true, "Late water"}}) {
        SCOPED_TRACE(e.caption);
        SmartPtr<SceneGame> level = makeCamp();
        ASSERT_FALSE(level->workers.empty());
        auto* worker = static_cast<KavrinWorker*>(level->workers[0]);
        worker->request = e.need;
        worker->requestDetail = e.need == RequestFood ? RequestApple : RequestCanteen;
        if (e.dizzy)
            worker->activity = KavrinWorker::ActivityDizzy;
        level->scorePopupLabels.clear();
        worker->consumeDelivery();
        ASSERT_GE(level->scorePopupLabels.size(), 2u);
        EXPECT_EQ(level->scorePopupLabels[1]->getText(), e.caption);
    }
}

} // namespace

namespace {

// The goal label turns to the expert target once the goal is reached: at the goal
// itself, as the day counts it won, not only above it.
TEST_F(ScoringCamp, TheGoalLabelShowsTheExpertTargetOnceTheGoalIsReached)
{
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    c.setString("TEXT_GOAL", "Goal %d");
    c.setString("TEXT_EXPERT", "Expert %d");
    struct Case {
        int gain;
        const char* label;
    };
    for (const Case e : {Case{299, "Goal 300"}, Case{300, "Expert 600"}, Case{301, "Expert 600"}}) {
        SCOPED_TRACE(e.gain);
        SmartPtr<SceneGame> level = makeCamp();
        level->expertMark = 600;
        auto* goal = dynamic_cast<QZ2::Label*>(level->findComponent("FUNDS_GOAL_TEXT"));
        ASSERT_NE(goal, nullptr);
        ASSERT_EQ(goal->getText(), "Goal 300");
        level->scoreAmounts[SceneGame::LUCY_SURVEYS_HOLE] = e.gain;
        level->addScore(SceneGame::LUCY_SURVEYS_HOLE, false, nullptr, -1);
        EXPECT_EQ(goal->getText(), e.label);
    }
}

} // namespace
