#include "game/objects/KVPathFinder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <queue>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/Platform.h"

namespace {

using Point = KVPathFinder::Point;

bool sameSpot(Point a, Point b) { return a.x == b.x && a.y == b.y; }

std::string pointText(Point p)
{
    const auto number = [](float v) {
        std::ostringstream out;
        out << v;
        return out.str();
    };
    return "(" + number(p.x) + ", " + number(p.y) + ")";
}

std::string blocksText(const KVPathFinder& finder)
{
    std::ostringstream out;
    out << "blocks:";
    for (int i = 0; i < finder.blockCount(); ++i) {
        const KVBlock& b = finder.block(i);
        out << " [" << i << ": " << b.x << ", " << b.y << ", " << b.width << " x " << b.height
            << (b.enabled ? "" : ", off") << "]";
    }
    return out.str();
}

// Every route the rules could not finish and every walk that cannot reach its target is
// logged, so that a layout that traps walkers can be found and mended. A burst is held
// to a few lines a second; the lines left out are counted in the next one. The block
// list goes with the first line about a layout.
void logRoute(const KVPathFinder& finder, const std::string& what)
{
    using Clock = std::chrono::steady_clock;
    constexpr int linesPerSecond = 10;
    static Clock::time_point windowStart{};
    static int linesInWindow = 0;
    static int leftOut = 0;
    static std::string lastLayout;

    const Clock::time_point now = Clock::now();
    if (now - windowStart >= std::chrono::seconds(1)) {
        windowStart = now;
        linesInWindow = 0;
    }
    if (linesInWindow >= linesPerSecond) {
        ++leftOut;
        return;
    }
    ++linesInWindow;
    std::string text = what;
    if (leftOut > 0) {
        text += " (" + std::to_string(leftOut) + " more left out of the log)";
        leftOut = 0;
    }
    std::string layout = blocksText(finder);
    if (layout != lastLayout) {
        text += "; " + layout;
        lastLayout = std::move(layout);
    }
    QZ2::Platform::debugLog("KVPathFinder", text);
}

// What a walk costs when routes are compared: its length and a toll for every turn, so
// that of two routes about as long the one with fewer legs wins.
constexpr float turnToll = 24.0f;

float routeCost(const KVNode* first)
{
    float cost = 0;
    int lastAxis = -1;
    for (const KVNode* n = first; n && n->next; n = n->next.get()) {
        const float dx = std::fabs(n->next->x - n->x);
        const float dy = std::fabs(n->next->y - n->y);
        if (dx == 0 && dy == 0)
            continue;
        const int axis = dx != 0 ? 0 : 1;
        if (lastAxis >= 0 && axis != lastAxis)
            cost += turnToll;
        lastAxis = axis;
        cost += dx + dy;
    }
    return cost;
}

int legCount(const KVNode* first)
{
    int legs = 0;
    for (const KVNode* n = first; n && n->next; n = n->next.get())
        ++legs;
    return legs;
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
    if (node == first) {
        // The start is where the walker stands: the step to the side column is a leg
        // of its own instead of moving him there.
        node->next = new KVNode(column, node->y);
        return node->next.get();
    }
    node->next.reset();
    node->x = column;
    return node;
}

QZ2::SmartPtr<KVNode> KVPathFinder::findPath(Point start, Point target, int dx, int dy) const
{
    bool arrived = false;
    QZ2::SmartPtr<KVNode> path = followRules(start, target, dx, dy, arrived);
    const bool byRules = arrived && isClear(path.get());
    if (byRules && legCount(path.get()) <= longRouteLegs)
        return path;
    // The rules went round in circles (two blocks with a third bridging the gap between
    // them, say), led through a block, or zig-zagged: the shortest clear staircase
    // instead, unless the rules' own long route costs no more.
    const bool horizontalFirst = dx != 0 || dy == 0;
    QZ2::SmartPtr<KVNode> rules = std::move(path);
    path = findDetour(start, target, horizontalFirst, arrived);
    if (byRules) {
        if (!arrived || routeCost(rules.get()) <= routeCost(path.get()))
            return rules;
        return path;
    }
    const KVNode* last = path.get();
    while (last->next)
        last = last->next.get();
    if (arrived)
        logRoute(*this, "the routing rules found no clear way from " + pointText(start) + " to " +
                            pointText(target) + "; a detour of " + std::to_string(legCount(path.get())) +
                            " legs instead");
    else
        logRoute(*this, "no way from " + pointText(start) + " to " + pointText(target) +
                            " keeps out of the blocks; the walk stops at " + pointText({last->x, last->y}));
    return path;
}

QZ2::SmartPtr<KVNode> KVPathFinder::followRules(Point start, Point target, int dx, int dy, bool& arrived) const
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
            arrived = false;
            return first;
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
    arrived = true;
    return first;
}

bool KVPathFinder::isInside(const KVBlock& block, Point point)
{
    return block.enabled && block.x < point.x && point.x < block.x + block.width - 1 && block.y < point.y &&
           point.y < block.y + block.height - 1;
}

bool KVPathFinder::crossesBlock(const KVBlock& block, Point from, Point to)
{
    if (!block.enabled)
        return false;
    const float left = block.x;
    const float right = block.x + block.width - 1;
    const float top = block.y;
    const float bottom = block.y + block.height - 1;
    if (!(left < right && top < bottom))
        return false;
    const float loX = std::min(from.x, to.x), hiX = std::max(from.x, to.x);
    const float loY = std::min(from.y, to.y), hiY = std::max(from.y, to.y);
    if (loX == hiX && loY == hiY)
        return isInside(block, from);
    // A leg runs along one axis; the cross coordinate must lie strictly inside and the
    // run must overlap the inside. A slanted leg is judged by its bounding box.
    const bool crossInsideY = loY == hiY ? top < loY && loY < bottom : loY < bottom && hiY > top;
    const bool crossInsideX = loX == hiX ? left < loX && loX < right : loX < right && hiX > left;
    return crossInsideX && crossInsideY;
}

bool KVPathFinder::isClear(const KVNode* first) const
{
    if (!first)
        return true;
    const Point start{first->x, first->y};
    for (int i = 0; i < blocks.size(); ++i) {
        const KVBlock& b = blocks[i];
        if (!b.enabled || isInside(b, start))
            continue;
        for (const KVNode* n = first; n->next; n = n->next.get())
            if (crossesBlock(b, {n->x, n->y}, {n->next->x, n->next->y}))
                return false;
    }
    return true;
}

QZ2::SmartPtr<KVNode> KVPathFinder::findDetour(Point start, Point target, bool horizontalFirst, bool& arrived) const
{
    // The walls: enabled blocks with an inside (as a leg's crossing test sees it: even
    // two pixels wide, a walker's half-pixel places lie inside), but not those the start
    // lies in (the walker must be let out of them).
    std::vector<KVBlock> walls;
    for (int i = 0; i < blocks.size(); ++i) {
        const KVBlock& b = blocks[i];
        if (b.enabled && b.width > 1 && b.height > 1 && !isInside(b, start))
            walls.push_back(b);
    }
    // A shortest staircase around rectangles can always be drawn on the lines through
    // the end points and the walls' border rows and columns.
    std::vector<float> xs{start.x, target.x};
    std::vector<float> ys{start.y, target.y};
    for (const KVBlock& b : walls) {
        xs.insert(xs.end(), {b.x, b.x + b.width - 1});
        ys.insert(ys.end(), {b.y, b.y + b.height - 1});
    }
    for (std::vector<float>* axis : {&xs, &ys}) {
        std::sort(axis->begin(), axis->end());
        axis->erase(std::unique(axis->begin(), axis->end()), axis->end());
    }
    const int nx = int(xs.size());
    const int ny = int(ys.size());
    const auto column = [&xs](float v) { return int(std::lower_bound(xs.begin(), xs.end(), v) - xs.begin()); };
    const auto row = [&ys](float v) { return int(std::lower_bound(ys.begin(), ys.end(), v) - ys.begin()); };
    const auto pointOf = [&](int node) { return Point{xs[size_t(node % nx)], ys[size_t(node / nx)]}; };

    // The grid's edges each wall closes, marked once (as crossesBlock judges a leg): a
    // row strictly inside the wall closes the steps along it whose run overlaps the
    // wall's inside, and a column the same. Testing every step against every wall
    // instead made long searches cubic in the walls.
    std::vector<char> closedAcross(size_t(nx) * size_t(ny), 0); // node to its right neighbour
    std::vector<char> closedDown(size_t(nx) * size_t(ny), 0);   // node to the one below
    const auto spanOf = [](const std::vector<float>& axis, auto&& inside) {
        int first = int(axis.size());
        int last = -1;
        for (int i = 0; i < int(axis.size()); ++i)
            if (inside(i)) {
                first = std::min(first, i);
                last = i;
            }
        return std::pair{first, last};
    };
    for (const KVBlock& w : walls) {
        const float left = w.x;
        const float right = w.x + w.width - 1;
        const float top = w.y;
        const float bottom = w.y + w.height - 1;
        if (!(left < right && top < bottom))
            continue;
        const auto rowsInside = spanOf(ys, [&](int j) { return top < ys[size_t(j)] && ys[size_t(j)] < bottom; });
        const auto stepsAcross = spanOf(xs, [&](int i) {
            return i + 1 < nx && xs[size_t(i)] < right && xs[size_t(i + 1)] > left;
        });
        for (int j = rowsInside.first; j <= rowsInside.second; ++j)
            for (int i = stepsAcross.first; i <= stepsAcross.second; ++i)
                closedAcross[size_t(j * nx + i)] = 1;
        const auto columnsInside = spanOf(xs, [&](int i) { return left < xs[size_t(i)] && xs[size_t(i)] < right; });
        const auto stepsDown = spanOf(ys, [&](int j) {
            return j + 1 < ny && ys[size_t(j)] < bottom && ys[size_t(j + 1)] > top;
        });
        for (int j = stepsDown.first; j <= stepsDown.second; ++j)
            for (int i = columnsInside.first; i <= columnsInside.second; ++i)
                closedDown[size_t(j * nx + i)] = 1;
    }
    const auto open = [&](int node, int dx, int dy) {
        if (dx != 0)
            return !closedAcross[size_t(dx > 0 ? node : node - 1)];
        return !closedDown[size_t(dy > 0 ? node : node - nx)];
    };

    // Dijkstra over (grid point, axis of the leg that reached it), a toll for each turn.
    const int nodes = nx * ny;
    const float unreached = std::numeric_limits<float>::infinity();
    std::vector<float> cost(size_t(nodes) * 2, unreached);
    std::vector<int> from(size_t(nodes) * 2, -1);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    const int startNode = row(start.y) * nx + column(start.x);
    const int goalNode = row(target.y) * nx + column(target.x);
    cost[size_t(startNode * 2)] = horizontalFirst ? 0.0f : turnToll;
    cost[size_t(startNode * 2 + 1)] = horizontalFirst ? turnToll : 0.0f;
    queue.push({cost[size_t(startNode * 2)], startNode * 2});
    queue.push({cost[size_t(startNode * 2 + 1)], startNode * 2 + 1});
    int goalState = -1;
    while (!queue.empty()) {
        const auto [c, state] = queue.top();
        queue.pop();
        if (c > cost[size_t(state)])
            continue;
        const int node = state / 2;
        if (node == goalNode) {
            goalState = state;
            break;
        }
        const int ix = node % nx;
        const int iy = node / nx;
        const Point here = pointOf(node);
        const int steps[4][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 1}, {0, 1, 1}};
        for (const auto& step : steps) {
            const int jx = ix + step[0];
            const int jy = iy + step[1];
            if (jx < 0 || jx >= nx || jy < 0 || jy >= ny)
                continue;
            const int next = jy * nx + jx;
            if (!open(node, step[0], step[1]))
                continue;
            const Point there = pointOf(next);
            const int axis = step[2];
            const float stepCost = c + std::fabs(there.x - here.x) + std::fabs(there.y - here.y) +
                                   (axis != state % 2 ? turnToll : 0.0f);
            const int nextState = next * 2 + axis;
            if (stepCost < cost[size_t(nextState)]) {
                cost[size_t(nextState)] = stepCost;
                from[size_t(nextState)] = state;
                queue.push({stepCost, nextState});
            }
        }
    }

    arrived = goalState >= 0;
    if (!arrived) {
        // No way in: the reachable point nearest to the target, the cheaper on a tie.
        float bestDistance = unreached;
        float bestCost = unreached;
        for (int state = 0; state < nodes * 2; ++state) {
            if (cost[size_t(state)] == unreached)
                continue;
            const Point p = pointOf(state / 2);
            const float distance = std::fabs(p.x - target.x) + std::fabs(p.y - target.y);
            if (distance < bestDistance || (distance == bestDistance && cost[size_t(state)] < bestCost)) {
                bestDistance = distance;
                bestCost = cost[size_t(state)];
                goalState = state;
            }
        }
    }

    // Back from the end, keeping only the corners.
    std::vector<Point> corners;
    for (int state = goalState; state >= 0; state = from[size_t(state)]) {
        const Point p = pointOf(state / 2);
        if (corners.size() >= 2) {
            const Point a = corners[corners.size() - 2];
            const Point b = corners.back();
            if ((a.x == b.x && b.x == p.x) || (a.y == b.y && b.y == p.y)) {
                corners.back() = p;
                continue;
            }
        }
        corners.push_back(p);
    }
    std::reverse(corners.begin(), corners.end());
    if (corners.empty() || !sameSpot(corners.front(), start))
        corners.insert(corners.begin(), start);
    // Too many turns for a walk: stop at the cap, short of the end but clear.
    if (int(corners.size()) > maxLegs + 1) {
        corners.resize(size_t(maxLegs + 1));
        arrived = false;
    }

    QZ2::SmartPtr<KVNode> first(new KVNode(start.x, start.y));
    KVNode* current = first.get();
    for (size_t i = 1; i < corners.size(); ++i) {
        current->next = new KVNode(corners[i].x, corners[i].y);
        current = current->next.get();
    }
    return first;
}

namespace {

// How many columns of `cover` a body at foot column `x` covers.
float sharedColumns(const KVPathFinder::Area& body, float x, const KVPathFinder::Area& cover)
{
    return std::min(x + body.right, cover.right) - std::max(x + body.left, cover.left);
}

} // namespace

float KVPathFinder::longestOver(const KVNode* path, const Area& body, const std::vector<Area>& covers, float graze)
{
    float run = 0;
    float longest = 0;
    for (const KVNode* node = path; node && node->next; node = node->next.get()) {
        const KVNode& next = *node->next;
        const float length = std::abs(next.x - node->x) + std::abs(next.y - node->y);
        for (float s = 0; s < length; s += 1.0f) {
            const float x = node->x + (next.x - node->x) * s / length;
            const float y = node->y + (next.y - node->y) * s / length;
            bool over = false;
            for (const Area& c : covers)
                over = over || (sharedColumns(body, x, c) > graze && y + body.top < c.bottom && y + body.bottom > c.top);
            run = over ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

QZ2::SmartPtr<KVNode> KVPathFinder::findPathPast(Point start, Point target, int dx, int dy, const Area& body,
                                                 const std::vector<Area>& covers, float graze) const
{
    QZ2::SmartPtr<KVNode> plain = findPath(start, target, dx, dy);
    const float plainOver = longestOver(plain.get(), body, covers, graze);
    if (plainOver <= 0 || target.y <= start.y)
        return plain;
    // The rows of feet at which the body meets a cover, band by band on the way down
    // (covers side by side make one band): each band is crossed in the column that
    // crosses least of it (each crossing as long as the body and the cover are tall),
    // then the shortest walk across to it and on towards the target; between the
    // bands, and at the target's row, the body clears every cover.
    constexpr float kCrossingWeight = 4.0f;
    struct Band {
        float from, to;
    };
    std::vector<Band> bands;
    for (const Area& c : covers)
        bands.push_back({c.top - body.bottom, c.bottom - body.top});
    std::sort(bands.begin(), bands.end(), [](const Band& a, const Band& b) { return a.from < b.from; });
    std::vector<Band> merged;
    for (const Band& b : bands) {
        if (!merged.empty() && b.from <= merged.back().to)
            merged.back().to = std::max(merged.back().to, b.to);
        else
            merged.push_back(b);
    }
    float right = 0;
    for (const Area& c : covers)
        right = std::max(right, c.right);
    // Between two bands he walks with a little air under the upper one's meters.
    constexpr float kAir = 4.0f;
    const auto inBlock = [this](Point p) {
        for (const KVBlock& block : blocks)
            if (isInside(block, p))
                return true;
        return false;
    };
    std::vector<Point> stops = {start};
    Point at = start;
    for (size_t b = 0; b < merged.size(); ++b) {
        const Band& band = merged[b];
        if (band.to <= at.y || band.from >= target.y)
            continue;
        const float top = std::max(at.y, band.from);
        const float bottom = std::min(target.y, band.to);
        float below = target.y;
        if (band.to + 1.0f < target.y) {
            const float next = b + 1 < merged.size() ? merged[b + 1].from : target.y;
            below = std::min(band.to + 1.0f + kAir, std::max(band.to + 1.0f, next - 1.0f));
        }
        float best = std::numeric_limits<float>::max();
        float column = at.x;
        for (float x = 0; x + body.right <= right; x += 2.0f) {
            // Its turning points lie on open ground.
            if (inBlock({x, at.y}) || inBlock({x, below}))
                continue;
            float crossed = 0;
            for (const Area& c : covers)
                if (sharedColumns(body, x, c) > graze)
                    crossed += std::max(0.0f, std::min(bottom, c.bottom - body.top) - std::max(top, c.top - body.bottom));
            const float cost = crossed * kCrossingWeight + std::abs(x - at.x) + std::abs(target.x - x);
            if (cost < best) {
                best = cost;
                column = x;
            }
        }
        stops.push_back({column, at.y});
        stops.push_back({column, below});
        at = {column, below};
    }
    stops.push_back({at.x, target.y});
    stops.push_back(target);
    QZ2::SmartPtr<KVNode> first;
    KVNode* last = nullptr;
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        if (sameSpot(stops[i], stops[i + 1]))
            continue;
        const bool across = stops[i].y == stops[i + 1].y;
        QZ2::SmartPtr<KVNode> leg = findPath(stops[i], stops[i + 1], across ? 1 : 0, across ? 0 : 1);
        KVNode* end = leg.get();
        while (end && end->next)
            end = end->next.get();
        if (!end || !sameSpot({end->x, end->y}, stops[i + 1]))
            return plain;
        if (!last)
            first = leg;
        else
            last->next = leg->next;
        last = end;
    }
    if (!first)
        return plain;
    // A turn that goes on the way it came is none.
    int legs = 0;
    for (KVNode* node = first.get(); node->next; ) {
        KVNode* next = node->next.get();
        const bool straight = next->next && ((node->x == next->x && next->x == next->next->x) ||
                                             (node->y == next->y && next->y == next->next->y));
        if (straight) {
            node->next = next->next;
            continue;
        }
        ++legs;
        node = next;
    }
    // Many turns zig-zag where one crossing would read better.
    if (legs >= longRouteLegs || longestOver(first.get(), body, covers, graze) >= plainOver)
        return plain;
    return first;
}
