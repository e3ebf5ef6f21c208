/*
 * Keeps a polygon's points together with cached bounds, convexity and rectangle flags, and answers
 * containment, relation and clipping questions about it. Code that adds or moves points marks the
 * caches dirty, and each is recomputed when it is next asked for. For clipping, intersect filters
 * out unsuitable pairs, finds a first crossing and walks both outlines from there; nested outlines
 * are copied instead, and a walk whose result fails a check is replaced by edge-by-edge clipping.
 * New points take texture and colour from the second polygon, either along the cut edge or through
 * its triangle fan.
 */
#include "framework/core/PolygonF.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace QZ2 {

namespace {

// Cross product of (a - t) and (b - t).
float crossAround(const PointF& t, const PointF& a, const PointF& b)
{
    // Positive when t, a and b turn as a standard rectangle does with y down: t (1, 1), a (0, 0),
    // b (1, 0) gives (-1)(-1) - (-1)(0) = 1. The size is the distance of t from the line ab times
    // the length of ab.
    return (a.x - t.x) * (b.y - t.y) - (a.y - t.y) * (b.x - t.x);
}

bool hasTexture(int mask) { return (mask & AttributeMask::TEXTURE) == AttributeMask::TEXTURE; }
bool hasColor(int mask) { return (mask & AttributeMask::COLOR) == AttributeMask::COLOR; }

} // namespace

// The bounds must be set first, because buildRectangle reads the corners from them.
PolygonF::PolygonF(const RectF& rect) : bounds(rect) { buildRectangle(); }

void PolygonF::addPoint(const PolygonPointF& point)
{
    points.pushBack(point);
    markDirty();
}

void PolygonF::markDirty()
{
    boundsDirty = true;
    convexityDirty = true;
    rectangleDirty = true;
}

// An open path of n points has n - 1 edges; the max keeps an empty one at 0 instead of -1.
int PolygonF::getEdgeCount() const { return isClosed ? points.count : std::max(points.count - 1, 0); }

const RectF& PolygonF::updateBounds()
{
    if (!boundsDirty)
        return bounds;
    // Without this case the starting extremes below would end up as the bounds.
    if (points.count == 0) {
        bounds = RectF();
    } else {
        // Starting from the opposite extremes lets the first point set all four values, negative
        // coordinates included.
        float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
        for (const PolygonPointF& p : points) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        bounds = RectF{minX, minY, maxX - minX, maxY - minY};
    }
    boundsDirty = false;
    return bounds;
}

bool PolygonF::updateConvexity()
{
    if (!convexityDirty)
        return isConvex;
    isConvex = turnsOneWay(points.items, points.count);
    convexityDirty = false;
    return isConvex;
}

// Checks each corner, also those across the closing edge, and fails at the first negative cross
// product. Zero passes, so straight runs and repeated points do no harm, while an outline wound
// the other way fails.
bool PolygonF::turnsOneWay(const PolygonPointF* p, int n)
{
    if (n < 3)
        return true;
    // Each point with its two successors, wrapping without a division per step.
    for (int i = 0, i1 = 1, i2 = 2; i < n; ++i) {
        if (crossAround(p[i2], p[i], p[i1]) < 0)
            return false;
        i1 = i2;
        i2 = i2 + 1 == n ? 0 : i2 + 1;
    }
    return true;
}

bool PolygonF::findRectangle()
{
    isRectangle = false;
    if (points.count == 4) {
        const PolygonPointF* p = points.items;
        // The comparisons are exact and expect the top-left corner first, so a rectangle listed
        // from another corner or tilted by rounding takes the general paths. Zero width or height
        // still passes.
        isRectangle = p[3].x == p[0].x && p[1].y == p[0].y && p[1].x == p[2].x && p[3].y == p[2].y &&
                      p[0].x <= p[1].x && p[0].y <= p[3].y;
    }
    rectangleDirty = false;
    return isRectangle;
}

void PolygonF::buildRectangle()
{
    points.resize(4);
    // Sorts the edges so that a negative size gives the same winding: x 5 with width -10 becomes
    // x0 -5 and x1 5.
    const float x0 = std::min(bounds.x, bounds.x + bounds.width);
    const float x1 = std::max(bounds.x, bounds.x + bounds.width);
    const float y0 = std::min(bounds.y, bounds.y + bounds.height);
    const float y1 = std::max(bounds.y, bounds.y + bounds.height);
    const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        points[k].x = corners[k][0];
        points[k].y = corners[k][1];
        points[k].u = corners[k][2];
        points[k].v = corners[k][3];
    }
    // Kept as the points' own bounds: a negative size would make every point
    // fall outside them.
    bounds = RectF{x0, y0, x1 - x0, y1 - y0};
    boundsDirty = false;
    convexityDirty = false;
    rectangleDirty = false;
    isRectangle = true;
    isConvex = true;
}

bool PolygonF::contains(const PointF& point)
{
    // The bounds reject far points cheaply, and for a rectangle they are the shape itself, so the
    // edge tests are left to other outlines. Those tests include the closing edge even when
    // isClosed is false.
    if (!updateBounds().contains(point.x, point.y))
        return false;
    if (testRectangle())
        return true;
    const int n = points.count;
    for (int i = 0; i < n; ++i)
        if (sideOfLine(point, points[i], points[(i + 1) % n]) == 2)
            return false;
    return true;
}

bool PolygonF::containsAllPointsOf(const PolygonF& other) const
{
    // Tested before this polygon's own count, so an outline of two points or fewer counts as
    // contained even in an empty polygon.
    if (other.points.count <= 2)
        return true;
    const int n = points.count;
    if (n <= 2)
        return false;
    for (const PolygonPointF& p : other.points)
        for (int i = 0; i < n; ++i)
            if (sideOfLine(p, points[i], points[(i + 1) % n]) == 2)
                return false;
    return true;
}

float PolygonF::getLength() const
{
    const int n = points.count;
    float length = 0;
    // An open path stops before the closing edge. With no points the loop does not run, so the
    // remainder by n is never taken with n at 0.
    for (int i = 0; i < getEdgeCount(); ++i) {
        const PolygonPointF& a = points[i];
        const PolygonPointF& b = points[(i + 1) % n];
        length += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    }
    return length;
}

void PolygonF::transform(const Matrix3x3& m)
{
    // Must be read before the points move: transformPoints needs to know whether the outline was
    // convex in its old place.
    const bool wasConvex = updateConvexity();
    if (transformPoints(points.items, points.count, m, wasConvex)) {
        isConvex = true;
        convexityDirty = false;
    } else {
        convexityDirty = true;
    }
    rectangleDirty = true;
    boundsDirty = true;
}

bool PolygonF::transformPoints(PolygonPointF* p, int n, const Matrix3x3& m, bool wasConvex)
{
    for (int i = 0; i < n; ++i) {
        const PointF mapped = m.map(p[i].x, p[i].y);
        p[i].x = mapped.x;
        p[i].y = mapped.y;
    }
    // Only a polygon that was convex can tell a mirrored winding by losing its convexity.
    if (!wasConvex)
        return false;
    // An affine map keeps a convex outline convex, so a failure here points to a mirrored winding.
    // Negating x in the square (0,0) (1,0) (1,1) (0,1) makes its first cross product -1, and
    // reversing the points restores the sign.
    if (turnsOneWay(p, n))
        return true;
    std::reverse(p, p + n);
    // False means not known rather than not convex: transform then leaves the flag to be
    // recomputed on demand.
    return false;
}

void PolygonF::reverse()
{
    // The bounds stay valid, since the same points remain in another order.
    std::reverse(points.begin(), points.end());
    convexityDirty = true;
    rectangleDirty = true;
}

uint32_t PolygonF::modulated(uint32_t color, uint32_t argb)
{
    uint32_t result = 0;
    for (int shift : {24, 16, 8, 0}) {
        // Each channel is scaled in 256ths: 255 with a factor of 128 gives 255 * 128 >> 8 = 127.
        // Factors 254 and 255 skip this, as the shift would otherwise darken a full channel by one
        // or more.
        const uint32_t k = (argb >> shift) & 0xFF;
        uint32_t c = (color >> shift) & 0xFF;
        if (k < 254)
            c = (c * k) >> 8;
        result |= c << shift;
    }
    return result;
}

void PolygonF::modulateColor(uint32_t argb)
{
    // Only colours change below, so none of the cached results needs marking.
    if (!modulates(argb))
        return;
    for (PolygonPointF& p : points)
        p.color = modulated(p.color, argb);
}

void PolygonF::mapTextureCoordinates(bool flipV, float uOffset, float vOffset, float uScale, float vScale,
                                     bool flipU)
{
    for (PolygonPointF& p : points)
        mapTexturePoint(p, flipV, uOffset, vOffset, uScale, vScale, flipU);
}

void PolygonF::mapTexturePoint(PolygonPointF& p, bool flipV, float uOffset, float vOffset, float uScale,
                               float vScale, bool flipU)
{
    // Flipping comes before scaling, so it mirrors inside the source range and not across the
    // target one. With flipU, u 0.25, offset 0.5 and scale 0.5 give 0.5 + 0.5 * 0.75 = 0.875.
    if (flipU)
        p.u = 1 - p.u;
    if (flipV)
        p.v = 1 - p.v;
    p.u = uOffset + uScale * p.u;
    p.v = vOffset + vScale * p.v;
}

// Edges running left, or straight down, are moved sideways by their unit normal, and each corner
// takes the sum of the offsets of its two edges. The square (0,0) (10,0) (10,10) (0,10) becomes
// (0,0) (9,0) (9,9) (0,9).
void PolygonF::shiftOutlineEdges()
{
    const int n = points.count;
    if (n < 2)
        return;
    auto direction = [&](int from, int to) {
        PointF d(points[to].x - points[from].x, points[to].y - points[from].y);
        normalize(d);
        return d;
    };
    auto isShifted = [](const PointF& d) { return d.x < 0 || (std::fabs(d.x) <= floatTolerance && d.y > 0); };
    // Each edge direction is taken before its end moves, except the closing step's
    // outgoing edge, whose far end (vertex 1) has moved already.
    PointF incoming = direction(0, 1);
    for (int step = 1; step <= n; ++step) {
        const int k = step % n;
        const PointF outgoing = direction(k, (k + 1) % n);
        float dx = 0, dy = 0;
        if (isShifted(incoming)) {
            dx += -incoming.y;
            dy += incoming.x;
        }
        if (isShifted(outgoing)) {
            dx += -outgoing.y;
            dy += outgoing.x;
        }
        points[k].x += dx;
        points[k].y += dy;
        // Hands on the direction measured before this corner moved; measuring it again would use
        // the shifted start.
        incoming = outgoing;
    }
    markDirty();
}

int PolygonF::findFirstCrossing(const PolygonF& p, const PolygonF& q, int& j, int& i)
{
    const int np = p.points.count;
    const int nq = q.points.count;
    // The outer loop runs over q, so the pair returned has the lowest edge of q that is crossed.
    // Without a crossing j and i keep the caller's values.
    for (int qi = 0; qi < nq; ++qi) {
        for (int pj = 0; pj < np; ++pj) {
            if (segmentCrossing(p.points[pj], p.points[(pj + 1) % np], q.points[qi], q.points[(qi + 1) % nq],
                                nullptr) == Crossing::CROSSING) {
                j = pj;
                i = qi;
                return Crossing::CROSSING;
            }
        }
    }
    return Crossing::NONE;
}

int PolygonF::relationTo(PolygonF& other)
{
    PolygonF& a = *this;
    PolygonF& b = other;
    if (a.points.count <= 2 || b.points.count <= 2)
        return DISJOINT;
    const RectF& boundsA = a.updateBounds();
    const RectF& boundsB = b.updateBounds();
    if (!boundsB.intersects(boundsA))
        return DISJOINT;
    // With a rectangle as the container its bounds are exact, so comparing bounds settles INSIDE
    // for whatever shape a has. When both are rectangles, bounds settle the whole answer and no
    // edge is tested.
    if (b.testRectangle()) {
        if (boundsB.containsRect(boundsA))
            return INSIDE;
        if (a.testRectangle())
            return boundsA.containsRect(boundsB) ? CONTAINS : OVERLAP;
    }
    if (a.testRectangle() && boundsA.containsRect(boundsB))
        return CONTAINS;
    // Asked before the opposite case, so two outlines that each contain the other report INSIDE.
    if (b.containsAllPointsOf(a))
        return INSIDE;
    if (a.containsAllPointsOf(b))
        return CONTAINS;
    int j = 0, i = 0;
    return findFirstCrossing(b, a, j, i) == Crossing::CROSSING ? OVERLAP : DISJOINT;
}

void PolygonF::intersect(PolygonF& other, PolygonF& result, int mask)
{
    PolygonF& a = *this;
    PolygonF& b = other;
    if (a.points.count < 3 || b.points.count < 3)
        return; // no area to share
    // Two rectangles are convex by shape and skip the turn test. Any other pair needs both
    // outlines convex, or the result stays as it was.
    if (!(a.testRectangle() && b.testRectangle()) && (!a.updateConvexity() || !b.updateConvexity()))
        return;
    // Disjoint bounds share nothing, however close: the crossing test's tolerance
    // would otherwise start a walk at a near miss.
    if (!a.updateBounds().intersects(b.updateBounds()))
        return;
    int j0 = 0, i0 = 0;
    if (findFirstCrossing(a, b, j0, i0) != Crossing::CROSSING) {
        copyIntersectionOfNested(b, result, mask);
        return;
    }
    // Remembers where this call's points begin, so that a rejected walk can be cut off again
    // without touching earlier ones.
    const int before = result.points.count;
    walkOutlines(b, result, mask, j0, i0);
    if (result.points.count - before >= 3 && appendedPointsLieWithin(result, before, a, b))
        return;
    // The crossing test measures its tolerance along the edges, so an outline that
    // passes a corner by a hair can start the walk where the outlines never meet.
    // Plain clipping, edge by edge, answers those cases.
    result.points.resize(before);
    result.markDirty();
    clipByOutline(b, result, mask);
}

namespace {

// Comparing with the first point as well as the last keeps a walk that returns to its start from
// closing with a doubled corner.
void appendUnlessRepeated(PolygonF& result, const PolygonPointF& point)
{
    if (result.points.count > 0 && (pointsEqual(AttributeMask::POSITION, point, result.points.back()) ||
                                    pointsEqual(AttributeMask::POSITION, point, result.points[0])))
        return;
    result.addPoint(point);
}

// Farther than this outside an edge, a point of an intersection is wrong.
constexpr float kOutsideSlack = 0.05f;

bool liesWithin(const PolygonF& polygon, const PointF& p)
{
    const int n = polygon.points.count;
    for (int k = 0; k < n; ++k) {
        const PolygonPointF& e0 = polygon.points[k];
        const PolygonPointF& e1 = polygon.points[(k + 1) % n];
        const float length = std::hypot(e1.x - e0.x, e1.y - e0.y);
        // The cross product is distance times edge length, so scaling the slack by the length
        // avoids a division. On an edge of length 10 a point 0.04 outside gives -0.4, which is not
        // below -0.5 and passes. Zero-length edges have no side and are skipped.
        if (length > 0 && crossAround(p, e0, e1) < -kOutsideSlack * length)
            return false;
    }
    return true;
}

} // namespace

bool PolygonF::appendedPointsLieWithin(const PolygonF& result, int first, const PolygonF& a, const PolygonF& b)
{
    for (int k = first; k < result.points.count; ++k)
        if (!liesWithin(a, result.points[k]) || !liesWithin(b, result.points[k]))
            return false;
    return true;
}

// Starts with the whole of `other` and cuts it by one edge of this polygon after another, each cut
// working on what the last one left. Repeated points are dropped only at the end.
void PolygonF::clipByOutline(const PolygonF& other, PolygonF& result, int mask) const
{
    std::vector<PolygonPointF> current(other.points.begin(), other.points.end());
    std::vector<PolygonPointF> next;
    const int n = points.count;
    for (int e = 0; e < n && !current.empty(); ++e) {
        const PolygonPointF& a0 = points[e];
        const PolygonPointF& a1 = points[(e + 1) % n];
        next.clear();
        for (size_t k = 0; k < current.size(); ++k) {
            const PolygonPointF& previous = current[(k + current.size() - 1) % current.size()];
            const PolygonPointF& here = current[k];
            const float dPrevious = crossAround(previous, a0, a1);
            const float dHere = crossAround(here, a0, a1);
            // One distance is negative and the other is not, so the division below cannot be by
            // zero. With dPrevious -1 and dHere 3 the weight is 3 / 4, a point three quarters of
            // the way towards `previous`.
            if ((dPrevious >= 0) != (dHere >= 0)) {
                // The crossing, with the attributes of the edge it cuts.
                const float weight = dHere / (dHere - dPrevious); // share of `previous`
                PolygonPointF crossing(previous.x * weight + here.x * (1 - weight),
                                       previous.y * weight + here.y * (1 - weight));
                if (mask != 0)
                    interpolateOnEdge(previous, here, weight, mask, crossing);
                next.push_back(crossing);
            }
            // Comes after the crossing so that the points stay in outline order; points exactly on
            // the edge are kept.
            if (dHere >= 0)
                next.push_back(here);
        }
        current.swap(next);
    }
    for (const PolygonPointF& point : current)
        appendUnlessRepeated(result, point);
}

void PolygonF::walkOutlines(const PolygonF& other, PolygonF& result, int mask, int j0, int i0) const
{
    const PolygonF& a = *this;
    const PolygonF& b = other;
    // Walk both outlines from the first crossing, one polygon advancing at a time:
    // index 0 is this clip (a), 1 the shape (b).
    const PolygonF* polygon[2] = {&a, &b};
    int index[2] = {j0, i0};
    const int start[2] = {j0, i0};
    int advancing = 0;
    const int nb = b.points.count;
    // The limit ends a walk that never gets back to its start; intersect then judges what was
    // collected.
    for (int pass = 0; pass < 1000; ++pass) {
        const QZVector<PolygonPointF>& p = polygon[advancing]->points;
        const QZVector<PolygonPointF>& q = polygon[1 - advancing]->points;
        // These are references into index, so the steps below move the walk itself and carry over
        // to the next pass.
        int& pi = index[advancing];
        int& qi = index[1 - advancing];
        EdgeCrossing crossing;
        bool found = false;
        // Looks through one full lap of p for an edge crossing q's current edge. A lap without
        // success brings pi back to where it began.
        for (int tries = 0; tries < p.count && !found; ++tries) {
            found = segmentCrossing(p[pi], p[(pi + 1) % p.count], q[qi], q[(qi + 1) % q.count], &crossing) ==
                    Crossing::CROSSING;
            if (!found)
                pi = (pi + 1) % p.count;
        }
        if (found) {
            if (crossing.isNew) {
                PolygonPointF point(crossing.point.x, crossing.point.y);
                if (mask != 0) {
                    const int bi = index[1];
                    // Attributes come from the shape, polygon 1, so the weight must be the one on
                    // its edge: the second segment while the clip advances, the first otherwise.
                    const float weight = advancing == 0 ? crossing.weightOnSecond : crossing.weightOnFirst;
                    interpolateOnEdge(b.points[bi], b.points[(bi + 1) % nb], weight, mask, point);
                }
                appendUnlessRepeated(result, point);
            }
            advancing = 1 - advancing;
        } else {
            // Nothing cuts q's current edge, so its end point is taken as a corner of the result
            // and q moves on to the next edge.
            qi = (qi + 1) % q.count;
            PolygonPointF vertex(q[qi]);
            if (advancing == 1 && mask != 0) // a vertex of the clip lies inside the shape
                attributesAt(b, vertex, mask, vertex);
            appendUnlessRepeated(result, vertex);
        }
        // The walk is complete when the outline whose turn it is not stands on its starting edge
        // again. The indexes begin at those very values, so the first pass is exempt.
        if (pass > 0 && index[1 - advancing] == start[1 - advancing])
            break;
    }
}

// Without a crossing the outlines are nested or apart: the inner one is the
// intersection, the clip's points taking the shape's attributes.
void PolygonF::copyIntersectionOfNested(PolygonF& other, PolygonF& result, int mask)
{
    // Tried first, so for two equal outlines the clip's points are the ones copied. In the other
    // branch the shape's points already carry their own attributes, and outlines that lie apart
    // add nothing.
    if (other.containsAllPointsOf(*this)) {
        for (const PolygonPointF& point : points) {
            PolygonPointF copy(point);
            if (mask != 0)
                attributesAt(other, copy, mask, copy);
            result.addPoint(copy);
        }
    } else if (containsAllPointsOf(other)) {
        for (const PolygonPointF& point : other.points)
            result.addPoint(point);
    }
}

void PolygonF::interpolateAttributes(const PolygonF& source, int mask)
{
    for (PolygonPointF& point : points)
        attributesAt(source, point, mask, point);
}

void PolygonF::attributesAt(const PolygonF& source, const PointF& at, int mask, PolygonPointF& out)
{
    const PointF t(at.x, at.y);
    const QZVector<PolygonPointF>& s = source.points;
    // Goes through the fan triangles 0, k, k + 1, and the first one holding the point decides. A
    // source with fewer than three points has none and falls through to the defaults at the end.
    for (int k = 1; k + 1 < s.count; ++k) {
        const PolygonPointF& s0 = s[0];
        const PolygonPointF& sk = s[k];
        const PolygonPointF& sk1 = s[k + 1];
        // The tolerance lets points on a border, or a rounding error outside it, still find a
        // triangle. Weights can therefore fall slightly below 0 or above 1, which is why the
        // colours are clamped.
        if (crossAround(t, s0, sk) < -floatTolerance || crossAround(t, sk, sk1) < -floatTolerance ||
            crossAround(t, sk1, s0) < -floatTolerance)
            continue;
        const float area = crossAround(s0, sk, sk1);
        if (area == 0)
            continue; // a flat triangle has no weights
        // A corner's weight is the share of the area opposite it. In the triangle (0,0) (10,0)
        // (0,10), the point (5,0) gives 50 / 100 for each of the first two corners and leaves 0
        // for the third.
        const float w0 = crossAround(t, sk, sk1) / area;
        const float wk = crossAround(t, sk1, s0) / area;
        if (hasTexture(mask)) {
            out.u = w0 * s0.u + wk * sk.u + (1 - w0 - wk) * sk1.u;
            out.v = w0 * s0.v + wk * sk.v + (1 - w0 - wk) * sk1.v;
        }
        if (hasColor(mask)) {
            const int W0 = static_cast<int>(w0 * 256);
            const int Wk = static_cast<int>(wk * 256);
            // Taking the remainder makes the weights add up to exactly 256, so three corners of
            // one colour keep their upper channels unchanged.
            const int Wk1 = 256 - W0 - Wk;
            auto channel = [](uint32_t color, int shift) { return static_cast<int>((color >> shift) & 0xFF); };
            uint32_t color = 0;
            for (int shift : {24, 16, 8}) {
                const int c = (channel(s0.color, shift) * W0 + channel(sk.color, shift) * Wk +
                               channel(sk1.color, shift) * Wk1) / 256;
                color |= static_cast<uint32_t>(std::clamp(c, 0, 255)) << shift;
            }
            const int blue = channel(s0.color, 0) * W0 / 256 + channel(sk.color, 0) * Wk / 256 +
                             channel(sk1.color, 0) * Wk1 / 256;
            color |= static_cast<uint32_t>(std::clamp(blue, 0, 255));
            out.color = color;
        }
        return;
    }
    // The point lies in no usable triangle: it gets texture coordinate (0, 0) and opaque white, so
    // that no old attributes remain for the selected kinds.
    if (hasTexture(mask)) {
        out.u = 0;
        out.v = 0;
    }
    if (hasColor(mask))
        out.color = 0xFFFFFFFF;
}

} // namespace QZ2
