#include "framework/scene/Modifier.h"

#include "framework/scene/GameNode.h"
#include "framework/scene/IntrusiveTree.h"
#include "framework/scene/KeepAlive.h"

namespace QZ2 {

// --- walk cursors -----------------------------------------------------------------
//
// A tick walk stands on one modifier while it runs game code. When that code takes
// the modifier (or the place the walk is about to go to) out of the tree, the
// walk's cursor is moved to what follows in the tree as it was, before the links
// are cut. Walks register themselves in a stack, so nested walks work too.

class ModifierWalk {
public:
    explicit ModifierWalk(Modifier* root) : m_root(root), m_outer(s_top) { s_top = this; }
    ModifierWalk(const ModifierWalk&) = delete;
    ModifierWalk& operator=(const ModifierWalk&) = delete;
    ~ModifierWalk() { s_top = m_outer; }

    // Called by every operation that cuts `modifier` out of its place, before it
    // does. `childrenMoveUp`: its children take its place in the tree.
    static void unlinking(Modifier* modifier, bool childrenMoveUp)
    {
        for (ModifierWalk* walk = s_top; walk; walk = walk->m_outer)
            walk->follow(modifier, childrenMoveUp);
    }

    void run(int elapsedMs);
    // The time the innermost running walk hands out; 0 outside a walk.
    static int currentElapsed() { return s_top ? s_top->m_elapsed : 0; }

private:
    void follow(Modifier* modifier, bool childrenMoveUp);
    Modifier* after(Modifier* node) const;

    Modifier* m_root;
    ModifierWalk* m_outer;
    Modifier* m_current = nullptr; // the modifier the walk stands on
    bool m_moved = false;          // m_current was cut out; the walk goes on at:
    Modifier* m_visit = nullptr;   //   this modifier, or else
    Modifier* m_climb = nullptr;   //   what follows this one's subtree
    int m_elapsed = 0;

    static inline ModifierWalk* s_top = nullptr;
};

Modifier* ModifierWalk::after(Modifier* node) const { return tree::nextAfterSubtree(node, m_root); }

void ModifierWalk::follow(Modifier* modifier, bool childrenMoveUp)
{
    if (!m_moved) {
        // The walk's modifier is cut out, or a subtree holding it is moved away.
        const bool cut = modifier == m_current || (!childrenMoveUp && modifier->isAncestorOf(m_current));
        if (!cut)
            return;
        m_moved = true;
        if (modifier == m_root || modifier->isAncestorOf(m_root)) {
            m_visit = m_climb = nullptr; // the whole walk is gone
            return;
        }
        m_visit = (childrenMoveUp && modifier->firstChild) ? modifier->firstChild : nullptr;
        if (!m_visit) {
            m_visit = modifier->nextSibling;
            m_climb = m_visit ? nullptr : modifier->parent;
        }
        return;
    }
    if (modifier == m_visit) {
        // The place to go next is cut out too: its children (when they move up)
        // or its next sibling stand in for it.
        m_visit = (childrenMoveUp && modifier->firstChild) ? modifier->firstChild : modifier->nextSibling;
        if (!m_visit)
            m_climb = modifier->parent;
    } else if (modifier == m_climb) {
        m_visit = modifier->nextSibling;
        m_climb = m_visit ? nullptr : modifier->parent;
    }
}

void ModifierWalk::run(int elapsedMs)
{
    m_elapsed = elapsedMs;
    Modifier* p = m_root;
    while (p) {
        m_current = p;
        m_moved = false;
        m_visit = nullptr;
        m_climb = nullptr;
        bool enter = false;
        {
            KeepAlive<Modifier> keep(p);
            if (!p->removed) {
                if (!p->paused && !p->finishedBit())
                    p->update(elapsedMs);
                enter = !p->removed && !p->paused && p->finishedBit() && p->firstChild;
            }
        } // the last reference may go here: the cursor follows the destruction
        if (m_moved) {
            if (m_visit)
                p = m_visit;
            else
                p = (m_climb && m_climb != m_root) ? after(m_climb) : nullptr;
            continue;
        }
        p = enter ? p->firstChild : after(p);
    }
    m_current = nullptr;
}

// --- Modifier ---------------------------------------------------------------------

Modifier::~Modifier()
{
    if (inTree) {
        if (parent)
            ModifierWalk::unlinking(this, false);
        unlinkFromParent();
        dropClientLink();
        tree::releaseChildren(this);
    }
}

void Modifier::describe(std::string& out) const
{
    BaseObject::describe(out);
    if (!name.empty())
        out += "\"" + name + "\"; ";
    if (client && !removed) {
        std::string text;
        client->describeShort(text);
        out += "Client: <" + text + "> ";
    }
}

bool Modifier::isAncestorOf(const Modifier* other) const { return tree::isAncestorOf(this, other); }

void Modifier::unlinkFromParent() { tree::unlink(this); }

void Modifier::dropClientLink()
{
    if (!client)
        return;
    client->clientModifiers.remove(this);
    setClient(nullptr);
}

void Modifier::removeFromParent(Modifier* modifier)
{
    modifier->inTree = true;
    if (!modifier->parent) {
        modifier->addRef();
        return;
    }
    ModifierWalk::unlinking(modifier, false);
    modifier->unlinkFromParent();
    modifier->dropClientLink();
}

Modifier* Modifier::addChild(Modifier* modifier, Modifier* parent)
{
    if (!modifier || !parent || modifier->isAncestorOf(parent))
        return nullptr;
    removeFromParent(modifier);
    tree::appendChild(modifier, parent);
    if (modifier->client)
        GameNode::registerModifier(modifier, modifier->client);
    return modifier;
}

Modifier* Modifier::unlinkAndRelease(Modifier* modifier, bool dropClient)
{
    Modifier* parent = modifier->parent;
    if (!parent)
        return nullptr;
    ModifierWalk::unlinking(modifier, true);

    Modifier* children = modifier->firstChild;
    Modifier* after = modifier->nextSibling;
    Modifier* replacement = children ? children : after;
    Modifier* lastChild = nullptr;
    for (Modifier* c = children; c; c = c->nextSibling) {
        c->parent = parent;
        lastChild = c;
    }
    if (lastChild)
        lastChild->nextSibling = after;

    tree::replaceInParent(modifier, replacement, lastChild ? lastChild : after);
    modifier->parent = nullptr;
    modifier->nextSibling = nullptr;
    modifier->firstChild = nullptr;
    modifier->lastChild = nullptr;
    if (dropClient)
        modifier->dropClientLink();
    modifier->release();
    return replacement;
}

// --- containers -------------------------------------------------------------------

ModifierContainer::ModifierContainer(bool removeEmpty, const std::string& containerName)
    : removeWhenEmpty(removeEmpty)
{
    name = containerName;
    state = Finished;
}

void ModifierContainer::describe(std::string& out) const
{
    Modifier::describe(out);
    if (removeWhenEmpty)
        out += "Remove when empty";
}

void ModifierContainer::setRemoved(bool value)
{
    removed = value;
    if (value)
        removeChildren();
}

void ModifierContainer::removeChildren()
{
    for (Modifier* m = firstChild; m; m = tree::nextPreOrder<Modifier>(m, this))
        m->removed = true;
}

AnimTree::AnimTree() : ModifierContainer(false, "Animation Tree") { inTree = true; }

// --- the two passes ---------------------------------------------------------------

ModifierContainer* findEnclosingContainer(Modifier* modifier)
{
    for (Modifier* m = modifier ? modifier->parent : nullptr; m; m = m->parent) {
        if (m->isKindOf(types::ModifierContainer))
            return static_cast<ModifierContainer*>(m);
    }
    return nullptr;
}

int walkElapsedMs() { return ModifierWalk::currentElapsed(); }

void tickModifiers(Modifier* root, int elapsedMs)
{
    if (!root)
        return;
    ModifierWalk walk(root);
    walk.run(elapsedMs);
}

void purgeModifiers(Modifier* node)
{
    KeepAlive<Modifier> keepNode(node);
    tree::visitChildrenForPurge(node, purgeModifiers);
    if (!node->parent)
        return; // the root, or already taken out by game code

    if (node->removed) {
        // Unlink before dropping the tree's reference: another holder may keep
        // the modifier, and its old parent must not release it a second time.
        ModifierWalk::unlinking(node, false);
        node->unlinkFromParent();
        node->release();
        return;
    }
    if (!node->isFinished())
        return;
    if (GameNode* client = node->client) {
        if (node->hasOption(Modifier::RemoveContainer)) {
            ModifierContainer* container = findEnclosingContainer(node);
            if (container && !container->isKindOf(types::AnimTree))
                container->setRemoved(true);
        }
        if (node->hasOption(Modifier::ObsoleteClient))
            client->setObsolete(true);
        if (node->hasOption(Modifier::CancelEarlier) && node->client)
            GameNode::cancelModifiersUpTo(node->client, node);
    }
    if (node->parent)
        Modifier::unlinkAndRelease(node, true);
}

float linearCurve(float t) { return t; }

float easeInOutCurve(float t) { return t * t * (3.0f - 2.0f * t); }

} // namespace QZ2
