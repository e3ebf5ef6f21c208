/*
 * Keeps text as UTF-8 bytes and offers it to callers by character index, a character being any
 * byte outside the continuation range together with the continuation bytes after it. Index-based
 * edits first turn the index into a byte offset with byteOffset(), which scans from the start,
 * then change the bytes and call changed(), because length() reuses its stored count until
 * needsRecount is set. UTF8Iterator walks the same bytes forwards or backwards and serves
 * searching and trimming. Lower-casing works on plain byte strings and a sorted mapping table.
 */
#include "framework/core/UTF8String.h"

#include <algorithm>

#include "framework/core/LowerCaseTable.h"
#include "framework/core/StringUtils.h"

namespace QZ2 {

namespace {

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// A line feed is not in the set, so trim() keeps line breaks at either end.
bool isTrimmedSpace(uint32_t codePoint)
{
    return codePoint == ' ' || codePoint == '\t' || codePoint == 0x2002 || codePoint == 0xA0;
}

} // namespace

UTF8String::UTF8String(const std::string& bytes) : text(bytes), needsRecount(!bytes.empty()) {}

UTF8String::UTF8String(const char* bytes) : text(bytes ? bytes : ""), needsRecount(!text.empty()) {}

UTF8String::UTF8String(uint32_t codePoint) { appendCodePoint(codePoint); }

int UTF8String::length() const
{
    if (needsRecount) {
        int n = 0;
        for (unsigned char byte : text)
            if (!isContinuation(byte))
                ++n;
        characterCount = n;
        needsRecount = false;
    }
    return characterCount;
}

// Example: "aéb" is the bytes 61 C3 A9 62, so index 2 gives offset 3. An index past the last
// character gives the size, which lets callers use it as an end position.
int UTF8String::byteOffset(int index) const
{
    if (index < 0)
        return 0;
    const int size = static_cast<int>(text.size());
    int seen = 0;
    for (int i = 0; i < size; ++i) {
        if (isContinuation(static_cast<unsigned char>(text[i])))
            continue;
        if (seen == index)
            return i;
        ++seen;
    }
    return size;
}

// Counts the characters that begin before the position. In "aéb" position 1 gives 1, while
// position 2, inside the é, gives 2.
int UTF8String::charIndexAt(int bytePosition) const
{
    if (bytePosition < 0)
        return -1;
    const int end = std::min(bytePosition, static_cast<int>(text.size()));
    int n = 0;
    for (int i = 0; i < end; ++i)
        if (!isContinuation(static_cast<unsigned char>(text[i])))
            ++n;
    return n;
}

int UTF8String::previousCharStart(int bytePosition) const
{
    for (int i = std::min(bytePosition, static_cast<int>(text.size())) - 1; i >= 0; --i)
        if (!isContinuation(static_cast<unsigned char>(text[i])))
            return i;
    return -1;
}

// Bytes that cannot begin a longer sequence, such as 80, C0 or F5, count as 1, so a walk over
// malformed text still advances.
int UTF8String::leadByteLength(unsigned char leadByte)
{
    if (leadByte >= 0xC2 && leadByte <= 0xDF)
        return 2;
    if (leadByte >= 0xE0 && leadByte <= 0xEF)
        return 3;
    if (leadByte >= 0xF0 && leadByte <= 0xF4)
        return 4;
    return 1;
}

uint32_t UTF8String::decodeAt(int bytePosition) const
{
    const int size = static_cast<int>(text.size());
    if (bytePosition < 0 || bytePosition >= size)
        return 0;
    // Bytes beyond the end read as 0, so a cut-off sequence gives some value without reading
    // outside the text.
    auto byte = [&](int offset) -> uint32_t {
        const int at = bytePosition + offset;
        return at < size ? static_cast<unsigned char>(text[at]) : 0u;
    };
    const uint32_t b0 = byte(0);
    switch (leadByteLength(static_cast<unsigned char>(b0))) {
    case 2:
        return ((b0 & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
        return ((b0 & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    case 4:
        return ((b0 & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    default:
        return b0;
    }
}

// E9 needs two bytes: C0 | 3 is C3 and 80 | 29 is A9, all in hexadecimal. A value above 1FFFFF
// gives an empty string.
std::string UTF8String::encodeCodePoint(uint32_t codePoint)
{
    std::string out;
    auto put = [&](uint32_t value) { out.push_back(static_cast<char>(value)); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint <= 0xFFFF) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint <= 0x1FFFFF) {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
    return out;
}

UTF8String& UTF8String::append(const std::string& bytes)
{
    text += bytes;
    changed();
    return *this;
}

UTF8String& UTF8String::appendCodePoint(uint32_t codePoint) { return append(encodeCodePoint(codePoint)); }

void UTF8String::insert(const std::string& bytes, int index)
{
    text.insert(static_cast<size_t>(byteOffset(index)), bytes);
    changed();
}

void UTF8String::erase(int first, int count)
{
    if (count <= 0)
        return;
    const int from = byteOffset(first);
    // Tested by subtraction because first + count could overflow. A negative first uses up part of
    // the count: first -2 with count 3 removes one character.
    const int to = first > INT32_MAX - count ? static_cast<int>(text.size()) : byteOffset(first + count);
    if (to <= from)
        return;
    text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    changed();
}

UTF8String UTF8String::substr(int first, int count) const
{
    // Unlike in erase(), a negative first leaves the count whole: substr(-2, 3) returns the first
    // three characters.
    if (first < 0)
        first = 0;
    const int total = length();
    if (first >= total || count <= 0)
        return UTF8String();
    const int last = count > total - first ? total : first + count;
    const int from = byteOffset(first);
    return UTF8String(text.substr(static_cast<size_t>(from), static_cast<size_t>(byteOffset(last) - from)));
}

int UTF8String::find(uint32_t codePoint) const
{
    for (UTF8Iterator it(*this); !it.atEnd(); ++it)
        if (it.codePoint() == codePoint)
            return it.index();
    return -1;
}

int UTF8String::findFirstOf(int index) const
{
    const UTF8String& separators = wordSeparators();
    if (separators.empty() || index < 0)
        return -1;
    for (UTF8Iterator it(*this, index); !it.atEnd(); ++it)
        if (separators.find(it.codePoint()) >= 0)
            return it.index();
    return -1;
}

int UTF8String::findLastOf(int index) const
{
    const UTF8String& separators = wordSeparators();
    if (separators.empty() || index < 0)
        return -1;
    const int last = std::min(index, length() - 1);
    for (int i = last; i >= 0; --i)
        if (separators.find(decodeAt(byteOffset(i))) >= 0)
            return i;
    return -1;
}

UTF8String& UTF8String::replaceAll(const std::string& what, const std::string& with)
{
    // The qualifier is needed since the member of the same name hides the free function.
    if (QZ2::replaceAll(what, text, with))
        changed();
    return *this;
}

void UTF8String::trim(bool trimEnd)
{
    // Byte range from the first kept character to the end of the last kept one.
    int from = -1;
    int to = -1;
    for (UTF8Iterator it(*this); !it.atEnd(); ++it) {
        if (isTrimmedSpace(it.codePoint()))
            continue;
        if (from < 0)
            from = it.bytePosition();
        to = it.bytePosition() + it.charLength();
    }
    const int size = static_cast<int>(text.size());
    // Nothing but spaces: the text is emptied even when trimEnd is false.
    if (from < 0) {
        text.clear();
        changed();
        return;
    }
    // The end can pass the size when the last character is cut off, as charLength() goes by its
    // lead byte.
    if (!trimEnd || to > size)
        to = size;
    if (from == 0 && to == size)
        return;
    text = text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    changed();
}

// Empty lines inside the text are kept but a final line feed adds none: "a\n\nb\n" gives "a", ""
// and "b".
void UTF8String::splitLines(QZVector<UTF8String>& out) const
{
    size_t start = 0;
    for (size_t found = text.find('\n'); found != std::string::npos; found = text.find('\n', start)) {
        out.pushBack(UTF8String(text.substr(start, found - start)));
        start = found + 1;
    }
    if (start < text.size())
        out.pushBack(UTF8String(text.substr(start)));
}

namespace {

// The table row of a code point, found by bisection, or null.
const LowerCaseRow* findLowerCaseRow(uint32_t codePoint)
{
    const LowerCaseRow* end = lowerCaseTable + lowerCaseTableSize;
    // Bisection needs the table in ascending order of codePoint. It lands on the first row not
    // below the wanted one, hence the test for equality.
    const LowerCaseRow* row = std::lower_bound(lowerCaseTable, end, codePoint,
                                               [](const LowerCaseRow& r, uint32_t cp) { return r.codePoint < cp; });
    return row != end && row->codePoint == codePoint ? row : nullptr;
}

void appendMapping(const LowerCaseRow& row, std::string& out)
{
    for (uint32_t result : row.result) {
        // A character may map to several; a zero ends a mapping that is shorter than the array.
        if (result == 0)
            break;
        out += UTF8String::encodeCodePoint(result);
    }
}

} // namespace

std::string UTF8String::toLowerCodePoint(uint32_t codePoint)
{
    // encodeCodePoint(0) would give a zero byte; here 0 gives no text.
    if (codePoint == 0)
        return {};
    const LowerCaseRow* row = findLowerCaseRow(codePoint);
    if (!row)
        return encodeCodePoint(codePoint);
    std::string out;
    appendMapping(*row, out);
    return out;
}

std::string UTF8String::toLower(const std::string& bytes)
{
    const UTF8String source(bytes);
    const int size = static_cast<int>(bytes.size());
    std::string out;
    out.reserve(bytes.size());
    for (int at = 0; at < size;) {
        // Only a complete, shortest-form sequence is looked up; everything else,
        // and every character without a mapping, keeps its own bytes.
        int n = leadByteLength(static_cast<unsigned char>(bytes[at]));
        bool complete = at + n <= size && (n > 1 || static_cast<unsigned char>(bytes[at]) < 0x80);
        for (int k = 1; complete && k < n; ++k)
            complete = isContinuation(static_cast<unsigned char>(bytes[at + k]));
        const uint32_t codePoint = complete ? source.decodeAt(at) : 0;
        static constexpr uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        // E0 81 81 decodes to 41, the letter A, but three bytes need at least 800, so it is not
        // lower-cased.
        complete = complete && codePoint >= shortest[n];
        const LowerCaseRow* row = complete ? findLowerCaseRow(codePoint) : nullptr;
        // Copying one byte and resuming at the next lets a valid character right after a broken
        // one still be mapped.
        if (!complete)
            n = 1;
        if (row)
            appendMapping(*row, out);
        else
            out.append(bytes, static_cast<size_t>(at), static_cast<size_t>(n));
        at += n;
    }
    return out;
}

// One set for all strings, empty until a caller fills it through the reference; until then the
// word searches return -1.
UTF8String& UTF8String::wordSeparators()
{
    static UTF8String separators;
    return separators;
}

const UTF8String& UTF8String::lineBreak()
{
    static const UTF8String text("\n");
    return text;
}

const UTF8String& UTF8String::threeDots()
{
    static const UTF8String text("...");
    return text;
}

const UTF8String& UTF8String::ellipsis()
{
    static const UTF8String text(uint32_t{0x2026});
    return text;
}

UTF8String operator+(const UTF8String& a, const UTF8String& b) { return UTF8String(a.text + b.text); }

UTF8String operator+(const char* a, const UTF8String& b) { return UTF8String((a ? a : "") + b.text); }

UTF8String operator+(const std::string& a, const UTF8String& b) { return UTF8String(a + b.text); }

// --- UTF8Iterator ---

UTF8Iterator::UTF8Iterator(const UTF8String& string, int index) : m_string(&string)
{
    const int size = static_cast<int>(string.text.size());
    // Stops at the end of the text, so m_index counts the steps taken and can be less than index.
    for (int i = 0; i < index && m_bytePosition < size; ++i) {
        m_bytePosition += charLength();
        ++m_index;
    }
    m_codePoint = m_string->decodeAt(m_bytePosition);
}

int UTF8Iterator::charLength() const
{
    if (atEnd())
        return 1;
    return UTF8String::leadByteLength(static_cast<unsigned char>(m_string->text[static_cast<size_t>(m_bytePosition)]));
}

// Steps by the length the lead byte announces; this matches the index used by length() and
// byteOffset() for well-formed text.
UTF8Iterator& UTF8Iterator::operator++()
{
    m_bytePosition += charLength();
    ++m_index;
    m_codePoint = m_string->decodeAt(m_bytePosition);
    return *this;
}

UTF8Iterator& UTF8Iterator::operator--()
{
    const int previous = m_string->previousCharStart(m_bytePosition);
    if (previous < 0)
        return *this;
    m_bytePosition = previous;
    --m_index;
    m_codePoint = m_string->decodeAt(m_bytePosition);
    return *this;
}

// Not a test for equality, because a cut-off last character carries the position past the size.
bool UTF8Iterator::atEnd() const { return m_bytePosition >= static_cast<int>(m_string->text.size()); }

} // namespace QZ2
