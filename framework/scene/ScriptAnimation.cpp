/*
 * Keeps the one chaining state for script animations and links new modifiers into the tree from
 * it. A remembered modifier counts only while it has a parent; once it has none, asking for the
 * chain starts a fresh container under the root.
 */
#include "framework/scene/ScriptAnimation.h"

#include "framework/scene/GameNode.h"

namespace QZ2 {

namespace {

ScriptAnimationState g_state;
ScriptAnimationRoot g_root = nullptr;

bool linked(const Modifier* modifier) { return modifier && modifier->parent; }

} // namespace

ScriptAnimationState& scriptAnimation() { return g_state; }

// The installed root function is kept apart from the state and survives the reset.
void resetScriptAnimation() { g_state = ScriptAnimationState(); }

ScriptAnimationRoot setScriptAnimationRoot(ScriptAnimationRoot root)
{
    const ScriptAnimationRoot previous = g_root;
    g_root = root;
    return previous;
}

Modifier* startScriptAnimationChain()
{
    Modifier* root = g_root ? g_root() : nullptr;
    if (!root)
        root = AnimTree::instance;
    if (!root) {
        g_state.current = nullptr;
        return nullptr;
    }
    SmartPtr<Modifier> container = new ModifierContainer(true, "Lua animations");
    Modifier::addChild(container, root);
    g_state.current = container;
    // The raw pointer stays valid after the local reference goes, because g_state.current holds
    // one.
    return container;
}

Modifier* scriptAnimationChain()
{
    if (linked(g_state.current))
        return g_state.current;
    return startScriptAnimationChain();
}

Modifier* insertAfterScriptAnimation(Modifier* modifier, GameNode* client)
{
    Modifier* last = g_state.groupLast;
    // An ancestor of the last modifier is refused, since making it a sibling below itself would
    // close a cycle in the tree.
    if (!modifier || !linked(last) || modifier == last || modifier->isAncestorOf(last))
        return nullptr;
    if (last->nextSibling != modifier) {
        // Unlinked first, so its old neighbours are joined up before its links are overwritten. It
        // then takes over the successor of `last` before `last` points to it; the other way round
        // it would become its own sibling and the rest of the list would be lost.
        Modifier::removeFromParent(modifier);
        modifier->parent = last->parent;
        modifier->nextSibling = last->nextSibling;
        last->nextSibling = modifier;
    }
    // Set after the move: taking a linked modifier out drops its client link.
    modifier->setClient(client);
    if (client)
        GameNode::registerModifier(modifier, client);
    return modifier;
}

} // namespace QZ2
