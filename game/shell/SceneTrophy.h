#pragma once
// The trophy room ("SCENE_TROPHY"): twelve trophies, 1 to 11 for the artifacts
// found over all days, 12 for finishing the game. Trophies earned since the last
// visit are presented one after the other (a sound and a fade-in of the earned
// picture); then the room answers the pointer: the trophy under it lights up and
// a text tells what it takes or that it is earned; trophy 12 shows the artifact
// total. "BUTTON_OK" leaves to the main menu. The player's presented trophies
// are recorded only when the presentation has run to its end.
//
// Built from its blueprint by the factory ("SceneTrophy"), registered with the
// scene manager. Holds its components and the presentation's container (under
// the scene's own modifier container). Main thread only.
#include <array>

#include "framework/core/SmartPtr.h"
#include "framework/gui/Label.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/Sprite.h"
#include "game/common/SceneKavrin.h"
#include "game/common/TrophyRules.h"
#include "game/shell/KavrinTrophy.h"

class SceneTrophy : public SceneKavrin {
    QZ2_OBJECT(kv::types::SceneTrophy)

public:
    explicit SceneTrophy(const QZ2::PropertyNode* node);
    ~SceneTrophy() override;

    bool show() override;
    void hide() override;
    void buildComponents() override;
    bool onMouseMove(QZ2::MouseMessageData* data) override;

    void showRollover(bool on, int trophy);
    void showTrophy12Text(bool shown);
    void finishAppear();

    bool interactive = false;
    int totalArtifactsShown = 0;
    QZ2::SmartPtr<QZ2::Sprite> okButton;
    QZ2::SmartPtr<QZ2::Label> trophy12Text;
    QZ2::SmartPtr<QZ2::Label> rolloverText;
    std::array<QZ2::SmartPtr<KavrinTrophy>, kTrophyCount> trophies;
    QZ2::SmartPtr<QZ2::ModifierContainer> appearContainer;

private:
    void setupTrophies();
    void refreshTrophy(KavrinTrophy* trophy);
    void playAppear(int from, int to, bool withFinal);
    void releaseTrophies();
    [[nodiscard]] QZ2::Label* findLabel(const std::string& name);
};
