#pragma once
// The render state a sprite carries and the drawing context takes over before
// each draw: the image frame, the shape (normally the frame's rectangle), colour
// and alpha, flips, blend mode, alpha-channel and solid-fill switches, and the
// placement: skew, scale, rotation about a pivot, and an anchor that ties the
// shape to the owner's position. The placement's matrix is cached and rebuilt
// only after a change; its inverse only when asked for.
//
// An interface part: a sprite embeds one and answers it to queryInterface; the
// drawing context embeds one as its current state. The owner's position comes
// from getOwnerX/getOwnerY (0 here). Holds one reference on its frame and one on
// its shape. Main thread only.
//
// Kept with the drawing context (which derives from it) rather than with the
// scene graph, because the scene graph builds on the renderer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/core/BaseObject.h"
#include "framework/core/Point.h"
#include "framework/core/PolygonF.h"
#include "framework/core/TypeRecords.h"
#include "framework/render/ImageFrame.h"
#include "framework/render/Matrix3x3.h"

namespace QZ2 {

// A point of a rectangle named by one of nine kinds, or an explicit point (kind 9).
class AnchorPoint {
public:
    enum Kind : int {
        TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight, Explicit
    };
    // "topleft" ... "bottomright", null-terminated; a name's index is its kind.
    static const char* const names[10];

    virtual const TypeRecord* getTypeRecord() const { return &types::AnchorPoint; }
    virtual ~AnchorPoint() = default;

    // Named kinds take their point of a width x height rectangle (floored with
    // roundDown); the explicit kind keeps its point.
    void update(float width, float height);
    // Same kind and, for the explicit kind, the same point.
    [[nodiscard]] bool sameAs(const AnchorPoint& other) const;

    int kind = TopLeft;
    PointF point;
    bool roundDown = true;
};

class GraphicsSettings : public Interface {
    QZ2_INTERFACE(types::GraphicsSettings)
public:
    enum FlipFlags : uint32_t { FlipHorizontal = 1, FlipVertical = 2 };

    GraphicsSettings() = default;
    GraphicsSettings(const GraphicsSettings&) = delete;
    GraphicsSettings& operator=(const GraphicsSettings&) = delete;
    ~GraphicsSettings() override;

    virtual void copyFrom(const GraphicsSettings& other) { copySettings(other); }
    virtual void reset();
    virtual void setColor(uint32_t rgb) { colour = rgb; }
    virtual void setAlpha(int32_t value) { alpha = value; }
    virtual void setFactorX(float value) { factorX = value; }
    virtual void setFactorY(float value) { factorY = value; }
    virtual void setFlipHorizontal(bool on);
    virtual void setFlipVertical(bool on);
    virtual void setBlendMode(int32_t mode) { blendMode = mode; }
    virtual void setUseAlphaChannel(bool on) { useAlphaChannel = on; }
    virtual void setSolidFill(bool on) { solidFill = on; }
    virtual ImageFrame* getImageFrame() { return frame; }
    virtual int32_t getFrameWidth();
    virtual int32_t getFrameHeight();
    // Rebuilds the cached placement when dirty (its inverse waits for getInverseMatrix).
    virtual void updateTransform();
    virtual bool isTransformed();
    // m = m x placement, then m x T(-anchor); true when m changed.
    virtual bool applyTransform(Matrix3x3& m);
    virtual float getOwnerX() const { return 0.0f; }
    virtual float getOwnerY() const { return 0.0f; }
    virtual void setSkewX(float value);
    virtual void setSkewY(float value);
    virtual void setScaleX(float value);
    virtual void setScaleY(float value);
    virtual void setScale(float value);
    virtual void setRotation(float radians);
    virtual void setAnchor(int32_t kind);
    virtual void setAnchor(const AnchorPoint& anchorPoint);
    virtual void setAnchorPoint(float x, float y);
    virtual void setPivot(int32_t kind);
    virtual void setPivot(const AnchorPoint& pivotPoint);
    virtual void setPivotPoint(float x, float y);
    virtual bool isPivotFollowingAnchor() { return pivotFollowsAnchor; }
    virtual void setPivotFollowsAnchor(bool on) { pivotFollowsAnchor = on; }

    // The inverse of the placement, built when first asked for after a change.
    const Matrix3x3& getInverseMatrix();
    // updateTransform for an owner known to stand at (ownerX, ownerY): callers
    // that know the position skip the owner's virtual lookups.
    void updateTransformAt(float ownerX, float ownerY)
    {
        if (transformDirty)
            rebuildTransform(ownerX, ownerY);
    }
    // The shape becomes that rectangle: changed in place when owned, else a new polygon.
    void setBounds(float x, float y, float width, float height);
    // The shape becomes that rectangle, one polygon shared by every settings
    // object of the same bounds (never changed in place): the many sprites of
    // one picture then read one shape per frame instead of one each.
    void setSharedBounds(float x, float y, float width, float height);
    // `out` = the shape placed by applyTransform; false (and empty) without a shape.
    bool getTransformedShape(PolygonF& out);
    // Holds `frame` (releasing the one before) and makes the shape its rectangle.
    void setImageFrame(ImageFrame* newFrame);
    // Holds `polygon` as a shared shape (releasing the one before).
    void setShape(PolygonF* polygon);

    // What a draw reads first, then the anchor, pivot and matrices; the
    // inverse, rarely asked for, last. The flags lead, so that a moved owner
    // marks the placement in the settings' first line.
    bool transformNeeded = false;
    bool transformDirty = true;
    bool pivotFollowsAnchor = true;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;
    uint32_t colour = 0xFFFFFF;
    int32_t alpha = 255;
    float factorX = 1.0f;
    float factorY = 1.0f;
    uint32_t flipFlags = 0;
    int32_t blendMode = 0;
    bool useAlphaChannel = true;
    bool solidFill = false;
    bool shapeShared = true;
    bool inverseDirty = false;
    ImageFrame* frame = nullptr; // one reference held
    PolygonF* shape = nullptr;   // one reference held
    AnchorPoint anchor;
    AnchorPoint pivot;
    Matrix3x3 transform;
    Matrix3x3 inverseTransform; // valid while inverseDirty is false

protected:
    // copyFrom's own work, for overrides that add to it without a second call.
    inline void copySettings(const GraphicsSettings& other);

private:
    void rebuildTransform(float ownerX, float ownerY);
};

// The settings' plain runs, copied as blocks: skewX to rotation (five floats)
// and colour to solidFill (six 32-bit values and two flags). The class is not
// standard-layout (interfaces, virtual anchors), so offsetof is a compiler
// extension here; GCC and Clang lay out these plain members in order.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline constexpr std::size_t kSettingsPlacementBytes =
    offsetof(GraphicsSettings, rotation) + sizeof(float) - offsetof(GraphicsSettings, skewX);
inline constexpr std::size_t kSettingsTintBytes =
    offsetof(GraphicsSettings, solidFill) + sizeof(bool) - offsetof(GraphicsSettings, colour);
static_assert(kSettingsPlacementBytes == 5 * sizeof(float), "skewX .. rotation must lie side by side");
static_assert(offsetof(GraphicsSettings, alpha) == offsetof(GraphicsSettings, colour) + 4 &&
                  offsetof(GraphicsSettings, factorX) == offsetof(GraphicsSettings, colour) + 8 &&
                  offsetof(GraphicsSettings, factorY) == offsetof(GraphicsSettings, colour) + 12 &&
                  offsetof(GraphicsSettings, flipFlags) == offsetof(GraphicsSettings, colour) + 16 &&
                  offsetof(GraphicsSettings, blendMode) == offsetof(GraphicsSettings, colour) + 20 &&
                  offsetof(GraphicsSettings, useAlphaChannel) == offsetof(GraphicsSettings, colour) + 24 &&
                  kSettingsTintBytes == 26,
              "colour .. solidFill must lie side by side");
#pragma GCC diagnostic pop

// Takes `object` into a slot that holds one reference (the same object is left alone).
template <class T>
inline void holdReference(T*& slot, T* object)
{
    if (object == slot)
        return;
    if (object)
        object->addRef();
    T* old = slot;
    slot = object;
    if (old)
        old->release();
}

inline void GraphicsSettings::copySettings(const GraphicsSettings& other)
{
    // The plain runs of fields go over as blocks (their layout is checked above);
    // the references come last, so that only they reach the releasing calls.
    std::memcpy(&colour, &other.colour, kSettingsTintBytes);
    std::memcpy(&skewX, &other.skewX, kSettingsPlacementBytes);
    if (&other != this) {
        anchor.kind = other.anchor.kind;
        anchor.point.x = other.anchor.point.x;
        anchor.point.y = other.anchor.point.y;
        anchor.roundDown = other.anchor.roundDown;
        pivot.kind = other.pivot.kind;
        pivot.point.x = other.pivot.point.x;
        pivot.point.y = other.pivot.point.y;
        pivot.roundDown = other.pivot.roundDown;
    }
    transformDirty = true;
    pivotFollowsAnchor = other.pivotFollowsAnchor;
    shapeShared = true;
    holdReference(frame, other.frame);
    holdReference(shape, other.shape);
}

} // namespace QZ2
