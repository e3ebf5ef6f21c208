/*
 * Holds a painter's image names and turns them into frames that are looked up by part number.
 * Reading properties replaces the names or the section and marks the frames as stale; the next
 * getFrame call then loads them all again. The sizes go through getFrame too, so asking for a
 * width can trigger loading.
 */
#include "framework/gui/AbstractPainter.h"

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyVector.h"
#include "framework/render/Image.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManager.h"

namespace QZ2 {

AbstractPainter::AbstractPainter(const PropertyNode* node)
{
    if (node)
        readProperties(*node);
}

AbstractPainter::~AbstractPainter() = default;

void AbstractPainter::readProperties(const PropertyNode& node)
{
    // A property the node lacks keeps its earlier value, so a later node can override just the
    // section or just the images.
    if (node.hasProperty("section")) {
        section = node.getString("section");
        changed = true;
        loaded = false;
    }
    if (AbstractProperty* images = node.getProperty("images")) {
        imageNames.clear();
        for (const SmartPtr<AbstractProperty>& item : images->vectorOrEmpty()->items()) {
            if (imageNames.count >= PartCount)
                break;
            std::string name;
            item->getString(name);
            imageNames.pushBack(name);
        }
        changed = true;
        loaded = false;
    }
}

void AbstractPainter::load()
{
    frames.clear();
    for (int i = 0; i < imageNames.count; ++i) {
        ImageFrame* frame = nullptr;
        const std::string& name = imageNames[i];
        if (!name.empty() && ResourceManager::instance) {
            ResourceObject* resource = ResourceManager::instance->getResource(name, section);
            if (resource && resource->isKindOf(types::ResourceImage))
                if (Image* image = static_cast<ResourceImage*>(resource)->getFirstImage())
                    frame = image->getFirstFrame();
        }
        // A null frame is added for a name that gives no image, so that later frames keep the
        // index of their part.
        frames.pushBack(SmartPtr<ImageFrame>(frame));
    }
    // Set even when some lookups failed; those parts stay null until new properties are read or
    // load is called again.
    loaded = true;
}

ImageFrame* AbstractPainter::getFrame(int part)
{
    if (!loaded)
        load();
    if (part < 0 || part >= frames.count)
        return nullptr;
    return frames[part].get();
}

float AbstractPainter::partWidth(int part)
{
    const ImageFrame* frame = getFrame(part);
    return frame ? float(frame->width) : 0.0f;
}

float AbstractPainter::partHeight(int part)
{
    const ImageFrame* frame = getFrame(part);
    return frame ? float(frame->height) : 0.0f;
}

} // namespace QZ2
