// Styled labels: the tag mark-up as a table of cases (nesting, escapes, unknown
// and unterminated tags, line breaks), number reading, and the line layout with
// wrapping, truncation, tab stops, alignment and images, measured with an
// in-memory font whose characters are all 6 pixels wide and 10 high.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/LabelStyle.h"
#include "framework/gui/StyleParser.h"
#include "tests/support/MemoryFont.h"

namespace {

using namespace QZ2;

constexpr float kAdvance = 6;
constexpr float kHeight = 10;

// A label of that width with the test font, holding `text`.
SmartPtr<LabelStyle> styled(const std::string& text, float width, int wrap = Label::AutoWidth, bool fit = true)
{
    // The size, font, wrap style and fit flag come before the text because setText() lays out at
    // once. The tests read `lines` right after this call, so a setting made later would miss that
    // layout.
    SmartPtr<LabelStyle> label(new LabelStyle(nullptr));
    label->setSize(width, 10);
    label->font = kv::test::monospaceFont(kAdvance, kHeight, false).get();
    label->wrapStyle = wrap;
    label->autoFitHeight = fit;
    label->setText(text);
    return label;
}

// Each line as "x:text y:text ..."; a run's colour follows as "#rrggbb" when set.
std::vector<std::string> layoutOf(const LabelStyle& label)
{
    std::vector<std::string> out;
    for (const SmartPtr<TextLine>& line : label.lines) {
        std::string s;
        for (const SmartPtr<Label>& run : *line) {
            if (!s.empty())
                s += ' ';
            s += std::to_string(int(run->getX())) + ":" + run->getText();
            // Just layer 0 is printed. A run without colours gets no suffix, which keeps it apart
            // from a run coloured black, printed as "#000000".
            if (run->textBlock.colours.count > 0) {
                char colour[16];
                std::snprintf(colour, sizeof colour, "#%06x", unsigned(run->textBlock.colours[0]));
                s += colour;
            }
        }
        out.push_back(s);
    }
    return out;
}

struct MarkupCase {
    const char* what;
    const char* text;
    std::vector<std::string> lines;
};

class Markup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(Markup, LaysTheTextOut)
{
    const MarkupCase& c = GetParam();
    // At 600 pixels no row fills the line, so breaks come from the text alone. Aligned positions
    // follow from the width: two characters take 12, which gives 600 - 12 = 588 at the right and
    // 588 / 2 = 294 in the centre.
    SmartPtr<LabelStyle> label = styled(c.text, 600);
    EXPECT_EQ(layoutOf(*label), c.lines) << c.what;
}

// White space makes no run but moves the next one: "ab" ends at 12 and one space puts "cd" at 18.
// Tab stops are numbered from 1. Alignment is applied to the finished line, so a tag after "ab"
// still moves it. In the line separator row the literal is split before "b", which is a
// hexadecimal digit and would otherwise be read as part of the escape.
const MarkupCase kMarkupCases[] = {
    {"plain words and one space", "ab cd", {"0:ab 18:cd"}},
    {"two spaces are two widths", "ab  cd", {"0:ab 24:cd"}},
    {"spaces at a line start take no room", "  ab", {"0:ab"}},
    {"a tag splits a word", "ab[color=ff0000]cd", {"0:ab 12:cd#ff0000"}},
    {"nested colours",
     "[color=#ff0000]a[color=00ff00]b[/color]c[/color]d",
     {"0:a#ff0000 6:b#00ff00 12:c#ff0000 18:d"}},
    {"0x prefix and a layer", "[color=0x0000ff,0]a", {"0:a#0000ff"}},
    {"unreadable colour is black", "[color=zz]a", {"0:a#000000"}},
    {"unknown tag vanishes", "[colour=ff0000]x", {"0:x"}},
    {"names compare exactly", "[Color=ff0000]x[color =ff0000]y", {"0:x 6:y"}},
    {"escaped bracket is text", "\\[color]", {"0:[color]"}},
    {"unterminated tag takes the rest", "a[color=ff0000", {"0:a"}},
    {"closing with an empty stack", "[/color][/font][/alignh]a", {"0:a"}},
    {"CR LF gives an empty line between", "a\r\nb", {"0:a", "", "0:b"}},
    {"backslash n breaks", "a\\nb", {"0:a", "0:b"}},
    {"br at the start", "[br]a", {"", "0:a"}},
    {"unicode line separator", "a\xE2\x80\xA8" "b", {"0:a", "0:b"}},
    {"tab to the next stop", "[tabs=100,200]x[tab]y", {"0:x 100:y"}},
    {"tab to a numbered stop", "[tabs=100,200]x[tab=2]y", {"0:x 200:y"}},
    {"numbered stop may go left", "[tabs=10]abcd[tab=1]y", {"0:abcd 10:y"}},
    {"stop out of range moves nothing", "[tabs=10]x[tab=3]y", {"0:x 6:y"}},
    {"hexadecimal stop", "[tabs=0x20]x[tab]y", {"0:x 32:y"}},
    {"octal stop", "[tabs=010]x[tab]y", {"0:x 8:y"}},
    {"an unreadable stop keeps the list", "[tabs=40][tabs=50,zz]x[tab]y", {"0:x 40:y"}},
    {"centre alignment at the end covers the line", "ab[alignh=center]", {"294:ab"}},
    {"right alignment", "[alignh=right]ab", {"588:ab"}},
    {"unknown alignment keeps the value", "[alignh=right][alignh=middle][/alignh]ab", {"588:ab"}},
    {"closing alignment restores", "[alignh=right]a\n[/alignh]b", {"594:a", "0:b"}},
};

INSTANTIATE_TEST_SUITE_P(Tags, Markup, ::testing::ValuesIn(kMarkupCases));

TEST(MarkupScanner, EscapeRemovesTheBackslashFromTheText)
{
    // The C++ literal holds one backslash. The layout takes it out of the stored text, so the
    // label afterwards holds something other than what was passed to setText().
    SmartPtr<LabelStyle> label = styled("\\[b]", 600);
    EXPECT_EQ(label->text.text, "[b]");
}

TEST(MarkupScanner, NamesAndValues)
{
    // `close` is the index of the closing bracket, or the text's length when there is none:
    // "[color=ff" has 9 characters, so 9. The value starts after the first '=', so a later one
    // belongs to it, as in "a,b,c=d".
    struct Case {
        const char* text;
        const char* name;
        const char* value;
        size_t close;
    } cases[] = {
        {"[br]", "br", "", 3},
        {"[image=a,b,c=d]", "image", "a,b,c=d", 14},
        {"[a b=x y]", "a b", "x y", 8},
        {"[color=ff", "color", "ff", 9},
        {"[", "", "", 1},
    };
    for (const Case& c : cases) {
        const UTF8String text(c.text);
        std::vector<uint32_t> chars;
        for (int i = 0; i < text.length(); ++i)
            chars.push_back(text.decodeAt(text.byteOffset(i)));
        std::string name, value;
        EXPECT_EQ(scanTag(chars, 0, name, value), c.close) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(MarkupScanner, IntegersReadLikePercentI)
{
    // The prefix picks the base: 0x means 16, a leading 0 means 8, otherwise 10. Reading stops at
    // the first character that is no digit, so "-12px" gives -12; without a leading number the
    // result is false.
    int v = 0;
    EXPECT_TRUE(readMarkupInt("0x20", v));
    EXPECT_EQ(v, 32);
    EXPECT_TRUE(readMarkupInt("010", v));
    EXPECT_EQ(v, 8);
    EXPECT_TRUE(readMarkupInt("-12px", v));
    EXPECT_EQ(v, -12);
    EXPECT_FALSE(readMarkupInt("px", v));
    EXPECT_FALSE(readMarkupInt("", v));
}

TEST(MarkupParser, HandlersInTableOrder)
{
    SmartPtr<StyleParser> parser(new StyleParser);
    std::vector<std::string> names;
    for (const SmartPtr<StyleFormat>& h : parser->handlers)
        names.push_back(h->names[0]);
    EXPECT_EQ(names, (std::vector<std::string>{"br", "color", "font", "image", "wrapstyle", "alignv", "alignh", "tabs",
                                               "width"}));
    SmartPtr<LabelStyle> label(new LabelStyle(nullptr));
    // applyTag() works straight on the label, without a text, and its result tells whether a
    // handler knew the name.
    EXPECT_TRUE(parser->applyTag("alignv", "bottom", *label));
    EXPECT_EQ(label->alignV, LabelStyle::AlignBottom);
    EXPECT_FALSE(parser->applyTag("nosuch", "", *label));
}

// --- layout --------------------------------------------------------------------------

TEST(StyledLayout, WordWrapPutsOneWordPerLine)
{
    SmartPtr<LabelStyle> label = styled("aaa bbb", 30, Label::WordWrap);
    EXPECT_EQ(layoutOf(*label), (std::vector<std::string>{"0:aaa", "0:bbb"}));
    EXPECT_EQ(label->lines[1]->back()->getY(), kHeight);
}

// A word wider than the label is not lost: it is broken after as many characters
// as fit on each line, as a plain label breaks it, starting on a line of its own.
TEST(StyledLayout, WordWrapBreaksAWordWiderThanTheLabel)
{
    // 30 pixels hold five characters. In the first row the two left over take 12 and the space 6,
    // so "bb" starts at 18 and ends exactly at 30, which still fits. In the last row both parts
    // keep the colour of the word they were cut from.
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"aaaaaaa bb", {"0:aaaaa", "0:aa 18:bb"}},
        {"bb aaaaaaaaaaaa", {"0:bb", "0:aaaaa", "0:aaaaa", "0:aa"}},
        {"[color=ff0000]abcdefg[/color]", {"0:abcde#ff0000", "0:fg#ff0000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SmartPtr<LabelStyle> label = styled(c.text, 30, Label::WordWrap);
        EXPECT_EQ(layoutOf(*label), c.lines);
        EXPECT_EQ(label->getWidth(), 30.0f);
    }
}

TEST(StyledLayout, TruncationEndsTheLineWithAnEllipsis)
{
    // Room for "Hello w..." (10 characters), not "Hello wonderful".
    SmartPtr<LabelStyle> label = styled("Hello wonderful world", 60, Label::Truncate);
    // "Hello " takes 36, so 24 are left: one letter and three dots. Dots are used because the font
    // was made without an ellipsis character.
    EXPECT_EQ(layoutOf(*label), (std::vector<std::string>{"0:Hello 36:w..."}));
    // The full line does not leak into the label's size.
    EXPECT_LE(label->getWidth(), 60.0f);
    EXPECT_LE(label->lastRight, 60.0f);
}

TEST(StyledLayout, TruncationShortensTheRunBeforeWhenNothingFits)
{
    // After "Hello " 14 pixels are left, less than the 18 of three dots. The run before then gives
    // up its own end: "He..." is five characters, as wide as "Hello" was.
    SmartPtr<LabelStyle> label = styled("Hello wonderful", 50, Label::Truncate);
    EXPECT_EQ(layoutOf(*label), (std::vector<std::string>{"0:He..."}));
}

TEST(StyledLayout, TruncationStartsAgainOnTheNextLine)
{
    SmartPtr<LabelStyle> label = styled("aaaaaaaaaa\nbb", 30, Label::Truncate);
    EXPECT_EQ(layoutOf(*label), (std::vector<std::string>{"0:a...", "0:bb"}));
}

TEST(StyledLayout, AutoWidthGrowsToTheLongestLineOnlyWhenFitting)
{
    SmartPtr<LabelStyle> fitting = styled("abcdef\nab", 10);
    EXPECT_EQ(fitting->getWidth(), 36.0f);
    // With the fit flag off the label keeps its 10 pixels although "abcdef" takes 36, and the runs
    // are still neither cut nor wrapped.
    SmartPtr<LabelStyle> fixed = styled("abcdef\nab", 10, Label::AutoWidth, false);
    EXPECT_EQ(fixed->getWidth(), 10.0f);
    EXPECT_EQ(layoutOf(*fixed), (std::vector<std::string>{"0:abcdef", "0:ab"}));
}

TEST(StyledLayout, EmptyTextGivesOneEmptyLineAndAtLeastOnePixel)
{
    SmartPtr<LabelStyle> label(new LabelStyle(nullptr));
    // This first text makes the empty one a change, since setting a text that the label already
    // holds starts no layout.
    label->setText("[br]");
    label->setText("");
    ASSERT_EQ(label->lines.count, 1);
    EXPECT_EQ(label->lines[0]->count, 0);
    EXPECT_GE(label->getWidth(), 1.0f);
    EXPECT_GE(label->getHeight(), 1.0f);
}

TEST(StyledLayout, SameTextLaysOutOnce)
{
    SmartPtr<LabelStyle> label = styled("abc", 100);
    const int before = label->layoutCount;
    label->setText("abc");
    EXPECT_EQ(label->layoutCount, before);
    label->setText("abd");
    EXPECT_EQ(label->layoutCount, before + 1);
}

TEST(StyledLayout, WidthTagWrapsAgainstTheNewWidth)
{
    // The tag changes the width for the words after it: at 600 both fit, at 30 they do not. A
    // value that is no number leaves the width alone, so "bbb" follows at 18 + 6 = 24.
    SmartPtr<LabelStyle> label = styled("[width=30]aaa bbb", 600, Label::WordWrap);
    EXPECT_EQ(layoutOf(*label), (std::vector<std::string>{"0:aaa", "0:bbb"}));
    SmartPtr<LabelStyle> unreadable = styled("[width=wide]aaa bbb", 600, Label::WordWrap);
    EXPECT_EQ(layoutOf(*unreadable), (std::vector<std::string>{"0:aaa 24:bbb"}));
}

// A text shows the same whatever the label showed before: a tag left open, tab
// stops, a width set by a tag, or a truncated line end with their text and reach
// no later one.
TEST(StyledLayout, ATextLaysOutAsOnAFreshLabel)
{
    // `before` leaves something behind that `text` would show: a kept stop would put "y" at 60,
    // and a kept width of 12 would break "aaa bbb", which fits in 60. The expected result is taken
    // from a label that has shown nothing else.
    const struct {
        const char* before;
        const char* text;
        int wrap;
        float width;
        bool fit;
    } cases[] = {
        {"[color=ff0000]a", "b", Label::AutoWidth, 100, true},
        {"[color=ff0000]a[color=00ff00]b[/color]", "[color=0000ff]c[/color]d", Label::AutoWidth, 100, true},
        {"[font=missing,nowhere]a", "b c", Label::AutoWidth, 100, true},
        {"[wrapstyle=wordwrap]a", "aaaaaaa bb", Label::AutoWidth, 30, false},
        {"[alignh=right]a", "ab", Label::AutoWidth, 100, false},
        {"[alignh=center][alignh=right]a[/alignh]", "ab", Label::AutoWidth, 100, false},
        {"[tabs=60]a", "x[tab]y", Label::AutoWidth, 100, true},
        {"Hello wonderful world", "Hello wonderful", Label::Truncate, 50, true},
        {"[width=12]a", "aaa bbb", Label::WordWrap, 60, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " then " + c.text);
        SmartPtr<LabelStyle> fresh = styled(c.text, c.width, c.wrap, c.fit);
        SmartPtr<LabelStyle> label = styled(c.before, c.width, c.wrap, c.fit);
        label->setText(c.text);
        EXPECT_EQ(layoutOf(*label), layoutOf(*fresh));
        EXPECT_EQ(label->getWidth(), fresh->getWidth());
        EXPECT_EQ(label->colorStack.count, 0);
        // Each label was given its own font object, so the pointers can differ even when both are
        // right. What is compared is whether there is a font at all, which a missing one in
        // `before` must not take away for good.
        EXPECT_EQ(label->font != nullptr, fresh->font != nullptr);
        EXPECT_EQ(label->alignH, fresh->alignH);
        EXPECT_EQ(label->wrapStyle, fresh->wrapStyle);
    }
}

TEST(StyledLayout, WhiteSpaceWithoutAFontAdvancesNothing)
{
    // A font that cannot be found leaves the label without one.
    SmartPtr<LabelStyle> label = styled("ab[font=missing,nowhere] c d[/font] e", 600);
    // Without a font neither spaces nor letters have a width, so "c" and "d" both sit at 12, where
    // "ab" ended. The closing tag brings the font back, and the space after it counts 6 again,
    // giving 18.
    EXPECT_EQ(layoutOf(*label), (std::vector<std::string>{"0:ab 12:c 12:d 18:e"}));
}

TEST(StyledLayout, MissingImageIsSkipped)
{
    SmartPtr<LabelStyle> label = styled("a[image=missing,nowhere,inline,multi]b", 600);
    EXPECT_EQ(label->images.count, 0);
    EXPECT_EQ(layoutOf(*label), (std::vector<std::string>{"0:a 6:b"}));
}

// Images are placed by the tag from resources; here they are set directly, as
// the image list carries over into the next layout.
TEST(StyledLayout, RunsStepRightOfImages)
{
    SmartPtr<LabelStyle> label = styled("x", 200);
    // The sprite covers x from 14 to 30, so "x" and "ab", which end at 6 and 12, stay clear of it.
    label->images.pushBack(SmartPtr<Sprite>(new Sprite(14, 0, 16, 20)));
    label->relayout();
    EXPECT_EQ(layoutOf(*label), (std::vector<std::string>{"0:x"}));
    label->text = UTF8String("ab cd");
    label->relayout();
    // "cd" would start at 18, over the image: it moves one pixel past its edge.
    EXPECT_EQ(layoutOf(*label), (std::vector<std::string>{"0:ab 31:cd"}));
}

TEST(StyledLayout, WordWrapAroundAnImageGoesToTheNextLine)
{
    SmartPtr<LabelStyle> label = styled("x", 40, Label::WordWrap);
    // The sprite covers 12 to 32 across and 0 to 10 down. Past it "cd" would start at 33 and end
    // at 45, beyond the 40 available, so it wraps. The next line begins at y 10, where the sprite
    // has ended, so x 0 is free.
    label->images.pushBack(SmartPtr<Sprite>(new Sprite(12, 0, 20, 10)));
    label->text = UTF8String("ab cd");
    label->relayout();
    EXPECT_EQ(layoutOf(*label), (std::vector<std::string>{"0:ab", "0:cd"}));
}

TEST(StyledLayout, ImageOverTheLineEndFinishesTheLine)
{
    // The image reaches over the line's right end with no slack left: counted once.
    SmartPtr<LabelStyle> label = styled("x", 40, Label::AutoWidth, false);
    // Both sprites start inside the 40 pixels and reach far past them. "abcd" takes 24, so right
    // alignment alone would put it at 16; with the images over the line's end it stays at 0.
    label->images.pushBack(SmartPtr<Sprite>(new Sprite(30, 0, 50, 30)));
    label->images.pushBack(SmartPtr<Sprite>(new Sprite(35, 0, 50, 30)));
    label->text = UTF8String("[alignh=right]abcd");
    label->relayout();
    EXPECT_EQ(layoutOf(*label), (std::vector<std::string>{"0:abcd"}));
}

TEST(StyledLayout, RightAlignmentLeavesRoomForAnImage)
{
    SmartPtr<LabelStyle> label = styled("x", 100, Label::AutoWidth, false);
    // The sprite fills 80 to 100, so the free part of the line ends at 80 and "ab" starts at 80 -
    // 12 = 68 instead of 88.
    label->images.pushBack(SmartPtr<Sprite>(new Sprite(80, 0, 20, 10)));
    label->text = UTF8String("[alignh=right]ab");
    label->relayout();
    EXPECT_EQ(layoutOf(*label), (std::vector<std::string>{"68:ab"}));
}

} // namespace
