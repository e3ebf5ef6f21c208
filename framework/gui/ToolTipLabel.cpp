/*
 * Fits a box to its text in two steps: setTooltip lays the text out at the full limit and narrows
 * the area to the result, and render draws the box from that size.
 */
#include "framework/gui/ToolTipLabel.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyReads.h"
#include "framework/core/PropertyValue.h"
#include "framework/render/Graphics.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("ToolTipLabel", &createFromNode<ToolTipLabel>);

} // namespace

ToolTipLabel::ToolTipLabel(const PropertyNode* node) : Label(node)
{
    maxWidth = areaWidth;
    if (node) {
        if (node->hasProperty("backgroundcolor"))
            backgroundColor = node->getValue("backgroundcolor")->getInt();
        if (node->hasProperty("bordercolor"))
            borderColor = node->getValue("bordercolor")->getInt();
        readFiniteFloat(*node, "padding", padding);
        readFiniteFloat(*node, "maxwidth", maxWidth);
    }
    if (areaWidth > 0.0f && maxWidth != 0.0f)
        setWrapStyle(WordWrap);
}

void ToolTipLabel::setTooltip(const std::string& newText)
{
    // The previous call left the area as narrow as its own text, so the limit is put back before
    // the new layout. With a limit of 200 and a widest line of 120, the area ends at 120.
    if (maxWidth > 0.0f)
        setAreaWidth(maxWidth);
    setText(newText);
    if (maxWidth > 0.0f) {
        updateLayout();
        setAreaWidth(textWidth);
    }
}

void ToolTipLabel::render(Graphics& graphics)
{
    updateLayout();
    graphics.reset();
    graphics.setAlpha(alpha);
    Matrix3x3 translation;
    translation.c = getX();
    translation.f = getY();
    graphics.pushTransform(translation);
    const float width = getWidth() + 2.0f * padding;
    const float height = getHeight() + 2.0f * padding;
    // The border is what the second, smaller box leaves uncovered: at width 100 and padding 3 the
    // first is 106 wide from -3, the second 104 wide from -2.
    graphics.setColor(uint32_t(borderColor));
    graphics.fillRect(-padding, -padding, width, height);
    graphics.setColor(uint32_t(backgroundColor));
    graphics.fillRect(1.0f - padding, 1.0f - padding, width - 2.0f, height - 2.0f);
    graphics.popTransform();
    Label::render(graphics);
}

} // namespace QZ2
