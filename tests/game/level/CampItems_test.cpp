// The carried items and their makers in a working camp: kinds, categories,
// holders and request matching by name, the glow look, a click on an item or the
// bin in each situation, the makers' queue, flight and win or lose loop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CampFixture.h"
#include "framework/core/PolygonF.h"
#include "framework/scene/Sprite.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinUpgrade.h"
#include "game/objects/Hannah.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinRequest.h"

namespace {

using QZ2::SmartPtr;

class CampItems : public kv::test::CampTest {
protected:
    static SmartPtr<KavrinItem> looseItem(const std::string& itemName, const char* highlight = nullptr)
    {
        const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode(itemName, "KavrinItem"));
        node->add(new QZ2::PropertyValue("name", "", itemName));
        if (highlight)
            node->add(new QZ2::PropertyValue("highlight", "", highlight));
        return SmartPtr<KavrinItem>(new KavrinItem(node.get()));
    }
};

TEST_F(CampItems, NamesGiveKindCategoryHolderAndMatches)
{
    const SmartPtr<SceneGame> level = makeCamp();
    struct Case {
        const char* name;
        KavrinItem::Kind kind;
        int category;
        bool hannahHolds;
        int request; // a request code the item answers, 0 none
        int detail;
    };
    const Case cases[] = {
        {"ITEM_SIFTER", KavrinItem::Sifter, 2, true, RequestSifter, 0},
        {"ITEM_SIFTER2", KavrinItem::Sifter, 2, false, 0, 0},
        {"ITEM_BRUSH", KavrinItem::Brush, 2, true, RequestBrush, 0},
        {"ITEM_BOTTLE", KavrinItem::SprayBottle, 2, true, RequestBottle, 0},
        {"ITEM_MEDICINE", KavrinItem::Medicine, 2, true, RequestMedicine, 0},
        {"ITEM_CANTEEN3", KavrinItem::Canteen, 3, true, RequestDrink, RequestCanteen},
        {"ITEM_SANDWICH1", KavrinItem::Sandwich, 3, true, RequestFood, RequestSandwich},
        {"ITEM_APPLE2", KavrinItem::Apple, 3, true, RequestFood, RequestApple},
        {"ITEM_BIN_COOKIE", KavrinItem::None, -1, true, 0, 0},
        {"ITEM_BIN_HANNAH", KavrinItem::None, -1, true, 0, 0},
        {"ITEM_SPADE", KavrinItem::None, -1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmartPtr<KavrinItem> it = looseItem(c.name);
        EXPECT_EQ(KavrinItem::kindFromName(c.name), c.kind);
        EXPECT_EQ(it->getItemCategory(), c.category);
        EXPECT_EQ(it->getHolder(), c.hannahHolds ? static_cast<KavrinCharacter*>(level->hannah) : nullptr);
        EXPECT_EQ(it->isBinItem(), std::string(c.name) == "ITEM_BIN_COOKIE");
        for (int request : {RequestSifter, RequestBrush, RequestBottle, RequestMultiColourBottle, RequestFood,
                            RequestDrink, RequestMedicine, RequestLucy}) {
            for (int detail : {0, 100, 101, 102}) {
                const bool wanted = c.request != 0 &&
                                    (request == c.request ||
                                     (c.request == RequestBottle && request == RequestMultiColourBottle)) &&
                                    (c.detail == 0 || detail == c.detail);
                EXPECT_EQ(it->matchesItemKind(request, detail), wanted) << request << " " << detail;
            }
        }
    }
    std::string prefix;
    KavrinItem::nameFromKind(KavrinItem::Canteen, prefix);
    EXPECT_EQ(prefix, "ITEM_CANTEEN");
}

TEST_F(CampItems, GlowLookAndIcons)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    struct Case {
        const char* highlight;
        bool glowLook;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"0", true}, Case{"yes", true}, Case{"", false},
                          Case{"false", false}}) {
        SCOPED_TRACE(c.highlight ? c.highlight : "(none)");
        const SmartPtr<KavrinItem> apple = looseItem("ITEM_APPLE", c.highlight);
        EXPECT_EQ(apple->highlightLook, c.glowLook);
        EXPECT_EQ(apple->lookSprite != nullptr, c.glowLook);
        // Without the glow look the icon answers as the icon image.
        EXPECT_EQ(apple->getIconImage(), apple->iconImage());
        EXPECT_NE(apple->getIconImage(), nullptr);
        if (c.glowLook) {
            EXPECT_EQ(apple->getFrameCount(), 2);
            apple->setHighlighted(true);
            EXPECT_EQ(apple->getFrameIndex(), 1);
            apple->setHighlighted(false);
            EXPECT_EQ(apple->getFrameIndex(), 0);
        }
    }
    // Upgraded looks: level 1 of the sift upgrade, none for the bottle.
    achieveUpgrade("sift1", 8, 0);
    achieveUpgrade("bottle1", 3, 0);
    EXPECT_EQ(looseItem("ITEM_SIFTER")->iconImage(), kv::test::CampTest::resources->getImage("OBJ_SIFTER_UP1", "kavrin"));
    EXPECT_EQ(looseItem("ITEM_BOTTLE")->iconImage(), resources->getImage("OBJ_BOTTLE", "kavrin"));
    EXPECT_EQ(looseItem("ITEM_SPADE")->iconImage(), nullptr);
}

TEST_F(CampItems, ClickOnAnItemInEachSituation)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    Hannah* hannah = level->hannah;
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    KavrinItem* canteen = item(*level, "TABLE_COOKIE", "ITEM_CANTEEN");
    KavrinItem* sandwich = item(*level, "TABLE_COOKIE", "ITEM_SANDWICH");

    // The day's end has begun: nothing.
    level->state = LevelSite::StateHannahClearsHands;
    standAt(*hannah, 3);
    EXPECT_FALSE(apple->onPickUp());
    EXPECT_EQ(hannah->getCarriedItemCount(), 0);
    level->state = LevelSite::StatePlaying;

    // At the food table with free hands: into a hand, off the table, to the cook.
    EXPECT_TRUE(apple->onPickUp());
    EXPECT_TRUE(hannah->isCarrying(apple));
    EXPECT_FALSE(apple->isShown());
    EXPECT_FALSE(apple->visible);
    ASSERT_EQ(level->cook->itemQueue.size(), 1);
    EXPECT_EQ(level->cook->itemQueue[0], apple);

    // Still being made while she stands there: she waits for it, queued.
    hannah->dropAllItems();
    EXPECT_FALSE(apple->onPickUp());
    EXPECT_EQ(hannah->getMode(), Hannah::ModeWaitingAtTable);
    EXPECT_TRUE(hannah->taskQueue.contains(apple));
    // Not at rest: queued once, a second click fails.
    EXPECT_FALSE(canteen->onPickUp());
    EXPECT_TRUE(hannah->taskQueue.contains(canteen));
    EXPECT_FALSE(canteen->onPickUp());
    EXPECT_EQ(hannah->queuedItemCount(), 2);

    // Away from the table: queued, and she walks there.
    hannah->taskQueue.clear();
    standAt(*hannah, 2);
    EXPECT_FALSE(sandwich->onPickUp());
    EXPECT_TRUE(hannah->taskQueue.contains(sandwich));
    EXPECT_EQ(hannah->state, KavrinCharacter::StateWalking);
    EXPECT_EQ(hannah->getMode(), Hannah::ModeWalking);

    // Both hands full: nothing.
    hannah->stopActions();
    hannah->taskQueue.clear();
    standAt(*hannah, 3);
    hannah->carriedItems[0] = canteen;
    hannah->carriedItems[1] = sandwich;
    KavrinItem* apple2 = item(*level, "TABLE_COOKIE", "ITEM_APPLE2");
    EXPECT_FALSE(apple2->onPickUp());
    EXPECT_FALSE(hannah->isCarrying(apple2));
    EXPECT_TRUE(apple2->isShown());
}

TEST_F(CampItems, TheBinInEachSituation)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    Hannah* hannah = level->hannah;
    auto* bin = static_cast<KavrinItem*>(level->findComponent("ITEM_BIN_COOKIE"));
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");

    // At home with items: thrown away; a click on the bin is always used.
    standAt(*hannah, 1);
    hannah->carriedItems[0] = apple;
    EXPECT_TRUE(bin->onPickUp());
    EXPECT_EQ(hannah->getCarriedItemCount(), 0);

    // Walking somewhere: the bin becomes a task once.
    hannah->setMode(Hannah::ModeWalking);
    bin->discard();
    EXPECT_TRUE(hannah->taskQueue.contains(bin));
    bin->discard();
    EXPECT_EQ(hannah->taskQueue.size(), 1);

    // At rest away from home: queued and sent home.
    hannah->taskQueue.clear();
    standAt(*hannah, 3);
    bin->discard();
    EXPECT_TRUE(hannah->taskQueue.contains(bin));
    EXPECT_EQ(hannah->state, KavrinCharacter::StateWalking);
}

// The bin clicked while she walks to a table waits its turn in her queue: she takes
// the item there with a hand to spare, walks home and throws it away.
TEST_F(CampItems, TheBinClickedOnTheWayToATableIsDoneInItsTurn)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    Hannah* hannah = level->hannah;
    auto* bin = static_cast<KavrinItem*>(level->findComponent("ITEM_BIN_COOKIE"));
    KavrinItem* sifter = item(*level, "TABLE_HANNAH", "ITEM_SIFTER");
    standAt(*hannah, 1);

    level->clickHandler->handleClick(sifter);
    ASSERT_EQ(hannah->state, KavrinCharacter::StateWalking);
    level->clickHandler->handleClick(bin);
    ASSERT_EQ(hannah->taskQueue.size(), 2);

    ASSERT_TRUE(runUntil(*level, [&] { return hannah->isCarrying(sifter); }, 20000));
    EXPECT_TRUE(hannah->taskQueue.contains(bin)) << "the bin left her tasks when she took the item";
    ASSERT_TRUE(runUntil(
        *level, [&] { return hannah->isAtHome() && hannah->state != KavrinCharacter::StateWalking; }, 20000));
    EXPECT_EQ(hannah->getCarriedItemCount(), 0);
    EXPECT_TRUE(hannah->taskQueue.empty());
}

TEST_F(CampItems, AnItemWithoutMakerIsHiddenSafely)
{
    const SmartPtr<SceneGame> level = makeCamp();
    const SmartPtr<KavrinItem> stray = looseItem("ITEM_APPLE");
    stray->setShown(false);
    EXPECT_FALSE(stray->isShown());
    EXPECT_FALSE(stray->visible);
    EXPECT_TRUE(level->cook->itemQueue.empty());
}

class CampMakers : public CampItems {};

TEST_F(CampMakers, TwoCookItemsOneAfterTheOther)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    KavrinGenerator* cook = level->cook;
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    KavrinItem* canteen = item(*level, "TABLE_COOKIE", "ITEM_CANTEEN");
    const float appleX = apple->getX();
    const float appleY = apple->getY();

    apple->setShown(false);
    QZ2::Modifier* first = cook->workModifier;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cook->makerState, KavrinGenerator::Making);
    EXPECT_EQ(cook->getImage(), resources->getImage("COOKIE_GENERATE_FOOD", "kavrin"));
    QZ2::Sprite* cloud = level->effectSprite(0);
    EXPECT_TRUE(cloud->visible);
    EXPECT_EQ(QZ2::GameNode::getPreviousSibling(cloud), level->findComponent("TABLE_COOKIE"));

    canteen->setShown(false);
    EXPECT_EQ(cook->workModifier, first) << "one making at a time";
    ASSERT_EQ(cook->itemQueue.size(), 2);

    // The flight path in the table's coordinates: the cook (600, 230, 30 x 40) and the
    // table at (480, 250): start (600 - 480 + 7.5, 230 - 250 - 30), arcs to the left.
    ASSERT_NE(cook->flightPath, nullptr);
    const auto& points = cook->flightPath->points;
    ASSERT_EQ(points.size(), 4);
    const float bx = 600 - 480 + 7.5f;
    const float by = 230 - 250 - 30.0f;
    const float d = bx - appleX;
    EXPECT_FLOAT_EQ(points[0].x, bx);
    EXPECT_FLOAT_EQ(points[0].y, by);
    EXPECT_FLOAT_EQ(points[1].x, bx - d * 0.4f);
    EXPECT_FLOAT_EQ(points[1].y, by - 30);
    EXPECT_FLOAT_EQ(points[2].x, bx - d * 0.6f);
    EXPECT_FLOAT_EQ(points[3].x, appleX);
    EXPECT_FLOAT_EQ(points[3].y, appleY);

    // Making: 2 loops of 4 frames at 50 ms; the item is still hidden.
    frames(*level, 350);
    EXPECT_FALSE(apple->visible);
    // Made: it appears on the path's start and flies for 300 ms.
    frames(*level, 80);
    EXPECT_TRUE(apple->visible);
    EXPECT_FALSE(apple->isShown());
    EXPECT_LT(apple->getY(), appleY);
    frames(*level, 320);
    EXPECT_TRUE(apple->isShown());
    EXPECT_FLOAT_EQ(apple->getX(), appleX);
    EXPECT_FLOAT_EQ(apple->getY(), appleY);
    // The canteen goes next, in a new production.
    ASSERT_EQ(cook->itemQueue.size(), 1);
    EXPECT_EQ(cook->itemQueue[0], canteen);
    EXPECT_NE(cook->workModifier, nullptr);
    EXPECT_FALSE(canteen->visible);
    frames(*level, 800);
    EXPECT_TRUE(canteen->isShown());
    EXPECT_TRUE(cook->itemQueue.empty());
    EXPECT_EQ(cook->makerState, KavrinGenerator::Idle);
    EXPECT_FALSE(cloud->visible);
    EXPECT_EQ(cook->workModifier, nullptr);
}

// The day's end stops both makers mid-production: their dust clouds go with it
// instead of hanging frozen over the tables, and nothing brings them back.
TEST_F(CampMakers, TheDayEndStopTakesTheDustCloudsAlong)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    item(*level, "TABLE_COOKIE", "ITEM_APPLE")->setShown(false);
    item(*level, "TABLE_HANNAH", "ITEM_SIFTER")->setShown(false);
    QZ2::Sprite* cookCloud = level->effectSprite(0);
    QZ2::Sprite* toolCloud = level->effectSprite(1);
    ASSERT_NE(cookCloud, nullptr);
    ASSERT_NE(toolCloud, nullptr);
    frames(*level, 100);
    ASSERT_TRUE(cookCloud->visible);
    ASSERT_TRUE(toolCloud->visible);

    level->stopBossesForDayEnd();
    EXPECT_FALSE(cookCloud->visible);
    EXPECT_FALSE(toolCloud->visible);
    EXPECT_EQ(level->cook->makerState, KavrinGenerator::Stopped);
    EXPECT_EQ(level->toolmaker->makerState, KavrinGenerator::Idle);
    EXPECT_EQ(level->cook->workModifier, nullptr);
    EXPECT_EQ(level->toolmaker->workModifier, nullptr);
    frames(*level, 2000);
    EXPECT_FALSE(cookCloud->visible);
    EXPECT_FALSE(toolCloud->visible);
    EXPECT_EQ(level->cook->itemQueue.size(), 1) << "what was queued stays queued";
}

// The tool flies from above the toolmaker along its four points, frame by frame on
// the polyline and never backwards, and lands on its place.
TEST_F(CampMakers, TheFlightFollowsItsFourPoints)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    KavrinGenerator* toolmaker = level->toolmaker;
    KavrinItem* brush = item(*level, "TABLE_HANNAH", "ITEM_BRUSH");
    const float homeX = brush->getX();
    const float homeY = brush->getY();
    brush->setShown(false);
    ASSERT_NE(toolmaker->flightPath, nullptr);
    const auto& p = toolmaker->flightPath->points;
    ASSERT_EQ(p.size(), 4);
    // The toolmaker (60, 0, 30 x 36) on its table: start (75, -36), arcs to the right.
    const float d = 75.0f - homeX;
    EXPECT_FLOAT_EQ(p[0].x, 75.0f);
    EXPECT_FLOAT_EQ(p[0].y, -36.0f);
    EXPECT_FLOAT_EQ(p[1].x, 75.0f + d * 0.4f);
    EXPECT_FLOAT_EQ(p[1].y, -66.0f);
    EXPECT_FLOAT_EQ(p[2].x, 75.0f + d * 0.6f);
    EXPECT_FLOAT_EQ(p[2].y, -66.0f);
    EXPECT_FLOAT_EQ(p[3].x, homeX);
    EXPECT_FLOAT_EQ(p[3].y, homeY);

    // The distance along the path of a point on it, or -1 when it is off the path.
    const auto along = [&p](float x, float y) {
        float walked = 0.0f;
        for (int i = 0; i + 1 < 4; ++i) {
            const float ex = p[i + 1].x - p[i].x;
            const float ey = p[i + 1].y - p[i].y;
            const float len = std::sqrt(ex * ex + ey * ey);
            const float t = len > 0.0f ? ((x - p[i].x) * ex + (y - p[i].y) * ey) / (len * len) : 0.0f;
            const float offX = p[i].x + ex * t - x;
            const float offY = p[i].y + ey * t - y;
            if (t >= -0.001f && t <= 1.001f && std::sqrt(offX * offX + offY * offY) < 0.01f)
                return walked + t * len;
            walked += len;
        }
        return -1.0f;
    };

    int waited = 0;
    while (!brush->visible && waited < 1000) {
        frames(*level, 16);
        waited += 16;
    }
    ASSERT_TRUE(brush->visible) << "made within a second";
    float last = along(brush->getX(), brush->getY());
    EXPECT_GE(last, 0.0f) << "on the path as it appears";
    EXPECT_LT(last, 20.0f) << "near its start";
    int flown = 0;
    while (!brush->isShown() && flown < 600) {
        frames(*level, 16);
        flown += 16;
        const float now = along(brush->getX(), brush->getY());
        ASSERT_GE(now, 0.0f) << "off the path at " << flown << " ms";
        EXPECT_GE(now, last);
        last = now;
    }
    EXPECT_TRUE(brush->isShown());
    EXPECT_GE(flown, 300 - 32);
    EXPECT_FLOAT_EQ(brush->getX(), homeX);
    EXPECT_FLOAT_EQ(brush->getY(), homeY);
}

// A toolmaker near the top of the screen (Atlantis's stands right under the sky's
// edge) arcs his tool lower: it never flies past the top edge, cut off there.
TEST_F(CampMakers, TheFlightStaysBelowTheScreensTop)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    KavrinGenerator* toolmaker = level->toolmaker;
    QZ2::Sprite* table = level->findComponent("TABLE_HANNAH");
    ASSERT_TRUE(toolmaker && table);
    // The table, and the toolmaker behind it, moved up to the top of the screen.
    const float up = table->getY() - 40.0f;
    table->setY(table->getY() - up);
    if (toolmaker->parent != table)
        toolmaker->setY(toolmaker->getY() - up);
    KavrinItem* brush = item(*level, "TABLE_HANNAH", "ITEM_BRUSH");
    const float homeY = brush->getY();
    brush->setShown(false);
    ASSERT_NE(toolmaker->flightPath, nullptr);
    const auto& p = toolmaker->flightPath->points;
    ASSERT_EQ(p.size(), 4);
    for (const auto& point : p)
        EXPECT_GE(QZ2::GameNode::getGlobalY(table) + point.y, 4.0f) << point.x << "," << point.y;
    // Still an arc over the table that lands on the tool's place.
    EXPECT_LT(p[1].y, p[3].y);
    EXPECT_FLOAT_EQ(p[3].y, homeY);
}

// She stands at the food table while the cook makes an apple again; a click on the
// flying apple has her wait, and its landing hands it to her, with empty hands or
// with its earlier copy in one hand.
TEST_F(CampMakers, AWaitingCarrierTakesWhatLands)
{
    for (const bool holdsOne : {false, true}) {
        SCOPED_TRACE(holdsOne ? "one apple in hand" : "empty hands");
        const SmartPtr<SceneGame> level = makeCamp();
        level->state = LevelSite::StatePlaying;
        Hannah* hannah = level->hannah;
        KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
        standAt(*hannah, 3);
        ASSERT_TRUE(apple->onPickUp());
        if (!holdsOne)
            hannah->dropAllItems();
        EXPECT_FALSE(apple->onPickUp());
        EXPECT_EQ(hannah->getMode(), Hannah::ModeWaitingAtTable);
        frames(*level, 900);
        EXPECT_EQ(hannah->getCarriedItemCount(), holdsOne ? 2 : 1);
        EXPECT_EQ(hannah->carriedItems[holdsOne ? 1 : 0], apple);
        EXPECT_FALSE(apple->isShown()) << "taken off the table again";
        EXPECT_EQ(hannah->getMode(), Hannah::ModeAtRest);
        EXPECT_TRUE(hannah->taskQueue.empty());
    }
}

TEST_F(CampMakers, WrongMakerAndBadCountsFromData)
{
    const SmartPtr<SceneGame> level = makeCamp();
    KavrinItem* sifter = item(*level, "TABLE_HANNAH", "ITEM_SIFTER");
    level->cook->makeItem(sifter);
    EXPECT_TRUE(level->cook->itemQueue.empty());
    EXPECT_EQ(level->cook->makerState, KavrinGenerator::Idle);

    // Loops and frame times that data or upgrades bring to nothing still end.
    QZ2::BasicProperties::instance->setInt("TOOLMAKER_GENERATOR_NUMLOOPS", -3);
    QZ2::BasicProperties::instance->setInt("TOOLMAKER_GENERATOR_FRAMESPEED", 0);
    EXPECT_EQ(level->toolmaker->generateLoops(), -3);
    sifter->setShown(false);
    frames(*level, 400);
    EXPECT_TRUE(sifter->isShown());
    EXPECT_TRUE(level->toolmaker->itemQueue.empty());
}

TEST_F(CampMakers, WinLoseRepeatsUntilStopped)
{
    const SmartPtr<SceneGame> level = makeCamp();
    KavrinGenerator* cook = level->cook;
    level->state = LevelSite::StateWinLose;
    level->funds = 500;
    cook->playWinLoseAnimation(nullptr, false);
    EXPECT_EQ(cook->getImage(), resources->getImage("COOKIE_LOSE", "kavrin"));
    // Held, so the new pause cannot reuse its address.
    const SmartPtr<QZ2::Modifier> firstDelay = cook->winLoseDelay;
    ASSERT_NE(firstDelay, nullptr);
    // The pause is below a second and one pass is 3 frames of 80 ms; then again, now
    // as won (funds reach the goal from state 10 on).
    frames(*level, 1000 + 3 * 80 + 32);
    ASSERT_NE(cook->winLoseDelay, nullptr);
    EXPECT_NE(cook->winLoseDelay, firstDelay);
    EXPECT_TRUE(firstDelay->removed);
    EXPECT_TRUE(cook->winLoseWon);
    EXPECT_EQ(cook->getImage(), resources->getImage("COOKIE_WIN", "kavrin"));

    cook->endWinLoseAnimation();
    EXPECT_EQ(cook->winLoseDelay, nullptr);
    frames(*level, 2000);
    EXPECT_EQ(cook->winLoseDelay, nullptr);
    EXPECT_EQ(cook->getImage(), resources->getImage("COOKIE_DEFAULT", "kavrin"));

    // The toolmaker never plays one.
    level->toolmaker->playWinLoseAnimation(nullptr, true);
    EXPECT_EQ(level->toolmaker->winLoseDelay, nullptr);
}

} // namespace
