// Coordinates of game nodes. A plain node is placed by its position alone, so
// its mappings are sums of the positions up the tree.
#include "framework/scene/GameNode.h"

namespace QZ2 {

// The matrix forms need the affine matrix of the drawing code; until it is part
// of the build, plain nodes keep to translations and leave the matrix as given.
void GameNode::getInverseTransform(Matrix3x3&) {}

void GameNode::getTransform(Matrix3x3&) {}

Point_t<float> GameNode::globalToLocal(float gx, float gy)
{
    for (GameNode* node = this; node; node = node->parent) {
        gx -= node->getX();
        gy -= node->getY();
    }
    return Point_t<float>(gx, gy);
}

Point_t<float> GameNode::localToGlobal(float lx, float ly)
{
    for (GameNode* node = this; node; node = node->parent) {
        lx += node->getX();
        ly += node->getY();
    }
    return Point_t<float>(lx, ly);
}

void GameNode::accumulateLocalToGlobal(Matrix3x3&, GameNode*, bool) {}

void GameNode::accumulateGlobalToLocal(Matrix3x3&, GameNode*, bool) {}

float GameNode::getGlobalX(GameNode* node) { return node->localToGlobal(0, 0).x; }

float GameNode::getGlobalY(GameNode* node) { return node->localToGlobal(0, 0).y; }

} // namespace QZ2
