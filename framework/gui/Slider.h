#pragma once
// The value slider: a sprite (its image is the track) with a thumb button dragged
// along a straight track between two points of the slider's own coordinates, two
// optional step buttons that move the value by a tenth of its range, and a
// call-back that fires whenever the user changes the value. The owner reads and
// writes `value` directly and calls placeThumb after writing it.
//
// Ownership: holds one reference on each of its three buttons; the thumb holder
// and the buttons belong to the tree below the slider. Main thread only.
#include "framework/core/Point.h"
#include "framework/scene/Sprite.h"
#include "framework/scene/iGuiMethod.h"
#include "framework/scene/iInputListener.h"

namespace QZ2 {

class Button;

class Slider : public Sprite, public iInputListener, public iGuiMethod {
    QZ2_OBJECT(types::Slider)
public:
    // The sprite keys, then the slider keys and its "button", "incbutton" and
    // "decbutton" components; without a node, the default track.
    explicit Slider(const PropertyNode* node);
    ~Slider() override;

    void* queryInterface(const TypeRecord* record) override;
    using BaseObject::queryInterface;

    bool onMouseMove(MouseMessageData* data) override;
    bool onMouseDown(MouseMessageData* data) override;
    bool onMouseUp(MouseMessageData* data) override;
    // Lets go of the thumb.
    void resetInput() override;

    // Stored and passed on to the three buttons.
    void setEnabled(bool on);
    // Moves the thumb holder to the place of `value` on the track.
    void placeThumb();
    // Projects the point (global coordinates, less the grab offset) onto the track
    // and takes the value from there.
    void moveThumbTo(float gx, float gy);
    // Call-backs of the step buttons (user data: the slider).
    static void stepUp(void* slider, void* sender);
    static void stepDown(void* slider, void* sender);
    // The track across the slider's shape less the thumb's.
    void setDefaultTrack();
    // The step buttons just outside the slider's ends.
    void layoutButtons();
    // The fraction of the range `value` stands for; 0 for an empty range.
    [[nodiscard]] float valueFraction() const;

    bool enabled = true;
    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool vertical = false;
    Point_t<float> trackStart;
    Point_t<float> trackEnd;
    float grabX = 0.0f;
    float grabY = 0.0f;
    GameNode* thumbHolder = nullptr; // the slider's child; the tree keeps it
    Button* thumb = nullptr;         // retained
    Button* incButton = nullptr;     // retained
    Button* decButton = nullptr;     // retained

private:
    // Builds the component of `key` through the factory when it is a button.
    Button* buildButton(const PropertyNode& node, const char* key);
};

} // namespace QZ2
