#pragma once
// The chaining state of script animations: where the next animation table of a
// script is hung in the animation tree, and the simultaneous group being built.
//
// One state for the whole program, kept between script calls and scenes. It holds
// counted references to the modifiers it remembers, so a purge never leaves it
// pointing at freed memory; a remembered modifier the purge has taken out of the
// tree (no parent any more) no longer continues a chain.
//
// New chains go under the container that the chain-root function answers (the
// scene manager installs one that answers the active scene's container), else
// under the animation tree. Main thread only.
#include <cstdint>

#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"

namespace QZ2 {

class GameNode;

struct ScriptAnimationState {
    SmartPtr<Modifier> current;   // the next sequential animation is hung under it
    bool inGroup = false;         // between begin- and endSimultaneousAnimation
    SmartPtr<Modifier> groupLast; // the modifier most recently added to the open group
    int32_t groupLongest = 0;     // the longest duration given to the open group
};

ScriptAnimationState& scriptAnimation();
// Forgets the chain and the group (tests, a new game).
void resetScriptAnimation();

using ScriptAnimationRoot = Modifier* (*)();
// Installs the function that answers the parent of new chains (null: none); returns the previous one.
ScriptAnimationRoot setScriptAnimationRoot(ScriptAnimationRoot root);

// Starts a chain: a "Lua animations" container, removed when empty, appended to
// the chain root, becomes the current animation. Null when there is no root.
Modifier* startScriptAnimationChain();
// The current animation while it is still in the tree; otherwise a new chain.
Modifier* scriptAnimationChain();

// Links `modifier` (client `client`) as the next sibling of the group's last
// modifier, unless it already is, and registers it with its client. Null
// (nothing changed) when the group has no last modifier in the tree.
Modifier* insertAfterScriptAnimation(Modifier* modifier, GameNode* client);

} // namespace QZ2
