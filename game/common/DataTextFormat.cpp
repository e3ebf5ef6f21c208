/*
 * Fills printf-style conversions in data text without handing that text to printf. format() copies
 * plain text, has each conversion parsed, and renders it only if it suits the next argument;
 * otherwise it stays in the result as written and the first such case is logged. The public
 * functions wrap their values as arguments and share this one path, and a byte limit is applied
 * last, to the whole result.
 */
#include "game/common/DataTextFormat.h"

#include <cstdio>
#include <span>
#include <variant>
#include <vector>

#include "framework/core/BasicProperties.h"
#include "framework/core/Platform.h"

namespace {

// Bounds width and precision alike, which keeps a rendered integer well inside the 256-byte buffer
// of renderInteger().
constexpr int kMaxWidth = 99;

// One conversion as written: where it ends, and its parts once it parsed.
struct Conversion {
    std::size_t end = 0; // one past the conversion character (or the text's end)
    std::string flags;
    // -1 means not written, for the precision as well; a precision of 0 is a real value.
    int width = -1;
    int precision = -1;
    int lengthLetters = 0; // "l" or "ll"
    char letter = 0;       // 0 when the text ended inside the conversion
    bool tooWide = false;
};

// Reads the conversion that starts at `start` (the '%').
Conversion parseConversion(std::string_view format, std::size_t start)
{
    Conversion c;
    std::size_t i = start + 1;
    while (i < format.size() && std::string_view("-+ 0#").find(format[i]) != std::string_view::npos)
        c.flags += format[i++];
    // Leaves `out` as it was when no digit follows. Digits beyond the limit are consumed but no
    // longer added, so the number stops at 999 at most and cannot overflow: "12345" stops at 123
    // and marks the conversion as too wide.
    auto readNumber = [&](int& out) {
        if (i >= format.size() || format[i] < '0' || format[i] > '9')
            return;
        out = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            if (out <= kMaxWidth)
                out = out * 10 + (format[i] - '0');
            ++i;
        }
        if (out > kMaxWidth)
            c.tooWide = true;
    };
    readNumber(c.width);
    if (i < format.size() && format[i] == '.') {
        ++i;
        // A point without digits means precision 0, as in printf.
        c.precision = 0;
        readNumber(c.precision);
    }
    // At most two letters are taken; a third becomes the conversion letter, which fits no
    // argument.
    while (i < format.size() && format[i] == 'l' && c.lengthLetters < 2) {
        ++c.lengthLetters;
        ++i;
    }
    if (i < format.size())
        c.letter = format[i++];
    c.end = i;
    return c;
}

bool fillsInteger(const Conversion& c)
{
    return !c.tooWide && c.letter != 0 && std::string_view("diuxXo").find(c.letter) != std::string_view::npos;
}

// Only the '-' flag is accepted, and no length letter, so "%-8s" is filled while "%08s" and "%ls"
// stay as written.
bool fillsText(const Conversion& c)
{
    return !c.tooWide && c.letter == 's' && c.lengthLetters == 0 && c.flags.find_first_not_of('-') == std::string::npos;
}

// The specification is rebuilt from the parsed parts: "%-5ld" becomes "%-5d". The length letters
// are dropped because the value passed is an int, and a long conversion would read the wrong type.
std::string renderInteger(const Conversion& c, int value)
{
    // Only checked parts reach printf: flags, two bounded numbers, one integer letter.
    // '#' has a meaning only for x, X and o; printf leaves it undefined elsewhere.
    std::string spec = "%";
    for (const char flag : c.flags) {
        if (flag != '#' || std::string_view("xXo").find(c.letter) != std::string_view::npos)
            spec += flag;
    }
    if (c.width >= 0)
        spec += std::to_string(c.width);
    if (c.precision >= 0)
        spec += "." + std::to_string(c.precision);
    spec += c.letter;
    char buffer[256];
    // The other letters expect an unsigned argument, so a negative value appears as its unsigned
    // counterpart.
    const bool isSigned = c.letter == 'd' || c.letter == 'i';
    const int written = isSigned ? std::snprintf(buffer, sizeof buffer, spec.c_str(), value)
                                 : std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned>(value));
    return written > 0 ? std::string(buffer, static_cast<std::size_t>(written)) : std::string();
}

// Width and precision count bytes, not characters. A two-byte letter with precision 1 is dropped
// whole, and a five-byte text under "%6s" gets one space in front, under "%-6s" one behind.
std::string renderText(const Conversion& c, std::string_view text)
{
    std::string body = c.precision >= 0 ? truncateUtf8(text, static_cast<std::size_t>(c.precision)) : std::string(text);
    if (c.width > 0 && body.size() < static_cast<std::size_t>(c.width)) {
        const std::string padding(static_cast<std::size_t>(c.width) - body.size(), ' ');
        body = c.flags.empty() ? padding + body : body + padding;
    }
    return body;
}

using Argument = std::variant<int, std::string_view>;

// Fills the conversions of the arguments' kinds in order, one argument each.
std::string format(std::string_view format, std::span<const Argument> arguments, std::size_t maxBytes,
                   std::string_view key)
{
    std::string out;
    out.reserve(format.size() + 16);
    std::size_t filled = 0;
    std::string_view refused; // the first conversion left as written, for the log
    std::size_t i = 0;
    while (i < format.size()) {
        const std::size_t percent = format.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        out.append(format.substr(i, percent - i));
        // A doubled percent sign becomes a single one and uses up no argument.
        if (percent + 1 < format.size() && format[percent + 1] == '%') {
            out += '%';
            i = percent + 2;
            continue;
        }
        const Conversion c = parseConversion(format, percent);
        // Null once the arguments are used up; further conversions are then left as written.
        const Argument* argument = filled < arguments.size() ? &arguments[filled] : nullptr;
        const bool matches = argument && (std::holds_alternative<int>(*argument) ? fillsInteger(c) : fillsText(c));
        if (matches) {
            out += std::holds_alternative<int>(*argument) ? renderInteger(c, std::get<int>(*argument))
                                                          : renderText(c, std::get<std::string_view>(*argument));
            ++filled;
        } else {
            // The argument is not used up by a conversion that does not suit it: "%s %d" with the
            // integer 5 gives "%s 5".
            out.append(format.substr(percent, c.end - percent));
            if (refused.empty())
                refused = format.substr(percent, c.end - percent);
        }
        // The end lies past the '%' even when the text stops inside a conversion, so the loop
        // always moves on.
        i = c.end;
    }
    if (!refused.empty()) {
        QZ2::Platform::debugLog("", "Warning: the text \"" + std::string(key) + "\" has a conversion that is not filled: \"" +
                                        truncateUtf8(refused, 40) + "\"\n");
    }
    if (maxBytes != kNoByteLimit)
        return truncateUtf8(out, maxBytes);
    return out;
}

} // namespace

// Cuts before a character that would not fit whole. For the bytes 74 C3 A9 and a limit of 2, the
// byte at the cut is a continuation, so the cut moves back to 1 and only the first letter remains.
std::string truncateUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    // text[cut] is the first byte to be left out; it exists because the text is longer than the
    // limit.
    std::size_t cut = maxBytes;
    // Step back over at most three continuation bytes to the start of the cut
    // character; a longer run is not one character and is cut where it stands.
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        cut = maxBytes;
    return std::string(text.substr(0, cut));
}

std::string formatDataText(std::string_view formatText, int value, std::size_t maxBytes, std::string_view key)
{
    const Argument argument(value);
    return format(formatText, std::span(&argument, 1), maxBytes, key);
}

// Values are used in the order given, one per integer conversion; surplus values are ignored.
std::string formatDataText(std::string_view formatText, std::initializer_list<int> values, std::size_t maxBytes,
                           std::string_view key)
{
    std::vector<Argument> arguments(values.begin(), values.end());
    return format(formatText, arguments, maxBytes, key);
}

std::string formatDataText(std::string_view formatText, std::string_view text, std::size_t maxBytes,
                           std::string_view key)
{
    const Argument argument(text);
    return format(formatText, std::span(&argument, 1), maxBytes, key);
}

// Gives an empty text while there are no basic properties. The key is passed on so that a warning
// can name the text.
std::string formatConstant(const std::string& key, int value, std::size_t maxBytes)
{
    if (!QZ2::BasicProperties::instance)
        return std::string();
    return formatDataText(QZ2::BasicProperties::instance->getString(key), value, maxBytes, key);
}
