#include "framework/scene/TaskRender.h"

#include <cmath>

#include "framework/render/Graphics.h"
#include "framework/render/GraphicsSettings.h"
#include "framework/render/Renderer.h"
#include "framework/scene/iClippable.h"
#include "framework/scene/iRenderable.h"

namespace QZ2 {

bool TaskRender::isDrawn(GameNode* node) { return node->visible && !node->obsolete; }

void TaskRender::drawNode(GameNode* node, Graphics& graphics)
{
    if (iRenderable* renderable = node->queryInterface<iRenderable>())
        renderable->render(graphics);
}

namespace {

template <class Filter, class Visitor>
void walkChildren(GameNode* node, Graphics& graphics, Filter filter, Visitor visitor);

// One node: its clip, its own drawing, then its children. Inlined into the
// children's loop, so a leaf costs no call of its own.
template <class Filter, class Visitor>
[[gnu::always_inline]] inline void walk(GameNode* node, Graphics& graphics, Filter filter, Visitor visitor)
{
    if (!filter(node))
        return;
    bool clipped = false;
    if (iClippable* clippable = node->queryInterface<iClippable>()) {
        if (PolygonF* clip = clippable->getClipObject()) {
            graphics.pushClip(*clip);
            clipped = true;
        }
    }
    visitor(node, graphics);
    if (node->firstChild) // a leaf places nothing below it
        walkChildren(node, graphics, filter, visitor);
    if (clipped)
        graphics.popClip();
}

template <class Filter, class Visitor>
void walkChildren(GameNode* node, Graphics& graphics, Filter filter, Visitor visitor)
{
    bool moved = true;
    GraphicsSettings* settings = node->queryInterface<GraphicsSettings>();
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
    for (GameNode* child = node->firstChild; child; child = child->nextSibling)
        walk(child, graphics, filter, visitor);
    if (moved)
        graphics.popTransform();
}

} // namespace

void TaskRender::renderTree(GameNode* node, Graphics& graphics, Filter filter, Visitor visitor)
{
    // The frame's own walk names its filter and visitor, so they are called directly.
    if (filter == &isDrawn && visitor == &drawNode)
        walk(node, graphics, [](GameNode* n) { return isDrawn(n); },
             [](GameNode* n, Graphics& g) { drawNode(n, g); });
    else
        walk(node, graphics, filter, visitor);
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
