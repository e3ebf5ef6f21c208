#pragma once
// The mark-up of styled texts: character classes, the tag scanner, and the tag
// handlers that change the layout state of the LabelStyle being laid out. One
// parser with its handlers lives for one layout; handlers keep no state, every
// change lands in the label. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class Font;
class LabelStyle;

// The font resource `name` of `section`; null when there is none.
Font* findFontResource(const std::string& name, const std::string& section);

// Ends the run and the line.
bool isMarkupLineBreak(uint32_t c);
// Ends the run and advances the pen by one space.
bool isMarkupWhiteSpace(uint32_t c);

// A tag opening at `open` (a "[") in `chars`: the name runs to the first "]" or
// "=", the value from "=" to the first "]". Answers the index of the closing "]",
// or chars.size() when the tag runs to the end of the text.
size_t scanTag(const std::vector<uint32_t>& chars, size_t open, std::string& name, std::string& value);

// Integer as "%i" reads it (sign, decimal, 0x hexadecimal, 0 octal), stopping at
// the first character that does not fit; false when no digit was read.
bool readMarkupInt(const std::string& text, int& out);

// The value's fields, split at every ",".
std::vector<std::string> markupFields(const std::string& value);

class StyleFormat : public BaseObject {
    QZ2_OBJECT(types::StyleFormat)
public:
    // `index` tells the opening name (0) from the closing one (1).
    virtual void apply(int index, const std::string& value, LabelStyle& target) = 0;
    void addName(const std::string& name) { names.pushBack(name); }

    QZVector<std::string> names;
};

#define QZ2_STYLE_FORMAT(Name)                                                                                   \
    class Name : public StyleFormat {                                                                            \
        QZ2_OBJECT(types::Name)                                                                                  \
    public:                                                                                                      \
        Name();                                                                                                  \
        void apply(int index, const std::string& value, LabelStyle& target) override;                           \
    };

QZ2_STYLE_FORMAT(FormatNewLine)
QZ2_STYLE_FORMAT(FormatColor)
QZ2_STYLE_FORMAT(FormatFont)
QZ2_STYLE_FORMAT(FormatImage)
QZ2_STYLE_FORMAT(FormatWrapStyle)
QZ2_STYLE_FORMAT(FormatAlignV)
QZ2_STYLE_FORMAT(FormatAlignH)
QZ2_STYLE_FORMAT(FormatTab)
QZ2_STYLE_FORMAT(FormatWidth)

#undef QZ2_STYLE_FORMAT

// Keeps the base object's type record.
class StyleParser : public BaseObject {
public:
    StyleParser();
    // Applies the first handler answering `name`; false for an unknown tag.
    bool applyTag(const std::string& name, const std::string& value, LabelStyle& target);

    QZVector<SmartPtr<StyleFormat>> handlers;
};

} // namespace QZ2
