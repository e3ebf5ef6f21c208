#include "game/objects/KVPathFinder.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

using Point = KVPathFinder::Point;
using Nodes = std::vector<std::pair<float, float>>;

Nodes nodesOf(const QZ2::SmartPtr<KVNode>& first)
{
    Nodes nodes;
    for (const KVNode* n = first.get(); n; n = n->next.get())
        nodes.emplace_back(n->x, n->y);
    return nodes;
}

struct RouteCase {
    const char* name;
    std::vector<KVBlock> blocks;
    Point start;
    Point target;
    int dx;
    int dy;
    Nodes expected;
};
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class Routes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routes, FollowTheRoutingRules)
{
    const RouteCase& c = GetParam();
    KVPathFinder finder;
    for (const KVBlock& b : c.blocks)
        finder.appendBlock(b.x, b.y, b.width, b.height, b.enabled);
    EXPECT_EQ(nodesOf(finder.findPath(c.start, c.target, c.dx, c.dy)), c.expected);
}

// Columns 200..239, rows 50..149.
const KVBlock narrow{200, 50, 40, 100, true};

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
        RouteCase{"ShortcutMovesTheRouteIntoAClearSideColumn", {{100, 200, 200, 20, true}}, {200, 100},
                  {200, 300}, 0, 1, {{100, 100}, {100, 300}, {200, 300}}},
        RouteCase{"LegCutToNothingAtTheTopEdge", {narrow}, {220, 50}, {220, 300}, 0, 1,
                  {{220, 50}, {220, 50}, {239, 50}, {239, 300}, {220, 300}}}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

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
    Point to = c.to;
    EXPECT_EQ(KVPathFinder::clipLeg(narrow, c.from, to), c.cut);
    EXPECT_EQ(to.x, c.clipped.x);
    EXPECT_EQ(to.y, c.clipped.y);
}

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
    KVPathFinder finder;
    EXPECT_EQ(finder.appendBlock(1, 2, 3, 4, true), 0);
    EXPECT_EQ(finder.appendBlock(5, 6, 7, 8, false), 1);
    finder.enableBlock(0, false);
    finder.enableBlock(1, true);
    finder.enableBlock(2, false);  // the count: ignored
    finder.enableBlock(-1, false); // ignored
    EXPECT_FALSE(finder.block(0).enabled);
    EXPECT_TRUE(finder.block(1).enabled);
    finder.clear();
    EXPECT_EQ(finder.blockCount(), 0);
}

TEST(KVPathFinder, BorderTestIgnoresTheExcludedBlockButNotDisabledOnes)
{
    KVPathFinder finder;
    finder.appendBlock(200, 50, 40, 100, true);
    finder.appendBlock(100, 50, 100, 100, false); // columns 100..199
    EXPECT_EQ(finder.blockOnBorderAt(-1, {200, 80}), 0);
    EXPECT_EQ(finder.blockOnBorderAt(0, {200, 80}), -1); // x 200 lies past block 1's last column
    EXPECT_EQ(finder.blockOnBorderAt(0, {199, 80}), 1);
    EXPECT_EQ(finder.blockOnBorderAt(-1, {220, 80}), -1); // inside, not on a border
    EXPECT_EQ(finder.blockOnBorderAt(-1, {239, 149}), 0);
    EXPECT_EQ(finder.blockOnBorderAt(-1, {240, 149}), -1);
}

TEST(KVPathFinder, SideColumnTestLooksAtEveryBlock)
{
    KVPathFinder finder;
    finder.appendBlock(100, 200, 200, 20, true);
    EXPECT_TRUE(finder.isSideColumnClear(finder.block(0), 100, 100));
    finder.appendBlock(80, 150, 40, 10, true); // columns 80..119 across column 100 above the block
    EXPECT_FALSE(finder.isSideColumnClear(finder.block(0), 100, 100));
    finder.enableBlock(1, false);
    EXPECT_TRUE(finder.isSideColumnClear(finder.block(0), 100, 100));
}

TEST(KVPathFinder, ATargetInsideABlockIsStillReachedWithinTheLegLimit)
{
    KVPathFinder finder;
    finder.appendBlock(200, 50, 40, 100, true);
    const Nodes nodes = nodesOf(finder.findPath({100, 100}, {220, 100}, 1, 0));
    ASSERT_GE(nodes.size(), 2u);
    EXPECT_LE(nodes.size(), size_t(KVPathFinder::maxLegs + 3));
    EXPECT_EQ(nodes.back(), std::make_pair(220.0f, 100.0f));
}

// Random layouts: every route ends on its target within the leg limit, and every leg is
// horizontal or vertical.
TEST(KVPathFinder, RandomLayoutsAlwaysArriveWithAxisAlignedLegs)
{
    std::mt19937 random(20261214);
    auto coordinate = [&random](int range) { return float(std::uniform_int_distribution<int>(0, range)(random)); };
    for (int layout = 0; layout < 500; ++layout) {
        KVPathFinder finder;
        const int count = std::uniform_int_distribution<int>(0, 8)(random);
        for (int i = 0; i < count; ++i)
            finder.appendBlock(coordinate(700), coordinate(500), 1 + coordinate(200), 1 + coordinate(120),
                               random() % 5 != 0);
        const Point start{coordinate(800), coordinate(600)};
        const Point target{coordinate(800), coordinate(600)};
        const bool horizontal = random() % 2 == 0;
        const Nodes nodes = nodesOf(finder.findPath(start, target, horizontal ? 1 : 0, horizontal ? 0 : 1));
        ASSERT_LE(nodes.size(), size_t(KVPathFinder::maxLegs + 3)) << "layout " << layout;
        EXPECT_EQ(nodes.back(), std::make_pair(target.x, target.y)) << "layout " << layout;
        for (size_t i = 1; i < nodes.size(); ++i)
            EXPECT_TRUE(nodes[i].first == nodes[i - 1].first || nodes[i].second == nodes[i - 1].second)
                << "layout " << layout << " leg " << i;
    }
}

TEST(KVPathFinder, HoldingTheFirstNodeKeepsTheWholePath)
{
    KVPathFinder finder;
    QZ2::SmartPtr<KVNode> first = finder.findPath({0, 0}, {10, 10}, 1, 0);
    QZ2::SmartPtr<KVNode> last = first->next->next;
    EXPECT_EQ(last->refCount(), 2); // its predecessor and this test
    first.reset();
    EXPECT_EQ(last->refCount(), 1);
    EXPECT_EQ(last->x, 10.0f);
}

} // namespace
