/*
 * Turns raw file bytes into text that is fit for the XML parser, or refuses them with a reason.
 * The bytes pass a size check, lose their byte order mark, and are copied with line ends and
 * encoding put right. The copy is then scanned once for nesting depth and DOCTYPE subsets, and
 * zero bytes are added at the end. The helpers keep no state, and on refusal the output text is
 * empty.
 */
#include "framework/files/XmlText.h"

#include <algorithm>
#include <cctype>

namespace QZ2 {

namespace {

// TinyXML skips at most four bytes of a sequence; twice that leaves a margin.
constexpr size_t kZeroPadding = 8;

// The length of the valid UTF-8 sequence at `at`, 0 when the byte starts none.
size_t sequenceLength(std::string_view bytes, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // The second byte's range depends on the lead byte, while later bytes are always 0x80 to 0xBF.
    // For example, E0 80 80 is refused because 0x80 is below the 0xA0 that E0 requires.
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end of the text is refused before
    // its missing bytes are looked at.
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

// Only right for bytes from 0x80 up, which take two bytes in UTF-8. For 0xE9 the top two bits give
// 0xC3 and the low six give 0xA9.
void appendLatin1(std::string& out, unsigned char c)
{
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Whether the XML declaration at the start names ISO-8859-1.
bool declaresLatin1(std::string_view text)
{
    if (!text.starts_with("<?xml"))
        return false;
    // With no closing "?>" find returns npos, and the whole text is then taken as the declaration.
    const std::string declaration = lower(text.substr(0, text.find("?>")));
    const size_t key = declaration.find("encoding");
    if (key == std::string::npos)
        return false;
    const size_t open = declaration.find_first_of("\"'", key);
    if (open == std::string::npos)
        return false;
    // The value ends at the same kind of quote that opened it, so both quoting styles work.
    const size_t close = declaration.find(declaration[open], open + 1);
    if (close == std::string::npos)
        return false;
    const std::string name = declaration.substr(open + 1, close - open - 1);
    return name == "iso-8859-1" || name == "iso8859-1" || name == "latin1" || name == "latin-1";
}

// Counts the line feeds before the position, so the first line is 1. It relies on line ends having
// been converted already; a lone CR would not count.
int lineAt(std::string_view text, size_t at)
{
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(std::min(at, text.size())), '\n'));
}

// The position of the '>' that ends the markup starting at `from`, skipping quoted
// values; npos when the text ends first.
size_t markupEnd(std::string_view text, size_t from, bool* sawBracket = nullptr)
{
    char quote = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            // Only the quote character that opened the value closes it, so an apostrophe or a '>'
            // inside double quotes does not end the markup.
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[' && sawBracket) {
            *sawBracket = true;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

// One pass over the markup: nesting depth and DOCTYPE internal subsets. Malformed
// markup is left for the parser to report.
bool checkMarkup(std::string_view text, std::string& error)
{
    constexpr auto npos = std::string_view::npos;
    int depth = 0;
    size_t at = 0;
    while ((at = text.find('<', at)) != npos) {
        const std::string_view rest = text.substr(at);
        size_t end = npos;
        if (rest.starts_with("<!--")) {
            // In each branch end is the position of the closing '>', or npos. Comments, CDATA and
            // processing instructions are skipped whole, so that tags written inside them do not
            // count towards the depth.
            end = text.find("-->", at + 4);
            end = end == npos ? npos : end + 2;
        } else if (rest.starts_with("<![CDATA[")) {
            end = text.find("]]>", at + 9);
            end = end == npos ? npos : end + 2;
        } else if (rest.starts_with("<?")) {
            end = text.find("?>", at + 2);
            end = end == npos ? npos : end + 1;
        } else if (rest.starts_with("<!")) {
            bool subset = false;
            // For a DOCTYPE with a subset this stops at the first unquoted '>', which may lie
            // inside the subset; the opening bracket has been seen by then, and that is enough to
            // refuse it.
            end = markupEnd(text, at + 2, &subset);
            if (subset && rest.starts_with("<!DOCTYPE")) {
                error = "a DOCTYPE with an internal subset is not supported (line " + std::to_string(lineAt(text, at)) + ")";
                return false;
            }
        } else if (rest.starts_with("</")) {
            end = markupEnd(text, at + 2);
            --depth;
        } else {
            end = markupEnd(text, at + 1);
            // A self-closing element leaves the depth alone. Depth 256 still passes, and the
            // element that would make it 257 is refused.
            if (end != npos && text[end - 1] != '/' && ++depth > kMaxXmlDepth) {
                error = "elements nest deeper than " + std::to_string(kMaxXmlDepth) + " levels (line " +
                        std::to_string(lineAt(text, at)) + ")";
                return false;
            }
        }
        if (end == npos)
            return true;
        at = end + 1;
    }
    return true;
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = sequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool prepareXmlText(std::string_view bytes, std::string& text, std::string& error)
{
    text.clear();
    if (std::int64_t(bytes.size()) > kMaxXmlFileBytes) {
        error = "the file is larger than " + std::to_string(kMaxXmlFileBytes / (1024 * 1024)) + " MB";
        return false;
    }
    // Removed before the declaration is looked at, which is recognised only at the very start of
    // the text.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    const bool latin1 = declaresLatin1(bytes);
    text.reserve(bytes.size() + kZeroPadding);
    for (size_t i = 0; i < bytes.size();) {
        // Runs of plain ASCII make up nearly all of every file: copied whole.
        size_t plain = i;
        // The run stops at a CR as well, since line ends need converting below.
        while (plain < bytes.size() && static_cast<unsigned char>(bytes[plain]) < 0x80 && bytes[plain] != '\r')
            ++plain;
        if (plain > i) {
            text.append(bytes.data() + i, plain - i);
            i = plain;
            continue;
        }
        const char c = bytes[i];
        if (c == '\r') {
            text += '\n';
            i += i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        // In a Latin-1 document a byte from 0x80 up gets length 0, even where it would form valid
        // UTF-8 with its neighbours, so it is converted on its own.
        const size_t length = latin1 ? (static_cast<unsigned char>(c) < 0x80 ? 1 : 0) : sequenceLength(bytes, i);
        // Only one byte is used up, so reading picks up again at the next one: C3 followed by "("
        // becomes C3 83 and then a plain "(".
        if (length == 0) {
            appendLatin1(text, static_cast<unsigned char>(c));
            ++i;
        } else {
            text.append(bytes.substr(i, length));
            i += length;
        }
    }
    if (!checkMarkup(text, error)) {
        text.clear();
        return false;
    }
    // Added after the markup check, so the scan does not see them. They count in the string's
    // size: 100 bytes of text come back as 108.
    text.append(kZeroPadding, '\0');
    return true;
}

} // namespace QZ2
