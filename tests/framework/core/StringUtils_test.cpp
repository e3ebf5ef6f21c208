/*
 * Checks the free text helpers: lenient and strict number parsing, number formatting, splitting
 * and in-place replacing. The cases are independent of each other and share no state.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "framework/core/StringUtils.h"

namespace {

TEST(StringUtils, ParseInt)
{
    // Parsing stops at the first character that does not fit, so "12abc" gives 12 and a bare
    // prefix gives 0. Eight hexadecimal digits fill all 32 bits, which is how "0xFFFFFFFF" comes
    // out as -1.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0xff", 255}, {"0XFF", 255}, {"#FF0000", 16711680}, {"12abc", 12}, {"abc", 0}, {"", 0},
        {"0xFFFFFFFF", -1}, {"  -42", -42}, {"0", 0}, {"#", 0}, {"0x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QZ2::parseInt(c.text), c.value) << c.text;
}

TEST(StringUtils, AWholeNumberIsReadOnlyWhenTheTextIsNothingElse)
{
    // Unlike parseInt, signs, blanks and trailing characters are refused here. So is the
    // nine-digit text, while the eight digits of "00000007" pass.
    const struct {
        const char* text;
        bool whole;
        int value;
    } cases[] = {
        {"60", true, 60},  {"0x3C", true, 60}, {"#ff", true, 255}, {"00000007", true, 7}, {"6o", false, 0},
        {"sixty", false, 0}, {"", false, 0},    {" 60", false, 0},  {"60 ", false, 0},     {"-4", false, 0},
        {"1e2", false, 0},   {"0x", false, 0},  {"#", false, 0},    {"123456789", false, 0},
    };
    for (const auto& c : cases) {
        int value = 0;
        EXPECT_EQ(QZ2::parseWholeNumber(c.text, value), c.whole) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(StringUtils, NumberTexts)
{
    EXPECT_EQ(QZ2::intToString(-17), "-17");
    EXPECT_EQ(QZ2::intToHexString(255), "FF");
    EXPECT_EQ(QZ2::intToHexString(-1), "FFFFFFFF");
    // The float nearest to 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
    EXPECT_EQ(QZ2::floatToString(1.005f), "1.00");
    EXPECT_EQ(QZ2::floatToString(-2.5f), "-2.50");
    EXPECT_EQ(QZ2::pointerToString(reinterpret_cast<void*>(0xABCDEF12345ull)), "0xABCDEF12345");
}

TEST(StringUtils, SplitSkipsEmptyPieces)
{
    QZVector<std::string> out;
    QZ2::splitString(";a;;bc;", out, ";");
    ASSERT_EQ(out.count, 2);
    EXPECT_EQ(out[0], "a");
    EXPECT_EQ(out[1], "bc");

    QZVector<std::string> whole;
    QZ2::splitString("a;b", whole, ""); // empty separator: the text whole, no endless loop
    ASSERT_EQ(whole.count, 1);
    EXPECT_EQ(whole[0], "a;b");
}

TEST(StringUtils, ReplaceAllRestartsFromTheBeginning)
{
    std::string path = "a\\b\\c";
    EXPECT_TRUE(QZ2::replaceAll("\\", path, "/"));
    EXPECT_EQ(path, "a/b/c");

    // A replacement can form a new match with what follows it, and that is replaced as well: four
    // slashes shrink to three, then two, then one.
    std::string slashes = "a////b//c";
    EXPECT_TRUE(QZ2::replaceAll("//", slashes, "/"));
    EXPECT_EQ(slashes, "a/b/c");

    std::string absent = "abc";
    EXPECT_FALSE(QZ2::replaceAll("x", absent, "y"));
    EXPECT_EQ(absent, "abc");

    std::string unchanged = "abc";
    EXPECT_FALSE(QZ2::replaceAll("", unchanged, "y"));
    EXPECT_EQ(unchanged, "abc");

    std::string growing = "aa";
    EXPECT_TRUE(QZ2::replaceAll("a", growing, "ab")); // would never end when restarting
    EXPECT_EQ(growing, "abab");
}

} // namespace
