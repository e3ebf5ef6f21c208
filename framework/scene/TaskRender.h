#pragma once
// Draws the game tree through the renderer's screen drawing context once per
// frame: begins a pass, walks the tree (visible, live nodes only; each node's
// clip and placement pushed around its children), ends the pass and presents
// the frame only when the pass drew and the scene ended without a lost device.
// Holds one reference on the root. Main thread only.
#include "framework/core/SmartPtr.h"
#include "framework/platform/iTask.h"
#include "framework/scene/GameNode.h"

namespace QZ2 {

class Graphics;

class TaskRender : public iTask {
    QZ2_OBJECT(types::TaskRender)
public:
    using Filter = bool (*)(GameNode* node);
    using Visitor = void (*)(GameNode* node, Graphics& graphics);

    explicit TaskRender(GameNode* root) : root(root) {}
    void update(int elapsedMs) override;

    // The draw walk: a node the filter refuses hides its whole subtree.
    static void renderTree(GameNode* node, Graphics& graphics, Filter filter, Visitor visitor);
    // Visible and not obsolete.
    static bool isDrawn(GameNode* node);
    // Lets a node that is renderable draw itself.
    static void drawNode(GameNode* node, Graphics& graphics);

    SmartPtr<GameNode> root;
};

} // namespace QZ2
