#pragma once
// UTF-8 text counted in characters (code points) rather than bytes.
//
// A UTF8String is a value: it owns its bytes and copies them. The character count
// is cached; every change of the bytes marks it stale, and code that writes `text`
// directly sets `needsRecount` itself. A byte starts a character unless it lies in
// 0x80..0xBF; a lead byte gives the character's length (2 for C2..DF, 3 for
// E0..EF, 4 for F0..F4, 1 otherwise). Nothing is validated: malformed bytes are
// kept as they are and counted by that rule. Main thread only, like all text.
#include <cstdint>
#include <string>

#include "framework/core/QZVector.h"

namespace QZ2 {

class UTF8String {
public:
    std::string text;
    mutable bool needsRecount = false;
    mutable int characterCount = 0;

    UTF8String() = default;
    UTF8String(const std::string& bytes); // NOLINT: texts convert freely
    UTF8String(const char* bytes);        // NOLINT: null reads as empty
    explicit UTF8String(uint32_t codePoint);

    // Number of characters; recounted only after a change.
    int length() const;
    bool empty() const { return text.empty(); }
    const char* c_str() const { return text.c_str(); }

    // Byte position where character `index` starts; the byte length at or past the end.
    int byteOffset(int index) const;
    // Number of characters that start before `bytePosition`; -1 for a negative position.
    int charIndexAt(int bytePosition) const;
    // Nearest character start before `bytePosition`, or -1.
    int previousCharStart(int bytePosition) const;
    // Code point of the character starting at `bytePosition` (not validated; missing
    // trailing bytes read as 0); 0 outside the text.
    uint32_t decodeAt(int bytePosition) const;
    // Byte length of the character whose lead byte is `leadByte`.
    static int leadByteLength(unsigned char leadByte);
    // UTF-8 form of a code point up to 0x1FFFFF; empty above.
    static std::string encodeCodePoint(uint32_t codePoint);

    UTF8String& append(const std::string& bytes);
    UTF8String& appendCodePoint(uint32_t codePoint);
    // Inserts before character `index` (appends when `index` is past the end).
    void insert(const std::string& bytes, int index);
    void erase(int first, int count);
    UTF8String substr(int first, int count) const;

    // Character index of the first `codePoint`, or -1.
    int find(uint32_t codePoint) const;
    // Nearest word separator at or after / at or before character `index`, or -1.
    int findFirstOf(int index) const;
    int findLastOf(int index) const;

    // Replaces occurrences of `what` until none is left (see QZ2::replaceAll).
    UTF8String& replaceAll(const std::string& what, const std::string& with);
    // Removes spaces, tabs, U+2002 and U+00A0 from the start, and from the end too
    // when `trimEnd`.
    void trim(bool trimEnd);
    // Appends the lines between "\n"; a trailing empty line is dropped.
    void splitLines(QZVector<UTF8String>& out) const;

    // UTF-8 of the lower-case mapping of one code point ("" for 0).
    static std::string toLowerCodePoint(uint32_t codePoint);
    // Every well-formed character replaced by its lower-case mapping; other bytes kept.
    static std::string toLower(const std::string& bytes);

    bool operator==(const UTF8String& other) const { return text == other.text; }
    bool operator==(const char* other) const { return text == (other ? other : ""); }

    // The characters findFirstOf/findLastOf look for; empty until the text-entry
    // field sets it to "\t., ".
    static UTF8String& wordSeparators();

    // Shared texts: "\n", "..." and the single character U+2026.
    static const UTF8String& lineBreak();
    static const UTF8String& threeDots();
    static const UTF8String& ellipsis();

private:
    // After any change of the bytes; an empty text's count (0) is known at once.
    void changed()
    {
        needsRecount = !text.empty();
        characterCount = 0;
    }
};

UTF8String operator+(const UTF8String& a, const UTF8String& b);
UTF8String operator+(const char* a, const UTF8String& b);
UTF8String operator+(const std::string& a, const UTF8String& b);

// A cursor over a UTF8String by characters. It reads the string it was given,
// which must outlive it and not change under it.
class UTF8Iterator {
public:
    // Steps from the start `index` times (stopping at the end of the text).
    UTF8Iterator(const UTF8String& string, int index = 0);

    int charLength() const;
    UTF8Iterator& operator++();
    // At the first character it stays where it is.
    UTF8Iterator& operator--();

    bool atEnd() const;
    int bytePosition() const { return m_bytePosition; }
    int index() const { return m_index; }
    uint32_t codePoint() const { return m_codePoint; }

private:
    const UTF8String* m_string;
    int m_bytePosition = 0;
    int m_index = 0;
    uint32_t m_codePoint = 0;
};

} // namespace QZ2
