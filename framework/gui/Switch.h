#pragma once
// A button with a checked state: a check box alone, a radio button in a group.
// Every live switch is listed in one global list, through which checking a
// grouped switch unchecks the others of its group number. The checked frames
// follow the unchecked ones: from frame 3 in a six-frame image, else from 4.
//
// Ownership: like a button; the global list holds no references (a switch joins
// it at the end of its constructor and leaves it in its destructor). Holds one
// reference on its extra hit node. Main thread only.
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/gui/Button.h"

namespace QZ2 {

class Switch : public Button {
    QZ2_OBJECT(types::Switch)
public:
    // The button keys, then "groupid", "checked", "onsound" and "offsound".
    explicit Switch(const PropertyNode* node);
    ~Switch() override;

    bool hitTest(float gx, float gy) override;
    void updateState() override;
    bool isFrameCountSupported(int count) override;
    bool onMouseUp(MouseMessageData* data) override;

    // Checking a grouped switch unchecks the rest of its group. No sound, no call-back.
    virtual void setChecked(bool on);
    [[nodiscard]] bool isChecked() const { return (flags & Checked) != 0; }

    // Every live switch, in construction order.
    static QZVector<Switch*>& switches();

    int groupId = -1;
    bool allowUncheck = false;
    SmartPtr<GameNode> extraHitNode; // its hit test also counts as hitting the switch
};

} // namespace QZ2
