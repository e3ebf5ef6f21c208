// Small services of the level: the shade behind the day's dialogs, the resume
// after a pausing dialog, the hover cursor, the idle looks at the start of play.
#include "framework/scene/Modifier.h"
#include "framework/scene/Sprite.h"
#include "game/common/WorldTables.h"
#include "game/level/SceneGame.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"

namespace {

constexpr float kShadeWidth = 800.0f;
constexpr float kShadeHeight = 600.0f;
constexpr int kShadeAlpha = 128;

} // namespace

void SceneGame::showDialogShade(QZ2::Dialog* dialog, bool showIt)
{
    if (!showIt) {
        if (dialogShade)
            dialogShade->setVisible(false);
        return;
    }
    if (!dialogShade)
        dialogShade = new QZ2::Sprite(0.0f, 0.0f, kShadeWidth, kShadeHeight);
    dialogShade->setSize(kShadeWidth, kShadeHeight);
    dialogShade->setColor(0x000000);
    dialogShade->setSolidFill(true);
    dialogShade->setAlpha(kShadeAlpha);
    dialogShade->setVisible(true);
    if (!dialog || dialog == dialogShade.get() || !QZ2::GameNode::insertBefore(dialogShade, dialog))
        QZ2::GameNode::addChild(dialogShade, this);
}

void SceneGame::onDialogClosedResume()
{
    // The dialog base has closed the dialog already; the day goes on.
    paused = false;
    if (container)
        container->paused = false;
}

void SceneGame::setHoverCursor(bool hover)
{
    const int kind = hover ? QZ2::MouseCursorCounter::Link : QZ2::MouseCursorCounter::Arrow;
    if (cursorRequest.kind == kind)
        return;
    // Move an active request from the old kind's count to the new one's. The normal
    // cursor (kind 0) is not counted, so the flag is kept by hand.
    const bool wasActive = cursorRequest.active;
    cursorRequest.setActive(false);
    cursorRequest.active = false;
    cursorRequest.kind = kind;
    cursorRequest.setActive(wasActive);
    cursorRequest.active = wasActive;
}

void SceneGame::startIdleLooks()
{
    for (KavrinWorker* worker : workers)
        if (worker && (worker->activity == 0 || worker->activity == 4))
            worker->startIdleAnimation();
    for (ClickObject* figure : {static_cast<ClickObject*>(cook), static_cast<ClickObject*>(hannah),
                                static_cast<ClickObject*>(lucy)})
        if (figure)
            figure->startIdleAnimation();
}

void SceneGame::levelWorldName(std::string& out) const { getWorldName(world, out); }
