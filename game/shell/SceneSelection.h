#pragma once
// The main menu: starts play (the introduction the first time, else the world
// map), opens the help, settings, high-score and player dialogs, the trophy room
// and the more-games page, asks the quit question, shows the current player's
// name, and animates the logo with a shine and sparkles at random moments. Each
// show forgets the day that was played and puts world and day back to 1.
//
// Made at start-up by the game's application and held by the scene manager; built
// on its first show. Holds the logo parts and the sparkles it animates and the two
// modifier containers of its loops. Main thread only.
#include <array>
#include <set>
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/Sprite.h"
#include "game/common/SceneKavrin.h"

class SceneSelection : public SceneKavrin {
    QZ2_OBJECT(kv::types::SceneSelection)

public:
    static constexpr int kSparklePointCount = 15;
    static constexpr std::array<std::array<float, 2>, kSparklePointCount> kSparklePoints{{
        {314, 316}, {340, 339}, {309, 348}, {372, 317}, {356, 336}, {366, 345}, {396, 318}, {314, 318},
        {385, 346}, {435, 317}, {454, 332}, {441, 344}, {483, 341}, {507, 333}, {493, 315}}};
    static constexpr float kSparkleScale = 0.57f;
    static constexpr int kSparkleFrameTime = 45;
    // The logo shine's times when the data lack them: ms per frame, and the range
    // of the wait before each shine.
    static constexpr int kShineFrameTime = 60;
    static constexpr int kShineWaitMin = 3000;
    static constexpr int kShineWaitMax = 7000;

    explicit SceneSelection(const QZ2::PropertyNode* node);
    ~SceneSelection() override;

    bool show() override;
    void hide() override;
    // The scene's update, then the menu's words a dialog would cut off hidden.
    void update(int32_t elapsedMs) override;
    void resume() override;
    void buildComponents() override;

    void onChangeName();
    void onPlay();
    void onHelp();
    void onSettings();
    void onHighScores();
    // The quit question, as the game's scenes ask it.
    void onQuit();
    void openTrophyRoom();
    // Leaves full screen and opens the game settings' VISITURL (http or https only).
    void onMoreGames();
    // LABEL_PLAYERNAME shows the current player's name, or nothing without players.
    void refreshNameLabel();

    void scheduleShine(bool on);
    void showLogoShine();
    void onShineDone();
    void scheduleSparkle(bool on);
    void onSparkleDone();

    bool firstShow = true;
    std::array<QZ2::SmartPtr<QZ2::GameNode>, 2> logoParts;
    QZ2::SmartPtr<QZ2::ModifierContainer> shineContainer;
    std::array<QZ2::SmartPtr<QZ2::Sprite>, 3> sparkles;
    QZ2::SmartPtr<QZ2::ModifierContainer> sparkleContainer;

private:
    void showDialogNamed(const std::string& name);
    // A button or the player's name partly under a dialog's frame would show a cut
    // word beside it: hidden while a dialog is over it, shown again after.
    void hideWordsUnderDialogs();
    std::set<std::string> wordsHiddenUnderDialogs;

    // The shine's times from the data, each falling back when missing or too short.
    struct ShineTimes {
        int frameTime;
        int minimumWait;
        int maximumWait;
    };
    ShineTimes shineTimes();
    bool shineFallbacksTold = false; // their warnings are given once per menu
};

// The menu's name label shows the current player again, when the active scene is the menu.
void refreshMenuNameLabel();

// Whether the address may be handed to the desktop's opener: http or https only.
[[nodiscard]] bool isWebAddress(const std::string& address);
