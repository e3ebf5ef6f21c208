#include "framework/scene/GameNode.h"

#include <cfloat>

#include "framework/render/GraphicsSettings.h"
#include "framework/scene/IntrusiveTree.h"
#include "framework/scene/KeepAlive.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/iClippable.h"
#include "framework/scene/iRenderable.h"

namespace QZ2 {

BoundingBox BoundingBox::empty() { return {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}; }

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

void GameNode::lookUpDrawParts()
{
    m_drawParts.clippable = queryInterface<iClippable>();
    m_drawParts.clipHolder = m_drawParts.clippable ? m_drawParts.clippable->clipHolder() : nullptr;
    m_drawParts.renderable = queryInterface<iRenderable>();
    m_drawParts.settings = queryInterface<GraphicsSettings>();
    m_drawParts.type = &typeid(*this);
}

// --- tree operations -----------------------------------------------------------

bool GameNode::isAncestorOf(const GameNode* node) const { return tree::isAncestorOf(this, node); }

void GameNode::unlinkFromParent() { tree::unlink(this); }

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
    tree::appendChild(child, parent);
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
    node->parent = sibling->parent;
    node->nextSibling = sibling->nextSibling;
    sibling->nextSibling = node;
    if (node->parent->lastChild == sibling)
        node->parent->lastChild = node;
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
    GameNode* parent = sibling->parent;
    node->parent = parent;
    node->nextSibling = sibling;
    tree::replaceInParent(sibling, node, sibling);
    return true;
}

GameNode* GameNode::getPreviousSibling(GameNode* node) { return tree::previousSibling(node); }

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

void GameNode::releaseChildren() { tree::releaseChildren(this); }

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
    tickSubtreeHeld(node, elapsedMs);
}

void GameNode::tickSubtreeHeld(GameNode* node, int32_t elapsedMs)
{
    tickHeld(node, elapsedMs);
    tickChildrenHeld(node, elapsedMs);
}

void GameNode::tickChildrenHeld(GameNode* node, int32_t elapsedMs)
{
    // Game code in a child's step may drop the child or the sibling after it, so
    // both are held; the sibling's reference goes on to hold it as the next
    // child, which makes one reference pair per node. A linked node always has
    // the tree's reference, so holding it is a plain count.
    GameNode* child = node->firstChild;
    if (!child)
        return;
    child->addRef();
    do {
        GameNode* next = child->nextSibling;
        if (next)
            next->addRef();
        if (!child->suspended && !child->obsolete) {
            tickHeld(child, elapsedMs);
            if (child->firstChild) // read after the step, which may have added some
                tickChildrenHeld(child, elapsedMs);
        }
        // Follow the list as it stands now; when game code moved the child away,
        // go on with the sibling that followed it, if that one is still here.
        GameNode* following;
        if (child->parent == node)
            following = child->nextSibling;
        else
            following = (next && next->parent == node) ? next : nullptr;
        if (following != next) {
            if (following)
                following->addRef();
            if (next)
                next->release();
        }
        child->release(); // the following one is held before the child may go
        child = following;
    } while (child);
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
    // A leaf child is looked at here, without a call of its own.
    for (const GameNode* child = node->firstChild; child; child = child->nextSibling)
        if ((child->obsolete && child->parent) || (child->firstChild && hasPurgeWork(child)))
            return true;
    return false;
}

void GameNode::purgeHeld(GameNode* node)
{
    KeepAlive<GameNode> keepNode(node);
    tree::visitChildrenForPurge(node, purgeHeld);
    if (node->obsolete && node->parent) {
        node->unlinkFromParent();
        node->setObsolete(false);
        node->release();
    }
}

} // namespace QZ2
