#include "framework/scene/iHitMask.h"

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/resources/Mask.h"
#include "framework/resources/ResourceManager.h"

namespace QZ2 {

iHitMask::iHitMask(const PropertyNode* node)
{
    if (!node)
        return;
    if (node->hasProperty("hitmask") && ResourceManager::instance) {
        ResourceObject* resource =
            ResourceManager::instance->getResource(node->getString("hitmask"), node->getString("section"));
        BaseObject* data = resource ? resource->getData() : nullptr;
        if (data && data->isKindOf(types::Mask))
            mask = static_cast<Mask*>(data);
    }
    if (node->hasProperty("hitmaskthreshold"))
        threshold = node->getValue("hitmaskthreshold")->getInt();
}

iHitMask::~iHitMask() = default;

void iHitMask::releaseMask() { mask = nullptr; }

bool iHitMask::hitTestMask(const PointF& point)
{
    if (!mask) {
        if (threshold < 0)
            return false;
        ImageFrame* frame = getMaskFrame();
        if (!frame)
            return false;
        mask = new Mask(frame, threshold);
    }
    // A declared mask loads its 8-bit values whichever kind it was declared as; it
    // becomes bits once, at this object's threshold, or at its own when this
    // object gives none (a negative one would set every bit).
    if (mask->data && mask->data->bitsPerPixel == 8) {
        if (threshold >= 0)
            mask->threshold = threshold;
        mask->convertToBitMask();
    }
    // Truncated toward zero: (-0.5, 0) is tested as (0, 0); testBit refuses
    // whatever lies outside the mask.
    const MaskData* bits = mask->data.get();
    return bits && bits->testBit(static_cast<int>(point.x), static_cast<int>(point.y));
}

} // namespace QZ2
