// Routes over blocks, points and axes read from the input: every route keeps within the
// leg limit, with horizontal and vertical legs only, none through a block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/objects/KVPathFinder.h"

namespace {

// Turns the input into coordinates, two bytes each, within -1023..1023. Once fewer than two bytes
// are left it returns 0, so short inputs still describe a complete case.
struct Reader {
    const uint8_t* data;
    size_t size;
    float next()
    {
        int16_t value = 0;
        if (size >= 2) {
            // Copied rather than cast, because the position in the input need not be aligned for
            // int16_t.
            std::memcpy(&value, data, 2);
            data += 2;
            size -= 2;
        }
        return float(value % 1024);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    Reader in{data + 1, size - 1};
    const int count = data[0] % 16;
    KVPathFinder finder;
    for (int i = 0; i < count; ++i) {
        // The declarators are evaluated in order, so the same input always gives the same block.
        const float x = in.next(), y = in.next(), w = in.next(), h = in.next();
        finder.appendBlock(x, y, w, h, (int(x) & 1) == 0);
    }
    const KVPathFinder::Point start{in.next(), in.next()};
    const KVPathFinder::Point target{in.next(), in.next()};
    const int axis = int(in.next());
    const QZ2::SmartPtr<KVNode> first = finder.findPath(start, target, axis & 1, axis & 2);
    int nodes = 0;
    const KVNode* last = nullptr;
    for (const KVNode* n = first.get(); n; n = n->next.get()) {
        // A leg that changes both x and y is diagonal.
        if (last && n->x != last->x && n->y != last->y)
            std::abort();
        last = n;
        ++nodes;
    }
    // A route of n legs has n + 1 nodes, hence the extra one.
    if (nodes > KVPathFinder::maxLegs + 1 || first->x != start.x || first->y != start.y || !finder.isClear(first.get()))
        std::abort();
    return 0;
}
