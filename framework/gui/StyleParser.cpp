/*
 * Splits mark-up tags into name and value and applies them to a LabelStyle's layout state. scanTag
 * cuts a tag out of the code points, and applyTag finds the handler that lists the name and passes
 * it the name's position in that list. For paired tags position 0 opens and 1 closes, so the order
 * of the addName calls matters. Opening tags save the earlier style on the target's stacks and
 * closing tags take it back; the handlers themselves keep no layout state.
 */
#include "framework/gui/StyleParser.h"

#include <cerrno>
#include <cstdlib>

#include "framework/gui/LabelStyle.h"
#include "framework/render/Font.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"

namespace QZ2 {

namespace {

// The index of `value` in `words`, or `fallback`.
int wordIndex(const std::string& value, std::initializer_list<const char*> words, int fallback)
{
    int index = 0;
    for (const char* word : words) {
        if (value == word)
            return index;
        ++index;
    }
    return fallback;
}

// Opening pushes the current value and sets the named one (unknown words keep
// it); closing restores the last pushed value.
void pushOrPop(int index, const std::string& value, std::initializer_list<const char*> words, int& current,
               QZVector<int>& stack)
{
    if (index == 0) {
        // Pushed even when the word is unknown, so that the matching closing tag removes this
        // entry and not one belonging to an outer tag. A closing tag with nothing on the stack
        // changes nothing.
        stack.pushBack(current);
        current = wordIndex(value, words, current);
    } else if (stack.count > 0) {
        current = stack[stack.count - 1];
        stack.resize(stack.count - 1);
    }
}

// Lets handlers read optional trailing fields without checking the count: a field that was not
// written reads as empty.
std::string field(const std::vector<std::string>& fields, size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

} // namespace

// Looks at one code point at a time, so a carriage return followed by a line feed matches twice.
bool isMarkupLineBreak(uint32_t c)
{
    return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029;
}

// The no-break spaces U+00A0 and U+202F and the zero-width space U+200B count too. Line breaks do
// not; isMarkupLineBreak covers them.
bool isMarkupWhiteSpace(uint32_t c)
{
    return c == 0x09 || c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// "open" is the index of the opening bracket. Returns the index of the closing bracket, or
// chars.size() when the tag is not closed, so the caller must check before using it as an index.
// For "[font=a,b]" with open 0 the name is "font", the value "a,b" and the result 9. Only the
// first '=' separates; later ones stay in the value.
size_t scanTag(const std::vector<uint32_t>& chars, size_t open, std::string& name, std::string& value)
{
    name.clear();
    value.clear();
    size_t i = open + 1;
    for (; i < chars.size() && chars[i] != ']' && chars[i] != '='; ++i)
        name += UTF8String::encodeCodePoint(chars[i]);
    if (i < chars.size() && chars[i] == '=')
        for (++i; i < chars.size() && chars[i] != ']'; ++i)
            value += UTF8String::encodeCodePoint(chars[i]);
    return i;
}

bool readMarkupInt(const std::string& text, int& out)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base: "0x10" reads as 16 and "010" as 8. Text after the
    // digits is ignored, so "12px" reads as 12.
    const long long read = std::strtoll(start, &end, 0);
    // Nothing was read, as with an empty text; "out" keeps its value.
    if (end == start)
        return false;
    out = int(read);
    return true;
}

std::vector<std::string> markupFields(const std::string& value)
{
    // Starting with one field means the result is never empty: "" gives one empty field, "a,,b"
    // gives three and "a," gives two.
    std::vector<std::string> fields(1);
    for (char c : value) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

Font* findFontResource(const std::string& name, const std::string& section)
{
    if (!ResourceManager::instance)
        return nullptr;
    ResourceObject* resource = ResourceManager::instance->getResource(name, section);
    if (!resource)
        return nullptr;
    BaseObject* data = resource->getData();
    return data && data->isKindOf(types::Font) ? static_cast<Font*>(data) : nullptr;
}

// --- handlers ------------------------------------------------------------------------

FormatNewLine::FormatNewLine() { addName("br"); }

void FormatNewLine::apply(int, const std::string&, LabelStyle& target)
{
    target.finishLine();
}

FormatColor::FormatColor()
{
    addName("color");
    addName("/color");
}

void FormatColor::apply(int index, const std::string& value, LabelStyle& target)
{
    // The top of the colour stack is itself the current colour, so closing only removes it;
    // nothing has to be copied back as for the font.
    if (index != 0) {
        if (target.colorStack.count > 0)
            target.colorStack.resize(target.colorStack.count - 1);
        return;
    }
    // The value is a hexadecimal colour with an optional decimal layer: "#ff0000,2" pushes
    // 0xff0000 and layer 2. Without a comma the layer is 0.
    const size_t comma = value.find(',');
    std::string colour = value.substr(0, comma);
    int layer = 0;
    if (comma != std::string::npos)
        layer = int(std::strtol(value.c_str() + comma + 1, nullptr, 10));
    int rgb = 0;
    if (!colour.empty()) {
        // strtoul stops at a '#' and would return 0, so the sign has to go first.
        if (colour[0] == '#')
            colour.erase(0, 1);
        else if (colour.size() > 1 && colour[0] == '0' && (colour[1] == 'x' || colour[1] == 'X'))
            colour.erase(0, 2);
        rgb = int(std::strtoul(colour.c_str(), nullptr, 16));
    }
    target.colorStack.pushBack({rgb, layer});
}

FormatFont::FormatFont()
{
    addName("font");
    addName("/font");
}

void FormatFont::apply(int index, const std::string& value, LabelStyle& target)
{
    if (index != 0) {
        if (target.fontStack.count > 0) {
            target.font = target.fontStack[target.fontStack.count - 1];
            target.fontStack.resize(target.fontStack.count - 1);
        }
        return;
    }
    const std::vector<std::string> fields = markupFields(value);
    // Saved before the lookup, so the closing tag brings the earlier font back even when the new
    // one is not found and the current font becomes null.
    target.fontStack.pushBack(target.font);
    target.font = findFontResource(field(fields, 0), field(fields, 1));
}

FormatImage::FormatImage() { addName("image"); }

void FormatImage::apply(int, const std::string& value, LabelStyle& target)
{
    const std::vector<std::string> fields = markupFields(value);
    Image* picture =
        ResourceManager::instance ? ResourceManager::instance->getImage(field(fields, 0), field(fields, 1)) : nullptr;
    // A missing picture leaves no sprite behind.
    if (!picture)
        return;
    // Starts at the pen; the third field may override x. In a label 200 wide, an image 50 wide
    // gets x 75 for "center" and 150 for "right". Any other word leaves it at the pen.
    SmartPtr<Sprite> sprite(new Sprite(target.penX, target.penY, picture));
    const std::string place = field(fields, 2);
    const float labelWidth = target.getWidth();
    if (place == "left")
        sprite->setX(0.0f);
    else if (place == "center")
        sprite->setX((labelWidth - sprite->getWidth()) * 0.5f);
    else if (place == "right")
        sprite->setX(labelWidth - sprite->getWidth());
    const std::string flow = field(fields, 3);
    if (flow == "none") {
        // A pen away from the left edge means the line has begun, so it is ended first. The
        // image's y is read from the pen only afterwards, and the pen then moves below it: from 20
        // to 50 for an image 30 high.
        if (target.penX != 0.0f)
            target.finishLine();
        sprite->setY(target.penY);
        target.penY += sprite->getHeight();
    } else if (flow == "single") {
        if (sprite->getHeight() > target.lineHeight)
            target.lineHeight = sprite->getHeight();
    }
    target.images.pushBack(sprite);
    if (sprite->getHeight() > target.getHeight())
        target.setHeight(sprite->getHeight());
}

FormatWrapStyle::FormatWrapStyle()
{
    addName("wrapstyle");
    addName("/wrapstyle");
}

void FormatWrapStyle::apply(int index, const std::string& value, LabelStyle& target)
{
    pushOrPop(index, value, {"autowidth", "wordwrap", "truncate"}, target.wrapStyle, target.wrapStack);
}

FormatAlignV::FormatAlignV()
{
    addName("alignv");
    addName("/alignv");
}

void FormatAlignV::apply(int index, const std::string& value, LabelStyle& target)
{
    // The word's position is stored as the alignment, so this list has to follow the order of
    // LabelStyle::AlignV; "center" is 1, AlignMiddle.
    pushOrPop(index, value, {"top", "center", "baseline", "bottom"}, target.alignV, target.alignVStack);
}

FormatAlignH::FormatAlignH()
{
    addName("alignh");
    addName("/alignh");
}

void FormatAlignH::apply(int index, const std::string& value, LabelStyle& target)
{
    pushOrPop(index, value, {"left", "center", "right"}, target.alignH, target.alignHStack);
}

FormatTab::FormatTab()
{
    addName("tabs");
    addName("tab");
}

void FormatTab::apply(int index, const std::string& value, LabelStyle& target)
{
    // Here the two names are separate commands, not an opening and a closing tag: "tabs" replaces
    // the list of stops and "tab" moves the pen.
    if (index == 0) {
        // An unreadable stop leaves the list as it was; an empty value clears it.
        QZVector<int> stops;
        // The empty value needs its own test because markupFields would return one empty field,
        // which readMarkupInt refuses.
        if (!value.empty())
            for (const std::string& f : markupFields(value)) {
                int stop = 0;
                if (!readMarkupInt(f, stop))
                    return;
                stops.pushBack(stop);
            }
        target.tabStops = stops;
        return;
    }
    if (value.empty()) {
        // Takes the first stop in list order that is not left of the pen: with stops 50, 100, 150
        // and the pen at 70 it goes to 100. Past the last stop the pen stays.
        for (int stop : target.tabStops)
            if (float(stop) >= target.penX) {
                target.penX = float(stop);
                return;
            }
        return;
    }
    int k = 0;
    // Stops are counted from 1, so "tab=2" with stops 50 and 100 goes to 100, even if that moves
    // the pen back. Numbers outside the list are ignored.
    if (readMarkupInt(value, k) && k >= 1 && k <= target.tabStops.count)
        target.penX = float(target.tabStops[k - 1]);
}

FormatWidth::FormatWidth() { addName("width"); }

void FormatWidth::apply(int, const std::string& value, LabelStyle& target)
{
    int width = 0;
    if (!readMarkupInt(value, width))
        return;
    // The width before the first tag of the text is the label's own, for the next text.
    if (target.widthBeforeTag < 0.0f)
        target.widthBeforeTag = target.getWidth();
    target.setWidth(float(width));
}

// --- parser --------------------------------------------------------------------------

StyleParser::StyleParser()
{
    handlers.pushBack(SmartPtr<StyleFormat>(new FormatNewLine));
    handlers.pushBack(SmartPtr<StyleFormat>(new FormatColor));
    handlers.pushBack(SmartPtr<StyleFormat>(new FormatFont));
    handlers.pushBack(SmartPtr<StyleFormat>(new FormatImage));
    handlers.pushBack(SmartPtr<StyleFormat>(new FormatWrapStyle));
    handlers.pushBack(SmartPtr<StyleFormat>(new FormatAlignV));
    handlers.pushBack(SmartPtr<StyleFormat>(new FormatAlignH));
    handlers.pushBack(SmartPtr<StyleFormat>(new FormatTab));
    handlers.pushBack(SmartPtr<StyleFormat>(new FormatWidth));
}

// Names are compared exactly, including case, and the first match ends the search. An unknown name
// leaves the target untouched and returns false.
bool StyleParser::applyTag(const std::string& name, const std::string& value, LabelStyle& target)
{
    for (const SmartPtr<StyleFormat>& handler : handlers)
        for (int i = 0; i < handler->names.count; ++i)
            if (handler->names[i] == name) {
                handler->apply(i, value, target);
                return true;
            }
    return false;
}

} // namespace QZ2
