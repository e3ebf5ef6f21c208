// Labels: keys, wrapping and truncation measured with an in-memory font whose
// characters are all 6 pixels wide and 10 high, alignment, padding offsets,
// colours, sizes, and the text animation step.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/ObjectFactory.h"
#include "framework/gui/Label.h"
#include "framework/gui/LabelInput.h"
#include "framework/gui/ToolTipLabel.h"
#include "framework/gui/ModifierMethodParamRef.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/ScriptAnimation.h"
#include "tests/support/DebugCapture.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/support/MemoryFont.h"

namespace {

using namespace QZ2;
using guitest::parseNode;

constexpr float kAdvance = 6;
constexpr float kHeight = 10;

std::vector<std::string> linesOf(Label& label)
{
    // The text setter just raises `changed`; the lines are cut when updateLayout() runs, so
    // without this call the test would read the lines of an earlier text or none.
    label.updateLayout();
    std::vector<std::string> lines;
    for (const FontLine& line : label.textBlock.lines)
        lines.push_back(line.text.text);
    return lines;
}

// `wrapStyle` is passed as a bare number: 0 keeps each piece on one line, 1 wraps, 2 truncates,
// and -1 is what an unknown word reads as. `ellipsisGlyph` says whether the font has the single
// ellipsis character.
struct LayoutCase {
    const char* what;
    const char* text;
    int wrapStyle;
    float areaWidth;
    bool ellipsisGlyph;
    std::vector<std::string> lines;
};

class LabelLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LabelLayout, CutsTheTextIntoLines)
{
    const LayoutCase& c = GetParam();
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(kAdvance, kHeight, c.ellipsisGlyph);
    SmartPtr<Label> label(new Label(font.get(), 0, 0, c.areaWidth, 100, c.wrapStyle));
    label->setText(c.text);
    EXPECT_EQ(linesOf(*label), c.lines) << c.what;
}

// Divide the width by 6 for the characters a line can hold. Width 30 holds five: "ab x-" would
// fit, but a hyphen before a digit is no place to break, so "x-12" moves down whole. Width 40
// holds six: "aaaa" keeps two of its three spaces and the third is dropped. Width 4 holds none,
// yet a line takes one character, as otherwise the wrapping would make no progress. Truncating to
// 8 leaves an empty line, since a letter with the ellipsis needs 12.
const LayoutCase kLayoutCases[] = {
    {"autowidth keeps each piece", "aaaa bbbb", 0, 20, true, {"aaaa bbbb"}},
    {"backslash n breaks", "one\\ntwo", 0, 0, true, {"one", "two"}},
    {"empty pieces stay, a trailing one goes", "a\n\nb\n", 0, 0, true, {"a", "", "b"}},
    {"an unknown style lays out as autowidth", "aaaa bbbb", -1, 20, true, {"aaaa bbbb"}},
    {"a fitting piece stays whole", "aaaa", 1, 24, true, {"aaaa"}},
    {"words wrap at the last space that fits", "aaaa bbbb", 1, 40, true, {"aaaa", "bbbb"}},
    {"several breaks", "aa bb cc dd", 1, 30, true, {"aa bb", "cc dd"}},
    {"no break at a hyphen before a digit", "ab x-12", 1, 30, true, {"ab", "x-12"}},
    {"a hyphen between letters stays on the line", "well-known", 1, 36, true, {"well-", "known"}},
    {"a long word breaks after its longest fitting prefix", "abcdefgh", 1, 20, true, {"abc", "def", "gh"}},
    {"only the last character overflows", "abcd", 1, 18, true, {"abc", "d"}},
    {"at least one character per line", "ab", 1, 4, true, {"a", "b"}},
    {"the line keeps its spaces, the rest loses them", "aaaa   bbbb", 1, 40, true, {"aaaa  ", "bbbb"}},
    {"a path breaks after a separator, never inside a name", "'/home/quillmoor/games'", 1, 72, true,
     {"'/home/", "quillmoor/", "games'"}},
    {"after the last separator that fits", "/aa/bb/cc/dd", 1, 42, true, {"/aa/bb/", "cc/dd"}},
    {"a double separator stays whole", "x//yyyy", 1, 24, true, {"x//", "yyyy"}},
    {"a web address never ends a line at its scheme", "show https://ab.cd/ef", 1, 108, true,
     {"show", "https://ab.cd/ef"}},
    {"it breaks after its site's name", "see https://ab.cd/efgh", 1, 120, true, {"see https://ab.cd/", "efgh"}},
    {"backslashes too", "a\\bbb\\cc", 1, 36, true, {"a\\bbb\\", "cc"}},
    {"truncation ends with the ellipsis character", "abcdefgh", 2, 30, true, {"abcd\u2026"}},
    {"without that character with three dots", "abcdefgh", 2, 30, false, {"ab..."}},
    {"no white space before the ellipsis", "ab cdefgh", 2, 30, true, {"ab c\u2026"}},
    {"a fitting line is not truncated", "abcde", 2, 30, true, {"abcde"}},
    {"nothing fits: an empty line", "abcdefgh", 2, 8, true, {""}},
};
INSTANTIATE_TEST_SUITE_P(Table, LabelLayout, ::testing::ValuesIn(kLayoutCases));

TEST(Label, TheWidestUnbreakablePieceIsTheWidestWordOrFolderName)
{
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(kAdvance, kHeight, true);
    SmartPtr<Label> label(new Label(font.get(), 0, 0, 30, 100, Label::WordWrap));
    struct Case {
        const char* text;
        float widest;
    };
    // A separator counts with the name before it: "quillmoor/" is ten characters, so 60. That is
    // twice the area's width of 30, so the result is not limited by the area, and it needs no
    // updateLayout() first.
    for (const Case& c : {Case{"", 0}, Case{"ab abcd a", 24}, Case{"in '/home/quillmoor/x' now", 60},
                          Case{"well-known", 30}, Case{"one\\nlonger", 36}}) {
        label->setText(c.text);
        EXPECT_FLOAT_EQ(label->widestUnbreakable(), c.widest) << c.text;
    }
}

TEST(Label, MeasuresLinesAlignsThemAndSizesItself)
{
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(kAdvance, kHeight, true);
    SmartPtr<Label> label(new Label(font.get(), 5, 5, 100, 50, Label::AutoWidth));
    label->setText("aaaa\\nbb");
    // Lines are aligned within the widest line, not within the area of 100: "bb" is 12 wide in a
    // block of 24, so it starts at 6 when centred and at 12 when set to the right. The label's own
    // size becomes that of the text as well.
    label->setAlignH(Label::AlignCenter);
    label->updateLayout();
    EXPECT_FALSE(label->changed);
    EXPECT_FLOAT_EQ(label->textWidth, 24);
    EXPECT_FLOAT_EQ(label->textHeight, 20);
    EXPECT_FLOAT_EQ(label->textBlock.lines[1].position.x, 6);
    EXPECT_FLOAT_EQ(label->textBlock.lines[1].position.y, 10);
    EXPECT_FLOAT_EQ(label->getWidth(), 24);
    EXPECT_FLOAT_EQ(label->getHeight(), 20);

    label->setAlignH(Label::AlignRight);
    label->updateLayout();
    EXPECT_FLOAT_EQ(label->textBlock.lines[1].position.x, 12);

    // A plain assignment does not mark the label as changed; the setText() after it does, so that
    // updateLayout() uses the new height.
    label->lineHeight = 14;
    label->setText("x\\ny");
    label->updateLayout();
    // One step of 14 to the second line plus that line's own height of 10 gives 24; the line
    // height is not added after the last line.
    EXPECT_FLOAT_EQ(label->textHeight, 24);
    EXPECT_FLOAT_EQ(label->textBlock.lines[1].position.y, 14);
    // The second argument limits the measuring to that many characters: two of the three, so 12.
    EXPECT_FLOAT_EQ(label->measureText("abc", 2), 12);
}

TEST(Label, WrappedWidthIsLimitedToTheAreaAndHeightOnlyWhenAsked)
{
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(kAdvance, kHeight, true);
    // With "autofitheight" set to "false" the height of 12 stays although five lines need 50,
    // while the width still shrinks from 20 to that of the widest line.
    SmartPtr<Label> label(new Label(parseNode(R"(<Label width="20" height="12" wrapstyle="wordwrap" autofitheight="false"/>)").get()));
    label->setFont(font.get());
    label->setText("a-long-word");
    // Lines "a-", "lon", "g-", "wor", "d": the widest is 18, five lines are 50 high.
    EXPECT_EQ(linesOf(*label), (std::vector<std::string>{"a-", "lon", "g-", "wor", "d"}));
    EXPECT_FLOAT_EQ(label->getWidth(), 18);
    EXPECT_FLOAT_EQ(label->getHeight(), 12);

    // The word "no" does not switch the fitting off as "false" does, so this label grows to its
    // five lines.
    SmartPtr<Label> grows(new Label(parseNode(R"(<Label width="20" height="12" wrapstyle="wordwrap" autofitheight="no"/>)").get()));
    grows->setFont(font.get());
    grows->setText("a-long-word");
    grows->updateLayout();
    EXPECT_FLOAT_EQ(grows->getHeight(), 50);
}

TEST(Label, EmptyTextOrNoAreaLeavesNothingToShow)
{
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(kAdvance, kHeight, true);
    SmartPtr<Label> empty(new Label(font.get(), 0, 0, 50, 50, Label::AutoWidth));
    empty->updateLayout();
    EXPECT_TRUE(empty->changed) << "laid out again at every draw until it has a text";
    SmartPtr<Label> noArea(new Label(font.get(), 0, 0, 0, 0, Label::WordWrap));
    noArea->setText("abc");
    noArea->updateLayout();
    // A text with no area to go in, or below with no font to measure it, does count as laid out:
    // the flag is cleared, so the work is not repeated until a setter raises it again.
    EXPECT_FALSE(noArea->changed);
    SmartPtr<Label> noFont(new Label(nullptr, 0, 0, 50, 50, Label::AutoWidth));
    noFont->setText("abc");
    noFont->updateLayout();
    EXPECT_FALSE(noFont->changed);
    EXPECT_FLOAT_EQ(noFont->textWidth, 0);
    EXPECT_FLOAT_EQ(noFont->measureText("abc", -1), 0);
}

struct OffsetCase {
    const char* anchor;
    const char* padStyle;
    float x;
    float y;
};

class LabelPadding : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(LabelPadding, MovesTheTextSoItsGlyphsMeetTheAnchor)
{
    const OffsetCase& c = GetParam();
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(kAdvance, kHeight, true);
    // The offset is taken from this padding, so it is set before the layout. Per axis it is -2 at
    // the left or top, 0 in the middle and 2 at the right or bottom; "none" and an unknown style
    // give 0.
    font->maxPadding = 2;
    SmartPtr<Label> label(new Label(
        parseNode(std::string("<Label x=\"30\" y=\"40\" anchorpoint=\"") + c.anchor + "\" padstyle=\"" + c.padStyle + "\"/>").get()));
    label->setFont(font.get());
    label->setText("ab");
    label->updateLayout();
    EXPECT_FLOAT_EQ(label->textOffset.x, c.x);
    EXPECT_FLOAT_EQ(label->textOffset.y, c.y);
    // The owner position is the element's own plus the offset: 30 - 2 = 28 for the top left
    // anchor.
    EXPECT_FLOAT_EQ(label->getOwnerX(), 30 + c.x);
    EXPECT_FLOAT_EQ(label->getOwnerY(), 40 + c.y);
}

const OffsetCase kOffsetCases[] = {
    {"topleft", "offset", -2, -2}, {"center", "offset", 0, 0},     {"bottomright", "offset", 2, 2},
    {"top", "offset", 0, -2},      {"topleft", "none", 0, 0},      {"topleft", "other", 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Table, LabelPadding, ::testing::ValuesIn(kOffsetCases));

TEST(Label, ReadsItsKeys)
{
    // The raw literal puts a backslash and an n into the text key, while the string compared at
    // the end holds a real line feed, so the break is converted on the way in. `text` wins over
    // `value`, which the second label uses because it has no `text`.
    SmartPtr<Label> label(new Label(parseNode(R"(<Label width="80" height="30" color0="#FF0000" color2="0x00FF00" color3="5"
        wrapstyle="truncate" alignh="right" lineheight="12" charspacing="1.5" text="a\nb" value="ignored"/>)")
                                        .get()));
    EXPECT_FLOAT_EQ(label->getAreaWidth(), 80);
    EXPECT_FLOAT_EQ(label->getAreaHeight(), 30);
    EXPECT_EQ(std::vector<int>(label->textBlock.colours.begin(), label->textBlock.colours.end()),
              (std::vector<int>{0xFF0000})) << "the first missing colour key ends the list";
    EXPECT_EQ(label->getWrapStyle(), Label::Truncate);
    EXPECT_EQ(label->getAlignH(), Label::AlignRight);
    EXPECT_FLOAT_EQ(label->lineHeight, 12);
    EXPECT_FLOAT_EQ(label->textBlock.charSpacing, 1.5f);
    EXPECT_EQ(label->getText(), "a\nb");

    SmartPtr<Label> unknown(new Label(parseNode(R"(<Label wrapstyle="diagonal" alignh="middle" value="v"/>)").get()));
    EXPECT_EQ(unknown->getWrapStyle(), -1);
    EXPECT_EQ(unknown->getAlignH(), -1);
    EXPECT_EQ(unknown->getText(), "v");
    EXPECT_EQ(unknown->getFont(), nullptr);
}

// Values a text element cannot use are refused with one line naming the element,
// its file, the key and the value; the element keeps what it has without the key.
TEST(Label, ValuesItCannotUseAreRefusedByNameWithTheirFile)
{
    // `read` fetches the value that the key sets, as a float so that numbers and layout words can
    // share a table. Without `kept` the expected value comes from the same element built without
    // the key.
    struct Case {
        const char* element;
        const char* key;
        const char* text;
        std::function<float(BaseObject&)> read;
        // Unknown layout words read as -1 ("none"); a refused number leaves what
        // the element has without the key.
        std::optional<float> kept = std::nullopt;
    };
    // The casts in these readers are unchecked, so a row's reader has to belong to the element the
    // row names.
    auto label = [](BaseObject& o) -> Label& { return static_cast<Label&>(static_cast<GameNode&>(o)); };
    auto lineHeight = [label](BaseObject& o) { return label(o).lineHeight; };
    auto charSpacing = [label](BaseObject& o) { return label(o).textBlock.charSpacing; };
    auto wrap = [label](BaseObject& o) { return float(label(o).getWrapStyle()); };
    auto alignH = [label](BaseObject& o) { return float(label(o).getAlignH()); };
    auto pad = [label](BaseObject& o) { return float(label(o).padStyle); };
    auto tip = [](BaseObject& o) -> ToolTipLabel& {
        return static_cast<ToolTipLabel&>(static_cast<GameNode&>(o));
    };
    auto input = [](BaseObject& o) -> LabelInput& { return static_cast<LabelInput&>(static_cast<GameNode&>(o)); };
    // 1e99 is finite as text but beyond the range of a float, so it is refused like the
    // infinities.
    const Case cases[] = {
        {"Label", "lineheight", "nan", lineHeight},
        {"Label", "lineheight", "inf", lineHeight},
        {"Label", "charspacing", "nan", charSpacing},
        {"Label", "charspacing", "-inf", charSpacing},
        {"Label", "charspacing", "1e99", charSpacing},
        {"Label", "wrapstyle", "diagonal", wrap, -1.0f},
        {"Label", "alignh", "middle", alignH, -1.0f},
        {"Label", "padstyle", "sideways", pad, -1.0f},
        {"ToolTipLabel", "padding", "nan", [tip](BaseObject& o) { return tip(o).padding; }},
        {"ToolTipLabel", "maxwidth", "inf", [tip](BaseObject& o) { return tip(o).maxWidth; }},
        {"LabelInput", "topoffset", "nan", [input](BaseObject& o) { return input(o).topOffset; }},
        {"LabelInput", "cursorx", "inf", [input](BaseObject& o) { return input(o).cursorOffsetX; }},
        {"LabelInput", "bottomoffset", "nan", [input](BaseObject& o) { return input(o).bottomOffset; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.key + " " + c.text);
        // Both nodes share this beginning and differ in the tested key alone, so a difference in
        // the result comes from that key. The id is there for the message to name.
        const std::string start = std::string("<") + c.element + R"( id="TITLE" width="80" height="30" )";
        const SmartPtr<PropertyNode> plain = parseNode(start + "/>");
        const SmartPtr<PropertyNode> bad =
            parseNode(start + c.key + "=\"" + c.text + "\"/>", "labels-under-test.xml");
        ASSERT_TRUE(plain && bad);
        // Built before the capture starts, so that messages about this element would not enter the
        // line count below.
        const SmartPtr<BaseObject> without(ObjectFactory::get().createObject(plain.get()));
        kv::test::DebugCapture debug;
        const SmartPtr<BaseObject> with(ObjectFactory::get().createObject(bad.get()));
        debug.end();
        ASSERT_TRUE(with && without);
        // NaN compares unequal to everything, itself included, so a NaN that got into the field
        // cannot pass here by accident.
        EXPECT_EQ(c.read(*with), c.kept.value_or(c.read(*without)));
        EXPECT_TRUE(debug.said({"'TITLE' in 'labels-under-test.xml'", std::string("\"") + c.key + "\"", c.text}))
            << debug.text();
        EXPECT_EQ(debug.lines(), 1) << debug.text();
    }
}

TEST(Label, ColourLayersGrowOnDemandWithinBounds)
{
    SmartPtr<Label> label(new Label(nullptr, 0, 0, 10, 10, 0));
    label->changed = false;
    // Layer 2 needs three entries, so layers 0 and 1 are filled in with 0.
    label->setColor(0x123456, 2);
    EXPECT_EQ(std::vector<int>(label->textBlock.colours.begin(), label->textBlock.colours.end()),
              (std::vector<int>{0, 0, 0x123456}));
    EXPECT_TRUE(label->changed);
    label->changed = false;
    label->setColor(0x123456, 2);
    EXPECT_FALSE(label->changed);
    label->setColor(0xFF, -1);
    // 1 << 30 would ask for about a billion entries, so growing on demand needs an upper bound.
    label->setColor(0xFF, 1 << 30);
    EXPECT_EQ(label->textBlock.colours.count, 3) << "negative and huge layers are ignored";
    label->setColor(0xABCDEF); // the sprite's own tint is still there
    EXPECT_EQ(label->colour, 0xABCDEFu);
}

TEST(Label, TextColourComesFromTheFontOrLayerZero)
{
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(kAdvance, kHeight, true);
    SmartPtr<Label> label(new Label(nullptr, 0, 0, 10, 10, 0));
    EXPECT_EQ(label->getTextColour(), 0);
    label->setColor(0x112233, 0);
    EXPECT_EQ(label->getTextColour(), 0x112233);
    font->addLayer(kv::test::fontLayerOf(0, 0x445566).get()); // no picture: counts as its own colours
    label->setFont(font.get());
    // A font with colours of its own outranks the label's layer 0; otherwise 0x112233 stays in
    // force. The test asks the font which kind it is instead of assuming one.
    EXPECT_EQ(label->getTextColour(), font->hasOwnColours() ? 0x445566 : 0x112233);
    SmartPtr<Label> bare(new Label(font.get(), 0, 0, 10, 10, 0));
    // This label has no layers of its own, so the colour comes from the font's layer.
    EXPECT_EQ(bare->getTextColour(), 0x445566);
}

TEST(Label, SettersMarkChangesOnlyWhenSomethingChanges)
{
    SmartPtr<FontBitmap> font = kv::test::monospaceFont(kAdvance, kHeight, true);
    SmartPtr<Label> label(new Label(font.get(), 0, 0, 10, 10, 0));
    // Clears the flag, runs one step and returns what the step made of it. The calls below build
    // on one another: the second of a pair repeats the value set by the first, so their order
    // matters.
    const auto changedBy = [&](const std::function<void()>& step) {
        label->changed = false;
        step();
        return label->changed;
    };
    EXPECT_TRUE(changedBy([&] { label->setText("x"); }));
    EXPECT_FALSE(changedBy([&] { label->setText("x"); }));
    EXPECT_TRUE(changedBy([&] { label->setWrapStyle(1); }));
    EXPECT_FALSE(changedBy([&] { label->setWrapStyle(1); }));
    EXPECT_TRUE(changedBy([&] { label->setAreaWidth(40); }));
    EXPECT_FALSE(changedBy([&] { label->setAreaHeight(10); }));
    EXPECT_TRUE(changedBy([&] { label->setFont(font.get()); })) << "even the same font";
    EXPECT_TRUE(changedBy([&] { label->setAnchor(AnchorPoint::Center); }));
    EXPECT_FALSE(changedBy([&] { label->setAnchor(AnchorPoint::Center); }));
    EXPECT_TRUE(changedBy([&] { label->setAnchorPoint(1, 2); }));
    // Vertical alignment does not raise the flag, so setting it asks for no new layout.
    EXPECT_FALSE(changedBy([&] { label->setAlignV(2); }));
}

TEST(Label, DescribesItsText)
{
    SmartPtr<Label> label(new Label(nullptr, 0, 0, 10, 10, 0));
    label->setText("hi");
    EXPECT_NE(label->describe().find("\"hi\"; "), std::string::npos);
    std::string shortText;
    label->describeShort(shortText);
    EXPECT_NE(shortText.find("\"hi\"; "), std::string::npos);
}

TEST(ModifierMethodParamRef, CallsTheMemberOnceWithItsCopy)
{
    SmartPtr<Label> label(new Label(nullptr, 0, 0, 10, 10, 0));
    std::string text = "first";
    // The step runs later than it is built, when the caller's string may have changed or gone, so
    // it has to hold a copy. With a reference, the assignment below would reach the label as
    // "changed".
    SmartPtr<ModifierMethodParamRef<Label, std::string>> step(
        new ModifierMethodParamRef<Label, std::string>(label.get(), &Label::setText, 0, text));
    text = "changed";
    step->update(16);
    EXPECT_TRUE(step->isFinished());
    EXPECT_EQ(label->getText(), "first");
}

class LabelAnimation : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetScriptAnimation();
        tree = new AnimTree();
        AnimTree::instance = tree.get();
        script = luaL_newstate();
    }
    void TearDown() override
    {
        // The animation state is reset while the Lua state and the tree still exist. The shared
        // pointer is cleared before the tree is released, so it is not left pointing at a
        // destroyed object.
        resetScriptAnimation();
        lua_close(script);
        AnimTree::instance = nullptr;
        tree = nullptr;
    }
    SmartPtr<AnimTree> tree;
    lua_State* script = nullptr;
};

TEST_F(LabelAnimation, TheTextKeySetsTheTextWhenItsTurnComes)
{
    SmartPtr<Label> label(new Label(nullptr, 0, 0, 10, 10, 0));
    label->setText("before");
    lua_newtable(script);
    lua_pushstring(script, "after");
    // lua_setfield takes the value off the stack and leaves the table, which is at -2 while the
    // value lies on top, as the single entry for createAnimation().
    lua_setfield(script, -2, "text");
    Modifier* step = label->createAnimation(script, 0);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(lua_gettop(script), 1) << "the table stays where it was";
    EXPECT_EQ(step->client, label.get());
    // Hung like the sprite's steps: in a new chain's container under the tree.
    ASSERT_NE(step->parent, nullptr);
    EXPECT_EQ(step->parent->parent, tree.get());
    // Building the step must not touch the text yet; that waits until the tree is ticked.
    EXPECT_EQ(label->getText(), "before");
    tickModifiers(tree.get(), 16);
    EXPECT_EQ(label->getText(), "after");

    lua_settop(script, 0);
    lua_newtable(script);
    lua_pushnumber(script, 5);
    lua_setfield(script, -2, "text");
    label->createAnimation(script, 0);
    // Purging between building and ticking must not remove the waiting step: the text still
    // becomes "5", which also shows that a number is accepted for the key.
    purgeModifiers(tree.get());
    tickModifiers(tree.get(), 16);
    EXPECT_EQ(label->getText(), "5");

    lua_settop(script, 0);
    lua_newtable(script);
    // A table without a known key builds no step, so a caller has to check for null before using
    // the result.
    EXPECT_EQ(label->createAnimation(script, 0), nullptr) << "no animation key";
}

} // namespace
