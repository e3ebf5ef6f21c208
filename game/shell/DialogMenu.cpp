/*
 * Wires the day menu's buttons to static call-backs that act on the scene active at the time of
 * the click. Help and settings open a further dialog there. Both ways of leaving go through
 * askStop, which records where to go and puts a yes-or-no question in between; the leaving itself
 * is the level scene's leaveLevel. Resume closes the menu and has the level scene told of it.
 */
#include "game/shell/DialogMenu.h"

#include "framework/core/ObjectFactory.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scenes/Scene.h"
#include "game/common/DialogYesNo.h"
#include "game/common/KavrinGlobals.h"
#include "game/level/SceneGame.h"
#include "game/shell/DialogCalls.h"
#include "game/shell/ShellSupport.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogMenu", &QZ2::createFromNode<DialogMenu>);

DialogMenu* menuOf(void* object)
{
    auto* base = static_cast<QZ2::BaseObject*>(object);
    return base && base->isKindOf(kv::types::DialogMenu) ? static_cast<DialogMenu*>(base) : nullptr;
}

} // namespace

DialogMenu::DialogMenu(const QZ2::PropertyNode* node) : DialogKavrin(node)
{
    setComponentCallback("BUTTON_HELP", this, &DialogMenu::onHelp);
    setComponentCallback("BUTTON_SETTINGS", this, &DialogMenu::onSettings);
    setComponentCallback("BUTTON_MAIN", this, &DialogMenu::onMainMenu);
    setComponentCallback("BUTTON_MAPSCREEN", this, &DialogMenu::onMapScreen);
    setComponentCallback("BUTTON_RESUME", this, &DialogMenu::onResume);
}

bool DialogMenu::show()
{
    return showFaded();
}

void DialogMenu::onHelp(void*, void*)
{
    // DialogHelp takes its page pictures from the section "help"; waiting here has them loaded
    // before its first page asks for them.
    if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance) {
        resources->queueSection("help");
        resources->waitForSections();
    }
    shell::showDialog(activeScene(), "DIALOG_HELP");
}

void DialogMenu::onSettings(void*, void*)
{
    shell::showDialog(activeScene(), "DIALOG_SETTINGS");
}

void DialogMenu::onMainMenu(void* menu, void*)
{
    if (DialogMenu* self = menuOf(menu))
        self->askStop("SCENE_SELECTION");
}

void DialogMenu::onMapScreen(void* menu, void*)
{
    if (DialogMenu* self = menuOf(menu)) {
        replayDay = false;
        self->askStop("SCENE_MAP");
    }
}

void DialogMenu::askStop(const std::string& returnScene)
{
    // A level scene words the question itself; elsewhere the plain stop text is used.
    QZ2::Scene* scene = activeScene();
    const std::string text = scene && scene->isKindOf(kv::types::SceneGame) ? static_cast<SceneGame*>(scene)->stopQuestion()
                                                                            : "TEXT_MENU_STOP";
    DialogYesNo* question = DialogYesNo::ask(scene, text, "TEXT_MENU_STOP_HEADER", scene,
                                             &shell::onLevelScene<&SceneGame::leaveLevel>, nullptr,
                                             &DialogKavrin::closeSelf);
    setReturnSceneName(returnScene);
    // It comes in with a fade, taking no input meanwhile: its yes may lie under the
    // button that asked, and a double click must not answer it.
    if (question) {
        scene->showDialog(question);
        question->fadeIn();
    }
}

void DialogMenu::onResume(void* menu, void*)
{
    DialogMenu* self = menuOf(menu);
    if (!self)
        return;
    // The call-back has to be in place before close(), which may run it. onLevelScene checks the
    // scene's kind, so a null or other active scene is simply passed over.
    self->setCloseCallback(activeScene(), &shell::onLevelScene<&SceneGame::onDialogClosedResume>);
    self->close();
}
