#pragma once
// Plays a sound once when its turn comes and finishes after the sound's length,
// or at once with `dontWait`. Without a sound of its own it plays its client's,
// when the client is a sound node; with neither it finishes at once, playing
// nothing. Finishing early (for example by a later queue entry with option bit
// 4) still plays the sound. Holds one reference on its sound.
// Main thread only.
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "framework/sound/Sound.h"

namespace QZ2 {

class ModifierSound : public Modifier {
    QZ2_OBJECT(types::ModifierSound)
public:
    // The sound of the resource `resourceName` in `sectionName` (loaded at once
    // when needed); none when there is no such resource.
    ModifierSound(const std::string& resourceName, const std::string& sectionName, bool dontWait);

    void describe(std::string& out) const override;
    using BaseObject::describe;
    void update(int elapsedMs) override;
    void finish() override;

    SmartPtr<Sound> sound;
    bool started = false;
    bool dontWait;
    int remaining = 0;

private:
    // Starts the sound; false when there is nothing to play.
    bool start();
};

} // namespace QZ2
