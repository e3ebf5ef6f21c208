/*
 * A button that, when fired, hands its url to the platform's opener, and that can show a picture
 * read straight from a file instead of the sprite's own image.
 */
#include "framework/gui/ButtonURL.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/resources/ResourceImage.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("ButtonURL", &createFromNode<ButtonURL>);

constexpr int kFileFrames = 4;

} // namespace

ButtonURL::ButtonURL(const PropertyNode* node) : Button(node)
{
    if (!node)
        return;
    if (node->hasProperty("url"))
        url = node->getString("url");
    if (node->hasProperty("file")) {
        SmartPtr<ResourceImage> picture(new ResourceImage(node->getString("file"), std::string(), kFileFrames));
        picture->load();
        // A picture that fails to load leaves the button with the image it already had.
        if (picture->errorCode == ResourceObject::kErrorNone)
            if (Image* loaded = picture->getFirstImage())
                setImage(loaded);
    }
}

ButtonURL::~ButtonURL() = default;

void ButtonURL::invoke(void* argument)
{
    // The address opens before the call-back runs.
    Platform::shellOpen(url);
    if (function)
        function(object, argument);
}

} // namespace QZ2
