#include "host/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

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

// An environment variable set for one scope and put back as it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A display named but not there: the system's dialog cannot open, and the caller
// hears so instead of an OK nobody pressed.
TEST(MessageBox, ADialogThatCannotOpenIsAFailureNotAnOk)
{
    const ScopedVariable driver("SDL_VIDEODRIVER", "x11");
    const ScopedVariable display("DISPLAY", ":9797");
    const ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    ASSERT_TRUE(canShowDialogs());
    kv::test::DebugCapture debug;
    EXPECT_EQ(showMessageBox("The settings could not be saved.", "Saving failed"), MessageBoxResult::Failed);
    debug.end();
    EXPECT_NE(debug.text().find("[Saving failed] The settings could not be saved.\n"), std::string::npos);
    EXPECT_NE(debug.text().find("The message box could not be shown: "), std::string::npos) << debug.text();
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
        // Never right after "://" (the scheme alone reads as the whole address), nor
        // between two slashes; a Windows path breaks at its backslashes.
        {"a web address never breaks after its scheme", "see https://example.org/kavrin/games", 14,
         "see\nhttps://exampl\ne.org/kavrin/\ngames"},
        {"a backslash is a separator too", "C:\\Games\\Kavrin\\data\\gui", 12, "C:\\Games\\\nKavrin\\data\\\ngui"},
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
