/*
 * Works out the frame to show from the time played and sets it on the client sprite. The update
 * turns that time into a position within the cycle, and show turns the position into a frame
 * number through the first-frame offset and the frame list. Finishing picks the closing frame from
 * direction and loop count alone, so it is reached even when frames were skipped.
 */
#include "framework/scene/ModifierFrame.h"

#include <cstdlib>

#include "framework/core/NameTables.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/StringUtils.h"
#include "framework/scene/Sprite.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("ModifierFrame", &createFromNode<ModifierFrame>);

} // namespace

ModifierFrame::ModifierFrame(int loops, int time, int dir) : loopCount(loops), frameTime(time), direction(dir) {}

ModifierFrame::ModifierFrame(int time, int first, int last, int dir)
    : loopCount(1), frameTime(time), firstFrame(first), frameCount(std::abs(last - first) + 1), direction(dir)
{
}

ModifierFrame::ModifierFrame(const PropertyNode* node) : loopCount(-1), frameTime(100), direction(Forward)
{
    if (!node)
        return;
    if (node->hasProperty("loopcount"))
        loopCount = node->getValue("loopcount")->getInt();
    if (node->hasProperty("frametime"))
        frameTime = node->getValue("frametime")->getInt();
    direction = node->getEnum("framedirection", frameDirectionNames.data(),
                              static_cast<int>(frameDirectionNames.size()), Forward);
}

Sprite* ModifierFrame::sprite() const
{
    return client && client->isKindOf(types::Sprite) ? static_cast<Sprite*>(client) : nullptr;
}

// An explicit count wins over the list, and the list over the image. Ten frames with firstFrame 4
// leave 6, frames 4 to 9. A start beyond the end gives 0 or less, so callers test for n < 1.
int ModifierFrame::cycleLength() const
{
    if (frameCount > 0)
        return frameCount;
    int n;
    if (frames.count > 0)
        n = frames.count;
    else if (Sprite* s = sprite())
        n = s->getFrameCount();
    else
        return 0;
    return firstFrame > 0 ? n - firstFrame : n;
}

void ModifierFrame::show(int index)
{
    int frame = index + (firstFrame > 0 ? firstFrame : 0);
    if (frames.count > 0) {
        // A position outside the list leaves the sprite's frame as it is.
        if (frame < 0 || frame >= frames.count)
            return;
        frame = frames.items[frame];
    }
    if (Sprite* s = sprite())
        s->setFrame(frame);
}

void ModifierFrame::update(int elapsedMs)
{
    const int n = cycleLength();
    // Nothing to step: not a sprite, no frame time or no frames.
    if (!sprite() || frameTime < 1 || n < 1)
        return;
    elapsed += elapsedMs;
    // A switch pass is one step shorter because its end frame also begins the next pass. A single
    // frame keeps 1, as f is a divisor below.
    const int f = (direction == Switch && n > 1) ? n - 1 : n;
    // The extra frame time lets a switch show its closing frame: four frames and two passes take 3
    // * 2 + 1 = 7 frame times, for 0 1 2 3 2 1 0.
    if (loopCount > 0 && elapsed >= (int64_t{f} * loopCount + (direction == Switch ? 1 : 0)) * frameTime) {
        finish();
        return;
    }
    // Endless: the time is kept within one cycle (a switch's is there and back).
    if (loopCount <= 0)
        elapsed %= int64_t{direction == Switch ? 2 * f : f} * frameTime;
    const int64_t k = elapsed / frameTime;
    bool forwardPhase;
    if (direction == Switch)
        forwardPhase = (k / f) % 2 == 0;
    else
        forwardPhase = direction == Forward;
    // In a four-frame switch, k = 4 is in the second pass at step 1, so it shows position 4 - 1 -
    // 1 = 2.
    const int step = static_cast<int>(k % f);
    show(forwardPhase ? step : n - 1 - step);
}

void ModifierFrame::finish()
{
    Modifier::finish();
    const int n = cycleLength();
    if (n < 1)
        return;
    int index;
    // An odd number of passes ends on the last frame, an even number back on the first.
    if (direction == Switch)
        index = (loopCount - 1) % 2 == 0 ? n - 1 : 0;
    else
        index = direction == Forward ? n - 1 : 0;
    show(index);
}

void ModifierFrame::describe(std::string& out) const
{
    Modifier::describe(out);
    out += "[";
    if (frames.count > 0) {
        for (int i = 0; i < frames.count; ++i)
            out += (i ? ", " : "") + intToString(frames.items[i]);
    } else {
        const int first = firstFrame > 0 ? firstFrame : 0;
        out += intToString(first) + " -> " + intToString(first + cycleLength() - 1);
    }
    out += "]";
    if (loopCount > 1)
        out += "x" + intToString(loopCount);
    else if (loopCount < 0)
        out += " looped";
    if (direction >= Forward && direction <= Switch)
        out += " " + std::string(frameDirectionNames[static_cast<size_t>(direction)]);
}

} // namespace QZ2
