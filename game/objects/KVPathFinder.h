#pragma once
// The router of every walk on the dig site.
//
// The site is an open floor with rectangular obstacles (tables, tents, holes and the
// places beside them). A path is a chain of waypoints whose legs are each horizontal
// or vertical: the router walks towards the target one axis at a time, stops a leg at
// the edge of an enabled block and leads the next leg around it. It is a greedy,
// deterministic set of rules, not a graph search; the look and timing of every walk
// depend on its exact choices.
//
// The level scene owns one finder; the camp, the holes and the surveyor add and switch
// blocks. Main thread only.
#include <vector>

#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"

// One obstacle: columns x .. x + width - 1, rows y .. y + height - 1 of the logical
// screen (y grows downwards).
struct KVBlock {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool enabled = true;
};

// One waypoint. The first node of a path is its start point; each node holds the one
// after it, so whoever holds the first node keeps the whole path alive.
class KVNode : public QZ2::BaseObject {
public:
    KVNode(float nodeX, float nodeY) : x(nodeX), y(nodeY) {}

    float x;
    float y;
    QZ2::SmartPtr<KVNode> next;
};

class KVPathFinder : public QZ2::BaseObject {
public:
    struct Point {
        float x = 0;
        float y = 0;
    };

    // No route has more legs than this. A route the rules cannot finish within it, or
    // one whose legs would cut through a block, is replaced by a detour.
    static constexpr int maxLegs = 64;
    // A route of the rules with more legs than this zig-zags: a cheaper detour (shorter,
    // or as long with fewer turns) replaces it.
    static constexpr int longRouteLegs = 8;

    KVPathFinder() = default;
    ~KVPathFinder() override;
    KVPathFinder(const KVPathFinder&) = delete;
    KVPathFinder& operator=(const KVPathFinder&) = delete;

    // Appends a block and answers its index (the new count - 1).
    int appendBlock(float x, float y, float width, float height, bool enabled);
    // Switches a block on or off; an index outside the list is ignored.
    void enableBlock(int index, bool enabled);
    // Removes every block.
    void clear();

    // The path from `start` to `target`. The first leg is horizontal when dx is not 0
    // (or when both are 0), vertical when only dy is; their signs do not matter. The
    // routing rules decide the path; when they go round in circles, cut through a block
    // or zig-zag, the shortest staircase that keeps out of the blocks is taken instead.
    // No leg passes through an enabled block, except to leave blocks the start lies
    // inside. When no way leads to the target (it lies inside a block, or blocks wall
    // it in) the path ends at the nearest point that can be reached, and that is
    // logged.
    [[nodiscard]] QZ2::SmartPtr<KVNode> findPath(Point start, Point target, int dx, int dy) const;

    // A box about a walker's foot point (the point his path runs through), or on the
    // screen.
    struct Area {
        float left = 0, top = 0, right = 0, bottom = 0;
    };
    // The longest stretch of `path`, in px, along which a walker's `body` (about his foot
    // point) covers more than `graze` columns of one of `covers`.
    static float longestOver(const KVNode* path, const Area& body, const std::vector<Area>& covers, float graze);
    // The path from `start` to `target` that keeps a walker's `body` off `covers` (the
    // dig meters a walker would hide) as well as it can: across at the start's row, up
    // or down in the column whose passage crosses least of them, then across at the
    // target's row. The plain path (its first leg by dx, dy) when that keeps off them
    // no longer, or when a leg of the passage does not get through.
    [[nodiscard]] QZ2::SmartPtr<KVNode> findPathPast(Point start, Point target, int dx, int dy, const Area& body,
                                                     const std::vector<Area>& covers, float graze) const;

    [[nodiscard]] int blockCount() const { return blocks.size(); }
    [[nodiscard]] const KVBlock& block(int index) const { return blocks[index]; }

    // The rules, open to tests.
    // Shortens the leg from `from` to `to` at the block's edge; true when it was cut.
    static bool clipLeg(const KVBlock& block, Point from, Point& to);
    // The first block other than `excluded` on whose border `point` lies, or -1.
    [[nodiscard]] int blockOnBorderAt(int excluded, Point point) const;
    // Whether a vertical leg beside `block` in column `column` from row `fromRow` to the
    // block's near edge is cut by no block.
    [[nodiscard]] bool isSideColumnClear(const KVBlock& block, float column, float fromRow) const;
    // Cuts the path back to its first node in the current point's column and moves that
    // node into a side column of `block` when the column is clear; answers that node or
    // null.
    KVNode* shortcutAroundBlock(KVNode* first, Point current, const KVBlock& block) const;
    // The routing rules alone, stopped after maxLegs legs; `arrived` tells whether the
    // last node lies on the target.
    [[nodiscard]] QZ2::SmartPtr<KVNode> followRules(Point start, Point target, int dx, int dy,
                                                    bool& arrived) const;
    // Whether `point` lies strictly inside the block (not on its border); a disabled
    // block has no inside.
    static bool isInside(const KVBlock& block, Point point);
    // Whether the axis-aligned leg from `from` to `to` passes through the block's inside;
    // running along its border does not.
    static bool crossesBlock(const KVBlock& block, Point from, Point to);
    // Whether no leg of the path passes through an enabled block that its first node
    // does not lie inside.
    [[nodiscard]] bool isClear(const KVNode* first) const;
    // The cheapest staircase (its length and a toll per turn) that keeps out of the
    // blocks (those the start lies inside excepted), first leg on the given axis when
    // that costs nothing; when the target cannot be reached, the same to the nearest
    // point that can (`arrived` false). At most maxLegs legs.
    [[nodiscard]] QZ2::SmartPtr<KVNode> findDetour(Point start, Point target, bool horizontalFirst,
                                                   bool& arrived) const;

private:
    QZ2::QZVector<KVBlock> blocks;
};
