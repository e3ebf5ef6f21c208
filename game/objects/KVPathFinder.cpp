#include "game/objects/KVPathFinder.h"

#include <atomic>
#include <cmath>
#include <string>

#include "framework/core/Platform.h"

namespace {

using Point = KVPathFinder::Point;

bool sameSpot(Point a, Point b) { return a.x == b.x && a.y == b.y; }

// The layout of the first route that needed the leg limit, so that a level whose blocks
// trap the router can be found and mended.
void logTrappedRoute(const KVPathFinder& finder, Point start, Point target)
{
    static std::atomic<bool> logged{false};
    if (logged.exchange(true))
        return;
    std::string text = "route from (" + std::to_string(start.x) + ", " + std::to_string(start.y) + ") to (" +
                       std::to_string(target.x) + ", " + std::to_string(target.y) + ") needed more than " +
                       std::to_string(KVPathFinder::maxLegs) + " legs; blocks:";
    for (int i = 0; i < finder.blockCount(); ++i) {
        const KVBlock& b = finder.block(i);
        text += " [" + std::to_string(i) + ": " + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " +
                std::to_string(b.width) + " x " + std::to_string(b.height) + (b.enabled ? "" : ", off") + "]";
    }
    QZ2::Platform::debugLog("KVPathFinder", text);
}

} // namespace

KVPathFinder::~KVPathFinder() { clear(); }

int KVPathFinder::appendBlock(float x, float y, float width, float height, bool enabled)
{
    blocks.pushBack(KVBlock{x, y, width, height, enabled});
    return blocks.size() - 1;
}

void KVPathFinder::enableBlock(int index, bool enabled)
{
    if (index >= 0 && index < blocks.size())
        blocks[index].enabled = enabled;
}

void KVPathFinder::clear() { blocks.clear(); }

bool KVPathFinder::clipLeg(const KVBlock& block, Point from, Point& to)
{
    if (!block.enabled || sameSpot(from, to))
        return false;
    const float left = block.x;
    const float right = block.x + block.width - 1;
    const float top = block.y;
    const float bottom = block.y + block.height - 1;
    if (to.y < from.y) {
        if (from.y >= bottom && bottom >= to.y && left < to.x && to.x < right) {
            to.y = bottom;
            return true;
        }
    } else if (to.y > from.y) {
        if (from.y <= top && top <= to.y && left < to.x && to.x < right) {
            to.y = top;
            return true;
        }
    } else if (to.x < from.x) {
        if (from.x >= right && right >= to.x && top < to.y && to.y < bottom) {
            to.x = right;
            return true;
        }
    } else if (from.x <= left && left <= to.x && top < to.y && to.y < bottom) {
        to.x = left;
        return true;
    }
    return false;
}

int KVPathFinder::blockOnBorderAt(int excluded, Point point) const
{
    for (int i = 0; i < blocks.size(); ++i) {
        if (i == excluded)
            continue;
        const KVBlock& b = blocks[i];
        if (!(b.x <= point.x && point.x < b.x + b.width && b.y <= point.y && point.y < b.y + b.height))
            continue;
        if (point.x == b.x || point.x == b.x + b.width - 1 || point.y == b.y || point.y == b.y + b.height - 1)
            return i;
    }
    return -1;
}

bool KVPathFinder::isSideColumnClear(const KVBlock& block, float column, float fromRow) const
{
    const float end = block.y >= fromRow ? block.y + 1 : block.y + block.height - 2;
    const Point from{column, fromRow};
    for (int i = 0; i < blocks.size(); ++i) {
        Point to{column, end};
        if (clipLeg(blocks[i], from, to))
            return false;
    }
    return true;
}

KVNode* KVPathFinder::shortcutAroundBlock(KVNode* first, Point current, const KVBlock& block) const
{
    float previousX = -1;
    KVNode* node = first;
    while (node && node->x != current.x) {
        previousX = node->x;
        node = node->next.get();
    }
    if (!node)
        return nullptr;
    const float column = previousX < node->x ? block.x : block.x + block.width - 1;
    if (!isSideColumnClear(block, column, node->y))
        return nullptr;
    node->next.reset();
    node->x = column;
    return node;
}

QZ2::SmartPtr<KVNode> KVPathFinder::findPath(Point start, Point target, int dx, int dy) const
{
    QZ2::SmartPtr<KVNode> first(new KVNode(start.x, start.y));
    KVNode* current = first.get();
    auto append = [&current](Point p) {
        current->next = new KVNode(p.x, p.y);
        current = current->next.get();
    };
    // The axis of the next leg: horizontal while h is not 0, else vertical. With neither
    // given the route starts horizontally.
    int h = dx != 0 || dy == 0 ? 1 : 0;
    int blocker = -1;
    bool cut = false;
    int legs = 0;

    while (!sameSpot({current->x, current->y}, target)) {
        if (++legs > maxLegs) {
            logTrappedRoute(*this, start, target);
            append({target.x, current->y});
            append(target);
            break;
        }
        const Point c{current->x, current->y};
        Point next;
        if (!cut) {
            next = h != 0 ? Point{target.x, c.y} : Point{c.x, target.y};
        } else if (h == 0) {
            const KVBlock& k = blocks[blocker];
            if (k.y < target.y && target.y < k.y + k.height) {
                const bool topNearer = std::fabs(k.y + k.height - c.y) > std::fabs(k.y - c.y);
                next = topNearer && k.y > 0 ? Point{c.x, k.y} : Point{c.x, k.y + k.height};
            } else {
                next = {c.x, target.y};
            }
        } else {
            const KVBlock k = blocks[blocker];
            const int other = blockOnBorderAt(blocker, c);
            if (other < 0 && c.x == target.x && k.width > 100.0f) {
                if (KVNode* node = shortcutAroundBlock(first.get(), c, k)) {
                    current = node;
                    cut = false;
                    h = 0;
                    continue;
                }
            }
            const auto outside = [&target](const KVBlock& b) { return target.x < b.x || target.x >= b.x + b.width; };
            if (k.width >= 80.0f && outside(k) && (other < 0 || outside(blocks[other]))) {
                next = {target.x, c.y};
                h = k.x < target.x ? 1 : -1;
            } else {
                const bool leftNearer = std::fabs(k.x + k.width - 1 - c.x) > std::fabs(k.x - c.x);
                const bool atLeftOfOther = other >= 0 && c.x == blocks[other].x;
                const bool atRightOfOther = other >= 0 && c.x == blocks[other].x + blocks[other].width - 1;
                const bool goLeft = k.x > 0 ? (leftNearer && !atRightOfOther) || (!leftNearer && atLeftOfOther)
                                            : atLeftOfOther;
                next = goLeft ? Point{k.x, c.y} : Point{k.x + k.width - 1, c.y};
                h = goLeft ? -1 : 1;
            }
        }

        cut = false;
        for (int i = 0; i < blocks.size(); ++i) {
            if (clipLeg(blocks[i], c, next)) {
                cut = true;
                blocker = i;
            }
        }
        append(next);

        // Switch the axis; the new horizontal direction's sign is kept for the rules'
        // sake, only whether h is 0 decides the next leg.
        h = h != 0 ? 0 : (next.x < target.x ? 1 : -1);
    }
    return first;
}
