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
    if (root)
        GameNode::purgeObsolete(root);
    if (animTree)
        purgeModifiers(animTree);
}

} // namespace QZ2
