/*
 * Builds a frame over a whole picture or over a pixel rectangle of it, which it also converts to
 * fractions of the picture's size.
 */
#include "framework/render/ImageFrame.h"

namespace QZ2 {

ImageFrame::ImageFrame(ImageData* imageData_)
    : imageData(imageData_), width(imageData_ ? imageData_->width : 0), height(imageData_ ? imageData_->height : 0)
{
}

ImageFrame::ImageFrame(ImageData* imageData_, const FrameRect& rect)
    : imageData(imageData_), x(rect.x), y(rect.y), width(rect.width), height(rect.height)
{
    // A missing or empty picture divides by 1, not 0. For example, x 32 and width 64 in a 256-wide
    // picture give u 0.125 and du 0.25.
    const float pictureWidth = imageData_ && imageData_->width > 0 ? float(imageData_->width) : 1.0f;
    const float pictureHeight = imageData_ && imageData_->height > 0 ? float(imageData_->height) : 1.0f;
    u = float(rect.x) / pictureWidth;
    v = float(rect.y) / pictureHeight;
    du = float(rect.width) / pictureWidth;
    dv = float(rect.height) / pictureHeight;
}

} // namespace QZ2
