// How much of a stretch of memory the kernel holds in place, for tests of what the
// heap keeps and hands back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv::test {

struct ResidentPages {
    size_t resident = 0; // whole pages in place; size_t(-1) when the kernel does not say
    size_t pages = 0;    // whole pages inside the stretch
};

// The whole pages inside [begin, begin + bytes). Only the kernel is asked: the
// stretch may be freed or never written, so it is named by address, not pointer.
ResidentPages residentPagesAt(std::uintptr_t begin, size_t bytes);
inline ResidentPages residentPagesIn(const void* begin, size_t bytes)
{
    return residentPagesAt(reinterpret_cast<std::uintptr_t>(begin), bytes);
}

} // namespace kv::test
