/*
 * Checks how a walker is routed around rectangular blocks on horizontal and vertical legs. Most
 * tests append blocks to a fresh finder, ask it for a linked chain of nodes, flatten the chain
 * with nodesOf and compare either the exact corners or a few properties: where the walk ends, how
 * many nodes it has, and whether firstCrossing returns an empty string, meaning that no leg runs
 * through a block. Fixed layouts pin down the choice of side, logged and random layouts test the
 * properties on busier floors, and the last test adds areas that a route may cross but should
 * avoid.
 */
#include "game/objects/KVPathFinder.h"
#include "tests/game/objects/RouteChecks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Point = KVPathFinder::Point;
using kv::test::firstCrossing;
using kv::test::Nodes;
using kv::test::nodesOf;
using kv::test::reachable;

// On a fresh finder, the place of a block in the vector is also its index in the finder, because
// blocks are appended in order and numbering starts at 0.
void appendAll(KVPathFinder& finder, const std::vector<KVBlock>& blocks)
{
    for (const KVBlock& b : blocks)
        finder.appendBlock(b.x, b.y, b.width, b.height, b.enabled);
}

// One row of the route table. The expected list starts with the start point and holds each bend up
// to the target, so a changed choice of side shows up as a different corner.
struct RouteCase {
    const char* name;
    std::vector<KVBlock> blocks;
    Point start;
    Point target;
    // The pair picks the axis of the first leg, not its direction: with dy -5 and a target below
    // the start, the expected route still goes down from row 100 to row 200. With both at 0 the
    // route starts horizontally.
    int dx;
    int dy;
    Nodes expected;
};
// GoogleTest finds this overload through the argument's namespace and prints the case by name;
// without it, a failure would dump the raw bytes of the struct.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class Routes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routes, FollowTheRoutingRules)
{
    const RouteCase& c = GetParam();
    KVPathFinder finder;
    appendAll(finder, c.blocks);
    // Exact comparison works here because the coordinates are whole numbers, which a float of this
    // size holds without rounding.
    EXPECT_EQ(nodesOf(finder.findPath(c.start, c.target, c.dx, c.dy)), c.expected);
}

// Columns 200..239, rows 50..149.
const KVBlock narrow{200, 50, 40, 100, true};

// Expected corners follow the nearer side. In the vertical cases a block at x 70, 60 wide, ends at
// column 129: from x 100 the left side is 30 away and the right 29, so the walk takes 129. A tie
// goes below: from row 100 the narrow block's top row 50 and row 150 are both 50 away. Passing
// below uses row 150, one past the last row, while passing above uses the top row itself. The
// closing lambda makes case names into test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Routes,
    ::testing::Values(
        RouteCase{"OpenFloorHorizontalFirst", {}, {100, 100}, {300, 200}, 1, 0,
                  {{100, 100}, {300, 100}, {300, 200}}},
        RouteCase{"OpenFloorVerticalFirst", {}, {100, 100}, {300, 200}, 0, -5,
                  {{100, 100}, {100, 200}, {300, 200}}},
        RouteCase{"NoAxisGivenStartsHorizontally", {}, {100, 100}, {300, 200}, 0, 0,
                  {{100, 100}, {300, 100}, {300, 200}}},
        RouteCase{"StartOnTarget", {narrow}, {220, 20}, {220, 20}, 1, 0, {{220, 20}}},
        RouteCase{"NarrowBlockPassedBelowWhenTheTopIsNotNearer", {narrow}, {100, 100}, {300, 100}, 1, 0,
                  {{100, 100}, {200, 100}, {200, 150}, {300, 150}, {300, 100}}},
        RouteCase{"NarrowBlockPassedAlongItsTopRow", {narrow}, {100, 60}, {300, 60}, 1, 0,
                  {{100, 60}, {200, 60}, {200, 50}, {300, 50}, {300, 60}}},
        RouteCase{"DisabledBlockIsWalkedThrough", {{200, 50, 40, 100, false}}, {100, 100}, {300, 100}, 1, 0,
                  {{100, 100}, {300, 100}}},
        RouteCase{"WideBlockPassedStraightOnToTheTargetColumn", {{50, 200, 120, 20, true}}, {100, 100},
                  {300, 300}, 0, 1, {{100, 100}, {100, 200}, {300, 200}, {300, 300}}},
        RouteCase{"NarrowBlockPassedByItsNearerSideColumn", {{70, 200, 60, 20, true}}, {100, 100}, {300, 300},
                  0, 1, {{100, 100}, {100, 200}, {129, 200}, {129, 300}, {300, 300}}},
        RouteCase{"BlockAtTheLeftEdgeIsPassedOnTheRight", {{0, 200, 60, 20, true}}, {10, 100}, {200, 300}, 0,
                  1, {{10, 100}, {10, 200}, {59, 200}, {59, 300}, {200, 300}}},
        RouteCase{"NearerLeftColumnWhenTheBlockIsInside", {{5, 200, 60, 20, true}}, {10, 100}, {200, 300}, 0, 1,
                  {{10, 100}, {10, 200}, {5, 200}, {5, 300}, {200, 300}}},
        // The walker steps from where he stands to the side column (the shortcut once
        // moved the start itself there).
        RouteCase{"ShortcutStepsIntoAClearSideColumn", {{100, 200, 200, 20, true}}, {200, 100},
                  {200, 300}, 0, 1, {{200, 100}, {100, 100}, {100, 300}, {200, 300}}},
        RouteCase{"LegCutToNothingAtTheTopEdge", {narrow}, {220, 50}, {220, 300}, 0, 1,
                  {{220, 50}, {220, 50}, {239, 50}, {239, 300}, {220, 300}}}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

// One leg tested against the narrow block. When cut is false, clipped repeats the leg's own end,
// so the test also proves that an uncut leg is left untouched.
struct ClipCase {
    const char* name;
    Point from;
    Point to;
    bool cut;
    Point clipped;
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class Clipping : public ::testing::TestWithParam<ClipCase> {};

TEST_P(Clipping, StopsALegAtTheBlocksEdgeWithStrictCrossTests)
{
    const ClipCase& c = GetParam();
    // clipLeg shortens the leg by writing to its last argument, so it gets a copy; the table row
    // is const and is needed afterwards for the comparison.
    Point to = c.to;
    EXPECT_EQ(KVPathFinder::clipLeg(narrow, c.from, to), c.cut);
    EXPECT_EQ(to.x, c.clipped.x);
    EXPECT_EQ(to.y, c.clipped.y);
}

// A cut leg ends on the first border line it meets: column 200 from the left, 239 (200 + 40 - 1)
// from the right, row 50 from above, 149 from below. Strict tests mean that walking along a border
// is allowed: row 50 passes, row 51 is cut at column 200. The routes depend on this, since they
// run along block borders.
INSTANTIATE_TEST_SUITE_P(
    Legs, Clipping,
    ::testing::Values(ClipCase{"Right", {100, 100}, {300, 100}, true, {200, 100}},
                      ClipCase{"Left", {300, 100}, {100, 100}, true, {239, 100}},
                      ClipCase{"Down", {220, 0}, {220, 300}, true, {220, 50}},
                      ClipCase{"Up", {220, 300}, {220, 0}, true, {220, 149}},
                      ClipCase{"AlongTheTopRow", {100, 50}, {300, 50}, false, {300, 50}},
                      ClipCase{"AlongTheBottomRow", {100, 149}, {300, 149}, false, {300, 149}},
                      ClipCase{"OneRowInside", {100, 51}, {300, 51}, true, {200, 51}},
                      ClipCase{"AlongTheLeftColumn", {200, 0}, {200, 300}, false, {200, 300}},
                      ClipCase{"StopsShortOfTheBlock", {100, 100}, {199, 100}, false, {199, 100}},
                      ClipCase{"NoLength", {220, 50}, {220, 50}, false, {220, 50}}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST(KVPathFinder, BlocksAreAppendedSwitchedAndCleared)
{
    // The returned index is the handle for enableBlock and block. Both switches are flipped
    // against their starting values, so a call that did nothing, or hit the wrong block, would
    // show.
    KVPathFinder finder;
    EXPECT_EQ(finder.appendBlock(1, 2, 3, 4, true), 0);
    EXPECT_EQ(finder.appendBlock(5, 6, 7, 8, false), 1);
    finder.enableBlock(0, false);
    finder.enableBlock(1, true);
    // With two blocks the valid indices are 0 and 1, so 2 tests the upper limit and -1 the lower
    // one; the checks below confirm that neither call disturbed a real block.
    finder.enableBlock(2, false);  // the count: ignored
    finder.enableBlock(-1, false); // ignored
    EXPECT_FALSE(finder.block(0).enabled);
    EXPECT_TRUE(finder.block(1).enabled);
    finder.clear();
    EXPECT_EQ(finder.blockCount(), 0);
}

// The first argument is the index of a block to leave out, with -1 leaving out none. The result is
// the index of a block whose border holds the point, or -1 when there is none.
TEST(KVPathFinder, BorderTestIgnoresTheExcludedBlockButNotDisabledOnes)
{
    KVPathFinder finder;
    finder.appendBlock(200, 50, 40, 100, true);
    finder.appendBlock(100, 50, 100, 100, false); // columns 100..199
    EXPECT_EQ(finder.blockOnBorderAt(-1, {200, 80}), 0);
    EXPECT_EQ(finder.blockOnBorderAt(0, {200, 80}), -1); // x 200 lies past block 1's last column
    // Column 199 is block 1's last one (100 + 100 - 1). The block is switched off and is still
    // reported, so callers that care about the switch must look at it themselves.
    EXPECT_EQ(finder.blockOnBorderAt(0, {199, 80}), 1);
    EXPECT_EQ(finder.blockOnBorderAt(-1, {220, 80}), -1); // inside, not on a border
    // The corner of the last column and last row still belongs to the border; one pixel further
    // right, at 200 + 40 = 240, the point is outside.
    EXPECT_EQ(finder.blockOnBorderAt(-1, {239, 149}), 0);
    EXPECT_EQ(finder.blockOnBorderAt(-1, {240, 149}), -1);
}

TEST(KVPathFinder, SideColumnTestLooksAtEveryBlock)
{
    KVPathFinder finder;
    finder.appendBlock(100, 200, 200, 20, true);
    EXPECT_TRUE(finder.isSideColumnClear(finder.block(0), 100, 100));
    // Block 1 covers rows 150..159, so it stands in the way before the walker gets down to block 0
    // at row 200.
    finder.appendBlock(80, 150, 40, 10, true); // columns 80..119 across column 100 above the block
    EXPECT_FALSE(finder.isSideColumnClear(finder.block(0), 100, 100));
    // A switched-off block no longer obstructs the column, unlike in the border test above, which
    // counts it.
    finder.enableBlock(1, false);
    EXPECT_TRUE(finder.isSideColumnClear(finder.block(0), 100, 100));
}

// A target inside a block cannot be reached without walking through it: the walk stops
// at the nearest point of the block's border, short and clear.
TEST(KVPathFinder, ATargetInsideABlockIsApproachedToTheNearestBorderPoint)
{
    const std::vector<KVBlock> blocks = {narrow};
    KVPathFinder finder;
    finder.appendBlock(narrow.x, narrow.y, narrow.width, narrow.height, true);
    // From (210, 100) the left column is 10 px away, the right one 29, the last row 49 and the top
    // row 50. Both first axes are tried because the end point must not depend on how the walk sets
    // out.
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
        const Nodes nodes = nodesOf(finder.findPath({100, 100}, {210, 100}, dx, dy));
        EXPECT_EQ(firstCrossing(blocks, nodes), "");
        // Four nodes make at most three legs, which rules out a route that circles the block
        // before it stops.
        EXPECT_LE(nodes.size(), 4u);
        EXPECT_EQ(nodes.back(), std::make_pair(200.0f, 100.0f)); // the left column, 10 px off
    }
}

// A walker standing inside a block that was switched on under him walks out of it.
TEST(KVPathFinder, AStartInsideABlockIsLeftByTheShortestWay)
{
    // The start (220, 100) lies strictly inside the first block. The second covers columns
    // 300..339 and rows 50..149, directly below the target at (320, 20), so the walk must come in
    // above row 50 or along its border.
    const std::vector<KVBlock> blocks = {narrow, {300, 50, 40, 100, true}};
    KVPathFinder finder;
    appendAll(finder, blocks);
    const Nodes nodes = nodesOf(finder.findPath({220, 100}, {320, 20}, 1, 0));
    // The route begins inside an enabled block, yet an empty string is expected: walking out of
    // the block he starts in must not count as a crossing.
    EXPECT_EQ(firstCrossing(blocks, nodes), "");
    EXPECT_EQ(nodes.back(), std::make_pair(320.0f, 20.0f));
    EXPECT_LE(nodes.size(), 4u);
}

// A start inside two blocks at the screen's left edge (the fuzzer's case): the walk still
// begins where the walker stands, keeps to the leg limit and leaves the blocks.
TEST(KVPathFinder, AStartInsideBlocksAtTheEdgeBeginsWhereTheWalkerStands)
{
    // The blocks cover columns 0..11 and 0..1, and both contain row 181, so the start (0, 181) is
    // on the left column of each. The target (100, 272) is outside both.
    const std::vector<KVBlock> blocks = {{0, 1, 12, 768, true}, {0, 0, 2, 212, true}};
    KVPathFinder finder;
    appendAll(finder, blocks);
    for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{0, 1}}) {
        // The smart pointer is kept in a variable because the chain is used twice, by nodesOf and
        // again by isClear; the raw pointer passed there is valid only while this one holds the
        // first node.
        const QZ2::SmartPtr<KVNode> first = finder.findPath({0, 181}, {100, 272}, dx, dy);
        const Nodes nodes = nodesOf(first);
        ASSERT_FALSE(nodes.empty());
        EXPECT_EQ(nodes.front(), std::make_pair(0.0f, 181.0f));
        // A route of maxLegs legs has one node more than it has legs.
        EXPECT_LE(nodes.size(), size_t(KVPathFinder::maxLegs + 1));
        EXPECT_EQ(nodes.back(), std::make_pair(100.0f, 272.0f));
        EXPECT_TRUE(finder.isClear(first.get()));
        // Consecutive nodes must share a column or a row. Sharing both is accepted too, since a
        // leg cut to nothing repeats its node.
        for (size_t i = 1; i < nodes.size(); ++i)
            EXPECT_TRUE(nodes[i].first == nodes[i - 1].first || nodes[i].second == nodes[i - 1].second);
    }
}

// Routes the random player's days asked of the rules on the real camps, with the blocks
// as the game logged them: each went round in circles between two holes' blocks and a
// worker's place block bridging the gap (or along a place block's edge into its
// neighbour) until the leg limit, and was then finished straight through the blocks.
struct CampRoute {
    const char* name;
    Point start;
    Point target;
    std::vector<KVBlock> blocks;
};
void PrintTo(const CampRoute& c, std::ostream* os) { *os << c.name; }

class CampRoutes : public ::testing::TestWithParam<CampRoute> {};

TEST_P(CampRoutes, ArriveByAShortClearStaircaseOnEitherFirstAxis)
{
    const CampRoute& c = GetParam();
    KVPathFinder finder;
    appendAll(finder, c.blocks);
    // Both first axes are run because a route can settle quickly one way and run in circles the
    // other.
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
        SCOPED_TRACE(dx != 0 ? "across first" : "down first");
        const Nodes nodes = nodesOf(finder.findPath(c.start, c.target, dx, dy));
        EXPECT_EQ(nodes.back(), std::make_pair(c.target.x, c.target.y));
        // Eight nodes are at most seven legs, enough for a staircase between the rows but too few
        // for a route that goes round in circles first.
        EXPECT_LE(nodes.size(), 8u);
        EXPECT_EQ(firstCrossing(c.blocks, nodes), "");
    }
}

// Starts and targets can lie on a block's border: (484.5, 391) is the middle of the top row of the
// block at x 423, 123 wide, since 423 + 61.5 = 484.5. Halves are exact in a float, so the end
// point can still be compared exactly.
INSTANTIATE_TEST_SUITE_P(
    RandomPlayerDays, CampRoutes,
    ::testing::Values(
        CampRoute{"LEVEL3_6_seed1", {484.5, 391}, {95.5, 229},
                  {{224, 229, 123, 60}, {191, 255, 70, 25}, {345, 253, 50, 25, false}, {414, 229, 123, 60}, {381, 255, 70, 25}, {535, 253, 50, 25, false}, {233, 391, 123, 60}, {200, 417, 70, 25}, {354, 415, 50, 25, false}, {423, 391, 123, 60}, {390, 417, 70, 25}, {544, 415, 50, 25, false}, {34, 229, 123, 60}, {1, 255, 70, 25}, {155, 253, 50, 25}, {105, 100, 250, 110}, {0, 95, 120, 30}}},
        CampRoute{"LEVEL6_6_seed1", {104.5, 391}, {380, 206},
                  {{224, 229, 123, 60}, {191, 255, 70, 25}, {345, 253, 50, 25}, {414, 229, 123, 60}, {381, 255, 70, 25}, {535, 253, 50, 25, false}, {233, 391, 123, 60}, {200, 417, 70, 25, false}, {354, 415, 50, 25, false}, {423, 391, 123, 60}, {390, 417, 70, 25, false}, {544, 415, 50, 25, false}, {34, 229, 123, 60}, {1, 255, 70, 25, false}, {155, 253, 50, 25, false}, {604, 229, 123, 60}, {571, 255, 70, 25, false}, {725, 253, 50, 25, false}, {43, 391, 123, 60}, {10, 417, 70, 25, false}, {164, 415, 50, 25, false}, {105, 100, 250, 110}, {0, 95, 120, 30}}},
        CampRoute{"LEVEL7_5_seed1", {411, 255}, {281, 566},
                  {{224, 229, 123, 60}, {191, 255, 70, 25}, {345, 253, 50, 25, false}, {414, 229, 123, 60}, {381, 255, 70, 25, false}, {535, 253, 50, 25, false}, {233, 391, 123, 60}, {200, 417, 70, 25}, {354, 415, 50, 25}, {423, 391, 123, 60}, {390, 417, 70, 25}, {544, 415, 50, 25, false}, {34, 229, 123, 60}, {1, 255, 70, 25, false}, {155, 253, 50, 25, false}, {604, 229, 123, 60}, {571, 255, 70, 25}, {725, 253, 50, 25, false}, {43, 391, 123, 60}, {10, 417, 70, 25}, {164, 415, 50, 25, false}, {105, 100, 250, 110}, {0, 95, 120, 30}}},
        CampRoute{"LEVEL7_10_seed1", {285.5, 229}, {104.5, 391},
                  {{224, 229, 123, 60}, {191, 255, 70, 25}, {345, 253, 50, 25, false}, {414, 229, 123, 60}, {381, 255, 70, 25, false}, {535, 253, 50, 25, false}, {233, 391, 123, 60}, {200, 417, 70, 25, false}, {354, 415, 50, 25, false}, {423, 391, 123, 60}, {390, 417, 70, 25}, {544, 415, 50, 25, false}, {34, 229, 123, 60}, {1, 255, 70, 25}, {155, 253, 50, 25}, {604, 229, 123, 60}, {571, 255, 70, 25, false}, {725, 253, 50, 25, false}, {43, 391, 123, 60}, {10, 417, 70, 25}, {164, 415, 50, 25, false}, {613, 391, 123, 60}, {580, 417, 70, 25, false}, {734, 415, 50, 25, false}, {105, 100, 250, 110}, {0, 95, 120, 30}}},
        CampRoute{"LEVEL4_6_seed2", {350, 253}, {547, 566},
                  {{224, 229, 123, 60}, {191, 255, 70, 25}, {345, 253, 50, 25, false}, {414, 229, 123, 60}, {381, 255, 70, 25, false}, {535, 253, 50, 25, false}, {233, 391, 123, 60}, {200, 417, 70, 25}, {354, 415, 50, 25}, {423, 391, 123, 60}, {390, 417, 70, 25}, {544, 415, 50, 25, false}, {34, 229, 123, 60}, {1, 255, 70, 25, false}, {155, 253, 50, 25, false}, {604, 229, 123, 60}, {571, 255, 70, 25, false}, {725, 253, 50, 25, false}, {105, 100, 250, 110}, {0, 95, 120, 30}}},
        CampRoute{"LEVEL6_3_seed2", {484.5, 391}, {665.5, 229},
                  {{224, 229, 123, 60}, {191, 255, 70, 25, false}, {345, 253, 50, 25, false}, {414, 229, 123, 60}, {381, 255, 70, 25}, {535, 253, 50, 25}, {233, 391, 123, 60}, {200, 417, 70, 25}, {354, 415, 50, 25, false}, {423, 391, 123, 60}, {390, 417, 70, 25, false}, {544, 415, 50, 25, false}, {34, 229, 123, 60}, {1, 255, 70, 25}, {155, 253, 50, 25, false}, {604, 229, 123, 60}, {571, 255, 70, 25}, {725, 253, 50, 25, false}, {105, 100, 250, 110}, {0, 95, 120, 30}}},
        CampRoute{"LEVEL6_10_seed2", {411, 255}, {631, 566},
                  {{224, 229, 123, 60}, {191, 255, 70, 25}, {345, 253, 50, 25, false}, {414, 229, 123, 60}, {381, 255, 70, 25, false}, {535, 253, 50, 25, false}, {233, 391, 123, 60}, {200, 417, 70, 25}, {354, 415, 50, 25}, {423, 391, 123, 60}, {390, 417, 70, 25}, {544, 415, 50, 25, false}, {34, 229, 123, 60}, {1, 255, 70, 25}, {155, 253, 50, 25}, {604, 229, 123, 60}, {571, 255, 70, 25, false}, {725, 253, 50, 25, false}, {43, 391, 123, 60}, {10, 417, 70, 25}, {164, 415, 50, 25, false}, {105, 100, 250, 110}, {0, 95, 120, 30}}},
        CampRoute{"LEVEL7_10_seed2", {484.5, 391}, {285.5, 229},
                  {{224, 229, 123, 60}, {191, 255, 70, 25}, {345, 253, 50, 25}, {414, 229, 123, 60}, {381, 255, 70, 25}, {535, 253, 50, 25, false}, {233, 391, 123, 60}, {200, 417, 70, 25}, {354, 415, 50, 25, false}, {423, 391, 123, 60}, {390, 417, 70, 25}, {544, 415, 50, 25, false}, {34, 229, 123, 60}, {1, 255, 70, 25, false}, {155, 253, 50, 25, false}, {604, 229, 123, 60}, {571, 255, 70, 25, false}, {725, 253, 50, 25, false}, {43, 391, 123, 60}, {10, 417, 70, 25, false}, {164, 415, 50, 25, false}, {613, 391, 123, 60}, {580, 417, 70, 25, false}, {734, 415, 50, 25, false}, {105, 100, 250, 110}, {0, 95, 120, 30}}}),
    [](const ::testing::TestParamInfo<CampRoute>& info) { return std::string(info.param.name); });

// Random layouts: every route keeps to horizontal and vertical legs, stays within the
// leg limit and out of every block, and ends on its target exactly when a walk can get
// there at all.
TEST(KVPathFinder, RandomLayoutsArriveWhereAWayExistsWithClearAxisAlignedLegs)
{
    // The fixed seed makes a failure repeatable with the same standard library. The generator's
    // numbers are set by the C++ standard but the distributions' are not, so another library may
    // produce other layouts.
    std::mt19937 random(20261214);
    // Both ends of the range are included and the result is a whole number, so the casts to int
    // further down lose nothing.
    auto coordinate = [&random](int range) { return float(std::uniform_int_distribution<int>(0, range)(random)); };
    int unreachable = 0;
    for (int layout = 0; layout < 400; ++layout) {
        KVPathFinder finder;
        std::vector<KVBlock> blocks;
        const int count = std::uniform_int_distribution<int>(0, 8)(random);
        for (int i = 0; i < count; ++i) {
            // Adding 1 keeps widths at 1..101 and heights at 1..61, so no block is empty. Braces
            // evaluate their items from left to right, which keeps the order of the random draws
            // fixed. About one block in five is switched off.
            blocks.push_back({coordinate(350), coordinate(250), 1 + coordinate(100), 1 + coordinate(60),
                              random() % 5 != 0});
            // The finder and the vector must hold the same blocks, because firstCrossing and
            // reachable judge the route by the vector.
            finder.appendBlock(blocks.back().x, blocks.back().y, blocks.back().width, blocks.back().height,
                               blocks.back().enabled);
        }
        // Start and target are drawn without regard to the blocks, so either may fall inside one,
        // and they may coincide.
        const Point start{coordinate(400), coordinate(300)};
        const Point target{coordinate(400), coordinate(300)};
        const bool horizontal = random() % 2 == 0;
        const Nodes nodes = nodesOf(finder.findPath(start, target, horizontal ? 1 : 0, horizontal ? 0 : 1));
        // An overlong route ends the whole test, while the checks below let the run go on to later
        // layouts and report each failure with its number.
        ASSERT_LE(nodes.size(), size_t(KVPathFinder::maxLegs + 1)) << "layout " << layout;
        EXPECT_EQ(nodes.front(), std::make_pair(start.x, start.y)) << "layout " << layout;
        EXPECT_EQ(firstCrossing(blocks, nodes), "") << "layout " << layout;
        const bool way = reachable(blocks, int(start.x), int(start.y), int(target.x), int(target.y));
        unreachable += way ? 0 : 1;
        // Comparing the two answers tests both directions: stopping short although a way exists
        // fails, and so does arriving where none exists.
        EXPECT_EQ(nodes.back() == std::make_pair(target.x, target.y), way) << "layout " << layout;
    }
    EXPECT_GT(unreachable, 0); // the layouts do test walls and blocked targets
}

TEST(KVPathFinder, HoldingTheFirstNodeKeepsTheWholePath)
{
    KVPathFinder finder;
    QZ2::SmartPtr<KVNode> first = finder.findPath({0, 0}, {10, 10}, 1, 0);
    // The route is (0, 0), (10, 0), (10, 10), so two steps along the chain lead to the target
    // node.
    QZ2::SmartPtr<KVNode> last = first->next->next;
    // A count of 2 also shows that the finder keeps no reference of its own to the path it
    // returned.
    EXPECT_EQ(last->refCount(), 2); // its predecessor and this test
    // Letting go of the first node frees it, which releases the second, which in turn releases the
    // last; only the test's own reference is left.
    first.reset();
    EXPECT_EQ(last->refCount(), 1);
    EXPECT_EQ(last->x, 10.0f);
}

// A worker walking from the upper row of holes down to the wait row, as in Peru's
// camp: two rows of dig meters whose gaps do not line up, and a hole's block in the
// lower row. The plain route walks down his column across a meter of each row, his
// body over each for 111 px; the route past them changes column between the rows and
// passes each row in a gap, a shoulder grazing a meter's end at most. It arrives,
// through no block.
TEST(KVPathFinder, ARoutePastTheMetersCrossesEachRowInAGap)
{
    // The edges are left, top, right and bottom, relative to the walker's point: 32 px wide and
    // reaching 88 px up. Walking down over an upper meter, rows 295..318, he is over it from y 295
    // to 318 + 88 = 406, which gives the 111 px.
    const KVPathFinder::Area body{16, -88, 48, 0};
    const std::vector<KVPathFinder::Area> meters = {{40, 295, 215, 318}, {230, 295, 405, 318}, {420, 295, 595, 318},
                                                    {40, 455, 215, 480}, {238, 455, 414, 480}, {430, 455, 605, 480}};
    // The body is wider than the gaps, so some overlap has to be allowed: 32 px in the 15 px gap
    // between 405 and 420 leaves 17 px, which fits into 10 on either side. That puts his x at
    // 379..382, while the lower gap 414..430 needs 388..392, hence the change of column between
    // the rows.
    constexpr float kGraze = 10.0f;
    KVPathFinder finder;
    finder.appendBlock(237, 408, 123, 60, true);
    // Neither end touches a meter: at y 276 his feet are above row 295, and at y 582 his body
    // begins at row 494, below 480. Any overlap therefore comes from the way between them.
    const Point start{536, 276};
    const Point target{330, 582};
    const QZ2::SmartPtr<KVNode> plain = finder.findPath(start, target, 1, 0);
    EXPECT_GE(KVPathFinder::longestOver(plain.get(), body, meters, kGraze), 100.0f);
    const QZ2::SmartPtr<KVNode> past = finder.findPathPast(start, target, 1, 0, body, meters, kGraze);
    const kv::test::Nodes nodes = kv::test::nodesOf(past);
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes.back(), std::make_pair(target.x, target.y));
    EXPECT_EQ(firstCrossing({finder.block(0)}, nodes), "");
    // The corners are spelled out only for the failure message, where the bare overlap length
    // would not show which way the route went.
    std::string route;
    for (const auto& [x, y] : nodes)
        route += " (" + std::to_string(int(x)) + "," + std::to_string(int(y)) + ")";
    EXPECT_EQ(KVPathFinder::longestOver(past.get(), body, meters, kGraze), 0.0f) << route;
    // Nothing to pass: the plain route.
    EXPECT_EQ(kv::test::nodesOf(finder.findPathPast(start, target, 1, 0, body, {}, kGraze)), kv::test::nodesOf(plain));
}

} // namespace
