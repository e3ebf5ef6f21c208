/*
 * Checks a byte string that is addressed by characters: counting, converting between byte and
 * character positions, decoding, editing, searching, trimming, splitting and lower-casing, plus
 * the iterator that walks it. Many cases use kMixed, whose four characters take 2, 1, 3 and 4
 * bytes, so that byte and character positions drift apart. Malformed input appears throughout,
 * because the text may hold any bytes. The character count is cached behind needsRecount, and the
 * word separators are one set shared by all strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/UTF8String.h"

namespace {

using QZ2::UTF8Iterator;
using QZ2::UTF8String;

// "é" "A" "€" "𝄞" (2, 1, 3 and 4 bytes)
const std::string kMixed = "\xC3\xA9"
                           "A"
                           "\xE2\x82\xAC"
                           "\xF0\x9D\x84\x9E";

// Copies the pieces into plain strings, so that a whole result can be compared with one expected
// list.
std::vector<std::string> lines(const std::string& text)
{
    QZVector<UTF8String> out;
    UTF8String(text).splitLines(out);
    std::vector<std::string> result;
    for (const UTF8String& piece : out)
        result.push_back(piece.text);
    return result;
}

// The separator set is shared by the whole process, so the destructor empties it again even when a
// test is left early. Other cases rely on finding it empty.
struct SeparatorScope {
    SeparatorScope() { UTF8String::wordSeparators() = UTF8String("\t., "); }
    ~SeparatorScope() { UTF8String::wordSeparators() = UTF8String(); }
};

TEST(UTF8String, LengthCountsCharactersAndCachesUntilChanged)
{
    // The expected counts equal the number of bytes outside 0x80 to 0xBF. For C0 AF FF that is 2,
    // as AF merely continues, and a truncated character still counts through its first byte.
    const struct {
        std::string bytes;
        int length;
    } cases[] = {
        {"", 0},
        {"\xC3\xA9"
         "A",
         2},
        {kMixed, 4},
        {"\x80\x80", 0},         // stray continuation bytes start nothing
        {"\xC3", 1},             // truncated sequence
        {"\xC0\xAF\xFF", 2},     // overlong lead and invalid byte
        {"\xF0\x9D\x84", 1},     // 4-byte character missing its last byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTF8String(c.bytes).length(), c.length) << c.bytes;

    UTF8String s("ab");
    EXPECT_EQ(s.length(), 2);
    EXPECT_FALSE(s.needsRecount);
    // The class cannot notice a write to its public text, so without the flag the cached length of
    // 2 would stand.
    s.text += "c"; // direct writers set the flag
    s.needsRecount = true;
    EXPECT_EQ(s.length(), 3);
    s.append("\xE2\x82\xAC");
    EXPECT_TRUE(s.needsRecount);
    EXPECT_EQ(s.length(), 4);
}

TEST(UTF8String, BytePositions)
{
    const UTF8String s("\xC3\xA9"
                       "A");
    EXPECT_EQ(s.byteOffset(0), 0);
    EXPECT_EQ(s.byteOffset(1), 2);
    EXPECT_EQ(s.byteOffset(5), 3);

    const UTF8String m(kMixed);
    // The characters of kMixed start at bytes 0, 2, 3 and 6; an index at or past the end gives the
    // total size of 10.
    const struct {
        int index, byte;
    } offsets[] = {{0, 0}, {1, 2}, {2, 3}, {3, 6}, {4, 10}, {99, 10}};
    for (const auto& c : offsets)
        EXPECT_EQ(m.byteOffset(c.index), c.byte) << c.index;

    // The result is the number of characters that start before the given byte: byte 1, inside the
    // first character, gives 1, and byte 7 gives 4. A negative position gives -1.
    const struct {
        int byte, index;
    } indices[] = {{-1, -1}, {0, 0}, {1, 1}, {2, 1}, {3, 2}, {7, 4}, {10, 4}, {50, 4}};
    for (const auto& c : indices)
        EXPECT_EQ(m.charIndexAt(c.byte), c.index) << c.byte;

    // Looks for the last start strictly before the byte, so 8 gives 6 and 0 has no answer, shown
    // as -1.
    const struct {
        int byte, previous;
    } previous[] = {{0, -1}, {1, 0}, {2, 0}, {3, 2}, {8, 6}, {10, 6}, {50, 6}};
    for (const auto& c : previous)
        EXPECT_EQ(m.previousCharStart(c.byte), c.previous) << c.byte;
}

TEST(UTF8String, DecodeAndEncode)
{
    const UTF8String m(kMixed);
    EXPECT_EQ(m.decodeAt(0), 0xE9u);
    EXPECT_EQ(m.decodeAt(2), uint32_t{'A'});
    EXPECT_EQ(m.decodeAt(3), 0x20ACu);
    EXPECT_EQ(m.decodeAt(6), 0x1D11Eu);
    EXPECT_EQ(m.decodeAt(10), 0u);
    EXPECT_EQ(m.decodeAt(1), 0xA9u); // a continuation byte reads as its value
    EXPECT_EQ(UTF8String("\xFF").decodeAt(0), 0xFFu);
    // E2 contributes 0x2000 and 82 contributes 0x80; the absent third byte adds nothing.
    EXPECT_EQ(UTF8String("\xE2\x82").decodeAt(0), 0x2080u); // missing byte reads as 0

    // The rows sit at the edges where the encoding grows by a byte. Four bytes carry 21 bits, so
    // 0x1FFFFF is still encoded although Unicode ends at 0x10FFFF, and the next value gives an
    // empty text.
    const struct {
        uint32_t codePoint;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1D11E, "\xF0\x9D\x84\x9E"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UTF8String::encodeCodePoint(c.codePoint), c.bytes) << std::hex << c.codePoint;
        EXPECT_EQ(UTF8String(c.codePoint).text, c.bytes) << std::hex << c.codePoint;
    }
}

TEST(UTF8String, EditingByCharacters)
{
    UTF8String s("aé");
    s.appendCodePoint(0x1D11E);
    EXPECT_EQ(s.length(), 3);
    s.insert("X", 1);
    EXPECT_EQ(s.text, "aXé\xF0\x9D\x84\x9E");
    s.insert("<", -3); // before the start means at the start
    EXPECT_EQ(s.text, "<aXé\xF0\x9D\x84\x9E");
    s.erase(0, 1);
    s.insert("!", 99);
    EXPECT_EQ(s.text, "aXé\xF0\x9D\x84\x9E!");
    // Counts are in characters: these two take six bytes.
    s.erase(2, 2);
    EXPECT_EQ(s.text, "aX!");
    EXPECT_EQ(s.length(), 3);
    s.erase(1, 100);
    EXPECT_EQ(s.text, "a");

    const UTF8String three("éAb");
    const struct {
        int first, count;
        const char* expected;
    } subs[] = {{1, 10, "Ab"}, {0, 1, "é"}, {3, 1, ""}, {1, 0, ""}, {0, 3, "éAb"}};
    for (const auto& c : subs) {
        const UTF8String piece = three.substr(c.first, c.count);
        EXPECT_EQ(piece.text, c.expected) << c.first << "," << c.count;
        // Compared with a freshly built string to catch a piece that carries a wrong cached
        // length.
        EXPECT_EQ(piece.length(), UTF8String(c.expected).length());
    }
}

TEST(UTF8String, FindAndWordSeparators)
{
    // By character, the full stop is at 6 and the d at 7; by byte they are at 8 and 9, because the
    // euro sign takes three.
    const UTF8String s("ab, c\xE2\x82\xAC.d");
    EXPECT_EQ(s.find(0x20AC), 5);
    EXPECT_EQ(s.find('z'), -1);

    // Nothing is a separator until the text-entry field sets the set.
    EXPECT_EQ(s.findFirstOf(0), -1);
    EXPECT_EQ(s.findLastOf(7), -1);

    SeparatorScope separators;
    // Both searches include the character at the index itself, one going forward and the other
    // back. From 4, the letter c, they find 6 and 3.
    const struct {
        int index, first, last;
    } cases[] = {{0, 2, -1}, {2, 2, 2}, {3, 3, 3}, {4, 6, 3}, {7, -1, 6}, {20, -1, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(s.findFirstOf(c.index), c.first) << c.index;
        EXPECT_EQ(s.findLastOf(c.index), c.last) << c.index;
    }
}

TEST(UTF8String, ReplaceAll)
{
    UTF8String s("one\\ntwo\\n");
    // Fills the cache first, so that the 8 below proves that replaceAll does not leave the old
    // count behind.
    EXPECT_EQ(s.length(), 10);
    s.replaceAll("\\n", "\n");
    EXPECT_EQ(s.text, "one\ntwo\n");
    EXPECT_EQ(s.length(), 8);

    UTF8String same("abc");
    same.replaceAll("", "x"); // an empty search text changes nothing
    EXPECT_EQ(same.text, "abc");
}

TEST(UTF8String, Trim)
{
    const std::string enSpace = "\xE2\x80\x82";
    const std::string noBreak = "\xC2\xA0";
    // A no-break space is trimmed at the ends like other blanks but stays when it is between
    // letters.
    const struct {
        std::string text;
        std::string start;
        std::string both;
    } cases[] = {
        {"  a b  ", "a b  ", "a b"},
        {" \t" + noBreak, "", ""},
        {enSpace + "x" + noBreak + "y" + enSpace, "x" + noBreak + "y" + enSpace, "x" + noBreak + "y"},
        {"abc", "abc", "abc"},
        {"", "", ""},
        {"\xF0\x9D\x84\x9E ", "\xF0\x9D\x84\x9E ", "\xF0\x9D\x84\x9E"},
    };
    for (const auto& c : cases) {
        UTF8String start(c.text);
        start.trim(false);
        EXPECT_EQ(start.text, c.start);
        EXPECT_EQ(start.length(), UTF8String(c.start).length());
        UTF8String both(c.text);
        both.trim(true);
        EXPECT_EQ(both.text, c.both);
        EXPECT_EQ(both.length(), UTF8String(c.both).length());
    }
}

TEST(UTF8String, SplitLines)
{
    using Lines = std::vector<std::string>;
    // A line break ends a line and does not open another, so a final one adds no empty piece, and
    // the empty text has no lines at all.
    EXPECT_EQ(lines("a\n\nb\n"), (Lines{"a", "", "b"}));
    EXPECT_EQ(lines("\na"), (Lines{"", "a"}));
    EXPECT_EQ(lines("one"), (Lines{"one"}));
    EXPECT_EQ(lines(""), Lines{});
    EXPECT_EQ(lines("\n"), (Lines{""}));
}

TEST(UTF8String, LowerCase)
{
    // Lower-casing can lengthen a text: U+0130 turns from two bytes into three, forming two code
    // points. E0 81 81 would decode to 0x41, the letter A, but is kept because the form is
    // overlong.
    const struct {
        std::string text;
        std::string lower;
    } cases[] = {
        {"\xC3\x80"
         "B",
         "\xC3\xA0"
         "b"},                              // U+00C0 U+0042
        {"\xC4\xB0", "i\xCC\x87"},          // U+0130 -> U+0069 U+0307
        {"\xD0\x96", "\xD0\xB6"},           // Cyrillic Zhe
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"}, // Deseret U+10400 -> U+10428
        {"abc 123 \xE2\x82\xAC", "abc 123 \xE2\x82\xAC"},
        {"A\x80\xC3", "a\x80\xC3"},         // malformed bytes pass through
        {"\xE0\x81\x81Q", "\xE0\x81\x81q"},  // an overlong form is not a letter
        {std::string("x\0Y", 3), std::string("x\0y", 3)}, // NUL is kept
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTF8String::toLower(c.text), c.lower) << c.text;

    // For a single code point 0 the result is empty, whereas toLower keeps a NUL byte found inside
    // a text.
    EXPECT_EQ(UTF8String::toLowerCodePoint(0), "");
    EXPECT_EQ(UTF8String::toLowerCodePoint('Z'), "z");
    EXPECT_EQ(UTF8String::toLowerCodePoint('z'), "z");
}

TEST(UTF8String, ConcatenationAndSharedTexts)
{
    const UTF8String tail("é");
    // Covers the three operand pairs; each sum leaves its count to be worked out on the first
    // length() call.
    const UTF8String sums[] = {UTF8String("a") + tail, "a" + tail, std::string("a") + tail};
    for (const UTF8String& sum : sums) {
        EXPECT_EQ(sum.text, "aé");
        EXPECT_TRUE(sum.needsRecount);
        EXPECT_EQ(sum.length(), 2);
    }
    const UTF8String empty = "" + UTF8String();
    EXPECT_FALSE(empty.needsRecount);
    EXPECT_EQ(empty.length(), 0);

    EXPECT_EQ(UTF8String::lineBreak().text, "\n");
    EXPECT_EQ(UTF8String::threeDots().text, "...");
    EXPECT_EQ(UTF8String::ellipsis().text, "\xE2\x80\xA6");
    EXPECT_EQ(UTF8String::ellipsis().length(), 1);
}

TEST(UTF8Iterator, WalksCharacters)
{
    const UTF8String m(kMixed);
    std::vector<uint32_t> forward;
    for (UTF8Iterator it(m); !it.atEnd(); ++it)
        forward.push_back(it.codePoint());
    EXPECT_EQ(forward, (std::vector<uint32_t>{0xE9, 'A', 0x20AC, 0x1D11E}));

    // The start is given in characters, so 3 lands on byte 6.
    UTF8Iterator it(m, 3);
    EXPECT_EQ(it.bytePosition(), 6);
    EXPECT_EQ(it.charLength(), 4);
    EXPECT_EQ(it.codePoint(), 0x1D11Eu);
    ++it;
    EXPECT_TRUE(it.atEnd());
    EXPECT_EQ(it.codePoint(), 0u);
    // Stepping back from the end lands on the last character first, so two steps reach index 2.
    --it;
    --it;
    EXPECT_EQ(it.index(), 2);
    EXPECT_EQ(it.codePoint(), 0x20ACu);

    UTF8Iterator past(m, 50); // stops at the end
    EXPECT_EQ(past.index(), 4);
    EXPECT_TRUE(past.atEnd());

    UTF8Iterator first(m);
    --first; // nothing before the first character
    EXPECT_EQ(first.index(), 0);
    EXPECT_EQ(first.bytePosition(), 0);

    // A truncated sequence at the end steps past the end without reading beyond it.
    const UTF8String cut("a\xF0\x9D");
    UTF8Iterator c(cut, 1);
    // The length is taken from the lead byte F0, which announces four bytes although only two are
    // left.
    EXPECT_EQ(c.charLength(), 4);
    ++c;
    EXPECT_TRUE(c.atEnd());
    EXPECT_EQ(c.codePoint(), 0u);
}

} // namespace
