/*
 * Turns mouse presses, drags and step buttons into a value and keeps the thumb at the matching
 * place. The mapping runs both ways: placeThumb goes from value to position, moveThumbTo from
 * position to value. A press stores the grab offset and sets the thumb's Pressed flag; later moves
 * rely on both until the release clears the flag. User changes end with invokeIfSet, while
 * placeThumb alone notifies nobody.
 */
#include "framework/gui/Slider.h"

#include <cmath>

#include "framework/core/Geometry.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyReads.h"
#include "framework/core/PropertyValue.h"
#include "framework/gui/Button.h"
#include "framework/platform/Message.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("Slider", &createFromNode<Slider>);

constexpr float kStepFraction = 0.1f;

float distance(const PointF& a, const PointF& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace

Slider::Slider(const PropertyNode* node) : Sprite(node)
{
    // The holder is what travels along the track; the thumb hangs below it and keeps its own
    // position inside it.
    thumbHolder = new GameNode();
    GameNode::addChild(thumbHolder, this);
    if (node) {
        auto has = [node](const char* key) { return node->hasProperty(key); };
        // The value mapping multiplies and divides by these: a key that is no
        // number is refused and keeps the default.
        auto number = [node](const char* key, float& target) { readFiniteFloat(*node, key, target); };
        if (has("enabled"))
            setEnabled(node->getValue("enabled")->getBool());
        if (has("minvalue")) {
            number("minvalue", minValue);
            placeThumb();
        }
        if (has("maxvalue")) {
            number("maxvalue", maxValue);
            placeThumb();
        }
        if (has("vertical"))
            vertical = node->getValue("vertical")->getBool();
        if (has("minx"))
            number("minx", trackStart.x);
        if (has("miny"))
            number("miny", trackStart.y);
        if (has("maxx"))
            number("maxx", trackEnd.x);
        if (has("maxy"))
            number("maxy", trackEnd.y);
        if ((thumb = buildButton(*node, "button"))) {
            // The thumb gets no input of its own: the slider's mouse handlers set its Pressed and
            // Hover flags, so one drag is not handled twice.
            thumb->iInputListener::enabled = false;
            thumb->resetInput();
            GameNode::addChild(thumb, thumbHolder);
            placeThumb();
        }
        if ((incButton = buildButton(*node, "incbutton"))) {
            incButton->object = this;
            incButton->function = &Slider::stepUp;
            GameNode::addChild(incButton, this);
        }
        if ((decButton = buildButton(*node, "decbutton"))) {
            decButton->object = this;
            decButton->function = &Slider::stepDown;
            GameNode::addChild(decButton, this);
        }
    } else {
        setDefaultTrack();
    }
    layoutButtons();
    // Needed again at the end: the placements after "minvalue" and "maxvalue" ran before the
    // track's end points were read.
    placeThumb();
}

Slider::~Slider()
{
    for (Button* button : {thumb, incButton, decButton})
        if (button)
            button->release();
}

// Returns null for an absent key, an element the factory cannot build, or an object of another
// class. A button comes back with one reference already taken for the slider, which the destructor
// releases.
Button* Slider::buildButton(const PropertyNode& node, const char* key)
{
    AbstractProperty* entry = node.getProperty(key);
    if (!entry)
        return nullptr;
    BaseObject* object = ObjectFactory::get().createObject(entry);
    if (!object)
        return nullptr;
    if (!object->isKindOf(types::Button)) {
        Platform::debugLog(std::string(), std::string("Slider '") + name + "': \"" + key + "\" of class '" +
                                              entry->typeName() + "' is no button; skipped.\n");
        SmartPtr<BaseObject> discard(object);
        return nullptr;
    }
    auto* button = static_cast<Button*>(object);
    button->addRef();
    return button;
}

// Each cast moves the pointer to that base's part of the object. With several bases the addresses
// differ, so returning plain "this" as void* would give the caller the wrong one.
void* Slider::queryInterface(const TypeRecord* record)
{
    if (record == iInputListener::staticTypeRecord())
        return static_cast<iInputListener*>(this);
    if (record == iGuiMethod::staticTypeRecord())
        return static_cast<iGuiMethod*>(this);
    return Sprite::queryInterface(record);
}

void Slider::setEnabled(bool on)
{
    if (on == enabled)
        return;
    enabled = on;
    for (Button* button : {thumb, incButton, decButton})
        if (button)
            button->setEnabled(on);
}

float Slider::valueFraction() const
{
    const float range = maxValue - minValue;
    if (range == 0.0f)
        return 0.0f;
    // With limits 10 and 20, a value of 15 gives 5 / 10 = 0.5. With the limits swapped both
    // differences are negative and the result is still 0.5.
    return std::fabs((value - minValue) / range);
}

void Slider::placeThumb()
{
    const float f = valueFraction();
    thumbHolder->setX(trackStart.x + (trackEnd.x - trackStart.x) * f);
    thumbHolder->setY(trackStart.y + (trackEnd.y - trackStart.y) * f);
}

void Slider::moveThumbTo(float gx, float gy)
{
    // Taking off the grab offset turns the global point into track coordinates. The offset is set
    // by onMouseDown, so a press has to come first.
    const PointF p(gx - grabX, gy - grabY);
    PointF q = trackStart;
    closestPointOnSegment(trackStart, trackEnd, &q, p);
    thumbHolder->setX(q.x);
    thumbHolder->setY(q.y);
    const float length = distance(trackStart, trackEnd);
    // The share of the track covered up to q becomes the share of the range: on a track from (0,0)
    // to (200,0) with limits 0 and 10, q at x 50 gives 10 * 50 / 200 = 2.5. A track of no length
    // yields minValue instead of dividing by zero.
    value = length == 0.0f ? minValue : minValue + (maxValue - minValue) * distance(q, trackStart) / length;
    needsRedraw = true;
}

void Slider::stepUp(void* slider, void*)
{
    auto* self = static_cast<Slider*>(slider);
    if (!self)
        return;
    const float step = (self->maxValue - self->minValue) * kStepFraction;
    // With the default limits a step is 0.1, so 0.95 would become 1.05 and is held at 1.
    self->value = std::min(self->value + step, self->maxValue);
    self->placeThumb();
    self->invokeIfSet(self);
}

void Slider::stepDown(void* slider, void*)
{
    auto* self = static_cast<Slider*>(slider);
    if (!self)
        return;
    const float step = (self->maxValue - self->minValue) * kStepFraction;
    self->value = std::max(self->value - step, self->minValue);
    self->placeThumb();
    self->invokeIfSet(self);
}

void Slider::setDefaultTrack()
{
    trackStart = PointF(0, 0);
    const float thumbWidth = thumb ? thumb->getWidth() : 0.0f;
    const float thumbHeight = thumb ? thumb->getHeight() : 0.0f;
    // The track is shortened by the thumb's size because it describes the thumb's position, not
    // its far edge: a slider 200 wide with a thumb 20 wide ends its track at 180.
    if (vertical)
        trackEnd = PointF(0, getHeight() - thumbHeight);
    else
        trackEnd = PointF(getWidth() - thumbWidth, 0);
    placeThumb();
}

void Slider::layoutButtons()
{
    const float w = getWidth();
    const float h = getHeight();
    auto place = [](Button* button, int anchorKind, float px, float py) {
        if (!button)
            return;
        button->setAnchor(anchorKind);
        button->setPosition(px, py);
    };
    // Each button is anchored by the edge facing the slider. For a horizontal slider of 200 by 20,
    // the decrement button's right anchor lies at (0, 10) and the increment button's left anchor
    // at (200, 10).
    if (vertical) {
        place(decButton, AnchorPoint::Bottom, w / 2, 0);
        place(incButton, AnchorPoint::Top, w / 2, h);
    } else {
        place(decButton, AnchorPoint::Right, 0, h / 2);
        place(incButton, AnchorPoint::Left, w, h / 2);
    }
}

// --- input ---------------------------------------------------------------------------

bool Slider::onMouseDown(MouseMessageData* data)
{
    if (!data || !enabled)
        return false;
    // The thumb is tested on its own because it may stick out of the slider's shape.
    const bool hitThumb = thumb && thumb->hitTest(data->x, data->y);
    if (!hitThumb && !hitTest(data->x, data->y))
        return false;
    grabX = GameNode::getGlobalX(this);
    grabY = GameNode::getGlobalY(this);
    // Keeps the thumb from jumping when it is grabbed off its origin. With the slider at global x
    // 100, the holder at 150 and a press at 153, grabX is 103, and moveThumbTo gets 153 - 103 =
    // 50, where the holder already is. A press beside the thumb skips this, so the thumb goes to
    // the pointer.
    if (hitThumb) {
        grabX += data->x - GameNode::getGlobalX(thumbHolder);
        grabY += data->y - GameNode::getGlobalY(thumbHolder);
    }
    moveThumbTo(data->x, data->y);
    if (thumb) {
        thumb->setFlag(Button::Pressed, true);
        thumb->setFlag(Button::Hover, true);
    }
    invokeIfSet(this);
    return true;
}

bool Slider::onMouseMove(MouseMessageData* data)
{
    if (!data || !enabled || !thumb)
        return false;
    // No hit test while dragging: the thumb keeps following when the pointer leaves the slider.
    if (thumb->isPressed()) {
        moveThumbTo(data->x, data->y);
        invokeIfSet(this);
    } else {
        thumb->setFlag(Button::Hover, thumb->hitTest(data->x, data->y));
    }
    return false;
}

void Slider::resetInput()
{
    // The thumb listens through the slider only: a reset of the slider (the focus
    // lost, a modal dialog opening) must reach it from here.
    if (thumb)
        thumb->resetInput();
}

// Does not look at the enabled flag, so a slider disabled in the middle of a drag still lets go of
// the thumb.
bool Slider::onMouseUp(MouseMessageData* data)
{
    if (!data || !thumb)
        return false;
    thumb->setFlag(Button::Hover, thumb->hitTest(data->x, data->y));
    thumb->setFlag(Button::Pressed, false);
    return false;
}

} // namespace QZ2
