#pragma once
// The tooltip task: watches the mouse and, once it has rested on a sprite with a
// tooltip text for `showDelay` ms, shows that text in its renderer node (normally
// a ToolTipLabel) beside the pointer inside the screen, for at most
// `removeDelay` ms. A shown dialog hides the tooltips of everything drawn before
// it, a panel under the pointer those of what lies beneath it.
//
// The "tooltip" manifest command makes the one instance, adds it to the task
// manager and registers its listener with the input handler; destroyInstance
// ends it at shutdown.
//
// Ownership: holds the game tree root and the renderer, which it adds to the
// root as its last child (drawn over everything). The sprite being timed is held
// too, until the pointer leaves it: a sprite made in its place must not pass for
// it. Main thread only.
#include "framework/core/SmartPtr.h"
#include "framework/platform/iTask.h"
#include "framework/scene/iInputListener.h"

namespace QZ2 {

class GameNode;
class PropertyNode;
class Sprite;

class Tooltip : public iTask, public iInputListener, public iInstance<Tooltip> {
    QZ2_OBJECT(types::Tooltip)
public:
    // "showdelay", "removedelay" and a "renderer" child built by the factory.
    explicit Tooltip(const PropertyNode* node);
    ~Tooltip() override;

    // Answers only the listener part.
    void* queryInterface(const TypeRecord* record) override;
    using BaseObject::queryInterface;

    // Takes the game tree root and puts the renderer into it.
    void start() override;
    void update(int elapsedMs) override;
    void stop() override {}

    // Keeps the pointer's position; never consumes.
    bool onMouseMove(MouseMessageData* data) override;

    // The old renderer leaves the tree; the new one is hidden and added to the root.
    void setRenderer(GameNode* node);
    // Ends the registered instance: out of the task manager, released.
    static void destroyInstance();

    // Depth first from `node`: the last sprite under the pointer with a tooltip
    // text, reset by dialogs and panels drawn over it.
    void search(GameNode* node);
    // Next to the pointer, kept inside the screen.
    void place();

    SmartPtr<GameNode> root;
    SmartPtr<GameNode> renderer;
    SmartPtr<Sprite> current;  // the sprite being timed or shown
    Sprite* found = nullptr;   // this frame's search result; not held
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    int showCountdown = 0;
    int showDelay = 1000;
    int removeCountdown = 0;
    int removeDelay = 10000;
};

} // namespace QZ2
