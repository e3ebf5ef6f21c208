/*
 * Checks two modifiers that move a node over time, one along a straight line and one along a
 * polygon path. Each test makes a probe node the client, feeds the modifier frame times in
 * milliseconds and reads the node's x and y back. The two differ in timing: the line shows the
 * time including the current frame, while the path shows the time reached before it, so its
 * expected positions trail by one update.
 */
#include <gtest/gtest.h>

#include "framework/core/PolygonF.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/ModifierLocation.h"
#include "framework/scene/ModifierLocationPolygonicPath.h"
#include "tests/framework/scene/SceneTestSupport.h"

namespace {

using QZ2::ModifierLocationLine;
using QZ2::SmartPtr;
using scenetest::ProbeNode;

// The eased figures follow 3t^2 - 2t^3: a quarter of the time gives 0.1875 - 0.03125 = 0.15625 of
// the way, so x is 15.625 and y is 7.8125. At half time the curve meets the straight line, so only
// the quarter row tells the two apart.
TEST(ModifierLocationLine, PositionsAtChosenTimes)
{
    // From (0, 0) to (100, 50) over 400 ms.
    const struct {
        const char* what;
        QZ2::ModifierFraction::Curve curve;
        std::vector<int> frames;
        float x, y;
        bool finished;
    } cases[] = {
        {"linear quarter", nullptr, {100}, 25.0f, 12.5f, false},
        {"linear half in two frames", QZ2::linearCurve, {100, 100}, 50.0f, 25.0f, false},
        {"eased quarter", QZ2::easeInOutCurve, {100}, 15.625f, 7.8125f, false},
        {"eased half", QZ2::easeInOutCurve, {200}, 50.0f, 25.0f, false},
        {"overshooting frame ends on the target", nullptr, {300, 300}, 100.0f, 50.0f, true},
        {"exact end", nullptr, {400}, 100.0f, 50.0f, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SmartPtr<ProbeNode> node(new ProbeNode);
        SmartPtr<ModifierLocationLine> m(new ModifierLocationLine(400, 0, 0, 100, 50, k.curve));
        m->setClient(node);
        for (int f : k.frames)
            m->update(f);
        EXPECT_FLOAT_EQ(node->x, k.x);
        EXPECT_FLOAT_EQ(node->y, k.y);
        EXPECT_EQ(m->isFinished(), k.finished);
    }
}

TEST(ModifierLocationLine, ZeroDurationAndOutsideFinishPutTheClientOnTheTarget)
{
    // A duration of 0 ends in the first update; with 1000 the end comes from finish() before any
    // time has passed. Both must leave the same state, with elapsed moved up to the full duration.
    for (int duration : {0, 1000}) {
        SmartPtr<ProbeNode> node(new ProbeNode);
        SmartPtr<ModifierLocationLine> m(new ModifierLocationLine(duration, 5, 5));
        m->targetX = -20;
        m->targetY = 30;
        m->setClient(node);
        if (duration == 0)
            m->update(16);
        else
            m->finish();
        EXPECT_TRUE(m->isFinished());
        EXPECT_FLOAT_EQ(node->x, -20.0f);
        EXPECT_FLOAT_EQ(node->y, 30.0f);
        EXPECT_FLOAT_EQ(m->fraction, 1.0f);
        EXPECT_EQ(m->elapsed, duration);
    }
}

TEST(ModifierLocationLine, AxisThatDoesNotMoveIsLeftAlone)
{
    SmartPtr<ProbeNode> node(new ProbeNode);
    // 99 lies outside the 0 to 10 the modifier would write, so a stray write to y shows.
    node->y = 99;
    SmartPtr<ModifierLocationLine> m(new ModifierLocationLine(100, 0, 0, 10, 10, nullptr));
    m->moveY = false;
    m->setClient(node);
    m->update(50);
    EXPECT_FLOAT_EQ(node->x, 5.0f);
    EXPECT_FLOAT_EQ(node->y, 99.0f);
    std::string text;
    m->describe(text);
    EXPECT_TRUE(text.ends_with("> in 100ms; ")) << text;
}

} // namespace


namespace {

using QZ2::ModifierLocationPolygonicPath;
using QZ2::PolygonF;

// The closing edge is not a point of its own: with `closed` set, the path runs from the last point
// back to the first, which is how four corners make a length of 400.
SmartPtr<PolygonF> pathOf(std::initializer_list<std::pair<float, float>> points, bool closed)
{
    SmartPtr<PolygonF> path(new PolygonF);
    for (const auto& [px, py] : points)
        path->addPoint(QZ2::PolygonPointF(px, py));
    path->isClosed = closed;
    return path;
}

struct Step {
    int frame;
    float x, y;
    bool finished;
};

// Steps build on each other, as the same modifier keeps its time from one to the next.
void run(ModifierLocationPolygonicPath* m, ProbeNode* node, const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        m->update(steps[i].frame);
        EXPECT_FLOAT_EQ(node->x, steps[i].x);
        EXPECT_FLOAT_EQ(node->y, steps[i].y);
        EXPECT_EQ(m->isFinished(), steps[i].finished);
    }
}

TEST(ModifierLocationPolygonicPath, ClosedSquareOneFrameBehind)
{
    SmartPtr<ProbeNode> node(new ProbeNode);
    // A position off the path shows whether an update wrote anything.
    node->setPosition(-1, -1);
    SmartPtr<ModifierLocationPolygonicPath> m(
        new ModifierLocationPolygonicPath(pathOf({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true), 400));
    m->setClient(node);
    EXPECT_DOUBLE_EQ(m->totalLength, 400.0);
    run(m, node, {{100, -1, -1, false}, // the first update writes nothing
                  {100, 100, 0, false},
                  {100, 100, 100, false},
                  {100, 0, 100, false},
                  {100, 0, 0, true}}); // finishes on vertex 0
}

TEST(ModifierLocationPolygonicPath, UpdatePassingTwoVerticesStopsInsideTheHoldingSegment)
{
    SmartPtr<ProbeNode> node(new ProbeNode);
    SmartPtr<ModifierLocationPolygonicPath> m(
        new ModifierLocationPolygonicPath(pathOf({{0, 0}, {10, 0}, {10, 10}, {40, 10}}, false), 500));
    m->setClient(node);
    EXPECT_DOUBLE_EQ(m->totalLength, 50.0);
    // 50 px in 500 ms is 0.1 px per ms.
    run(m, node, {{300, 0, 0, false},  // time reached 0
                  {100, 20, 10, false}, // 300 ms = 30 px: past (10,0) and (10,10), 10 px along the last edge
                  {100, 30, 10, false},
                  {100, 40, 10, true}}); // 500 ms reached: the open path's last vertex
}

TEST(ModifierLocationPolygonicPath, DegenerateSegmentsArePassedOver)
{
    SmartPtr<ProbeNode> node(new ProbeNode);
    // The doubled points add no length, so 40 px in 40 ms is 1 px per ms. After 20 ms the node
    // stands on the doubled corner (20, 0) and must leave it along the last edge.
    SmartPtr<ModifierLocationPolygonicPath> m(
        new ModifierLocationPolygonicPath(pathOf({{0, 0}, {0, 0}, {20, 0}, {20, 0}, {20, 20}}, false), 40));
    m->setClient(node);
    run(m, node, {{10, 0, 0, false}, {10, 10, 0, false}, {10, 20, 0, false}, {10, 20, 10, false},
                  {10, 20, 20, true}});
}

TEST(ModifierLocationPolygonicPath, ZeroLengthAndZeroDuration)
{
    SmartPtr<ProbeNode> node(new ProbeNode);
    node->setPosition(-1, -1);
    SmartPtr<ModifierLocationPolygonicPath> still(new ModifierLocationPolygonicPath(pathOf({{7, 8}}, false), 100));
    still->setClient(node);
    // A single point has no length to walk, so the node is placed only at the finish, in the
    // update after 100 ms were reached.
    run(still, node, {{50, -1, -1, false}, {50, -1, -1, false}, {50, 7, 8, true}});
    SmartPtr<ModifierLocationPolygonicPath> instant(
        new ModifierLocationPolygonicPath(pathOf({{0, 0}, {5, 5}}, false), 0));
    instant->setClient(node);
    run(instant, node, {{16, 5, 5, true}});
    SmartPtr<ModifierLocationPolygonicPath> empty(new ModifierLocationPolygonicPath(pathOf({}, false), 10));
    empty->setClient(node);
    run(empty, node, {{16, 5, 5, false}, {16, 5, 5, true}}); // nothing to stand on: nothing written
}

} // namespace
