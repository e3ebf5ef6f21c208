#pragma once
// The tutorial popup over the dig site: a short text, an optional arrow, a fade in
// and out, and a gate that can hold the game until the player does what the text
// asks. Steps 0..15 walk a new player through the first day; steps 16..21 explain
// later moments once per player. The popup tells the level which clicks pass
// (allowsClick) and moves on to the next step when its fade-out ends.
//
// Made by the level scene on first use and held by it for the scene's life; the
// popup is a child of the scene, drawn just below the menu button. It holds its
// text label and arrow. Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/Geometry.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/Modifier.h"
#include "game/objects/ClickObject.h"

namespace QZ2 {
class Label;
class Sprite;
} // namespace QZ2

class KavrinPlayer;
class SceneGame;

class Tutorial : public ClickObject {
    QZ2_OBJECT(kv::types::Tutorial)

public:
    using Step = int;
    static constexpr int kSteps = 22;
    static constexpr int kIntroSteps = 16;
    static constexpr int kLastIntroStep = 15;
    enum PopupStatus : int { Hidden = 0, FadingIn = 1, Shown = 2, FadingOut = 3 };

    // The action each step starts with; there is no step starting at 12.
    [[nodiscard]] static int initialAction(Step step);
    [[nodiscard]] static bool isIntroStep(Step step) { return step >= 0 && step < kIntroSteps; }
    [[nodiscard]] static bool isContextStep(Step step) { return step >= kIntroSteps && step < kSteps; }
    // The prefix of a step's data keys: its place (_X, _Y) and its arrow (_ARROW).
    [[nodiscard]] static std::string stepBase(Step step);
    // The clear room around the note's paper in its picture, where the arrow stands.
    static constexpr float kPaperMargin = 64.0f;
    // The room a note's paper and arrow keep from the screen's edges.
    static constexpr float kScreenMargin = 12.0f;
    // Where the tip of an arrow pointing that way ("N", "SW", ...) lies in the note's
    // picture, as shares of its width and height; none for "X" or an unknown way.
    [[nodiscard]] static std::optional<QZ2::PointF> arrowTipShare(const std::string& direction);

    explicit Tutorial(SceneGame* owner);
    ~Tutorial() override;

    // Starts showing the step; false when it is refused (see the rules in show).
    bool show(Step step);
    // Closes the popup unless it is hidden or already fading out.
    void hide();
    // The input gate; null stands for a click on the popup itself.
    [[nodiscard]] bool allowsClick(ClickObject* object);
    bool onMouseUp(QZ2::MouseMessageData* data) override;
    // A click on the popup once it is not fading; true when it is taken.
    bool onClicked();
    // The end of a fade in or out.
    void onFadeDone();
    // What the shown note covers on the screen: its paper and its arrow's square.
    [[nodiscard]] std::vector<QZ2::RectF> coveredArea();
    // The shown arrow's tip on the screen; none without an arrow.
    [[nodiscard]] std::optional<QZ2::PointF> arrowTip();

    QZ2::SmartPtr<QZ2::Label> textLabel;
    QZ2::SmartPtr<QZ2::Sprite> arrow;
    Step step = -1;
    int popupStatus = Hidden;
    int expectedAction = 0;
    bool gating = false;
    bool arrowShown = false;
    // What the shown note lights up in place of its arrow.
    std::vector<QZ2::SmartPtr<ClickObject>> markedTargets;
    // The way the shown step's arrow points ("X" for none): the data's, or another
    // one where the data's would take the note off the screen to reach its target.
    std::string arrowDirection = "X";
    // The level that owns the popup (not held).
    SceneGame* level;

private:
    void prepareStep(Step s);
    void prepareArrow(Step s);
    void setArrowDirection(const std::string& direction);
    // Moves the note so that its arrow's tip lies on what the step points at, unless
    // the data's place already does; a note without an arrow the least way off what
    // it would hide.
    void aimArrow(Step s);
    // Moves a note without an arrow from its corner on the screen to the nearest place
    // where `hidden` (of a corner there: 0 nothing, more the worse) is least.
    void keepOff(QZ2::PointF corner, const std::function<int(float, float)>& hidden);
    // Lights up what the step talks about and takes the note's arrow away (the note
    // then stands clear by `hidden`); false when the step has nothing to light up.
    bool markInsteadOfArrow(Step s, const std::function<int(float, float)>& hidden);
    // Puts out what the shown note lit up.
    void unmark();
    // What the note with its corner there covers on the screen (its paper and its
    // arrow's square when the arrow points `way`), as one box.
    [[nodiscard]] QZ2::RectF coveredBox(float left, float top, const std::string& way);
    // Whether that box keeps the margin from every edge of the screen.
    [[nodiscard]] static bool keepsMargin(const QZ2::RectF& box);
    // Moves the note the least that keeps its paper and arrow the margin inside the screen.
    void keepMarginFromEdges();
    void startFade(const char* containerName, int from, int to);
    // The object a click is really about: a balloon or meter counts as its hole,
    // Lucy as the hole she works for, a digger at a hole as that hole.
    ClickObject* mapTarget(ClickObject* object);
    [[nodiscard]] bool passes(ClickObject* target, bool& closes);
    void resumeScene();

    // The running fade's container, ended when another fade starts.
    QZ2::SmartPtr<QZ2::Modifier> fadeContainer;
};
