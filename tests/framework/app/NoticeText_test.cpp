// The letters of the data-free notice: wrapped to the panel at spaces (a long path
// after a '/'), drawn into pixels within the given bounds, and the game's own texts
// (typographic quotes, names in other scripts) put into the font's characters.
#include "framework/app/DataFaultScreen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace QZ2;

TEST(NoticeText, WrapsAtSpacesAndBreaksALongPathAfterASlash)
{
    const std::string path = "/home/someone/.local/share/Quillmoor/Games/Kavrin/data/properties/dialogs.xml";
    const std::string text = "The game's file \"" + path + "\" is damaged or missing. Please reinstall the game's data.";
    for (const int maxWidth : {560, 300, 200}) {
        SCOPED_TRACE(maxWidth);
        const std::vector<std::string> lines = NoticeText::wrap(text, maxWidth);
        ASSERT_GT(lines.size(), 1u);
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(NoticeText::width(line), maxWidth) << line;
            EXPECT_FALSE(line.empty());
            joined += line;
        }
        // Only the spaces where lines broke are gone; every path piece ends at a '/'.
        std::string compact = text;
        std::erase(compact, ' ');
        std::erase(joined, ' ');
        EXPECT_EQ(joined, compact);
        for (const std::string& line : lines) {
            if (line.find(' ') == std::string::npos && line.size() > 1 && line != lines.back()) {
                EXPECT_EQ(line.back(), '/') << line;
            }
        }
    }
    EXPECT_EQ(NoticeText::wrap("Short words.", 560), std::vector<std::string>{"Short words."});
    EXPECT_EQ(NoticeText::wrap("one\ntwo", 560), (std::vector<std::string>{"one", "two"}));
}

TEST(NoticeText, DrawsInkWithinItsBounds)
{
    constexpr int kWidth = 64;
    constexpr int kHeight = 24;
    constexpr int kPitch = 70;
    std::vector<uint32_t> pixels(size_t(kPitch) * kHeight, 0xFFFFFFFFu);
    NoticeText::draw(pixels.data(), kPitch, kWidth, kHeight, 2, 2, "Reinstall the data", 0x000000);
    int ink = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kPitch; ++x) {
            const uint32_t p = pixels[size_t(y) * kPitch + x];
            if (x >= kWidth) {
                EXPECT_EQ(p, 0xFFFFFFFFu) << "drawn past the width at " << x << "," << y;
                continue;
            }
            EXPECT_EQ(p >> 24, 0xFFu) << "stays opaque";
            if ((p & 0xFF) < 0x80)
                ++ink;
        }
    EXPECT_GT(ink, 40);
    EXPECT_GT(NoticeText::width("WWW"), NoticeText::width("iii"));
    EXPECT_EQ(NoticeText::width("\x01"), NoticeText::width("?")) << "characters it lacks show as '?'";
}

// A damaged file's notice wrapped to the panel and drawn line by line, read back: every
// word has ink in the place its letters take, no ink past the panel's text width, and
// each line's ink stays within its own line (no letter's top or tail cut off by the
// next line or drawn into the one above).
TEST(NoticeText, EveryWordOfANoticeShowsWhereItStandsWithinItsLine)
{
    const std::string text = "The game's data is damaged. The game's file \"/home/someone/.local/share/Kavrin/data/"
                             "properties/dialogs.xml\" is damaged or missing (cut short: 12 of 4096 bytes). Please "
                             "reinstall the game's data; quit with OK. Jumpy quartz, gawky fox: 0123456789!";
    constexpr int kTextWidth = 560;
    constexpr int kPitch = 640;
    const int line = NoticeText::lineHeight();
    ASSERT_GT(line, 10);
    const std::vector<std::string> lines = NoticeText::wrap(text, kTextWidth);
    ASSERT_GE(lines.size(), 2u);
    const auto inked = [](uint32_t p) { return (p & 0xFF) < 0xC0; };
    for (const std::string& shown : lines) {
        SCOPED_TRACE(shown);
        // Three lines' room, the line drawn in the middle one.
        std::vector<uint32_t> pixels(size_t(kPitch) * 3 * line, 0xFFFFFFFFu);
        constexpr int kLeft = 20;
        NoticeText::draw(pixels.data(), kPitch, kPitch, 3 * line, kLeft, line, shown, 0x000000);
        const auto inkIn = [&](int x0, int x1, int y0, int y1) {
            int ink = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    ink += inked(pixels[size_t(y) * kPitch + x]) ? 1 : 0;
            return ink;
        };
        EXPECT_EQ(inkIn(0, kPitch, 0, line), 0) << "ink above its line";
        EXPECT_EQ(inkIn(0, kPitch, 2 * line, 3 * line), 0) << "ink below its line";
        EXPECT_EQ(inkIn(kLeft + kTextWidth + 2, kPitch, 0, 3 * line), 0) << "ink past the panel's text";
        size_t begin = 0;
        while (begin < shown.size()) {
            size_t end = shown.find(' ', begin);
            if (end == std::string::npos)
                end = shown.size();
            const std::string word = shown.substr(begin, end - begin);
            if (!word.empty()) {
                const int x0 = kLeft + NoticeText::width(shown.substr(0, begin));
                const int x1 = x0 + NoticeText::width(word);
                EXPECT_GE(inkIn(x0, x1, line, 2 * line), 4 * int(word.size())) << "\"" << word << "\" barely shows";
            }
            begin = end + 1;
        }
    }
}

TEST(NoticeText, PlainPutsTypographyInTheFontsCharactersAndAForeignLetterAsOneMark)
{
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        {"today\u2019s dig", "today's dig"},
        {"\u201cQuoted\u201d \u2018too\u2019", "\"Quoted\" 'too'"},
        {"a \u2013 b \u2014 c\u2026", "a - b - c..."},
        {"Zo\u00eb and \u5c71", "Zo? and ?"},
        {"plain ASCII stays: /home/x.y", "plain ASCII stays: /home/x.y"},
        {"cut short \xe2\x80", "cut short ?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoticeText::plain(c.text), c.plain) << c.text;
}

} // namespace
