/*
 * Turns typed text into a new, selected player. The constructor wires the buttons and the name
 * field to small free functions that pass control on to the public methods. An edit runs
 * onTextChanged, which switches OK on or off; OK and Enter both run onOk, which tests the name
 * again before it adds, selects and saves the player. Both paths read the field through
 * trimmedName, so they agree on what counts as blank, and focusInput keeps handing the keyboard
 * back to the field.
 */
#include "game/shell/DialogNameInput.h"

#include "framework/app/PlayerManager.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/UTF8String.h"
#include "framework/gui/Button.h"
#include "framework/scenes/Scene.h"
#include "game/common/DialogYesNo.h"
#include "game/common/GameSound.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/SceneKavrin.h"
#include "game/shell/SceneSelection.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogNameInput", &QZ2::createFromNode<DialogNameInput>);

void okCallback(void* dialog, void*) { static_cast<DialogNameInput*>(dialog)->onOk(); }
void textChangedCallback(void* dialog, void*) { static_cast<DialogNameInput*>(dialog)->onTextChanged(); }
void keepFocusCallback(void* dialog, void*) { static_cast<DialogNameInput*>(dialog)->focusInput(); }
void escapeCallback(void* dialog, void*) { static_cast<DialogNameInput*>(dialog)->onEscape(); }

// Gives null both for a missing component and for one of another kind, so callers need a single
// test before using the button.
QZ2::Button* buttonNamed(QZ2::Panel& panel, const std::string& name)
{
    QZ2::Sprite* found = panel.findComponent(name);
    return found && found->isKindOf(QZ2::types::Button) ? static_cast<QZ2::Button*>(found) : nullptr;
}

// A name is taken when it differs from a listed one only in capitals: "Ann" and
// "ann" side by side in the player list read as one player twice.
bool nameTaken(const QZ2::PlayerManager& players, const std::string& name)
{
    if (players.hasPlayer(name))
        return true;
    const std::string lower = QZ2::UTF8String::toLower(name);
    // Both sides are lowered before they are compared, so typing "ANN" is refused while "Ann" is
    // listed. Empty list entries are skipped.
    for (const auto& player : players.players)
        if (player && QZ2::UTF8String::toLower(player->name) == lower)
            return true;
    return false;
}

bool anyPlayer()
{
    // A missing player manager counts as nobody, so the constructor then takes Cancel away as on a
    // first start.
    const QZ2::PlayerManager* players = QZ2::PlayerManager::instance;
    return players && players->players.count > 0;
}

} // namespace

DialogNameInput::DialogNameInput(const QZ2::PropertyNode* node) : DialogKavrin(node)
{
    setComponentCallback("BUTTON_OK", this, &okCallback);
    if (QZ2::Sprite* field = findComponent("INPUT_NAME"); field && field->isKindOf(QZ2::types::LabelInput)) {
        nameInput = static_cast<QZ2::LabelInput*>(field);
        nameInput->object = this;
        nameInput->function = &textChangedCallback;
        nameInput->returnCallback.object = this;
        nameInput->returnCallback.function = &okCallback;
        // The field is the dialog's only one: Tab leaves the typing in it, and so
        // does Escape unless it can cancel.
        nameInput->tabCallback.object = this;
        nameInput->tabCallback.function = &keepFocusCallback;
        nameInput->escapeCallback.object = this;
        nameInput->escapeCallback.function = &escapeCallback;
    }
    QZ2::Button* ok = buttonNamed(*this, "BUTTON_OK");
    if (!anyPlayer()) {
        // Nobody exists yet: a player must be made, so OK stands alone in the middle.
        if (QZ2::Sprite* cancel = findComponent("BUTTON_CANCEL"))
            removeComponent(cancel);
        redrawBuffer();
        if (ok) {
            ok->setAnchor(QZ2::AnchorPoint::Top);
            // Half the dialog's width is its middle: 400 wide puts OK at x 200.
            ok->setX(getWidth() / 2.0f);
        }
    } else if (findComponent("BUTTON_CANCEL")) {
        setComponentCallback("BUTTON_CANCEL", this, &DialogKavrin::closeSelf);
    }
    // Without a name field OK starts disabled too, since trimmedName could then give nothing but
    // an empty name.
    if (ok && (!nameInput || nameInput->text.text.empty()))
        ok->setEnabled(false);
}

bool DialogNameInput::show()
{
    const bool shown = DialogKavrin::show();
    fadeIn();
    focusInput();
    return shown;
}

void DialogNameInput::focusInput()
{
    if (!nameInput)
        return;
    // The focus flag is set in any case; the cursor is refreshed only when its sprite exists.
    nameInput->hasFocus = true;
    if (nameInput->cursorSprite)
        nameInput->refreshCursor();
}

bool DialogNameInput::onMouseDown(QZ2::MouseMessageData* data)
{
    // The field is focused before the base class sees the press as well as after it, so the press
    // is handled with the field active.
    focusInput();
    const bool taken = DialogKavrin::onMouseDown(data);
    // A press beside the field takes its focus away; it comes straight back.
    focusInput();
    return taken;
}

bool DialogNameInput::onMouseUp(QZ2::MouseMessageData* data)
{
    focusInput();
    const bool taken = DialogKavrin::onMouseUp(data);
    focusInput();
    return taken;
}

// The test is for the button itself, so once the constructor has removed Cancel, Escape can no
// longer close the dialog.
void DialogNameInput::onEscape()
{
    // Where Cancel is offered Escape takes it, as the button would.
    if (findComponent("BUTTON_CANCEL")) {
        closeSelf(this, nullptr);
        return;
    }
    focusInput();
}

std::string DialogNameInput::trimmedName() const
{
    if (!nameInput)
        return std::string();
    // Works on a copy, so the field keeps what was typed. Trimming the field itself would eat the
    // space in "Ann " before the player could go on to "Ann Lee".
    QZ2::UTF8String name = nameInput->text;
    name.trim(true);
    return name.text;
}

// Runs on each change of the text. Three spaces trim to nothing and leave OK off; one letter after
// them turns it on.
void DialogNameInput::onTextChanged()
{
    playGameSound("SOUND_TICK", "default");
    if (QZ2::Button* ok = buttonNamed(*this, "BUTTON_OK"))
        ok->setEnabled(!trimmedName().empty());
    if (nameInput)
        nameInput->needsRedraw = true;
}

void DialogNameInput::onOk()
{
    // Enter reaches this method without passing through the OK button, so a disabled button does
    // not stop a blank name: the test has to be made here as well.
    const std::string name = trimmedName();
    QZ2::PlayerManager* players = QZ2::PlayerManager::instance;
    QZ2::Scene* scene = activeScene();
    if (!name.empty() && players) {
        if (nameTaken(*players, name)) {
            // All callbacks are null because the message only informs. This dialog stays open
            // behind it with the text as typed, ready to be changed.
            if (DialogYesNo* message = DialogYesNo::ask(scene, "CTEXT_PLAYER_EXISTS", "CTEXT_PLAYER_EXISTS_HEADER", nullptr,
                                                        nullptr, nullptr, nullptr)) {
                message->makeOkOnly();
                scene->showDialog(message);
            }
        } else {
            players->addPlayer(new KavrinPlayer(name));
            // Selected before the save, because the saved list also names the current player;
            // saving first would record the earlier choice.
            players->selectPlayer(name);
            players->savePlayers();
            if (scene)
                scene->closeDialog("DIALOG_PLAYERSELECT");
            refreshMenuNameLabel();
            closeSelf(this, nullptr);
        }
    }
    focusInput();
}
