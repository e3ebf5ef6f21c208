#pragma once
// Modifiers: the timers and animations of the whole system.
//
// A modifier acts on one node, its client (not retained), and advances by the
// elapsed milliseconds of each frame until it has finished. It runs either in
// the animation tree (children start when their parent has finished, siblings
// run side by side) or in a node's own queue (GameNode::queueModifier).
//
// Ownership: the tree holds exactly one reference for every modifier linked into
// it: taken when a parentless modifier is attached (removeFromParent), dropped by
// the purge or by unlinkAndRelease. Parents do not otherwise retain children. A
// node's queue holds one reference per entry.
//
// The two per-frame passes, tickModifiers and purgeModifiers, run game code
// (call-backs) in the middle of their walks; they keep the modifier being handled
// alive and follow the tree through links that change under them.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class GameNode;

class Modifier : public BaseObject {
    QZ2_OBJECT(types::Modifier)
public:
    enum Options : int {
        Blocking = 1,           // queue: later entries wait while this one runs
        ObsoleteClient = 2,     // when finished: the client becomes obsolete
        CancelEarlier = 4,      // when finished: earlier modifiers of the client end
        RemoveContainer = 8,    // tree, when finished: the enclosing container goes
    };
    enum State : int { Finished = 1 };

    Modifier() = default;
    Modifier(const Modifier&) = delete;
    Modifier& operator=(const Modifier&) = delete;
    // Unlinks the modifier when it was ever in a tree and releases its children.
    ~Modifier() override;

    void describe(std::string& out) const override;
    using BaseObject::describe;

    virtual void update(int elapsedMs) = 0;
    virtual void setRemoved(bool value) { removed = value; }
    // Also called with null when the client goes: subclasses drop whatever they
    // keep into it then.
    virtual void setClient(GameNode* node) { client = node; }
    // Subclasses apply their end state first, then call this.
    virtual void finish() { state |= Finished; }
    virtual bool isFinished() const { return (state & Finished) != 0; }

    [[nodiscard]] bool hasOption(int bit) const { return (options & bit) != 0; }
    [[nodiscard]] bool finishedBit() const { return (state & Finished) != 0; }

    // Appends `modifier` as the last child of `parent` and registers it with its
    // client. Returns the modifier, or null (nothing changed) when `parent` is
    // the modifier itself or lies below it.
    static Modifier* addChild(Modifier* modifier, Modifier* parent);
    // Sets inTree. A parentless modifier is retained (the tree's reference);
    // otherwise it is unlinked, keeping its children, and loses its client link.
    static void removeFromParent(Modifier* modifier);
    // Takes a modifier with a parent out of the tree, its children moving into
    // its place, and releases the tree's reference. Returns what now stands at
    // its place (first child, else next sibling), or null.
    static Modifier* unlinkAndRelease(Modifier* modifier, bool dropClient);
    // Whether `other` is this modifier or lies below it.
    bool isAncestorOf(const Modifier* other) const;

    GameNode* client = nullptr; // not retained
    int options = 0;
    int state = 0;
    bool removed = false;
    bool paused = false;
    Modifier* parent = nullptr;
    Modifier* nextSibling = nullptr;
    Modifier* firstChild = nullptr;
    Modifier* lastChild = nullptr;
    std::string name;
    bool inTree = false;

protected:
    // Removes the modifier from its client's list and forgets the client.
    void dropClientLink();

private:
    friend class ModifierWalk;
    friend void purgeModifiers(Modifier* root);
    void unlinkFromParent();
};

// Groups modifiers that start together. Created finished, so its children run at
// once; isFinished (which the purge reads) is true only when it is set to go once
// empty and has no child.
class ModifierContainer : public Modifier {
    QZ2_OBJECT(types::ModifierContainer)
public:
    explicit ModifierContainer(bool removeWhenEmpty = false, const std::string& name = std::string());

    void describe(std::string& out) const override;
    using BaseObject::describe;
    void update(int) override {}
    void setRemoved(bool value) override;
    bool isFinished() const override { return removeWhenEmpty && firstChild == nullptr; }
    // Marks every modifier below the container removed (not the container).
    virtual void removeChildren();

    bool removeWhenEmpty = false;
};

// The root of the animation tree; never finished, so neither the purge nor an
// option-8 modifier removes it. Destroying it releases every modifier below it.
// The "animtree" command makes the one instance and holds one reference.
class AnimTree : public ModifierContainer, public iInstance<AnimTree> {
    QZ2_OBJECT(types::AnimTree)
public:
    AnimTree();
    bool isFinished() const override { return false; }
};

// The nearest ModifierContainer above `modifier` (AnimTree included), or null.
ModifierContainer* findEnclosingContainer(Modifier* modifier);
// Pre-order walk: updates every running modifier once and enters the children of
// finished ones, skipping removed and paused subtrees.
void tickModifiers(Modifier* root, int elapsedMs);
// The elapsed time the running tick walk hands every modifier it updates; 0 outside
// a walk. A modifier made during a walk and reached later in it gets that whole
// time too, so a wait that must outlast the frame it starts in adds this.
[[nodiscard]] int walkElapsedMs();
// Post-order: releases removed modifiers and drops finished ones, applying
// option bits 2, 4 and 8; their children move up into their place.
void purgeModifiers(Modifier* root);

// Timing curves over the fraction 0..1 of an interpolation.
float linearCurve(float t);
float easeInOutCurve(float t);

} // namespace QZ2
