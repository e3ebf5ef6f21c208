#pragma once
// The sprite of the dig site that answers the mouse: it lights up and glows while the
// mouse is over it, takes the press, and hands a click to the level's click handler.
// It runs the idle animation (a random pause, then a frame loop) and declares the
// queries and actions through which the click handler, the characters and the level
// deal with any object of the site without knowing its class; every dig-site object
// derives from it.
//
// Lives in the level scene's tree like any node. The idle container belongs to the
// scene's modifier tree; the object keeps a plain pointer and ends the container
// before replacing it. Main thread only.
#include "framework/core/Point.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/Sprite.h"
#include "framework/scene/iGuiMethod.h"
#include "framework/scene/iHitMask.h"
#include "framework/scene/iInputListener.h"
#include "game/common/GameTypeRecords.h"

namespace QZ2 {
class Image;
class ImageFrame;
class PropertyNode;
} // namespace QZ2

class KavrinCharacter;
class KVNode;
class LevelSite;

class ClickObject : public QZ2::Sprite, public QZ2::iInputListener, public QZ2::iGuiMethod, public QZ2::iHitMask {
    QZ2_OBJECT(kv::types::ClickObject)

public:
    // A pixel of the first frame counts as hit from this alpha on.
    static constexpr int kMaskThreshold = 250;
    // The hover glow: colour and blend mode of the second pass.
    static constexpr uint32_t kGlowColor = 0x664000;
    static constexpr int kGlowBlendMode = 1;
    // The rim of a glowing figure: its width and its two colours (the camp's ink and
    // the brass light of the held worker's ring).
    static constexpr float kRimWidth = 2.0f;
    static constexpr uint32_t kRimInk = 0x3A2410;
    static constexpr uint32_t kRimLight = 0xFFD36B;

    // The sprite and the hit mask read the node; the threshold is then 250 whatever
    // the node said.
    explicit ClickObject(const QZ2::PropertyNode* node);
    // Placed at (x, y); the image goes through the virtual setImage.
    ClickObject(float x, float y, QZ2::Image* image);
    ~ClickObject() override;

    void* queryInterface(const QZ2::TypeRecord* record) override;
    using BaseObject::queryInterface;

    // --- inherited operations ------------------------------------------------------
    void setImage(QZ2::Image* newImage) override;
    void render(QZ2::Graphics& graphics) override;
    bool onMouseMove(QZ2::MouseMessageData* data) override;
    bool onMouseDown(QZ2::MouseMessageData* data) override;
    bool onMouseUp(QZ2::MouseMessageData* data) override;
    QZ2::ImageFrame* getMaskFrame() override;

    // --- the site's queries and actions, in slot order ---------------------------------
    virtual void setState(int newState);
    virtual bool isItem();
    virtual bool isRequestBalloon();
    virtual bool isMeter();
    // The object is taken by the character that serves it.
    virtual bool onPickUp();
    // The station of an item: 2 tool table, 3 food table; -1 for anything else.
    virtual int getItemCategory();
    virtual int getInteraction(ClickObject* other);
    // The boss that carries this kind of item.
    virtual KavrinCharacter* getHolder();
    virtual ClickObject* getRelatedObject();
    // The hole a balloon or a meter belongs to.
    virtual ClickObject* getOwner();
    // Takes or uses what a character brings.
    virtual bool interactWith(ClickObject* other);
    virtual QZ2::Image* getIconImage();
    // Not on the move.
    virtual bool isReady();
    virtual void setHighlighted(bool on);
    virtual bool isHoverable();
    virtual bool glowsOnHover();
    // Figures glow as a rim round their outline: a tint hardly shows on a bright shirt.
    virtual bool glowsWithRim();
    virtual bool isCarrying(ClickObject* object);
    // Whether the object answers that request code.
    virtual bool matchesItemKind(int request, int detail);
    // The cook's bin.
    virtual bool isBinItem();
    // Throws away what the carrier holds.
    virtual void discard();
    // A click on it selects the surveyor.
    virtual bool needsSurveyor();
    virtual void setShown(bool shown);
    virtual bool isShown();
    virtual bool isStunnable();
    virtual void stun();
    // Called on a target before and after a boss hands over its items.
    virtual void beginHandOver();
    virtual void endHandOver();
    // Follows a path of waypoints (its first node is the start) to a target.
    virtual void goTo(QZ2::SmartPtr<KVNode> path, ClickObject* target);
    // The object an order is really about.
    virtual ClickObject* getOrderTarget();
    virtual void getDirection(int& dx, int& dy);
    virtual QZ2::Point_t<float> getPoint();
    // Where a visitor of that kind stands.
    virtual QZ2::Point_t<float> getStandPoint(int visitorKind);
    virtual void startIdleAnimation();
    // Switches between the normal and the idle image.
    virtual void setIdleLook(bool idle);
    virtual int getIdleFrameTime();
    virtual int getIdleFrameDirection();
    // The waiting idle.
    virtual bool usesBlinkAnimation();
    virtual void getIdleDelayRange(int& min, int& max);
    virtual void playWinLoseAnimation(QZ2::ModifierContainer* container, bool won);
    virtual void endWinLoseAnimation();

    // --- plain operations -----------------------------------------------------------
    // Ends the idle container and puts a fresh, empty one (removed when empty) in its
    // place under the scene's modifier container; null outside a scene.
    QZ2::ModifierContainer* resetIdleModifier();
    // Ends the running idle container, if any, and forgets it.
    void endIdleModifier();
    // The pause before an idle pass, drawn from getIdleDelayRange; it always
    // outlasts the frame it is drawn in.
    [[nodiscard]] int drawIdleWait();
    // Whether the input handler's mouse position lies on the object (sprite, shape
    // and mask all take it).
    [[nodiscard]] bool isUnderMouse();

    int state = 0;
    // Glows as under the pointer while a note talks about it.
    bool marked = false;
    // Held, so that a container the scene has already purged is never touched.
    QZ2::SmartPtr<QZ2::Modifier> idleModifier;

protected:
    // The level when it is the active scene and not paused; null otherwise.
    [[nodiscard]] static LevelSite* unpausedLevel();
    // Whether the hover glow is to be drawn now.
    [[nodiscard]] bool wantsGlow();
    // A new container (removed when empty) appended to the active scene's modifier
    // container, or null without one.
    [[nodiscard]] static QZ2::ModifierContainer* newSceneContainer();

private:
    void initInputParts();
};
