#pragma once
// A scene that stands between two scenes during a switch: the scene manager
// makes it current and hands it the outgoing and the incoming scene; the
// transition hides the one, shows the other (swapScenes) and at its end hands
// the incoming scene back to the manager (finishTransition). The base class
// never finishes by itself; SceneTransitionAlpha and SceneTransitionFadeBlack
// drive their timing with modifiers in the transition's own container.
//
// While it runs it takes all input: the outgoing scene hears nothing more, and
// what the player does once the incoming scene is on screen is kept and handed
// back to the input handler when that scene takes over, so no click made on the
// scene fading in is lost, nor reaches it while it is still frozen.
//
// Ownership: the two scenes are not retained (the manager holds both while the
// transition runs). Used for one switch, then made obsolete by the manager.
// Main thread only.
#include <vector>

#include "framework/platform/Message.h"
#include "framework/scene/iGuiMethod.h"
#include "framework/scenes/Scene.h"

namespace QZ2 {

class Image;

class SceneTransition : public Scene {
    QZ2_OBJECT(types::SceneTransition)
public:
    explicit SceneTransition(const PropertyNode* node);

    // Stops the outgoing scene's input, then shows as a scene.
    bool show() override;

    virtual void setScenes(Scene* outgoingScene, Scene* incomingScene);
    // The midpoint: the outgoing scene hidden, the incoming one shown.
    virtual void swapScenes();
    // The incoming scene becomes the manager's next scene, which ends the transition.
    virtual void finishTransition();

    // A picture of the node and its subtree as the screen would show it, in a new
    // render-target image of the window's size (count 0: the caller takes it).
    // Null without a renderer.
    static Image* renderNodeToImage(GameNode* node);
    // The input kept since the incoming scene came on screen goes back in line, for
    // the incoming scene that is now live.
    void handOverInput();

    bool onKeyDown(KeyboardMessageData* data) override { return take(MessageType::KeyDown, data); }
    bool onKeyUp(KeyboardMessageData* data) override { return take(MessageType::KeyUp, data); }
    bool onChar(KeyboardMessageData* data) override { return take(MessageType::Char, data); }
    bool onMouseMove(MouseMessageData* data) override { return take(MessageType::MouseMove, data); }
    bool onMouseDown(MouseMessageData* data) override { return take(MessageType::LeftDown, data); }
    bool onMouseUp(MouseMessageData* data) override { return take(MessageType::LeftUp, data); }
    bool onMiddleMouseDown(MouseMessageData* data) override { return take(MessageType::MiddleDown, data); }
    bool onMiddleMouseUp(MouseMessageData* data) override { return take(MessageType::MiddleUp, data); }
    bool onRightMouseDown(MouseMessageData* data) override { return take(MessageType::RightDown, data); }
    bool onRightMouseUp(MouseMessageData* data) override { return take(MessageType::RightUp, data); }
    bool onMouseWheel(ScrollMessageData* data) override { return take(MessageType::Wheel, data); }
    // Forgets the kept input too: a press kept past a lost focus would never see its release.
    void resetInput() override;

    // finishTransition of the transition given as the object; for function modifiers.
    static void finishCallback(void* transition, void* unused);

    // Whether the resource loader has nothing left to load (true without a resource manager).
    static bool isLoadingDone();

    // Held while the transition lives: the incoming scene's show may discard the
    // outgoing one, which the transition still looks at when it ends.
    SmartPtr<Scene> outgoing;
    SmartPtr<Scene> incoming;

    // Input kept since swapScenes, in order.
    std::vector<Message> heldInput;
    bool holdingInput = false;

protected:
    // Takes the message: kept once the incoming scene is on screen, dropped before.
    bool take(int kind, MessageData* data);
    // An alpha fade of `client` in the transition's container, and after it a
    // call of `then` with the transition.
    void addFade(GameNode* client, int durationMs, int fromAlpha, int toAlpha, iGuiMethod::Function then);
};

} // namespace QZ2
