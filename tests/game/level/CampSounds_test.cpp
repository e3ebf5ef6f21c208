// What the camp sounds like, heard through the mixer's null output: the carrier's
// pick-ups, deliveries and the bin, a click on an item in each situation, the two
// makers, and the silent win and lose loops. Each sound is declared at its own
// volume, so the volume the mixer is given names the sound that played.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CampFixture.h"
#include "CampPointer.h"
#include "framework/sound/SoundManager.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinItem.h"
#include "host/audio/AudioSystem.h"
#include "host/audio/Mixer.h"
#include "tools/daybot/DayPlayer.h"

namespace {

using QZ2::SmartPtr;
using Heard = std::vector<std::string>;

// A target that takes whatever it is offered, or nothing.
class Taker : public ClickObject {
public:
    explicit Taker(bool takes) : ClickObject(0.0f, 0.0f, nullptr), takes(takes) {}
    bool interactWith(ClickObject*) override { return takes; }
    bool takes;
};

class CampSounds : public kv::test::CampTest {
protected:
    void SetUp() override
    {
        CampTest::SetUp();
        kv::audio::selectOutput(kv::audio::Output::Null);
        QZ2::SoundManager::createInstance();
        ASSERT_TRUE(QZ2::SoundManager::soundAvailable);
        mixer = kv::audio::mixer();
        const char* names[] = {"SOUND_HANNAH_PICKUP_ITEM", "SOUND_HANNAH_DELIVER",    "SOUND_HANNAH_DISCARD",
                               "SOUND_INGAME_CLICK",       "SOUND_CHOOSE_FAIL",       "SOUND_COOKIE_MAKES_FOOD",
                               "SOUND_TOOLMAKER_MAKE_TOOL"};
        int step = 1;
        for (const char* name : names) {
            const float volume = 0.1f * float(step++);
            addSound(name, volume);
            byVolume[std::to_string(int(volume * 255.0f))] = name;
        }
        mixer->startRecording();
    }

    void TearDown() override
    {
        (void)mixer->takeRecording();
        QZ2::SoundManager::instance->release();
        kv::audio::selectOutput(kv::audio::Output::Device);
        CampTest::TearDown();
    }

    // The sounds started since the last call, in order.
    Heard heard()
    {
        Heard out;
        bool starting = false;
        for (const std::string& call : mixer->takeRecording()) {
            if (call == "play paused" || call == "play") {
                starting = true;
                if (call == "play")
                    out.push_back("(full volume)");
            } else if (starting && call.rfind("volume ", 0) == 0) {
                const auto found = byVolume.find(call.substr(7));
                out.push_back(found == byVolume.end() ? call : found->second);
                starting = false;
            }
        }
        return out;
    }

    SmartPtr<SceneGame> playingCamp()
    {
        SmartPtr<SceneGame> level = makeCamp();
        level->state = LevelSite::StatePlaying;
        (void)heard();
        return level;
    }

    kv::audio::Mixer* mixer = nullptr;
    std::map<std::string, std::string> byVolume;
};

TEST_F(CampSounds, TheCarrierPicksUpDeliversAndDiscards)
{
    const SmartPtr<SceneGame> level = playingCamp();
    Hannah* hannah = level->hannah;
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    KavrinItem* canteen = item(*level, "TABLE_COOKIE", "ITEM_CANTEEN");
    standAt(*hannah, 3);

    // Taken from the queue: the item's own pick-up and the walk's, for each item;
    // the first one off the table sets the cook to work (the second waits its turn).
    hannah->addTask(apple);
    hannah->addTask(canteen);
    (void)heard();
    hannah->pickUpItems();
    EXPECT_EQ(heard(), (Heard{"SOUND_COOKIE_MAKES_FOOD", "SOUND_HANNAH_PICKUP_ITEM", "SOUND_HANNAH_PICKUP_ITEM",
                              "SOUND_HANNAH_PICKUP_ITEM", "SOUND_HANNAH_PICKUP_ITEM"}));
    ASSERT_EQ(hannah->getCarriedItemCount(), 2);

    // Nothing accepted: silence; two accepted: one delivery sound.
    const SmartPtr<Taker> refuses(new Taker(false));
    EXPECT_FALSE(hannah->deliver(refuses));
    EXPECT_EQ(heard(), Heard{});
    const SmartPtr<Taker> takes(new Taker(true));
    EXPECT_TRUE(hannah->deliver(takes));
    EXPECT_EQ(heard(), Heard{"SOUND_HANNAH_DELIVER"});

    // The bin at home: thrown away with a sound only when she carries something.
    auto* bin = static_cast<KavrinItem*>(level->findComponent("ITEM_BIN_COOKIE"));
    standAt(*hannah, 1);
    bin->discard();
    EXPECT_EQ(heard(), Heard{});
    hannah->addCarriedItem(item(*level, "TABLE_COOKIE", "ITEM_SANDWICH"));
    (void)heard();
    bin->discard();
    EXPECT_EQ(heard(), Heard{"SOUND_HANNAH_DISCARD"});
    EXPECT_EQ(hannah->getCarriedItemCount(), 0);

    // Away from home: the bin becomes her task with a click; while she walks there a
    // second click on it fails.
    standAt(*hannah, 3);
    bin->discard();
    EXPECT_EQ(heard(), Heard{"SOUND_INGAME_CLICK"});
    EXPECT_EQ(hannah->getMode(), Hannah::ModeWalking);
    bin->discard();
    EXPECT_EQ(heard(), Heard{"SOUND_CHOOSE_FAIL"});
}

TEST_F(CampSounds, AClickOnAnItemInEachSituation)
{
    const SmartPtr<SceneGame> level = playingCamp();
    Hannah* hannah = level->hannah;
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    KavrinItem* apple2 = item(*level, "TABLE_COOKIE", "ITEM_APPLE2");
    KavrinItem* sandwich = item(*level, "TABLE_COOKIE", "ITEM_SANDWICH");
    KavrinItem* canteen = item(*level, "TABLE_COOKIE", "ITEM_CANTEEN");
    KavrinItem* sifter = item(*level, "TABLE_HANNAH", "ITEM_SIFTER");
    standAt(*hannah, 3);

    // At the table with free hands: off the table (the cook starts making it
    // again) and into her hand.
    EXPECT_TRUE(apple->onPickUp());
    EXPECT_EQ(heard(), (Heard{"SOUND_COOKIE_MAKES_FOOD", "SOUND_HANNAH_PICKUP_ITEM"}));
    // The same item while it is being made: she waits for it, silently.
    hannah->dropAllItems();
    EXPECT_FALSE(apple->onPickUp());
    EXPECT_EQ(hannah->getMode(), Hannah::ModeWaitingAtTable);
    EXPECT_EQ(heard(), Heard{});
    // Not at rest: queued with a click, a second click on it fails.
    EXPECT_FALSE(canteen->onPickUp());
    EXPECT_EQ(heard(), Heard{"SOUND_INGAME_CLICK"});
    EXPECT_FALSE(canteen->onPickUp());
    EXPECT_EQ(heard(), Heard{"SOUND_CHOOSE_FAIL"});
    // Two queued already (the awaited apple and the canteen): a third fails.
    EXPECT_FALSE(sandwich->onPickUp());
    EXPECT_EQ(heard(), Heard{"SOUND_CHOOSE_FAIL"});

    // At rest at the other table: queued with a click, and she walks.
    hannah->taskQueue.clear();
    standAt(*hannah, 2);
    EXPECT_FALSE(apple2->onPickUp());
    EXPECT_EQ(heard(), Heard{"SOUND_INGAME_CLICK"});
    hannah->stopActions();
    hannah->taskQueue.clear();

    // Both hands full.
    standAt(*hannah, 2);
    hannah->carriedItems[0] = canteen;
    hannah->carriedItems[1] = sandwich;
    EXPECT_FALSE(sifter->onPickUp());
    EXPECT_EQ(heard(), Heard{"SOUND_CHOOSE_FAIL"});

    // Once the day's end has begun a click is silent.
    hannah->carriedItems[0] = nullptr;
    hannah->carriedItems[1] = nullptr;
    level->state = LevelSite::StateHannahClearsHands;
    EXPECT_FALSE(sifter->onPickUp());
    EXPECT_EQ(heard(), Heard{});
}

// A click on an item through the real dispatch sounds the item's own answer only:
// a good order (queued for the carrier, who walks) is not also refused by the camp
// beneath it, whose release sound is for empty ground.
TEST_F(CampSounds, AGoodClickOnAnItemIsNotAlsoRefused)
{
    const SmartPtr<SceneGame> level = playingCamp();
    kv::test::CampPointer pointer;
    pointer.startInput(*level);
    Hannah* hannah = level->hannah;
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE2");
    standAt(*hannah, 2);
    (void)heard();
    pointer.click(kv::daybot::centreOf(apple));
    EXPECT_EQ(heard(), Heard{"SOUND_INGAME_CLICK"});
    EXPECT_EQ(hannah->getMode(), Hannah::ModeWalking);
    // Empty ground still refuses.
    pointer.click({2.0f, 2.0f});
    EXPECT_EQ(heard(), Heard{"SOUND_CHOOSE_FAIL"});
    pointer.stopInput();
}

TEST_F(CampSounds, EachMakingSoundsOnceWhenItStarts)
{
    const SmartPtr<SceneGame> level = playingCamp();
    KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
    KavrinItem* canteen = item(*level, "TABLE_COOKIE", "ITEM_CANTEEN");
    apple->setShown(false);
    EXPECT_EQ(heard(), Heard{"SOUND_COOKIE_MAKES_FOOD"});
    // Queued behind the apple: no sound until its own making starts.
    canteen->setShown(false);
    EXPECT_EQ(heard(), Heard{});
    frames(*level, 350 + 80 + 320);
    ASSERT_TRUE(apple->isShown());
    EXPECT_EQ(heard(), Heard{"SOUND_COOKIE_MAKES_FOOD"});

    item(*level, "TABLE_HANNAH", "ITEM_SIFTER")->setShown(false);
    EXPECT_EQ(heard(), Heard{"SOUND_TOOLMAKER_MAKE_TOOL"});
    // A tool handed to the cook makes no sound.
    level->cook->makeItem(item(*level, "TABLE_HANNAH", "ITEM_BRUSH"));
    EXPECT_EQ(heard(), Heard{});
}

TEST_F(CampSounds, WinAndLoseLoopsAreSilent)
{
    const SmartPtr<SceneGame> level = playingCamp();
    level->state = LevelSite::StateWinLose;
    level->funds = 1000;
    level->cook->playWinLoseAnimation(nullptr, false);
    level->hannah->playWinLoseAnimation(nullptr, true);
    frames(*level, 2500);
    EXPECT_EQ(heard(), Heard{});
    level->cook->endWinLoseAnimation();
    level->hannah->endWinLoseAnimation();
}

} // namespace

namespace {

// The day's own walk to the bin: no click sound for a click nobody made, no refusal,
// and no pick-up sound for what goes into the bin; only the throwing away is heard.
// A carrier waiting at a table for an item she may no longer take leaves at once.
TEST_F(CampSounds, TheDaysEndWalkToTheBinSoundsOnlyTheThrowingAway)
{
    struct Case {
        const char* what;
        bool carrying;       // an apple in hand
        bool waitsForApple;  // at the table, the apple still being made
        Heard expected;
    };
    const Case cases[] = {
        {"at the table with an apple", true, false, {"SOUND_HANNAH_DISCARD"}},
        {"waiting at the table for the apple", false, true, {}},
        {"waiting at the table with a canteen in hand", true, true, {"SOUND_HANNAH_DISCARD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SmartPtr<SceneGame> level = playingCamp();
        Hannah* hannah = level->hannah;
        KavrinItem* apple = item(*level, "TABLE_COOKIE", "ITEM_APPLE");
        standAt(*hannah, 3);
        if (c.carrying) {
            ASSERT_TRUE(item(*level, "TABLE_COOKIE", c.waitsForApple ? "ITEM_CANTEEN" : "ITEM_APPLE")->onPickUp());
            frames(*level, 1500); // the cook makes it again
        }
        if (c.waitsForApple) {
            apple->setShown(false);
            EXPECT_FALSE(apple->onPickUp());
            ASSERT_EQ(hannah->getMode(), Hannah::ModeWaitingAtTable);
        }
        (void)heard();
        level->setState(LevelSite::StateHannahClearsHands);
        frames(*level, 32);
        EXPECT_EQ(hannah->state, KavrinCharacter::StateWalking) << "off to the bin at once";
        Heard all;
        ASSERT_TRUE(runUntil(*level, [&] {
            for (const std::string& sound : heard())
                all.push_back(sound);
            return level->state != LevelSite::StateHannahClearsHands;
        }, 8000));
        EXPECT_EQ(all, c.expected);
        EXPECT_TRUE(hannah->isAtHome());
        EXPECT_EQ(hannah->getCarriedItemCount(), 0);
    }
}

// The bin clicked while she is away: the click is answered, and at home only the
// throwing away is heard.
TEST_F(CampSounds, TheBinClickedWhileAwayIsHeardAsAClickThenTheThrowingAway)
{
    const SmartPtr<SceneGame> level = playingCamp();
    Hannah* hannah = level->hannah;
    standAt(*hannah, 3);
    ASSERT_TRUE(item(*level, "TABLE_COOKIE", "ITEM_APPLE")->onPickUp());
    (void)heard();
    static_cast<KavrinItem*>(level->findComponent("ITEM_BIN_COOKIE"))->discard();
    EXPECT_EQ(heard(), Heard{"SOUND_INGAME_CLICK"});
    ASSERT_TRUE(runUntil(*level, [&] { return hannah->isAtHome() && hannah->state == KavrinCharacter::StateIdle; }, 8000));
    frames(*level, 32);
    EXPECT_EQ(heard(), Heard{"SOUND_HANNAH_DISCARD"});
    EXPECT_EQ(hannah->getCarriedItemCount(), 0);
}

} // namespace
