#pragma once
// The generic work of every frame on the two trees, as tasks of the task manager:
// TaskTickUpdate ticks the game tree (suspended and obsolete subtrees skipped)
// and then the animation tree; TaskPurge drops obsolete nodes (children first)
// and then finished and removed modifiers. The application adds them after
// input, scene switching, image release and music fades. Each task holds one
// reference on each tree it is given (the animation tree may be null).
// Main thread only.
#include "framework/core/SmartPtr.h"
#include "framework/platform/iTask.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"

namespace QZ2 {

// The two trees a frame task works on.
class TreeTask : public iTask {
public:
    TreeTask(GameNode* gameTree, AnimTree* modifierTree) : root(gameTree), animTree(modifierTree) {}

    SmartPtr<GameNode> root;
    SmartPtr<AnimTree> animTree;
};

class TaskTickUpdate : public TreeTask {
    QZ2_OBJECT(types::TaskTickUpdate)
public:
    using TreeTask::TreeTask;
    void update(int elapsedMs) override;
};

class TaskPurge : public TreeTask {
    QZ2_OBJECT(types::TaskPurge)
public:
    using TreeTask::TreeTask;
    void update(int elapsedMs) override;

private:
    // The game tree this task last left clean, and GameNode::purgeChanges then.
    const GameNode* m_cleanRoot = nullptr;
    uint64_t m_cleanAt = 0;
};

} // namespace QZ2
