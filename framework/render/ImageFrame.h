#pragma once
// One rectangle of a texture: what a sprite shows at a time. u, v, du, dv are
// fractions of the picture (not of the texture); the image data's uScale and
// vScale turn them into texture coordinates.
//
// Ownership: reference counted, held by images and graphics settings; holds one
// reference on its image data. Any thread may build one; drawing is main-thread.
#include "framework/core/BaseObject.h"
#include "framework/core/SmartPtr.h"
#include "framework/render/ImageData.h"

namespace QZ2 {

struct FrameRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class ImageFrame : public BaseObject {
public:
    // The whole picture.
    explicit ImageFrame(ImageData* imageData);
    // A rectangle of the picture in pixels (a negative size runs the other way).
    ImageFrame(ImageData* imageData, const FrameRect& rect);

    SmartPtr<ImageData> imageData;
    float u = 0.0f;
    float v = 0.0f;
    float du = 1.0f;
    float dv = 1.0f;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

} // namespace QZ2
