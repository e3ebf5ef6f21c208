// Coordinates of game nodes: the matrix builders and the mappings between root
// and local coordinates.
#include "framework/render/Matrix3x3.h"
#include "framework/scene/GameNode.h"

namespace QZ2 {

// Writes only the two offsets and leaves the other cells as handed in, so the walks below pass a
// fresh matrix for each node.
void GameNode::getInverseTransform(Matrix3x3& out)
{
    out.c = -x;
    out.f = -y;
}

void GameNode::getTransform(Matrix3x3& out)
{
    out.c = x;
    out.f = y;
}

Point_t<float> GameNode::globalToLocal(float gx, float gy)
{
    Matrix3x3 m;
    accumulateGlobalToLocal(m, nullptr, true);
    return m.map(gx, gy);
}

Point_t<float> GameNode::localToGlobal(float lx, float ly)
{
    Matrix3x3 m;
    accumulateLocalToGlobal(m, nullptr, true);
    return m.map(lx, ly);
}

void GameNode::accumulateLocalToGlobal(Matrix3x3& m, GameNode* ancestor, bool includeSelf)
{
    for (GameNode* node = includeSelf ? this : parent; node && node != ancestor; node = node->parent) {
        Matrix3x3 t;
        node->getTransform(t);
        // The parent's transform goes on the left, so the node's own applies first: x 30 under a
        // parent at 100 gives c = 130.
        m = t * m;
    }
}

void GameNode::accumulateGlobalToLocal(Matrix3x3& m, GameNode* ancestor, bool includeSelf)
{
    for (GameNode* node = includeSelf ? this : parent; node && node != ancestor; node = node->parent) {
        Matrix3x3 inverse;
        node->getInverseTransform(inverse);
        // Appended on the right, so the outermost inverse applies first: global 130 becomes 130 -
        // 100 - 30 = 0.
        m *= inverse;
    }
}

float GameNode::getGlobalX(GameNode* node)
{
    Matrix3x3 m;
    node->accumulateLocalToGlobal(m, nullptr, true);
    // The offset cell is where the node's local origin lands.
    return m.c;
}

float GameNode::getGlobalY(GameNode* node)
{
    Matrix3x3 m;
    node->accumulateLocalToGlobal(m, nullptr, true);
    return m.f;
}

} // namespace QZ2
