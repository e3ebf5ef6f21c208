#pragma once
// A node of the display tree.
//
// Every sprite, label, panel, dialog, scene and sound node is a GameNode. The tree
// is intrusive (parent, first child, next sibling) and its order is the drawing
// order: a later sibling is drawn after, that is above, an earlier one, and is
// asked first for input.
//
// Each node also keeps its children in an array beside the links; the tick and
// draw walks go through it.
//
// Ownership: the tree holds exactly one reference to each linked node. The first
// link of a parentless node takes that reference (removeFromParent retains it);
// moving a linked node keeps it; the purge releases it when it drops an obsolete
// node; a destroyed node releases its children. Parent pointers are not
// references. While a walk holds the tree (WalkHold), a node unlinked from it
// keeps one more reference until the walk ends.
//
// Each node also runs its own queue of modifiers (one reference per entry) and
// knows the animation-tree modifiers whose client it is (not retained).
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/core/BaseObject.h"
#include "framework/core/Point.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"

struct lua_State;
struct luaL_Reg;

namespace QZ2 {

class GraphicsSettings;
class iClippable;
class iRenderable;
class Matrix3x3;
class Modifier;
class PolygonF;
class PropertyNode;

// An axis-aligned box given by its edges.
struct BoundingBox {
    float left;
    float top;
    float right;
    float bottom;

    // The box that holds nothing: any point widens it.
    static BoundingBox empty();
    [[nodiscard]] bool isEmpty() const { return left > right || top > bottom; }
};

// A node's obsolete flag. It reads and is set as a bool; setting it counts as a
// change that may give the purge work (GameNode::purgeChanges), so that the
// purge task need not look through the tree in a frame that made none.
class ObsoleteFlag {
public:
    ObsoleteFlag() = default;
    ObsoleteFlag(const ObsoleteFlag&) = delete;
    ObsoleteFlag& operator=(const ObsoleteFlag&) = delete;
    ObsoleteFlag& operator=(bool value)
    {
        s_marks += value && !m_value;
        m_value = value;
        return *this;
    }
    operator bool() const { return m_value; }

    // Flags set so far, by any node.
    static uint64_t marks() { return s_marks; }

private:
    bool m_value = false;
    static inline uint64_t s_marks = 0;
};

// Nodes start on a cache line, so that the walks' fields take the fewest lines.
class alignas(64) GameNode : public BaseObject {
    QZ2_OBJECT(types::GameNode)
public:
    explicit GameNode(const std::string& name = std::string());
    // Reads "name", "tag", "x", "y", "suspended", "visible", then builds the
    // "children" and "modifiers" vectors through the object factory.
    explicit GameNode(const PropertyNode* node);
    GameNode(const GameNode&) = delete;
    GameNode& operator=(const GameNode&) = delete;
    ~GameNode() override;

    // The counting of every object, sealed here so that the per-frame walks'
    // reference pairs on nodes are plain increments, not calls through the table.
    void addRef() final { IRefCountImpl<BaseObject>::addRef(); }
    void release() final { IRefCountImpl<BaseObject>::release(); }

    void describe(std::string& out) const override;
    void describeShort(std::string& out) const override;
    using BaseObject::describe;

    virtual float getX() const { return x; }
    virtual void setX(float value) { x = value; }
    virtual float getY() const { return y; }
    virtual void setY(float value) { y = value; }
    virtual void setPosition(float px, float py);
    // Root coordinates into this node's coordinates.
    virtual Point_t<float> globalToLocal(float gx, float gy);
    // Writes the translation entries (-x, -y) into `out` (an identity from the caller).
    virtual void getInverseTransform(Matrix3x3& out);
    // This node's coordinates into root coordinates.
    virtual Point_t<float> localToGlobal(float lx, float ly);
    // Writes the translation entries (x, y) into `out` (an identity from the caller).
    virtual void getTransform(Matrix3x3& out);
    virtual void getBounds(BoundingBox& out, const Matrix3x3& m);
    // The point in root coordinates; a plain node is never hit.
    virtual bool hitTest(float gx, float gy);
    virtual int32_t getTag() const { return tag; }
    virtual void setTag(int32_t value) { tag = value; }
    virtual void setObsolete(bool value) { obsolete = value; }
    virtual void setVisible(bool value) { visible = value; }
    // Named commands sent by script animation steps and dialog call-backs.
    virtual void handleCommand(const std::string& command, GameNode* sender);
    // The node's own step of each frame, run by tick before its queue.
    virtual void update(int32_t elapsedMs);

    // --- tree operations -------------------------------------------------------
    // Each linking operation refuses (answers false, changes nothing) to link a
    // node relative to itself or into its own subtree, which would make a cycle.

    // Appends `child` as the last child of `parent`.
    static bool addChild(GameNode* child, GameNode* parent);
    // Links `node` right after `sibling`, under the sibling's parent.
    static bool insertAfter(GameNode* node, GameNode* sibling);
    // Links `node` right before `sibling`, under the sibling's parent.
    static bool insertBefore(GameNode* node, GameNode* sibling);
    // The sibling just before `node`, or null when it is the first child.
    static GameNode* getPreviousSibling(GameNode* node);
    // Unlinks `node`; the tree's reference passes to the caller. A parentless
    // node is retained instead (the reference the tree holds once it is linked).
    static void removeFromParent(GameNode* node);
    // Pre-order walk of root's subtree until `test` answers true.
    static bool findInSubtree(void* context, GameNode* root, bool (*test)(GameNode* node, void* context));
    // A child (or, recursively, a descendant) named exactly `childName`;
    // obsolete children and their subtrees are skipped.
    GameNode* findChild(const std::string& childName, bool recursive) const;
    // Whether `node` is this node or lies below it.
    bool isAncestorOf(const GameNode* node) const;

    static float getGlobalX(GameNode* node);
    static float getGlobalY(GameNode* node);
    // m = T * m for the node (or its parent) and each ancestor below `ancestor`.
    void accumulateLocalToGlobal(Matrix3x3& m, GameNode* ancestor, bool includeSelf);
    // m = m * I for the node (or its parent) and each ancestor below `ancestor`.
    void accumulateGlobalToLocal(Matrix3x3& m, GameNode* ancestor, bool includeSelf);

    // --- scripts ---------------------------------------------------------------
    // The node's script table: "__c++" holds the node, the metatable is its most
    // derived script class. Nothing of this happens without a script host.

    // Makes the node's table of class "nbx.GameNode"; the first node ever sets up
    // that class (native methods, then "GameNode.lua" over them).
    void createScriptObject();
    // Sets up `className` (once) and, when it is ready, gives the node's table its
    // metatable. `scriptFile` (or null) is found in the host's script folder.
    static void setScriptClass(const char* scriptFile, GameNode* node, const char* className,
                               const char* parentClassName, const char* nativeClassName, const luaL_Reg* methods);
    // Pushes the node's script table, or nil for a null node or one without a table.
    static void pushScriptObject(lua_State* L, const GameNode* node);
    // Sets the script global `globalName` to the node's script table (nil for a
    // null node); nothing without a script host.
    static void setScriptGlobal(const char* globalName, const GameNode* node);
    // The native methods of "nbx.GameNode", ended by a null name.
    static const luaL_Reg* scriptMethods();

    // --- modifiers -------------------------------------------------------------
    // Appends to the node's queue (retained) and makes the node its client.
    static Modifier* queueModifier(GameNode* node, Modifier* modifier);
    // Lists an animation-tree modifier acting on the node; true when added.
    static bool registerModifier(Modifier* modifier, GameNode* node);
    // Marks the client list removed up to `modifier` and drops that part.
    static void cancelModifiersUpTo(GameNode* node, Modifier* modifier);
    // Cancels every animation-tree modifier whose client is the node.
    static void removeModifiers(GameNode* node);
    // Releases every entry of the node's queue.
    static void clearModifierQueue(GameNode* node);
    // update(), then the queue walk with option bits 1, 2 and 4.
    static void tick(GameNode* node, int32_t elapsedMs);

    // Unlinks and releases an obsolete node's subtree entries, children first;
    // the frame's purge task runs it on the game tree.
    static void purgeObsolete(GameNode* node);
    // Counts the changes after which a purge may find work it did not find
    // before: a node marked obsolete, a node linked (its subtree may hold marked
    // ones). While the count stays, a tree the purge left clean stays clean.
    static uint64_t purgeChanges() { return ObsoleteFlag::marks() + s_links; }
    // tick() of the node and of every child that is neither suspended nor obsolete.
    static void tickTree(GameNode* node, int32_t elapsedMs);

    // The parts the draw walk asks every node for. Which parts a node answers
    // depends on its class alone, so they are looked up again only when the
    // node's class is not the one they were found for (a node walked while it
    // is still being built).
    struct DrawParts {
        iClippable* clippable = nullptr;
        SmartPtr<PolygonF>* clipHolder = nullptr; // the clippable part's, when it has one
        iRenderable* renderable = nullptr;
        GraphicsSettings* settings = nullptr;
    };
    DrawParts drawParts()
    {
        if (m_drawLayout->type != &typeid(*this))
            lookUpDrawParts();
        return {m_drawLayout->part<iClippable>(this, &DrawLayout::clippable),
                m_drawLayout->part<SmartPtr<PolygonF>>(this, &DrawLayout::clipHolder),
                m_drawLayout->part<iRenderable>(this, &DrawLayout::renderable),
                m_drawLayout->part<GraphicsSettings>(this, &DrawLayout::settings)};
    }

    // The children in drawing order, as one array kept beside the links (empty
    // for a leaf): the frame's walks go through it and fetch the nodes ahead.
    [[nodiscard]] std::span<GameNode* const> childNodes() const
    {
        return m_childArray ? std::span<GameNode* const>(*m_childArray) : std::span<GameNode* const>();
    }

    // Asks the cache for a node's first line, where all the fields both walks
    // read lie, ahead of the node's turn in a walk.
    static void prefetchWalked(const GameNode* node) { __builtin_prefetch(node); }

    // The size of the settings part and of the sprite's own fields after it
    // (both checked where they are known): a class below the sprite keeps its
    // fields after those.
    static constexpr std::ptrdiff_t kSettingsSize = 256;
    static constexpr std::ptrdiff_t kSpriteTailSize = 64;

    // The second steps of fetching ahead, for a node whose first line was
    // asked for earlier, through its draw parts. The tick walk's: a sprite's
    // step marks its redraw flag and the settings' placement (both in the line
    // where the settings begin) and reads the fields of a class below the sprite.
    static void prefetchTicked(const GameNode* node)
    {
        if (const char* at = node->m_drawLayout->part<const char>(node, &DrawLayout::settings)) {
            __builtin_prefetch(at);
            __builtin_prefetch(at + kSettingsSize + kSpriteTailSize);
        }
    }
    // The draw walk's: the settings' fields a draw reads (their first three
    // lines) and the clip holder.
    static void prefetchDrawn(const GameNode* node)
    {
        const DrawLayout& layout = *node->m_drawLayout;
        if (const char* at = layout.part<const char>(node, &DrawLayout::settings)) {
            __builtin_prefetch(at);
            __builtin_prefetch(at + 64);
            __builtin_prefetch(at + 128);
        }
        if (const char* holder = layout.part<const char>(node, &DrawLayout::clipHolder))
            __builtin_prefetch(holder);
    }

    // Held by a walk that runs game code on the tree (the tick and draw walks):
    // while one lives, a node unlinked from the tree is kept (one reference)
    // until the last walk ends, so the nodes a walk has in hand stay valid and
    // none needs counting on the way. Nested walks share one list.
    class WalkHold {
    public:
        WalkHold() { ++s_walks; }
        WalkHold(const WalkHold&) = delete;
        WalkHold& operator=(const WalkHold&) = delete;
        ~WalkHold()
        {
            if (--s_walks == 0 && !s_heldForWalks.empty())
                releaseHeldForWalks();
        }
    };

    // The fields the per-frame walks read lie together in the node's first cache
    // line (the flags fill the reference counter's padding); the child array
    // (read for nodes that have children), the links and the rarely read fields
    // follow.
    ObsoleteFlag obsolete;
    bool suspended = false;
    bool visible = true;

private:
    // Queue walks in progress on this node: while it is above 0 a dropped queue
    // entry is nulled in place instead of erased, so the walk's position stays
    // valid. (Only a step that ticks its own node again nests them.)
    uint8_t m_queueWalks = 0;

public:
    GameNode* firstChild = nullptr; // drawn first
    float x = 0.0f;
    float y = 0.0f;

private:
    // Where the draw parts lie, as offsets from the node: one record for every
    // node of a class and parts (kept for the program's run), so that the walks
    // find a node's parts through its first line.
    struct DrawLayout {
        static constexpr std::ptrdiff_t kNone = PTRDIFF_MIN;
        const std::type_info* type = nullptr; // null: not looked up yet
        std::ptrdiff_t clippable = kNone;
        std::ptrdiff_t clipHolder = kNone;
        std::ptrdiff_t renderable = kNone;
        std::ptrdiff_t settings = kNone;

        template <class T>
        T* part(const GameNode* node, std::ptrdiff_t DrawLayout::*which) const
        {
            const std::ptrdiff_t offset = this->*which;
            return offset == kNone ? nullptr
                                   : reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(node) + uintptr_t(offset));
        }
    };
    static const DrawLayout s_notLookedUp;
    const DrawLayout* m_drawLayout = &s_notLookedUp;

public:
    std::list<Modifier*> modifierQueue; // one reference per entry

private:
    std::unique_ptr<std::vector<GameNode*>> m_childArray; // made with the first child

public:
    GameNode* parent = nullptr;      // not retained
    GameNode* nextSibling = nullptr; // drawn after this one
    GameNode* lastChild = nullptr;   // drawn last; appending goes here directly
    std::list<Modifier*> clientModifiers; // not retained
    std::string name;
    int32_t tag = 0;
    int32_t scriptRef = -2;

private:
    // Fills the node's last line, so that a derived class's parts begin on a
    // line of their own rather than in the node's tail (see Sprite's layout).
    std::byte m_unusedTail[32] = {};

protected:
    // Reads the node keys of `node` (name, tag, position, flags).
    void readProperties(const PropertyNode& node);

private:
    // tick and tickTree for a node the caller already holds.
    static void tickHeld(GameNode* node, int32_t elapsedMs)
    {
        node->update(elapsedMs);
        if (!node->modifierQueue.empty())
            stepModifiers(node, elapsedMs);
    }
    // tickHeld's walk over a queue that has entries.
    static void stepModifiers(GameNode* node, int32_t elapsedMs);
    static void tickSubtreeHeld(GameNode* node, int32_t elapsedMs);
    // The children's part of tickSubtreeHeld (a leaf's step skips the call).
    static void tickChildrenHeld(GameNode* node, int32_t elapsedMs);
    // The purge's walk, each node and next sibling held while game code may run.
    static void purgeHeld(GameNode* node);
    // Whether the purge would unlink anything at or below `node`.
    static bool hasPurgeWork(const GameNode* node);
    // Clears the table's "__c++" (a table kept by a script no longer reaches the
    // node) and drops the registry reference.
    void dropScriptObject();
    void unlinkFromParent();
    void releaseChildren();
    void compactQueue();

    void lookUpDrawParts();

    // Links the parentless `child` into `parent`'s lists before `before` (null:
    // as the last child).
    static void linkBefore(GameNode* child, GameNode* parent, GameNode* before);
    // Where the tick walk of `node`'s children goes on after game code in
    // `child`'s step changed the list: after the child when it is still there,
    // else at `next` (the sibling that followed it) when that one is; else the end.
    static size_t resumeAfterChange(const GameNode* node, const GameNode* child, const GameNode* next);
    // Keeps a node just unlinked while a walk is in progress.
    void holdForWalks();
    static void releaseHeldForWalks();

    static int s_walks;
    static std::vector<GameNode*> s_heldForWalks;
    static inline uint64_t s_links = 0;
};

} // namespace QZ2
