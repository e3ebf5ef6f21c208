#include "framework/render/FontBitmap.h"

#include <array>
#include <cstdlib>
#include <initializer_list>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"

namespace QZ2 {

namespace {

// Groups of interchangeable characters, searched in this order.
const std::array<std::initializer_list<int>, 3> kSubstituteGroups = {{
    {0x0022, 0x201C, 0x201D, 0x2033, 0x275D, 0x275E, 0x301D, 0x301E},         // double quotes
    {0x0027, 0x0060, 0x00B4, 0x02BB, 0x02BC, 0x2018, 0x2019, 0x275B, 0x275C}, // apostrophes
    {0x00BA, 0x00B0, 0x02DA, 0x030A, 0x2070, 0x2218},                         // degree signs
}};

} // namespace

FontBitmap::FontBitmap(const PropertyNode& font)
{
    charSpacing = font.getValue("charspacing")->getFloat();
    if (font.hasProperty("spacewidth"))
        setSpaceWidth(font.getValue("spacewidth")->getFloat());
    lineSpacing = font.getValue("lineheight")->getFloat();
    baseline = font.getValue("baseline")->getFloat();

    for (const auto& item : font.getVector("chars")->items()) {
        const PropertyNode& c = *item->nodeOrEmpty();
        Glyph glyph;
        glyph.sx = c.getValue("sx")->getFloat();
        glyph.sy = c.getValue("sy")->getFloat();
        glyph.sw = c.getValue("sw")->getFloat();
        glyph.sh = c.getValue("sh")->getFloat();
        glyph.advance = c.getValue("width")->getFloat();
        glyph.cell = PointI(c.getValue("ix")->getInt(), c.getValue("iy")->getInt());
        glyph.bearing = PointF(c.getValue("bx")->getFloat(), c.getValue("by")->getFloat());
        setGlyph(c.getValue("c")->getInt(), glyph);
    }
    for (const auto& item : font.getVector("kerning")->items()) {
        const PropertyNode& k = *item->nodeOrEmpty();
        addKerning(k.getString("chars"), k.getValue("width")->getFloat());
    }
    finishGlyphs();
}

void FontBitmap::setGlyph(int codePoint, const Glyph& glyph)
{
    Glyph& entry = glyphs[codePoint];
    auto kerning = std::move(entry.kerning);
    entry = glyph;
    if (entry.kerning.empty())
        entry.kerning = std::move(kerning);
}

void FontBitmap::setSpaceWidth(float width)
{
    for (int code : {0x20, 0xA0, 0x2002}) {
        Glyph glyph;
        glyph.advance = glyph.sw = code == 0x2002 ? width / 2 : width;
        setGlyph(code, glyph);
    }
}

void FontBitmap::addKerning(const std::string& chars, float width)
{
    int left = 0;
    bool expectLeft = false;
    size_t position = 0;
    while (position < chars.size()) {
        if (chars[position] == '\1') {
            expectLeft = true;
            ++position;
            continue;
        }
        ++position; // the separator
        size_t end = chars.find('#', position);
        if (end == std::string::npos)
            end = chars.size();
        const std::string digits = chars.substr(position, end - position);
        const int code = static_cast<int>(std::strtoul(digits.c_str(), nullptr, 16) & 0xFFFF);
        position = end;
        if (code == 0) {
            expectLeft = true;
        } else if (expectLeft) {
            left = code;
            expectLeft = false;
        } else {
            glyphs[left].kerning[code] = width;
        }
    }
}

void FontBitmap::finishGlyphs()
{
    glyphHeight = 0;
    float bearingSum = 0;
    for (const auto& [code, glyph] : glyphs) {
        if (glyph.bearing.y + glyph.sh > glyphHeight)
            glyphHeight = glyph.bearing.y + glyph.sh;
        bearingSum += glyph.bearing.x;
    }
    defaultGlyph = Glyph{};
    const auto space = glyphs.find(0x20);
    const float spaceAdvance = space == glyphs.end() ? 0 : space->second.advance;
    defaultGlyph.sw = defaultGlyph.advance = 2 * spaceAdvance;
    defaultGlyph.bearing.x = glyphs.empty() ? 0 : bearingSum / static_cast<float>(glyphs.size());
}

void FontBitmap::addLayer(FontLayer* layer)
{
    if (!layer)
        return;
    layers.pushBack(SmartPtr<FontLayer>(layer));
    if (layer->padding > maxPadding)
        maxPadding = layer->padding;
}

int FontBitmap::getTopLayerColour()
{
    return layers.count > 0 ? layers.items[layers.count - 1]->colour : 0;
}

bool FontBitmap::isWhiteSpace(int c)
{
    return c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x3000;
}

int FontBitmap::resolveCharacter(int codePoint) const
{
    if (isWhiteSpace(codePoint) || glyphs.count(codePoint))
        return codePoint;
    for (const auto& group : kSubstituteGroups) {
        bool member = false;
        for (int c : group)
            member = member || c == codePoint;
        if (!member)
            continue;
        for (int c : group) {
            if (glyphs.count(c))
                return c;
        }
        return 0;
    }
    return 0;
}

const FontBitmap::Glyph& FontBitmap::getGlyph(int codePoint) const
{
    const int resolved = resolveCharacter(codePoint);
    if (resolved == 0)
        return defaultGlyph;
    const auto found = glyphs.find(resolved);
    return found == glyphs.end() ? defaultGlyph : found->second;
}

float FontBitmap::getKerning(const Glyph& glyph, int nextCodePoint)
{
    const auto found = glyph.kerning.find(nextCodePoint);
    return found == glyph.kerning.end() ? 0 : found->second;
}

void FontBitmap::layoutCodePoints(const std::vector<int>& codes, FontCharPositions* out, float extraSpacing, int start,
                                  int count) const
{
    const int n = static_cast<int>(codes.size());
    if (!out)
        return;
    if (start < 0)
        start = 0;
    if (start >= n)
        return;
    if (count < 0 || count > n - start)
        count = n - start;
    if (count <= 0)
        return;

    const float pad = maxPadding;
    const float spacing = charSpacing + extraSpacing;
    float pen = pad;
    float prevRight = 0;
    for (int i = start; i < start + count; ++i) {
        const int ch = codes[static_cast<size_t>(i)];
        const Glyph& g = getGlyph(ch);
        const bool hasNext = i + 1 < n;
        const float kerning = hasNext ? getKerning(g, codes[static_cast<size_t>(i) + 1]) : 0;
        float cell = g.sw;
        if (isWhiteSpace(ch))
            cell = g.sw + (prevRight - pen);
        if (i == 0)
            pen -= g.bearing.x; // the text's first picture starts at the pad
        const float x = pen + g.bearing.x;
        const float y = g.bearing.y + pad;
        const float nextPen = pen + g.advance + spacing;
        const float right = x + cell + pad;
        out->append(FontCharPosition(x, y, right, nextPen, hasNext ? right - pad : right));
        pen = nextPen + kerning;
        prevRight = x + g.sw;
    }
}

std::vector<int> FontBitmap::codePointsOf(const UTF8String& text)
{
    std::vector<int> codes;
    for (UTF8Iterator it(text); !it.atEnd(); ++it)
        codes.push_back(static_cast<int>(it.codePoint()));
    return codes;
}

void FontBitmap::layout(const UTF8String& text, FontCharPositions* out, float extraSpacing, int start, int count)
{
    layoutCodePoints(codePointsOf(text), out, extraSpacing, start, count);
}

float FontBitmap::measure(const UTF8String& text, float extraSpacing, int which, int start, int count)
{
    FontCharPositions positions;
    layout(text, &positions, extraSpacing, start, count);
    switch (which) {
    case kMeasureRight:
        return positions.right;
    case kMeasureNextPen:
        return positions.nextPen;
    case kMeasureTrimmedRight:
        return positions.trimmedRight;
    default:
        return 0;
    }
}

} // namespace QZ2
