#pragma once
// A transition through a colour: the screen fades to the colour (black unless
// the data says otherwise), holds it while the resources of the next scene load
// and fades back to the incoming scene. When loading takes longer than
// `showDelay`, the blueprint's "LOADING_LABEL" component fades in on top with
// dots that cycle every 1200 ms, and it stays up at least `showTime`.
//
// The transition draws itself as a solid rectangle of the window's size whose
// alpha its fades animate. Data keys: "color", "time", "wait", "showdelay",
// "showtime". The label belongs to the tree (it is moved to the transition's
// last child). Main thread only.
#include <string>

#include "framework/scenes/SceneTransition.h"

namespace QZ2 {

class Label;

class SceneTransitionFadeBlack : public SceneTransition {
    QZ2_OBJECT(types::SceneTransitionFadeBlack)
public:
    enum Phase : int { FadingIn = 0, Holding = 1, FadingOut = 2 };
    static constexpr int kDotCycle = 1200; // none, one, two, three dots, 300 ms each
    static constexpr int kDotTime = 300;
    static constexpr int kLabelFadeIn = 300;

    explicit SceneTransitionFadeBlack(const PropertyNode* node);

    // Starts the fade in and puts the loading label on top.
    void resume() override;
    // Holds until loading is done (and the label has been up long enough).
    void update(int32_t elapsedMs) override;

    Label* label = nullptr; // not retained
    std::string labelText;
    int showDelay = 3000;
    int showTime = 1500;
    int dotTimer = 0;
    bool wait = true;
    int time = 1000;
    int phase = FadingIn;

private:
    void startFadeOut();
};

} // namespace QZ2
