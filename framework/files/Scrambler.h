#pragma once
// The file scrambler: a byte-wise XOR with a fixed 256-byte table, its own
// inverse. Scrambled files (modes 3 and 4) are read through it and saved
// through it, so the table must never change between builds.
#include <cstdint>

namespace QZ2 {

// For every i below length: data[i] ^= table[i % 256] & 0x7F. The top bit of a
// byte never changes; a length of 0 or less changes nothing. Any thread.
void scrambleBuffer(int32_t length, unsigned char* data);

// The 256-byte table, built once per process on first use (any thread).
const unsigned char* getScrambleTable();

} // namespace QZ2
