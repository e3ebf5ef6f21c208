/*
 * Shows a window of rows onto the player list and switches, adds or removes players through it.
 * firstShown is the list index of the top row and selectedIndex is a row number, so a player's
 * list index is the sum of the two. Changes of view go through refreshList, which clamps
 * firstShown and rebuilds texts, border, buttons and notes from the player manager;
 * showCurrentPlayer scrolls first and then calls it. Removal runs in two steps, onRemove asking
 * and onRemoveConfirmed acting once the question is answered.
 */
#include "game/shell/DialogPlayerSelect.h"

#include <algorithm>
#include <cstdio>

#include "framework/app/PlayerManager.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/platform/Message.h"
#include "framework/scenes/Scene.h"
#include "game/common/DataTextFormat.h"
#include "game/common/DialogYesNo.h"
#include "game/common/SceneKavrin.h"
#include "game/shell/SceneSelection.h"
#include "game/shell/ShellSupport.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogPlayerSelect", &QZ2::createFromNode<DialogPlayerSelect>);

// Makes a plain callback out of a member function, one per member named. The first argument must
// be the dialog that was registered with it.
template <void (DialogPlayerSelect::*Member)()>
void call(void* dialog, void*)
{
    (static_cast<DialogPlayerSelect*>(dialog)->*Member)();
}

// The second argument is the button that was clicked; onNameButton uses it to find the row.
void nameButtonClicked(void* dialog, void* button)
{
    static_cast<DialogPlayerSelect*>(dialog)->onNameButton(static_cast<QZ2::Button*>(button));
}

// Gives 0 without a player manager, so a loop or index test bounded by this count does not reach
// into a missing list.
int playerCount()
{
    const QZ2::PlayerManager* players = QZ2::PlayerManager::instance;
    return players ? players->players.count : 0;
}

void setEnabled(QZ2::Sprite* sprite, bool enabled)
{
    if (sprite && sprite->isKindOf(QZ2::types::Button))
        static_cast<QZ2::Button*>(sprite)->setEnabled(enabled);
}

// The object the factory builds from the template, when it is of that kind; null otherwise.
template <class T>
QZ2::SmartPtr<T> buildFrom(QZ2::PropertyNode* templateNode, const QZ2::TypeRecord& record)
{
    // The smart pointer holds the new object during the kind check and lets go of an object of the
    // wrong kind. On success the returned pointer takes its own hold before this one ends.
    QZ2::SmartPtr<QZ2::BaseObject> made(QZ2::ObjectFactory::get().createObject(templateNode));
    if (!made || !made->isKindOf(record))
        return nullptr;
    return static_cast<T*>(made.get());
}

} // namespace

DialogPlayerSelect::DialogPlayerSelect(const QZ2::PropertyNode* node) : DialogKavrin(node)
{
    QZ2::PropertyNode* buttonTemplate = data().getNode("namebutton");
    QZ2::PropertyNode* labelTemplate = data().getNode("namelabel");
    float spacing = 0.0f;
    // The spacing is stored as text. When it is absent or not a number, spacing keeps its 0.
    if (buttonTemplate->hasProperty("spacing"))
        std::sscanf(buttonTemplate->getString("spacing").c_str(), "%f", &spacing);
    redrawBuffer();
    const float width = getWidth();
    float offset = 0.0f;
    for (int row = 0; row < kRows; ++row) {
        QZ2::SmartPtr<QZ2::Button> button = buildFrom<QZ2::Button>(buttonTemplate, QZ2::types::Button);
        if (!button) {
            QZ2::Platform::debugLog("", "Warning: the player selection's \"namebutton\" builds no button\n");
            // The rows not built stay null, which is why the other methods test a button or label
            // before using it.
            break;
        }
        addComponent(button, true);
        button->setX(width / 2.0f);
        // Each row adds the running offset to the template's own Y: with a spacing of 40 the five
        // rows lie 0, 40, 80, 120 and 160 below it.
        button->setY(button->getY() + offset);
        button->object = this;
        button->function = &nameButtonClicked;
        nameButtons[size_t(row)] = button;
        QZ2::SmartPtr<QZ2::Label> label = buildFrom<QZ2::Label>(labelTemplate, QZ2::types::Label);
        if (label)
            QZ2::GameNode::addChild(label, button);
        nameLabels[size_t(row)] = label;
        offset += spacing;
    }
    addButton = setComponentCallback("BUTTON_ADD", this, &call<&DialogPlayerSelect::onAdd>);
    removeButton = setComponentCallback("BUTTON_REMOVE", this, &call<&DialogPlayerSelect::onRemove>);
    setComponentCallback("BUTTON_OK", this, &call<&DialogPlayerSelect::onOk>);
    const auto label = [this](const char* name) -> QZ2::Label* {
        QZ2::Sprite* found = findComponent(name);
        return found && found->isKindOf(QZ2::types::Label) ? static_cast<QZ2::Label*>(found) : nullptr;
    };
    moreAbove = label("MORE_ABOVE");
    moreBelow = label("MORE_BELOW");
    fullNote = label("NOTE_FULL");
    border = findComponent("BORDER");
    if (border) {
        QZ2::GameNode::addChild(border, border->parent); // last: drawn above the rows
        // The border's Y from the data is taken as a distance from a row's button, not as a place
        // in the dialog. placeBorder adds it to the button's Y, so it has to be read before the
        // border is first moved.
        borderOffsetY = border->getY();
    }
    refreshList();
}

DialogPlayerSelect::~DialogPlayerSelect() = default;

bool DialogPlayerSelect::show()
{
    const bool shown = DialogKavrin::show();
    // The dialog is cached between showings, so players may have been added or switched since the
    // rows were last filled.
    showCurrentPlayer();
    fadeIn();
    return shown;
}

void DialogPlayerSelect::placeBorder(int row)
{
    QZ2::Button* button = row >= 0 && row < kRows ? nameButtons[size_t(row)].get() : nullptr;
    if (!border || !button)
        return;
    border->setVisible(true);
    border->setY(button->getY() + borderOffsetY);
}

void DialogPlayerSelect::refreshList()
{
    const int count = playerCount();
    // Keeps the rows filled as far as the list allows. With 7 players firstShown may be 0 to 2;
    // with five or fewer it is 0. Callers can therefore change firstShown freely and leave the
    // range to this line.
    firstShown = std::clamp(firstShown, 0, std::max(0, count - kRows));
    if (border)
        border->setVisible(false);
    // Both values mean that no row is selected, and both fail the tests for 0 or more: -1 for an
    // empty list, -100 when the current player is not on a shown row. The loop below replaces the
    // value if it meets the current player.
    selectedIndex = count == 0 ? -1 : -100;
    const QZ2::PlayerManager* players = QZ2::PlayerManager::instance;
    for (int row = 0; row < kRows; ++row) {
        const int index = firstShown + row;
        QZ2::AbstractPlayer* player = index < count ? players->players[index].get() : nullptr;
        if (nameLabels[size_t(row)]) {
            if (player)
                nameLabels[size_t(row)]->setTypedText(player->name);
            else
                nameLabels[size_t(row)]->setText(std::string());
        }
        if (player && player == players->currentPlayer) {
            placeBorder(row);
            selectedIndex = row;
        }
    }
    setEnabled(addButton, count < kRows);
    // Remove takes the current player: with none (a list naming nobody) it has nothing to take.
    setEnabled(removeButton, count >= 1 && players->currentPlayer);
    // What the rows do not show, and why "Add" is off, in words.
    const int above = count > kRows ? firstShown : 0;
    // With 8 players and firstShown at 2, the rows show indices 2 to 6, so 2 players lie above and
    // 8 - 2 - 5 = 1 below.
    const int below = count > kRows ? count - firstShown - kRows : 0;
    const auto say = [](QZ2::Label* label, const char* key, int value, bool shown) {
        if (!label)
            return;
        label->setText(shown ? formatConstant(key, value) : std::string());
        label->setVisible(shown);
    };
    say(moreAbove, "TEXT_PLAYERSELECT_MORE_ABOVE", above, above > 0);
    say(moreBelow, "TEXT_PLAYERSELECT_MORE_BELOW", below, below > 0);
    say(fullNote, "TEXT_PLAYERSELECT_FULL", kRows, count >= kRows);
}

void DialogPlayerSelect::showCurrentPlayer()
{
    const QZ2::PlayerManager* players = QZ2::PlayerManager::instance;
    const int count = playerCount();
    for (int index = 0; players && index < count; ++index)
        if (players->players[index].get() == players->currentPlayer) {
            // Scrolls just far enough. With firstShown at 0 and the current player at index 6,
            // firstShown becomes 6 - 5 + 1 = 2, which puts that player on the last row; a player
            // above the rows lands on the first.
            if (index < firstShown)
                firstShown = index;
            else if (index >= firstShown + kRows)
                firstShown = index - kRows + 1;
        }
    refreshList();
}

bool DialogPlayerSelect::onMouseWheel(QZ2::ScrollMessageData* scroll)
{
    if (!scroll || !visible || playerCount() <= kRows)
        return DialogKavrin::onMouseWheel(scroll);
    // May step one past either end: up from 0 gives -1, which refreshList brings back to 0.
    firstShown += scroll->up ? -1 : 1;
    refreshList();
    return true;
}

void DialogPlayerSelect::onNameButton(QZ2::Button* clicked)
{
    const auto found = std::find(nameButtons.begin(), nameButtons.end(), clicked);
    if (found == nameButtons.end())
        return;
    const int row = int(found - nameButtons.begin());
    QZ2::PlayerManager* players = QZ2::PlayerManager::instance;
    // A row past the end of the list is an empty one, and a click on it means adding a player.
    if (!players || firstShown + row >= players->players.count) {
        onAdd();
        return;
    }
    selectedIndex = row;
    const std::string name = nameLabels[size_t(row)] ? nameLabels[size_t(row)]->getText() : std::string();
    // The player being left is saved and told of it while still current, before currentPlayer is
    // changed below.
    if (QZ2::AbstractPlayer* current = players->currentPlayer) {
        players->savePlayer(current);
        current->onDeselect();
    }
    const int index = players->findPlayer(name);
    players->currentPlayer = index < players->players.count ? players->players[index].get() : nullptr;
    if (players->currentPlayer)
        players->loadPlayer(players->currentPlayer);
    // The list names the current player: saved with the choice, so that a game closed
    // or killed before its next save starts with the player chosen.
    players->savePlayers();
    placeBorder(row);
    setEnabled(removeButton, players->currentPlayer != nullptr);
}

void DialogPlayerSelect::onAdd()
{
    // The limit is tested here too, since a click on an empty row comes in without passing the add
    // button.
    if (playerCount() >= kRows)
        return;
    shell::showDialog(activeScene(), "DIALOG_NEWPLAYER");
}

void DialogPlayerSelect::onRemove()
{
    // The player removed is the one on the marked row: scrolled away, it comes back into view.
    if (selectedIndex < 0 || selectedIndex >= kRows)
        showCurrentPlayer();
    // Still null when no player is current, as scrolling then finds no row to select; the method
    // ends without a question.
    const QZ2::Label* row = selectedIndex >= 0 && selectedIndex < kRows ? nameLabels[size_t(selectedIndex)].get() : nullptr;
    if (!row)
        return;
    QZ2::Scene* scene = activeScene();
    DialogYesNo* question = DialogYesNo::ask(scene, "CTEXT_REMOVE_PLAYER", "CTEXT_REMOVE_PLAYER_HEADER", this,
                                             &call<&DialogPlayerSelect::onRemoveConfirmed>, nullptr, nullptr);
    if (!question)
        return;
    // The question names whom it removes.
    question->setMessage(formatDataText(question->messageLabel ? question->messageLabel->getText() : std::string(),
                                        row->getText(), kNoByteLimit, "CTEXT_REMOVE_PLAYER"));
    scene->showDialog(question);
    question->fadeIn();
}

void DialogPlayerSelect::onRemoveConfirmed()
{
    QZ2::PlayerManager* players = QZ2::PlayerManager::instance;
    QZ2::Scene* scene = activeScene();
    // Counted before the deletion, as the choice of the next player below works on the old list.
    const int count = playerCount();
    // Players but none current leaves no row selected: nothing to remove.
    if (players && selectedIndex >= 0 && selectedIndex < std::min(count, kRows) && nameLabels[size_t(selectedIndex)]) {
        const std::string name = nameLabels[size_t(selectedIndex)]->getText();
        if (players->currentPlayer && players->currentPlayer->name == name) {
            // The following player takes over, or the one before when the last is removed. Of 3
            // players, removing index 1 selects index 2, and removing index 2 gives 3, past the
            // end, so 3 - 2 = 1. Removing the only player gives -1 and selects nobody.
            int next = firstShown + selectedIndex + 1;
            if (next >= count)
                next = count - 2;
            if (next >= 0)
                players->selectPlayer(players->players[next]->name);
        }
        // Deleted only after another player has been selected, because next counts positions in
        // the list as it was before the deletion.
        players->deletePlayer(name);
        showCurrentPlayer();
    }
    if (scene)
        scene->closeDialog("CTEXT_REMOVE_PLAYER");
    if (playerCount() == 0)
        shell::showDialog(scene, "DIALOG_NEWPLAYER");
}

void DialogPlayerSelect::onOk()
{
    refreshMenuNameLabel();
    closeSelf(this, nullptr);
}
