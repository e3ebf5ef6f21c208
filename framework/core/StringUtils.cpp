/*
 * Converts numbers to and from text with the C formatting and scanning functions, and splits and
 * replaces by plain substring search. parseWholeNumber only checks the form of the text and leaves
 * the conversion to parseInt, so both read an accepted text alike. splitString adds to whatever
 * the caller's vector already holds, and replaceAll edits its text in place.
 */
#include "framework/core/StringUtils.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace QZ2 {

int parseInt(const std::string& text)
{
    if (text.empty())
        return 0;
    unsigned int value = 0;
    if (text[0] == '#') {
        // Scanned as unsigned so that all 32 bits are usable: "#FFFFFFFF" becomes -1.
        if (std::sscanf(text.c_str(), "#%x", &value) != 1)
            return 0;
        return static_cast<int>(value);
    }
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (std::sscanf(text.c_str() + 2, "%x", &value) != 1)
            return 0;
        return static_cast<int>(value);
    }
    return std::atoi(text.c_str());
}

bool parseWholeNumber(const std::string& text, int& value)
{
    const bool hex = text.starts_with("0x") || text.starts_with("0X") || text.starts_with("#");
    const std::string digits = text.substr(hex ? (text[0] == '#' ? 1 : 2) : 0);
    // Eight digits at most keep the value in range: 99999999 fits an int, and eight hexadecimal
    // digits fill 32 bits exactly.
    const bool whole = !digits.empty() && digits.size() <= 8 &&
                       digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos;
    if (whole)
        value = parseInt(text);
    return whole;
}

std::string intToString(int value)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

std::string intToHexString(int value)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned int>(value));
    return buffer;
}

std::string floatToString(float value)
{
    char format[256];
    // %% yields a plain percent sign, so the format built here is "%.2f".
    std::snprintf(format, sizeof format, "%%.%df", 2);
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
    // A process locale with a decimal comma must not leak into saved files.
    for (char* c = buffer; *c; ++c)
        if (*c == ',')
            *c = '.';
    return buffer;
}

std::string pointerToString(const void* pointer)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "0x%" PRIXPTR, reinterpret_cast<uintptr_t>(pointer));
    return buffer;
}

void splitString(const std::string& text, QZVector<std::string>& out, const std::string& separator)
{
    if (separator.empty()) {
        if (!text.empty())
            out.pushBack(text);
        return;
    }
    size_t start = 0;
    while (start <= text.size()) {
        const size_t found = text.find(separator, start);
        const size_t end = found == std::string::npos ? text.size() : found;
        // Empty pieces are dropped, so "a,,b," split at "," gives "a" and "b".
        if (end > start)
            out.pushBack(text.substr(start, end - start));
        if (found == std::string::npos)
            break;
        start = found + separator.size();
    }
}

bool replaceAll(const std::string& what, std::string& text, const std::string& with)
{
    if (what.empty())
        return false;
    bool changed = false;
    if (with.find(what) != std::string::npos) {
        // The search resumes behind the inserted text: "a" to "aa" turns "aba" into "aabaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
            text.replace(at, what.size(), with);
            changed = true;
        }
        return changed;
    }
    // Each search starts at 0 to catch matches a replacement has just formed: "a///b" becomes
    // "a//b", then "a/b".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what)) {
        text.replace(at, what.size(), with);
        changed = true;
    }
    return changed;
}

} // namespace QZ2
