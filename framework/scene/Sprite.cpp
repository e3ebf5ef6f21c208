/*
 * Keeps a drawable node's stored state, its shape and its redraw mark in step. Many setters
 * compare the new value with the stored one and set `needsRedraw` only on a real change; changes
 * of position, size, anchor or pivot kind go through placementChanged(), which marks the transform
 * as well. Choosing an image takes its first frame, shapes the sprite to that frame and then
 * recomputes anchor and pivot, since both points are derived from the size. The anchor point is
 * the offset between the node's x and y and the shape's top-left corner, so coordinate conversions
 * add or subtract it.
 */
#include "framework/scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PolygonF.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"
#include "framework/scene/ModifierLocation.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("Sprite", &createFromNode<Sprite>);

// Takes a reference on `next` and drops the one on `held`.
template <class T>
void holdFrame(T*& held, T* next)
{
    // The new reference is taken before the old one is dropped, so passing the frame already held
    // cannot destroy it in between. Either side may be null.
    if (next)
        next->addRef();
    T* old = held;
    held = next;
    if (old)
        old->release();
}

} // namespace

// --- construction --------------------------------------------------------------------

Sprite::Sprite(const PropertyNode* node) : GameNode(node)
{
    if (node)
        readSpriteKeys(*node);
    bindScriptClass();
}

Sprite::Sprite(float px, float py, Image* newImage)
{
    x = px;
    y = py;
    // The fields are written directly, without setX() and setY(), so the transform has to be
    // marked here; at (0, 0) there is no offset to apply.
    if (px != 0.0f || py != 0.0f)
        transformDirty = true;
    setImage(newImage);
    bindScriptClass();
}

Sprite::Sprite(float px, float py, float width, float height)
{
    x = px;
    y = py;
    if (px != 0.0f || py != 0.0f)
        transformDirty = true;
    setSize(width, height);
    bindScriptClass();
}

// Defined here because the header only forward-declares Image and PolygonF; the smart pointers
// need the complete types to release them.
Sprite::~Sprite() = default;

void Sprite::bindScriptClass()
{
    setScriptClass("Sprite.lua", this, "nbx.Sprite", "nbx.GameNode", "Sprite", scriptMethods());
}

// The sprite has several bases at different addresses, so each cast adjusts the pointer. The
// caller must turn the result back into exactly the type it asked for; other records give null.
void* Sprite::queryInterface(const TypeRecord* record)
{
    // In the order the render walk asks for them.
    if (record == iClippable::staticTypeRecord())
        return static_cast<iClippable*>(this);
    if (record == iRenderable::staticTypeRecord())
        return static_cast<iRenderable*>(this);
    if (record == GraphicsSettings::staticTypeRecord())
        return static_cast<GraphicsSettings*>(this);
    return nullptr;
}

void Sprite::describe(std::string& out) const
{
    GameNode::describe(out);
    // snprintf stops at 31 characters and the ending null, so very large coordinates are cut short
    // instead of overrunning the buffer.
    char position[32];
    std::snprintf(position, sizeof position, "(%.1f, %.1f) ", x, y);
    out += position;
}

// --- node operations ---------------------------------------------------------------

namespace {

// The layout the tree's walks fetch ahead by (see GameNode::prefetchTicked).
struct FieldsBelowSprite : Sprite {
    using Sprite::Sprite;
    // A char needs no alignment, so its offset shows the first byte where a derived class can
    // place a field.
    char first;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t kSettingsAt = offsetof(Sprite, skewX) - offsetof(GraphicsSettings, skewX);
static_assert(offsetof(Sprite, needsRedraw) / 64 == kSettingsAt / 64 && offsetof(Sprite, clip) / 64 == kSettingsAt / 64,
              "the redraw flag and the clip lie in the line where the settings begin");
static_assert(offsetof(Sprite, transformDirty) / 64 == kSettingsAt / 64,
              "a moved sprite marks its redraw flag and its placement in one line");
static_assert(offsetof(FieldsBelowSprite, first) == kSettingsAt + GameNode::kSettingsSize + GameNode::kSpriteTailSize,
              "a class below the sprite keeps its fields right after the sprite's own");
#pragma GCC diagnostic pop

} // namespace

void Sprite::placementChanged()
{
    needsRedraw = true;
    transformDirty = true;
}

void Sprite::setX(float value)
{
    if (value == x)
        return;
    x = value;
    placementChanged();
}

void Sprite::setY(float value)
{
    if (value == y)
        return;
    y = value;
    placementChanged();
}

void Sprite::setVisible(bool value)
{
    if (value == visible)
        return;
    visible = value;
    // Visibility does not move the sprite, so the transform stays valid and only the redraw mark
    // is set.
    needsRedraw = true;
}

void Sprite::setObsolete(bool value)
{
    if (value == obsolete)
        return;
    obsolete = value;
    needsRedraw = true;
}

Point_t<float> Sprite::globalToLocal(float gx, float gy)
{
    Point_t<float> p = GameNode::globalToLocal(gx, gy);
    // The node's result counts from the anchor, the sprite's from the top-left corner. With the
    // anchor at (50, 20), a node result of (0, 0) becomes (50, 20). localToGlobal() subtracts the
    // same offset first.
    return Point_t<float>(p.x + anchor.point.x, p.y + anchor.point.y);
}

Point_t<float> Sprite::localToGlobal(float lx, float ly)
{
    return GameNode::localToGlobal(lx - anchor.point.x, ly - anchor.point.y);
}

void Sprite::getTransform(Matrix3x3& out)
{
    updateTransform();
    out = transform;
}

void Sprite::getInverseTransform(Matrix3x3& out)
{
    out = getInverseMatrix();
}

void Sprite::getGlobalToLocalMatrix(Matrix3x3& m, GameNode* ancestor, bool includeSelf)
{
    accumulateGlobalToLocal(m, ancestor, includeSelf);
}

void Sprite::getLocalToGlobalMatrix(Matrix3x3& m, GameNode* ancestor, bool includeSelf)
{
    accumulateLocalToGlobal(m, ancestor, includeSelf);
}

void Sprite::getBounds(BoundingBox& out, const Matrix3x3& m)
{
    if (!shape) {
        out = BoundingBox::empty();
        return;
    }
    // The polygon is transformed as a copy, because the sprite's own shape must stay in local
    // coordinates for hitTest() and the size getters.
    PolygonF copy(*shape);
    Matrix3x3 placed(m);
    if (applyTransform(placed))
        copy.transform(placed);
    const RectF& r = copy.updateBounds();
    // Width or height may be negative, so the edges are sorted: x 10 with width -4 gives left 6
    // and right 10.
    out.left = std::min(r.x, r.x + r.width);
    out.top = std::min(r.y, r.y + r.height);
    out.right = std::max(r.x, r.x + r.width);
    out.bottom = std::max(r.y, r.y + r.height);
}

bool Sprite::hitTest(float gx, float gy)
{
    if (!shape)
        return false;
    const Point_t<float> p = globalToLocal(gx, gy);
    return shape->contains(PointF(p.x, p.y));
}

// --- sprite operations ---------------------------------------------------------------

float Sprite::getLeft() const { return x - anchor.point.x; }

// Placement only, before scale, skew or rotation: y 30 with the anchor 20 down the shape gives 10.
float Sprite::getTop() const { return y - anchor.point.y; }

float Sprite::getWidth() const
{
    if (!shape)
        return 0.0f;
    return shape->updateBounds().width;
}

float Sprite::getHeight() const
{
    if (!shape)
        return 0.0f;
    return shape->updateBounds().height;
}

int Sprite::getFrameCount() const { return image ? image->frames.count : 1; }

// The other dimension is read back from the shape, so on a sprite without one setWidth(100) makes
// a shape of 100 x 0, which a later setHeight() completes.
void Sprite::setWidth(float width) { setSize(width, getHeight()); }

void Sprite::setHeight(float height) { setSize(getWidth(), height); }

void Sprite::recomputeAnchorAndPivot()
{
    const float w = getWidth(), h = getHeight();
    anchor.update(w, h);
    pivot.update(w, h);
    placementChanged();
}

void Sprite::setSize(float width, float height)
{
    // A sprite without a shape reads as 0 x 0, so asking it for that size ends here and its anchor
    // and pivot stay as they are.
    if (width == getWidth() && height == getHeight())
        return;
    // One positive dimension is enough to keep a shape; it is dropped only when neither is above
    // zero.
    if (width > 0.0f || height > 0.0f) {
        setSharedBounds(0.0f, 0.0f, width, height);
    } else {
        setShape(nullptr);
        shapeShared = true;
    }
    recomputeAnchorAndPivot();
}

void Sprite::fitShapeToFrame()
{
    if (!frame) {
        setSize(0.0f, 0.0f);
        return;
    }
    // Set directly and not through setSize(), whose equal-size check would keep a shape of another
    // outline that happens to measure the same as the frame.
    setSharedBounds(0.0f, 0.0f, float(getFrameWidth()), float(getFrameHeight()));
    recomputeAnchorAndPivot();
}

void Sprite::setImage(Image* newImage)
{
    if (newImage == image.get())
        return;
    image = newImage;
    // The frame is taken here because setFrame(0) below returns at once when the index is already
    // 0. It must also come before fitShapeToFrame(), which reads the frame's size. A null image
    // leaves no frame and so no shape.
    holdFrame(frame, image ? image->getFirstFrame() : nullptr);
    fitShapeToFrame();
    setFrame(0);
    needsRedraw = true;
}

void Sprite::setFrame(int32_t index)
{
    if (index == frameIndex)
        return;
    frameIndex = index;
    if (image) {
        // An index outside the image leaves no frame but is still remembered: with 4 frames, both
        // -1 and 4 give null. The shape keeps its size when the frame changes.
        ImageFrame* next = (index >= 0 && index < image->frames.count) ? image->frames.items[index].get() : nullptr;
        holdFrame(frame, next);
    }
    needsRedraw = true;
}

void Sprite::setAnchorKeepPosition(int32_t kind)
{
    // Copied, since setAnchor() overwrites the point. Moving x by the difference keeps getLeft()
    // the same: with x 10 and the anchor going from 0 to 50, x becomes 60 and the left edge is
    // still 60 - 50 = 10.
    const PointF before = anchor.point;
    setAnchor(kind);
    setX(getX() + anchor.point.x - before.x);
    setY(getY() + anchor.point.y - before.y);
}

void Sprite::setAnchorKeepPosition(const AnchorPoint& point)
{
    const PointF before = anchor.point;
    setAnchor(point);
    setX(getX() + anchor.point.x - before.x);
    setY(getY() + anchor.point.y - before.y);
}

namespace {

// How far the node moves so that a pivot change from b to g leaves a sprite
// turned by r where it was: (b - R b) - (g - R g).
PointF pivotShift(const PointF& b, const PointF& g, float r)
{
    // Without rotation both terms vanish and nothing moves. For a half turn with the pivot going
    // from (0, 0) to (10, 0), the x shift is 0 - (10 + 10) = -20.
    const float c = std::cos(r), s = std::sin(r);
    return PointF((b.x - (c * b.x - s * b.y)) - (g.x - (c * g.x - s * g.y)),
                  (b.y - (s * b.x + c * b.y)) - (g.y - (s * g.x + c * g.y)));
}

} // namespace

void Sprite::setPivotKeepPosition(int32_t kind)
{
    const PointF before = pivot.point;
    const float r = rotation;
    setPivot(kind);
    const PointF shift = pivotShift(before, pivot.point, r);
    setX(getX() + shift.x);
    setY(getY() + shift.y);
}

void Sprite::setPivotKeepPosition(const AnchorPoint& point)
{
    const PointF before = pivot.point;
    const float r = rotation;
    setPivot(point);
    const PointF shift = pivotShift(before, pivot.point, r);
    setX(getX() + shift.x);
    setY(getY() + shift.y);
}

void Sprite::setTooltip(const std::string& text)
{
    // An empty text is stored as a null pointer, so `tooltip` is set only when there is something
    // to show.
    if (text.empty()) {
        tooltip.reset();
        return;
    }
    tooltip = std::make_unique<UTF8String>(text);
}

void Sprite::setClipRect(float cx, float cy, float width, float height)
{
    clip = new PolygonF(RectF{cx, cy, width, height});
    needsRedraw = true;
}

ModifierLocationLine* Sprite::createMoveModifier(float tx, float ty, int32_t durationMs, const std::string& easing)
{
    // The start is the position at the time of this call. Script animations copy the points and
    // curve into a step of their own, which reads the start again when it begins. Any easing word
    // but "easeInOut" runs linearly.
    return new ModifierLocationLine(durationMs, getX(), getY(), tx, ty,
                                    easing == "easeInOut" ? easeInOutCurve : linearCurve);
}

// --- settings part -------------------------------------------------------------------

void Sprite::setColor(uint32_t value)
{
    // The comparison has to come before the call to the base, which is handed the new value to
    // store; the setters below follow the same order.
    if (value != colour)
        needsRedraw = true;
    GraphicsSettings::setColor(value);
}

void Sprite::setAlpha(int32_t value)
{
    if (value != alpha)
        needsRedraw = true;
    GraphicsSettings::setAlpha(value);
}

void Sprite::setSolidFill(bool value)
{
    if (value != solidFill)
        needsRedraw = true;
    GraphicsSettings::setSolidFill(value);
}

void Sprite::setSkewX(float value)
{
    if (value != skewX)
        needsRedraw = true;
    GraphicsSettings::setSkewX(value);
}

void Sprite::setSkewY(float value)
{
    if (value != skewY)
        needsRedraw = true;
    GraphicsSettings::setSkewY(value);
}

void Sprite::setScaleX(float value)
{
    if (value != scaleX)
        needsRedraw = true;
    GraphicsSettings::setScaleX(value);
}

void Sprite::setScaleY(float value)
{
    if (value != scaleY)
        needsRedraw = true;
    GraphicsSettings::setScaleY(value);
}

void Sprite::setRotation(float radians)
{
    if (radians != rotation)
        needsRedraw = true;
    GraphicsSettings::setRotation(radians);
}

void Sprite::setAnchor(int32_t kind)
{
    GraphicsSettings::setAnchor(kind);
    // The kind alone gives no coordinates; the point is worked out from the current size. A pivot
    // that follows the anchor is refreshed with the same size.
    anchor.update(getWidth(), getHeight());
    if (pivotFollowsAnchor)
        pivot.update(getWidth(), getHeight());
    placementChanged();
}

void Sprite::setAnchor(const AnchorPoint& point)
{
    GraphicsSettings::setAnchor(point);
    anchor.update(getWidth(), getHeight());
    if (pivotFollowsAnchor)
        pivot.update(getWidth(), getHeight());
    placementChanged();
}

void Sprite::setAnchorPoint(float px, float py)
{
    GraphicsSettings::setAnchorPoint(px, py);
    needsRedraw = true;
}

void Sprite::setPivot(int32_t kind)
{
    GraphicsSettings::setPivot(kind);
    pivot.update(getWidth(), getHeight());
    placementChanged();
}

void Sprite::setPivot(const AnchorPoint& point)
{
    GraphicsSettings::setPivot(point);
    pivot.update(getWidth(), getHeight());
    placementChanged();
}

void Sprite::setPivotPoint(float px, float py)
{
    GraphicsSettings::setPivotPoint(px, py);
    needsRedraw = true;
}

void Sprite::render(Graphics& graphics)
{
    // A change made during the draw marks the sprite again, and that mark survives for the next
    // frame.
    needsRedraw = false; // cleared first: the draw is then the last step, reached by a jump
    graphics.drawImageOf(*this, getOwnerX(), getOwnerY());
}

} // namespace QZ2
