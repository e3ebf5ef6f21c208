/*
 * Turns a font description node into glyph metrics and kerning, then lays out, measures and draws
 * text with them. The constructor fills the glyph map; addLayer supplies the pictures and the
 * largest padding, which shifts every laid-out position, so layers belong in place before any text
 * is measured. Measuring and drawing both go through layout, which walks a pen along the code
 * points and looks up each glyph by way of resolveCharacter. Drawing then repeats the same
 * positions for each layer, taking that layer's own padding off again so that the glyphs of all
 * layers coincide.
 */
#include "framework/render/FontBitmap.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "framework/core/PolygonF.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"

namespace QZ2 {

namespace {

float readFloat(const PropertyNode& node, const char* key)
{
    return node.getValue(key)->getFloat();
}

int readInt(const PropertyNode& node, const char* key)
{
    return node.getValue(key)->getInt();
}

UTF8String groupOf(std::initializer_list<uint32_t> codePoints)
{
    UTF8String group;
    for (uint32_t c : codePoints)
        group.appendCodePoint(c);
    return group;
}

bool groupContains(const UTF8String& group, int codePoint)
{
    for (UTF8Iterator it(group); !it.atEnd(); ++it)
        if (int(it.codePoint()) == codePoint)
            return true;
    return false;
}

// Layout and drawing index text by code point, not by byte, and both decode with this function so
// that their indices agree. The byte length is enough to reserve, as a UTF-8 code point takes at
// least one byte.
std::vector<int> codePointsOf(const UTF8String& text)
{
    std::vector<int> out;
    out.reserve(text.text.size());
    for (UTF8Iterator it(text); !it.atEnd(); ++it)
        out.push_back(int(it.codePoint()));
    return out;
}

// "%x" of the text from `first` up to the next separator: leading blanks and an
// optional "0x" skipped; 0 when no hexadecimal digit follows.
unsigned readHexCode(const std::string& text, size_t first, size_t last)
{
    const std::string part = text.substr(first, last - first);
    char* end = nullptr;
    const unsigned long value = std::strtoul(part.c_str(), &end, 16);
    return end == part.c_str() ? 0u : unsigned(value);
}

} // namespace

// The order within a group matters: resolveCharacter takes the first member that has a glyph, so
// the earlier ones are preferred.
QZVector<UTF8String>& FontBitmap::substituteGroups()
{
    static QZVector<UTF8String> groups{QZVector<UTF8String>::Reserve{3}};
    return groups;
}

// The range 0x2000 to 0x200B includes the zero-width space. Tab and line feed are not white space
// here, so without a glyph they are drawn as the missing-character box.
bool FontBitmap::isWhiteSpace(int codePoint)
{
    return codePoint == 0x20 || codePoint == 0xA0 || (codePoint >= 0x2000 && codePoint <= 0x200B) ||
           codePoint == 0x202F || codePoint == 0x205F || codePoint == 0x3000;
}

FontBitmap::FontBitmap(const PropertyNode& node)
{
    // Fonts may be built on the loader thread and the main thread at once.
    static std::once_flag filled;
    std::call_once(filled, [] {
        QZVector<UTF8String>& groups = substituteGroups();
        // Groups put in through the public accessor before the first font is built are kept as
        // they are.
        if (groups.count != 0)
            return;
        groups.pushBack(groupOf({0x22, 0x201C, 0x201D, 0x2033, 0x275D, 0x275E, 0x301D, 0x301E}));
        groups.pushBack(groupOf({0x27, 0x60, 0xB4, 0x2BB, 0x2BC, 0x2018, 0x2019, 0x275B, 0x275C}));
        groups.pushBack(groupOf({0xBA, 0xB0, 0x2DA, 0x30A, 0x2070, 0x2218}));
    });

    charSpacing = readFloat(node, "charspacing");
    // The test compares addresses with the shared empty value, not numbers. The space glyphs go in
    // before readChars, so an entry for the same code under "chars" overwrites their metrics.
    if (node.getValue("spacewidth") != &emptyPropertyValue())
        addSpaceGlyphs(readFloat(node, "spacewidth"));
    lineSpacing = readFloat(node, "lineheight");
    baseline = readFloat(node, "baseline");
    readChars(node);
    readKerning(node);
    // Has to come last, as it uses the advance of the space and the bearings of all glyphs read
    // above.
    setDefaultGlyph();
}

// The plain and the no-break space get the full width, 0x2002 half of it: a spaceWidth of 8 gives
// 8, 8 and 4. Height and bearing stay 0.
void FontBitmap::addSpaceGlyphs(float spaceWidth)
{
    const auto setSpace = [this](int codePoint, float width) {
        Glyph& g = glyphs[codePoint];
        g.advance = width;
        g.sw = width;
    };
    setSpace(0x20, spaceWidth);
    setSpace(0xA0, spaceWidth);
    setSpace(0x2002, spaceWidth / 2.0f);
}

void FontBitmap::readChars(const PropertyNode& node)
{
    for (const SmartPtr<AbstractProperty>& item : node.getVector("chars")->items()) {
        const auto* charNode = dynamic_cast<const PropertyNode*>(item.get());
        if (!charNode)
            continue;
        // A code listed twice ends up with the values of its later entry, since both write to the
        // same glyph.
        Glyph& g = glyphs[readInt(*charNode, "c")];
        g.sx = readFloat(*charNode, "sx");
        g.sy = readFloat(*charNode, "sy");
        g.sw = readFloat(*charNode, "sw");
        g.sh = readFloat(*charNode, "sh");
        g.advance = readFloat(*charNode, "width");
        g.cell = Point_t<int>(readInt(*charNode, "ix"), readInt(*charNode, "iy"));
        g.bearing = Point_t<float>(readFloat(*charNode, "bx"), readFloat(*charNode, "by"));
    }
    // The lowest glyph bottom below the line top, before padding: a bearing.y of 3 with a height
    // of 20 gives 23. It never drops below its initial 0.
    for (const auto& [code, g] : glyphs)
        glyphHeight = std::max(glyphHeight, g.bearing.y + g.sh);
}

// Each node applies one width to many pairs. In its string, \x01 starts a group, and each code
// follows a one-character separator; the first code of a group is the left character and the rest
// are its right ones. "\x01#41#56#57" thus sets the pairs 0x41-0x56 and 0x41-0x57. Every pass
// moves pos forward by at least one, so the loop ends on malformed text too.
void FontBitmap::readKerning(const PropertyNode& node)
{
    for (const SmartPtr<AbstractProperty>& item : node.getVector("kerning")->items()) {
        const auto* kernNode = dynamic_cast<const PropertyNode*>(item.get());
        if (!kernNode)
            continue;
        const float width = readFloat(*kernNode, "width");
        const std::string chars = kernNode->getString("chars");
        // Codes before the first group start pair with code point 0.
        int left = 0;
        bool haveLeft = true;
        size_t pos = 0;
        while (pos < chars.size()) {
            if (chars[pos] == '\x01') {
                haveLeft = false;
                ++pos;
                continue;
            }
            // chars[pos] is the separator; the code runs to the next one.
            const size_t first = pos + 1;
            size_t last = first;
            while (last < chars.size() && chars[last] != '#' && chars[last] != '\x01')
                ++last;
            const int code = int(readHexCode(chars, first, last) & 0xFFFFu);
            pos = last;
            // A zero or unreadable code closes the group like \x01 does: the next non-zero code
            // becomes a new left character.
            if (code == 0) {
                haveLeft = false;
            } else if (!haveLeft) {
                left = code;
                haveLeft = true;
            } else {
                glyphs[left].kerning.set(code, width);
            }
        }
    }
    // Done only after all nodes, because several of them may add pairs to the same left character.
    for (auto& [code, glyph] : glyphs)
        glyph.kerning.shrinkToFit();
}

void FontBitmap::setDefaultGlyph()
{
    defaultGlyph = Glyph();
    if (const auto space = glyphs.find(0x20); space != glyphs.end()) {
        defaultGlyph.sw = 2.0f * space->second.advance;
        defaultGlyph.advance = 2.0f * space->second.advance;
    }
    if (!glyphs.empty()) {
        float sum = 0.0f;
        for (const auto& [code, g] : glyphs)
            sum += g.bearing.x;
        defaultGlyph.bearing.x = sum / float(glyphs.size());
    }
}

// The position in the list counts: draw goes from the last layer to the first, so the layer added
// first lands on top, and a text's colours are matched to layers by the same index.
void FontBitmap::addLayer(FontLayer* layer)
{
    if (!layer)
        return;
    layers.pushBack(SmartPtr<FontLayer>(layer));
    maxPadding = std::max(maxPadding, layer->padding);
}

// With a glyph for 0x22 but none for 0x201C, asking for 0x201C returns 0x22. White space comes
// back unchanged even without a glyph, so a non-zero result does not promise an entry in the map.
int FontBitmap::resolveCharacter(int codePoint) const
{
    if (isWhiteSpace(codePoint) || glyphs.contains(codePoint))
        return codePoint;
    for (const UTF8String& group : substituteGroups()) {
        if (!groupContains(group, codePoint))
            continue;
        for (UTF8Iterator it(group); !it.atEnd(); ++it)
            if (glyphs.contains(int(it.codePoint())))
                return int(it.codePoint());
        // The first group holding the character decides; later groups are not tried.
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
    // The lookup can still miss for white space that the font has no entry for. The returned
    // reference points into the font, so it must not outlive the font or the map entry.
    return found == glyphs.end() ? defaultGlyph : found->second;
}

float FontBitmap::getKerning(const Glyph& glyph, int nextCodePoint)
{
    return glyph.kerning.of(nextCodePoint);
}

namespace {

// The first pair whose right character is not below `right`.
template <typename Pairs>
auto firstPairFrom(Pairs& pairs, int right)
{
    // A binary search, valid only while the pairs are sorted by right character. The template lets
    // set receive an iterator it can write through and of a const one.
    return std::lower_bound(pairs.begin(), pairs.end(), right,
                            [](const std::pair<int, float>& pair, int code) { return pair.first < code; });
}

} // namespace

void FontBitmap::Kerning::set(int right, float adjustment)
{
    const auto at = firstPairFrom(m_pairs, right);
    if (at != m_pairs.end() && at->first == right)
        at->second = adjustment;
    else
        m_pairs.emplace(at, right, adjustment);
}

float FontBitmap::Kerning::of(int right) const
{
    const auto at = firstPairFrom(m_pairs, right);
    return at != m_pairs.end() && at->first == right ? at->second : 0.0f;
}

// In a layer picture each cell is 2 * padding larger than in the unpadded grid, so a glyph is
// shifted by that much for each column and row before it. With sx 64, column 2, padding 3, sw 20
// and a frame 256 wide, left is (64 + 12) / 256 and right (76 + 26) / 256. The quad starts at the
// origin; the caller moves it into place.
PolygonF* FontBitmap::buildGlyphQuad(const Glyph& glyph, float padding, float frameWidth, float frameHeight)
{
    const float width = glyph.sw + 2.0f * padding;
    const float height = glyph.sh + 2.0f * padding;
    auto* quad = new PolygonF(RectF{0.0f, 0.0f, width, height});
    const float left = (glyph.sx + 2.0f * padding * float(glyph.cell.x)) / frameWidth;
    const float top = (glyph.sy + 2.0f * padding * float(glyph.cell.y)) / frameHeight;
    const float right = left + width / frameWidth;
    const float bottom = top + height / frameHeight;
    const float us[4] = {left, right, right, left};
    const float vs[4] = {top, top, bottom, bottom};
    for (int i = 0; i < quad->points.count && i < 4; ++i) {
        quad->points[i].u = us[i];
        quad->points[i].v = vs[i];
    }
    // The shape is a rectangle by construction, so the cached answers are filled in and marked as
    // current.
    quad->isRectangle = true;
    quad->rectangleDirty = false;
    quad->isConvex = true;
    quad->convexityDirty = false;
    quad->isClosed = true;
    return quad;
}

void FontBitmap::layout(const UTF8String& text, FontCharPositions* out, float extraSpacing, int start, int count)
{
    if (!out)
        return;
    const std::vector<int> chars = codePointsOf(text);
    const int n = int(chars.size());
    if (start < 0)
        start = 0;
    if (start >= n)
        return;
    // Compared with n - start because start + count could overflow. With 5 characters, start 3 and
    // count 10, count becomes 2; a negative count means up to the end.
    if (count < 0 || count > n - start)
        count = n - start;
    if (count <= 0)
        return;

    const float pad = getMaxPadding();
    const float spacing = charSpacing + extraSpacing;
    // Worked example: pad 2, spacing 1, and a first glyph with bearing 1, width 10 and advance 12.
    // The pen goes from 2 to 1, x is 2, right 14 and nextPen 14; if a character follows,
    // trimmedRight is 12, and a kerning of -1 puts the pen at 13.
    float pen = pad;
    float prevRight = 0.0f;
    for (int i = start; i < start + count; ++i) {
        const int ch = chars[size_t(i)];
        const Glyph& g = getGlyph(ch);
        // Tested against the whole text, not the requested range, so a range that stops early
        // still gets its last character trimmed.
        const bool hasNext = i + 1 < n;
        const float k = hasNext ? getKerning(g, chars[size_t(i) + 1]) : 0.0f;
        float cell = g.sw;
        // Makes the right edge of a space count from the previous glyph's edge instead of the pen.
        // After a glyph ending at 12 with the pen at 13, a space of width 6 and bearing 0 gets a
        // cell of 5, so right is 12 + 6 + pad.
        if (isWhiteSpace(ch))
            cell = g.sw + (prevRight - pen);
        // Cancels the bearing of the text's first character, so its glyph starts exactly at pad.
        if (i == 0)
            pen -= g.bearing.x;
        FontCharPosition p;
        p.x = pen + g.bearing.x;
        p.y = g.bearing.y + pad;
        p.nextPen = pen + g.advance + spacing;
        p.right = p.x + cell + pad;
        p.trimmedRight = hasNext ? p.right - pad : p.right;
        out->add(p);
        // Kerning moves the pen but is left out of nextPen, which reports the plain advance and
        // spacing.
        pen = p.nextPen + k;
        prevRight = p.x + g.sw;
    }
}

// Lays the text out anew on each call and reads the extent of the run. Empty text or a start past
// the end gives 0, and so does an unknown selector.
float FontBitmap::measure(const UTF8String& text, float extraSpacing, int which, int start, int count)
{
    FontCharPositions positions;
    layout(text, &positions, extraSpacing, start, count);
    switch (which) {
    case MeasureRight:
        return positions.right;
    case MeasureNextPen:
        return positions.nextPen;
    case MeasureTrimmedRight:
        return positions.trimmedRight;
    default:
        return 0.0f;
    }
}

// Also true for white space and for a character that only a substitute can show.
bool FontBitmap::hasGlyph(int codePoint)
{
    return resolveCharacter(codePoint) != 0;
}

float FontBitmap::getLineHeight()
{
    return 2.0f * maxPadding + glyphHeight;
}

float FontBitmap::getLineSpacing()
{
    return lineSpacing > 0.0f ? lineSpacing : getLineHeight();
}

int FontBitmap::getTopLayerColour()
{
    return layers.count == 0 ? 0 : layers[layers.count - 1]->colour;
}

bool FontBitmap::hasOwnColours()
{
    if (layers.count == 0)
        return false;
    const Image* image = layers[layers.count - 1]->image.get();
    const ImageFrame* frame = image ? image->getFirstFrame() : nullptr;
    // Alpha-only pictures are tinted by draw; anything else, a missing picture included, counts as
    // having its own colours.
    if (!frame || !frame->imageData)
        return true;
    return !frame->imageData->alphaOnly;
}

void FontBitmap::draw(Graphics& graphics, const FontText& text)
{
    // Positions do not depend on the layer, so each line is laid out and decoded once, before the
    // layer loop.
    std::vector<FontCharPositions> positions(size_t(text.lines.count));
    std::vector<std::vector<int>> chars(size_t(text.lines.count));
    for (int l = 0; l < text.lines.count; ++l) {
        layout(text.lines[l].text, &positions[size_t(l)], text.charSpacing, 0, -1);
        chars[size_t(l)] = codePointsOf(text.lines[l].text);
    }

    const AnchorPoint savedPivot = graphics.pivot;
    const uint32_t savedColour = graphics.colour;
    for (int layerIndex = layers.count - 1; layerIndex >= 0; --layerIndex) {
        const FontLayer& layer = *layers[layerIndex];
        ImageFrame* frame = layer.image ? layer.image->getFirstFrame() : nullptr;
        // A picture without pixels has no glyph cells to map.
        if (!frame || frame->width == 0 || frame->height == 0)
            continue;
        graphics.setImageFrame(frame);
        // White leaves a picture's own colours unchanged when they are modulated.
        uint32_t colour = 0xFFFFFF;
        if (frame->imageData && frame->imageData->alphaOnly)
            colour = uint32_t(layerIndex < text.colours.count ? text.colours[layerIndex] : layer.colour);
        graphics.setColor(colour);
        const float padding = layer.padding;

        for (int l = 0; l < text.lines.count; ++l) {
            const FontLine& line = text.lines[l];
            const FontCharPositions& run = positions[size_t(l)];
            const std::vector<int>& codes = chars[size_t(l)];
            for (int i = 0; i < run.count && size_t(i) < codes.size(); ++i) {
                const int ch = codes[size_t(i)];
                if (isWhiteSpace(ch))
                    continue;
                const PointF at(run[i].x + line.position.x - padding, run[i].y + line.position.y - padding);
                AnchorPoint pivot;
                pivot.kind = AnchorPoint::Explicit;
                // drawImageOffset moves the context by `at`, so the pivot is moved back by as much
                // to keep one fixed point for the whole text: a pivot at 50 and a glyph at 12 give
                // 38, and 38 + 12 is 50 again.
                pivot.point = savedPivot.point - at;
                graphics.setPivot(pivot);
                const int resolved = resolveCharacter(ch);
                if (resolved != 0) {
                    SmartPtr<PolygonF> quad(
                        buildGlyphQuad(getGlyph(resolved), padding, float(frame->width), float(frame->height)));
                    graphics.setShape(quad.get());
                    graphics.drawImageOffset(at.x, at.y);
                } else {
                    // The mark of a character the font cannot show.
                    graphics.setColor(uint32_t(layer.colour));
                    graphics.fillRect(at.x + 1.0f, at.y + 1.0f, defaultGlyph.advance + 2.0f * padding - 1.0f,
                                      2.0f * padding - 1.0f + glyphHeight);
                    // The layer's colour is set once before its lines, so it has to be put back
                    // for the glyphs after the box.
                    graphics.setColor(colour);
                }
            }
        }
    }
    graphics.setPivot(savedPivot);
    graphics.setColor(savedColour);
}

} // namespace QZ2
