#include "game/common/DataTextFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "framework/app/ApplicationServices.h"
#include "framework/core/BasicProperties.h"

namespace {

// A valid UTF-8 sequence: lead bytes followed by the right number of continuations.
bool isValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

struct IntegerCase {
    const char* format;
    int value;
    const char* expected;
};

TEST(DataTextFormat, FillsTheOneIntegerConversion)
{
    const std::vector<IntegerCase> cases = {
        {"Day %d", 7, "Day 7"},
        {"$%d", -250, "$-250"},
        {"%05d left", 42, "00042 left"},
        {"%-4d|", 3, "3   |"},
        {"%+d", 5, "+5"},
        {"%x", 255, "ff"},
        {"%#X", 255, "0XFF"},
        {"%u", -1, "4294967295"},
        {"%.3i", 7, "007"},
        {"%ld and %lld", 9, "9 and %lld"}, // length letters change nothing; a second conversion stays as written
        {"100%% of %d", 12, "100% of 12"},
        {"no number", 12, "no number"},
        {"", 12, ""},
    };
    for (const IntegerCase& c : cases)
        EXPECT_EQ(formatDataText(c.format, c.value), c.expected) << c.format;
}

TEST(DataTextFormat, LeavesEveryOtherConversionAsWritten)
{
    const std::vector<IntegerCase> cases = {
        {"%s has %d", 4, "%s has 4"},   // a text conversion gets no integer
        {"%n%d", 4, "%n4"},             // never a write through the argument list
        {"%*d|%d", 4, "%*d|4"},         // a width from the arguments has no argument
        {"%d of %d", 1, "1 of %d"},     // only one integer is passed
        {"%100d", 1, "%100d"},          // wider than any line
        {"%.100d", 1, "%.100d"},
        {"%hd", 1, "%hd"},
        {"%", 1, "%"},
        {"50%", 1, "50%"},
        {"%-", 1, "%-"},
        {"%f", 1, "%f"},
        {"%c", 65, "%c"},
        {"%p", 1, "%p"},
    };
    for (const IntegerCase& c : cases)
        EXPECT_EQ(formatDataText(c.format, c.value), c.expected) << c.format;
}

// A row of figures fills its integer conversions in order, each with its own flags;
// one conversion too many, or one of another kind, stays as written.
TEST(DataTextFormat, FillsARowOfIntegersInOrder)
{
    EXPECT_EQ(formatDataText("%d pairs x $%d", {6, 20}), "6 pairs x $20");
    EXPECT_EQ(formatDataText("%03d|%-3d|%%|%x", {7, 5, 255}), "007|5  |%|ff");
    EXPECT_EQ(formatDataText("%d of %d", {1}), "1 of %d");
    EXPECT_EQ(formatDataText("%s %d %d", {2, 3, 4}), "%s 2 3");
    EXPECT_EQ(formatDataText("none", {2, 3}), "none");
    EXPECT_EQ(formatDataText("%d and %d", {}), "%d and %d");
}

TEST(DataTextFormat, FillsTheOneTextConversion)
{
    EXPECT_EQ(formatDataText("+%s!", "Funds"), "+Funds!");
    EXPECT_EQ(formatDataText("[%6s]", "ab"), "[    ab]");
    EXPECT_EQ(formatDataText("[%-6s]", "ab"), "[ab    ]");
    EXPECT_EQ(formatDataText("%.2s", "abc"), "ab");
    EXPECT_EQ(formatDataText("%s %d %s", "x"), "x %d %s");
    EXPECT_EQ(formatDataText("%05s", "x"), "%05s"); // zero padding of a text is no conversion we fill
    EXPECT_EQ(formatDataText("%ls", "x"), "%ls");
    // A precision counts bytes but never cuts a character in two: "é" is two bytes.
    EXPECT_EQ(formatDataText("%.2s", "a\xC3\xA9z"), "a");
    EXPECT_EQ(formatDataText("%.3s", "a\xC3\xA9z"), "a\xC3\xA9");
}

TEST(DataTextFormat, CutsTheResultOnAWholeCharacter)
{
    EXPECT_EQ(formatDataText("%d points", 12345, 7), "12345 p");
    EXPECT_EQ(formatDataText("%d points", 1, 31), "1 points");
    // Three-byte "€" at bytes 3..5: a limit of 4 or 5 keeps "ab " only.
    EXPECT_EQ(formatDataText("ab \xE2\x82\xAC%d", 1, 4), "ab ");
    EXPECT_EQ(formatDataText("ab \xE2\x82\xAC%d", 1, 6), "ab \xE2\x82\xAC");
    EXPECT_EQ(formatDataText("%s", std::string(200, 'x'), 83).size(), 83u);
    EXPECT_EQ(truncateUtf8("\xF0\x9F\x98\x80", 3), "");
    EXPECT_EQ(truncateUtf8("abc", 0), "");
    // Stray continuation bytes are no character to step back over: cut where they stand.
    EXPECT_EQ(truncateUtf8("\x80\x80\x80\x80\x80\x80", 5).size(), 5u);
}

TEST(DataTextFormat, ReadsTheFormatFromTheConstants)
{
    QZ2::createInstance<QZ2::BasicProperties>();
    QZ2::BasicProperties::instance->setString("TEXT_DAY", "Day %d");
    QZ2::BasicProperties::instance->setString("TEXT_BAD", "%s %n %d");
    EXPECT_EQ(formatConstant("TEXT_DAY", 3), "Day 3");
    EXPECT_EQ(formatConstant("TEXT_BAD", 3), "%s %n 3");
    EXPECT_EQ(formatConstant("TEXT_MISSING", 3), "");
    QZ2::releaseInstance<QZ2::BasicProperties>();
    EXPECT_EQ(formatConstant("TEXT_DAY", 3), ""); // no constants at all
}

// Formats made from the grammar that the formatter fills agree with printf itself.
TEST(DataTextFormat, AgreesWithPrintfOnEveryWellFormedConversion)
{
    std::mt19937 random(20261214);
    auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
    auto number = [&]() { return std::to_string(random() % 100); };
    auto width = [&]() { return std::to_string(random() % 99 + 1); }; // a leading 0 would be a flag
    const std::string letters = "diuxXo";
    for (int round = 0; round < 4000; ++round) {
        const char letter = pick(letters);
        std::string spec = "%";
        for (int f = static_cast<int>(random() % 4); f > 0; --f) {
            const char flag = pick("-+ 0#");
            if (flag != '#' || letter == 'x' || letter == 'X' || letter == 'o')
                spec += flag;
        }
        if (random() % 2)
            spec += width();
        if (random() % 2)
            spec += "." + number();
        spec += letter;
        const std::string format = "a" + spec + "%%b";
        const int value = static_cast<int>(random()); // every 32-bit pattern, negatives included
        char expected[512];
        if (letter == 'd' || letter == 'i')
            std::snprintf(expected, sizeof expected, format.c_str(), value);
        else
            std::snprintf(expected, sizeof expected, format.c_str(), static_cast<unsigned>(value));
        ASSERT_EQ(formatDataText(format, value), expected) << format << " with " << value;
    }
    for (int round = 0; round < 1000; ++round) {
        std::string spec = random() % 2 ? "%-" : "%";
        if (random() % 2) {
            spec += width();
        }
        if (random() % 2) {
            spec += "." + number();
        }
        const std::string format = "<" + spec + "s>";
        const std::string text(random() % 40, pick("abcxyz"));
        char expected[512];
        std::snprintf(expected, sizeof expected, format.c_str(), text.c_str());
        ASSERT_EQ(formatDataText(format, text), expected) << format;
    }
}

// Random formats of every kind: bounded, valid UTF-8 from valid UTF-8, text without
// a '%' unchanged.
TEST(DataTextFormat, AnyFormatGivesABoundedWellFormedText)
{
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {"%", "d", "s", "n", "x", "*", "-", "+", " ", "0", "#", ".", "1",
                                             "9", "99", "l", "h", "%%", "a", "\xC3\xA9", "\xE2\x82\xAC",
                                             "\xF0\x9F\x98\x80", "%d", "%s", "%.2s", "%99d"};
    for (int round = 0; round < 20000; ++round) {
        std::string format;
        for (int n = static_cast<int>(random() % 12); n > 0; --n)
            format += pieces[random() % pieces.size()];
        const std::size_t limit = random() % 40;
        const std::string withInt = formatDataText(format, static_cast<int>(random()), limit);
        const std::string withText = formatDataText(format, std::string("\xC3\xA9t\xC3\xA9"), limit);
        for (const std::string& result : {withInt, withText}) {
            ASSERT_TRUE(limit == kNoByteLimit || result.size() <= limit) << format;
            ASSERT_TRUE(isValidUtf8(result)) << format;
        }
        if (format.find('%') == std::string::npos) {
            ASSERT_EQ(formatDataText(format, 1), format);
        }
    }
}

} // namespace
