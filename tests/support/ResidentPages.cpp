/*
 * Shrinks a stretch of memory to the whole pages inside it and counts those that mincore reports
 * as resident.
 */
#include "tests/support/ResidentPages.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

namespace kv::test {

ResidentPages residentPagesAt(std::uintptr_t begin, size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // The start rounds up and the end down: with 4096-byte pages, 100 to 9000 becomes 4096 to
    // 8192, one page.
    const auto first = (begin + page - 1) & ~(page - 1);
    const auto end = (begin + bytes) & ~(page - 1);
    ResidentPages out;
    if (end <= first)
        return out;
    out.pages = (end - first) / page;
    std::vector<unsigned char> in(out.pages);
    if (mincore(reinterpret_cast<void*>(first), end - first, in.data()) != 0) {
        out.resident = size_t(-1);
        return out;
    }
    out.resident = size_t(std::count_if(in.begin(), in.end(), [](unsigned char bit) { return bit & 1; }));
    return out;
}

} // namespace kv::test
