// The bosses and the carrier in a working camp: pick-up from the queue, the day's
// end, delivery, item markers, the icons in her hands, the win hop, walks home and
// their leg times, which holes she may queue, pop-up places, the end-of-day arrival.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "CampFixture.h"
#include "framework/app/PlayerManager.h"
#include "framework/platform/Registry.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/Tutorial.h"
#include "game/objects/Lucy.h"
#include "host/Registry.h"
#include "framework/scene/Sprite.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinUpgrade.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinItem.h"

namespace {

using QZ2::SmartPtr;

// A target that takes everything it is offered and counts the hand-overs.
class Taker : public ClickObject {
public:
    Taker() : ClickObject(0.0f, 0.0f, nullptr) {}
    bool interactWith(ClickObject*) override
    {
        ++taken;
        return true;
    }
    void beginHandOver() override { ++begun; }
    void endHandOver() override { ++ended; }
    int taken = 0;
    int begun = 0;
    int ended = 0;
};

// A level that counts the walks to the bin.
class BinProbe : public SceneGame {
public:
    using SceneGame::SceneGame;
    void sendHannahToBin() override { ++binWalks; }
    int binWalks = 0;
};

class CampBosses : public kv::test::CampTest {
protected:
    // Hannah, sent off from a hole with nothing to do, some way along her walk home.
    static void walkHomeIdle(SceneGame& level)
    {
        Hannah* hannah = level.hannah;
        standAt(*hannah, 2);
        const QZ2::Point_t<float> home = hannah->getHomePoint();
        hannah->walkTo(int(home.x), int(home.y), 1, 0, -1, -1);
        frames(level, 500);
    }
};

TEST_F(CampBosses, OneFreeHandTakesOneOfTwoQueuedItems)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    Hannah* hannah = level->hannah;
    KavrinItem* canteen = item(*level, "TABLE_COOKIE", "ITEM_CANTEEN");
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    KavrinItem* sandwich = item(*level, "TABLE_COOKIE", "ITEM_SANDWICH");
    standAt(*hannah, 3);
    hannah->addCarriedItem(canteen);
    hannah->addTask(apple);
    hannah->addTask(sandwich);
    hannah->tripDeliveries = 1;
    hannah->pickUpItems();
    EXPECT_TRUE(hannah->isCarrying(apple));
    EXPECT_FALSE(hannah->isCarrying(sandwich));
    ASSERT_EQ(hannah->taskQueue.size(), 1);
    EXPECT_EQ(hannah->taskQueue[0], sandwich);
    EXPECT_EQ(hannah->tripDeliveries, 0);

    // Not at rest: nothing is taken.
    hannah->dropAllItems();
    hannah->setState(KavrinCharacter::StateArrived);
    hannah->pickUpItems();
    EXPECT_EQ(hannah->getCarriedItemCount(), 0);
}

TEST_F(CampBosses, AfterTheDayEntriesAreDroppedOnePerFreeHand)
{
    const SmartPtr<SceneGame> level = makeCamp();
    Hannah* hannah = level->hannah;
    KavrinItem* sifter = item(*level, "TABLE_HANNAH", "ITEM_SIFTER");
    KavrinItem* brush = item(*level, "TABLE_HANNAH", "ITEM_BRUSH");
    standAt(*hannah, 3);
    hannah->addTask(sifter);
    hannah->addTask(brush);
    // While the day runs an entry she cannot take stops the walk.
    level->state = LevelSite::StatePlaying;
    hannah->pickUpItems();
    EXPECT_EQ(hannah->taskQueue.size(), 2);
    // (The click on the sifter sent her off to its table.)
    hannah->stopActions();
    standAt(*hannah, 3);
    // From state 11 on it leaves the queue, one per free hand.
    level->state = LevelSite::StateHannahClearsHands;
    hannah->carriedItems[0] = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    hannah->pickUpItems();
    ASSERT_EQ(hannah->taskQueue.size(), 1);
    EXPECT_EQ(hannah->taskQueue[0], brush);
    hannah->dropAllItems();
    hannah->pickUpItems();
    EXPECT_TRUE(hannah->taskQueue.empty());
}

TEST_F(CampBosses, DeliveryToAnAcceptingTarget)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    KavrinItem* canteen = item(*level, "TABLE_COOKIE", "ITEM_CANTEEN");

    // Hannah hands over both.
    Hannah* hannah = level->hannah;
    hannah->carriedItems[0] = apple;
    hannah->carriedItems[1] = canteen;
    hannah->popupPlaces[1] = true;
    const SmartPtr<Taker> target(new Taker());
    EXPECT_TRUE(hannah->deliver(target));
    EXPECT_EQ(target->taken, 2);
    EXPECT_EQ(target->begun, 1);
    EXPECT_EQ(target->ended, 1);
    EXPECT_EQ(hannah->tripDeliveries, 2);
    EXPECT_EQ(hannah->getCarriedItemCount(), 0);
    EXPECT_FALSE(hannah->popupPlaces[1]);

    // A plain boss hands over only the item in its last hand.
    const SmartPtr<KavrinBoss> boss(new KavrinBoss(0.0f, 0.0f));
    boss->carriedItems[0] = apple;
    boss->carriedItems[1] = canteen;
    const SmartPtr<Taker> other(new Taker());
    EXPECT_TRUE(boss->interactWith(other));
    EXPECT_EQ(other->taken, 1);
    EXPECT_EQ(boss->tripDeliveries, 1);
    EXPECT_TRUE(boss->isCarrying(apple));
    EXPECT_FALSE(boss->isCarrying(canteen));

    // Nothing carried: nothing accepted.
    const SmartPtr<KavrinBoss> empty(new KavrinBoss(0.0f, 0.0f));
    EXPECT_FALSE(empty->deliver(other));
}

TEST_F(CampBosses, AnItemQueuedTwiceShowsTwoMarkers)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    Hannah* hannah = level->hannah;
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    KavrinItem* sifter = item(*level, "TABLE_HANNAH", "ITEM_SIFTER");
    hannah->addTask(apple);
    hannah->addTask(apple);
    ASSERT_EQ(hannah->itemCheckmarks.size(), 2);
    EXPECT_EQ(hannah->itemCheckmarks[0]->parent, apple);
    EXPECT_EQ(hannah->itemCheckmarks[1]->parent, apple);
    EXPECT_FLOAT_EQ(hannah->itemCheckmarks[0]->getX(), 4.0f);
    EXPECT_FLOAT_EQ(hannah->itemCheckmarks[0]->getY(), -6.0f);
    EXPECT_FLOAT_EQ(hannah->itemCheckmarks[1]->getX(), 11.0f);
    EXPECT_FLOAT_EQ(hannah->itemCheckmarks[1]->getY(), -5.0f);

    // A refresh replaces them; an item after another one is not shifted.
    QZ2::Sprite* old = hannah->itemCheckmarks[0];
    hannah->taskQueue.clear();
    hannah->taskQueue.pushBack(apple);
    hannah->taskQueue.pushBack(sifter);
    hannah->refreshItemCheckmarks();
    EXPECT_TRUE(old->obsolete);
    ASSERT_EQ(hannah->itemCheckmarks.size(), 2);
    EXPECT_EQ(hannah->itemCheckmarks[1]->parent, sifter);
    EXPECT_FLOAT_EQ(hannah->itemCheckmarks[1]->getX(), 4.0f);
    hannah->taskQueue.clear();
    hannah->refreshItemCheckmarks();
    EXPECT_TRUE(hannah->itemCheckmarks.empty());
}

TEST_F(CampBosses, AnItemQueuedAgainAfterAHoleShowsItsSecondMarkerShifted)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    Hannah* hannah = level->hannah;
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    KavrinHole* hole = level->getHole(1, true);
    ASSERT_NE(hole, nullptr);
    hannah->taskQueue.pushBack(apple);
    hannah->taskQueue.pushBack(hole);
    hannah->taskQueue.pushBack(apple);
    hannah->refreshItemCheckmarks();
    // Both markers on the apple, side by side: the hole between gets none of them.
    ASSERT_EQ(hannah->itemCheckmarks.size(), 2);
    EXPECT_EQ(hannah->itemCheckmarks[1]->parent, apple);
    EXPECT_FLOAT_EQ(hannah->itemCheckmarks[0]->getX(), 4.0f);
    EXPECT_FLOAT_EQ(hannah->itemCheckmarks[1]->getX(), 11.0f);
    EXPECT_FLOAT_EQ(hannah->itemCheckmarks[1]->getY(), -5.0f);
}

TEST_F(CampBosses, HandIconsFollowTheLook)
{
    const SmartPtr<SceneGame> level = makeCamp();
    Hannah* hannah = level->hannah;
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    KavrinItem* sifter = item(*level, "TABLE_HANNAH", "ITEM_SIFTER");

    hannah->carriedItems[0] = apple;
    hannah->setLook(KavrinCharacter::LookWalkDownCarrying);
    ASSERT_NE(hannah->handSprites[0], nullptr);
    EXPECT_EQ(hannah->handSprites[1], nullptr);
    EXPECT_FLOAT_EQ(hannah->handSprites[0]->getX(), 2.0f);
    EXPECT_FLOAT_EQ(hannah->handSprites[0]->getY(), 20.0f);
    EXPECT_FLOAT_EQ(hannah->handSprites[0]->scaleX, 0.5f);
    EXPECT_EQ(hannah->handSprites[0]->getImage(), apple->getIconImage());

    hannah->carriedItems[1] = sifter;
    // Walking left: hand 0 last but one, hand 1 last.
    hannah->setLook(-KavrinCharacter::LookWalkSidewaysCarrying);
    EXPECT_EQ(hannah->lastChild, hannah->handSprites[1].get());
    EXPECT_EQ(QZ2::GameNode::getPreviousSibling(hannah->handSprites[1]), hannah->handSprites[0].get());
    EXPECT_FLOAT_EQ(hannah->handSprites[0]->getX(), 5.0f);
    EXPECT_FLOAT_EQ(hannah->handSprites[1]->getY(), 27.0f);
    // Any other look: hand 1, then hand 0 last.
    hannah->setLook(KavrinCharacter::LookWalkDownCarrying);
    EXPECT_EQ(hannah->lastChild, hannah->handSprites[0].get());
    // Walking away: both hidden.
    hannah->setLook(KavrinCharacter::LookWalkUpCarrying);
    EXPECT_FALSE(hannah->handSprites[0]->visible);
    EXPECT_FALSE(hannah->handSprites[1]->visible);
    // Emptied hands lose their icons.
    hannah->dropAllItems();
    EXPECT_EQ(hannah->handSprites[0], nullptr);
    EXPECT_EQ(hannah->handSprites[1], nullptr);
}

TEST_F(CampBosses, TheWinHopRepeatsFromHome)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StateWinLose;
    level->funds = 1000;
    Hannah* hannah = level->hannah;
    const float homeY = hannah->homePoint.y;
    // Figures keep shadows in the level the scene manager knows by the current name.
    currentSceneName = level->name;
    manager->scenes[currentSceneName] = level.get();
    hannah->placeAtHome();
    ASSERT_NE(hannah->shadow, nullptr);
    QZ2::Sprite* shadow = hannah->shadow;
    const float groundShadowY = shadow->getY();
    hannah->playWinLoseAnimation(nullptr, true);
    EXPECT_EQ(hannah->getImage(), resources->getImage("HANNAH_WIN", "kavrin"));
    ASSERT_NE(hannah->walkModifier, nullptr);
    // Held, so the new pause cannot reuse its address.
    const SmartPtr<QZ2::Modifier> firstDelay = hannah->walkModifier;
    int waited = 0;
    while (hannah->getY() == homeY && waited <= 1000) {
        frames(*level, 16);
        waited += 16;
    }
    EXPECT_LT(waited, 1000 + 16) << "the pause is below a second";
    EXPECT_FLOAT_EQ(hannah->getY(), homeY - 5.0f);
    // Her shadow stays on the ground line while she is up.
    EXPECT_FLOAT_EQ(shadow->getY(), groundShadowY);
    // Three frames of 100 ms, then down again and a new pause from home.
    frames(*level, 300 + 16);
    EXPECT_FLOAT_EQ(hannah->getY(), homeY);
    EXPECT_TRUE(hannah->isAtHome());
    ASSERT_NE(hannah->walkModifier, nullptr);
    EXPECT_NE(hannah->walkModifier, firstDelay);
    EXPECT_TRUE(firstDelay->removed);
}

TEST_F(CampBosses, WalkedHomeExactlyAndLegTimes)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    Hannah* hannah = level->hannah;
    achieveUpgrade("walk40", 1, 40);
    EXPECT_EQ(hannah->getUpgradeBonus(), 40);

    // 140 pixels at 100 + 40 pixels a second: one second.
    const QZ2::Point_t<float> home = hannah->homePoint;
    hannah->setPosition(home.x - 140, home.y);
    hannah->groundPoint = {home.x - 140, home.y};
    hannah->setState(KavrinCharacter::StateArrived);
    hannah->walkTo(static_cast<int>(home.x), static_cast<int>(home.y), 1, 0, -1, -1);
    frames(*level, 960);
    EXPECT_LT(hannah->getX(), home.x);
    frames(*level, 80);
    EXPECT_TRUE(hannah->isAtHome());
    EXPECT_EQ(hannah->state, KavrinCharacter::StateIdle);
    EXPECT_EQ(hannah->getStation(), 1);

    // From home to the tool table (200, 340): 150 pixels left, then 20 up, each leg
    // at 140 pixels a second: there after 170 x 1000 / 140 = 1214 ms.
    hannah->goToStation(2);
    frames(*level, 1072);
    EXPECT_FLOAT_EQ(hannah->getX(), 200.0f) << "the horizontal leg first";
    EXPECT_GT(hannah->getY(), 340.0f);
    frames(*level, 112);
    EXPECT_FALSE(hannah->isAtStation(2));
    frames(*level, 48);
    EXPECT_TRUE(hannah->isAtStation(2));
}

TEST_F(CampBosses, WhichHolesHannahQueues)
{
    const SmartPtr<SceneGame> level = makeCamp();
    Hannah* hannah = level->hannah;
    KavrinHole* hole1 = level->getHole(1, true);
    KavrinHole* hole2 = level->getHole(2, true);
    ASSERT_NE(hole2, nullptr);
    EXPECT_TRUE(hannah->canQueueHole(hole1));
    hannah->setCurrentTarget(hole1);
    EXPECT_FALSE(hannah->canQueueHole(hole1)) << "her current target";
    EXPECT_TRUE(hannah->canQueueHole(hole2));
    hannah->addTask(hole2);
    EXPECT_FALSE(hannah->canQueueHole(hole2)) << "already queued";
    hannah->setCurrentTarget(nullptr);
    hannah->servedHole = hole1;
    EXPECT_FALSE(hannah->canQueueHole(hole1)) << "she hands items over there";
    EXPECT_FALSE(hannah->canQueueHole(item(*level, "TABLE_COOKIE", "ITEM_APPLE")));
    EXPECT_FALSE(hannah->canQueueHole(nullptr));
}

TEST_F(CampBosses, PopupPlacesBesideHerHead)
{
    const SmartPtr<SceneGame> level = makeCamp();
    Hannah* hannah = level->hannah;
    hannah->setPosition(300, 400);
    // 20 x 40, bottom-left at (300, 400): top centre (310, 360).
    const float want[4][2] = {{310, 345}, {260, 395}, {360, 395}, {360, 395}};
    for (const auto& point : want) {
        float x = 0;
        float y = 0;
        hannah->takePopupPlace(x, y);
        EXPECT_FLOAT_EQ(x, point[0]);
        EXPECT_FLOAT_EQ(y, point[1]);
    }
    hannah->clearPopupPlaces();
    float x = 0;
    float y = 0;
    hannah->takePopupPlace(x, y);
    EXPECT_FLOAT_EQ(y, 345.0f);
}

TEST_F(CampBosses, EndOfDayArrivals)
{
    const SmartPtr<BinProbe> level = makeCamp<BinProbe>();
    Hannah* hannah = level->hannah;
    level->state = LevelSite::StateHannahClearsHands;
    // Anywhere but home: sent to the bin again.
    hannah->setPosition(100, 300);
    hannah->onArrival();
    EXPECT_EQ(level->binWalks, 1);
    EXPECT_EQ(level->state, LevelSite::StateHannahClearsHands);

    // At home: the hands are emptied and the found artifacts come next (one found,
    // so that their show holds the state).
    level->addFoundArtifact(1);
    level->state = LevelSite::StateHannahClearsHands;
    hannah->placeAtHome();
    hannah->carriedItems[0] = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    hannah->setMode(Hannah::ModeWalking);
    EXPECT_TRUE(hannah->onArrival());
    EXPECT_EQ(hannah->getCarriedItemCount(), 0);
    EXPECT_EQ(hannah->getMode(), Hannah::ModeAtRest);
    EXPECT_EQ(hannah->state, KavrinCharacter::StateIdle);
    EXPECT_EQ(level->state, LevelSite::StateFoundArtifacts);
    EXPECT_EQ(level->binWalks, 1);
}

// The day is over: sent from the food table to the bin, she walks home, the bin
// entry of her queue takes what she carries, and the found artifacts come next.
TEST_F(CampBosses, TheWalkToTheBinAtTheDayEnd)
{
    const SmartPtr<SceneGame> level = makeCamp();
    Hannah* hannah = level->hannah;
    level->addFoundArtifact(1);
    level->state = LevelSite::StatePlaying;
    standAt(*hannah, 3);
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    ASSERT_TRUE(apple->onPickUp());
    level->state = LevelSite::StateHannahClearsHands;
    level->sendHannahToBin();
    EXPECT_EQ(hannah->state, KavrinCharacter::StateWalking);
    frames(*level, 2000);
    EXPECT_TRUE(hannah->isAtHome());
    EXPECT_EQ(hannah->getCarriedItemCount(), 0);
    EXPECT_TRUE(hannah->taskQueue.empty());
    EXPECT_EQ(hannah->getMode(), Hannah::ModeAtRest);
    EXPECT_GE(level->state, LevelSite::StateFoundArtifacts) << "her arrival ends the clearing of hands";
}

TEST_F(CampBosses, StationsAndDirections)
{
    const SmartPtr<SceneGame> level = makeCamp();
    Hannah* hannah = level->hannah;
    // Home (350, 320 + 40), tool table (200, 340), food table (500, 340).
    EXPECT_FLOAT_EQ(hannah->homePoint.x, 350.0f);
    EXPECT_FLOAT_EQ(hannah->homePoint.y, 360.0f);
    EXPECT_FLOAT_EQ(hannah->shapeHeight, 40.0f);
    standAt(*hannah, 2);
    EXPECT_TRUE(hannah->isAtStation(2));
    EXPECT_TRUE(hannah->isAtRestPlace());
    EXPECT_EQ(hannah->getStation(), 2);
    EXPECT_FALSE(hannah->isAtStation(5));
    hannah->setPosition(200.5f, 340.0f);
    EXPECT_FALSE(hannah->isAtStation(2));
    EXPECT_EQ(hannah->getStation(), 0);
    int dx = 0;
    int dy = 0;
    hannah->getDirection(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 1);
    hannah->setState(KavrinCharacter::StateWalking);
    hannah->getDirection(dx, dy);
    EXPECT_EQ(dx, -1);
    EXPECT_EQ(dy, 0);
    // Her tent and the idle look.
    hannah->placeAtTent();
    EXPECT_FLOAT_EQ(hannah->getX(), 700.0f);
    EXPECT_FLOAT_EQ(hannah->getY(), 160.0f);
    hannah->setIdleLook(true);
    EXPECT_EQ(hannah->getImage(), resources->getImage("HANNAH_IDLE", "kavrin"));
    std::string shadow;
    hannah->getShadowName(shadow);
    EXPECT_EQ(shadow, "SHADOW_LUCY");
}

// The tutorial's "send Lucy to a hole" step: her first walk closes the popup.
class CampTutorialWalk : public CampBosses {
protected:
    void SetUp() override
    {
        CampBosses::SetUp();
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        c.setInt("TUTORIAL_TIME_FADE", 100);
        c.setString("GAME_ID", "KAVRINCAMPWALKTEST");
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
        CampBosses::TearDown();
    }

    // A first-day camp whose popup shows the step, faded in.
    SmartPtr<SceneGame> campShowing(int step)
    {
        SmartPtr<SceneGame> level = makeCamp(kv::test::dayOf("LEVEL1_1"));
        level->state = LevelSite::StatePlaying;
        level->showTutorial(step, true);
        frames(*level, 160);
        return level;
    }

    static void walkAway(KavrinBoss& boss)
    {
        boss.walkTo(static_cast<int>(boss.getX()) - 100, static_cast<int>(boss.getY()), -1, 0, -1, -1);
    }

    KavrinPlayer* player = nullptr;
};

TEST_F(CampTutorialWalk, LucysWalkClosesTheSendLucyStep)
{
    const SmartPtr<SceneGame> level = campShowing(4);
    ASSERT_EQ(level->pendingTutorialStep(), 4);
    // Hannah walking leaves it open.
    walkAway(*level->hannah);
    EXPECT_EQ(level->tutorial->popupStatus, Tutorial::Shown);
    // Lucy walking closes it, and no step follows.
    walkAway(*level->lucy);
    EXPECT_EQ(level->tutorial->popupStatus, Tutorial::FadingOut);
    frames(*level, 160);
    EXPECT_EQ(level->tutorial->popupStatus, Tutorial::Hidden);
    EXPECT_EQ(level->tutorial->step, 4);
}

TEST_F(CampTutorialWalk, LucysWalkLeavesOtherSteps)
{
    const SmartPtr<SceneGame> level = campShowing(3);
    ASSERT_EQ(level->pendingTutorialStep(), 3);
    walkAway(*level->lucy);
    EXPECT_EQ(level->tutorial->popupStatus, Tutorial::Shown);
}

} // namespace

namespace {

// The day's result shows the carrier with empty hands: items she still held when the
// day ended (walking home from a hole that no longer wanted them, or anywhere when
// every hole was finished) are not drawn stuck at her corner through the win or lose
// hops, nor under the day's end dialog.
TEST_F(CampBosses, HerHandsAreEmptyForTheDaysResult)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    Hannah* hannah = level->hannah;
    standAt(*hannah, 3);
    ASSERT_TRUE(item(*level, "TABLE_COOKIE", "ITEM_APPLE")->onPickUp());
    ASSERT_TRUE(item(*level, "TABLE_COOKIE", "ITEM_CANTEEN")->onPickUp());
    frames(*level, 100);
    const auto iconsShown = [hannah] {
        int shown = 0;
        for (const QZ2::SmartPtr<QZ2::Sprite>& sprite : hannah->handSprites)
            shown += sprite && sprite->visible && sprite->parent == hannah ? 1 : 0;
        return shown;
    };
    ASSERT_EQ(iconsShown(), 2);
    level->funds = 1000;
    level->setState(LevelSite::StateWinLose);
    EXPECT_EQ(hannah->getCarriedItemCount(), 0);
    EXPECT_EQ(iconsShown(), 0);
    frames(*level, 1500);
    EXPECT_EQ(iconsShown(), 0);
    level->stopBossesForDayEnd();
    EXPECT_EQ(iconsShown(), 0);
}

} // namespace

namespace {

// On her way home with nothing to do, an order for a hole turns her round at once: she
// does not walk home first and leave the player's order waiting behind the walk.
TEST_F(CampBosses, OnHerWayHomeAnOrderTurnsHerRound)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    Hannah* hannah = level->hannah;
    walkHomeIdle(*level);
    ASSERT_EQ(hannah->state, KavrinCharacter::StateWalking);
    const float startX = hannah->getX();
    KavrinHole* hole = level->getHole(1, false);
    ASSERT_LT(hole->getStandPoint(2).x, startX) << "the hole lies back the way she came";
    level->clickHandler->selectedCharacter = hannah;
    EXPECT_EQ(level->clickHandler->giveOrder(hole), KVClickHandler::Sent);
    EXPECT_EQ(hannah->currentTarget.get(), hole);
    EXPECT_TRUE(hannah->taskQueue.empty());
    float furthest = startX;
    ASSERT_TRUE(runUntil(*level, [&] {
        furthest = std::max(furthest, hannah->getX());
        return hannah->servedHole.get() == hole;
    }, 8000));
    EXPECT_LE(furthest, startX + 1.0f) << "no step further towards home";
}

} // namespace

namespace {

// The same for an item: on her idle way home, a click on an item on the table behind
// her turns her round to fetch it.
TEST_F(CampBosses, OnHerWayHomeAClickOnAnItemTurnsHerRound)
{
    const SmartPtr<SceneGame> level = makeCamp();
    level->state = LevelSite::StatePlaying;
    Hannah* hannah = level->hannah;
    walkHomeIdle(*level);
    ASSERT_EQ(hannah->state, KavrinCharacter::StateWalking);
    const float startX = hannah->getX();
    KavrinItem* sifter = item(*level, "TABLE_HANNAH", "ITEM_SIFTER");
    EXPECT_FALSE(sifter->onPickUp());
    EXPECT_EQ(hannah->queuedItemCount(), 1);
    float furthest = startX;
    ASSERT_TRUE(runUntil(*level, [&] {
        furthest = std::max(furthest, hannah->getX());
        return hannah->isCarrying(sifter);
    }, 8000));
    EXPECT_LE(furthest, startX + 1.0f) << "no step further towards home";
}

} // namespace
