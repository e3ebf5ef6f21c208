#pragma once
// Waits: the usual blocking step of a node's queue (option bit 1 is set by the
// constructor). It counts its milliseconds down, or, when told to watch, lasts
// until a watched modifier has finished or while a watched object's running
// flag is set. Watched objects are retained.
// Main thread only.
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"

namespace QZ2 {

class ModifierDelay : public Modifier {
    QZ2_OBJECT(types::ModifierDelay)
public:
    explicit ModifierDelay(int milliseconds);

    void describe(std::string& out) const override;
    using BaseObject::describe;
    void update(int elapsedMs) override;

    // Lasts until `modifier` has finished.
    void watch(Modifier* modifier) { watchedModifier = modifier; }
    // Lasts while *running is true; `owner` holds the flag and is retained.
    void watch(BaseObject* owner, const bool* running)
    {
        watchedObject = owner;
        watchedRunning = owner ? running : nullptr;
    }

    int remaining;
    SmartPtr<Modifier> watchedModifier;
    SmartPtr<BaseObject> watchedObject;
    const bool* watchedRunning = nullptr; // a field of watchedObject
};

} // namespace QZ2
