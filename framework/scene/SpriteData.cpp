// Sprites from data: the sprite keys of a property node, read in a fixed order,
// each only when present.
#include "framework/core/BasicProperties.h"
#include "framework/core/NameTables.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/render/Image.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/Sprite.h"

namespace QZ2 {

namespace {

// Blend mode names; the empty name (mode 6) ends the list.
const std::string_view blendModeNames[] = {"blend", "additive", "multiply", "copy", "copy_color", "buffer", ""};

// The flip words: both bits, the horizontal one, the vertical one.
const std::string_view flipNames[] = {"both", "horizontal", "vertical"};

// The image a sprite's "image", "section" and "sheetid" keys name, or null.
Image* imageFromKeys(const PropertyNode& node)
{
    // Without a resource manager there are no images to find, and the sprite is built without one.
    ResourceManager* resources = ResourceManager::instance;
    if (!resources)
        return nullptr;
    const std::string name = node.getString("image");
    const std::string section = node.getString("section");
    // Without "sheetid" the resource itself is the image. With it, the resource is a sheet and the
    // key picks one image inside; the kind check below must pass before the cast.
    if (!node.hasProperty("sheetid"))
        return resources->getImage(name, section);
    ResourceObject* resource = resources->getResource(name, section);
    if (!resource || !resource->isKindOf(types::ResourceImage))
        return nullptr;
    return static_cast<ResourceImage*>(resource)->getImage(node.getString("sheetid"));
}

} // namespace

// The order matters: the image may replace the size, the frame index needs the image, and anchor
// and pivot are computed from the final size, so they come after all of these.
void Sprite::readSpriteKeys(const PropertyNode& node)
{
    auto has = [&node](const char* key) { return node.hasProperty(key); };
    auto number = [&node](const char* key) { return node.getValue(key)->getFloat(); };
    auto integer = [&node](const char* key) { return node.getValue(key)->getInt(); };

    if (has("width"))
        setWidth(number("width"));
    if (has("height"))
        setHeight(number("height"));
    if (has("alpha"))
        setAlpha(integer("alpha"));
    // The cast keeps the 32 bits of a negative integer, so -1 becomes 0xFFFFFFFF.
    if (has("color"))
        setColor(static_cast<uint32_t>(integer("color")));
    if (has("usealphachannel"))
        setUseAlphaChannel(node.getValue("usealphachannel")->getBool());
    if (has("rotation"))
        setRotation(number("rotation"));
    if (has("skewx"))
        setSkewX(number("skewx"));
    if (has("skewy"))
        setSkewY(number("skewy"));
    // "scale" sets both axes and wins: when it is present, "scalex" and "scaley" are not read.
    if (has("scale")) {
        setScaleX(number("scale"));
        setScaleY(number("scale"));
    } else {
        if (has("scalex"))
            setScaleX(number("scalex"));
        if (has("scaley"))
            setScaleY(number("scaley"));
    }
    if (has("flip")) {
        const int flip = node.getEnum("flip", flipNames, 3, -1);
        // Index 0 passes both tests and flips both ways, 1 passes only this one, 2 only the next.
        // The fallback -1 passes neither.
        if (flip == 0 || flip == 1)
            setFlipHorizontal(true);
        if (flip == 0 || flip == 2)
            setFlipVertical(true);
    }
    if (has("blendmode"))
        setBlendMode(node.getEnum("blendmode", blendModeNames, 7, blendMode));
    if (has("image")) {
        // A found image overrides "width" and "height": a first frame 64 wide leaves the sprite 64
        // wide even if the data said 200. On a new sprite a null image makes setImage() return at
        // once, so the size read above stays.
        setImage(imageFromKeys(node));
        if (image) {
            setFrame(0);
            fitShapeToFrame();
        }
    }
    // Read after the image, because setImage() goes back to frame 0. The shape keeps the size of
    // the first frame.
    if (has("currentframe"))
        setFrame(integer("currentframe"));
    if (has("frametime"))
        readFrameTime(node);
    // A named anchor takes precedence over coordinates; either coordinate key alone is enough to
    // enter the second branch. The pivot keys work the same way.
    if (has("anchorpoint")) {
        setAnchor(node.getEnum("anchorpoint", anchorNames.data(), 9, anchor.kind));
    } else if (has("anchorpointx") || has("anchorpointy")) {
        setAnchorPoint(number("anchorpointx"), number("anchorpointy"));
    }
    if (has("pivotpoint")) {
        setPivot(node.getEnum("pivotpoint", anchorNames.data(), 9, pivot.kind));
    } else if (has("pivotpointx") || has("pivotpointy")) {
        setPivotPoint(number("pivotpointx"), number("pivotpointy"));
    }
    // With BasicProperties available the value is a key to look the text up by; otherwise it is
    // shown as written.
    if (has("tooltip"))
        setTooltip(BasicProperties::instance ? BasicProperties::instance->getString(node.getString("tooltip"))
                                             : node.getString("tooltip"));
    if (has("command"))
        command = node.getString("command");
}

// Works on the first frame modifier already in the queue, or makes one if there is none. A time of
// 0 or less removes the one found and creates nothing; a positive time such as 100 becomes the
// frame time of the one found or of the new one.
void Sprite::readFrameTime(const PropertyNode& node)
{
    const int time = node.getValue("frametime")->getInt();
    ModifierFrame* animation = nullptr;
    for (Modifier* m : modifierQueue) {
        // Queue entries may be null, and the kind is checked before the cast.
        if (m && m->isKindOf(types::ModifierFrame)) {
            animation = static_cast<ModifierFrame*>(m);
            break;
        }
    }
    if (animation) {
        if (time < 1)
            animation->setRemoved(true);
        else
            animation->frameTime = time;
    }
    if (time <= 0)
        return;
    if (!animation) {
        animation = new ModifierFrame(-999, time, ModifierFrame::Forward);
        queueModifier(this, animation);
    }
    // Reached only with a positive time, so `animation` is set by now. Its own direction is the
    // fallback: Forward for a new modifier, the earlier setting for one that was found.
    animation->direction = node.getEnum("framedirection", frameDirectionNames.data(), 3, animation->direction);
}

} // namespace QZ2
