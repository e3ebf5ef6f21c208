#pragma once
// The nine-part frame painter of dialogs: four corner pictures, four edges tiled
// along the sides between them, and a centre either tiled from a picture or
// filled with a colour, optionally over a background image that covers the
// screen. Painting clears the target to a transparent colour first. Border
// offsets, when given, replace the edge pictures' sizes as the centre's insets.
//
// Ownership: reference counted (a dialog holds one); owns its border offsets and
// holds one reference on its background. Main thread only.
#include <memory>

#include "framework/core/SmartPtr.h"
#include "framework/gui/AbstractPainter.h"
#include "framework/render/Image.h"
#include "framework/resources/ResourceObject.h"

namespace QZ2 {

class DialogPainter : public AbstractPainter {
    QZ2_OBJECT(types::DialogPainter)
public:
    // The base keys, then "centercolor", "centeralpha", "clearcolor" and the offsets.
    explicit DialogPainter(const PropertyNode* node);
    ~DialogPainter() override;

    void paint(Graphics& graphics, float x, float y, float width, float height) override;
    void setBackground(Image* image) override;
    bool hasBackground() override { return background != nullptr; }
    float fitWidth(float wanted) override;
    float fitHeight(float wanted) override;

    // Draws `frame` repeatedly from (x, y) over width x height; the last row and
    // column are not cut (the context's clip stack limits them).
    static void tileFrame(Graphics& graphics, ImageFrame* frame, float x, float y, float width, float height);

    int centreColour = 0;
    int centreAlpha = 255;
    int clearColour = 0;
    std::unique_ptr<BorderOffsets> borderOffsets;
    SmartPtr<Image> background;
};

} // namespace QZ2
