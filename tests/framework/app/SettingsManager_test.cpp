/*
 * Checks how the settings travel between GameSettings, SettingsManager and the registry over
 * several runs of a game. A run begins with start(), which reads the stored values into the
 * settings object it is given, and ends with cleanExit(), which saves them and sets
 * "shutdowncorrect" to "true"; crash() imitates a run that never got that far. Tests of reading
 * put texts into the registry before start(), and tests of writing look at the registry after the
 * exit. There is one manager at a time, so each run has to be released before the next one starts.
 */
#include "framework/app/SettingsManager.h"

#include <gtest/gtest.h>

#include <string>

#include "AppServicesFixture.h"
#include "framework/app/GameSettings.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/platform/Message.h"
#include "tests/support/PlayerNotices.h"

namespace QZ2 {
namespace {

// A game's settings with one integer key of its own, kept as a 32-bit registry number.
class CountingSettings : public GameSettings {
public:
    void write(PropertyNode& node) override
    {
        GameSettings::write(node);
        node.add(new PropertyValue("launches", "Integer", std::to_string(launches)));
    }
    void read(PropertyNode& node) override
    {
        GameSettings::read(node);
        // On a first start the key is absent and the member keeps what the test assigned. Without
        // this check the 70000 set below could not survive until it is written.
        if (node.hasProperty("launches"))
            launches = node.getValue("launches")->getInt();
    }
    int launches = 0;
};

class SettingsManagerTest : public testing::AppServicesFixture {
protected:
    // One run of the game: the manager made as the "settingsmanager" command makes it.
    static SettingsManager* start(GameSettings* settings = new GameSettings()) { return SettingsManager::createInstance(settings); }
    static void cleanExit() { releaseInstance<SettingsManager>(); }
    // A crash leaves "shutdowncorrect" as the run wrote it at its start.
    static void crash()
    {
        // The release records a clean exit by writing "true", so the "false" has to be written
        // after it, not before.
        releaseInstance<SettingsManager>();
        setRegistryText("shutdowncorrect", "false");
    }
};

TEST_F(SettingsManagerTest, FirstStartKeepsDefaultsAndWritesEveryValue)
{
    SettingsManager* manager = start();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(SettingsManager::instance, manager);
    EXPECT_EQ(manager->getRegistryKey(), "Software\\Quillmoor\\" + BasicProperties::getGameId());
    const GameSettings* settings = manager->getSettings();
    EXPECT_TRUE(settings->getFullscreen());
    EXPECT_TRUE(settings->getUseHints());
    EXPECT_FLOAT_EQ(settings->getSoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(settings->getMusicVolume(), 1.0f);

    // These five texts are there as soon as the manager is made, with no call to save(). The
    // volume 1.0 is written as "1", without a decimal part.
    const std::pair<const char*, const char*> expected[] = {
        {"fullscreen", "true"}, {"usehints", "true"}, {"soundvolume", "1"}, {"musicvolume", "1"}, {"shutdowncorrect", "false"}};
    for (const auto& [name, text] : expected) {
        EXPECT_EQ(registryValue(name).type, kv::host::RegistryType::String) << name;
        EXPECT_EQ(registryText(name), text) << name;
    }
    // The type None means that the registry holds no such value, which differs from one holding an
    // empty text.
    for (const char* never : {"onlinescores", "showmoregames", "moregamesurl"})
        EXPECT_EQ(registryValue(never).type, kv::host::RegistryType::None) << never;
}

TEST_F(SettingsManagerTest, CleanExitIsRecordedAndTheNextStartMarksTheRunAgain)
{
    start()->getSettings()->setFullscreen(true);
    cleanExit();
    EXPECT_EQ(registryText("shutdowncorrect"), "true");

    SettingsManager* manager = start();
    EXPECT_TRUE(manager->getSettings()->getFullscreen());
    // The "true" left by the last exit is replaced at once for the new run, so that a crash from
    // here on would be found as "false".
    EXPECT_FALSE(manager->getShutdownCorrect());
    EXPECT_EQ(registryText("shutdowncorrect"), "false");
}

TEST_F(SettingsManagerTest, StartAfterACrashTurnsFullScreenOffAndSavesItLater)
{
    start();
    crash();
    ASSERT_EQ(registryText("fullscreen"), "true");

    // This start finds "shutdowncorrect" still "false" and turns full screen off in the settings
    // object alone; the stored "true" stays until save() replaces it.
    SettingsManager* manager = start();
    EXPECT_FALSE(manager->getSettings()->getFullscreen());
    EXPECT_EQ(registryText("fullscreen"), "true") << "nothing is saved at such a start";
    manager->save();
    EXPECT_EQ(registryText("fullscreen"), "false");
    // A save in the middle of a run leaves the mark at "false", so a crash after it is still
    // noticed.
    EXPECT_EQ(registryText("shutdowncorrect"), "false");
}

TEST_F(SettingsManagerTest, FullScreenSwitchOnTheBusIsSavedAtOnce)
{
    SettingsManager* manager = start();
    // Carries the same false as the full-screen message below, so the message type alone decides
    // whether the setting changes.
    Message other(new BoolMessageData(false), MessageType::Focus);
    manager->handleMessage(&other);
    EXPECT_TRUE(manager->getSettings()->getFullscreen());
    EXPECT_EQ(registryText("fullscreen"), "true");

    Message switched(new BoolMessageData(false), MessageType::FullScreenChanged);
    manager->handleMessage(&switched);
    EXPECT_FALSE(manager->getSettings()->getFullscreen());
    EXPECT_EQ(registryText("fullscreen"), "false");
}

TEST_F(SettingsManagerTest, VolumesRoundTripAsShortTexts)
{
    struct Case {
        float volume;
        const char* text;
    };
    // Each volume is written by the first exit and read back by a second start.
    for (const Case c : {Case{0.5f, "0.5"}, Case{0.25f, "0.25"}, Case{0.0f, "0"}, Case{1.0f, "1"}}) {
        SettingsManager* manager = start();
        manager->getSettings()->setSoundVolume(c.volume);
        manager->getSettings()->setMusicVolume(c.volume);
        cleanExit();
        EXPECT_EQ(registryText("soundvolume"), c.text);
        EXPECT_EQ(registryText("musicvolume"), c.text);
        GameSettings* settings = start()->getSettings();
        EXPECT_FLOAT_EQ(settings->getSoundVolume(), c.volume);
        EXPECT_FLOAT_EQ(settings->getMusicVolume(), c.volume);
        // Ends the second run too, so that the next case starts with no manager in place.
        cleanExit();
    }
}

// Volumes stored out of range (by hand, by another program, by a damaged file)
// are brought into 0..1 as they are read, and written back so; a value that is
// no number at all keeps the default.
TEST_F(SettingsManagerTest, VolumesOutOfRangeAreClampedAsTheyAreRead)
{
    struct Case {
        const char* stored;
        float volume;
        const char* written;
    };
    // The value 1e308 is far beyond the range of a float and still has to end at 1. A nan is
    // neither below 0 nor above 1, so no clamp can place it, and it falls back to the default of
    // 1. The -0.0001 must come out as "0", not as "-0", while 0.75 is in range and passes
    // unchanged.
    for (const Case c : {Case{"-5", 0.0f, "0"}, Case{"1e308", 1.0f, "1"}, Case{"inf", 1.0f, "1"},
                         Case{"-inf", 0.0f, "0"}, Case{"nan", 1.0f, "1"}, Case{"-nan", 1.0f, "1"},
                         Case{"1.5", 1.0f, "1"}, Case{"-0.0001", 0.0f, "0"}, Case{"0.75", 0.75f, "0.75"}}) {
        setRegistryText("soundvolume", c.stored);
        setRegistryText("musicvolume", c.stored);
        setRegistryText("shutdowncorrect", "true");
        GameSettings* settings = start()->getSettings();
        EXPECT_EQ(settings->getSoundVolume(), c.volume) << c.stored;
        EXPECT_EQ(settings->getMusicVolume(), c.volume) << c.stored;
        cleanExit();
        EXPECT_EQ(registryText("soundvolume"), c.written) << c.stored;
        EXPECT_EQ(registryText("musicvolume"), c.written) << c.stored;
    }
}

// A volume the game cannot use as stored is told to the player once, with the
// file, the key, what it read and the value the game uses instead: an unreadable
// one keeps the volume the game had, it does not silence it.
TEST_F(SettingsManagerTest, VolumesNotUsedAsStoredAreToldOnce)
{
    struct Case {
        const char* stored;
        float volume;
        const char* told;
    };
    for (const Case c : {Case{"-5", 0.0f, "'-5' (below 0): 0 is used."}, Case{"inf", 1.0f, "'inf' (above 1): 1 is used."},
                         Case{"loud", 0.5f, "'loud' (not a number): 0.5 is used."}}) {
        SCOPED_TRACE(c.stored);
        auto* defaults = new GameSettings();
        // The volume starts at 0.5 so that a kept value can be told from both ends of the range:
        // "loud" has to give 0.5, while "-5" gives 0 and "inf" gives 1.
        defaults->setMusicVolume(0.5f);
        start(defaults);
        cleanExit(); // a clean read: whatever was told before may be told again
        setRegistryText("musicvolume", c.stored);
        // Made after the clean pass, so that only the two starts below are counted.
        kv::test::PlayerNotices notices;
        auto* settings = new GameSettings();
        settings->setMusicVolume(0.5f);
        EXPECT_EQ(start(settings)->getSettings()->getMusicVolume(), c.volume);
        cleanExit();
        // The exit before this wrote back the volume in use, such as "0" for "-5", so this start
        // reads a value in range and must add no second box.
        auto* again = new GameSettings();
        again->setMusicVolume(0.5f);
        start(again);
        cleanExit();
        const std::string file = kv::host::registryKeyFolder(getGameRegistryKey()) + "/registry.values";
        // Only musicvolume was spoiled, so the text compared below has a single line after its
        // heading and does not mention soundvolume.
        ASSERT_EQ(notices.boxes.size(), 1u);
        EXPECT_EQ(notices.boxes[0], "Settings corrected: Settings in '" + file +
                                        "' could not be used as stored:\nmusicvolume reads " + c.told);
    }
}

// A volume the settings dialog chose (tenths, most with no exact binary form) is
// used as stored and told nothing: the player never sees a correction of a value
// the game itself wrote.
TEST_F(SettingsManagerTest, VolumesInRangeAreUsedWithoutANotice)
{
    // The last text reads as the float nearest to one third, a value with more digits than the
    // tenths.
    for (const char* stored : {"0.1", "0.2", "0.3", "0.7", "0.9", "0", "1", "0.33333334"}) {
        SCOPED_TRACE(stored);
        setRegistryText("soundvolume", stored);
        setRegistryText("musicvolume", stored);
        setRegistryText("shutdowncorrect", "true");
        kv::test::PlayerNotices notices;
        GameSettings* settings = start()->getSettings();
        // The expected value is the same text read straight into a float, so exact equality is
        // fair. The double 0.1 would not do, since it differs from the float 0.1f in the later
        // digits.
        EXPECT_EQ(settings->getSoundVolume(), std::stof(stored));
        EXPECT_EQ(settings->getMusicVolume(), std::stof(stored));
        cleanExit();
        EXPECT_TRUE(notices.boxes.empty()) << (notices.boxes.empty() ? "" : notices.boxes[0]);
    }
}

TEST_F(SettingsManagerTest, FlagsAreFalseOnlyWhenEmptyOrFalse)
{
    struct Case {
        const char* text;
        bool fullscreen;
    };
    // The match is exact and respects case: "0" and "FALSE" are not the text "false", so both
    // count as true.
    for (const Case c : {Case{"0", true}, Case{"true", true}, Case{"FALSE", true}, Case{"", false}, Case{"false", false}}) {
        setRegistryText("fullscreen", c.text);
        // A mark of "false" would turn full screen off at the start, whatever the text says, and
        // hide the result under test.
        setRegistryText("shutdowncorrect", "true");
        EXPECT_EQ(start()->getSettings()->getFullscreen(), c.fullscreen) << '"' << c.text << '"';
        cleanExit();
    }
}

TEST_F(SettingsManagerTest, MenuSwitchesAreReadButNeverWritten)
{
    setRegistryText("onlinescores", "false");
    setRegistryText("showmoregames", "false");
    setRegistryText("moregamesurl", "https://example.org/more");
    GameSettings* settings = start()->getSettings();
    EXPECT_FALSE(settings->getOnlineScores());
    EXPECT_FALSE(settings->getShowMoreGames());
    EXPECT_EQ(settings->getMoreGamesUrl(), "https://example.org/more");

    // A fresh object has online scores on and an empty address, while the source has them off and
    // an address set. Fields that copyFrom leaves alone therefore show up as these defaults.
    GameSettings copy;
    settings->setUseHints(false);
    settings->setSoundVolume(0.3f);
    copy.copyFrom(*settings);
    EXPECT_FALSE(copy.getUseHints());
    EXPECT_FLOAT_EQ(copy.getSoundVolume(), 0.3f);
    EXPECT_TRUE(copy.getOnlineScores()) << "the menu switches are not copied";
    EXPECT_TRUE(copy.getMoreGamesUrl().empty());
}

TEST_F(SettingsManagerTest, IntegerKeysAreWholeRegistryNumbers)
{
    auto* settings = new CountingSettings();
    // The number needs 17 bits, so two bytes would not hold it either: 70000 - 65536 would leave
    // 4464.
    settings->launches = 70000; // more than one byte
    start(settings);
    cleanExit();
    const kv::host::RegistryValue stored = registryValue("launches");
    EXPECT_EQ(stored.type, kv::host::RegistryType::Dword);
    EXPECT_EQ(stored.number(), 70000u);

    // This object begins at 0, so the 70000 can come only from the registry. It is read through
    // the test's own pointer while the manager is still alive, which shows that the manager fills
    // the object it was given.
    auto* again = new CountingSettings();
    start(again);
    EXPECT_EQ(again->launches, 70000);
}

TEST_F(SettingsManagerTest, RegistryNodeHoldsTextAndNumbersAndSkipsOtherTypes)
{
    {
        // The inner block ends the key's life before the registry is read below.
        auto key = kv::host::RegistryKey::create(getGameRegistryKey());
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->setString("title", "Dig"));
        ASSERT_TRUE(key->setDword("big", 0x12345678u));
        // Read as a signed 32-bit number this is 4294967291 - 4294967296 = -5, the text expected
        // below.
        ASSERT_TRUE(key->setDword("negative", 0xFFFFFFFBu));
        const unsigned char bytes[] = {1, 2};
        ASSERT_TRUE(key->setValue("blob", kv::host::RegistryType::Binary, bytes, sizeof bytes));
    }
    PropertyNode node(SettingsManager::NODE_NAME, "");
    SettingsManager::readRegistryNode(getGameRegistryKey(), node);
    EXPECT_EQ(node.getValue("title")->typeName(), "String");
    EXPECT_EQ(node.getString("title"), "Dig");
    // A number arrives with an empty type name, unlike a text, which is marked "String". Code that
    // wants an integer has to ask for one, as CountingSettings does with getInt().
    EXPECT_EQ(node.getValue("big")->typeName(), "");
    EXPECT_EQ(node.getString("big"), "305419896");
    EXPECT_EQ(node.getString("negative"), "-5");
    EXPECT_FALSE(node.hasProperty("blob"));
}

TEST_F(SettingsManagerTest, NoSettingsMakeNoManager)
{
    // Null settings are turned away before anything is stored: even the "shutdowncorrect" mark,
    // which a normal start writes at once, stays absent.
    EXPECT_EQ(SettingsManager::createInstance(nullptr), nullptr);
    EXPECT_EQ(SettingsManager::instance, nullptr);
    EXPECT_EQ(registryValue("shutdowncorrect").type, kv::host::RegistryType::None);
}

TEST_F(SettingsManagerTest, WindowReadsTheStoredFullScreenChoice)
{
    const WindowSettingsHooks& hooks = ApplicationServices::windowSettingsHooks();
    ASSERT_NE(hooks.storedFullScreen, nullptr);
    ASSERT_NE(hooks.listener, nullptr);
    bool fullScreen = true;
    // The hooks are registered before any manager exists, so callers have to cope with both
    // answers: false for no stored choice, and a null listener.
    EXPECT_FALSE(hooks.storedFullScreen(fullScreen));
    EXPECT_EQ(hooks.listener(), nullptr);

    // There is no save() between this change and the read, and fullScreen still holds true from
    // above, so the false below has to come from the hook.
    start()->getSettings()->setFullscreen(false);
    EXPECT_TRUE(hooks.storedFullScreen(fullScreen));
    EXPECT_FALSE(fullScreen);
    // The listener is the manager itself, whose handleMessage() stores a full-screen switch as
    // soon as it is told of one.
    EXPECT_EQ(hooks.listener(), static_cast<iMessageListener*>(SettingsManager::instance));
}

} // namespace
} // namespace QZ2
