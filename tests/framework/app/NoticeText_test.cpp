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
