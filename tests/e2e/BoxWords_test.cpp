// Every text the game can put in a notice or question box, at the game's own fonts
// and box, in the game's own window: the faults told about saved files (made by the
// real code on the longest paths a home gives, with its error texts), the settings'
// and the lock's warnings, and every question with its longest filling. Each box
// keeps its words inside its frame, wraps them at word boundaries (a path between
// its folders), has its buttons below the last line and stays on the screen; its
// OK or No, clicked through the window's events, takes it away. The player list
// with seven players says how many lie above and below its rows as the wheel turns
// over it, and why Add is off; its Remove asks about the player by name. With
// KAVRIN_BOX_SHOTS set, each box is saved there as a PNG to look at.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/PlayerManager.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/Platform.h"
#include "framework/files/Files.h"
#include "framework/files/PropertyStore.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/iTask.h"
#include "framework/render/Image.h"
#include "framework/render/ImageFrame.h"
#include "game/common/DataTextFormat.h"
#include "game/common/DialogYesNo.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/NoticeBoard.h"
#include "game/shell/DialogPlayerSelect.h"
#include "host/Clock.h"
#include "host/MessageBox.h"
#include "tests/support/FreshHome.h"
#include "tests/support/Patience.h"
#include "tools/common/GameRun.h"
#include "tools/common/ScreenShot.h"
#include "tools/daybot/DayPlayer.h"
#include "tools/screens/LayoutCheck.h"
#include "tools/screens/ShownBox.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

kv::host::Window& window() { return static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow(); }

// The widest name the new-player field takes (16 characters).
const std::string kLongestName = "WWWWWWWWWWWWWWWW";

struct BoxText {
    std::string caption;
    std::string text;
};

// What the real code tells about saved files, in the longest home a player is
// likely to have: told through the message box, caught here.
std::vector<BoxText> savedFileFaults(const fs::path& home)
{
    // Faults an earlier test told and left unmended would keep these quiet.
    Platform::forgetFaults();
    std::vector<BoxText> told;
    const kv::host::MessageBoxSink previous =
        kv::host::setMessageBoxSink([&told](const std::string& text, const std::string& caption) {
            told.push_back({caption, text});
            return kv::host::MessageBoxResult::Ok;
        });
    const fs::path games = home / ".local" / "share" / "Quillmoor" / "Games" / "Kavrin";
    fs::create_directories(games / "players");
    for (const char* reason : {"it is empty", "version kavrin-players-0, not kavrin-players-1"}) {
        const std::string list = (games / "players" / "players.plrs").string();
        std::ofstream(makeStoredFileName(FILEMODE_ENCRYPTFILE, list)) << "x";
        moveAsideUnreadable(FILEMODE_ENCRYPTFILE, list, reason,
                            "Each player's progress is kept in a file of its own: make a new player with the same "
                            "name (" + kLongestName + ", " + kLongestName + ", " + kLongestName + ") to get it back.");
        Platform::faultMended(makeStoredFileName(FILEMODE_ENCRYPTFILE, list));
    }
    // A file where the progress folder belongs: the save fails with the system's words.
    std::ofstream(games / "savegames") << "not a folder";
    for (bool ending : {false, true}) {
        Platform::setEnding(ending);
        PropertyStore store;
        store.setMode(FILEMODE_ENCRYPTFILE);
        store.setFileName((games / "savegames" / kLongestName / "progress.sav").string());
        store.saveOrTell("the progress of " + kLongestName);
        Platform::faultMended(makeStoredFileName(FILEMODE_ENCRYPTFILE, store.getFileName()));
    }
    Platform::setEnding(false);
    kv::host::setMessageBoxSink(previous);
    return told;
}

// The warnings whose causes a test cannot make here (a write the system refuses,
// a settings file edited by hand, a lock held), in the words the code puts them in.
std::vector<BoxText> madeWarnings(const fs::path& home)
{
    const std::string denied = std::strerror(EACCES);
    const std::string config = (home / ".config" / "Quillmoor" / "Kavrin" / "settings.xml").string();
    const std::string lock = (home / ".local" / "share" / "Quillmoor" / "Games" / "Kavrin" / "kavrin.lock").string();
    return {
        {kSaveFailedCaption, "Saving the game's settings failed: " + denied + ". " + Platform::lostSaveTail()},
        {kSaveFailedCaption, "Saving the progress of " + kLongestName + " to '" + home.string() +
                                 "/.local/share/Quillmoor/Games/Kavrin/savegames/" + kLongestName +
                                 "/progress.sav.!' failed: " + denied + ". " + Platform::lostSaveTail()},
        {kSettingsCorrectedCaption,
         "Settings in '" + config + "' could not be used as stored:\nmusicvolume reads '7.5' (out of 0 to 1): 1 is "
         "used.\nsoundvolume reads 'loud' (no number): 0.8 is used.\nfullscreen reads 'maybe' (neither true nor "
         "false): 1 is used."},
        {"The game's lock", "Warning: The lock file '" + lock + "' could not be made: " + denied +
                                "; a second copy of the game is not kept from starting."},
        {"More Games", "No web browser could be started to show https://kavrin.example/moregames. Open that address "
                       "in a browser to see more games."},
    };
}

// A question the game asks: its keys, and the text made for it (empty: the key's own).
struct Question {
    std::string key;
    std::string header;
    std::string text;
    bool okOnly = false;
};

std::vector<Question> questions()
{
    const auto text = [](const char* key) { return BasicProperties::instance->getString(key); };
    return {
        {"CTEXT_QUESTION_QUIT", "CTEXT_QUIT_HEADER", ""},
        {"CTEXT_QUESTION_QUIT", "CTEXT_QUIT_HEADER",
         formatDataText(text("CTEXT_QUESTION_QUIT_UNSAVED"),
                        "the list of players, the settings, the high scores, the progress of " + kLongestName)},
        {"CTEXT_PLAYER_EXISTS", "CTEXT_PLAYER_EXISTS_HEADER", "", true},
        {"CTEXT_REMOVE_PLAYER", "CTEXT_REMOVE_PLAYER_HEADER", formatDataText(text("CTEXT_REMOVE_PLAYER"), kLongestName)},
        {"TEXT_MENU_STOP", "TEXT_MENU_STOP_HEADER", ""},
        {"TEXT_SHOW_TUTORIAL", "TEXT_SHOW_TUTORIAL_TITLE", ""},
    };
}

class Player : public iTask {
public:
    void update(int elapsedMs) override
    {
        if (inner)
            inner->update(elapsedMs);
        if (patience.runOut()) {
            stuck = true;
            Application::running = false;
        }
        Scene* scene = kvtools::liveScene();
        if (!scene || --pause > 0)
            return;
        if (closing) {
            // The frame after the click: the box is gone or going.
            closing = false;
            return;
        }
        if (Dialog* notice = kv::daybot::readyDialog(scene, NoticeBoard::DIALOG_KEY)) {
            // A dialog opened over the first notice: the board lifts the notice above
            // it, showing it a second time, and it must stay on its frame.
            if (!lifted) {
                lifted = true;
                if (Dialog* credits = scene->getDialog("DIALOG_CREDITS"))
                    scene->showDialog(credits);
                act();
                return;
            }
            if (scene->shownDialogs.count == 0 || scene->shownDialogs[0].get() != notice)
                return;
            look(static_cast<DialogYesNo&>(*notice), "notice");
            scene->closeDialog("DIALOG_CREDITS");
        } else if (kv::daybot::readyDialog(scene, "DIALOG_NEWPLAYER") && !named) {
            kv::daybot::typeAndConfirm(window(), "Ana");
            named = true;
            act();
        } else if (waiting) {
            if (Dialog* question = kv::daybot::readyDialog(scene, asked[next].key)) {
                look(static_cast<DialogYesNo&>(*question), asked[next].key);
                ++next;
                waiting = false;
            }
        } else if (named && scene->name == "SCENE_SELECTION" && !scene->isDialogShown("DIALOG_NEWPLAYER") &&
                   !scene->isDialogShown(NoticeBoard::DIALOG_KEY) && !Platform::hasUnshownNotice()) {
            if (asked.empty())
                asked = questions();
            if (next >= asked.size()) {
                playerList(*scene);
                return;
            }
            const Question& q = asked[next];
            DialogYesNo* box = DialogYesNo::ask(scene, q.key, q.header, nullptr, nullptr, nullptr, nullptr);
            if (!box) {
                ADD_FAILURE() << "no box for " << q.key;
                Application::running = false;
                return;
            }
            if (!q.text.empty())
                box->setMessage(q.text);
            if (q.okOnly)
                box->makeOkOnly();
            scene->showDialog(box);
            waiting = true;
            act();
        }
    }

    SmartPtr<iTask> inner;
    kv::test::Patience patience{4000};
    std::vector<std::string> findings;
    std::vector<std::string> looked;
    std::vector<Question> asked;
    int answered = 0;
    bool stuck = false;
    std::string shots;

    std::vector<std::string> listNotes;
    std::string removeQuestion;

private:
    // Seven players, two past the rows: the list opened from the menu's button says
    // so above and below its rows, the wheel turned over it; Remove names the player.
    void playerList(Scene& scene)
    {
        const auto notes = [this](DialogPlayerSelect& list) {
            std::string out;
            for (const auto& note : {list.moreAbove, list.moreBelow, list.fullNote})
                out += note && note->visible ? note->getText() + "|" : std::string("-|");
            listNotes.push_back(out);
            if (!shots.empty())
                kvtools::saveScreen(inner.get(), shots + "/list" + std::to_string(listNotes.size()) + ".png");
        };
        auto* list = static_cast<DialogPlayerSelect*>(kv::daybot::readyDialog(&scene, "DIALOG_PLAYERSELECT"));
        switch (listStep) {
        case 0:
            for (int i = 1; i <= 6; ++i)
                PlayerManager::instance->addPlayer(new KavrinPlayer("Player " + std::to_string(i)));
            if (Sprite* change = scene.findComponent("BUTTON_CHANGENAME")) {
                const PointF at = kv::daybot::centreOf(change);
                kv::daybot::clickAt(window(), at.x, at.y);
            }
            break;
        case 1:
            if (!list)
                return;
            notes(*list);
            for (int turn = 0; turn < 2; ++turn) {
                const PointF at = kv::daybot::centreOf(list->nameButtons[2].get());
                kv::daybot::pushMouse(window(), kv::host::EventType::MouseMove, at.x, at.y);
                kv::host::Event wheel;
                wheel.type = kv::host::EventType::MouseWheel;
                wheel.x = at.x;
                wheel.y = at.y;
                wheel.wheel = -1.0f; // towards the player: down the list
                window().pushEvent(wheel);
            }
            break;
        case 2:
            if (!list)
                return;
            notes(*list);
            if (Sprite* remove = list->findComponent("BUTTON_REMOVE")) {
                const PointF at = kv::daybot::centreOf(remove);
                kv::daybot::clickAt(window(), at.x, at.y);
            }
            break;
        case 3: {
            Dialog* question = kv::daybot::readyDialog(&scene, "CTEXT_REMOVE_PLAYER");
            if (!question)
                return;
            auto& box = static_cast<DialogYesNo&>(*question);
            removeQuestion = box.messageLabel ? box.messageLabel->getText() : "";
            look(box, "the remove question");
            break;
        }
        default:
            Application::running = false;
            return;
        }
        ++listStep;
        act();
    }

    void look(DialogYesNo& box, const std::string& what)
    {
        const std::string header = box.headerLabel ? box.headerLabel->getText() : "";
        const std::string message = box.messageLabel ? box.messageLabel->getText() : "";
        looked.push_back(header + "|" + message);
        for (std::string& found : kvtools::boxFindings(kvtools::shownBox(box, what + " \"" + header + "\"")))
            findings.push_back(std::move(found));
        if (!shots.empty())
            kvtools::saveScreen(inner.get(), shots + "/box" + std::to_string(looked.size()) + ".png");
        // The notice's OK, a question's No: clicked where they show.
        Button* button = box.noButton && box.noButton->visible ? box.noButton.get() : box.yesButton.get();
        if (button) {
            const PointF at = kv::daybot::centreOf(button);
            kv::daybot::clickAt(window(), at.x, at.y);
            ++answered;
        }
        closing = true;
        act();
    }
    void act()
    {
        pause = 20;
        patience.reset();
    }

    bool named = false;
    bool lifted = false;
    bool waiting = false;
    size_t next = 0;
    bool closing = false;
    int pause = 0;
    int listStep = 0;
};

SmartPtr<Player> g_player;

iTask* makePlayer()
{
    g_player->inner = kvtools::makeGameRenderTask();
    return g_player.get();
}

TEST(BoxWords, EveryNoticeAndQuestionFitsItsWords)
{
    const kv::test::FreshHome home;
    const fs::path deep = fs::path(std::getenv("XDG_DATA_HOME")).parent_path() / "a-home-of-thirty-two-characters-";
    std::vector<BoxText> texts = savedFileFaults(deep);
    ASSERT_EQ(texts.size(), 4u) << "two lists kept aside, two saves failed";
    for (BoxText& made : madeWarnings(deep))
        texts.push_back(std::move(made));

    // None of them can be shown by the system here: the game shows each in its window.
    const kv::host::MessageBoxSink previous = kv::host::setMessageBoxSink(
        [](const std::string&, const std::string&) { return kv::host::MessageBoxResult::Failed; });
    for (const BoxText& box : texts)
        Platform::showMessageBox(box.text, box.caption);
    kv::host::ManualClock clock;
    g_player = new Player();
    if (const char* shots = std::getenv("KAVRIN_BOX_SHOTS"))
        g_player->shots = shots;
    kvtools::runGame(clock, {kvtools::builtDataFolder().parent_path().append("bin").string(), "../data", "../../data"},
                     &makePlayer);
    kv::host::setMessageBoxSink(previous);
    const std::vector<std::string> findings = g_player->findings;
    const std::vector<std::string> looked = g_player->looked;
    const size_t asked = g_player->asked.size();
    const std::vector<std::string> listNotes = g_player->listNotes;
    const std::string removeQuestion = g_player->removeQuestion;
    const bool stuck = g_player->stuck;
    g_player = nullptr;

    ASSERT_FALSE(stuck);
    EXPECT_EQ(asked, 6u);
    EXPECT_EQ(looked.size(), texts.size() + asked + 1) << "each notice and each question seen once";
    EXPECT_EQ(listNotes,
              (std::vector<std::string>{
                  "-|2 more below: turn the mouse wheel|5 players at most: remove one to add another.|",
                  "2 more above: turn the mouse wheel|-|5 players at most: remove one to add another.|"}));
    EXPECT_EQ(removeQuestion, "Remove the player Ana and all their progress?");
    for (size_t i = 0; i < texts.size() && i < looked.size(); ++i)
        EXPECT_EQ(looked[i], texts[i].caption + "|" + texts[i].text);
    for (const std::string& finding : findings)
        ADD_FAILURE() << finding;
}

} // namespace
