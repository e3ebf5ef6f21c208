#include "framework/scene/FrameTasks.h"

namespace QZ2 {

void TaskTickUpdate::update(int elapsedMs)
{
    if (root)
        GameNode::tickTree(root, elapsedMs);
    if (animTree)
        tickModifiers(animTree, elapsedMs);
}

void TaskPurge::update(int)
{
    // Looking for obsolete nodes reads every node; most frames neither mark nor
    // link any, and then a tree left clean is still clean.
    if (root && (root.get() != m_cleanRoot || GameNode::purgeChanges() != m_cleanAt)) {
        const uint64_t changes = GameNode::purgeChanges();
        GameNode::purgeObsolete(root);
        // Changes made by game code the purge ran are looked at next frame.
        m_cleanRoot = root.get();
        m_cleanAt = changes;
    }
    if (animTree)
        purgeModifiers(animTree);
}

} // namespace QZ2
