#pragma once
// The label a tooltip shows its text in: a Label drawn over a padded box with a
// one-pixel border, wrapped to at most `maxWidth` and then narrowed to its
// widest line, so the box is as wide as the text.
//
// Ownership: nothing beyond the Label's. Main thread only.
#include "framework/gui/Label.h"

namespace QZ2 {

class ToolTipLabel : public Label {
    QZ2_OBJECT(types::ToolTipLabel)
public:
    // The label keys, then "backgroundcolor", "bordercolor", "padding", "maxwidth".
    explicit ToolTipLabel(const PropertyNode* node);

    // Shows `text`: wraps at `maxWidth` (when above 0), then narrows the area to
    // the laid-out text.
    void setTooltip(const std::string& text) override;
    // The border and background box, then the text.
    void render(Graphics& graphics) override;

    int backgroundColor = 0xffffe1;
    int borderColor = 0;
    float padding = 3.0f;
    float maxWidth = 0.0f; // 0 or less: no wrapping limit
};

} // namespace QZ2
