/*
 * Pins the byte table and the XOR built on it, since a changed table would make existing scrambled
 * files unreadable. The table is compared with one computed here independently, then checked for
 * being shared between threads, and the buffer function is checked against the table byte by byte.
 */
#include "framework/files/Scrambler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// An independent build of the table from its definition: the 48-bit generator
// seeded with 0x2F6A93C5, 256 key bytes (32-bit outputs lowest byte first), the
// RC4 key schedule.
std::vector<unsigned char> referenceTable()
{
    // The mask keeps the state to 48 bits, here and after each step.
    uint64_t state = (uint64_t(0x2F6A93C5u) ^ 0x5DEECE66DULL) & ((1ULL << 48) - 1);
    std::vector<unsigned char> key;
    while (key.size() < 256) {
        state = (state * 0x5DEECE66DULL + 11) & ((1ULL << 48) - 1);
        // The upper 32 of the 48 bits are the output; 64 rounds of four bytes fill the key.
        const uint32_t out = uint32_t(state >> 16);
        for (int b = 0; b < 4; ++b)
            key.push_back(static_cast<unsigned char>(out >> (8 * b)));
    }
    std::vector<unsigned char> t(256);
    std::iota(t.begin(), t.end(), 0);
    for (unsigned i = 0, j = 0; i < 256; ++i) {
        j = (j + key[i] + t[i]) & 0xFF;
        // The table starts as 0 to 255 and is only ever swapped, so it stays a permutation.
        std::swap(t[i], t[j]);
    }
    return t;
}

TEST(Scrambler, TableMatchesItsDefinitionAndIsPinned)
{
    const unsigned char* table = QZ2::getScrambleTable();
    const std::vector<unsigned char> reference = referenceTable();
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), table));
    // Saved files depend on these bytes: the table is a permutation that never changes.
    std::vector<unsigned char> sorted(table, table + 256);
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(sorted[k], k);
    // Literal bytes catch a change made to the table and to the reference alike.
    const unsigned char first[8] = {0xD5, 0xA0, 0x6C, 0x76, 0x81, 0xA1, 0x0D, 0x84};
    EXPECT_TRUE(std::equal(first, first + 8, table));
}

TEST(Scrambler, SameTableFromEveryThread)
{
    const unsigned char* tables[4] = {};
    std::vector<std::thread> threads;
    for (auto& t : tables)
        threads.emplace_back([&t] { t = QZ2::getScrambleTable(); });
    for (auto& t : threads)
        t.join();
    for (auto* t : tables)
        EXPECT_EQ(t, QZ2::getScrambleTable());
}

TEST(Scrambler, XorKeepsTopBitAndIsItsOwnInverse)
{
    // 300 bytes run past the 256 of the table, so the wrap is covered.
    std::vector<unsigned char> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 37 + 0x80);
    const std::vector<unsigned char> original = data;
    QZ2::scrambleBuffer(int32_t(data.size()), data.data());
    const unsigned char* table = QZ2::getScrambleTable();
    for (size_t i = 0; i < data.size(); ++i) {
        // For i = 0 the input is 0x80 and the table byte 0xD5, masked to 0x55, which gives 0xD5.
        ASSERT_EQ(data[i], original[i] ^ (table[i % 256] & 0x7F)) << i; // 256..299 reuse 0..43
        ASSERT_EQ(data[i] & 0x80, original[i] & 0x80);
    }
    // Without this check, a function that did nothing would pass the inverse test below.
    EXPECT_NE(data, original);
    QZ2::scrambleBuffer(int32_t(data.size()), data.data());
    EXPECT_EQ(data, original);
}

TEST(Scrambler, NonPositiveLengthChangesNothing)
{
    unsigned char data[4] = {1, 2, 3, 4};
    QZ2::scrambleBuffer(0, data);
    // The length is signed; taken as unsigned, -5 would run far beyond the four bytes.
    QZ2::scrambleBuffer(-5, data);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[3], 4);
}

} // namespace
