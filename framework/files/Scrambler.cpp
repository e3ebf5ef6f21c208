#include "framework/files/Scrambler.h"

#include <mutex>
#include <utility>

#include "framework/core/Rand.h"

namespace QZ2 {

namespace {

// The generator's seed. Every scrambled file ever saved depends on it: never
// change it (a known-answer test holds it).
constexpr uint32_t kScrambleSeed = 0x2F6A93C5u;

} // namespace

const unsigned char* getScrambleTable()
{
    static unsigned char table[256];
    static std::once_flag built;
    std::call_once(built, [] {
        static Rand random(kScrambleSeed, 0);
        unsigned char key[256];
        random.fillBytes(key);
        for (int k = 0; k < 256; ++k)
            table[k] = static_cast<unsigned char>(k);
        // The key schedule of RC4; the table itself is the repeating keystream.
        unsigned j = 0;
        for (int i = 0; i < 256; ++i) {
            j = (j + key[i] + table[i]) & 0xFF;
            std::swap(table[i], table[j]);
        }
    });
    return table;
}

void scrambleBuffer(int32_t length, unsigned char* data)
{
    if (length <= 0 || !data)
        return;
    const unsigned char* table = getScrambleTable();
    for (int32_t i = 0; i < length; ++i)
        data[i] ^= table[i & 0xFF] & 0x7F;
}

} // namespace QZ2
