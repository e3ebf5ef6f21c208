#pragma once
// Readings of the process's memory, for the checks and benchmarks that watch it grow.
//
// liveHeapBytes() is the measure to hold a check to: the bytes handed out by the
// heap and not yet freed, by every thread and library (the GL driver's textures
// too), counted by whichever allocator is in use (glibc's, or a sanitizer's that
// stands in for it). It does not move with page faults, large pages or what the
// allocator keeps for later, so the same work gives the same count. Resident
// memory is what the system sees and is only reported. Any thread.
#include <cstddef>

namespace kv::host {

// Bytes allocated on the heap and not yet freed.
[[nodiscard]] size_t liveHeapBytes();

struct ResidentMemory {
    size_t currentBytes = 0; // VmRSS
    size_t peakBytes = 0;    // VmHWM
};
// The process's resident set and its peak; zeros when /proc cannot be read.
[[nodiscard]] ResidentMemory residentMemory();

} // namespace kv::host
