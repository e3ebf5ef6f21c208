#include "game/common/NoticeBoard.h"

#include "framework/app/ApplicationServices.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/DialogYesNo.h"
#include "game/common/SceneKavrin.h"

namespace {

QZ2::iTask* makeNoticeBoard() { return new NoticeBoard(); }

const QZ2::ApplicationTaskRegistration kTask(QZ2::TaskSlot::Notices, &makeNoticeBoard);

// The game scene on screen, once no transition runs; null before the first one.
QZ2::Scene* settledGameScene()
{
    const QZ2::SceneManager* manager = QZ2::SceneManager::instance;
    QZ2::Scene* scene = manager ? manager->currentScene.get() : nullptr;
    if (!scene || !scene->isKindOf(kv::types::SceneKavrin) || scene->sceneState != QZ2::Scene::Active)
        return nullptr;
    return scene;
}

} // namespace

void NoticeBoard::update(int)
{
    if (!holding) {
        if (!QZ2::Platform::hasUnshownNotice())
            return;
        notice = QZ2::Platform::takeUnshownNotice();
        holding = true;
    }
    QZ2::Scene* scene = settledGameScene();
    if (!scene)
        return;
    // The box's pictures, font and sounds: until they are in, the notice waits.
    if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance; resources && resources->queueSection("default"))
        return;
    if (!scene->isDialogShown(DIALOG_KEY)) {
        show(*scene);
        return;
    }
    // A dialog opened after it would cover it and take the clicks: it comes to the front.
    QZ2::Dialog* box = scene->dialogCache[DIALOG_KEY].get();
    if (scene->shownDialogs.count > 0 && scene->shownDialogs[0].get() != box)
        scene->showDialog(box);
}

void NoticeBoard::show(QZ2::Scene& scene)
{
    scene.closeDialog(DIALOG_KEY);
    QZ2::Dialog* made = scene.getDialog("DIALOG_YESNO", DIALOG_KEY);
    if (!made || !made->isKindOf(kv::types::DialogYesNo)) {
        // Without the game's box the notice has been logged and cannot be shown.
        QZ2::Platform::debugLog(std::string(), "DIALOG_YESNO builds no yes/no dialog; a notice is not shown.\n");
        scene.closeDialog(DIALOG_KEY);
        holding = false;
        return;
    }
    auto* box = static_cast<DialogYesNo*>(made);
    box->setUp(notice.text, notice.caption, this, &NoticeBoard::onOk, nullptr, nullptr);
    box->makeOkOnly();
    scene.showDialog(box);
}

void NoticeBoard::onOk(void* board, void*)
{
    auto* self = static_cast<NoticeBoard*>(board);
    if (QZ2::Scene* scene = activeScene())
        scene->closeDialog(DIALOG_KEY);
    self->holding = false;
    self->notice = {};
}
