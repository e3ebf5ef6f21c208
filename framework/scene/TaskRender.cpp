#include "framework/scene/TaskRender.h"

#include <cmath>
#include <span>

#include "framework/render/Graphics.h"
#include "framework/render/GraphicsSettings.h"
#include "framework/render/Renderer.h"
#include "framework/scene/iClippable.h"
#include "framework/scene/iRenderable.h"

namespace QZ2 {

bool TaskRender::isDrawn(GameNode* node) { return node->visible && !node->obsolete; }

void TaskRender::drawNode(GameNode* node, Graphics& graphics)
{
    if (iRenderable* renderable = node->drawParts().renderable)
        renderable->render(graphics);
}

namespace {

using DrawParts = GameNode::DrawParts;

template <class Filter, class Draw>
void walkChildren(GameNode* node, GraphicsSettings* settings, Graphics& graphics, Filter filter, Draw draw);

// One node: its clip, its own drawing, then its children. Inlined into the
// children's loop, so a leaf costs no call of its own.
template <class Filter, class Draw>
[[gnu::always_inline]] inline void walk(GameNode* node, Graphics& graphics, Filter filter, Draw draw)
{
    if (!filter(node))
        return;
    const DrawParts& parts = node->drawParts();
    bool clipped = false;
    if (iClippable* clippable = parts.clippable) {
        if (PolygonF* clip = parts.clipHolder ? parts.clipHolder->get() : clippable->getClipObject()) {
            graphics.pushClip(*clip);
            clipped = true;
        }
    }
    draw(node, parts, graphics);
    if (node->firstChild) // a leaf places nothing below it
        walkChildren(node, parts.settings, graphics, filter, draw);
    if (clipped)
        graphics.popClip();
}

template <class Filter, class Draw>
void walkChildren(GameNode* node, GraphicsSettings* settings, Graphics& graphics, Filter filter, Draw draw)
{
    bool moved = true;
    if (settings && settings->isTransformed()) {
        graphics.pushTransform(settings->transform);
    } else if (std::fabs(node->getX()) > 0.001f || std::fabs(node->getY()) > 0.001f) {
        Matrix3x3 translation;
        translation.c = node->getX();
        translation.f = node->getY();
        graphics.pushTransform(translation);
    } else {
        moved = false;
    }
    // Through the child array, read afresh for each child; the nodes a few
    // places ahead are fetched in two steps: their first lines, then the parts
    // those lines point to.
    constexpr size_t kAhead = 4;
    for (size_t i = 0;; ++i) {
        const std::span<GameNode* const> children = node->childNodes();
        if (i >= children.size())
            break;
        if (i + 2 * kAhead < children.size())
            GameNode::prefetchWalked(children[i + 2 * kAhead]);
        if (i + kAhead < children.size())
            GameNode::prefetchDrawn(children[i + kAhead]);
        walk(children[i], graphics, filter, draw);
    }
    if (moved)
        graphics.popTransform();
}

} // namespace

void TaskRender::renderTree(GameNode* node, Graphics& graphics, Filter filter, Visitor visitor)
{
    // The walk holds the tree: a node a draw unlinks lives on until it ends.
    GameNode::WalkHold hold;
    // The frame's own walk names its filter and visitor, so they are called
    // directly, the renderable part taken from the parts the walk has in hand.
    if (filter == &isDrawn && visitor == &drawNode)
        walk(node, graphics, [](GameNode* n) { return isDrawn(n); },
             [](GameNode*, const DrawParts& parts, Graphics& g) {
                 if (iRenderable* renderable = parts.renderable)
                     renderable->render(g);
             });
    else
        walk(node, graphics, filter,
             [visitor](GameNode* n, const DrawParts&, Graphics& g) { visitor(n, g); });
}

void TaskRender::update(int)
{
    Renderer* renderer = Renderer::instance;
    if (!renderer || !renderer->screenGraphics || !root)
        return;
    Graphics& graphics = *renderer->screenGraphics;
    graphics.begin();
    renderTree(root, graphics, &isDrawn, &drawNode);
    if (graphics.end())
        renderer->present();
}

} // namespace QZ2
