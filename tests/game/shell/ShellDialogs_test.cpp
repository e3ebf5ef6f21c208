// The player dialogs: names trimmed and checked (blank, padded, taken), the first
// start without a cancel button, and the player selection's rows, switching,
// adding and removing, with more players than rows or none current.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/PlayerManager.h"
#include "framework/core/Platform.h"
#include "framework/platform/Message.h"
#include "framework/files/Files.h"
#include "framework/gui/LabelInput.h"
#include "game/common/DialogYesNo.h"
#include "game/common/KavrinPlayer.h"
#include "game/shell/DialogNameInput.h"
#include "game/shell/DialogPlayerSelect.h"
#include "tests/game/common/DialogTestSupport.h"
#include "tests/game/shell/PlayerSelectBlueprint.h"
#include "tests/support/MemoryFont.h"

namespace {

using QZ2::PlayerManager;
using QZ2::SmartPtr;

// Runs the name entry and player selection dialogs on a test scene, against a real PlayerManager
// that keeps its players in files. A test fills the manager, opens a dialog from its blueprint,
// then either calls the dialog's handlers directly or sends mouse and key messages. What happened
// is read back from the manager's list, its current player and the set of dialogs on the scene.
// The manager is one shared instance, so the tests that loop over cases rebuild it for each:
// release it, wipe the files, create it anew. Tests about saving release the manager and load a
// new one, so that only what reached the files can pass.
class PlayerDialogs : public kv::test::GameDialogTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base only leaves the base's own SetUp, so without the check
        // after it this one would go on with a half-built scene.
        GameDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        properties().setString("GAME_NAME", "Kavrin Shell Dialogs");
        properties().setString("GAME_ID", "KAVRINSHELLDIALOGS");
        // Wiped here as well as in TearDown: a run that was stopped halfway leaves files behind,
        // and a later loadPlayers would read them as this test's players.
        wipePlayers();
        PlayerManager::createInstance("1.0");
        // Applying text to the name field is expected to play exactly this sound, so it has to be
        // there before a dialog opens.
        addSound("default", "SOUND_TICK");
        // Questions and messages are looked up under the id of their text, such as
        // CTEXT_REMOVE_PLAYER, and the remove question is cast to DialogYesNo. The double click
        // test aims at the middle of BUTTON_YES, which is (8, 5) in its 16 by 10 units, so a new
        // size here changes that point too.
        dialogBlueprint(R"(<DialogYesNo id="DIALOG_YESNO" x="4" y="4" width="56" height="40">
            <Vector id="components">
              <Label name="HEADER" x="2" y="2" width="50" height="8"/>
              <Label name="MESSAGE" x="2" y="12" width="50" height="8"/>
              <Button name="BUTTON_YES" x="4" y="24" width="16" height="10"/>
              <Button name="BUTTON_NO" x="32" y="24" width="16" height="10"/>
            </Vector></DialogYesNo>)");
        dialogBlueprint(R"(<DialogNameInput id="DIALOG_NEWPLAYER" x="0" y="0" width="60" height="44">
            <Vector id="components">
              <LabelInput name="INPUT_NAME" x="4" y="4" width="50" height="10"><Label id="label" width="50" height="8"/></LabelInput>
              <Button name="BUTTON_OK" x="4" y="24" width="16" height="10"/>
              <Button name="BUTTON_CANCEL" x="32" y="24" width="16" height="10"/>
            </Vector></DialogNameInput>)");
        dialogBlueprint(shelltest::kPlayerSelectBlueprint);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the manager goes before its files, and the base's scene goes last.
        QZ2::releaseInstance<PlayerManager>();
        wipePlayers();
        GameDialogTest::TearDown();
    }
    // Clears the disk only. The list in memory stays as it is, which is why the callers release
    // the manager first. The error_code overloads keep a failed removal from throwing, and a
    // folder that does not exist is no error to remove_all.
    static void wipePlayers()
    {
        std::error_code ignored;
        std::filesystem::remove_all(QZ2::getSharedDataFolder() + "/players", ignored);
        std::filesystem::remove_all(QZ2::getSharedDataFolder() + "/savegames", ignored);
    }
    // The manager is handed the new player and nothing here deletes it. The cases count on an
    // added player being current without selectPlayer: with only "Ann" added and the typed name
    // refused, "Ann" is expected as the current one.
    static KavrinPlayer* addPlayer(const std::string& name)
    {
        auto* player = new KavrinPlayer(name);
        PlayerManager::instance->addPlayer(player);
        return player;
    }
    // Names come in list order, so comparing with a vector checks the order of the players as well
    // as who is there.
    static std::vector<std::string> playerNames()
    {
        std::vector<std::string> names;
        for (const auto& player : PlayerManager::instance->players)
            names.push_back(player->name);
        return names;
    }
    // "(none)" stands for no current player, which lets the tables compare plain strings and makes
    // a failure readable.
    static std::string currentName()
    {
        QZ2::AbstractPlayer* current = PlayerManager::instance->getCurrentPlayer();
        return current ? current->name : "(none)";
    }
    // The dialog's own type record is checked because static_cast would accept a blueprint of
    // another class without a word. The checks are EXPECT since gtest's fatal assertions cannot be
    // used in a function that returns a value.
    template <class T>
    T* open(const std::string& name)
    {
        QZ2::Dialog* dialog = scene->getDialog(name);
        EXPECT_TRUE(dialog && dialog->isKindOf(*T::staticTypeRecord()));
        scene->showDialog(dialog);
        return static_cast<T*>(dialog);
    }
    // Gives null both when no component has the name and when the component is not a button.
    static QZ2::Button* buttonOf(QZ2::Dialog* dialog, const std::string& name)
    {
        QZ2::Sprite* found = dialog->findComponent(name);
        return found && found->isKindOf(QZ2::types::Button) ? static_cast<QZ2::Button*>(found) : nullptr;
    }
};

// One typed name and its outcome: `existing` is added in order before the dialog opens, and
// `typed` goes into the field as it stands, spaces included.
struct NameCase {
    const char* title;
    std::vector<std::string> existing;
    std::string typed;
    // The state after typing and before Enter. A name that is taken still leaves OK on, because
    // the clash is only reported on Enter.
    bool okEnabled;
    std::vector<std::string> playersAfter;
    std::string currentAfter;
    bool messageShown;
};

// "  Ann  " has to become "Ann" in the list, while three spaces trim to nothing and make no
// player. The accented case differs from its existing name in the second byte of a two-byte UTF-8
// letter, so folding only ASCII capitals would let it through as a new player.
TEST_F(PlayerDialogs, NamesAreTrimmedAndCheckedBeforeAPlayerIsMade)
{
    const NameCase cases[] = {
        {"three spaces", {}, "   ", false, {}, "(none)", false},
        {"padded", {}, "  Ann  ", true, {"Ann"}, "Ann", false},
        {"a second player", {"Ann"}, "Bob", true, {"Ann", "Bob"}, "Bob", false},
        {"a name that exists", {"Ann"}, " Ann", true, {"Ann"}, "Ann", true},
        // Two rows "Ann" and "ann" in the list would read as one player twice.
        {"a name that exists in other capitals", {"Ann"}, "aNN", true, {"Ann"}, "Ann", true},
        {"accented capitals", {"\xC3\x85sa"}, "\xC3\xA5SA", true, {"\xC3\x85sa"}, "\xC3\x85sa", true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.title);
        // The order matters: wiping the files under a live manager would leave the last case's
        // players in its list.
        QZ2::releaseInstance<PlayerManager>();
        wipePlayers();
        PlayerManager::createInstance("1.0");
        for (const std::string& name : c.existing)
            addPlayer(name);
        auto* dialog = open<DialogNameInput>("DIALOG_NEWPLAYER");
        ASSERT_TRUE(dialog->nameInput);
        // Drops whatever opening the dialog has played, so that the next check sees the one tick
        // of applyText alone.
        takePlayed();
        dialog->nameInput->applyText(c.typed);
        EXPECT_EQ(takePlayed(), std::vector<std::string>{"SOUND_TICK"});
        EXPECT_EQ(buttonOf(dialog, "BUTTON_OK")->isEnabled(), c.okEnabled);
        // Called even where OK is off: Enter does not pass through the button, so the blank name
        // has to be refused on this path too.
        dialog->nameInput->returnCallback.invokeIfSet(nullptr); // Enter
        EXPECT_EQ(playerNames(), c.playersAfter);
        EXPECT_EQ(currentName(), c.currentAfter);
        EXPECT_EQ(scene->isDialogShown("CTEXT_PLAYER_EXISTS"), c.messageShown);
        EXPECT_TRUE(dialog->nameInput->hasFocus) << "the field keeps the focus";
        // True just for the cases that made a player; the refused ones have nothing new to read
        // back.
        if (c.playersAfter.size() > c.existing.size()) {
            // Saved: a fresh manager reads the new player back as the current one.
            QZ2::releaseInstance<PlayerManager>();
            PlayerManager::createInstance("1.0")->loadPlayers();
            EXPECT_EQ(currentName(), c.currentAfter);
        }
        // Both are closed by id whether or not the case showed them. The run afterwards gives them
        // time to go before the next case opens the same id.
        scene->closeDialog("CTEXT_PLAYER_EXISTS");
        scene->closeDialog("DIALOG_NEWPLAYER");
        run(400);
    }
}

// A player's own text goes through the name field, the list, the files and back
// exactly as typed: a backslash stays a backslash, mark-up stays text, and a long
// or multibyte name keeps its files within what the file system takes.
TEST_F(PlayerDialogs, APlayersOwnTextIsShownAndKeptAsTyped)
{
    // The last two cases are read by index after the loop, so a new case has to go in front with
    // those indexes changed, or at the end. Each long name has 150 + 2 + 150 = 302 bytes, and the
    // two differ in the last byte only.
    const struct {
        const char* title;
        std::string name;
    } cases[] = {
        {"backslashes", "C:\\new\\name\\"},
        {"mark-up and format characters", "[b]Ann[/b] <i>&amp; \"q\" %s %n #20"},
        {"multibyte", "Zo\xC3\xAB \xE5\xB1\xB1\xE7\x94\xB0 \xF0\x9F\x8F\xBA"},
        {"very long", std::string(150, 'x') + "\xC3\xA9" + std::string(150, 'y')},
        {"very long, differing only at its end", std::string(150, 'x') + "\xC3\xA9" + std::string(149, 'y') + "z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QZ2::releaseInstance<PlayerManager>();
        wipePlayers();
        PlayerManager::createInstance("1.0");
        auto* input = open<DialogNameInput>("DIALOG_NEWPLAYER");
        ASSERT_TRUE(input->nameInput && input->nameInput->label);
        input->nameInput->applyText(c.name);
        EXPECT_EQ(input->nameInput->label->getText(), c.name) << "the field shows what was typed";
        input->nameInput->returnCallback.invokeIfSet(nullptr); // Enter
        EXPECT_EQ(playerNames(), std::vector<std::string>{c.name});
        scene->closeDialog("DIALOG_NEWPLAYER");
        run(400);

        auto* select = open<DialogPlayerSelect>("DIALOG_PLAYERSELECT");
        // The manager was emptied for this case, so its only player has to stand in the first row.
        EXPECT_EQ(select->nameLabels[0]->getText(), c.name);
        select->onNameButton(select->nameButtons[0].get()); // the row finds its player by what it shows
        EXPECT_EQ(currentName(), c.name);
        // Gives the player some progress to save: the 300 is expected back as the total of level
        // (1, 1) after the reload.
        KavrinPlayer::current()->storeDayResult(1, 1, 300, 100, 0);
        PlayerManager::instance->savePlayers();
        scene->closeDialog("DIALOG_PLAYERSELECT");
        run(400);

        // The path is built from the name as typed, through the manager's own file mode and save
        // path, so the file is found only if saving turned the name into the same path.
        const std::string progress = QZ2::makeStoredFileName(PlayerManager::instance->getFileMode(),
                                                             PlayerManager::instance->getSaveGamePath("kavrin", c.name));
        EXPECT_TRUE(std::filesystem::exists(progress));
        // 255 is the usual limit of file systems for one part of a path, not for the whole, so
        // each part is measured by itself. A 302-byte name used uncut would fail here.
        for (const auto& part : std::filesystem::path(progress))
            EXPECT_LE(part.string().size(), 255u);
        QZ2::releaseInstance<PlayerManager>();
        PlayerManager::createInstance("1.0")->loadPlayers();
        EXPECT_EQ(currentName(), c.name);
        ASSERT_NE(KavrinPlayer::current(), nullptr);
        EXPECT_EQ(KavrinPlayer::current()->level(1, 1).total, 300);
    }
    // The two long names differ only past the kept start: two players, two files.
    EXPECT_NE(QZ2::makeSafeFileName(cases[3].name), QZ2::makeSafeFileName(cases[4].name));
}

TEST_F(PlayerDialogs, TheFirstPlayerCannotBeCancelled)
{
    auto* first = open<DialogNameInput>("DIALOG_NEWPLAYER");
    EXPECT_EQ(first->findComponent("BUTTON_CANCEL"), nullptr);
    QZ2::Button* ok = buttonOf(first, "BUTTON_OK");
    EXPECT_FALSE(ok->isEnabled()) << "an empty name";
    // The dialog is 60 wide, so the lone OK button is expected at x = 30. The Top anchor belongs
    // to it: hung from its left corner at that x, the button would sit right of the middle.
    EXPECT_FLOAT_EQ(ok->getX(), first->getWidth() / 2);
    EXPECT_EQ(ok->anchor.kind, QZ2::AnchorPoint::Top);
    scene->closeDialog("DIALOG_NEWPLAYER");

    addPlayer("Ann");
    // The same id opened again has its Cancel button back, so taking the button away on the first
    // start must not stick to later openings.
    auto* later = open<DialogNameInput>("DIALOG_NEWPLAYER");
    EXPECT_NE(later->findComponent("BUTTON_CANCEL"), nullptr);
}

TEST_F(PlayerDialogs, AClickAnywhereLeavesTheFocusInTheField)
{
    auto* dialog = open<DialogNameInput>("DIALOG_NEWPLAYER");
    run(400);
    EXPECT_TRUE(dialog->nameInput->hasFocus);
    // The dialog is 60 by 44, so (58, 42) is just inside its lower right corner, clear of the
    // field and the buttons: a click that hits the dialog and none of its controls.
    const auto corner = dialog->localToGlobal(58, 42);
    click(corner.x, corner.y);
    EXPECT_TRUE(dialog->nameInput->hasFocus);
}

TEST_F(PlayerDialogs, CreatingFromTheSelectionClosesBoth)
{
    addPlayer("Ann");
    open<DialogPlayerSelect>("DIALOG_PLAYERSELECT");
    // Opened while the selection is still shown, as when a player is added from the list. One onOk
    // has to close both.
    auto* names = open<DialogNameInput>("DIALOG_NEWPLAYER");
    names->nameInput->applyText("Bob");
    names->onOk();
    EXPECT_FALSE(scene->isDialogShown("DIALOG_PLAYERSELECT")) << "at once";
    EXPECT_EQ(currentName(), "Bob");
    run(600);
    EXPECT_FALSE(scene->isDialogShown("DIALOG_NEWPLAYER")) << "after its fade";
}

// Players are named P0, P1 and so on, and `current` is the number of the one to remove. A
// `selectedAfter` of -1 means that no row is marked any more.
struct RemovalCase {
    const char* title;
    int players;
    int current;
    std::vector<std::string> after;
    std::string currentAfter;
    int selectedAfter;
    bool newPlayerAsked;
};

// The player who moves up into the freed place becomes current, and if the last one was removed,
// the new last one does. Of P0, P1, P2, removing P1 leaves P2 at index 1; removing P2 leaves
// nothing at index 2, so the mark falls back to P1 at index 1.
TEST_F(PlayerDialogs, RemovingTheSelectedPlayerPicksTheNext)
{
    const RemovalCase cases[] = {
        {"the third of three", 3, 2, {"P0", "P1"}, "P1", 1, false},
        {"the first of three", 3, 0, {"P1", "P2"}, "P1", 0, false},
        {"the middle of three", 3, 1, {"P0", "P2"}, "P2", 1, false},
        {"the only one", 1, 0, {}, "(none)", -1, true},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.title);
        QZ2::releaseInstance<PlayerManager>();
        wipePlayers();
        PlayerManager::createInstance("1.0");
        for (int i = 0; i < c.players; ++i)
            addPlayer("P" + std::to_string(i));
        // Adding makes a player current by itself, so the one to remove has to be selected after
        // all are added.
        PlayerManager::instance->selectPlayer("P" + std::to_string(c.current));
        PlayerManager::instance->savePlayers();
        auto* dialog = open<DialogPlayerSelect>("DIALOG_PLAYERSELECT");
        EXPECT_EQ(dialog->selectedIndex, c.current);
        // This only asks. The player goes in onRemoveConfirmed, called directly here in place of a
        // click on Yes.
        dialog->onRemove();
        EXPECT_TRUE(scene->isDialogShown("CTEXT_REMOVE_PLAYER"));
        dialog->onRemoveConfirmed();
        EXPECT_FALSE(scene->isDialogShown("CTEXT_REMOVE_PLAYER"));
        EXPECT_EQ(playerNames(), c.after);
        EXPECT_EQ(currentName(), c.currentAfter);
        EXPECT_EQ(dialog->selectedIndex, c.selectedAfter);
        if (c.selectedAfter >= 0) {
            // The border that marks the row sits one unit above the row's button, so its place
            // shows that the mark moved along with the index.
            EXPECT_FLOAT_EQ(dialog->border->getY(), dialog->nameButtons[size_t(c.selectedAfter)]->getY() - 1);
        }
        EXPECT_EQ(static_cast<QZ2::Button*>(dialog->removeButton.get())->isEnabled(), !c.after.empty());
        // Removing the only player leads straight to the name dialog, since the game then has
        // nobody to play as.
        EXPECT_EQ(scene->isDialogShown("DIALOG_NEWPLAYER"), c.newPlayerAsked);
        scene->closeDialog("DIALOG_NEWPLAYER");
        scene->closeDialog("DIALOG_PLAYERSELECT");
    }
}

// Five rows; a sixth player (from files written elsewhere) is reached with the wheel,
// and the list opens on the current player wherever they stand.
TEST_F(PlayerDialogs, FivePlayersFillTheRowsAndTheWheelReachesMore)
{
    for (int i = 0; i < 5; ++i)
        addPlayer("P" + std::to_string(i));
    auto* dialog = open<DialogPlayerSelect>("DIALOG_PLAYERSELECT");
    EXPECT_FALSE(static_cast<QZ2::Button*>(dialog->addButton.get())->isEnabled());
    // A direct call passes by the disabled button, so the handler itself has to refuse a sixth
    // player.
    dialog->onAdd();
    EXPECT_FALSE(scene->isDialogShown("DIALOG_NEWPLAYER"));
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(dialog->nameLabels[size_t(row)]->getText(), "P" + std::to_string(row));
    EXPECT_FLOAT_EQ(dialog->nameButtons[1]->getY() - dialog->nameButtons[0]->getY(), 6);
    // A positive wheel value moves the list towards its first player, a negative one towards its
    // last.
    QZ2::ScrollMessageData up(1.0f);
    QZ2::ScrollMessageData down(-1.0f);
    EXPECT_FALSE(dialog->onMouseWheel(&down)) << "five players: nothing to scroll";
    scene->closeDialog("DIALOG_PLAYERSELECT");

    // Goes straight to the manager, where the dialog's limit of five does not apply.
    addPlayer("P5");
    PlayerManager::instance->selectPlayer("P5");
    auto* more = open<DialogPlayerSelect>("DIALOG_PLAYERSELECT");
    // A space follows each label, so a row without text would show up as a second space in a row.
    const auto shown = [more] {
        std::string names;
        for (const auto& label : more->nameLabels)
            names += label->getText() + " ";
        return names;
    };
    EXPECT_EQ(shown(), "P1 P2 P3 P4 P5 ");
    // selectedIndex counts rows, not players. P5 is player 5, the list of six in five rows starts
    // at player 1, and 5 - 1 gives row 4.
    EXPECT_EQ(more->selectedIndex, 4) << "the current player has a row";
    EXPECT_TRUE(more->border->visible);
    EXPECT_TRUE(more->onMouseWheel(&up));
    EXPECT_EQ(shown(), "P0 P1 P2 P3 P4 ");
    EXPECT_FALSE(more->border->visible) << "the current player scrolled out of sight";
    // Still answered with true though nothing moves: with more players than rows the wheel counts
    // as handled even at the end of the list.
    EXPECT_TRUE(more->onMouseWheel(&up));
    EXPECT_EQ(shown(), "P0 P1 P2 P3 P4 ") << "the list stops at its first player";
    more->onNameButton(more->nameButtons[0]);
    EXPECT_EQ(currentName(), "P0");
    // The first step takes the start of the list from 0 to 1, the furthest it can go with six
    // players, and the second must leave it there.
    EXPECT_TRUE(more->onMouseWheel(&down));
    EXPECT_TRUE(more->onMouseWheel(&down));
    EXPECT_EQ(shown(), "P1 P2 P3 P4 P5 ") << "the list stops at its last player";
    more->onNameButton(more->nameButtons[4]);
    EXPECT_EQ(currentName(), "P5");
    // With P5 gone the five left fit the rows, so the start has to go back from 1 to 0. Otherwise
    // the last row would be empty and P0 out of sight.
    more->onRemove();
    more->onRemoveConfirmed();
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"P0", "P1", "P2", "P3", "P4"}));
    EXPECT_EQ(currentName(), "P4");
    EXPECT_EQ(shown(), "P0 P1 P2 P3 P4 ");
    EXPECT_EQ(more->selectedIndex, 4);
}

// The list says what its rows do not show and why "Add" is off; the remove
// question, asked by a click on Remove, names the player it removes.
TEST_F(PlayerDialogs, TheListSaysWhatItDoesNotShowAndTheRemoveQuestionNamesThePlayer)
{
    properties().setString("TEXT_PLAYERSELECT_MORE_ABOVE", "%d more above");
    properties().setString("TEXT_PLAYERSELECT_MORE_BELOW", "%d more below");
    properties().setString("TEXT_PLAYERSELECT_FULL", "%d players at most");
    properties().setString("CTEXT_REMOVE_PLAYER", "Remove %s?");
    // Joins the three notes in a fixed order, with "-" for one that is hidden, so that one string
    // checks texts and visibility together. A null note is reported and then written as hidden.
    const auto notes = [](DialogPlayerSelect* dialog) {
        std::string out;
        for (const auto& note : {dialog->moreAbove, dialog->moreBelow, dialog->fullNote}) {
            EXPECT_NE(note, nullptr);
            out += note && note->visible ? note->getText() + "|" : std::string("-|");
        }
        return out;
    };
    struct Case {
        int players;
        int wheelDown;
        const char* notes;
    };
    // With eight players in five rows, three are left below. One wheel step gives 1 above and 8 -
    // 5 - 1 = 2 below; three steps give 3 above and none below, so that note hides. The note about
    // the limit depends on the number of players and not on scrolling.
    for (const Case& c : {Case{4, 0, "-|-|-|"}, Case{5, 0, "-|-|5 players at most|"},
                          Case{8, 0, "-|3 more below|5 players at most|"},
                          Case{8, 1, "1 more above|2 more below|5 players at most|"},
                          Case{8, 3, "3 more above|-|5 players at most|"}}) {
        SCOPED_TRACE(std::to_string(c.players) + " players, " + std::to_string(c.wheelDown) + " down");
        QZ2::releaseInstance<PlayerManager>();
        wipePlayers();
        PlayerManager::createInstance("1.0");
        for (int i = 0; i < c.players; ++i)
            addPlayer("P" + std::to_string(i));
        // The list opens where the current player can be seen, so P0 has to be current for the
        // wheel steps to be counted from the top.
        PlayerManager::instance->selectPlayer("P0");
        auto* dialog = open<DialogPlayerSelect>("DIALOG_PLAYERSELECT");
        QZ2::ScrollMessageData down(-1.0f);
        for (int i = 0; i < c.wheelDown; ++i)
            dialog->onMouseWheel(&down);
        EXPECT_EQ(notes(dialog), c.notes);
        EXPECT_EQ(static_cast<QZ2::Button*>(dialog->addButton.get())->isEnabled(), c.players < 5);
        scene->closeDialog("DIALOG_PLAYERSELECT");
        frame();
    }

    QZ2::releaseInstance<PlayerManager>();
    wipePlayers();
    PlayerManager::createInstance("1.0");
    for (const char* name : {"Ann", "Bob"})
        addPlayer(name);
    // Bob is second in the list, so a question that named the first player would fail.
    PlayerManager::instance->selectPlayer("Bob");
    open<DialogPlayerSelect>("DIALOG_PLAYERSELECT");
    run(1000);
    // A fixed point on the scene, which has to follow the Remove button if the selection's
    // blueprint is laid out anew. The run before it lets the dialog finish opening.
    click(19, 42); // Remove
    run(400);
    ASSERT_TRUE(scene->isDialogShown("CTEXT_REMOVE_PLAYER"));
    auto* question = static_cast<DialogYesNo*>(scene->dialogCache["CTEXT_REMOVE_PLAYER"].get());
    ASSERT_NE(question->messageLabel, nullptr);
    EXPECT_EQ(question->messageLabel->getText(), "Remove Bob?");
}

TEST_F(PlayerDialogs, ARowSwitchesThePlayerAndAnEmptyRowAddsOne)
{
    addPlayer("Ann");
    addPlayer("Bob");
    PlayerManager::instance->selectPlayer("Ann");
    auto* dialog = open<DialogPlayerSelect>("DIALOG_PLAYERSELECT");
    EXPECT_EQ(dialog->selectedIndex, 0);
    dialog->onNameButton(dialog->nameButtons[1]);
    EXPECT_EQ(currentName(), "Bob");
    EXPECT_EQ(dialog->selectedIndex, 1);
    EXPECT_FLOAT_EQ(dialog->border->getY(), dialog->nameButtons[1]->getY() - 1);
    EXPECT_FALSE(scene->isDialogShown("DIALOG_NEWPLAYER"));
    // Two players fill rows 0 and 1, so row 3 is empty. Its click asks for a new name and leaves
    // the current player alone.
    dialog->onNameButton(dialog->nameButtons[3]);
    EXPECT_TRUE(scene->isDialogShown("DIALOG_NEWPLAYER"));
    EXPECT_EQ(currentName(), "Bob");
}

// The player chosen in the list is the one the next start greets, even when the game
// is closed or killed before any other save: the list's current player is saved with
// the choice.
TEST_F(PlayerDialogs, TheChosenPlayerIsTheCurrentOneAtTheNextStart)
{
    addPlayer("Ann");
    addPlayer("Bob");
    PlayerManager::instance->selectPlayer("Ann");
    // Puts Ann in the files as the current player. If the choice below were not saved, the reload
    // would give Ann and the test would fail.
    PlayerManager::instance->savePlayers();
    auto* dialog = open<DialogPlayerSelect>("DIALOG_PLAYERSELECT");
    dialog->onNameButton(dialog->nameButtons[1]);
    ASSERT_EQ(currentName(), "Bob");
    QZ2::releaseInstance<PlayerManager>(); // killed: no save at the exit
    PlayerManager::createInstance("1.0")->loadPlayers();
    EXPECT_EQ(currentName(), "Bob");
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"Ann", "Bob"}));
}

} // namespace

namespace {

// Two presses of Return in one frame (a fast typist, a keyboard's repeat): one
// player is made, and the second press does not answer that the name exists.
TEST_F(PlayerDialogs, ReturnTwiceInOneFrameMakesThePlayerOnce)
{
    addPlayer("Ann");
    auto* dialog = open<DialogNameInput>("DIALOG_NEWPLAYER");
    run(400);
    dialog->nameInput->applyText("Bob");
    // Down and up, twice, go straight to the input with no frame between them, so the second press
    // arrives before the scene has had a chance to put the dialog away.
    for (int press = 0; press < 2; ++press) {
        for (int kind : {QZ2::MessageType::KeyDown, QZ2::MessageType::KeyUp}) {
            QZ2::Message key(new QZ2::KeyboardMessageData(13, QZ2::KeyCodes::Return, false, 0, QZ2::KeyCodes::Return),
                             kind);
            input->handleMessage(&key);
        }
    }
    frame();
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(currentName(), "Bob");
    EXPECT_FALSE(scene->isDialogShown("CTEXT_PLAYER_EXISTS")) << "the name just made is not told to exist";
    run(600);
    EXPECT_FALSE(scene->isDialogShown("DIALOG_NEWPLAYER"));
}

// A double click on a row chooses its player once: the player stays the current
// one, marked, with nothing lost.
TEST_F(PlayerDialogs, ADoubleClickOnARowKeepsThatPlayer)
{
    addPlayer("Ann");
    addPlayer("Bob");
    PlayerManager::instance->selectPlayer("Ann");
    auto* dialog = open<DialogPlayerSelect>("DIALOG_PLAYERSELECT");
    run(400);
    // Taken once the dialog has opened, and used for both clicks, so that the second lands on the
    // same row.
    const auto at = dialog->nameButtons[1]->localToGlobal(10, 2);
    click(at.x, at.y);
    // Changes the player between the two clicks without saving. If the second click read the
    // player from the files again, this 300 would be gone.
    KavrinPlayer::current()->storeDayResult(1, 1, 300, 100, 0);
    mouse(at.x, at.y, QZ2::MessageType::LeftDown);
    mouse(at.x, at.y, QZ2::MessageType::LeftUp);
    frame();
    EXPECT_EQ(currentName(), "Bob");
    EXPECT_EQ(dialog->selectedIndex, 1);
    EXPECT_TRUE(dialog->border->visible);
    EXPECT_FLOAT_EQ(dialog->border->getY(), dialog->nameButtons[1]->getY() - 1);
    ASSERT_NE(KavrinPlayer::current(), nullptr);
    EXPECT_EQ(KavrinPlayer::current()->level(1, 1).total, 300);
}

} // namespace

namespace {

// Players but none current (a player list whose current entry names nobody): no
// row is marked, so Remove, which removes the marked row's player, is off until
// a row is chosen.
TEST_F(PlayerDialogs, RemoveIsOffWhileNoPlayerIsCurrent)
{
    addPlayer("Ann");
    addPlayer("Bob");
    // Cleared by hand because adding a player makes one current. It is then saved and loaded, so
    // that the dialog meets the state as it comes from the files.
    PlayerManager::instance->currentPlayer = nullptr; // as such a list reads
    PlayerManager::instance->savePlayers();
    QZ2::releaseInstance<PlayerManager>();
    PlayerManager::createInstance("1.0")->loadPlayers();
    ASSERT_EQ(playerNames(), (std::vector<std::string>{"Ann", "Bob"}));
    ASSERT_EQ(PlayerManager::instance->getCurrentPlayer(), nullptr);
    auto* dialog = open<DialogPlayerSelect>("DIALOG_PLAYERSELECT");
    auto* remove = static_cast<QZ2::Button*>(dialog->removeButton.get());
    EXPECT_FALSE(dialog->border->visible);
    EXPECT_FALSE(remove->isEnabled());
    // Choosing a row makes its player current, which has to turn Remove on again without the
    // dialog being reopened.
    dialog->onNameButton(dialog->nameButtons[1]);
    EXPECT_EQ(currentName(), "Bob");
    EXPECT_TRUE(remove->isEnabled());
}

} // namespace

namespace {

// A double click on Yes removes one player, not the one marked after it.
TEST_F(PlayerDialogs, ADoubleClickOnYesRemovesOnePlayer)
{
    for (const char* name : {"Ann", "Bob", "Cid"})
        addPlayer(name);
    PlayerManager::instance->selectPlayer("Ann");
    auto* dialog = open<DialogPlayerSelect>("DIALOG_PLAYERSELECT");
    run(400);
    click(19, 42); // Remove
    run(400);
    ASSERT_TRUE(scene->isDialogShown("CTEXT_REMOVE_PLAYER"));
    auto* question = static_cast<DialogYesNo*>(scene->dialogCache["CTEXT_REMOVE_PLAYER"].get());
    // The middle of the button, worked out before the first click because the question is on its
    // way out when the second one comes.
    const auto yes = buttonOf(question, "BUTTON_YES")->localToGlobal(8, 5);
    click(yes.x, yes.y);
    click(yes.x, yes.y);
    run(400);
    // After the first Yes the mark moves to Bob. A second Yes that still counted would remove him
    // and leave only Cid.
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"Bob", "Cid"}));
    EXPECT_EQ(currentName(), "Bob");
    EXPECT_EQ(dialog->selectedIndex, 0);
}

} // namespace

namespace {

// The name dialog has one field: on a first start (no Cancel to take) Tab or
// Escape pressed in it leaves the typing there, and the next letters still reach
// the name.
TEST_F(PlayerDialogs, TabAndEscapeLeaveTheTypingInTheNameField)
{
    auto* dialog = open<DialogNameInput>("DIALOG_NEWPLAYER");
    // Held in a local for the whole test, so that the font lasts as long as the label draws with
    // it.
    const SmartPtr<QZ2::FontBitmap> font = kv::test::monospaceFont(6, 8, false);
    dialog->nameInput->label->setFont(font.get()); // letters need a font that has them
    run(400);
    // Letters come as Char messages with a character and code 0, other keys as KeyDown and KeyUp
    // with a code and character 0.
    const auto send = [this](int kind, int character, int code) {
        QZ2::Message message(new QZ2::KeyboardMessageData(character, code, false, 0, code), kind);
        input->handleMessage(&message);
    };
    const auto type = [&](char c) { send(QZ2::MessageType::Char, c, 0); };
    type('B');
    for (const int key : {QZ2::KeyCodes::Tab, QZ2::KeyCodes::Escape}) {
        SCOPED_TRACE(key);
        send(QZ2::MessageType::KeyDown, 0, key);
        send(QZ2::MessageType::KeyUp, 0, key);
        frame();
        // One letter after each key shows that the field still takes typing: "B", then "o" after
        // Tab and "o" after Escape make "Boo".
        type('o');
        frame();
    }
    EXPECT_EQ(dialog->nameInput->text.text, "Boo");
    EXPECT_TRUE(dialog->nameInput->hasFocus);
    EXPECT_TRUE(scene->isDialogShown("DIALOG_NEWPLAYER"));
}

} // namespace

namespace {

// With players there the dialog offers Cancel: Escape takes it, as the Cancel
// button does (no player made, the dialog gone), while Tab still leaves the
// typing in the field.
TEST_F(PlayerDialogs, EscapeCancelsTheNameDialogWhereCancelIsOffered)
{
    addPlayer("Ann");
    PlayerManager::instance->selectPlayer("Ann");
    auto* dialog = open<DialogNameInput>("DIALOG_NEWPLAYER");
    const SmartPtr<QZ2::FontBitmap> font = kv::test::monospaceFont(6, 8, false);
    dialog->nameInput->label->setFont(font.get());
    run(400);
    // Escape depends on this button being there, so the test stops here if the dialog has come up
    // without it.
    ASSERT_NE(dialog->findComponent("BUTTON_CANCEL"), nullptr);
    const auto send = [this](int kind, int character, int code) {
        QZ2::Message message(new QZ2::KeyboardMessageData(character, code, false, 0, code), kind);
        input->handleMessage(&message);
    };
    const auto press = [&](int key) {
        send(QZ2::MessageType::KeyDown, 0, key);
        send(QZ2::MessageType::KeyUp, 0, key);
        frame();
    };
    send(QZ2::MessageType::Char, 'B', 0);
    press(QZ2::KeyCodes::Tab);
    send(QZ2::MessageType::Char, 'o', 0);
    frame();
    EXPECT_EQ(dialog->nameInput->text.text, "Bo");
    EXPECT_TRUE(dialog->nameInput->hasFocus);

    // "Bo" is a valid name at this point, so an Escape that acted as OK would add a second player
    // and fail the checks below.
    press(QZ2::KeyCodes::Escape);
    run(600);
    EXPECT_FALSE(scene->isDialogShown("DIALOG_NEWPLAYER"));
    EXPECT_EQ(playerNames(), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(currentName(), "Ann");
}

} // namespace
