/*
 * Checks the layer between the game and the host system: keys, version text, debug output, message
 * boxes, failed saves, text conversion, display modes and the clipboard. The tests put the host
 * into a known state, by pressing virtual keys, installing a message box sink or overriding the
 * display, and then ask Platform what it makes of it. That state is shared by the whole program,
 * as are the queue of unshown notices and the record of failed saves. Tests that change these
 * therefore clear them before use or put them back afterwards.
 */
#include "framework/core/Platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/DebugCapture.h"
#include "host/Keyboard.h"
#include "host/MessageBox.h"
#include "host/System.h"

namespace {

using namespace QZ2;
namespace vk = kv::host::vk;

TEST(Platform, TranslatesVirtualKeys)
{
    // Function and number pad keys form unbroken runs, so F24 is 53 + 23 = 76 and the last pad
    // digit 33 + 9 = 42. Letters, digits and punctuation have no code here and give 0, as do
    // values outside the table such as -1 and 300.
    const std::pair<int, KeyCode> cases[] = {
        {vk::Back, 1},    {vk::F1, 53},      {vk::F24, 76},     {vk::Numpad0, 33}, {vk::Numpad0 + 9, 42},
        {vk::Shift, 6},   {vk::LeftShift, 7}, {vk::RightAlt, 14}, {vk::LeftMeta, 27}, {vk::RightMeta, 28},
        {vk::PageDown, 24}, {vk::PageUp, 25}, {vk::Plus, 49},    {vk::Period, 52},  {vk::Menu, 29},
        {'A', 0},         {'Z', 0},          {'5', 0},          {vk::Semicolon, 0}, {0, 0},
        {-1, 0},          {300, 0},
    };
    for (auto [key, code] : cases)
        EXPECT_EQ(Platform::translateKey(key), code) << key;
}

TEST(Platform, KeyTablesAgreeBothWays)
{
    EXPECT_EQ(Platform::virtualKeyOf(0), 0);
    EXPECT_EQ(Platform::virtualKeyOf(26), vk::LeftMeta);
    EXPECT_EQ(Platform::virtualKeyOf(77), 0);
    // Codes run from 1 to 76, and 0 and 77 just outside give no key. The general Windows code, 26,
    // cannot make the round trip: it is turned into the left key, which translates back to 27.
    for (KeyCode code = 1; code <= 76; ++code) {
        if (code != KeyCodes::Windows) {
            EXPECT_EQ(Platform::translateKey(Platform::virtualKeyOf(code)), code) << code;
        }
    }
}

TEST(Platform, KeyStateFollowsTheHost)
{
    // The host's key state is shared, so it is emptied before the first check.
    kv::host::clearKeyState();
    kv::host::setVirtualKeyDown({vk::LeftMeta}, true);
    // One physical key answers for two codes, the general one and the one for its side, but not
    // for the other side.
    EXPECT_TRUE(Platform::isKeyDown(KeyCodes::Windows));
    EXPECT_TRUE(Platform::isKeyDown(KeyCodes::LeftWindows));
    EXPECT_FALSE(Platform::isKeyDown(KeyCodes::RightWindows));
    // The second value of the key marks it as the right-hand one, although the virtual key is the
    // general Control.
    kv::host::setVirtualKeyDown({vk::Control, true}, true);
    EXPECT_TRUE(Platform::isKeyDown(KeyCodes::Control));
    EXPECT_TRUE(Platform::isKeyDown(KeyCodes::RightControl));
    EXPECT_FALSE(Platform::isKeyDown(KeyCodes::LeftControl));
    kv::host::clearKeyState();
    EXPECT_FALSE(Platform::isKeyDown(KeyCodes::Windows));
}

TEST(Platform, VersionText)
{
    // Each number holds two parts of 16 bits: 0x00030002 gives 3 and 2, 0x00010005 gives 1 and 5.
    EXPECT_EQ(Platform::formatFileVersion(0x00030002, 0x00010005), "3.2.1.5");
    // The last part is 0x1000 here, yet it is printed as 0, so not all of its 16 bits reach the
    // text.
    EXPECT_EQ(Platform::formatFileVersion(0x00030002, 0x00011000), "3.2.1.0");
    EXPECT_EQ(Platform::getPlatformName(), "WIN");
    EXPECT_FALSE(Platform::getVersionString().empty());
}

class PlatformDebug : public ::testing::Test {
protected:
    // Made anew for each test of the fixture, so no test sees the output of another.
    kv::test::DebugCapture debug;
};

TEST_F(PlatformDebug, DebugLogJoinsTitleAndMessage)
{
    Platform::debugLog("X", "Y");
    EXPECT_EQ(debug.text(), "X\n\tY");
    debug.clear();
    // Without a title the separator is left out as well.
    Platform::debugLog("", "only");
    EXPECT_EQ(debug.text(), "only");
    debug.clear();
    Platform::debugLogFormat("Error: Couldn't find application manifest file %s\n", "a.xml");
    EXPECT_EQ(debug.text(), "Error: Couldn't find application manifest file a.xml\n");
    debug.clear();
    // Formatted output is cut: of 3000 characters the first 1023 arrive, and the call does not
    // fail.
    Platform::debugLogFormat("%s", std::string(3000, 'z').c_str());
    EXPECT_EQ(debug.text().size(), 1023u);
}

TEST(Platform, MessageBoxPassesUtf8AndMapsTheAnswer)
{
    std::string seen;
    kv::host::setMessageBoxSink([&](const std::string& text, const std::string& caption) {
        seen = caption + ":" + text;
        return kv::host::MessageBoxResult::Ok;
    });
    // Caption and text must arrive byte for byte, without a conversion to another encoding. The
    // answer Ok becomes 0.
    EXPECT_EQ(Platform::showMessageBox("\xD0\x93\xD1\x80\xD0\xB0\xD1\x84\xD0\xB8\xD0\xBA\xD0\xB0", "\xE2\x9A\xA0"), 0);
    EXPECT_EQ(seen, "\xE2\x9A\xA0:\xD0\x93\xD1\x80\xD0\xB0\xD1\x84\xD0\xB8\xD0\xBA\xD0\xB0");
    kv::host::setMessageBoxSink([](const std::string&, const std::string&) { return kv::host::MessageBoxResult::No; });
    // The host's answers are mapped to numbers of our own: No is 3, and an answer without a number
    // of its own is 1.
    EXPECT_EQ(Platform::showMessageBox("a", "b"), 3);
    kv::host::setMessageBoxSink([](const std::string&, const std::string&) { return kv::host::MessageBoxResult::Other; });
    EXPECT_EQ(Platform::showMessageBox("a", "b"), 1);
    kv::host::setMessageBoxSink({});
}

// A box the system could not open is not taken as seen: it waits, text and
// caption, in the order raised, for the game to show it; a box shown does not.
TEST(Platform, MessageBoxesTheSystemCouldNotShowWaitForTheGame)
{
    // Notices left by earlier tests would otherwise come out ahead of the ones raised here.
    while (Platform::hasUnshownNotice())
        (void)Platform::takeUnshownNotice();
    kv::host::MessageBoxResult answer = kv::host::MessageBoxResult::Failed;
    // The sink reads the variable by reference, so changing it between the calls decides how the
    // next box ends.
    kv::host::setMessageBoxSink([&answer](const std::string&, const std::string&) { return answer; });
    // A box that could not be opened returns 1, the same as Other, so the caller cannot tell from
    // the number that it waits.
    EXPECT_EQ(Platform::showMessageBox("first", "Saving failed"), 1);
    answer = kv::host::MessageBoxResult::Ok;
    EXPECT_EQ(Platform::showMessageBox("seen", "Shown"), 0);
    answer = kv::host::MessageBoxResult::Failed;
    EXPECT_EQ(Platform::showMessageBox("second", "Saved data could not be read"), 1);
    // Takes out the sink before the variable it refers to goes out of scope.
    kv::host::setMessageBoxSink({});

    ASSERT_TRUE(Platform::hasUnshownNotice());
    const Platform::Notice first = Platform::takeUnshownNotice();
    EXPECT_EQ(first.caption + "|" + first.text, "Saving failed|first");
    const Platform::Notice second = Platform::takeUnshownNotice();
    EXPECT_EQ(second.caption + "|" + second.text, "Saved data could not be read|second");
    EXPECT_FALSE(Platform::hasUnshownNotice());
    // Taking from an empty queue is allowed and gives an empty notice.
    EXPECT_EQ(Platform::takeUnshownNotice().text, "");
}

// What is not saved is what the last save of each subject failed to write, named
// for the player, in the order the failures came; a good save takes it off.
TEST(Platform, UnsavedDataIsWhatTheLastSaveOfEachSubjectFailed)
{
    // The subject is the key under which results are remembered; the wording for the player is
    // what the list returns.
    struct Save {
        const char* subject;
        const char* what;
        bool saved;
    };
    struct Case {
        const char* name;
        std::vector<Save> saves;
        std::vector<std::string> unsaved;
    };
    // The last row shows the order: the settings fail first and again at the end, but keep their
    // first place and appear once.
    const Case cases[] = {
        {"all saved", {{"/a", "the list of players", true}, {"/b", "the settings", true}}, {}},
        {"one failed", {{"/a", "the list of players", false}, {"/b", "the settings", true}}, {"the list of players"}},
        {"failed, then saved", {{"/a", "the list of players", false}, {"/a", "the list of players", true}}, {}},
        {"saved, then failed", {{"/a", "the list of players", true}, {"/a", "the list of players", false}},
         {"the list of players"}},
        {"failed twice, told once",
         {{"/b", "the settings", false}, {"/a", "the high scores", false}, {"/b", "the settings", false}},
         {"the settings", "the high scores"}},
    };
    for (const Case& c : cases) {
        // The record carries over from one row to the next. A good save clears a subject, and its
        // wording does not matter then.
        for (const char* subject : {"/a", "/b"})
            Platform::recordSaveResult(subject, "", true);
        for (const Save& save : c.saves)
            Platform::recordSaveResult(save.subject, save.what, save.saved);
        EXPECT_EQ(Platform::unsavedData(), c.unsaved) << c.name;
    }
    // Leaves nothing unsaved behind for other tests.
    for (const char* subject : {"/a", "/b"})
        Platform::recordSaveResult(subject, "", true);
}

TEST(Platform, WideStringsAreUtf16)
{
    EXPECT_EQ(Platform::toWideString("a\xC3\xA4\xE2\x82\xAC"), u"a\u00E4\u20AC");
    // A character beyond 16 bits becomes a surrogate pair, two units in the result.
    EXPECT_EQ(Platform::toWideString("\xF0\x9F\x98\x80"), u"\U0001F600");
    // A byte that cannot start a character, and a character cut off by the end of the text, each
    // become one replacement mark; the valid letters around them are kept.
    EXPECT_EQ(Platform::toWideString("x\xFFy\xC3"), u"x\uFFFDy\uFFFD");
    EXPECT_EQ(Platform::toWideString("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong
    EXPECT_EQ(Platform::toWideString(""), u"");
}

TEST(Platform, DisplayModeMustMatchDepthAndFrequency)
{
    kv::host::DisplayInfo display;
    display.current = {1920, 1080, 32, 60};
    // The current mode asks for 32 bits at 60 Hz. At 800 x 600 the first entry fails on depth and
    // the second on frequency, so it is the last one that makes the size available.
    display.modes = {{800, 600, 16, 60}, {800, 600, 32, 75}, {1024, 768, 32, 60}, {800, 600, 32, 60}};
    // The host keeps the pointer and not a copy, which is why the changes to display further down
    // take effect without another call.
    kv::host::setDisplayOverride(&display);
    EXPECT_TRUE(Platform::isDisplayModeAvailable(800, 600));
    EXPECT_TRUE(Platform::isDisplayModeAvailable(1024, 768));
    EXPECT_FALSE(Platform::isDisplayModeAvailable(1280, 1024));
    display.modes.pop_back(); // only other depths and frequencies remain at 800 x 600
    EXPECT_FALSE(Platform::isDisplayModeAvailable(800, 600));
    // If the modes cannot be read, even a listed size counts as not available.
    display.readable = false;
    EXPECT_FALSE(Platform::isDisplayModeAvailable(1024, 768));
    // Must happen before display goes out of scope, since the host would go on using its address.
    kv::host::setDisplayOverride(nullptr);
}

TEST(Platform, DisplayModesAndClipboard)
{
    int w = 0;
    int h = 0;
    // No override is set here, so the size comes from the host itself; the test asks for a
    // positive width and no fixed number.
    ASSERT_TRUE(Platform::getScreenSize(w, h));
    EXPECT_GT(w, 0);
    EXPECT_FALSE(Platform::isDisplayModeAvailable(12345, 678));
    // The text holds a character of two bytes, which must survive the way into the clipboard and
    // back.
    Platform::setClipboardText("kopiert \xC3\xBC");
    EXPECT_EQ(Platform::getClipboardText(), "kopiert \xC3\xBC");
}

} // namespace
