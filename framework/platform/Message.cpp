#include "framework/platform/Message.h"

namespace QZ2 {

namespace {

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The lower-case form of a character as UTF-8; ASCII letters are lowered here.
std::string lowerCaseText(int character)
{
    if (character <= 0)
        return {};
    char32_t cp = static_cast<char32_t>(character);
    if (cp >= 'A' && cp <= 'Z')
        cp += 'a' - 'A';
    std::string text;
    appendUtf8(text, cp);
    return text;
}

} // namespace

KeyStroke::KeyStroke(int character_) : character(character_), text(lowerCaseText(character_)) {}

} // namespace QZ2
