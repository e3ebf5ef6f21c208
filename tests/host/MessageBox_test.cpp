#include "host/MessageBox.h"

#include <gtest/gtest.h>

#include "tests/support/DebugCapture.h"

namespace {

using namespace kv::host;

TEST(MessageBox, HeadlessBoxesGoToTheDebugOutput)
{
    ASSERT_FALSE(canShowDialogs()); // the tests run on the offscreen driver
    kv::test::DebugCapture debug;
    EXPECT_EQ(showMessageBox("Keine Grafik \xE2\x80\x93 \xD0\xA4", "Fehler"), MessageBoxResult::Ok);
    debug.end();
    EXPECT_EQ(debug.text(), "[Fehler] Keine Grafik \xE2\x80\x93 \xD0\xA4\n");
}

TEST(MessageBox, SinkAnswersInsteadOfADialog)
{
    std::vector<std::string> seen;
    setMessageBoxSink([&](const std::string& text, const std::string& caption) {
        seen.push_back(caption + "|" + text);
        return MessageBoxResult::No;
    });
    EXPECT_EQ(showMessageBox("t", "c"), MessageBoxResult::No);
    setMessageBoxSink({});
    EXPECT_EQ(seen, (std::vector<std::string>{"c|t"}));
}

// Every line of the wrapped text within the width, counted in characters, and the
// text itself unchanged but for the breaks (and the spaces a break takes).
TEST(MessageBox, LongTextsAreBrokenIntoLinesTheDialogCanShow)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t columns;
        std::string wrapped;
    };
    const std::string path = "/home/player/.local/share/Games/Kavrin/savegames/Mira O'Neil/kavrin.sav";
    const Case cases[] = {
        {"short text untouched", "Saved.", 20, "Saved."},
        {"breaks at spaces", "one two three four five", 9, "one two\nthree\nfour five"},
        {"existing breaks kept", "a b\n\nc d", 3, "a b\n\nc d"},
        {"a path breaks after a slash", "kept as " + path, 30,
         "kept as\n/home/player/.local/share/\nGames/Kavrin/savegames/Mira\nO'Neil/kavrin.sav"},
        {"a word without slashes breaks anywhere", "abcdefghij", 4, "abcd\nefgh\nij"},
        // Two-byte and three-byte characters count as one and are never split.
        {"characters, not bytes", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xE2\x80\x93\xE2\x80\x93", 4,
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n\xE2\x80\x93\xE2\x80\x93"},
        {"no width: unchanged", "a b c", 0, "a b c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapMessageText(c.text, c.columns), c.wrapped);
    }
}

} // namespace
