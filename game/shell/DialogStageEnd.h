#pragma once
// The dialog a day ends with: lost, goal passed or expert target beaten, the
// day's targets and results and the player's totals. "BUTTON_TRYAGAIN" reads
// "try again" after a lost day and "continue" after a won one: it moves the day
// globals on (or keeps them for a replay), leaves the level scene and shows the
// world map, or first the country's closing story after its last day.
// "BUTTON_MAINMENU" abandons the level for the main menu.
//
// Built by the level scene from "DIALOG_STAGEEND" and cached there; it acts on
// the active level scene. Main thread only.
#include <vector>

#include "framework/gui/Label.h"
#include "game/common/DialogKavrin.h"

class SceneGame;

class DialogStageEnd : public DialogKavrin {
    QZ2_OBJECT(kv::types::DialogStageEnd)

public:
    explicit DialogStageEnd(const QZ2::PropertyNode* node);

    bool show() override;
    static void onContinue(void* dialog, void* sender);
    static void onMainMenu(void* dialog, void* sender);

    // How the day ended, in the dialog's order: abandoned, expert beaten, below the
    // goal, goal passed. Each look is the frame of the ribbon, stars and stamp.
    enum Look { LookLost = 0, LookGoal = 1, LookExpert = 2 };
    [[nodiscard]] static Look resultLook(const SceneGame& scene);
    // The key of the result text for the scene's state and score.
    [[nodiscard]] static const char* resultKey(const SceneGame& scene);
    // The day counts as won: it ended normally and reached the goal.
    [[nodiscard]] static bool dayWon(const SceneGame& scene);
    // Moves the day globals on after the scene's day (or keeps them for a
    // replay) and sets replayDay; answers whether the day was won.
    static bool advanceDay(const SceneGame& scene);

    // The day's finds on the "STAGE_FINDS" tray: one picture a kind, in the order
    // first found, and beside each kind found more than once its count.
    std::vector<QZ2::SmartPtr<QZ2::Sprite>> findPictures;
    std::vector<QZ2::SmartPtr<QZ2::Label>> findCounts;
    // On a shelf without a find: says so, rather than leave the tray bare.
    QZ2::SmartPtr<QZ2::Label> emptyShelf;

private:
    void showLook(Look look);
    void layFinds(const SceneGame& scene);
};
