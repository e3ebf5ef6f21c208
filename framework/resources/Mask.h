#pragma once
// A mask resource: an 8-bit alpha map that image resources write into their
// textures' alpha, a 1-bit hit map that clickable objects test points against,
// or a 32-bit colour table. Declared like any resource ("Mask": "alphamask",
// "bitmask" or "colorlut"), made by image resources from a mask file for the
// length of their load, or made from an image frame's alpha by a hit mask,
// which owns it.
#include <cstdint>
#include <memory>

#include "framework/resources/MaskData.h"
#include "framework/resources/ResourceObject.h"

namespace QZ2 {

class ImageFrame;

class Mask : public ResourceObject {
    QZ2_OBJECT(types::Mask)
public:
    // A declaration: the base keys, then "alphamask", "bitmask", "colorlut",
    // each present one setting the kind and the file (the last one wins).
    explicit Mask(const PropertyNode* node);
    // No texture is larger: a frame mask beyond this many pixels is not made.
    static constexpr int64_t kMaxMaskPixels = int64_t{4096} * 4096;

    // A bit map of the frame's alpha: set where alpha is at least `threshold`.
    // It covers |width| x |height| pixels; those outside the texture are 0.
    Mask(ImageFrame* frame, int threshold);
    // An alpha mask over a mask file (image resources).
    explicit Mask(const std::string& fileName);
    ~Mask() override;

    void load() override;
    BaseObject* getData() override { return this; }
    void unload() override;
    void describe(std::string& out) const override;

    // Turns 8-bit data into the bit map; the kind becomes 1.
    void convertToBitMask();

    std::unique_ptr<MaskData> data;
    int maskKind = kMaskAlpha;
    int threshold = 128;
};

} // namespace QZ2
