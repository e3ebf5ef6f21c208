/*
 * Keeps the tint, placement and shape of something drawn, and works out its matrix only when one
 * is needed. The placement setters store a value and mark the cache dirty; the next query rebuilds
 * it through updateTransform, while the inverse waits for getInverseMatrix. applyTransform
 * multiplies the cached matrix and the anchor shift into the caller's matrix, and
 * getTransformedShape uses that on a copy of the shape. The frame and the shape are counted
 * references swapped through holdReference, and shapeShared decides whether setBounds may edit the
 * polygon in place.
 */
#include "framework/render/GraphicsSettings.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/core/PolygonF.h"
#include "framework/render/ImageFrame.h"

namespace QZ2 {

namespace {

constexpr float kTolerance = 0.001f;
constexpr float kTwoPi = 6.2831855f;

// A gap up to the tolerance counts as none, so a scale of 1.0005 alone does not call for a matrix.
bool differs(float a, float b)
{
    return std::fabs(a - b) > kTolerance;
}

} // namespace

// ---- AnchorPoint ----

const char* const AnchorPoint::names[10] = {"topleft",    "top",    "topright",    "left", "center",
                                            "right",      "bottomleft", "bottom", "bottomright", nullptr};

void AnchorPoint::update(float width, float height)
{
    // Kind 9 would read ys[3], past the end, so explicit and unknown kinds keep their point.
    if (kind < TopLeft || kind > BottomRight)
        return;
    const float xs[3] = {0.0f, width / 2.0f, width};
    const float ys[3] = {0.0f, height / 2.0f, height};
    // The kinds run row by row, three to a row: Right is 5, so 5 % 3 = 2 picks the full width and
    // 5 / 3 = 1 half the height. A 33 x 21 rectangle gives (33, 10.5), floored to (33, 10).
    point.x = xs[kind % 3];
    point.y = ys[kind / 3];
    if (roundDown) {
        point.x = std::floor(point.x);
        point.y = std::floor(point.y);
    }
}

bool AnchorPoint::sameAs(const AnchorPoint& other) const
{
    return kind == other.kind && (kind != Explicit || point == other.point);
}

// ---- GraphicsSettings ----

GraphicsSettings::~GraphicsSettings()
{
    // The type is spelled out because T cannot be deduced from a bare nullptr.
    holdReference<ImageFrame>(frame, nullptr);
    holdReference<PolygonF>(shape, nullptr);
}

void GraphicsSettings::reset()
{
    scaleX = scaleY = 1.0f;
    colour = 0xFFFFFF;
    alpha = 255;
    factorX = factorY = 1.0f;
    flipFlags = 0;
    blendMode = 0;
    useAlphaChannel = true;
    solidFill = false;
    holdReference<ImageFrame>(frame, nullptr);
    holdReference<PolygonF>(shape, nullptr);
    skewX = skewY = 0.0f;
    rotation = 0.0f;
    shapeShared = false;
    // TopLeft is (0, 0) at any size, so the points need no update from a frame.
    anchor.kind = pivot.kind = AnchorPoint::TopLeft;
    anchor.point = pivot.point = PointF(0, 0);
    pivotFollowsAnchor = true;
    transformDirty = true;
}

void GraphicsSettings::setFlipHorizontal(bool on)
{
    flipFlags = on ? (flipFlags | FlipHorizontal) : (flipFlags & ~uint32_t(FlipHorizontal));
}

void GraphicsSettings::setFlipVertical(bool on)
{
    flipFlags = on ? (flipFlags | FlipVertical) : (flipFlags & ~uint32_t(FlipVertical));
}

int32_t GraphicsSettings::getFrameWidth()
{
    return frame ? frame->width : 0;
}

int32_t GraphicsSettings::getFrameHeight()
{
    return frame ? frame->height : 0;
}

void GraphicsSettings::updateTransform()
{
    // The owner's position is read only while dirty, so whatever moves the owner has to set
    // transformDirty.
    if (transformDirty)
        rebuildTransform(getOwnerX(), getOwnerY());
}

void GraphicsSettings::rebuildTransform(float ownerX, float ownerY)
{
    // The angle is wrapped into one turn for the test below only: 6.2831855 becomes 0 and needs no
    // matrix, -0.5 becomes about 5.78. setTransform still gets the rotation as it was set.
    float turn = rotation;
    if (turn < 0 || turn >= kTwoPi) {
        turn = std::fmod(rotation, kTwoPi);
        if (turn < 0)
            turn += kTwoPi;
    }
    transformNeeded = std::fabs(ownerX) > kTolerance || std::fabs(ownerY) > kTolerance ||
                      std::fabs(skewX) > kTolerance || std::fabs(skewY) > kTolerance || differs(scaleX, 1.0f) ||
                      differs(scaleY, 1.0f) || turn > kTolerance;
    if (!transformNeeded) {
        transform.setIdentity();
        // The identity is its own inverse, so nothing is left for getInverseMatrix to build.
        inverseTransform.setIdentity();
        inverseDirty = false;
    } else {
        // The pivot is measured from the anchor, because applyTransform shifts points by -anchor
        // before this matrix acts on them: anchor (10, 10) and pivot (16, 10) give (6, 0).
        const float px = pivot.point.x - anchor.point.x, py = pivot.point.y - anchor.point.y;
        transform.setTransform(PointF(px, py), ownerX, ownerY, rotation, scaleX, scaleY, skewX, skewY);
        inverseDirty = true; // drawing never reads it; hit tests build it
    }
    transformDirty = false;
}

// Undoes the placement alone; the anchor shift that applyTransform adds is not part of it.
const Matrix3x3& GraphicsSettings::getInverseMatrix()
{
    // This has to run before the test, since a rebuild sets or clears inverseDirty.
    updateTransform();
    if (inverseDirty) {
        const float px = pivot.point.x - anchor.point.x, py = pivot.point.y - anchor.point.y;
        inverseTransform.setInverseTransform(PointF(px, py), getOwnerX(), getOwnerY(), rotation, scaleX, scaleY,
                                             skewX, skewY);
        inverseDirty = false;
    }
    return inverseTransform;
}

bool GraphicsSettings::isTransformed()
{
    updateTransform();
    return transformNeeded;
}

// The anchor shift is tested apart from the placement, so this can return true while isTransformed
// returns false.
bool GraphicsSettings::applyTransform(Matrix3x3& m)
{
    bool changed = false;
    if (isTransformed()) {
        m *= transform;
        changed = true;
    }
    if (std::fabs(anchor.point.x) > kTolerance || std::fabs(anchor.point.y) > kTolerance) {
        m *= Matrix3x3(1, 0, -anchor.point.x, 0, 1, -anchor.point.y, 0, 0, 1);
        changed = true;
    }
    return changed;
}

void GraphicsSettings::setSkewX(float value)
{
    if (value != skewX) {
        skewX = value;
        transformDirty = true;
    }
}

void GraphicsSettings::setSkewY(float value)
{
    if (value != skewY) {
        skewY = value;
        transformDirty = true;
    }
}

void GraphicsSettings::setScaleX(float value)
{
    if (value != scaleX) {
        scaleX = value;
        transformDirty = true;
    }
}

void GraphicsSettings::setScaleY(float value)
{
    if (value != scaleY) {
        scaleY = value;
        transformDirty = true;
    }
}

void GraphicsSettings::setScale(float value)
{
    setScaleX(value);
    setScaleY(value);
}

void GraphicsSettings::setRotation(float radians)
{
    if (radians != rotation) {
        rotation = radians;
        transformDirty = true;
    }
}

// A named kind takes its point from the frame size of this moment, so the frame must be set first;
// without one the point is (0, 0).
void GraphicsSettings::setAnchor(int32_t kind)
{
    transformDirty = true;
    anchor.kind = kind;
    anchor.update(float(getFrameWidth()), float(getFrameHeight()));
    if (pivotFollowsAnchor) {
        pivot.kind = kind;
        pivot.update(float(getFrameWidth()), float(getFrameHeight()));
    }
}

// The point is copied as given, not worked out from this object's frame.
void GraphicsSettings::setAnchor(const AnchorPoint& a)
{
    if (a.sameAs(anchor))
        return;
    transformDirty = true;
    anchor.kind = a.kind;
    anchor.point = a.point;
    anchor.roundDown = a.roundDown;
    if (pivotFollowsAnchor) {
        pivot.kind = a.kind;
        pivot.point = a.point;
        pivot.roundDown = a.roundDown;
    }
}

void GraphicsSettings::setAnchorPoint(float x, float y)
{
    if (anchor.kind == AnchorPoint::Explicit && anchor.point == PointF(x, y))
        return;
    transformDirty = true;
    anchor.kind = AnchorPoint::Explicit;
    anchor.point = PointF(x, y);
    if (pivotFollowsAnchor) {
        pivot.kind = AnchorPoint::Explicit;
        pivot.point = PointF(x, y);
    }
}

// Choosing a pivot ends the following, so later anchor changes leave it where it is.
void GraphicsSettings::setPivot(int32_t kind)
{
    transformDirty = true;
    pivot.kind = kind;
    pivot.update(float(getFrameWidth()), float(getFrameHeight()));
    pivotFollowsAnchor = false;
}

void GraphicsSettings::setPivot(const AnchorPoint& a)
{
    // A pivot that still follows the anchor goes on even when equal, because it must be detached.
    if (!pivotFollowsAnchor && a.sameAs(pivot))
        return;
    transformDirty = true;
    pivotFollowsAnchor = false;
    pivot.kind = a.kind;
    pivot.point = a.point;
    pivot.roundDown = a.roundDown;
}

void GraphicsSettings::setPivotPoint(float x, float y)
{
    if (!pivotFollowsAnchor && pivot.kind == AnchorPoint::Explicit && pivot.point == PointF(x, y))
        return;
    transformDirty = true;
    pivotFollowsAnchor = false;
    pivot.kind = AnchorPoint::Explicit;
    pivot.point = PointF(x, y);
}

void GraphicsSettings::setBounds(float x, float y, float width, float height)
{
    RectF rect;
    rect.x = x;
    rect.y = y;
    rect.width = width;
    rect.height = height;
    // Editing a shared polygon would change the bounds of its other holders too, so that one is
    // replaced.
    if (shape && !shapeShared) {
        shape->bounds = rect;
        shape->buildRectangle();
        return;
    }
    holdReference(shape, new PolygonF(rect));
    shapeShared = false;
}

void GraphicsSettings::setSharedBounds(float x, float y, float width, float height)
{
    // A small table of the rectangles made last, by their bounds' bits; a
    // polygon leaves it when another rectangle takes its slot (its holders
    // keep it). Main thread only, as every settings object.
    constexpr size_t kSlots = 64;
    static SmartPtr<PolygonF> recent[kSlots];
    const float edges[4] = {x, y, width, height};
    uint32_t bits[4];
    std::memcpy(bits, edges, sizeof(bits));
    uint32_t hash = 2166136261u;
    for (uint32_t b : bits)
        hash = (hash ^ b) * 16777619u;
    // The remainder by 64 keeps only the low six bits, so the upper half is folded in first.
    SmartPtr<PolygonF>& slot = recent[(hash ^ (hash >> 16)) % kSlots];
    const RectF* held = slot ? &slot->bounds : nullptr;
    // Different rectangles can land in one slot, so the bounds are checked as well. They are
    // compared by bits, like the hash, which makes 0.0 and -0.0 different.
    if (!held || std::memcmp(held, edges, sizeof(edges)) != 0) {
        RectF rect;
        rect.x = x;
        rect.y = y;
        rect.width = width;
        rect.height = height;
        slot = new PolygonF(rect);
    }
    holdReference(shape, slot.get());
    shapeShared = true;
}

bool GraphicsSettings::getTransformedShape(PolygonF& out)
{
    if (!shape) {
        out.points.clear();
        return false;
    }
    // The placement is applied to a copy, leaving the held polygon as it was for other holders and
    // later draws.
    out = *shape;
    Matrix3x3 m;
    if (applyTransform(m))
        out.transform(m);
    return true;
}

void GraphicsSettings::setImageFrame(ImageFrame* newFrame)
{
    // The new frame must be in place before its size is read. A null frame leaves a 0 x 0
    // rectangle, not a missing shape.
    holdReference(frame, newFrame);
    setBounds(0, 0, float(getFrameWidth()), float(getFrameHeight()));
}

void GraphicsSettings::setShape(PolygonF* polygon)
{
    holdReference(shape, polygon);
    // The caller may hold this polygon too, so a later setBounds makes a new one instead of
    // editing it.
    shapeShared = true;
}

} // namespace QZ2
