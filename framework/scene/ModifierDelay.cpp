/*
 * Ends a wait when a watched object's flag clears, a watched modifier has finished or the
 * countdown runs out, looked at in that order.
 */
#include "framework/scene/ModifierDelay.h"

#include "framework/core/StringUtils.h"

namespace QZ2 {

ModifierDelay::ModifierDelay(int milliseconds) : remaining(milliseconds) { options = Blocking; }

void ModifierDelay::describe(std::string& out) const
{
    BaseObject::describe(out);
    if (!name.empty())
        out += "\"" + name + "\"; ";
    out += "for ";
    const BaseObject* watched = watchedObject ? watchedObject.get() : watchedModifier.get();
    if (watched && !removed) {
        std::string text;
        watched->describeShort(text);
        out += "<" + text + ">";
    } else {
        out += intToString(remaining) + "ms";
    }
    out += "; ";
}

void ModifierDelay::update(int elapsedMs)
{
    // The countdown stands still while something is watched. With 16 ms frames, 30 ms goes to 14,
    // then -2, and ends in the second update.
    bool done;
    if (watchedObject)
        done = !(watchedRunning && *watchedRunning);
    else if (watchedModifier)
        done = watchedModifier->finishedBit();
    else
        done = (remaining -= elapsedMs) < 1;
    if (done)
        finish();
}

} // namespace QZ2
