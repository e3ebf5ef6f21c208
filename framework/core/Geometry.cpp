/*
 * Implements the tolerant comparisons and the cross-product tests that tell on which side of an
 * edge a point lies and where two edges meet. segmentCrossing yields a position and two weights,
 * and interpolateOnEdge turns such a weight into the colour and texture coordinates of the new
 * point. Nothing here keeps state; results go into the caller's objects.
 */
#include "framework/core/Geometry.h"

#include <algorithm>
#include <cmath>

namespace QZ2 {

float floatAbs(float a) { return std::fabs(a); }
float floatSqrt(float a) { return std::sqrt(a); }
// A NaN operand makes both this and floatDiffers false, so they are not exact opposites.
bool floatEquals(float a, float b) { return std::fabs(a - b) <= floatTolerance; }
bool floatDiffers(float a, float b) { return std::fabs(a - b) > floatTolerance; }
bool floatIsNonZero(float a) { return std::fabs(a) > floatTolerance; }
bool floatIsNegative(float a) { return a < 0; }
// Flooring gives the result the sign of b, where std::fmod would follow a: floatMod(-1, 4) is -1 -
// 4 * -1 = 3. A b of 0 gives NaN.
float floatMod(float a, float b) { return a - b * std::floor(a / b); }

void PolygonPointF::copyFrom(const PolygonPointF& other)
{
    if (&other == this)
        return;
    x = other.x;
    y = other.y;
    color = other.color;
    u = other.u;
    v = other.v;
}

bool RectF::contains(float px, float py) const
{
    const float dx = px - x;
    const float dy = py - y;
    return dx >= 0 && dx < width && dy >= 0 && dy < height;
}

bool RectF::containsRect(float ox, float oy, float ow, float oh) const
{
    if (width <= 0 || height <= 0 || ow < 0 || oh < 0)
        return false;
    const float dx = ox - x;
    const float dy = oy - y;
    // Touching far edges count as inside, so a rectangle contains itself: x 4 with width 6 fits a
    // width of 10 starting at 0.
    return dx >= 0 && dy >= 0 && width >= ow + dx && height >= oh + dy;
}

namespace {

float cross(float ux, float uy, float vx, float vy) { return ux * vy - uy * vx; }

} // namespace

float crossProduct(const PointF& a, const PointF& b, const PointF& c)
{
    return cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
}

int sideOfLine(const PointF& p, const PointF& a, const PointF& b)
{
    // The value is the edge's length times the distance from its line. For a (0, 0), b (10, 0) and
    // p (5, 5) it is 25 + 25 = 50, the inner side.
    const float c = cross(a.x - p.x, a.y - p.y, b.x - p.x, b.y - p.y);
    if (std::fabs(c) <= floatTolerance)
        return 1;
    return c > 0 ? 0 : 2;
}

void normalize(PointF& vector)
{
    const float length = std::sqrt(vector.x * vector.x + vector.y * vector.y);
    // Without this exit a zero vector would divide 0 by 0 and become NaN.
    if (length == 0) {
        vector.x = 0;
        vector.y = 0;
        return;
    }
    vector.x /= length;
    vector.y /= length;
}

float closestPointOnSegment(const PointF& a, const PointF& b, PointF* out, const PointF& p)
{
    auto put = [&](const PointF& point) {
        if (out && out != &point) {
            out->x = point.x;
            out->y = point.y;
        }
    };
    // t1 and t2 are distances along the segment times its length. With a (0, 0) and b (10, 0), p
    // (13, 4) has t2 = -30, so the answer is b and 30; p (4, 3) has t1 = 40 and t2 = 60, a share
    // of 0.4 and the point (4, 0).
    const float t1 = (b.x - a.x) * (p.x - a.x) + (b.y - a.y) * (p.y - a.y);
    if (t1 < 0) {
        put(a);
        return t1;
    }
    const float t2 = (p.x - b.x) * (a.x - b.x) + (p.y - b.y) * (a.y - b.y);
    if (t2 < 0) {
        put(b);
        return -t2;
    }
    // t1 + t2 is the squared length: a point segment has no direction to project on.
    if (t1 + t2 <= 0) {
        put(a);
        return 0;
    }
    const float share = t1 / (t1 + t2);
    put(PointF(a.x + (b.x - a.x) * share, a.y + (b.y - a.y) * share));
    return 0;
}

bool pointsEqual(int mask, const PolygonPointF& a, const PolygonPointF& b)
{
    using namespace AttributeMask;
    if ((mask & X) && std::fabs(a.x - b.x) > floatTolerance)
        return false;
    if ((mask & Y) && std::fabs(a.y - b.y) > floatTolerance)
        return false;
    if ((mask & U) && std::fabs(a.u - b.u) > floatTolerance)
        return false;
    if ((mask & V) && !floatEquals(a.v, b.v))
        return false;
    if ((mask & RGB) && (a.color & 0xFFFFFF) != (b.color & 0xFFFFFF))
        return false;
    if ((mask & ALPHA) && (a.color >> 24) != (b.color >> 24))
        return false;
    return true;
}

int segmentCrossing(const PolygonPointF& a0, const PolygonPointF& a1, const PolygonPointF& b0,
                    const PolygonPointF& b1, EdgeCrossing* out)
{
    const float dAx = a1.x - a0.x, dAy = a1.y - a0.y;
    const float dBx = b1.x - b0.x, dBy = b1.y - b0.y;
    const float wx = b0.x - a0.x, wy = b0.y - a0.y;
    const float den = dBx * dAy - dBy * dAx;
    const float l = dAx * wy - dAy * wx;
    const float m = dBx * wy - dBy * wx;
    // den is the cross product of the two directions: near 0 when they are parallel or an edge has
    // no length, and then unfit to divide by.
    if (std::fabs(den) <= floatTolerance) {
        if (std::fabs(l) > floatTolerance || std::fabs(m) > floatTolerance)
            return Crossing::PARALLEL;
        return Crossing::COLLINEAR;
    }
    const float s = l / den; // along the second edge
    const float t = m / den; // along the first edge
    // The end of each edge is excluded, so a crossing at a corner shared by two edges belongs to
    // the edge that starts there.
    if (s < -floatTolerance || s >= 1 || t < -floatTolerance || t >= 1)
        return Crossing::NONE;
    // With a1 on the outer side, the first edge leaves instead of entering. From (5, -5) to (5, 5)
    // across (0, 0)->(10, 0), s and t are 0.5 and the edge passes; the reverse direction stops
    // here.
    if (cross(b0.x - a1.x, b0.y - a1.y, b1.x - a1.x, b1.y - a1.y) < 0)
        return Crossing::NONE;
    if (out) {
        if (std::fabs(s) <= floatTolerance) {
            out->point.copyFrom(b0);
            out->weightOnSecond = 1;
            out->isNew = false;
        } else {
            // Only the position is computed; colour and texture coordinates hold the constructor's
            // defaults until they are interpolated.
            out->point = PolygonPointF(b0.x + s * dBx, b0.y + s * dBy);
            out->weightOnSecond = 1 - s;
            out->isNew = true;
        }
        out->weightOnFirst = 1 - t;
    }
    return Crossing::CROSSING;
}

void interpolateOnEdge(const PolygonPointF& e0, const PolygonPointF& e1, float weight, int mask,
                       PolygonPointF& out)
{
    using namespace AttributeMask;
    if ((mask & TEXTURE) == TEXTURE) {
        out.u = weight * e0.u + (1 - weight) * e1.u;
        out.v = weight * e0.v + (1 - weight) * e1.v;
    }
    if ((mask & COLOR) == COLOR) {
        // Weights count in 256ths, and the clamp keeps 256 - w0 from wrapping below 0. At weight
        // 0.5 a red of 255 against 0 gives 255 * 128 / 256 = 127.
        const uint32_t w0 = static_cast<uint32_t>(std::clamp(static_cast<int>(weight * 256), 0, 256));
        const uint32_t w1 = 256 - w0;
        uint32_t color = 0;
        for (int shift : {24, 16, 8}) {
            const uint32_t c0 = (e0.color >> shift) & 0xFF;
            const uint32_t c1 = (e1.color >> shift) & 0xFF;
            color |= (((c0 * w0 + c1 * w1) / 256) & 0xFF) << shift;
        }
        const uint32_t b0 = e0.color & 0xFF;
        const uint32_t b1 = e1.color & 0xFF;
        color |= ((b0 * w0) / 256 + ((b1 * w1) >> 8)) & 0xFF;
        out.color = color;
    }
}

} // namespace QZ2
