#pragma once
// The drawable node from which every visible object derives: labels, panels,
// dialogs, scenes, buttons, sliders and the game's objects.
//
// A sprite is a GameNode with a GraphicsSettings part (its image frame, shape and
// placement), an image whose frames it shows one at a time, an optional clip
// rectangle for itself and its children, a tooltip text and a command text. The
// node's x and y are where the shape's anchor point sits in the parent's
// coordinates; the sprite's own coordinates start at the shape's top-left corner.
// `needsRedraw` is set by everything that changes the picture and cleared by render.
//
// Ownership: holds one reference on its image and on its clip polygon; owns its
// tooltip text. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/core/UTF8String.h"
#include "framework/render/GraphicsSettings.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/iClippable.h"
#include "framework/scene/iRenderable.h"

struct lua_State;

namespace QZ2 {

class Image;
class ModifierLocationLine;
class PolygonF;

// The sprite fields that each frame's step and draw read, a base of their own so
// that they share a cache line with the interface parts and the settings' start.
struct SpriteFrameState {
    bool needsRedraw = true;
    SmartPtr<PolygonF> clip;
};

// (The settings part comes last among the bases, so that a class below the
// sprite finds its own fields a short way after the settings.)
class Sprite : public GameNode, public iRenderable, public iClippable, public SpriteFrameState, public GraphicsSettings {
    QZ2_OBJECT(types::Sprite)
public:
    // The node part, the settings' defaults, then the sprite keys of the node; a
    // null node reads nothing.
    explicit Sprite(const PropertyNode* node);
    // An unnamed sprite at (x, y) showing the image's first frame.
    Sprite(float x, float y, Image* image);
    // An unnamed sprite at (x, y) without an image, shaped width x height.
    Sprite(float x, float y, float width, float height);
    ~Sprite() override;

    void* queryInterface(const TypeRecord* record) override;
    using BaseObject::queryInterface;
    void describe(std::string& out) const override;
    using BaseObject::describe;

    // --- node operations -------------------------------------------------------
    // Final: the position is the node's own, so reading it (as each draw does)
    // needs no call through the table.
    float getX() const final { return x; }
    float getY() const final { return y; }
    void setX(float value) override;
    void setY(float value) override;
    Point_t<float> globalToLocal(float gx, float gy) override;
    void getInverseTransform(Matrix3x3& out) override;
    Point_t<float> localToGlobal(float lx, float ly) override;
    void getTransform(Matrix3x3& out) override;
    void getBounds(BoundingBox& out, const Matrix3x3& m) override;
    bool hitTest(float gx, float gy) override;
    void setObsolete(bool value) override;
    void setVisible(bool value) override;

    // --- sprite operations -----------------------------------------------------
    virtual float getLeft() const;
    virtual float getTop() const;
    virtual void setWidth(float width);
    virtual void setHeight(float height);
    virtual void setSize(float width, float height);
    virtual void setFrame(int32_t index);
    virtual void setAnchorKeepPosition(int32_t kind);
    virtual void setAnchorKeepPosition(const AnchorPoint& point);
    virtual void setPivotKeepPosition(int32_t kind);
    virtual void setPivotKeepPosition(const AnchorPoint& point);
    virtual void setTooltip(const std::string& text);
    virtual Image* getImage() const { return image.get(); }
    virtual void setImage(Image* newImage);
    virtual void getGlobalToLocalMatrix(Matrix3x3& m, GameNode* ancestor, bool includeSelf);
    virtual void getLocalToGlobalMatrix(Matrix3x3& m, GameNode* ancestor, bool includeSelf);
    // Turns the animation table on top of the script stack into modifiers hung
    // into the animation tree for this sprite; answers the last one made, or
    // null when the table holds no animation key. Raises script argument errors.
    virtual Modifier* createAnimation(lua_State* script, int32_t durationMs);
    // A line mover from the current position to (x, y); "easeInOut" eases it.
    // No client is set.
    virtual ModifierLocationLine* createMoveModifier(float x, float y, int32_t durationMs, const std::string& easing);

    // Makes `sprite` the modifier's client and hangs the modifier under the
    // current script animation (or after the open group's last modifier).
    // Answers the modifier, or null when there is nowhere to hang it (the
    // modifier is then discarded).
    static Modifier* attachScriptAnimation(int32_t durationMs, Sprite* sprite, Modifier* modifier);
    // The native methods of "nbx.Sprite", ended by a null name.
    static const luaL_Reg* scriptMethods();

    [[nodiscard]] float getWidth() const;
    [[nodiscard]] float getHeight() const;
    // The number of frames of the image; 1 without an image.
    [[nodiscard]] int getFrameCount() const;
    [[nodiscard]] int32_t getFrameIndex() const { return frameIndex; }
    void setClipRect(float x, float y, float width, float height);

    // --- settings part -----------------------------------------------------------
    void setColor(uint32_t value) override;
    void setAlpha(int32_t value) override;
    void setSolidFill(bool value) override;
    void setSkewX(float value) override;
    void setSkewY(float value) override;
    void setScaleX(float value) override;
    void setScaleY(float value) override;
    void setRotation(float radians) override;
    float getOwnerX() const override { return getX(); }
    float getOwnerY() const override { return getY(); }
    void setAnchor(int32_t kind) override;
    void setAnchor(const AnchorPoint& point) override;
    void setAnchorPoint(float px, float py) override;
    void setPivot(int32_t kind) override;
    void setPivot(const AnchorPoint& point) override;
    void setPivotPoint(float px, float py) override;

    // --- interface parts ---------------------------------------------------------
    void render(Graphics& graphics) override;
    // Final, as the walk reads `clip` through clipHolder.
    PolygonF* getClipObject() final { return clip.get(); }
    SmartPtr<PolygonF>* clipHolder() final { return &clip; }

    int32_t frameIndex = 0;
    std::unique_ptr<UTF8String> tooltip;
    SmartPtr<Image> image;
    std::string command;

private:
    void bindScriptClass();
    void readSpriteKeys(const PropertyNode& node);
    void readFrameTime(const PropertyNode& node);
    void fitShapeToFrame();
    void recomputeAnchorAndPivot();
    void placementChanged();
};

} // namespace QZ2
