/*
 * Compares Rand draw by draw with glibc's jrand48, which runs the same 48-bit sequence. A Rand and
 * an Oracle are built from the same two seed words and advanced in lockstep, so one draw too many
 * or too few on either side upsets the comparisons after it. The derived draws, such as ranged
 * ints, floats and bytes, are recomputed from the oracle's output or state. The last case covers
 * Random, the reference-counted variant with a static instance pointer.
 */
#include <gtest/gtest.h>

#include <stdlib.h> // jrand48: glibc's own 48-bit generator is the oracle

#include <cstdint>
#include <set>

#include "framework/core/Rand.h"
#include "framework/core/SmartPtr.h"

namespace {

using QZ2::Rand;

// glibc's state words for the state a Rand built from these seeds starts from.
struct Oracle {
    // Lowest 16 bits first, the order in which jrand48 takes its state.
    unsigned short words[3];

    // Only the low 16 bits of seedHigh count; they become bits 32 to 47 above seedLow. With the
    // seeds 42 and 0x12345 the upper word is therefore 0x2345 before the XOR, and the mask keeps
    // the result within 48 bits.
    Oracle(uint32_t seedLow, uint32_t seedHigh)
    {
        const uint64_t state = ((((uint64_t{seedHigh} & 0xFFFF) << 32) | seedLow) ^ 0x5DEECE66Dull) &
                               ((uint64_t{1} << 48) - 1);
        words[0] = static_cast<unsigned short>(state);
        words[1] = static_cast<unsigned short>(state >> 16);
        words[2] = static_cast<unsigned short>(state >> 32);
    }
    // jrand48 advances the words in place and returns the upper 32 bits of the new state as a
    // signed number, so state() afterwards gives the state that this draw came from.
    int32_t next() { return static_cast<int32_t>(jrand48(words)); }
    uint64_t state() const
    {
        return uint64_t{words[0]} | (uint64_t{words[1]} << 16) | (uint64_t{words[2]} << 32);
    }
};

const struct {
    uint32_t low, high;
} kSeeds[] = {{0, 0}, {1, 0}, {123456789, 0}, {0xFFFFFFFF, 0xFFFF}, {42, 0x12345}};

TEST(Rand, StepsLikeTheLibraryGenerator)
{
    for (const auto& seed : kSeeds) {
        Rand rand(seed.low, seed.high);
        Oracle oracle(seed.low, seed.high);
        EXPECT_EQ(rand.state(), oracle.state());
        for (int k = 0; k < 50; ++k) {
            const int32_t expected = oracle.next();
            // Dropping the low 16 of 48 bits leaves the 32 bits that jrand48 returns.
            EXPECT_EQ(static_cast<int32_t>(rand.step() >> 16), expected) << seed.low << " step " << k;
            EXPECT_EQ(rand.state(), oracle.state());
        }
    }
}

TEST(Rand, NextIntFollowsTheOracleIntoTheRange)
{
    const struct {
        int min, max;
    } ranges[] = {{0, 1}, {5, 10}, {-7, 3}, {0, 1000000}, {-2000000000, 2000000000}};
    for (const auto& seed : kSeeds) {
        for (const auto& range : ranges) {
            Rand rand(seed.low, seed.high);
            Oracle oracle(seed.low, seed.high);
            // Computed in 64 bits because the widest range spans 4000000000, which does not fit an
            // int.
            const int64_t span = int64_t{range.max} - range.min;
            for (int k = 0; k < 40; ++k) {
                // The remainder takes the sign of the draw, so a negative one is moved up by the
                // span. For -7..3 the span is 10: a draw of -13 leaves -3, becomes 7, and gives
                // the value 0.
                int64_t r = oracle.next() % span;
                if (r < 0)
                    r += span;
                const int value = rand.nextInt(range.min, range.max);
                EXPECT_EQ(value, range.min + r) << range.min << ".." << range.max;
                EXPECT_GE(value, range.min);
                EXPECT_LT(value, range.max);
            }
        }
    }
}

TEST(Rand, NextIntCoversSmallRanges)
{
    Rand rand(2026, 0);
    std::set<int> seen;
    // The upper bound is exclusive, so 10 must not turn up. The seed is fixed, which makes the
    // outcome the same on each run.
    for (int k = 0; k < 400; ++k)
        seen.insert(rand.nextInt(5, 10));
    EXPECT_EQ(seen, (std::set<int>{5, 6, 7, 8, 9}));
    for (int k = 0; k < 50; ++k)
        EXPECT_EQ(rand.nextInt(0, 1), 0);
}

TEST(Rand, EmptyRangeGivesItsMinimum)
{
    Rand rand(7, 0);
    Rand twin(7, 0);
    EXPECT_EQ(rand.nextInt(4, 4), 4);
    EXPECT_EQ(rand.nextInt(9, 3), 9);
    // The generator still steps, so later draws stay in line with a twin that drew two values.
    twin.step();
    twin.step();
    EXPECT_EQ(rand.nextInt(0, 100), twin.nextInt(0, 100));
}

TEST(Rand, NextFloatUsesTheTop24Bits)
{
    for (const auto& seed : kSeeds) {
        Rand rand(seed.low, seed.high);
        Oracle oracle(seed.low, seed.high);
        for (int k = 0; k < 40; ++k) {
            // Drawn only to advance the state; the float is built from the state itself.
            oracle.next();
            // Shifting 48 bits by 24 leaves 24, and 16777216 is 2 to the 24th, so f is exact in a
            // float and stays below 1. For f = 0.5 the range -2..6 gives 2.
            const float f = static_cast<float>(oracle.state() >> 24) / 16777216.0f;
            const float value = rand.nextFloat(-2.0f, 6.0f);
            EXPECT_FLOAT_EQ(value, -2.0f + 8.0f * f);
            EXPECT_GE(value, -2.0f);
            EXPECT_LT(value, 6.0f);
        }
    }
}

TEST(Rand, FillBytesLowestByteFirst)
{
    Rand rand(0x5EED, 0x77);
    Oracle oracle(0x5EED, 0x77);
    unsigned char buffer[Rand::FILL_SIZE + 4] = {};
    buffer[Rand::FILL_SIZE] = 0xAB; // untouched past the end
    rand.fillBytes(buffer);
    for (size_t at = 0; at < Rand::FILL_SIZE; at += 4) {
        const uint32_t value = static_cast<uint32_t>(oracle.next());
        // Spelled out with shifts so that the byte order does not depend on the machine:
        // 0x11223344 must be stored as 44 33 22 11.
        for (size_t b = 0; b < 4; ++b)
            EXPECT_EQ(buffer[at + b], static_cast<unsigned char>(value >> (8 * b))) << at + b;
    }
    EXPECT_EQ(buffer[Rand::FILL_SIZE], 0xAB);
}

TEST(Random, SameSeedSameSequence)
{
    QZ2::SmartPtr<QZ2::Random> a(new QZ2::Random(1234));
    QZ2::SmartPtr<QZ2::Random> b(new QZ2::Random(1234));
    QZ2::SmartPtr<QZ2::Random> c(new QZ2::Random(1235));
    int differences = 0;
    for (int k = 0; k < 20; ++k) {
        const int x = a->nextInt(0, 1000000);
        EXPECT_EQ(x, b->nextInt(0, 1000000));
        differences += x != c->nextInt(0, 1000000);
    }
    EXPECT_GT(differences, 0);
    EXPECT_EQ(a->getTypeRecord(), &QZ2::types::BaseObject); // no record of its own

    QZ2::Random::instance = a.get();
    EXPECT_EQ(QZ2::Random::instance->state(), a->state());
    // Cleared before the SmartPtrs go out of scope, so that the static does not go on pointing at
    // an object of this test.
    QZ2::Random::instance = nullptr;
}

} // namespace
