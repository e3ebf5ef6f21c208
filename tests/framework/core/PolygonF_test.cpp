/*
 * Checks the polygon type from construction and cached bounds through transforms, clipping and
 * attribute interpolation to reference counting. Small builders make rectangles, diamonds and free
 * shapes, and expectCorners compares results point by point, so tests using it also fix the
 * starting corner and the winding. A rectangle runs from its smallest corner along growing x and
 * then growing y; a shape listed the other way round does not count as convex. Clipping is checked
 * first against hand-worked tables, then on random turned rectangles by comparing areas with a
 * separate clipper defined below, and last on near misses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/core/PolygonF.h"
#include "framework/core/Rand.h"
#include "framework/core/SmartPtr.h"

namespace {

using namespace QZ2;

struct Corner {
    float x, y;
};

PolygonF polygonOf(std::initializer_list<PolygonPointF> corners)
{
    PolygonF polygon;
    for (const PolygonPointF& p : corners)
        polygon.addPoint(p);
    return polygon;
}

// The position is the corner with the smallest x and y when the size is positive: square(5, 5, 10)
// covers 5 to 15 on both axes.
PolygonF square(float x, float y, float size) { return PolygonF(RectF{x, y, size, size}); }

// A square of the given half-diagonal turned by 45 degrees (not an axis-aligned rectangle).
PolygonF diamond(float cx, float cy, float r)
{
    // Starts at the smallest y and then goes to the largest x, the same winding as a rectangle.
    // Listed the other way round, the shape would fail updateConvexity. diamond(5, 5, 2) gives (5,
    // 3), (7, 5), (5, 7), (3, 5).
    return polygonOf({{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}});
}

void expectCorners(const PolygonF& polygon, const std::vector<Corner>& corners)
{
    // A count mismatch must end the helper here, because the loop indexes both lists with the same
    // k. The assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(polygon.points.count, static_cast<int>(corners.size()));
    for (int k = 0; k < polygon.points.count; ++k) {
        EXPECT_NEAR(polygon.points[k].x, corners[k].x, 1e-4) << "point " << k;
        EXPECT_NEAR(polygon.points[k].y, corners[k].y, 1e-4) << "point " << k;
    }
}

TEST(PolygonF, RectangleFromBounds)
{
    PolygonF r(RectF{10, 20, 30, 40});
    expectCorners(r, {{10, 20}, {40, 20}, {40, 60}, {10, 60}});
    EXPECT_TRUE(r.testRectangle());
    EXPECT_TRUE(r.updateConvexity());
    // A rectangle contains its smallest corner but not its largest one, so (10, 20) is in and (40,
    // 60) is out.
    EXPECT_TRUE(r.contains(PointF(10, 20)));
    EXPECT_FALSE(r.contains(PointF(40, 60)));
    EXPECT_FLOAT_EQ(r.points[2].u, 1);
    EXPECT_FLOAT_EQ(r.points[3].v, 1);
    EXPECT_EQ(r.points[0].color, 0xFFFFFFFFu);

    // x runs from 10 - 30 = -20 to 10, and y from 20 - 40 = -20 to 20. The points still start at
    // the smallest corner, so a negative size does not turn the winding round.
    expectCorners(PolygonF(RectF{10, 20, -30, -40}), {{-20, -20}, {10, -20}, {10, 20}, {-20, 20}});
}

// A rectangle given with a negative width or height covers the same area as its
// corners: the bounds it keeps are those of its points.
TEST(PolygonF, RectangleWithNegativeSizeKeepsTheBoundsOfItsPoints)
{
    struct Case {
        RectF rect;
        float x, y, width, height;
    };
    const Case cases[] = {
        {{10, 20, -30, -40}, -20, -20, 30, 40},
        {{10, 20, -30, 40}, -20, 20, 30, 40},
        {{10, 20, 30, -40}, 10, -20, 30, 40},
    };
    for (const Case& c : cases) {
        PolygonF p(c.rect);
        const RectF& b = p.updateBounds();
        EXPECT_FLOAT_EQ(b.x, c.x);
        EXPECT_FLOAT_EQ(b.y, c.y);
        EXPECT_FLOAT_EQ(b.width, c.width);
        EXPECT_FLOAT_EQ(b.height, c.height);
        EXPECT_TRUE(p.contains(PointF(c.x + 1, c.y + 1)));
        // Covers 5 to 15 from the smallest corner on each axis, well within the 30 by 40 area.
        // Bounds that kept the negative size would spoil both relations below.
        PolygonF inner = square(c.x + 5, c.y + 5, 10);
        // The bare values 0 and 3 stand for the results that the RelationTo table calls INSIDE and
        // CONTAINS.
        EXPECT_EQ(inner.relationTo(p), 0);
        EXPECT_EQ(p.relationTo(inner), 3);
    }
}

TEST(PolygonF, CachedResultsFollowTheirPoints)
{
    PolygonF p;
    // With no points, even a closed polygon has no closing edge, and its bounds have zero width.
    EXPECT_EQ(p.getEdgeCount(), 0);
    EXPECT_FLOAT_EQ(p.updateBounds().width, 0);
    p.addPoint({5, 1});
    p.addPoint({9, 4});
    p.addPoint({2, 7});
    // updateBounds already ran on the empty polygon, so addPoint has to mark the bounds as stale.
    // Otherwise the next call would still report a width of 0.
    EXPECT_TRUE(p.boundsDirty);
    const RectF& b = p.updateBounds();
    // The smallest x comes from the third point and the smallest y from the first, so the bounds
    // are 9 - 2 = 7 wide and 7 - 1 = 6 high.
    EXPECT_FLOAT_EQ(b.x, 2);
    EXPECT_FLOAT_EQ(b.y, 1);
    EXPECT_FLOAT_EQ(b.width, 7);
    EXPECT_FLOAT_EQ(b.height, 6);
    EXPECT_FALSE(p.testRectangle());

    PolygonF copy(p);
    EXPECT_EQ(copy.points.count, 3);
    // Reads the field without calling updateBounds first, so the copy must have taken over the
    // computed bounds along with the points.
    EXPECT_FLOAT_EQ(copy.bounds.width, 7);
    EXPECT_EQ(copy.refCount(), 0); // a copy has no holders

    // Open paths leave out the closing edge.
    PolygonF path = polygonOf({{0, 0}, {3, 4}, {3, 0}});
    EXPECT_EQ(path.getEdgeCount(), 3);
    EXPECT_FLOAT_EQ(path.getLength(), 5 + 4 + 3);
    // The flag is set directly after the closed length of 12 was measured. Both results must
    // follow it at once: the closing edge of length 3 drops out, leaving 5 + 4 = 9.
    path.isClosed = false;
    EXPECT_EQ(path.getEdgeCount(), 2);
    EXPECT_FLOAT_EQ(path.getLength(), 9);
}

TEST(PolygonF, ConvexityAndContainment)
{
    PolygonF d = diamond(0, 0, 10);
    EXPECT_TRUE(d.updateConvexity());
    EXPECT_FALSE(d.testRectangle());
    // A point is inside when |x| + |y| is at most 10: (4, 4) gives 8, (-9, 0.5) gives 9.5 and (6,
    // 6) gives 12. (5, 5) gives exactly 10, so a point on this slanted edge counts as inside.
    const struct {
        PointF p;
        bool inside;
    } cases[] = {{{0, 0}, true}, {{4, 4}, true}, {{6, 6}, false}, {{-9, 0.5f}, true}, {{5, 5}, true}};
    for (const auto& c : cases)
        EXPECT_EQ(d.contains(c.p), c.inside) << c.p.x << "," << c.p.y;

    // The point (5, 2) cuts a notch into the right side. The turn at (10, 0) goes one way and the
    // turn at (5, 2) the other, which makes the shape non-convex.
    PolygonF arrow = polygonOf({{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}});
    EXPECT_FALSE(arrow.updateConvexity());
    // The outline is still geometrically convex, but updateConvexity also demands the standard
    // winding, so reversing the points is enough to make it fail.
    PolygonF backwards = diamond(0, 0, 10);
    backwards.reverse();
    EXPECT_FALSE(backwards.updateConvexity());

    PolygonF big = square(-20, -20, 40);
    EXPECT_TRUE(big.containsAllPointsOf(d));
    EXPECT_FALSE(d.containsAllPointsOf(big));
    EXPECT_TRUE(d.containsAllPointsOf(polygonOf({{100, 100}, {200, 200}}))); // two points or fewer
}

TEST(PolygonF, RelationTo)
{
    // The relation is read from a towards b. The "near but apart" diamonds have bounds that
    // overlap between 8 and 10 on both axes, yet x + y is at most 10 in one and at least 26 in the
    // other, so comparing bounds is not enough. Two points give DISJOINT even though both lie
    // within the square.
    const struct {
        const char* name;
        PolygonF a, b;
        int relation;
    } cases[] = {
        {"inner square in outer", square(2, 2, 4), square(0, 0, 10), PolygonF::INSIDE},
        {"outer rectangle around inner", square(0, 0, 10), square(2, 2, 4), PolygonF::CONTAINS},
        {"outer square around inner diamond", square(0, 0, 10), diamond(5, 5, 2), PolygonF::CONTAINS},
        {"outer diamond around inner diamond", diamond(0, 0, 10), diamond(0, 0, 3), PolygonF::CONTAINS},
        {"inner diamond in outer diamond", diamond(0, 0, 3), diamond(0, 0, 10), PolygonF::INSIDE},
        {"overlapping rectangles", square(0, 0, 10), square(5, 5, 10), PolygonF::OVERLAP},
        {"overlapping diamonds", diamond(0, 0, 10), diamond(8, 0, 10), PolygonF::OVERLAP},
        {"far apart", square(0, 0, 10), square(50, 50, 10), PolygonF::DISJOINT},
        {"near but apart", diamond(0, 0, 10), diamond(18, 18, 10), PolygonF::DISJOINT},
        {"two points", polygonOf({{0, 0}, {5, 5}}), square(0, 0, 10), PolygonF::DISJOINT},
    };
    // Copies the entry out of the const table, so relationTo works on polygons that are not const.
    for (auto c : cases)
        EXPECT_EQ(c.a.relationTo(c.b), c.relation) << c.name;
}

TEST(PolygonF, MirroringKeepsTheWinding)
{
    PolygonF r(RectF{10, 20, 30, 40});
    // Negates x, which alone would reverse the winding. The points are therefore turned round as
    // well: the old last corner (10, 60) comes first as (-10, 60). Without that step the convexity
    // check below would fail.
    r.transform(Matrix3x3(-1, 0, 0, 0, 1, 0, 0, 0, 1));
    expectCorners(r, {{-10, 60}, {-40, 60}, {-40, 20}, {-10, 20}});
    EXPECT_TRUE(r.updateConvexity());
    EXPECT_TRUE(r.contains(PointF(-25, 40)));
    EXPECT_FALSE(r.contains(PointF(25, 40)));

    PolygonF moved(RectF{0, 0, 2, 2});
    // The matrix is given row by row, with the translation in the third column: x becomes 2x + 5
    // and y becomes 3y + 7, so (2, 2) lands on (9, 13). Nothing is mirrored, so the point order
    // stays.
    moved.transform(Matrix3x3(2, 0, 5, 0, 3, 7, 0, 0, 1));
    expectCorners(moved, {{5, 7}, {9, 7}, {9, 13}, {5, 13}});
    EXPECT_TRUE(moved.testRectangle());
    EXPECT_FLOAT_EQ(moved.updateBounds().height, 6);

    // A polygon that was not convex is not turned round.
    PolygonF arrow = polygonOf({{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}});
    arrow.transform(Matrix3x3());
    EXPECT_FLOAT_EQ(arrow.points[1].x, 10);
}

TEST(PolygonF, IntersectOverlappingSquaresInterpolatesTheShape)
{
    PolygonF clip = square(0, 0, 10);
    PolygonF shape = square(5, 5, 10);
    const uint32_t colors[] = {0xFF000000, 0xFFFF0000, 0xFFFFFFFF, 0xFF0000FF};
    for (int k = 0; k < 4; ++k)
        shape.points[k].color = colors[k];
    PolygonF result;
    // Mask 0x3C carries both colour and texture coordinates over from the shape. The result is the
    // common area, 5 to 10 on each axis.
    clip.intersect(shape, result, 0x3C);
    expectCorners(result, {{10, 5}, {10, 10}, {5, 10}, {5, 5}});
    // The shape spans 5 to 15, so u is (x - 5) / 10 and v is (y - 5) / 10. At (10, 5) that gives
    // 0.5 and 0.
    const struct {
        float u, v;
    } uv[] = {{0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(result.points[k].u, uv[k].u, 1e-5) << k;
        EXPECT_NEAR(result.points[k].v, uv[k].v, 1e-5) << k;
    }
    // Half of 0xFF is 127.5, and the fraction is dropped, giving 0x7F.
    EXPECT_EQ(result.points[0].color, 0xFF7F0000u); // halfway from black to red
    EXPECT_EQ(result.points[3].color, 0xFF000000u); // the shape's own corner
    // The result must come back with stale bounds, or updateBounds could return values that do not
    // belong to the new points.
    EXPECT_TRUE(result.boundsDirty);
    EXPECT_FLOAT_EQ(result.updateBounds().width, 5);

    // Without a mask new points keep the defaults and the clip's corner its own.
    PolygonF plain;
    clip.intersect(shape, plain, 0);
    ASSERT_EQ(plain.points.count, 4);
    EXPECT_EQ(plain.points[0].color, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(plain.points[0].u, 0);
    // (10, 10) is the clip's own corner 2, whose u is 1. With mask 0x3C the same point took 0.5
    // from the shape.
    EXPECT_FLOAT_EQ(plain.points[1].u, 1);
}

TEST(PolygonF, IntersectConvexShapes)
{
    // Corners are listed in the standard winding, from a freely chosen start. In "overlapping
    // diamonds" the facing edges meet at x = 5, and (10, 0) and (0, 0) are the tips lying inside
    // the other shape. A non-convex shape or one with fewer than three points gives an empty
    // result, even when it lies within the clip.
    const struct {
        const char* name;
        PolygonF clip, shape;
        std::vector<Corner> corners;
    } cases[] = {
        {"diamond clipped by a half plane", PolygonF(RectF{0, -20, 20, 40}), diamond(0, 0, 10),
         {{0, -10}, {10, 0}, {0, 10}}},
        {"half plane clipped by a diamond", diamond(0, 0, 10), PolygonF(RectF{0, -20, 20, 40}),
         {{0, -10}, {10, 0}, {0, 10}}},
        {"diamond clipped by a quadrant", square(0, -20, 20), diamond(0, 0, 10), {{0, -10}, {10, 0}, {0, 0}}},
        {"overlapping diamonds", diamond(0, 0, 10), diamond(10, 0, 10), {{5, -5}, {10, 0}, {5, 5}, {0, 0}}},
        {"disjoint squares", square(0, 0, 10), square(20, 0, 10), {}},
        {"disjoint diamonds", diamond(0, 0, 10), diamond(30, 30, 10), {}},
        {"clip inside the shape", square(2, 2, 4), square(0, 0, 10), {{2, 2}, {6, 2}, {6, 6}, {2, 6}}},
        {"shape inside the clip", square(0, 0, 10), diamond(5, 5, 2), {{5, 3}, {7, 5}, {5, 7}, {3, 5}}},
        {"identical squares", square(0, 0, 10), square(0, 0, 10), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"non-convex shape", square(0, 0, 10), polygonOf({{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}}), {}},
        {"too few points", square(0, 0, 10), polygonOf({{1, 1}, {5, 5}}), {}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        PolygonF result;
        c.clip.intersect(c.shape, result, 0);
        // Compare as a cycle: the walk may start at any corner.
        ASSERT_EQ(result.points.count, static_cast<int>(c.corners.size()));
        // With no expected corners, corners[0] below would be read out of range.
        if (c.corners.empty())
            continue;
        // Finds the result point that matches the first expected corner; -1 means none was found.
        // The loop condition stops the search at the first match.
        int offset = -1;
        for (int k = 0; k < result.points.count && offset < 0; ++k)
            if (floatEquals(result.points[k].x, c.corners[0].x) && floatEquals(result.points[k].y, c.corners[0].y))
                offset = k;
        ASSERT_GE(offset, 0);
        for (size_t k = 0; k < c.corners.size(); ++k) {
            // Walks on from the match and wraps at the end: with offset 2 and four points, k = 3
            // reads index 1. Since the walk goes one way only, a result in reverse winding still
            // fails.
            const PolygonPointF& p = result.points[(offset + static_cast<int>(k)) % result.points.count];
            EXPECT_NEAR(p.x, c.corners[k].x, 1e-4) << k;
            EXPECT_NEAR(p.y, c.corners[k].y, 1e-4) << k;
        }
    }
}

TEST(PolygonF, NestedClipTakesTheShapesAttributes)
{
    PolygonF clip = square(2, 2, 4);
    PolygonF shape = square(0, 0, 10);
    PolygonF result;
    // No edges cross here, so the four result points are the clip's own corners. Their attributes
    // must still come from the shape: 2 / 10 = 0.2 and 6 / 10 = 0.6, not the clip's 0 and 1.
    clip.intersect(shape, result, 0x3C);
    ASSERT_EQ(result.points.count, 4);
    EXPECT_NEAR(result.points[0].u, 0.2f, 1e-5);
    EXPECT_NEAR(result.points[0].v, 0.2f, 1e-5);
    EXPECT_NEAR(result.points[2].u, 0.6f, 1e-5);
    EXPECT_NEAR(result.points[2].v, 0.6f, 1e-5);
}

TEST(PolygonF, FanRuleAttributes)
{
    PolygonF shape = square(0, 0, 10);
    const uint32_t colors[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x00000000};
    for (int k = 0; k < 4; ++k)
        shape.points[k].color = colors[k];

    // The shape is read as a fan of triangles from corner 0: corners 0-1-2 and 0-2-3. (2.5, 7.5)
    // falls into the second with weights 0.25, 0.25 and 0.5, which gives u 0.25 and v 0.75.
    PolygonF target = polygonOf({{0, 0}, {10, 0}, {5, 5}, {2.5f, 7.5f}, {20, 20}});
    target.interpolateAttributes(shape, 0x3C);
    EXPECT_EQ(target.points[0].color, 0xFF0000FFu); // a corner keeps its colour
    EXPECT_EQ(target.points[1].color, 0xFF00FF00u);
    EXPECT_NEAR(target.points[2].u, 0.5f, 1e-5);
    EXPECT_NEAR(target.points[2].v, 0.5f, 1e-5);
    // (5, 5) lies on the first triangle's edge 0-2: half corner 0, half corner 2.
    EXPECT_EQ(target.points[2].color, 0xFF7F007Fu);
    EXPECT_NEAR(target.points[3].u, 0.25f, 1e-5);
    EXPECT_NEAR(target.points[3].v, 0.75f, 1e-5);
    // Outside every triangle: no texture coordinates, white.
    EXPECT_FLOAT_EQ(target.points[4].u, 0);
    EXPECT_EQ(target.points[4].color, 0xFFFFFFFFu);

    PolygonF colorOnly = polygonOf({{5, 5, 0x11223344, 0.9f, 0.9f}});
    // Mask 0x0C replaces the colour but leaves the point's own u of 0.9 alone, so the further bits
    // in 0x3C are what bring in the texture coordinates.
    colorOnly.interpolateAttributes(shape, 0x0C);
    EXPECT_FLOAT_EQ(colorOnly.points[0].u, 0.9f);
    EXPECT_NE(colorOnly.points[0].color, 0x11223344u);
}

TEST(PolygonF, ModulateColor)
{
    // An alpha factor of 0xFE leaves the colour as it was. The other rows fit a product divided by
    // 256 and cut off: 0xFF * 0x80 is 32640, giving 127 or 0x7F, where dividing by 255 would give
    // 0x80. A factor of 0xFF leaves its channel unchanged, since 0xFF stays 0xFF.
    const struct {
        uint32_t modulation;
        uint32_t before, after;
    } cases[] = {
        {0xFEFFFFFF, 0xFF808080, 0xFF808080},
        {0x80FFFFFF, 0xFF808080, 0x7F808080},
        {0x80FFFFFF, 0x81FFFFFF, 0x40FFFFFF},
        {0xFF00FF80, 0xFFFFFFFF, 0xFF00FF7F},
    };
    for (const auto& c : cases) {
        PolygonF p(RectF{0, 0, 1, 1});
        for (PolygonPointF& point : p.points)
            point.color = c.before;
        p.modulateColor(c.modulation);
        for (const PolygonPointF& point : p.points)
            EXPECT_EQ(point.color, c.after) << std::hex << c.modulation << " " << c.before;
    }
}

TEST(PolygonF, MapTextureCoordinates)
{
    PolygonF p(RectF{0, 0, 4, 4});
    // The first flag flips v and the last one flips u; between them come the u and v offsets, then
    // the u and v scales. The flip comes before scaling: v 0 becomes 1, then 0.25 + 1 * 0.25 =
    // 0.5.
    p.mapTextureCoordinates(true, 0.5f, 0.25f, 0.5f, 0.25f, false);
    EXPECT_FLOAT_EQ(p.points[0].u, 0.5f);  // u 0
    EXPECT_FLOAT_EQ(p.points[0].v, 0.5f);  // v 0 flipped to 1
    EXPECT_FLOAT_EQ(p.points[2].u, 1.0f);  // u 1
    EXPECT_FLOAT_EQ(p.points[2].v, 0.25f); // v 1 flipped to 0

    PolygonF q(RectF{0, 0, 4, 4});
    q.mapTextureCoordinates(false, 0, 0, 1, 1, true);
    EXPECT_FLOAT_EQ(q.points[0].u, 1);
    EXPECT_FLOAT_EQ(q.points[1].u, 0);
}

TEST(PolygonF, ShiftOutlineEdges)
{
    PolygonF r(RectF{0, 0, 10, 10});
    // The right and bottom edges move inwards by one while the left and top edges stay. (10, 10)
    // lies on both moved edges and so shifts on both axes, to (9, 9).
    r.shiftOutlineEdges();
    expectCorners(r, {{0, 0}, {9, 0}, {9, 9}, {0, 9}});

    // The closing step measures the first edge towards the already moved vertex 1.
    PolygonF t = polygonOf({{0, 0}, {0, 10}, {10, 10}});
    t.shiftOutlineEdges();
    // A moved edge with unit direction (dx, dy) shifts its end points by (-dy, dx). Vertex 0 first
    // gets (0.7071, -0.7071) from the slanted edge. The first edge is then measured from (0, 0) to
    // the moved (-1, 10), so its direction is (-1, 10) / sqrt(101) and it adds (-0.9950, -0.0995).
    expectCorners(t, {{0.70710678f - 0.99503719f, -0.70710678f - 0.09950372f},
                      {-1, 10},
                      {10.70710678f, 9.29289322f}});
}

TEST(PolygonF, HeldBySmartPointers)
{
    SmartPtr<PolygonF> held(new PolygonF(RectF{0, 0, 1, 1}));
    // The smart pointer adds the first reference, since a polygon starts with a count of 0.
    EXPECT_EQ(held->refCount(), 1);
    EXPECT_TRUE(held->isKindOf(types::PolygonF));
    EXPECT_TRUE(held->isKindOf(types::BaseObject));
    EXPECT_EQ(held->getTypeRecord()->name, "PolygonF");
}

} // namespace

namespace {

// Independent reference: Sutherland-Hodgman clipping of `subject` by the convex `clip`.
std::vector<QZ2::PointF> clipReference(const QZ2::PolygonF& clip, const QZ2::PolygonF& subject)
{
    std::vector<QZ2::PointF> out;
    for (const auto& p : subject.points)
        out.emplace_back(p.x, p.y);
    const int n = clip.points.count;
    // Cuts the remaining outline by one clip edge at a time and stops early once nothing is left.
    for (int e = 0; e < n && !out.empty(); ++e) {
        const QZ2::PointF a(clip.points[e].x, clip.points[e].y);
        const QZ2::PointF b(clip.points[(e + 1) % n].x, clip.points[(e + 1) % n].y);
        // The cross product is zero or more on the inner side of an edge in the standard winding,
        // so points on the edge are kept. For the edge (0, 0) to (10, 0), the point (5, 5) gives
        // 50. A clip with reversed winding would keep the wrong side.
        auto inside = [&](const QZ2::PointF& p) { return (a.x - p.x) * (b.y - p.y) - (a.y - p.y) * (b.x - p.x) >= 0; };
        std::vector<QZ2::PointF> in = out;
        out.clear();
        for (size_t k = 0; k < in.size(); ++k) {
            const QZ2::PointF& cur = in[k];
            // Adding the size before subtracting 1 keeps the unsigned index from wrapping below
            // zero at k = 0, where the previous point is the last one.
            const QZ2::PointF& prev = in[(k + in.size() - 1) % in.size()];
            auto crossing = [&]() {
                // d1 and d2 measure the signed distance of both points from the edge, scaled
                // alike. A crossing is asked for only when the points lie on different sides, so
                // the signs differ: -2 and 6 give t = -2 / -8 = 0.25.
                const float d1 = (b.x - a.x) * (prev.y - a.y) - (b.y - a.y) * (prev.x - a.x);
                const float d2 = (b.x - a.x) * (cur.y - a.y) - (b.y - a.y) * (cur.x - a.x);
                const float t = d1 / (d1 - d2);
                return QZ2::PointF(prev.x + t * (cur.x - prev.x), prev.y + t * (cur.y - prev.y));
            };
            if (inside(cur)) {
                // On the way in, the crossing has to be added before the point itself, or the
                // outline would fold over.
                if (!inside(prev))
                    out.push_back(crossing());
                out.push_back(cur);
            } else if (inside(prev)) {
                out.push_back(crossing());
            }
        }
    }
    return out;
}

template <class Points>
float areaOf(const Points& points, int count)
{
    // Sums the cross products of neighbouring points, which gives twice the signed area. A square
    // of side 10 at the origin sums to 200, hence 100; fabs drops the sign that depends on the
    // winding.
    float twice = 0;
    for (int k = 0; k < count; ++k) {
        const auto& p = points[k];
        const auto& q = points[(k + 1) % count];
        twice += p.x * q.y - q.x * p.y;
    }
    return std::fabs(twice) / 2;
}

// A rectangle of the given size turned by `angle` about its centre, in the standard winding.
QZ2::PolygonF turnedRect(float cx, float cy, float w, float h, float angle)
{
    QZ2::PolygonF p(QZ2::RectF{-w / 2, -h / 2, w, h});
    // The rectangle is built around the origin, so the rotation turns it about its own centre
    // before the third column moves it to (cx, cy). A rotation does not mirror, so the winding
    // stays standard, as clipReference needs.
    QZ2::Matrix3x3 m(std::cos(angle), -std::sin(angle), cx, std::sin(angle), std::cos(angle), cy, 0, 0, 1);
    p.transform(m);
    return p;
}

TEST(PolygonF, IntersectAgreesWithAnIndependentClipper)
{
    QZ2::Rand rand(99, 0);
    int overlapping = 0;
    for (int round = 0; round < 3000; ++round) {
        auto value = [&](float lo, float hi) { return rand.nextFloat(lo, hi); };
        // The clip is axis-aligned in each third round and the shape in each fifth, so 200 of the
        // 3000 rounds pair two upright rectangles and the rest involve turned ones.
        QZ2::PolygonF clip = turnedRect(value(0, 100), value(0, 100), value(5, 80), value(5, 80),
                                        round % 3 == 0 ? 0.0f : value(0, 6.28f));
        const float cx = value(0, 100), cy = value(0, 100), w = value(5, 80), h = value(5, 80);
        const float angle = round % 5 == 0 ? 0.0f : value(0, 6.28f);
        QZ2::PolygonF shape = turnedRect(cx, cy, w, h, angle);
        QZ2::PolygonF result;
        clip.intersect(shape, result, 0x3C);
        const std::vector<QZ2::PointF> expected = clipReference(clip, shape);
        const float expectedArea = expected.size() >= 3 ? areaOf(expected, static_cast<int>(expected.size())) : 0;
        const float area = result.points.count >= 3 ? areaOf(result.points, result.points.count) : 0;
        // The crossing test's tolerance may shave off a sliver below a square pixel.
        EXPECT_NEAR(area, expectedArea, 0.5f) << "round " << round;
        overlapping += expectedArea > 1;

        // The shape's texture coordinates are an affine function of the position;
        // every point of the intersection carries the shape's value at its place.
        for (const QZ2::PolygonPointF& p : result.points) {
            // Undoes the shape's translation and rotation. The local position runs from -w / 2 to
            // w / 2, so dividing by w and adding 0.5 gives the 0 to 1 range of u; v works the same
            // way with h.
            const float dx = p.x - cx, dy = p.y - cy;
            const float localX = std::cos(angle) * dx + std::sin(angle) * dy;
            const float localY = -std::sin(angle) * dx + std::cos(angle) * dy;
            EXPECT_NEAR(p.u, localX / w + 0.5f, 0.01f) << "round " << round;
            EXPECT_NEAR(p.v, localY / h + 0.5f, 0.01f) << "round " << round;
        }
    }
    // If nearly all rounds were disjoint, the area check would mostly compare zero with zero and
    // prove little.
    EXPECT_GT(overlapping, 500); // the cases are not all disjoint
}

TEST(PolygonF, NearMissesShareNothing)
{
    // The first shape's rightmost corner, x = 15.0599, ends about 0.012 before the clip's left
    // side at 15.0716. In the second, the corner (28.762, 17.2921) lies about 0.03 outside the
    // turned clip's long edge.
    const struct {
        const char* name;
        PolygonF clip, shape;
    } cases[] = {
        {"corner a hair left of the clip",
         polygonOf({{15.0716f, 24.4502f}, {36.3303f, 24.4502f}, {36.3303f, 80.2012f}, {15.0716f, 80.2012f}}),
         polygonOf({{-12.2137f, 45.5534f}, {-0.3614f, 25.6537f}, {15.0599f, 34.8386f}, {3.2076f, 54.7384f}})},
        {"corner a hair outside a turned clip",
         polygonOf({{-13.44f, 28.4085f}, {41.4263f, -10.928f}, {50.4743f, 1.6921f}, {-4.3921f, 41.0286f}}),
         polygonOf({{65.9528f, 54.4773f}, {54.6727f, 65.759f}, {17.482f, 28.5739f}, {28.762f, 17.2921f}})},
    };
    for (auto c : cases) {
        PolygonF result;
        c.clip.intersect(c.shape, result, 0x3C);
        const float area = result.points.count >= 3 ? areaOf(result.points, result.points.count) : 0;
        // Compares the area and not the point count, so a few nearly coincident points are
        // accepted as long as they enclose almost nothing.
        EXPECT_LT(area, 0.01f) << c.name;
    }
}

} // namespace
