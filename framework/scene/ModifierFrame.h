#pragma once
// Steps a sprite's animation frames: forward, backward, or switch (forward then
// backward, without repeating the end frames), over all frames of the client's
// image, a range, or a frame list. A positive loop count finishes it after that
// many passes on the end frame; 0 or less loops without end.
//
// It does nothing in a frame when its client is not a sprite, its frame time is
// below 1 or it has no frames. Registered with the object factory as
// "ModifierFrame" ("loopcount", "frametime", "framedirection").
// Main thread only.
#include <cstdint>

#include "framework/core/QZVector.h"
#include "framework/scene/Modifier.h"

namespace QZ2 {

class PropertyNode;
class Sprite;

class ModifierFrame : public Modifier {
    QZ2_OBJECT(types::ModifierFrame)
public:
    enum Direction : int { Forward = 0, Backward = 1, Switch = 2 };

    // All frames of the client's image.
    ModifierFrame(int loopCount, int frameTime, int direction);
    // One pass over |lastFrame - firstFrame| + 1 frames counted up from firstFrame.
    ModifierFrame(int frameTime, int firstFrame, int lastFrame, int direction);
    // From data: loop count -1, 100 ms, forward unless the keys say otherwise.
    explicit ModifierFrame(const PropertyNode* node);

    void describe(std::string& out) const override;
    using BaseObject::describe;
    void update(int elapsedMs) override;
    void finish() override;

    // Frames in the cycle (0 when there is nothing to play).
    [[nodiscard]] int cycleLength() const;

    int loopCount;
    int frameTime;
    int firstFrame = -1;
    int frameCount = -1;
    int64_t elapsed = 0; // endless: within one cycle
    int direction;
    QZVector<int> frames;

private:
    [[nodiscard]] Sprite* sprite() const;
    void show(int index);
};

} // namespace QZ2
