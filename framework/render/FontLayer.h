#pragma once
// One drawing layer of a bitmap font: a picture of the whole glyph grid with
// every cell grown by twice `padding`, drawn in `colour` when the picture is
// alpha-only. Made by the font resource; the font holds it, it holds its image.
#include "framework/core/BaseObject.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class Image;

class FontLayer : public BaseObject {
    QZ2_OBJECT(types::FontLayer)
public:
    FontLayer();
    FontLayer(float padding, int colour, Image* image);
    ~FontLayer() override;

    float padding = 0;
    int colour = 0; // 0xRRGGBB
    SmartPtr<Image> image;
};

} // namespace QZ2
