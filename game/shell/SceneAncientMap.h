#pragma once
// The ancient map ("SCENE_ANCIENT_MAP"): an old map in six pieces, one per
// country 1..6, reached after a country's last day. It shows the pieces of the
// countries before `pendingWorld`, then reveals that country's piece (a delay,
// its sound and fade-in, a delay, the country's text, a pause) and offers
// "BUTTON_CONTINUE": back to the world map, or after the sixth country on to
// the story "STORY7_1A". Every show starts the reveal over. With a pending world
// outside 1..6 there is no piece to reveal: the earlier pieces, the text and the
// button show at once.
//
// Built from its blueprint by the factory ("SceneAncientMap"), registered with
// the scene manager. Holds its components and the reveal's container, which lives
// under the scene's own modifier container. Main thread only.
#include <array>

#include "framework/core/SmartPtr.h"
#include "framework/gui/Label.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/Sprite.h"
#include "game/common/SceneKavrin.h"

class SceneAncientMap : public SceneKavrin {
    QZ2_OBJECT(kv::types::SceneAncientMap)

public:
    static constexpr int kPieceCount = 6;

    explicit SceneAncientMap(const QZ2::PropertyNode* node);
    ~SceneAncientMap() override;

    bool show() override;
    void hide() override;
    void buildComponents() override;

    void onContinue();
    void onRevealStep();

    bool revealComplete = false;
    int revealStage = 0;
    QZ2::SmartPtr<QZ2::Sprite> continueButton;
    QZ2::SmartPtr<QZ2::Label> textLabel;
    std::array<QZ2::SmartPtr<QZ2::Sprite>, kPieceCount> mapPieces;
    QZ2::SmartPtr<QZ2::ModifierContainer> revealContainer;

private:
    void findPieces();
    void refreshPieces();
    void startReveal();
    void newRevealContainer();
};
