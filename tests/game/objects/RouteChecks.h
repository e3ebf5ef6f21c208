#pragma once
// Checks of walks in the test's own terms, not the path finder's: whether a route passes
// through a block, and whether any walk at all can get from one point to another.
#include <algorithm>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "game/objects/KVPathFinder.h"

namespace kv::test {

using Nodes = std::vector<std::pair<float, float>>;

inline Nodes nodesOf(const QZ2::SmartPtr<KVNode>& first)
{
    Nodes nodes;
    for (const KVNode* n = first.get(); n; n = n->next.get())
        nodes.emplace_back(n->x, n->y);
    return nodes;
}

// Strictly inside the block's columns x .. x + width - 1 and rows y .. y + height - 1.
inline bool strictlyInside(const KVBlock& b, float x, float y)
{
    return b.enabled && b.x < x && x < b.x + b.width - 1 && b.y < y && y < b.y + b.height - 1;
}

// The first leg that passes through the inside of an enabled block (running along a
// border row or column is allowed; blocks the route starts inside may be left), told
// as text; empty when there is none. The blocks are checked in the test's own terms,
// not the finder's.
inline std::string firstCrossing(const std::vector<KVBlock>& blocks, const Nodes& nodes)
{
    if (nodes.empty())
        return "";
    const auto [sx, sy] = nodes.front();
    for (size_t i = 1; i < nodes.size(); ++i) {
        const auto [ax, ay] = nodes[i - 1];
        const auto [bx, by] = nodes[i];
        for (size_t k = 0; k < blocks.size(); ++k) {
            const KVBlock& b = blocks[k];
            if (!b.enabled || strictlyInside(b, sx, sy))
                continue;
            const float left = b.x, right = b.x + b.width - 1, top = b.y, bottom = b.y + b.height - 1;
            bool crosses = false;
            if (ay == by) // horizontal (or no length)
                crosses = top < ay && ay < bottom && std::min(ax, bx) < right && std::max(ax, bx) > left &&
                          (ax != bx || (left < ax && ax < right));
            else if (ax == bx)
                crosses = left < ax && ax < right && std::min(ay, by) < bottom && std::max(ay, by) > top;
            else
                return "leg " + std::to_string(i) + " is slanted";
            if (crosses)
                return "leg " + std::to_string(i) + " (" + std::to_string(ax) + ", " + std::to_string(ay) + ") -> (" +
                       std::to_string(bx) + ", " + std::to_string(by) + ") passes through block " +
                       std::to_string(k);
        }
    }
    return "";
}

// Whether a walk can get from one whole-pixel point to another without passing through
// the inside of a block (blocks the start lies inside excepted): a flood over the
// whole pixels of the box around the blocks and both points, one pixel a step.
inline bool reachable(const std::vector<KVBlock>& blocks, int sx, int sy, int tx, int ty)
{
    std::vector<KVBlock> walls;
    int x0 = std::min(sx, tx), x1 = std::max(sx, tx), y0 = std::min(sy, ty), y1 = std::max(sy, ty);
    for (const KVBlock& b : blocks) {
        if (!b.enabled || strictlyInside(b, float(sx), float(sy)))
            continue;
        walls.push_back(b);
        x0 = std::min(x0, int(b.x));
        y0 = std::min(y0, int(b.y));
        x1 = std::max(x1, int(b.x + b.width - 1));
        y1 = std::max(y1, int(b.y + b.height - 1));
    }
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    // A step from a pixel to its neighbour passes through a block's inside when it runs
    // in a strictly inner row or column between two of its columns or rows.
    const auto blocked = [&walls](int ax, int ay, int bx, int by) {
        for (const KVBlock& b : walls) {
            const int l = int(b.x), r = int(b.x + b.width - 1), t = int(b.y), d = int(b.y + b.height - 1);
            if (ay == by && t < ay && ay < d && std::min(ax, bx) >= l && std::max(ax, bx) <= r)
                return true;
            if (ax == bx && l < ax && ax < r && std::min(ay, by) >= t && std::max(ay, by) <= d)
                return true;
        }
        return false;
    };
    std::vector<char> seen(size_t(w) * size_t(h), 0);
    std::queue<std::pair<int, int>> open;
    open.push({sx, sy});
    seen[size_t(sy - y0) * size_t(w) + size_t(sx - x0)] = 1;
    while (!open.empty()) {
        const auto [x, y] = open.front();
        open.pop();
        if (x == tx && y == ty)
            return true;
        for (const auto& [ddx, ddy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const int nx = x + ddx, ny = y + ddy;
            if (nx < x0 || nx > x1 || ny < y0 || ny > y1)
                continue;
            char& mark = seen[size_t(ny - y0) * size_t(w) + size_t(nx - x0)];
            if (mark || blocked(x, y, nx, ny))
                continue;
            mark = 1;
            open.push({nx, ny});
        }
    }
    return false;
}

} // namespace kv::test
