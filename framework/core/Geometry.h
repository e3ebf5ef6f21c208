#pragma once
// Tolerant float tests, the polygon point and rectangle, and the line and edge tests
// that polygon clipping rests on. Plain values and free functions; any thread.
//
// Coordinates are float pixels with y pointing down. The tolerance is 0.001
// throughout. The cross product of u and v is u.x * v.y - u.y * v.x. Polygons keep
// the winding of a rectangle listed top-left, top-right, bottom-right, bottom-left;
// for it, an inner point p of an edge a->b gives a positive cross of (a - p) and
// (b - p): the inner side.
#include <cstdint>

#include "framework/core/Point.h"

namespace QZ2 {

inline constexpr float floatTolerance = 0.001f;

float floatAbs(float a);
float floatSqrt(float a);
bool floatEquals(float a, float b);   // |a - b| <= 0.001
bool floatDiffers(float a, float b);  // |a - b| > 0.001
bool floatIsNonZero(float a);         // |a| > 0.001
bool floatIsNegative(float a);        // a < 0
// Floored remainder a - b * floor(a / b): in [0, b) for a positive b.
float floatMod(float a, float b);

// A polygon corner: position, ARGB colour (alpha in the top byte) and texture coordinates.
class PolygonPointF : public Point_t<float> {
public:
    uint32_t color = 0xFFFFFFFF;
    float u = 0;
    float v = 0;

    PolygonPointF() = default;
    PolygonPointF(float px, float py, uint32_t pcolor = 0xFFFFFFFF, float pu = 0, float pv = 0)
        : Point_t<float>(px, py), color(pcolor), u(pu), v(pv)
    {
    }
    PolygonPointF(const PolygonPointF&) = default;
    PolygonPointF& operator=(const PolygonPointF&) = default;
    ~PolygonPointF() override = default;

    // Copies position, colour and texture coordinates.
    virtual void copyFrom(const PolygonPointF& other);
};

// Which attributes a test or an interpolation looks at. Interpolation writes texture
// coordinates only with both U and V, colours only with both RGB and ALPHA.
namespace AttributeMask {
inline constexpr int X = 0x01;
inline constexpr int Y = 0x02;
inline constexpr int RGB = 0x04;
inline constexpr int ALPHA = 0x08;
inline constexpr int U = 0x10;
inline constexpr int V = 0x20;
inline constexpr int POSITION = X | Y;
inline constexpr int COLOR = RGB | ALPHA;
inline constexpr int TEXTURE = U | V;
} // namespace AttributeMask

struct RectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    // The far edges are exclusive.
    [[nodiscard]] bool contains(float px, float py) const;
    // (Inlined everywhere: the drawing context culls every image with it.)
    [[nodiscard, gnu::always_inline]] bool intersects(float ox, float oy, float ow, float oh) const
    {
        if (width <= 0 || height <= 0 || ow < 0 || oh < 0)
            return false;
        const float dx = ox - x;
        const float dy = oy - y;
        return dx + ow > 0 && dy + oh > 0 && dx < width && dy < height;
    }
    [[nodiscard]] bool containsRect(float ox, float oy, float ow, float oh) const;
    [[nodiscard]] bool intersects(const RectF& r) const { return intersects(r.x, r.y, r.width, r.height); }
    [[nodiscard]] bool containsRect(const RectF& r) const { return containsRect(r.x, r.y, r.width, r.height); }
};

// Cross product of (b - a) and (c - a).
float crossProduct(const PointF& a, const PointF& b, const PointF& c);
// 1 on the line a->b (within 0.001), 0 on its inner side, 2 on its outer side.
int sideOfLine(const PointF& p, const PointF& a, const PointF& b);
// Scales to length 1; a zero vector stays (0, 0).
void normalize(PointF& vector);
// Closest point to p on the segment a-b, written to `out` when given. Returns the
// (negative) projection when it is a, minus the (positive) projection from b when it
// is b, and 0 inside. A segment of length 0 answers its start a.
float closestPointOnSegment(const PointF& a, const PointF& b, PointF* out, const PointF& p);
// Every attribute the mask selects is equal (positions and u, v within 0.001).
bool pointsEqual(int mask, const PolygonPointF& a, const PolygonPointF& b);

// The result of segmentCrossing: the crossing point and its weights.
struct EdgeCrossing {
    PolygonPointF point;
    float weightOnSecond = 0; // weight of the second edge's start point
    float weightOnFirst = 0;  // weight of the first edge's start point
    bool isNew = false;       // false when the point is the second edge's start itself
};

namespace Crossing {
inline constexpr int NONE = 0;
inline constexpr int PARALLEL = 1;
inline constexpr int COLLINEAR = 2;
inline constexpr int CROSSING = 3;
} // namespace Crossing

// Whether the edge a0->a1 enters the edge b0->b1's inner side across it; see Crossing.
int segmentCrossing(const PolygonPointF& a0, const PolygonPointF& a1, const PolygonPointF& b0,
                    const PolygonPointF& b1, EdgeCrossing* out);

// Sets the attributes the mask selects of `out` from the edge e0->e1, `weight` being e0's share.
void interpolateOnEdge(const PolygonPointF& e0, const PolygonPointF& e1, float weight, int mask,
                       PolygonPointF& out);

} // namespace QZ2
