/*
 * Checks the small maths helpers for drawing and hit testing: tolerant float comparison,
 * rectangles, points, polygon edges and 3x3 matrices. Most tests run a table of inputs and
 * expected answers through one or two functions, and print the input on failure so that the row
 * can be found. The edge tests build on one another: a crossing reports weights, and the
 * interpolation test shows what such a weight means for colour and texture values. No state is
 * shared between the tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/Geometry.h"
#include "framework/core/Matrix3x3.h"

namespace {

using namespace QZ2;

TEST(FloatTests, ToleranceIsOneThousandth)
{
    const struct {
        float a, b;
        bool equal;
    } cases[] = {{1.0f, 1.0f, true}, {1.0f, 1.0009f, true}, {1.0f, 1.0011f, false}, {-2.0f, -2.002f, false},
                 {0.0f, -0.0005f, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(floatEquals(c.a, c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(floatDiffers(c.a, c.b), !c.equal) << c.a << " " << c.b;
        // The zero test must use the same tolerance as the comparison, so it is fed the difference
        // of the same pair.
        EXPECT_EQ(floatIsNonZero(c.a - c.b), !c.equal) << c.a << " " << c.b;
    }
    // The sign test has no tolerance: -0.0001 is negative although floatEquals would take it for
    // 0.
    EXPECT_TRUE(floatIsNegative(-0.0001f));
    EXPECT_FALSE(floatIsNegative(0.0f));
    EXPECT_FLOAT_EQ(floatAbs(-3.5f), 3.5f);
    EXPECT_FLOAT_EQ(floatSqrt(9.0f), 3.0f);
}

// The result takes the sign of the divisor, unlike std::fmod. For -7 and 2 pi the quotient is
// floored to -2, so the answer is -7 + 12.566 = 5.566, where fmod gives -0.717.
TEST(FloatTests, FlooredModulo)
{
    const float twoPi = 6.2831853f;
    const struct {
        float a, b, result;
    } cases[] = {{7.0f, 3.0f, 1.0f}, {-1.0f, 3.0f, 2.0f}, {-7.0f, twoPi, twoPi - 0.7168147f}, {0.0f, 2.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(floatMod(c.a, c.b), c.result, 1e-5) << c.a << " mod " << c.b;
}

TEST(RectF, ContainmentAndIntersection)
{
    // The values are x, y, width and height, so this rectangle spans 10 to 40 across and 20 to 60
    // down.
    const RectF r{10, 20, 30, 40};
    EXPECT_TRUE(r.contains(10, 20));
    EXPECT_TRUE(r.contains(39.9f, 59.9f));
    EXPECT_FALSE(r.contains(40, 30)); // far edges are exclusive
    EXPECT_FALSE(r.contains(20, 60));
    EXPECT_FALSE(r.contains(9.9f, 30));

    // Rectangles that merely touch do not intersect: {0, 0, 10, 20} ends exactly where r begins. A
    // size of zero is accepted in the argument, a negative one is not. The last row overlaps r but
    // ends at 21 + 40 = 61, past 60, so it is not contained.
    const struct {
        RectF other;
        bool intersects, contains;
    } cases[] = {
        {{0, 0, 11, 21}, true, false},   {{0, 0, 10, 20}, false, false}, {{39, 59, 5, 5}, true, false},
        {{40, 20, 5, 5}, false, false},  {{10, 20, 30, 40}, true, true}, {{15, 25, 0, 0}, true, true},
        {{15, 25, -1, 5}, false, false}, {{11, 21, 29, 40}, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.intersects(c.other), c.intersects) << c.other.x << "," << c.other.y;
        EXPECT_EQ(r.containsRect(c.other), c.contains) << c.other.x << "," << c.other.y;
    }
    // As the receiver, a rectangle of zero width neither intersects nor contains, not even an
    // empty one at its own origin; the zero-size argument above was accepted.
    const RectF empty{0, 0, 0, 10};
    EXPECT_FALSE(empty.intersects(RectF{0, 0, 5, 5}));
    EXPECT_FALSE(empty.containsRect(RectF{0, 0, 0, 0}));
}

TEST(Geometry, SideOfLineAndCross)
{
    // The line runs along the x axis. Side 1 means on the line within the tolerance, 0 is positive
    // y and 2 negative y. The point (5, 0) shows that the line goes on beyond a and b.
    const PointF a(0, 0), b(1, 0);
    const struct {
        PointF p;
        int side;
    } cases[] = {{{0.5f, 0.0005f}, 1}, {{0.5f, 1}, 0}, {{0.5f, -1}, 2}, {{5, 0}, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(sideOfLine(c.p, a, b), c.side) << c.p.x << "," << c.p.y;
    // The first point is the common origin: (2, 0) x (0, 3) = 2 * 3 - 0 * 0 = 6.
    EXPECT_FLOAT_EQ(crossProduct(PointF(1, 1), PointF(3, 1), PointF(1, 4)), 6.0f);
}

TEST(Geometry, Normalize)
{
    PointF v(3, -4);
    normalize(v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, -0.8f);
    // A vector of length 0 has no direction and must stay as it is; dividing by its length would
    // give NaN.
    PointF zero(0, 0);
    normalize(zero);
    EXPECT_EQ(zero, PointF(0, 0));
}

TEST(Geometry, ClosestPointOnSegment)
{
    // The segment has length 10, and the result is scaled by it. For (-2, 3) the dot product with
    // b - a is -2 * 10 = -20. For (14, 1) it is 140, less the squared length 100, which leaves 40.
    // Between the ends, and exactly at b, the result is 0.
    const PointF a(0, 0), b(10, 0);
    const struct {
        PointF p;
        PointF closest;
        float result;
    } cases[] = {
        {{-2, 3}, {0, 0}, -20}, // before a: negative projection
        {{14, 1}, {10, 0}, 40}, // beyond b: positive distance past b, scaled by the length
        {{4, 5}, {4, 0}, 0},
        {{10, -3}, {10, 0}, 0},
    };
    for (const auto& c : cases) {
        // A start value that no row expects shows that the function really wrote the point.
        PointF out(99, 99);
        EXPECT_FLOAT_EQ(closestPointOnSegment(a, b, &out, c.p), c.result) << c.p.x;
        EXPECT_EQ(out, c.closest) << c.p.x;
    }
    // The output pointer may be null when just the distance value is wanted.
    EXPECT_FLOAT_EQ(closestPointOnSegment(a, b, nullptr, PointF(5, 5)), 0.0f);

    // A segment of length 0 answers its start instead of a NaN.
    PointF out(99, 99);
    EXPECT_FLOAT_EQ(closestPointOnSegment(PointF(3, 4), PointF(3, 4), &out, PointF(7, 9)), 0.0f);
    EXPECT_EQ(out, PointF(3, 4));
}

TEST(Geometry, PointsEqualByMask)
{
    // The mask picks what is compared: 0x03 the position, 0x04 the colour without its alpha, 0x08
    // the alpha, 0x30 the texture coordinates. Position and texture coordinates use the float
    // tolerance, colours must match exactly. A mask of 0 compares nothing, so even quite different
    // points are equal.
    const PolygonPointF base(1, 2, 0x80112233, 0.5f, 0.25f);
    const struct {
        PolygonPointF other;
        int mask;
        bool equal;
    } cases[] = {
        {{1.0005f, 2, 0, 9, 9}, 0x03, true},
        {{1.002f, 2, 0x80112233, 0.5f, 0.25f}, 0x03, false},
        {{1, 2, 0xFF112233, 0.5f, 0.25f}, 0x04, true},
        {{1, 2, 0xFF112233, 0.5f, 0.25f}, 0x08, false},
        {{1, 2, 0x80112234, 0.5f, 0.25f}, 0x04, false},
        {{1, 2, 0x80112233, 0.5009f, 0.2509f}, 0x30, true},
        {{1, 2, 0x80112233, 0.5f, 0.252f}, 0x30, false},
        {{7, 7, 0, 7, 7}, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointsEqual(c.mask, base, c.other), c.equal) << "mask " << c.mask;
}

TEST(Geometry, SegmentCrossing)
{
    const PolygonPointF b0(5, 5, 0xFF000000, 0, 0), b1(15, 5, 0xFFFFFFFF, 1, 0);
    EdgeCrossing out;
    // Entering the inner side (below y = 5) across the middle of the second edge.
    ASSERT_EQ(segmentCrossing({10, 0}, {10, 10}, b0, b1, &out), Crossing::CROSSING);
    EXPECT_FLOAT_EQ(out.point.x, 10);
    EXPECT_FLOAT_EQ(out.point.y, 5);
    EXPECT_TRUE(out.isNew);
    // Both edges are cut at their middle, so either weight is one half.
    EXPECT_FLOAT_EQ(out.weightOnSecond, 0.5f);
    EXPECT_FLOAT_EQ(out.weightOnFirst, 0.5f);

    // Leaving it is no crossing; parallel and collinear edges are told apart.
    EXPECT_EQ(segmentCrossing({10, 10}, {10, 0}, b0, b1, nullptr), Crossing::NONE);
    EXPECT_EQ(segmentCrossing({0, 1}, {9, 1}, b0, b1, nullptr), Crossing::PARALLEL);
    EXPECT_EQ(segmentCrossing({0, 5}, {3, 5}, b0, b1, nullptr), Crossing::COLLINEAR);
    // The line through x = 20 does meet y = 5, but past the second edge's end at x = 15.
    EXPECT_EQ(segmentCrossing({20, 0}, {20, 10}, b0, b1, nullptr), Crossing::NONE);

    // Through the second edge's start: that point itself, with all its attributes.
    ASSERT_EQ(segmentCrossing({5, 0}, {5, 10}, b0, b1, &out), Crossing::CROSSING);
    EXPECT_FALSE(out.isNew);
    EXPECT_EQ(out.point.color, 0xFF000000u);
    // The weight is the share of the edge's start point, so hitting b0 itself gives 1.
    EXPECT_FLOAT_EQ(out.weightOnSecond, 1.0f);
}

TEST(Geometry, InterpolateOnEdge)
{
    const PolygonPointF e0(0, 0, 0xFF0000FF, 0, 1), e1(10, 0, 0x00FF00FF, 1, 0);
    PolygonPointF out;
    // The weight 0.25 belongs to e0 and the remaining 0.75 to e1, hence u = 0.25 * 0 + 0.75 * 1.
    // Mask 0x3C asks for colour, alpha and both texture coordinates.
    interpolateOnEdge(e0, e1, 0.25f, 0x3C, out);
    EXPECT_FLOAT_EQ(out.u, 0.75f);
    EXPECT_FLOAT_EQ(out.v, 0.25f);
    // alpha 255*64/256, red 255*192/256, green 0, blue 255*64/256 + 255*192/256
    EXPECT_EQ(out.color, (63u << 24) | (191u << 16) | (63u + 191u));

    PolygonPointF untouched(1, 1, 0x12345678, 0.5f, 0.5f);
    interpolateOnEdge(e0, e1, 0.25f, 0x14, untouched); // half masks write nothing
    EXPECT_EQ(untouched.color, 0x12345678u);
    EXPECT_FLOAT_EQ(untouched.u, 0.5f);
}

TEST(Matrix3x3, ProductsAndPlacements)
{
    const Matrix3x3 id;
    EXPECT_EQ(id, Matrix3x3::identity());
    const Matrix3x3 move(1, 0, 5, 0, 1, 7, 0, 0, 1);
    const Matrix3x3 scale(2, 0, 0, 0, 3, 0, 0, 0, 1);
    // Points are multiplied from the right: (1, 1) is scaled to (2, 3) and then moved by (5, 7) to
    // (7, 10).
    const PointF p = (move * scale).map(1, 1); // scale first, then move
    EXPECT_FLOAT_EQ(p.x, 7);
    EXPECT_FLOAT_EQ(p.y, 10);
    Matrix3x3 m = move;
    EXPECT_EQ(m *= scale, move * scale);
    EXPECT_EQ(m, move * scale);

    Matrix3x3 placement, inverse;
    const PointF pivot(4, 6);
    placement.setTransform(pivot, 10, -3, 0.7f, 2.0f, 0.5f, 0.3f, 0.0f);
    // The inverse is built from the same arguments as the placement, so the two calls must be
    // given identical values for the round trip to come back to (9, -2).
    inverse.setInverseTransform(pivot, 10, -3, 0.7f, 2.0f, 0.5f, 0.3f, 0.0f);
    const PointF there = placement.map(9, -2);
    const PointF back = inverse.map(there.x, there.y);
    EXPECT_NEAR(back.x, 9, 1e-4);
    EXPECT_NEAR(back.y, -2, 1e-4);
    // The pivot itself only moves by (x, y).
    const PointF moved = placement.map(pivot.x, pivot.y);
    EXPECT_NEAR(moved.x, 14, 1e-4);
    EXPECT_NEAR(moved.y, 3, 1e-4);
}

} // namespace
