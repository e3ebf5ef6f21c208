#pragma once
// The 48-bit linear congruential generator (the drand48 constants) and the shared
// instance every random choice of the game and the framework draws from.
//
// A Rand is reference counted; the file scrambler runs a private one from fixed
// values. Random is the singleton: the application's "random" command creates it
// seeded from the millisecond clock and retains it until shutdown. Not locked: main
// thread only (a private generator belongs to whoever made it).
#include <cstddef>
#include <cstdint>

#include "framework/core/BaseObject.h"

namespace QZ2 {

class Rand : public BaseObject {
public:
    static constexpr uint64_t MULTIPLIER = 0x5DEECE66Dull;
    static constexpr uint64_t ADDEND = 11;
    static constexpr uint64_t MASK = (uint64_t{1} << 48) - 1;
    static constexpr size_t FILL_SIZE = 256;

    // The state is ((seedHigh & 0xFFFF) << 32 | seedLow) XOR the multiplier.
    Rand(uint32_t seedLow, uint32_t seedHigh);
    ~Rand() override = default;

    // A value in [min, max); min itself when max <= min (the generator still steps).
    int nextInt(int min, int max);
    // A value in [min, max) with 24 bits of resolution.
    float nextFloat(float min, float max);
    // Fills FILL_SIZE bytes: one step per 4 bytes, (state >> 16) lowest byte first.
    void fillBytes(unsigned char* buffer);

    // One step; returns the new 48-bit state.
    uint64_t step();
    [[nodiscard]] uint64_t state() const { return m_state; }

private:
    // Kept cleared; nothing draws pairs of values.
    [[maybe_unused]] bool m_haveSpare = false;
    [[maybe_unused]] double m_spare = 0;
    uint64_t m_state;
    uint64_t m_multiplier = MULTIPLIER;
    uint64_t m_mask = MASK;
    uint64_t m_addend = ADDEND;
};

class Random : public Rand, public iInstance<Random> {
public:
    Random(uint32_t seedLow, uint32_t seedHigh = 0) : Rand(seedLow, seedHigh) {}
    ~Random() override = default;
};

} // namespace QZ2
