#include "host/Memory.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>

// Under a sanitizer its own allocator serves every block and malloc's statistics
// stay empty.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_SANITIZER_HEAP 1
#endif

#ifdef KV_SANITIZER_HEAP
// The sanitizer runtime's own count (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kv::host {

size_t liveHeapBytes()
{
#ifdef KV_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // Blocks in use within the arenas, and those mapped on their own.
    return info.uordblks + info.hblkhd;
#endif
}

ResidentMemory residentMemory()
{
    ResidentMemory memory;
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return memory;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "VmRSS: %llu kB", &kb) == 1)
            memory.currentBytes = size_t(kb) * 1024;
        else if (std::sscanf(line, "VmHWM: %llu kB", &kb) == 1)
            memory.peakBytes = size_t(kb) * 1024;
    }
    std::fclose(status);
    return memory;
}

} // namespace kv::host
