/*
 * Advances a 48-bit state by multiply, add and mask, and cuts integers, floats and byte blocks
 * from its upper bits. Each draw goes through step(), so the order of calls decides what every
 * caller gets.
 */
#include "framework/core/Rand.h"

namespace QZ2 {

Rand::Rand(uint32_t seedLow, uint32_t seedHigh)
    : m_state((((uint64_t{seedHigh} & 0xFFFF) << 32) | seedLow) ^ MULTIPLIER)
{
    m_state &= m_mask;
}

uint64_t Rand::step()
{
    m_state = (m_state * m_multiplier + m_addend) & m_mask;
    return m_state;
}

int Rand::nextInt(int min, int max)
{
    const int32_t h = static_cast<int32_t>(static_cast<uint32_t>(step() >> 16));
    if (max <= min)
        return min;
    // In 64 bits so that ranges wider than an int neither overflow nor change the result.
    const int64_t range = int64_t{max} - min;
    int64_t r = h % range;
    // % keeps the sign of h: h = -7 with a range of 5 gives -2, and adding 5 gives 3.
    if (r < 0)
        r += range;
    return static_cast<int>(min + r);
}

float Rand::nextFloat(float min, float max)
{
    // 24 bits fit a float exactly, so f stays below 1.
    const float f = static_cast<float>(step() >> 24) * (1.0f / 16777216.0f);
    return min + (max - min) * f;
}

void Rand::fillBytes(unsigned char* buffer)
{
    for (size_t at = 0; at < FILL_SIZE; at += 4) {
        const uint32_t value = static_cast<uint32_t>(step() >> 16);
        buffer[at] = static_cast<unsigned char>(value);
        buffer[at + 1] = static_cast<unsigned char>(value >> 8);
        buffer[at + 2] = static_cast<unsigned char>(value >> 16);
        buffer[at + 3] = static_cast<unsigned char>(value >> 24);
    }
}

} // namespace QZ2
