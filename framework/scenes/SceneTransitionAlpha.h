#pragma once
// A transition that cross-fades: once the resource loader is done (unless told
// not to wait), it takes a picture of the outgoing scene, puts it on top of the
// incoming scene, swaps the scenes underneath and fades the picture out over
// `time` milliseconds; the end of the fade ends the transition.
//
// Data keys: "time" (milliseconds, 1000), "wait" (true unless empty or "false").
// The picture's sprite is the transition's child (the tree holds it).
// Main thread only.
#include "framework/scenes/SceneTransition.h"

namespace QZ2 {

class Sprite;

class SceneTransitionAlpha : public SceneTransition {
    QZ2_OBJECT(types::SceneTransitionAlpha)
public:
    explicit SceneTransitionAlpha(const PropertyNode* node);

    // Waits for the loader, then starts the fade once.
    void update(int32_t elapsedMs) override;

    Sprite* snapshot = nullptr; // the outgoing scene's picture; held by the tree
    int time = 1000;
    bool wait = true;
};

} // namespace QZ2
