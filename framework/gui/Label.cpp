/*
 * Lays a text out into lines and shows it, drawn by the font or from a picture of its own. Setters
 * store a value and mark the label changed; the work waits until render calls updateLayout, so
 * several changes between two frames cost one layout. updateLayout runs layoutLines, measureLines
 * and redraw in that order, since each uses what the one before left in the text block and the
 * text size. The area size is the space given to the text and is kept apart from the sprite's
 * size, which redraw may set to the size of the text.
 */
#include "framework/gui/Label.h"

#include <algorithm>
#include <cmath>

#include <lua.hpp>

#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyReads.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/StringUtils.h"
#include "framework/gui/ModifierMethodParamRef.h"
#include "framework/gui/ScriptMethods.h"
#include "framework/render/FontBitmap.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"
#include "framework/render/Renderer.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"
#include "framework/scene/Modifier.h"
#include "host/TextBreaks.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("Label", &createFromNode<Label>);

constexpr int kBlendBuffer = 5;

// The position of a name in these lists is the value of the matching enum in the header, so the
// two must be kept in the same order.
const std::string_view kWrapNames[] = {"autowidth", "wordwrap", "truncate"};
const std::string_view kPadNames[] = {"offset", "none"};
const std::string_view kAlignNames[] = {"left", "center", "right"};

// Where a line may break before this character.
bool isBreakSpace(uint32_t c)
{
    // The no-break spaces U+00A0 and U+202F are left out, so they give no place to break.
    return c == '\t' || c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029 || c == ' ' ||
           (c >= 0x2000 && c <= 0x200B) || c == 0x205F || c == 0x3000;
}

// The index counts characters, not bytes; it is turned into a byte offset before decoding.
uint32_t charAt(const UTF8String& s, int index)
{
    return s.decodeAt(s.byteOffset(index));
}

// Where a line may end when its first `i` characters (0 < i < length) fit: before
// a space (the space is dropped), after a hyphen that is no minus sign, or after a
// path's separator, so that a long path breaks between its folders and never
// inside a name. -1 when the line may not end there.
int breakAfter(const UTF8String& q, int i, int length)
{
    const uint32_t c = charAt(q, i);
    if (isBreakSpace(c))
        return i;
    // The hyphen stays on the line it ends: "well-known" has it at index 4 and answers 5, giving
    // "well-" and "known". In "at -25" a digit follows, so the minus stays with its number.
    if (c == '-') {
        const uint32_t next = i + 1 < length ? charAt(q, i + 1) : 0;
        if (i >= length - 2 || next < '0' || next > '9')
            return i + 1;
    }
    const char32_t twoBefore = i >= 3 ? charAt(q, i - 3) : 0;
    const char32_t before = i >= 2 ? charAt(q, i - 2) : 0;
    return kv::host::mayBreakAfterSeparator(twoBefore, before, charAt(q, i - 1), c) ? i : -1;
}

// The padding factors of the nine named anchor kinds.
constexpr float kPadFactors[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

} // namespace

// --- construction --------------------------------------------------------------------

Label::Label(const PropertyNode* node) : Sprite(node)
{
    // The area is taken from the shape now, because redraw may later replace the sprite's size
    // with that of the text.
    areaWidth = getWidth();
    areaHeight = getHeight();
    if (node)
        readProperties(*node);
    changed = true;
    setScriptClass(nullptr, this, "nbx.Label", "nbx.Sprite", "Label", labelScriptMethods());
}

Label::Label(Font* newFont, float px, float py, float width, float height, int style)
    : Sprite(px, py, width, height), font(newFont), wrapStyle(style)
{
    areaWidth = getWidth();
    areaHeight = getHeight();
    changed = true;
    setScriptClass(nullptr, this, "nbx.Label", "nbx.Sprite", "Label", labelScriptMethods());
}

Label::~Label() = default;

void Label::readProperties(const PropertyNode& node)
{
    if (node.hasProperty("font") && node.hasProperty("section")) {
        Font* found = nullptr;
        if (ResourceManager::instance)
            if (ResourceObject* resource =
                    ResourceManager::instance->getResource(node.getString("font"), node.getString("section")))
                if (BaseObject* data = resource->getData(); data && data->isKindOf(types::Font))
                    found = static_cast<Font*>(data);
        // A resource that is not found, or is no font, leaves the label without a font, and
        // updateLayout then shows nothing.
        setFont(found);
    }
    // The numbering must have no gap: with "color0" and "color2" but no "color1", the loop stops
    // after the first.
    for (int i = 0;; ++i) {
        const std::string key = "color" + std::to_string(i);
        if (!node.hasProperty(key))
            break;
        setColor(node.getValue(key)->getInt(), i);
    }
    if (node.hasProperty("wrapstyle"))
        setWrapStyle(node.getEnum("wrapstyle", kWrapNames, 3, -1));
    if (node.hasProperty("padstyle"))
        padStyle = node.getEnum("padstyle", kPadNames, 2, -1);
    if (node.hasProperty("alignh"))
        setAlignH(node.getEnum("alignh", kAlignNames, 3, -1));
    if (node.hasProperty("autofitheight"))
        autoFitHeight = node.getValue("autofitheight")->getBool();
    // Layout adds and multiplies by these: "nan" or "inf" would spread to every glyph.
    readFiniteFloat(node, "lineheight", lineHeight);
    readFiniteFloat(node, "charspacing", textBlock.charSpacing);
    // A text id wins over a literal "text", and that over "value". Without the shared properties
    // the id is passed over and the next key is tried.
    if (!node.getString("textid").empty() && BasicProperties::instance)
        setText(BasicProperties::instance->getString(node.getString("textid")));
    else if (!node.getString("text").empty())
        setText(node.getString("text"));
    else if (node.hasProperty("value"))
        setText(node.getString("value"));
}

void Label::describe(std::string& out) const
{
    Sprite::describe(out);
    out += "\"" + text.text + "\"; ";
}

void Label::describeShort(std::string& out) const
{
    GameNode::describeShort(out);
    out += "\"" + text.text + "\"; ";
}

Modifier* Label::createAnimation(lua_State* script, int32_t durationMs)
{
    // The sprite's part must leave the script's table on top of the stack, because "text" is read
    // from there.
    Modifier* answer = Sprite::createAnimation(script, durationMs);
    if (!script || !lua_istable(script, -1))
        return answer;
    lua_getfield(script, -1, "text");
    const bool hasText = !lua_isnil(script, -1);
    std::string value;
    if (hasText) {
        size_t length = 0;
        // The bytes are copied before the pop, since Lua may free the string once it is off the
        // stack. A number is converted on the pushed copy, so the table keeps its own value. A
        // value that is neither string nor number leaves the text empty.
        if (const char* bytes = lua_tolstring(script, -1, &length))
            value.assign(bytes, length);
    }
    lua_pop(script, 1);
    if (!hasText)
        return answer;
    auto* step = new ModifierMethodParamRef<Label, std::string>(this, &Label::setText, 0, value);
    // When no step was attached, the answer of the sprite's part is passed on.
    Modifier* placed = attachScriptAnimation(durationMs, this, step);
    return placed ? placed : answer;
}

// --- label operations ----------------------------------------------------------------

void Label::markChanged()
{
    changed = true;
    needsRedraw = true;
}

void Label::setAlignH(int align)
{
    if (align == alignH)
        return;
    alignH = align;
    markChanged();
}

void Label::setText(const std::string& newText)
{
    std::string converted = newText;
    // The conversion comes before the comparison, so setting the same escaped text again is seen
    // as no change and costs no new layout.
    replaceAll("\\n", converted, "\n");
    if (converted == text.text)
        return;
    text = converted;
    markChanged();
}

void Label::setTypedText(const std::string& typed)
{
    if (typed == text.text)
        return;
    text = typed;
    markChanged();
}

void Label::setAreaWidth(float width)
{
    if (width == getAreaWidth())
        return;
    areaWidth = width;
    markChanged();
}

void Label::setAreaHeight(float height)
{
    if (height == getAreaHeight())
        return;
    areaHeight = height;
    markChanged();
}

void Label::setFont(Font* newFont)
{
    font = newFont;
    markChanged();
}

void Label::setColor(int rgb, int layerIndex)
{
    // Layer indices come from data: nothing before the list, nothing far beyond it.
    if (layerIndex < 0 || layerIndex >= kMaxColourLayers)
        return;
    // Layers below the index that were not set yet become 0, which is black: setting layer 2 on an
    // empty list gives 0, 0 and the new colour.
    while (textBlock.colours.count <= layerIndex)
        textBlock.colours.pushBack(0);
    if (textBlock.colours[layerIndex] == rgb)
        return;
    textBlock.colours[layerIndex] = rgb;
    markChanged();
}

void Label::setWrapStyle(int style)
{
    if (style == wrapStyle)
        return;
    wrapStyle = style;
    markChanged();
}

void Label::setAnchor(int32_t kind)
{
    // The anchor decides the padding offset and whether line positions are rounded, so a real
    // change needs a new layout. The old value is copied first because the base call overwrites
    // it.
    const AnchorPoint before = anchor;
    Sprite::setAnchor(kind);
    if (!before.sameAs(anchor))
        markChanged();
}

void Label::setAnchor(const AnchorPoint& point)
{
    const AnchorPoint before = anchor;
    Sprite::setAnchor(point);
    if (!before.sameAs(anchor))
        markChanged();
}

void Label::setAnchorPoint(float px, float py)
{
    const AnchorPoint before = anchor;
    Sprite::setAnchorPoint(px, py);
    if (!before.sameAs(anchor))
        markChanged();
}

int Label::getTextColour() const
{
    // A font with its own colours wins over the label's, and it also fills in when no layer colour
    // was set.
    if (font && (font->hasOwnColours() || textBlock.colours.count == 0))
        return font->getTopLayerColour();
    return textBlock.colours.count > 0 ? textBlock.colours[0] : 0;
}

float Label::getLineSpacing() const
{
    // A negative line height, the default, means the font's own spacing. Zero is taken as given
    // and puts all lines at the same height.
    if (font && lineHeight < 0.0f)
        return font->getLineSpacing();
    return lineHeight;
}

float Label::measureText(const UTF8String& line, int count) const
{
    if (!font)
        return 0.0f;
    return font->measure(line, textBlock.charSpacing, Font::MeasureRight, 0, count);
}

int Label::effectiveWrapStyle() const
{
    // Styles other than the three known ones lay out as autowidth.
    return (wrapStyle == WordWrap || wrapStyle == Truncate) ? wrapStyle : AutoWidth;
}

// --- layout --------------------------------------------------------------------------

void Label::updateLayout()
{
    if (!changed)
        return;
    // Everything below this check uses the font without testing it, so a label without one is
    // finished here: no picture, no size, no offset.
    if (!font) {
        setImage(nullptr);
        textOffset = PointF(0, 0);
        textWidth = textHeight = 0.0f;
        transformDirty = true;
        changed = false;
        return;
    }
    layoutLines();
    measureLines();
    // Wrapping and truncating need a width to work against. Without one there is no picture, and
    // clearing the mark stops further attempts until something changes.
    if (effectiveWrapStyle() != AutoWidth && areaWidth <= 0.0f) {
        setImage(nullptr);
        changed = false;
        return;
    }
    // When redraw fails, for instance because there is no renderer yet, the mark stays set and the
    // next call tries again.
    if (redraw())
        changed = false;
}

void Label::addLine(const UTF8String& line)
{
    FontLine entry;
    entry.text = line;
    textBlock.lines.pushBack(entry);
}

void Label::layoutLines()
{
    textBlock.lines.clear();
    QZVector<UTF8String> pieces;
    text.splitLines(pieces);
    const int style = effectiveWrapStyle();
    for (const UTF8String& piece : pieces) {
        if (style == WordWrap)
            wrapPiece(piece);
        else if (style == Truncate)
            truncatePiece(piece);
        else
            addLine(piece);
    }
}

void Label::wrapPiece(const UTF8String& piece)
{
    UTF8String q = piece;
    // An empty piece still adds a line, so blank lines in the text keep their height.
    if (q.empty() || measureText(q, -1) <= areaWidth) {
        addLine(q);
        return;
    }
    // Each round cuts one line off the front. With characters 10 wide and an area of 60, "hello
    // world" fits 6 characters, the last break found is at 5, and the lines are "hello" and
    // "world".
    while (!q.empty() && measureText(q, -1) > areaWidth) {
        const int length = q.length();
        int breakAt = -1;
        int fitting = 0;
        for (int i = 1; i <= length; ++i) {
            if (measureText(q, i) > areaWidth)
                break;
            fitting = i;
            if (i >= length)
                break;
            if (const int at = breakAfter(q, i, length); at >= 0)
                breakAt = at;
        }
        // A word wider than the area is cut where it stops fitting. At least one character is
        // taken, so the loop advances even when the area is narrower than a single character.
        if (breakAt < 0)
            breakAt = std::max(1, fitting);
        addLine(q.substr(0, breakAt));
        UTF8String rest = q.substr(breakAt, length - breakAt);
        // The space at the break would otherwise indent the next line.
        rest.trim(false);
        q = rest;
    }
    if (!q.empty())
        addLine(q);
}

float Label::widestUnbreakable() const
{
    QZVector<UTF8String> pieces;
    text.splitLines(pieces);
    float widest = 0.0f;
    for (const UTF8String& piece : pieces) {
        const int length = piece.length();
        int start = 0;
        for (int i = 1; i <= length; ++i) {
            // This uses the same break rule as wrapPiece, so both agree on what can be split; the
            // end of the piece closes the last word.
            const int at = i < length ? breakAfter(piece, i, length) : length;
            // A hyphen answers the position after itself, and a space there answers the same
            // position again; in "a- b" both give 2, and the second is skipped.
            if (at < 0 || at <= start)
                continue;
            UTF8String word = piece.substr(start, at - start);
            word.trim(false);
            widest = std::max(widest, measureText(word, -1));
            start = at;
        }
    }
    return widest;
}

void Label::truncatePiece(const UTF8String& piece)
{
    if (piece.empty() || measureText(piece, -1) <= areaWidth) {
        addLine(piece);
        return;
    }
    // A font without the ellipsis character gets three dots, which are measured like any other
    // text.
    const UTF8String& ellipsis = font->hasGlyph(0x2026) ? UTF8String::ellipsis() : UTF8String::threeDots();
    const int length = piece.length();
    UTF8String best;
    for (int i = 1; i <= length; ++i) {
        // Prefixes that end in white space are passed over, so the ellipsis follows a visible
        // character: "hello world" gives "hello" with the ellipsis, not "hello" and a space before
        // it.
        while (i < length && FontBitmap::isWhiteSpace(int(charAt(piece, i - 1))))
            ++i;
        UTF8String candidate = piece.substr(0, i);
        candidate.append(ellipsis.text);
        if (measureText(candidate, -1) > areaWidth)
            break;
        best = candidate;
    }
    // When not even one character fits together with the ellipsis, the line added is empty, which
    // keeps the line count.
    addLine(best);
}

void Label::measureLines()
{
    const float spacing = getLineSpacing();
    const int count = textBlock.lines.count;
    // The spacing lies between line starts and the last line adds its full height: 3 lines of
    // height 20 with spacing 24 give 20 + 48 = 68.
    textHeight = count > 0 ? font->getLineHeight() + float(count - 1) * spacing : 0.0f;
    textWidth = 0.0f;
    for (int k = 0; k < count; ++k) {
        FontLine& line = textBlock.lines[k];
        line.width = measureText(line.text, -1);
        line.position = PointF(0, float(k) * spacing);
        textWidth = std::max(textWidth, line.width);
    }
    // A second pass is needed because alignment is relative to the widest line, not to the area.
    // With widths 100 and 60, the shorter line starts at 20 when centred and at 40 when aligned
    // right.
    for (FontLine& line : textBlock.lines) {
        if (alignH == AlignCenter)
            line.position.x = (textWidth - line.width) * 0.5f;
        else if (alignH == AlignRight)
            line.position.x = textWidth - line.width;
        if (anchor.roundDown) {
            line.position.x = std::floor(line.position.x);
            line.position.y = std::floor(line.position.y);
        }
    }
    textOffset = PointF(0, 0);
    // The range check also protects the factor table, which has one row for each of the nine named
    // kinds. A padding of 4 moves a top left anchored text by (-4, -4) and a bottom right one by
    // (4, 4).
    if (padStyle == PadOffset && anchor.kind >= AnchorPoint::TopLeft && anchor.kind <= AnchorPoint::BottomRight) {
        const float padding = font->getMaxPadding();
        textOffset = PointF(padding * kPadFactors[anchor.kind][0], padding * kPadFactors[anchor.kind][1]);
    }
    // The offset is part of the position that getOwnerX and getOwnerY answer, so the transform
    // must be worked out again.
    transformDirty = true;
}

bool Label::redraw()
{
    float w = textWidth;
    float h = textHeight;
    if (effectiveWrapStyle() != AutoWidth)
        w = std::min(w, areaWidth);
    if (!autoFitHeight)
        h = std::min(h, areaHeight);
    if (w <= 0.0f || h <= 0.0f) {
        setImage(nullptr);
        return false;
    }
    // Rounding up keeps a last partial pixel of the text. Since the limit is a whole number, the
    // result cannot go beyond it.
    w = std::ceil(std::min(w, kMaxImageSide));
    h = std::ceil(std::min(h, kMaxImageSide));
    // Without a picture of its own the label just takes the size of the text; render has the font
    // draw the lines each frame.
    if (!renderToImage) {
        setSize(w, h);
        return true;
    }
    Renderer* renderer = Renderer::instance;
    if (!renderer)
        return false;
    SmartPtr<Image> picture(renderer->createRenderTargetImage(int(w), int(h), true));
    setImage(picture.get());
    if (!image || !image->getFirstFrame())
        return false;
    SmartPtr<Graphics> context(image->createGraphics());
    context->begin();
    // The clear uses alpha 0 but the colour of the text, so soft glyph edges blend towards that
    // colour and not towards black.
    context->setColor(uint32_t(getTextColour()));
    context->setAlpha(0);
    context->clear();
    context->setBlendMode(kBlendBuffer);
    context->setAlpha(255);
    font->draw(*context, textBlock);
    return context->end();
}

void Label::render(Graphics& graphics)
{
    // The layout must come before copyFrom, because it can change the size, image and offset that
    // are copied.
    updateLayout();
    if (renderToImage) {
        graphics.copyFrom(*this);
        graphics.drawImage();
    } else if (font && textBlock.lines.count > 0) {
        graphics.copyFrom(*this);
        font->draw(graphics, textBlock);
    }
    needsRedraw = false;
}

} // namespace QZ2
