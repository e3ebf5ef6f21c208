#pragma once
// Link operations shared by the two intrusive trees of the scene graph (nodes
// and modifiers): any N with `parent`, `firstChild`, `lastChild` and
// `nextSibling` pointers.
// They change links only; who holds references is the caller's business.
#include <type_traits>
#include <vector>

#include "framework/scene/KeepAlive.h"

namespace QZ2::tree {

// Whether `node` is `ancestor` or lies below it.
template <class N>
bool isAncestorOf(const N* ancestor, const N* node)
{
    for (const N* n = node; n; n = n->parent) {
        if (n == ancestor)
            return true;
    }
    return false;
}

// The child just before `node` in its parent's list, or null.
template <class N>
N* previousSibling(N* node)
{
    N* previous = nullptr;
    for (N* n = node->parent ? node->parent->firstChild : nullptr; n && n != node; n = n->nextSibling)
        previous = n;
    return previous;
}

// Makes the chain from `replacement` to `replacementLast` stand where `node`
// stood in its parent's list (null: the node's place closes up). The node's own
// links are left alone; the chain's last node must already link to what
// followed the node.
template <class N>
void replaceInParent(N* node, N* replacement, N* replacementLast)
{
    N* parent = node->parent;
    N* previous = parent->firstChild == node ? nullptr : previousSibling(node);
    if (!previous)
        parent->firstChild = replacement;
    else
        previous->nextSibling = replacement;
    if (parent->lastChild == node)
        parent->lastChild = replacementLast ? replacementLast : previous;
}

// Takes `node` out of its parent's list and clears its parent and next links.
template <class N>
void unlink(N* node)
{
    if (!node->parent)
        return;
    N* next = node->nextSibling;
    replaceInParent(node, next, next);
    node->parent = nullptr;
    node->nextSibling = nullptr;
}

// Links a parentless `child` as the last child of `parent`, in constant time.
template <class N>
void appendChild(N* child, N* parent)
{
    child->parent = parent;
    child->nextSibling = nullptr;
    if (!parent->firstChild)
        parent->firstChild = child;
    else
        parent->lastChild->nextSibling = child;
    parent->lastChild = child;
}

// Detaches every child, then releases them, the last sibling first and the
// first child last. Only destructors call it: while the children go, their
// former parent already lists none of them.
template <class N>
void releaseChildren(N* node)
{
    std::vector<N*> children;
    for (N* child = node->firstChild; child; child = child->nextSibling)
        children.push_back(child);
    node->firstChild = nullptr;
    node->lastChild = nullptr;
    for (N* child : children) {
        child->parent = nullptr;
        child->nextSibling = nullptr;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->release();
}

// The node after `node`'s subtree in a pre-order walk of `root`'s subtree, or null.
template <class N>
N* nextAfterSubtree(N* node, const N* root)
{
    while (node && node != root) {
        if (node->nextSibling)
            return node->nextSibling;
        node = node->parent;
    }
    return nullptr;
}

// The next node of a pre-order walk of `root`'s subtree, or null at its end.
template <class N>
N* nextPreOrder(N* node, const N* root)
{
    return node->firstChild ? node->firstChild : nextAfterSubtree(node, root);
}

// Calls visit(child) for every child of `node`, taking each next sibling before
// the visit (which may unlink the child). When a visit moved that sibling away
// too, the walk starts over at the first child; visits must therefore leave a
// child they have seen as it is when it stays.
template <class N, class Visit>
void visitChildrenForPurge(N* node, Visit visit)
{
    auto* child = node->firstChild;
    while (child) {
        auto* next = child->nextSibling;
        KeepAlive<std::remove_pointer_t<decltype(next)>> keepNext(next);
        visit(child);
        if (next && next->parent != node)
            next = node->firstChild;
        child = next;
    }
}

} // namespace QZ2::tree
