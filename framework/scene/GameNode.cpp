#include "framework/scene/GameNode.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <deque>

#include "framework/render/GraphicsSettings.h"
#include "framework/scene/InputHandler.h"
#include "framework/scene/IntrusiveTree.h"
#include "framework/scene/KeepAlive.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/iClippable.h"
#include "framework/scene/iInputListener.h"
#include "framework/scene/iRenderable.h"

namespace QZ2 {

BoundingBox BoundingBox::empty() { return {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}; }

int GameNode::s_walks = 0;
std::vector<GameNode*> GameNode::s_heldForWalks;


GameNode::GameNode(const std::string& nodeName) : name(nodeName) { createScriptObject(); }

GameNode::~GameNode()
{
    unlinkFromParent();
    releaseChildren();
    // Whoever else holds a queued modifier must not reach into this node through it.
    for (Modifier* modifier : modifierQueue) {
        if (modifier && modifier->client == this)
            modifier->setClient(nullptr);
    }
    clearModifierQueue(this);
    removeModifiers(this);
    dropScriptObject();
}

void GameNode::describe(std::string& out) const
{
    BaseObject::describe(out);
    if (!name.empty())
        out += "\"" + name + "\"; ";
}

void GameNode::describeShort(std::string& out) const
{
    BaseObject::describeShort(out);
    if (!name.empty())
        out += " \"" + name + "\"";
}

void GameNode::setPosition(float px, float py)
{
    setX(px);
    setY(py);
}

void GameNode::getBounds(BoundingBox& out, const Matrix3x3&) { out = BoundingBox::empty(); }

bool GameNode::hitTest(float, float) { return false; }

void GameNode::handleCommand(const std::string&, GameNode*) {}

void GameNode::update(int32_t) {}

const GameNode::DrawLayout GameNode::s_notLookedUp;

void GameNode::lookUpDrawParts()
{
    // The walks read these fields of every node: they must stay in its first line.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(GameNode, obsolete) < 16 && offsetof(GameNode, modifierQueue) + sizeof(modifierQueue) <= 64 &&
                      offsetof(GameNode, m_drawLayout) + sizeof(m_drawLayout) <= 64,
                  "the walks read the node's first cache line only");
    static_assert(offsetof(GameNode, m_unusedTail) + sizeof(m_unusedTail) == sizeof(GameNode),
                  "a derived class's parts begin after the node's last line");
#pragma GCC diagnostic pop
    static_assert(kSettingsSize == sizeof(GraphicsSettings), "the walks fetch the line after a sprite's settings");
    const auto offsetOf = [this](const void* part) {
        return part ? std::ptrdiff_t(reinterpret_cast<uintptr_t>(part) - reinterpret_cast<uintptr_t>(this))
                    : DrawLayout::kNone;
    };
    iClippable* clippable = queryInterface<iClippable>();
    DrawLayout found;
    found.type = &typeid(*this);
    found.clippable = offsetOf(clippable);
    found.clipHolder = offsetOf(clippable ? clippable->clipHolder() : nullptr);
    found.renderable = offsetOf(queryInterface<iRenderable>());
    found.settings = offsetOf(queryInterface<GraphicsSettings>());
    // A handful of classes make nearly every node; the latest records come first.
    static std::deque<DrawLayout> layouts;
    const auto same = [&found](const DrawLayout& layout) {
        return layout.type == found.type && layout.clippable == found.clippable &&
               layout.clipHolder == found.clipHolder && layout.renderable == found.renderable &&
               layout.settings == found.settings;
    };
    const auto at = std::find_if(layouts.rbegin(), layouts.rend(), same);
    m_drawLayout = at != layouts.rend() ? &*at : &layouts.emplace_back(found);
}

// --- tree operations -----------------------------------------------------------

bool GameNode::isAncestorOf(const GameNode* node) const { return tree::isAncestorOf(this, node); }

void GameNode::unlinkFromParent()
{
    GameNode* p = parent;
    if (!p)
        return;
    std::vector<GameNode*>& siblings = *p->m_childArray;
    const auto at = std::find(siblings.begin(), siblings.end(), this);
    GameNode* previous = at == siblings.begin() ? nullptr : *(at - 1);
    if (previous)
        previous->nextSibling = nextSibling;
    else
        p->firstChild = nextSibling;
    if (p->lastChild == this)
        p->lastChild = previous;
    siblings.erase(at);
    parent = nullptr;
    nextSibling = nullptr;
    holdForWalks();
}

void GameNode::linkBefore(GameNode* child, GameNode* parent, GameNode* before)
{
    if (!parent->m_childArray)
        parent->m_childArray = std::make_unique<std::vector<GameNode*>>();
    std::vector<GameNode*>& siblings = *parent->m_childArray;
    ++s_links;
    child->parent = parent;
    child->nextSibling = before;
    if (!before) {
        if (parent->lastChild)
            parent->lastChild->nextSibling = child;
        else
            parent->firstChild = child;
        parent->lastChild = child;
        siblings.push_back(child);
        return;
    }
    const auto at = std::find(siblings.begin(), siblings.end(), before);
    if (at == siblings.begin())
        parent->firstChild = child;
    else
        (*(at - 1))->nextSibling = child;
    siblings.insert(at, child);
}

void GameNode::holdForWalks()
{
    // A node with no reference is being destroyed (or was never owned).
    if (s_walks > 0 && refCount() > 0) {
        addRef();
        s_heldForWalks.push_back(this);
    }
}

void GameNode::releaseHeldForWalks()
{
    // A release may run game code that unlinks more while no walk is left; the
    // list is taken out first and emptied until nothing is added.
    while (!s_heldForWalks.empty()) {
        std::vector<GameNode*> held;
        held.swap(s_heldForWalks);
        for (GameNode* node : held)
            node->release();
    }
}

void GameNode::removeFromParent(GameNode* node)
{
    node->setObsolete(false);
    if (!node->parent) {
        node->addRef();
        return;
    }
    node->unlinkFromParent();
}

bool GameNode::addChild(GameNode* child, GameNode* parent)
{
    if (!child || !parent || child->isAncestorOf(parent))
        return false;
    removeFromParent(child);
    linkBefore(child, parent, nullptr);
    child->setObsolete(false);
    return true;
}

bool GameNode::insertAfter(GameNode* node, GameNode* sibling)
{
    if (!node || !sibling || !sibling->parent || node->isAncestorOf(sibling))
        return false;
    if (sibling->nextSibling == node)
        return true;
    removeFromParent(node);
    linkBefore(node, sibling->parent, sibling->nextSibling);
    node->setObsolete(false);
    return true;
}

bool GameNode::insertBefore(GameNode* node, GameNode* sibling)
{
    if (!node || !sibling || !sibling->parent || node->isAncestorOf(sibling))
        return false;
    if (node->nextSibling == sibling)
        return true;
    removeFromParent(node);
    node->setObsolete(false);
    linkBefore(node, sibling->parent, sibling);
    return true;
}

GameNode* GameNode::getPreviousSibling(GameNode* node)
{
    if (!node->parent)
        return nullptr;
    const std::span<GameNode* const> siblings = node->parent->childNodes();
    const auto at = std::find(siblings.begin(), siblings.end(), node);
    return at == siblings.begin() || at == siblings.end() ? nullptr : *(at - 1);
}

bool GameNode::findInSubtree(void* context, GameNode* root, bool (*test)(GameNode*, void*))
{
    if (!root || !test)
        return false;
    void* argument = context ? context : root;
    for (GameNode* node = root; node; node = tree::nextPreOrder(node, root)) {
        if (test(node, argument))
            return true;
    }
    return false;
}

GameNode* GameNode::findChild(const std::string& childName, bool recursive) const
{
    for (GameNode* child = firstChild; child; child = child->nextSibling) {
        if (child->obsolete)
            continue;
        if (child->name == childName)
            return child;
        if (recursive) {
            if (GameNode* found = child->findChild(childName, true))
                return found;
        }
    }
    return nullptr;
}

void GameNode::releaseChildren()
{
    // Detached first, then released from the last to the first: while they go,
    // this node lists none of them.
    if (!m_childArray)
        return;
    std::vector<GameNode*> children;
    children.swap(*m_childArray);
    firstChild = nullptr;
    lastChild = nullptr;
    for (GameNode* child : children) {
        child->parent = nullptr;
        child->nextSibling = nullptr;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->release();
}

// --- modifiers -----------------------------------------------------------------

Modifier* GameNode::queueModifier(GameNode* node, Modifier* modifier)
{
    if (!node || !modifier)
        return modifier;
    modifier->inTree = false;
    for (Modifier* entry : node->modifierQueue) {
        if (entry == modifier)
            return modifier;
    }
    node->modifierQueue.push_back(modifier);
    modifier->setClient(node);
    modifier->addRef();
    return modifier;
}

bool GameNode::registerModifier(Modifier* modifier, GameNode* node)
{
    for (Modifier* entry : node->clientModifiers) {
        if (entry == modifier)
            return false;
    }
    node->clientModifiers.push_back(modifier);
    return true;
}

void GameNode::cancelModifiersUpTo(GameNode* node, Modifier* modifier)
{
    std::list<Modifier*>& list = node->clientModifiers;
    for (auto it = list.begin(); it != list.end(); ++it) {
        (*it)->setRemoved(true);
        if (*it == modifier) {
            // Out of the list, the cancelled modifiers must not reach back into the
            // node when they are released: it may be gone by then.
            for (auto gone = list.begin(); gone != std::next(it); ++gone)
                (*gone)->setClient(nullptr);
            list.erase(list.begin(), std::next(it));
            return;
        }
    }
}

void GameNode::removeModifiers(GameNode* node)
{
    // One at a time from the front: a release may destroy other modifiers of this
    // list, which then take themselves out of it.
    std::list<Modifier*>& list = node->clientModifiers;
    while (!list.empty()) {
        Modifier* modifier = list.front();
        list.pop_front();
        modifier->setClient(nullptr);
        if (modifier->parent)
            Modifier::unlinkAndRelease(modifier, false);
    }
}

void GameNode::clearModifierQueue(GameNode* node)
{
    std::list<Modifier*>& queue = node->modifierQueue;
    if (node->m_queueWalks > 0) {
        // A walk stands in this list: null the entries, the walk drops them.
        for (Modifier*& entry : queue) {
            if (Modifier* modifier = entry) {
                entry = nullptr;
                modifier->release();
            }
        }
        return;
    }
    while (!queue.empty()) {
        Modifier* modifier = queue.front();
        queue.pop_front();
        if (modifier)
            modifier->release();
    }
}

void GameNode::compactQueue()
{
    modifierQueue.remove(nullptr);
}

void GameNode::tick(GameNode* node, int32_t elapsedMs)
{
    KeepAlive<GameNode> keepNode(node);
    tickHeld(node, elapsedMs);
}

void GameNode::stepModifiers(GameNode* node, int32_t elapsedMs)
{
    std::list<Modifier*>& queue = node->modifierQueue;
    ++node->m_queueWalks;
    for (auto it = queue.begin(); it != queue.end();) {
        Modifier* modifier = *it;
        if (!modifier) {
            ++it;
            continue;
        }
        KeepAlive<Modifier> keepModifier(modifier);
        modifier->update(elapsedMs);
        if (*it != modifier) { // game code took it out of the queue
            ++it;
            continue;
        }
        if (!modifier->isFinished()) {
            if (modifier->hasOption(Modifier::Blocking))
                break;
            ++it;
            continue;
        }
        if (modifier->hasOption(Modifier::ObsoleteClient))
            node->setObsolete(true);
        if (modifier->hasOption(Modifier::CancelEarlier)) {
            // Every earlier entry ends (its end state applied once) and leaves.
            for (auto earlier = queue.begin(); earlier != it; ++earlier) {
                Modifier* entry = *earlier;
                if (!entry)
                    continue;
                *earlier = nullptr;
                if (!entry->isFinished())
                    entry->finish();
                entry->release();
            }
        }
        if (*it == modifier) {
            *it = nullptr;
            modifier->release();
        }
        ++it;
    }
    if (--node->m_queueWalks == 0)
        node->compactQueue();
}

// --- per-frame walks over the tree -----------------------------------------------

void GameNode::tickTree(GameNode* node, int32_t elapsedMs)
{
    KeepAlive<GameNode> keepNode(node);
    WalkHold hold;
    tickSubtreeHeld(node, elapsedMs);
}

void GameNode::tickSubtreeHeld(GameNode* node, int32_t elapsedMs)
{
    tickHeld(node, elapsedMs);
    tickChildrenHeld(node, elapsedMs);
}

void GameNode::tickChildrenHeld(GameNode* node, int32_t elapsedMs)
{
    // The walk holds the tree (WalkHold), so game code in a child's step may drop
    // the child or any other node without the walk counting references: what is
    // unlinked lives on until the walk ends. The array is read afresh after each
    // step; while the step left the child where it was, the walk goes on with the
    // entry after it, the node the child's next link names.
    if (!node->m_childArray)
        return;
    const std::vector<GameNode*>& children = *node->m_childArray;
    constexpr size_t kAhead = 8; // nodes fetched ahead: about one miss's wait of steps
    size_t i = 0;
    while (i < children.size()) {
        GameNode* const* at = children.data() + i;
        const size_t left = children.size() - i;
        GameNode* child = at[0];
        GameNode* next = left > 1 ? at[1] : nullptr;
        if (left > 2 * kAhead)
            prefetchWalked(at[2 * kAhead]);
        if (left > kAhead)
            prefetchTicked(at[kAhead]);
        if (!child->suspended && !child->obsolete) {
            tickHeld(child, elapsedMs);
            if (child->firstChild) // read after the step, which may have added some
                tickChildrenHeld(child, elapsedMs);
        }
        if (i < children.size() && children[i] == child)
            ++i;
        else
            i = resumeAfterChange(node, child, next);
    }
}

size_t GameNode::resumeAfterChange(const GameNode* node, const GameNode* child, const GameNode* next)
{
    const std::span<GameNode* const> children = node->childNodes();
    const GameNode* from = child->parent == node ? child : (next && next->parent == node ? next : nullptr);
    if (!from)
        return children.size();
    const size_t at = size_t(std::find(children.begin(), children.end(), from) - children.begin());
    return from == child ? at + 1 : at;
}

void GameNode::purgeObsolete(GameNode* node)
{
    // Most frames purge nothing: finding that out reads links and flags only,
    // so no reference is taken and no game code runs on the way.
    if (node && hasPurgeWork(node))
        purgeHeld(node);
}

bool GameNode::hasPurgeWork(const GameNode* node)
{
    if (node->obsolete && node->parent)
        return true;
    // A leaf child is looked at here, without a call of its own; the flags and
    // links it reads lie in a node's first line, fetched a few children ahead.
    const std::span<GameNode* const> children = node->childNodes();
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < children.size(); ++i) {
        if (i + kAhead < children.size())
            __builtin_prefetch(children[i + kAhead]);
        const GameNode* child = children[i];
        if (child->obsolete || (child->firstChild && hasPurgeWork(child)))
            return true;
    }
    return false;
}

void GameNode::purgeHeld(GameNode* node)
{
    KeepAlive<GameNode> keepNode(node);
    tree::visitChildrenForPurge(node, purgeHeld);
    if (node->obsolete && node->parent) {
        // Out of the tree no release reaches it: what it held lets go now, or a
        // button keeps its press and hand cursor, and comes back pressed.
        if (auto* listener = node->queryInterface<iInputListener>())
            listener->resetInput();
        InputHandler::resetSubtreeListeners(node);
        node->unlinkFromParent();
        node->setObsolete(false);
        node->release();
    }
}

} // namespace QZ2
