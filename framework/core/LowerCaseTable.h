#pragma once
// The built-in lower-case mapping behind UTF8String::toLowerCodePoint: read-only
// rows sorted by code point, each with up to four result code points (unused
// cells 0). The rows are generated; see scripts/gen-lowercase-table.pl.
#include <cstdint>

namespace QZ2 {

struct LowerCaseRow {
    uint32_t codePoint;
    uint32_t result[4];
};

extern const LowerCaseRow lowerCaseTable[];
extern const int lowerCaseTableSize;

} // namespace QZ2
