#pragma once
// Pixel hit tests: the interface of objects tested against their image's mask.
//
// The mask comes from a "hitmask" resource (an 8-bit mask, turned into a bit map
// with the threshold on first use) or is built on first use from the frame that
// getMaskFrame answers, set where alpha reaches the threshold. Without a mask
// and with a negative threshold nothing is ever hit; nor without a frame to
// build from. The mask is kept (one reference) until the object goes or
// releaseMask drops it to be rebuilt. Embedded in the implementing object.
// Main thread only.
#include <cstdint>

#include "framework/core/BaseObject.h"
#include "framework/core/Geometry.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class ImageFrame;
class Mask;
class PropertyNode;

class iHitMask : public Interface {
    QZ2_INTERFACE(types::iHitMask)
public:
    iHitMask() = default;
    // "hitmask" (a mask resource in "section") and "hitmaskthreshold".
    explicit iHitMask(const PropertyNode* node);
    iHitMask(const iHitMask&) = delete;
    iHitMask& operator=(const iHitMask&) = delete;
    ~iHitMask() override;

    // The point in the object's own coordinates (origin at the shape's top-left).
    virtual bool hitTestMask(const PointF& point);
    // The frame whose alpha forms the mask, or null.
    virtual ImageFrame* getMaskFrame() = 0;

    // Drops the cached mask; the next test builds it again from the frame.
    void releaseMask();

    SmartPtr<Mask> mask;
    int32_t threshold = -1;
};

} // namespace QZ2
