// How much of a stretch of memory the kernel holds in place, for tests of what the
// heap keeps and hands back.
#pragma once

#include <cstddef>

namespace kv::test {

struct ResidentPages {
    size_t resident = 0; // whole pages in place; size_t(-1) when the kernel does not say
    size_t pages = 0;    // whole pages inside the stretch
};

// The whole pages inside [begin, begin + bytes).
ResidentPages residentPagesIn(const void* begin, size_t bytes);

} // namespace kv::test
