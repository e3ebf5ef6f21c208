// The hourglass on Lucy's table: its count, its spend, the flight to the clock and
// the day's time standing from the click to the end of the bonus.
#include <gtest/gtest.h>

#include <vector>

#include "LevelTestSupport.h"
#include "framework/core/PropertyValue.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "game/common/KavrinUpgrade.h"

namespace {

using QZ2::SmartPtr;

// Each test runs against a level whose clock, table, button and count label are built by hand in
// SetUp, so a click, the flight and the bonus can be played step by step. Hourglasses go into the
// shared upgrade handler's achieved list, and the level marks one used per spending click. Level
// and clock are advanced separately, so a test that wants both to move must step both, as
// playBonusOut does. Expectations then read the button, the label, the flight sprite and the
// clock's elapsed time.
class Hourglass : public kv::test::LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        QZ2::BasicProperties::instance->setInt("TIME_HOURGLASS_ACTIVATE", 480);
        QZ2::BasicProperties::instance->setInt("TIME_HOURGLASS_ROTATE", 320);
        level = makeLevel();
        clock = makeClock();
        clock->setPosition(700.0f, 20.0f);
        level->addComponent(clock, false);
        level->clock = clock.get();
        clock->startDay(60);

        auto* table = new QZ2::Sprite(nullptr);
        table->name = "TABLE_LUCY";
        table->setPosition(100.0f, 400.0f);
        level->addComponent(table, false);
        auto* button = new QZ2::Button(node("ITEM_HOURGLASS", "Button"));
        button->setPosition(10.0f, 5.0f);
        QZ2::GameNode::addChild(button, table);
        count = new QZ2::Label(node("HOURGLASS_COUNT", "Label"));
        QZ2::GameNode::addChild(count, button);
        // Comes last: the table, the button and its count label must already hang in the level
        // when the button is set up.
        level->setupHourglassButton();
    }
    void TearDown() override
    {
        // The fixture's references are dropped before the base class tears down what the objects
        // were built on.
        count = nullptr;
        clock = nullptr;
        level = nullptr;
        LevelTest::TearDown();
    }

    // A named node kept for the fixture's life.
    const QZ2::PropertyNode* node(const char* name, const char* type)
    {
        SmartPtr<QZ2::PropertyNode> made(new QZ2::PropertyNode(name, type));
        made->add(new QZ2::PropertyValue("name", "", name));
        // This reference keeps the returned raw pointer valid once the local one goes out of
        // scope.
        nodes.push_back(made);
        return made.get();
    }

    // Appends to whatever is already on the list, so two calls with different effects fix the
    // order in which the hourglasses are spent.
    static void addHourglasses(int n, int effect = 30000)
    {
        for (int i = 0; i < n; ++i) {
            SmartPtr<KavrinUpgrade> upgrade(new KavrinUpgrade(nullptr));
            upgrade->type = KavrinUpgrade::TYPE_HOURGLASS;
            upgrade->effect = effect;
            KVUpgradeHandler::get().achievedUpgrades.pushBack(upgrade);
        }
    }
    // The hourglasses still to pour (a spent one stays on the list, marked used).
    static int hourglassesLeft()
    {
        int left = 0;
        for (const auto& upgrade : KVUpgradeHandler::get().achievedUpgrades)
            left += upgrade->type == KavrinUpgrade::TYPE_HOURGLASS && !upgrade->used ? 1 : 0;
        return left;
    }

    // Plays until the bonus is used up (clock and animations), at most `limitMs`.
    void playBonusOut(int limitMs)
    {
        // The limit stops a bonus that never ends from hanging the test: 40000 ms is at most 2500
        // steps, room enough for the default 30000 ms effect plus the 480 ms activation.
        for (int t = 0; t < limitMs && clock->bonusMode; t += 16) {
            play(*level, 16);
            clock->update(16);
        }
    }

    SmartPtr<SceneGame> level;
    SmartPtr<KavrinClock> clock;
    SmartPtr<QZ2::Label> count;
    std::vector<SmartPtr<QZ2::PropertyNode>> nodes;
};

TEST_F(Hourglass, TheButtonCountsDownThenGoes)
{
    addHourglasses(3);
    ASSERT_NE(level->hourglassButton, nullptr);
    // The hourglasses were added after SetUp prepared the button, so the display has to be
    // refreshed by hand.
    level->updateHourglassButton();
    EXPECT_EQ(count->getText(), "3");
    EXPECT_TRUE(count->visible);
    EXPECT_TRUE(level->hourglassButton->visible);
    EXPECT_TRUE(level->hourglassButton->isEnabled());

    level->onHourglassClicked();
    EXPECT_EQ(hourglassesLeft(), 2);
    EXPECT_EQ(count->getText(), "2");
    EXPECT_FALSE(level->hourglassButton->isEnabled()); // while the bonus runs
    // A second click during the bonus must not spend another hourglass.
    level->onHourglassClicked();
    EXPECT_EQ(hourglassesLeft(), 2);
    playBonusOut(40000);
    ASSERT_FALSE(clock->bonusMode);
    EXPECT_TRUE(level->hourglassButton->isEnabled());

    // With one hourglass left the label's text is still set to 1 but hidden, while the button
    // stays.
    level->onHourglassClicked();
    EXPECT_EQ(count->getText(), "1");
    EXPECT_FALSE(count->visible);
    EXPECT_TRUE(level->hourglassButton->visible);
    playBonusOut(40000);
    level->onHourglassClicked();
    playBonusOut(40000);
    EXPECT_EQ(hourglassesLeft(), 0);
    EXPECT_FALSE(level->hourglassButton->visible);
    EXPECT_FALSE(level->hourglassButton->isEnabled());
}

TEST_F(Hourglass, AClickPausedOrOutsidePlaySpendsNothing)
{
    addHourglasses(2);
    level->paused = true;
    level->onHourglassClicked();
    // Unpaused again, so that in the loop below only the state can refuse the click.
    level->paused = false;
    for (int state : {5, 8, 16}) {
        level->state = state;
        level->onHourglassClicked();
    }
    EXPECT_EQ(hourglassesLeft(), 2);
    EXPECT_FALSE(clock->bonusMode);
    EXPECT_EQ(level->hourglassAnimation, nullptr);
}

TEST_F(Hourglass, TheDayStandsFromTheClickToTheEndOfTheBonus)
{
    addHourglasses(1, 2000);
    clock->elapsedTime = 51000; // the warning time is near
    level->onHourglassClicked();
    ASSERT_TRUE(clock->bonusMode);
    ASSERT_NE(level->hourglassSprite, nullptr);
    // The sprite starts where the button stands: table 100 + button 10 = 110 across, 400 + 5 = 405
    // down.
    EXPECT_EQ(level->hourglassSprite->x, 110.0f);
    EXPECT_EQ(level->hourglassSprite->y, 405.0f);
    EXPECT_EQ(level->lastChild, level->hourglassSprite.get());

    // The flight: the hourglass spins towards the clock, the clock waits.
    for (int t = 0; t < 240; t += 16) {
        play(*level, 16);
        clock->update(16);
    }
    ASSERT_NE(level->hourglassSprite, nullptr);
    EXPECT_NE(level->hourglassSprite->rotation, 0.0f);
    EXPECT_GT(level->hourglassSprite->x, 110.0f);
    EXPECT_FALSE(clock->bonusCountdown);
    EXPECT_EQ(clock->elapsedTime, 51000);

    // Arrived: the sprite and the flight are gone, the bonus counts down.
    play(*level, 320);
    EXPECT_EQ(level->hourglassSprite, nullptr);
    EXPECT_EQ(level->hourglassAnimation, nullptr);
    EXPECT_TRUE(clock->bonusCountdown);
    EXPECT_EQ(level->getContainer()->firstChild, nullptr);
    playBonusOut(10000);
    EXPECT_EQ(clock->elapsedTime, 51000);
    EXPECT_FALSE(clock->warningActive);
    // The first step after the bonus counts in full again: 51000 + 16 = 51016.
    clock->update(16);
    EXPECT_EQ(clock->elapsedTime, 51016);
}

TEST_F(Hourglass, AWorthlessHourglassDoesNotStopTheDay)
{
    // The zero-effect hourglass is first in the list, so the click takes it: it is spent without a
    // bonus, and the 30000 one remains.
    addHourglasses(1, 0);
    addHourglasses(1, 30000);
    level->onHourglassClicked();
    EXPECT_FALSE(clock->bonusMode);
    EXPECT_EQ(level->hourglassAnimation, nullptr);
    EXPECT_EQ(hourglassesLeft(), 1);
    EXPECT_EQ(count->getText(), "1");
    clock->update(16);
    EXPECT_EQ(clock->elapsedTime, 16);
}

TEST_F(Hourglass, NoButtonNoHourglass)
{
    addHourglasses(1);
    // An hourglass is available, so only the absent button can keep it from being spent. Both
    // calls must also cope with the null button.
    level->hourglassButton = nullptr;
    level->onHourglassClicked();
    level->updateHourglassButton();
    EXPECT_EQ(hourglassesLeft(), 1);
    EXPECT_FALSE(clock->bonusMode);
}

} // namespace
