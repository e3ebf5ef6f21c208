#pragma once
// A polygon of points with colour and texture coordinates: drawn shapes, hit areas,
// clip regions and motion paths.
//
// Reference counted (create with new, hold with SmartPtr) but also copied by value
// where a shape is kept inline. The bounds, the convexity flag and the rectangle
// flag are cached: whoever moves points marks them dirty (addPoint, transform and
// reverse do), and every reader recomputes a dirty result first. Main thread only.
//
// Winding: a rectangle is listed top-left, top-right, bottom-right, bottom-left
// (y down); contains, relationTo and intersect expect convex polygons in it.
#include "framework/core/BaseObject.h"
#include "framework/core/Geometry.h"
#include "framework/core/Matrix3x3.h"
#include "framework/core/QZVector.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class PolygonF : public BaseObject {
    QZ2_OBJECT(types::PolygonF)

public:
    // How two polygons lie to each other (relationTo).
    enum Relation { INSIDE = 0, DISJOINT = 1, OVERLAP = 2, CONTAINS = 3 };

    bool boundsDirty = false;
    bool convexityDirty = false;
    bool rectangleDirty = false;
    bool isRectangle = false;
    bool isConvex = true;
    bool isClosed = true; // the last point connects back to the first
    QZVector<PolygonPointF> points{QZVector<PolygonPointF>::Reserve{8}};
    RectF bounds;

    PolygonF() = default;
    // The rectangle's four corners (negative sizes allowed).
    explicit PolygonF(const RectF& rect);
    PolygonF(const PolygonF& other) = default;
    PolygonF& operator=(const PolygonF& other) = default;
    ~PolygonF() override = default;

    // Sealed so that taking and dropping a shared shape (every drawn sprite's
    // settings copy does) is a plain count, not a call through the table.
    void addRef() final { IRefCountImpl<BaseObject>::addRef(); }
    void release() final { IRefCountImpl<BaseObject>::release(); }

    // Appends a copy of the point; marks the cached results dirty.
    void addPoint(const PolygonPointF& point);
    // Marks bounds, convexity and rectangle for recomputation.
    void markDirty();
    [[nodiscard]] int getEdgeCount() const;

    const RectF& updateBounds();
    bool updateConvexity();
    // The cached answer read inline (drawing asks for every sprite).
    bool testRectangle() { return rectangleDirty ? findRectangle() : isRectangle; }
    // Four points from `bounds`, texture coordinates (0,0) (1,0) (1,1) (0,1);
    // colours of points that already existed stay.
    void buildRectangle();

    [[nodiscard]] bool contains(const PointF& point);
    [[nodiscard]] bool containsAllPointsOf(const PolygonF& other) const;
    [[nodiscard]] float getLength() const;

    // Applies the affine part of m; a mirroring transform reverses the points so a
    // convex polygon keeps the standard winding.
    void transform(const Matrix3x3& m);
    void reverse();
    // Scales each colour channel of every point by the given colour's channel below 254.
    void modulateColor(uint32_t argb);
    void mapTextureCoordinates(bool flipV, float uOffset, float vOffset, float uScale, float vScale, bool flipU);
    // The per-point forms of the above, for callers that keep points of their own.
    // transformPoints maps the points and, when a convex outline lost its winding,
    // reverses them; true when the result is known convex.
    static bool turnsOneWay(const PolygonPointF* points, int count);
    static bool transformPoints(PolygonPointF* points, int count, const Matrix3x3& m, bool wasConvex);
    // Whether modulateColor changes anything for `argb`, and a colour it gives.
    // (A channel of 254 or 255 leaves the colour: exactly the bytes with the upper seven bits set.)
    [[nodiscard]] static bool modulates(uint32_t argb) { return (argb & 0xFEFEFEFEu) != 0xFEFEFEFEu; }
    [[nodiscard]] static uint32_t modulated(uint32_t color, uint32_t argb);
    static void mapTexturePoint(PolygonPointF& point, bool flipV, float uOffset, float vOffset, float uScale,
                                float vScale, bool flipU);
    // Moves the corners of an outline half a line outwards on its left and lower
    // edges, for line drawing.
    void shiftOutlineEdges();

    // INSIDE: this lies in other; DISJOINT (also with fewer than 3 points);
    // OVERLAP; CONTAINS: other lies in this.
    [[nodiscard]] int relationTo(PolygonF& other);
    // Appends to `result` (empty) the intersection of this clip with `other`, new
    // points taking other's attributes as `mask` selects. Both must be convex.
    void intersect(PolygonF& other, PolygonF& result, int mask);
    // Every point takes `source`'s attributes at its position (the fan rule).
    void interpolateAttributes(const PolygonF& source, int mask);

    // The attributes `source` has at `point`, by its triangle fan from point 0.
    static void attributesAt(const PolygonF& source, const PointF& at, int mask, PolygonPointF& out);
    // The first pair (edge j of p, edge i of q) where p's edge crosses q's; 3 with
    // them, or 0.
    static int findFirstCrossing(const PolygonF& p, const PolygonF& q, int& j, int& i);

private:
    bool findRectangle();
    void walkOutlines(const PolygonF& other, PolygonF& result, int mask, int j0, int i0) const;
    void copyIntersectionOfNested(PolygonF& other, PolygonF& result, int mask);
    void clipByOutline(const PolygonF& other, PolygonF& result, int mask) const;
    static bool appendedPointsLieWithin(const PolygonF& result, int first, const PolygonF& a, const PolygonF& b);
};

} // namespace QZ2
