// Campaign player: plays the real game as one new player over the whole campaign
// and checks that the player's progress survives every session. The name typed at
// the first start, the introduction, the map, each country's opening story, every
// day in order won with the day bot's good play (its upgrade choice, day start,
// card game and day end), each closing story, the ancient map piece by piece,
// "STORY7_1A", Atlantis, the finale and the trophy room; between days, at moments
// the seed draws, the game is quit and started again, killed with SIGKILL and
// started again, the player switched to a second one and back, the same player
// chosen again, an earlier day replayed, a setting changed.
//
//   kv_campaign [--seed S] [--short] [--each N] [--work DIR]
//
// The conductor (this program without --session) runs every session of the game
// as a child process of its own on the same home folder: the child plays from the
// progress on disk to the plan's next quit or kill, writes its ledger and what it
// expects the next session to find, and either quits through the menu or asks to be
// killed, which the conductor does with SIGKILL. A kill comes where the plan draws it:
// at the map at rest, at the map while the game writes its files, in the next day's
// start dialog, a number of frames into the next day's play, or in the next
// country's opening story. Each session, at its start and after every step, compares
// what the files hold (the progress files and the player list read without the
// game's reader, the high scores, the settings) with its ledger of what the player
// did and saw, never with the game's memory; after a kill each fact must be as saved
// before the day in play or as done since. It also checks what the screen shows (the
// scene, its dialogs, the menu's name, the map's open days and expert stars).
// --short plays the test command's short campaign: the first country's days before
// its last one prepared as won (set in the player's record and saved by the game's
// own save), its last day, the second country's first, a switch of player, a kill in
// the second country's opening story and a kill during a save. The summary: days
// won, scenes reached and the expected ones not reached, the events survived (a
// planned one that did not happen is a fault), where the kills came, and every fault
// with its step and seed. The exit status is 1 on any fault.
//
// Sessions run the game on a manual clock in 20 ms frames, headless, on the
// recording graphics device (the checks read the game's objects, not pixels).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/app/GameSettings.h"
#include "framework/app/HighScoreManager.h"
#include "framework/app/PlayerManager.h"
#include "framework/app/SettingsManager.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/Rand.h"
#include "framework/files/PropertyStore.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/gui/Slider.h"
#include "framework/platform/Registry.h"
#include "framework/platform/TaskManager.h"
#include "framework/platform/iTask.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/ExpertMark.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/TrophyRules.h"
#include "game/shell/DialogHelp.h"
#include "game/shell/DialogHighScore.h"
#include "game/shell/DialogNameInput.h"
#include "game/shell/DialogPlayerSelect.h"
#include "game/shell/KavrinTrophy.h"
#include "game/shell/SceneAncientMap.h"
#include "game/shell/SceneMap.h"
#include "game/shell/SceneStory.h"
#include "game/shell/SceneTrophy.h"
#include "host/Clock.h"
#include "host/Registry.h"
#include "host/gpu/RecordingDevice.h"
#include "game/common/DataTextFormat.h"
#include "game/common/WorldTables.h"
#include "game/level/Tutorial.h"
#include "game/shell/DialogMiniGame.h"
#include "game/shell/DialogUpgrade.h"
#include "tools/campaign/CampaignPlan.h"
#include "tools/campaign/Ledger.h"
#include "tools/campaign/SavedFacts.h"
#include "tools/common/GameRun.h"
#include "tools/common/StrictNames.h"
#include "tools/common/GoodPlayer.h"
#include "tools/daybot/TutorialPlayer.h"

#ifdef KAVRIN_COVERAGE
// The coverage build's (gcov) writer of the line counts so far.
extern "C" void __gcov_dump(void);
#endif

namespace {

using namespace QZ2;
namespace fs = std::filesystem;
using namespace kv::campaign;
using kv::daybot::readyDialog;
using kvtools::liveLevel;
using kvtools::liveScene;
using kvtools::sceneIs;

constexpr int kFrameMs = 20;
const std::string kPlayerName = "Campaign";
const std::string kSecondName = "Second";

struct Options {
    unsigned seed = 1;
    bool shortRun = false;
    int each = 3;
    std::string work;
    size_t start = 0;  // the session's first day (index into the plan)
    int session = 0;   // the session's number, from 1
    bool verify = false; // only the checks of a new start, then quit
};

Plan planOf(const Options& o) { return o.shortRun ? shortCampaign(o.seed) : wholeCampaign(o.seed, o.each); }

// --- the session: one run of the game -------------------------------------------------

kv::host::Window& window() { return kvtools::goodplay::window(); }

void clickSprite(Sprite* sprite)
{
    if (!sprite)
        return;
    const PointF p = kv::daybot::centreOf(sprite);
    kv::daybot::clickAt(window(), p.x, p.y);
}

void pressKey(int virtualKey)
{
    kv::host::Event key;
    key.type = kv::host::EventType::KeyDown;
    key.virtualKey = virtualKey;
    window().pushEvent(key);
    key.type = kv::host::EventType::KeyUp;
    window().pushEvent(key);
}

bool clickIn(Panel* panel, const std::string& component)
{
    Sprite* found = panel ? panel->findComponent(component) : nullptr;
    if (!found || !found->visible)
        return false;
    clickSprite(found);
    return true;
}

bool anyDialogShown(Scene* scene)
{
    if (!scene)
        return false;
    for (const auto& [name, dialog] : scene->dialogCache)
        if (scene->isDialogShown(name))
            return true;
    return false;
}

std::string shownDialogs(Scene* scene)
{
    std::string names;
    if (scene)
        for (const auto& [name, dialog] : scene->dialogCache)
            if (scene->isDialogShown(name))
                names += (names.empty() ? "" : ",") + name;
    return names;
}

// One thing the session waits for and then does: `poll` runs every frame until it
// returns true; it may queue further steps.
struct Step {
    std::string title;
    std::function<bool()> poll;
    int patience = 6000; // frames
};

class Session : public iTask {
public:
    explicit Session(Options o) : options(std::move(o)), plan(planOf(options)) {}

    void update(int elapsedMs) override
    {
        if (inner && frame % 10 == 0)
            inner->update(elapsedMs);
        ++frame;
        if (recorded && *recorded)
            (*recorded)->clearLog();
        if (TaskManager::instance)
            TaskManager::instance->period = kFrameMs;
        if (steps.empty()) {
            if (!ending)
                finish("done");
            return;
        }
        Step& step = steps.front();
        const bool done = step.poll();
        if (killAsked) {
            // The step that asked is gone with the rest: the session waits to be killed.
            killAsked = false;
            steps.clear();
            push("being killed", [] { return false; }, 1 << 30);
            return;
        }
        if (done) {
            steps.pop_front();
            waited = 0;
            lastMove = std::chrono::steady_clock::now();
            return;
        }
        ++waited;
        if (waited > step.patience && std::chrono::steady_clock::now() - lastMove > std::chrono::seconds(120)) {
            Scene* scene = liveScene();
            std::string state;
            if (SceneGame* level = liveLevel()) {
                state = ", the day's state " + std::to_string(level->state) + (level->paused ? ", paused" : "");
                if (Tutorial* popup = level->tutorial)
                    state += ", tutorial step " + std::to_string(popup->step) + " status " +
                             std::to_string(popup->popupStatus) + (popup->visible ? " shown" : "") +
                             (popup->gating ? " gating" : "");
            }
            fault("stuck at \"" + step.title + "\" in " + (scene ? scene->name : std::string("a transition")) +
                  " (dialogs: " + shownDialogs(scene) + state + ")");
            journal("end stuck");
            endedLevel = nullptr;
            steps.clear();
            ending = true;
            stuck = true;
            Application::running = false;
        }
    }

    void begin()
    {
        journalFile.open(fs::path(options.work) / "journal", std::ios::app);
        const fs::path expectedFile = fs::path(options.work) / "expected.facts";
        if (fs::exists(expectedFile)) {
            std::ifstream in(expectedFile);
            std::stringstream text;
            text << in.rdbuf();
            expected = fromText(text.str());
            std::ifstream kind(fs::path(options.work) / "expected.kind");
            std::getline(kind, previousEnd);
        }
        const auto readFacts = [](const fs::path& file) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            return fromText(text.str());
        };
        const fs::path work(options.work);
        if (fs::exists(work / "ledger.kept"))
            ledger = Ledger(readFacts(work / "ledger.kept"), readFacts(work / "ledger.done"));
        queueBoot();
    }

    SmartPtr<iTask> inner;
    std::shared_ptr<kv::gpu::RecordingDevice>* recorded = nullptr;
    bool stuck = false;
    int faults = 0;

private:
    // --- the journal the conductor reads ---------------------------------------------

    void journal(const std::string& line)
    {
        journalFile << line << "\n";
        journalFile.flush();
    }

    std::string where() const
    {
        std::string at = "session " + std::to_string(options.session);
        if (dayIndex < plan.days.size())
            at += ", before " + plan.days[dayIndex].name();
        else if (!plan.days.empty())
            at += ", after " + plan.days.back().name();
        return at + ", " + doing;
    }

    void fault(const std::string& what)
    {
        ++faults;
        const std::string line = where() + ": " + what + " (seed " + std::to_string(options.seed) + ")";
        std::cerr << "FAULT " << line << "\n";
        journal("fault " + line);
    }

    void sceneReached(const std::string& name)
    {
        if (reachedHere.insert(name).second)
            journal("scene " + name);
    }

    void push(std::string title, std::function<bool()> poll, int patience = 6000)
    {
        steps.push_back({std::move(title), std::move(poll), patience});
    }

    // --- what is saved and what the game holds -----------------------------------------

    static KavrinPlayer* playerNamed(const std::string& name)
    {
        PlayerManager* players = PlayerManager::instance;
        if (!players)
            return nullptr;
        for (int i = 0; i < players->players.count; ++i)
            if (players->players[i] && players->players[i]->name == name)
                return dynamic_cast<KavrinPlayer*>(players->players[i].get());
        return nullptr;
    }

    static std::string prefixOf(const std::string& name) { return "player." + name + "."; }

    // What the files hold now: every listed player's progress, the high scores, the settings.
    Facts diskFacts() const
    {
        Facts facts;
        PlayerManager* players = PlayerManager::instance;
        if (players) {
            SmartPtr<PropertyStore> list(new PropertyStore());
            list->setMode(players->getFileMode());
            list->setLogFaults(false);
            if (list->loadFile(players->getPlayerListPath()))
                facts.merge(listFacts(*list));
        }
        // Every player the list file names, and any the game holds besides.
        std::set<std::string> names;
        for (const auto& [key, value] : facts)
            if (key != "players.current")
                names.insert(value.substr(0, value.rfind(' ')));
        for (int i = 0; players && i < players->players.count; ++i)
            names.insert(players->players[i]->name);
        for (const std::string& name : names) {
            SmartPtr<PropertyStore> store(new PropertyStore());
            players->loadSaveGame(*store, "kavrin", name);
            facts.merge(progressFacts(*store, prefixOf(name)));
        }
        if (HighScoreManager* scores = HighScoreManager::instance) {
            SmartPtr<PropertyStore> store(new PropertyStore());
            store->setMode(scores->getFileMode());
            store->setLogFaults(false);
            if (store->loadFile(scores->getScoresPath()))
                facts.merge(scoreFacts(*store));
        }
        if (const auto key = kv::host::RegistryKey::open(getGameRegistryKey()))
            facts.merge(settingsFacts(*key));
        return facts;
    }

    // What the game holds: the players' records (the current one's upgrades as the
    // live list has them once the map has restored it), the high scores in memory, and
    // the settings as stored.
    Facts memoryFacts(bool liveUpgrades) const
    {
        Facts facts;
        PlayerManager* players = PlayerManager::instance;
        for (int i = 0; players && i < players->players.count; ++i) {
            auto* player = dynamic_cast<KavrinPlayer*>(players->players[i].get());
            if (!player)
                continue;
            const bool current = player == KavrinPlayer::current();
            facts.merge(playerFacts(*player, current && liveUpgrades ? &KVUpgradeHandler::get() : nullptr,
                                    prefixOf(player->name)));
        }
        if (players)
            facts.merge(listFacts(*players));
        if (HighScoreManager* scores = HighScoreManager::instance)
            facts.merge(scoreFacts(scores->tables));
        if (const auto key = kv::host::RegistryKey::open(getGameRegistryKey()))
            facts.merge(settingsFacts(*key));
        return facts;
    }

    // Compares and tells; the found facts become the expectation, so one loss is told once.
    bool check(const std::string& what, const Facts& want, const Facts& found, const std::string& prefix = "")
    {
        const auto differences = compare(only(want, prefix), only(found, prefix));
        if (differences.empty())
            return true;
        fault(what + ": " + kv::campaign::describe(differences));
        return false;
    }

    void writeExpected(const Facts& facts, const std::string& kind)
    {
        const fs::path folder(options.work);
        {
            std::ofstream out(folder / "expected.facts.new");
            out << toText(facts);
        }
        fs::rename(folder / "expected.facts.new", folder / "expected.facts");
        std::ofstream(folder / "expected.kind") << kind << "\n";
    }

    // The ledger as it stands, for the next session (a kill's next session reads both states).
    void keepLedger()
    {
        const fs::path folder(options.work);
        for (const auto& [name, facts] : {std::pair{"ledger.kept", &ledger.keptState()}, std::pair{"ledger.done", &ledger.state()}}) {
            {
                std::ofstream out(folder / (std::string(name) + ".new"));
                out << toText(*facts);
            }
            fs::rename(folder / (std::string(name) + ".new"), folder / name);
        }
    }

    // The facts the ledger speaks for: the progress, the player list, the high scores.
    static Facts ledgerPart(const Facts& facts)
    {
        Facts part = only(facts, "player.");
        part.merge(only(facts, "players."));
        part.merge(only(facts, "score."));
        return part;
    }

    // The files against what the player did; each distinct difference told once (a
    // loss stays lost at every later check).
    bool checkLedger(const std::string& what, const Facts& disk)
    {
        std::vector<Difference> fresh;
        for (const Difference& d : compare(ledger.expected(), ledgerPart(disk)))
            if (reportedDifferences.insert(d.key + "\t" + d.expected + "\t" + d.found).second)
                fresh.push_back(d);
        if (!fresh.empty())
            fault(what + ", against what was played: " + kv::campaign::describe(fresh));
        return fresh.empty();
    }

    // The text of a high-score row, from the data's texts as the day's end makes it.
    static std::string scoreText(int world, int day)
    {
        const std::string country =
            BasicProperties::instance ? BasicProperties::instance->getString("TEXT_COUNTRY" + std::to_string(world))
                                      : std::string();
        constexpr size_t kScoreTextBytes = 150;
        return truncateUtf8(country + " " + formatConstant("TEXT_DAY_2", day, kScoreTextBytes), kScoreTextBytes);
    }

    // --- the game's generator, seeded for each day ------------------------------------

    void seedGame(unsigned stream)
    {
        auto* ours = new Random(options.seed, stream);
        ours->addRef(); // the slot's reference
        Random* previous = std::exchange(Random::instance, ours);
        if (!savedRandom)
            savedRandom = previous; // the application's own, put back before it ends
        else if (previous)
            previous->release();
    }

    void restoreRandom()
    {
        if (!savedRandom)
            return;
        if (Random* ours = std::exchange(Random::instance, std::exchange(savedRandom, nullptr)))
            ours->release();
    }

    // --- the start: the name, the checks of what the last session left --------------------

    void queueBoot()
    {
        doing = "starting";
        push("the menu", [this] {
            Scene* scene = liveScene();
            if (!scene || scene->name != "SCENE_SELECTION")
                return false;
            sceneReached("SCENE_SELECTION");
            if (readyDialog(scene, "DIALOG_NEWPLAYER")) {
                sceneReached("DIALOG_NEWPLAYER");
                if (options.session > 1)
                    fault("the name is asked again: no player was kept");
                kv::daybot::typeAndConfirm(window(), kPlayerName);
                if (!newPlayer)
                    ledger.newPlayer(kPlayerName);
                newPlayer = true;
                return false;
            }
            if (anyDialogShown(scene) || ++menuFrames < 30)
                return false;
            if (newPlayer && !KavrinPlayer::current())
                return false;
            startChecks();
            return true;
        },
             30000);
    }

    void startChecks()
    {
        doing = "checking the start";
        KavrinPlayer* player = KavrinPlayer::current();
        if (!player || player->name != kPlayerName) {
            fault("the current player at the start is " + (player ? player->name : std::string("nobody")) +
                  ", not " + kPlayerName);
            if (playerNamed(kPlayerName))
                PlayerManager::instance->selectPlayer(kPlayerName);
        }
        checkNameLabel();
        if (newPlayer && plan.prepared)
            prepareProgress();
        const Facts disk = diskFacts();
        bool survived = true;
        // A session that ended without finishing left its files as a kill does.
        const bool afterKill = previousEnd == "kill" || (previousEnd.empty() && options.session > 1);
        if (afterKill && !ledger.state().empty()) {
            // What the kill may have lost: the day in play, fact by fact saved or not.
            const auto wrong = ledger.afterKill(ledgerPart(disk));
            if (!wrong.empty()) {
                fault("after the kill, on disk, against what was played (each fact as saved before the day in "
                      "play or as done since): " + kv::campaign::describe(wrong));
                survived = false;
            }
        } else if (!ledger.state().empty()) {
            survived = checkLedger(previousEnd.empty() ? std::string("at the first start")
                                                       : "after the " + previousEnd + ", on disk",
                                   disk) && survived;
        }
        keepLedger();
        if (!expected.empty()) {
            survived = check("after the " + previousEnd + ", the settings on disk", only(expected, "setting."),
                             only(disk, "setting.")) && survived;
            // What the game loaded is what was saved (the upgrades are the records until the map restores them).
            survived = check("after the " + previousEnd + ", loaded", disk, memoryFacts(false), "player.") && survived;
            if (survived)
                journal("survived " + previousEnd);
        }
        expected = disk;
        if (options.verify) {
            queueQuit(false);
            return;
        }
        if (options.session == 2)
            queueHelp();
        queueToMap(true);
    }

    // The main menu's help read page by page, back one page, and closed: each page
    // shows its own picture and header.
    void queueHelp()
    {
        push("the help", [this] {
            doing = "reading the help";
            if (!sceneIs("SCENE_SELECTION") || anyDialogShown(liveScene()))
                return false;
            return clickIn(liveScene(), "BUTTON_HELP");
        });
        auto shown = std::make_shared<std::vector<std::string>>();
        auto pause = std::make_shared<int>(0);
        auto turns = std::make_shared<int>(0);
        push("the help's pages", [this, shown, pause, turns] {
            auto* help = dynamic_cast<DialogHelp*>(readyDialog(liveScene(), "DIALOG_HELP"));
            if (!help || ++*pause < 20)
                return false;
            *pause = 0;
            sceneReached("DIALOG_HELP");
            const Sprite* screen = help->findComponent("HELP_SCREEN");
            const std::string page = (help->headerLabel ? help->headerLabel->getText() : std::string()) + " / " +
                                     std::to_string(reinterpret_cast<uintptr_t>(screen ? screen->getImage() : nullptr));
            if (shown->empty() || shown->back() != page)
                shown->push_back(page);
            auto* next = dynamic_cast<Button*>(help->findComponent("BUTTON_NEXT"));
            if (next && next->isEnabled() && ++*turns < 2 * DialogHelp::kPages) {
                clickSprite(next);
                return false;
            }
            if (std::set<std::string>(shown->begin(), shown->end()).size() != size_t(DialogHelp::kPages))
                fault("the help showed " + std::to_string(shown->size()) + " pages over " + std::to_string(*turns) +
                      " turns, not " + std::to_string(DialogHelp::kPages) + " each of its own");
            return clickIn(help, "BUTTON_PREV") && clickIn(help, "BUTTON_OK");
        });
        push("the help closed", [] { return sceneIs("SCENE_SELECTION") && !anyDialogShown(liveScene()); });
    }

    // The first session of a short campaign: the days before the first planned one won,
    // set in the player's record and saved by the game as after a day.
    void prepareProgress()
    {
        KavrinPlayer* player = KavrinPlayer::current();
        if (!player || plan.days.empty())
            return;
        const Day first = plan.days.front();
        for (int w = 1; w <= first.world; ++w)
            for (int d = 1; d <= (w < first.world ? daysInWorld(w) : first.day); ++d) {
                const bool open = w == first.world && d == first.day;
                player->levels[size_t(w - 1)][size_t(d - 1)] = {open ? 0 : 200, KavrinPlayer::kExpertWhenUnlocked,
                                                               open ? 0 : 2};
            }
        player->tutorialAsked = true;
        player->tutorialOn = false;
        player->tutorialSeen.fill(true);
        player->vignetteSeen[0] = true;
        player->vignetteSeen[size_t(2 * first.world - 1)] = first.day > 1 || player->vignetteSeen[size_t(2 * first.world - 1)];
        PlayerManager::instance->savePlayers();
        // The same progress in the ledger: what the campaign itself set.
        for (int w = 1; w <= first.world; ++w)
            for (int d = 1; d <= (w < first.world ? daysInWorld(w) : first.day); ++d) {
                const bool open = w == first.world && d == first.day;
                ledger.set(prefixOf(player->name) + "level." + dayName(w, d),
                           levelFact(open ? 0 : 200, KavrinPlayer::kExpertWhenUnlocked, open ? 0 : 2));
            }
        ledger.set(prefixOf(player->name) + "tutorial.asked", "true");
        ledger.set(prefixOf(player->name) + "tutorial.on", "false");
        for (int n = 0; n < KavrinPlayer::kTutorialSteps; ++n)
            ledger.set(prefixOf(player->name) + tutorialStepKey(n), "seen");
        for (int n = 0; n < kStoryCount; ++n)
            if (player->vignetteSeen[size_t(n)])
                ledger.set(prefixOf(player->name) + "story." + std::to_string(n), "seen");
        ledger.saved();
        keepLedger();
        journal("prepared the days before " + first.name());
    }

    void checkNameLabel()
    {
        Scene* menu = liveScene();
        auto* label = menu ? dynamic_cast<Label*>(menu->findComponent("LABEL_PLAYERNAME")) : nullptr;
        const KavrinPlayer* player = KavrinPlayer::current();
        if (label && player && label->getText() != player->name)
            fault("the menu shows the name \"" + label->getText() + "\", the current player is " + player->name);
    }

    // --- the menu to the map ----------------------------------------------------------

    // From the menu: Play, then the introduction the first time, then the map.
    void queueToMap(bool freshStart)
    {
        push("play", [] {
            if (!sceneIs("SCENE_SELECTION") || anyDialogShown(liveScene()))
                return false;
            return clickIn(liveScene(), "BUTTON_PLAY");
        });
        // A new player's first Play opens the introduction.
        std::vector<std::string> want;
        if (freshStart && newPlayer && !plan.prepared)
            want.push_back("STORY_INTRO");
        followScenes(want, [this, freshStart] {
            atMap(freshStart);
        });
    }

    // Follows the scenes the game shows until it rests at the map, the menu or a day:
    // stories paged through, the ancient map continued, the trophy room left. The
    // scenes in `expectedScenes` must all come; `then` runs at the rest.
    void followScenes(std::vector<std::string> expectedScenes, std::function<void()> then)
    {
        auto seen = std::make_shared<std::vector<std::string>>();
        auto pause = std::make_shared<int>(0);
        auto pages = std::make_shared<int>(0);
        push("following the scenes", [this, seen, pause, pages, expectedScenes, then] {
            Scene* scene = liveScene();
            if (!scene)
                return false;
            const std::string name = scene->name;
            if (seen->empty() || seen->back() != name) {
                // A story left for the next scene was read to its end (or skipped): seen.
                if (!seen->empty() && seen->back().rfind("STORY", 0) == 0) {
                    const int story = idOfStory(seen->back());
                    if (story >= 0 && story < kStoryCount && KavrinPlayer::current() &&
                        KavrinPlayer::current()->name == kPlayerName) {
                        ledger.storyRead(kPlayerName, story);
                        keepLedger();
                    }
                }
                seen->push_back(name);
                sceneReached(name.rfind("LEVEL", 0) == 0 ? "LEVEL" : name);
                if (name == "SCENE_ANCIENT_MAP")
                    sceneReached("SCENE_ANCIENT_MAP piece " + std::to_string(pendingWorld));
                *pause = 0;
                *pages = 0;
            }
            if (name == "SCENE_MAP" || name == "SCENE_SELECTION" || name.rfind("LEVEL", 0) == 0) {
                for (const std::string& want : expectedScenes)
                    if (std::find(seen->begin(), seen->end(), want) == seen->end()) {
                        std::string shown;
                        for (const std::string& s : *seen)
                            shown += (shown.empty() ? "" : ", ") + s;
                        fault("the scene " + want + " was not reached (shown: " + shown + ")");
                        journal("missed " + want);
                    }
                then();
                return true;
            }
            if (++*pause < 60)
                return false;
            *pause = 0;
            if (name.rfind("STORY", 0) == 0) {
                // The page as the story counts it: Next while a page still types shows
                // its whole text and leaves the page; the click after turns it.
                auto* story = dynamic_cast<SceneStory*>(scene);
                const int page = story ? story->currentPage : ++*pages;
                if (pendingKill == KillMoment::InStory && page >= 2) {
                    killNow(); // on the story's second page
                    return false;
                }
                // The pages one by one, as a reader turns them; skipped after many. The
                // closing story of an even country is skipped at once: skipped, a story
                // is as seen as one read to its end.
                const bool skipped = (page > 12 || skipsStory(name)) && clickIn(scene, "BUTTON_SKIP");
                if (skipped)
                    sceneReached("a closing story skipped");
                else
                    clickIn(scene, "BUTTON_NEXT");
            } else if (name == "SCENE_ANCIENT_MAP") {
                clickIn(scene, "BUTTON_CONTINUE"); // shown once the piece and its words are in
            } else if (name == "SCENE_TROPHY") {
                auto* room = dynamic_cast<SceneTrophy*>(scene);
                if (room && room->interactive) {
                    checkTrophies(room);
                    clickIn(scene, "BUTTON_OK");
                }
            }
            return false;
        },
             20000);
    }

    // --- the map ----------------------------------------------------------------------

    SceneMap* readyMap()
    {
        auto* map = sceneIs("SCENE_MAP") ? dynamic_cast<SceneMap*>(liveScene()) : nullptr;
        if (!map || map->busy || anyDialogShown(map))
            return nullptr;
        auto* play = dynamic_cast<Button*>(map->playButton.get());
        return play && play->isEnabled() ? map : nullptr;
    }

    // The map at rest: what it shows checked, then the plan's next step.
    void atMap(bool freshStart)
    {
        push("the map at rest", [this, freshStart] {
            SceneMap* map = readyMap();
            if (!map)
                return false;
            doing = "at the map";
            checkMap(map, freshStart);
            checkUpgradesInPlay();
            afterMapChecks();
            return true;
        });
    }

    // From the menu back to the map after an event there, and the map checked.
    void queueBackToMap()
    {
        push("play", [] {
            if (!sceneIs("SCENE_SELECTION") || anyDialogShown(liveScene()))
                return false;
            return clickIn(liveScene(), "BUTTON_PLAY");
        });
        push("the map at rest again", [this] {
            SceneMap* map = readyMap();
            if (!map)
                return false;
            sceneReached("SCENE_MAP");
            checkMap(map, true);
            const bool kept = checkUpgradesInPlay();
            if (!pendingSurvival.empty() && kept && pendingKept)
                journal("survived " + pendingSurvival);
            pendingSurvival.clear();
            return true;
        });
    }

    // The upgrades in play (the live list the day's rules ask) are the player's
    // achieved ones as the record keeps them; each distinct loss told once. False
    // for a loss not told before.
    bool checkUpgradesInPlay()
    {
        const std::string prefix = prefixOf(kPlayerName) + "upgrade.";
        const KavrinPlayer* current = KavrinPlayer::current();
        if (!current || current->name != kPlayerName)
            return true;
        const auto differences = compare(only(memoryFacts(false), prefix), only(memoryFacts(true), prefix));
        if (differences.empty())
            return true;
        // A loss told before is not this step's: only a new one fails it.
        const std::string text = kv::campaign::describe(differences);
        if (!reportedUpgrades.insert(text).second)
            return true;
        fault("the upgrades in play are not the player's: " + text);
        return false;
    }

    void checkMap(SceneMap* map, bool freshStart)
    {
        const KavrinPlayer* player = KavrinPlayer::current();
        if (!player)
            return;
        // The world the map shows: the one it last showed, else the current one.
        const int w = pendingWorld >= 1 ? pendingWorld : currentWorld;
        if (freshStart && dayIndex < plan.days.size()) {
            const Day want = plan.days[dayIndex];
            if (currentWorld != want.world || currentDay != want.day)
                fault("the map opens at LEVEL" + std::to_string(currentWorld) + "_" + std::to_string(currentDay) +
                      ", the next day to play is " + want.name());
        }
        if (w < 1 || w > kWorldCount)
            return;
        for (int d = 1; d <= daysInWorld(w); ++d) {
            const KavrinPlayer::LevelRecord record = player->level(w, d);
            auto* button = dynamic_cast<Button*>(map->dayButtons[size_t(d - 1)].get());
            Sprite* star = map->expertStars[size_t(d - 1)].get();
            const std::string day = "LEVEL" + std::to_string(w) + "_" + std::to_string(d);
            if (button && button->isEnabled() != (record.total >= 0))
                fault("the map shows " + day + (button->isEnabled() ? " open" : " locked") + ", its record total is " +
                      std::to_string(record.total));
            const bool earned = expertStarEarned(record.total, record.expert); // the game's rule: the mark itself earns it
            if (star && star->visible != earned && reportedStars.insert(day).second)
                fault("the map shows " + day + (star->visible ? " with" : " without") + " its expert star, funds " +
                      std::to_string(record.total) + " against the expert mark " + std::to_string(record.expert));
        }
    }

    // At the map: the events planned after the day just won, then the next day.
    void afterMapChecks()
    {
        if (dayIndex > 0 && !eventsDone) {
            eventsDone = true;
            const size_t k = dayIndex - 1;
            const auto found = plan.after.find(k);
            if (found != plan.after.end() && !found->second.empty() && options.start <= k) {
                queueEvents(k, found->second);
                return;
            }
        }
        if (dayIndex >= plan.days.size()) {
            queueFinale();
            return;
        }
        queueDay(plan.days[dayIndex], false);
    }

    // Moves the map to the day and starts it: the globe turned by its arrows, the day's
    // button clicked until it is the chosen one, then clicked again (or Play).
    void queueStartFromMap(Day target)
    {
        auto clicks = std::make_shared<int>(0);
        push("choose " + target.name(), [this, target, clicks] {
            SceneMap* map = readyMap();
            if (!map)
                return false;
            if (++*clicks > 40) {
                fault("the map does not move to " + target.name());
                return false;
            }
            if (currentWorld != target.world) {
                Sprite* arrow = currentWorld < target.world ? map->globeForwardButton.get() : map->globeBackButton.get();
                auto* button = dynamic_cast<Button*>(arrow);
                if (!button || !button->isEnabled()) {
                    fault("the map cannot turn to world " + std::to_string(target.world));
                    return false;
                }
                clickSprite(arrow);
                return false;
            }
            Sprite* dayButton = map->dayButtons[size_t(target.day - 1)].get();
            if (currentDay != target.day) {
                clickDayButton(map, dayButton, target.day);
                return false;
            }
            seedGame(unsigned(target.world * 100 + target.day + 10000 * ++attempt));
            clickSprite(map->playButton.get());
            return true;
        },
             3000);
    }

    // A day's button clicked where the player can reach it: its middle, unless another
    // control of the map lies over it there (told once a day), then a part of it
    // that nothing covers.
    void clickDayButton(SceneMap* map, Sprite* button, int day)
    {
        const PointF middle = kv::daybot::centreOf(button);
        Sprite* over = nullptr;
        for (Sprite* other : {map->playButton.get(), map->backButton.get()})
            if (other && other->visible && other->hitTest(middle.x, middle.y))
                over = other;
        if (!over) {
            kv::daybot::clickAt(window(), middle.x, middle.y);
            return;
        }
        if (coveredDays.insert(day).second)
            fault("the map's " + over->name + " lies over the middle of the button of day " + std::to_string(day) +
                  ": a click there is the " + over->name + "'s");
        const PointF corner = button->localToGlobal(0, 0);
        for (float fy = 0.1f; fy < 1.0f; fy += 0.1f)
            for (float fx = 0.1f; fx < 1.0f; fx += 0.1f) {
                const float x = corner.x + button->getWidth() * fx;
                const float y = corner.y + button->getHeight() * fy;
                if (button->hitTest(x, y) && !over->hitTest(x, y)) {
                    kv::daybot::clickAt(window(), x, y);
                    return;
                }
            }
        fault("the button of day " + std::to_string(day) + " cannot be reached on the map");
    }

    // --- a day --------------------------------------------------------------------------

    void queueDay(Day day, bool replay)
    {
        doing = (replay ? "replaying " : "playing ") + day.name();
        attempt = 0;
        queueStartFromMap(day);
        std::vector<std::string> want;
        if (day.day == 1 && day.world != 7 &&
            !ledger.expected().count(prefixOf(kPlayerName) + "story." + std::to_string(2 * day.world - 1)))
            want.push_back("STORY" + std::to_string(day.world) + "_1");
        followScenes(want, [this, day, replay] { playDay(day, replay); });
    }

    void playDay(Day day, bool replay)
    {
        auto seenDialogs = std::make_shared<std::set<std::string>>();
        push("play " + day.name(), [this, day, replay, seenDialogs] {
            SceneGame* level = liveLevel();
            if (!level) {
                // Once another scene shows, the day that ended is gone for good.
                if (liveScene())
                    endedLevel = nullptr;
                return false;
            }
            if (level->name != day.name()) {
                fault("the day shown is " + level->name + ", expected " + day.name());
                return false;
            }
            if (level == endedLevel.get())
                return false;
            if (seenDialogs->empty()) {
                sceneReached("LEVEL");
                if (const KavrinPlayer* now = KavrinPlayer::current()) {
                    levelsBefore = now->levels;
                    storiesBefore = now->vignetteSeen;
                }
                player.reset();
            }
            for (const char* name : {"DIALOG_UPGRADE", "DIALOG_STAGESTART", "TEXT_SHOW_TUTORIAL", "DIALOG_STAGEEND"})
                if (level->isDialogShown(name) && seenDialogs->insert(name).second) {
                    sceneReached(name);
                    noteDialog(level, name, day);
                }
            if (level->state == LevelSite::StateMiniGame && seenDialogs->insert("card game").second)
                sceneReached("DIALOG_MINIGAME");
            if (auto* cards = dynamic_cast<DialogMiniGame*>(readyDialog(level, "DIALOG_MINIGAME_" + std::to_string(day.world)));
                cards && seenDialogs->insert("cards dealt").second)
                noteCards(cards, day);
            if (Tutorial* popup = level->tutorial; popup && popup->visible && seenDialogs->insert("hint " + std::to_string(popup->step)).second)
                noteHint(popup->step);
            if (killNowInDay(level, *seenDialogs))
                return true;
            if (Dialog* end = readyDialog(level, "DIALOG_STAGEEND")) {
                endedLevel = level;
                dayEnded(level, end, day, replay, *seenDialogs);
                return true;
            }
            // A tutorial popup of the day is read and clicked away, as a player does:
            // the day's hints come even when the introduction was declined.
            if (Tutorial* popup = level->tutorial; popup && popup->visible && popup->popupStatus == Tutorial::Shown) {
                if (++popupPause % 30 == 0) {
                    sceneReached("tutorial popup");
                    if (popup->gating && Tutorial::isIntroStep(popup->step))
                        tutorialPlayer.play(*level);
                    else
                        clickSprite(popup);
                }
                return false;
            }
            player.act(level);
            return false;
        },
             50 * 60 * 15);
    }

    // What the player saw and did in a day's dialogs, into its ledger: the upgrade it
    // picks (the good player takes the first on offer), its answer to the tutorial
    // question (no).
    void noteDialog(SceneGame* level, const std::string& name, Day day)
    {
        if (name == "DIALOG_UPGRADE") {
            auto* dialog = dynamic_cast<DialogUpgrade*>(level->dialogCache.count(name) ? level->dialogCache.at(name).get() : nullptr);
            if (dialog && dialog->offeredUpgrades.count > 0 && dialog->offeredUpgrades[0])
                ledger.upgradeChosen(kPlayerName, dialog->offeredUpgrades[0]->id, day.world, day.day);
        } else if (name == "TEXT_SHOW_TUTORIAL") {
            ledger.tutorialAnswered(kPlayerName, false);
        }
    }

    // The deal as the table lays it out.
    void noteCards(DialogMiniGame* cards, Day day)
    {
        std::vector<std::vector<int>> grid(size_t(cards->numCardsY), std::vector<int>(size_t(cards->numCardsX), -1));
        for (int k = 0; k < cards->numCardsX * cards->numCardsY; ++k)
            grid[size_t(k / cards->numCardsX)][size_t(k % cards->numCardsX)] = cards->faceAt(k);
        ledger.cardsDealt(kPlayerName, day.world, grid);
    }

    // A hint shown: a context hint is seen at once, the introduction once its last step shows.
    void noteHint(int step)
    {
        if (Tutorial::isContextStep(Tutorial::Step(step)))
            ledger.tutorialStepSeen(kPlayerName, step);
        else if (step == Tutorial::kLastIntroStep)
            ledger.introductionFinished(kPlayerName, Tutorial::kIntroSteps);
    }

    void dayEnded(SceneGame* level, Dialog* end, Day day, bool replay, const std::set<std::string>& dialogs)
    {
        KavrinPlayer* current = KavrinPlayer::current();
        const bool won = level->dayWon();
        journal(std::string(won ? "won " : "lost ") + day.name() + " funds " + std::to_string(level->funds) + " goal " +
                std::to_string(level->goal) + " expert " + std::to_string(level->expertMark));
        std::cout << day.name() << (replay ? " (replay)" : "") << ": " << (won ? "won" : "lost") << " with "
                  << level->funds << " of " << level->goal << " (expert " << level->expertMark << ")" << std::endl;
        if (isUpgradeDayOf(day) && !replay && !dialogs.count("DIALOG_UPGRADE"))
            fault("no upgrade choice on " + day.name() + ", an upgrade day");
        if (!dialogs.count("DIALOG_STAGESTART"))
            fault("no day-start dialog on " + day.name());
        if (day.world == 1 && day.day == 1 && !replay && !plan.prepared && !dialogs.count("TEXT_SHOW_TUTORIAL"))
            fault("a new player's first day does not ask about the tutorial");
        if (!dialogs.count("card game"))
            fault("no card game at the end of " + day.name());
        else if (current && current->cardGrids[size_t(day.world - 1)][0][0] == -1)
            fault("no cards dealt into the player's grid of world " + std::to_string(day.world) + " on " + day.name());
        if (!won) {
            if (attempt >= 3) {
                fault(day.name() + " lost three times; the campaign goes on without it");
                clickIn(end, "BUTTON_MAINMENU");
                queueQuit(false);
                return;
            }
            // Try again: the map replays the day by itself.
            clickIn(end, "BUTTON_TRYAGAIN");
            ++attempt;
            seedGame(unsigned(day.world * 100 + day.day + 10000 * attempt));
            playDay(day, replay);
            return;
        }
        const int faultsBefore = faults;
        if (current)
            checkDayResult(*current, level, day);
        ledger.dayWon(kPlayerName, day.world, day.day, level->funds, level->expertMark, level->artifactsFoundToday,
                      &Session::scoreText, QZ2::HighScoreTable::DEFAULT_MAX_ENTRIES);
        keepLedger();
        // The day's result is saved with it: the files hold what the player did, what
        // the game holds, and every upgrade achieved before.
        const Facts disk = diskFacts();
        checkLedger("after " + day.name() + " was won", disk);
        check("after " + day.name() + " was won, on disk", memoryFacts(false), disk);
        checkUpgradesKept("after " + day.name() + " was won", disk);
        if (replay && faults == faultsBefore)
            journal("survived replay");
        expected = memoryFacts(false);
        clickIn(end, "BUTTON_TRYAGAIN"); // continue
        std::vector<std::string> want;
        const bool lastOfWorld = day.day == daysInWorld(day.world);
        const bool closingUnseen = lastOfWorld && !storiesBefore[size_t(2 * day.world)];
        if (closingUnseen) {
            want.push_back("STORY" + std::to_string(day.world) + "_10");
            if (day.world <= 6)
                want.push_back("SCENE_ANCIENT_MAP");
            if (day.world == 6)
                want.push_back("STORY7_1A");
            if (day.world == 7) {
                want.push_back("STORY_FINISH");
                want.push_back("SCENE_TROPHY");
            }
        }
        if (!replay) {
            ++dayIndex;
            journal("next " + std::to_string(dayIndex)); // where a session that fails later starts again
        }
        eventsDone = replay; // a replay is one of the events: the next day follows
        followScenes(want, [this] {
            if (liveLevel()) {
                // A story led straight into the next day.
                if (dayIndex < plan.days.size())
                    playDay(plan.days[dayIndex], false);
                return;
            }
            if (sceneIs("SCENE_SELECTION")) {
                queueToMap(false);
                return;
            }
            atMap(false);
        });
    }

    static bool isUpgradeDayOf(const Day& day)
    {
        const int w = currentWorld;
        const int d = currentDay;
        currentWorld = day.world;
        currentDay = day.day;
        const bool answer = isUpgradeDay();
        currentWorld = w;
        currentDay = d;
        return answer;
    }

    // Upgrades only ever grow: each one the expectation holds is still saved (an
    // hourglass may have been used meanwhile).
    void checkUpgradesKept(const std::string& what, const Facts& disk)
    {
        const std::string prefix = prefixOf(kPlayerName) + "upgrade.";
        const auto bare = [](std::string value) {
            if (value.size() > 5 && value.compare(value.size() - 5, 5, " used") == 0)
                value.resize(value.size() - 5);
            return value;
        };
        std::set<std::string> saved;
        for (const auto& [key, value] : only(disk, prefix))
            saved.insert(bare(value));
        std::string lost;
        for (const auto& [key, value] : only(expected, prefix))
            if (!saved.count(bare(value)))
                lost += (lost.empty() ? "" : ", ") + bare(value);
        if (!lost.empty())
            fault(what + ", upgrades lost from the saved record: " + lost);
    }

    [[nodiscard]] KavrinPlayer::LevelRecord recordBefore(int world, int day) const
    {
        return levelsBefore[size_t(world - 1)][size_t(day - 1)];
    }

    // The day's record took its result, the next day opened, the others stayed.
    void checkDayResult(const KavrinPlayer& after, SceneGame* level, Day day)
    {
        const KavrinPlayer::LevelRecord before = recordBefore(day.world, day.day);
        const KavrinPlayer::LevelRecord now = after.level(day.world, day.day);
        const int total = std::max(before.total, level->funds);
        const int artifacts = std::max(before.artifacts, level->artifactsFoundToday);
        if (now.total != total || now.artifacts != artifacts || now.expert != level->expertMark)
            fault(day.name() + "'s record reads " + std::to_string(now.total) + "/" + std::to_string(now.expert) + "/" +
                  std::to_string(now.artifacts) + " after a win with " + std::to_string(level->funds) + " (expert " +
                  std::to_string(level->expertMark) + ", " + std::to_string(level->artifactsFoundToday) +
                  " artifacts); expected " + std::to_string(total) + "/" + std::to_string(level->expertMark) + "/" +
                  std::to_string(artifacts));
        for (int w = 1; w <= kWorldCount; ++w)
            for (int d = 1; d <= daysInWorld(w); ++d) {
                if (w == day.world && d == day.day)
                    continue;
                const auto b = recordBefore(w, d);
                const auto a = after.level(w, d);
                const bool isNext = (w == day.world && d == day.day + 1) ||
                                    (day.day == daysInWorld(day.world) && w == day.world + 1 && d == 1);
                if (isNext && b.total < 0) {
                    if (a.total != 0)
                        fault("the day after " + day.name() + " is not opened (total " + std::to_string(a.total) + ")");
                    continue;
                }
                if (!(a == b))
                    fault("winning " + day.name() + " changed LEVEL" + std::to_string(w) + "_" + std::to_string(d) +
                          " from " + std::to_string(b.total) + "/" + std::to_string(b.expert) + " to " +
                          std::to_string(a.total) + "/" + std::to_string(a.expert));
            }
        // A better result enters the high scores with the player's total.
        if (level->funds > before.total) {
            bool listed = false;
            if (HighScoreManager* scores = HighScoreManager::instance)
                for (const auto& [name, table] : scores->tables)
                    for (int i = 0; table && i < table->entries.count; ++i)
                        listed = listed || (table->entries[i]->name == after.name &&
                                            table->entries[i]->score == after.totalEarned());
            if (!listed)
                fault("no high-score row of " + std::to_string(after.totalEarned()) + " for " + after.name +
                      " after " + day.name());
        }
    }

    // --- between days -----------------------------------------------------------------

    void queueEvents(size_t k, const std::vector<Event>& events)
    {
        for (Event e : events) {
            switch (e) {
            case Event::Quit: queueQuit(true); return;
            case Event::Kill: {
                const KillMoment moment = plan.killAt.count(k) ? plan.killAt.at(k) : KillMoment::AtMap;
                if (killsInNextDay(moment)) {
                    // The kill comes in the next day, which the next session plays again.
                    pendingKill = moment;
                    killFrame = plan.killFrame.count(k) ? plan.killFrame.at(k) : 1000;
                    framesPlayed = 0;
                    break;
                }
                queueKill(moment == KillMoment::DuringSave);
                return;
            }
            case Event::Switch: queueSwitch(false); queueBackToMap(); break;
            case Event::Same: queueSwitch(true); queueBackToMap(); break;
            case Event::Replay: {
                const Day done = plan.days[k];
                const auto chosen = plan.replayDay.find(k);
                queueDayReplay({done.world, chosen != plan.replayDay.end() ? chosen->second : done.day});
                return; // the day's end leads on
            }
            case Event::Setting: queueSetting(plan.volume.count(k) ? plan.volume.at(k) : 0.5f); queueBackToMap(); break;
            }
        }
        push("on to the next day", [this] {
            if (!readyMap())
                return false;
            afterMapChecks();
            return true;
        });
    }

    void toMenu()
    {
        push("to the menu", [this] {
            if (sceneIs("SCENE_SELECTION") && !anyDialogShown(liveScene()))
                return true;
            if (SceneMap* map = readyMap())
                clickSprite(map->backButton.get());
            return false;
        });
        push("the menu", [this] {
            if (!sceneIs("SCENE_SELECTION") || anyDialogShown(liveScene()))
                return false;
            checkNameLabel();
            return true;
        });
    }

    void queueQuit(bool fromMap)
    {
        if (fromMap)
            toMenu();
        push("quit", [this] {
            doing = "quitting";
            if (!sceneIs("SCENE_SELECTION") || anyDialogShown(liveScene()))
                return false;
            writeExpected(memoryFacts(false), "restart");
            ledger.saved(); // the game saves its players as it quits
            keepLedger();
            journal("next " + std::to_string(dayIndex));
            return clickIn(liveScene(), "BUTTON_QUIT");
        });
        push("quit asked", [this] {
            Dialog* question = readyDialog(liveScene(), "CTEXT_QUESTION_QUIT");
            if (!question)
                return false;
            restoreRandom();
            endedLevel = nullptr;
            journal(options.verify ? "end done" : "end quit");
            ending = true;
            clickIn(question, "BUTTON_YES");
            return true;
        });
        push("the end", [] { return false; }, 1 << 30);
    }

    // At the map: the files as they stand are what the next start must find;
    // `duringSave`: the game's files written over and over until the kill comes.
    void queueKill(bool duringSave)
    {
        push("kill", [this, duringSave] {
            pendingKill = duringSave ? KillMoment::DuringSave : KillMoment::AtMap;
            killNow();
            return false;
        });
    }

    // A kill planned in this day, when its moment has come: in the day-start dialog,
    // or the drawn number of frames into the play.
    bool killNowInDay(SceneGame* level, const std::set<std::string>& seen)
    {
        if (pendingKill == KillMoment::InDialog && seen.count("DIALOG_STAGESTART") && readyDialog(level, "DIALOG_STAGESTART")) {
            killNow();
            return true;
        }
        if (pendingKill == KillMoment::MidDay && level->state == LevelSite::StatePlaying && ++framesPlayed >= killFrame) {
            killNow();
            return true;
        }
        return false;
    }

    // Writes what the next session needs and asks the conductor for SIGKILL.
    void killNow()
    {
        const KillMoment moment = pendingKill.value_or(KillMoment::AtMap);
        pendingKill.reset();
        doing = std::string("waiting to be killed ") + killMomentName(moment);
        const Facts disk = diskFacts();
        // What the player did that the game has not saved yet is lost by a kill.
        for (const Difference& d : compare(ledger.expected(), ledgerPart(disk)))
            journal("unsaved at the kill " + std::string(killMomentName(moment)) + ": " + d.key + " " + d.expected +
                    " (on disk " + d.found + ")");
        writeExpected(disk, "kill");
        keepLedger();
        journal(std::string("killed ") + killMomentName(moment));
        journal("next " + std::to_string(dayIndex));
        journal("end kill");
        ending = true;
        killAsked = true;
        // A killed process writes no line counts: the counts so far are written first.
#ifdef KAVRIN_COVERAGE
        __gcov_dump();
#endif
        std::cout << "KILL ME" << std::endl;
        if (moment == KillMoment::DuringSave) {
            // The kill lands while the files are being written.
            for (int i = 0; i < 200000; ++i) {
                if (PlayerManager::instance)
                    PlayerManager::instance->savePlayers();
                if (HighScoreManager::instance)
                    HighScoreManager::instance->save();
            }
        }
    }

    // To a second player and back (`same`: the same player chosen again), through the
    // player list; the files and the game's record checked at each change.
    void queueSwitch(bool same)
    {
        toMenu();
        auto before = std::make_shared<Facts>();
        push(same ? "the same player" : "the second player", [this, same, before] {
            doing = same ? "choosing the same player again" : "switching players";
            if (!sceneIs("SCENE_SELECTION") || anyDialogShown(liveScene()))
                return false;
            *before = memoryFacts(false);
            return clickIn(liveScene(), "BUTTON_CHANGENAME");
        });
        const auto chooseRow = [this](const std::string& name) {
            auto* list = dynamic_cast<DialogPlayerSelect*>(readyDialog(liveScene(), "DIALOG_PLAYERSELECT"));
            if (!list)
                return false;
            sceneReached("DIALOG_PLAYERSELECT");
            PlayerManager* players = PlayerManager::instance;
            int row = players->findPlayer(name);
            if (row >= players->players.count)
                row = players->players.count; // an empty row: a new player
            if (row >= DialogPlayerSelect::kRows)
                return false;
            clickSprite(list->nameButtons[size_t(row)].get());
            return true;
        };
        if (same) {
            push("the row of " + kPlayerName, [chooseRow] { return chooseRow(kPlayerName); });
        } else {
            push("the row of " + kSecondName, [chooseRow] { return chooseRow(kSecondName); });
            auto typed = std::make_shared<bool>(false);
            // The name entry is first given the name in use: it must be refused with
            // its notice (0 not typed yet, above 0 frames waited for the notice, -1 the
            // notice answered, -2 the field emptied again).
            auto taken = std::make_shared<int>(0);
            push("the second player made or chosen", [this, typed, taken] {
                if (Dialog* notice = readyDialog(liveScene(), "CTEXT_PLAYER_EXISTS")) {
                    sceneReached("the name in use refused");
                    clickIn(notice, "BUTTON_YES");
                    *taken = -1;
                    return false;
                }
                if (*taken > 0) {
                    if (++*taken <= 120)
                        return false;
                    fault("the name " + kPlayerName + ", in use, was not refused");
                    *taken = -1;
                }
                if (auto* entry = dynamic_cast<DialogNameInput*>(readyDialog(liveScene(), "DIALOG_NEWPLAYER"))) {
                    if (*taken == 0) {
                        kv::daybot::typeAndConfirm(window(), kPlayerName);
                        *taken = 1;
                        return false;
                    }
                    if (*taken == -1) {
                        if (entry->trimmedName().empty())
                            *taken = -2;
                        else
                            pressKey(kv::host::vk::Back);
                        return false;
                    }
                    kv::daybot::typeAndConfirm(window(), kSecondName);
                    if (!std::exchange(*typed, true))
                        ledger.newPlayer(kSecondName);
                    return false;
                }
                const KavrinPlayer* now = KavrinPlayer::current();
                if (!now || now->name != kSecondName)
                    return false;
                if (!*typed)
                    ledger.choosePlayer(kSecondName);
                return true;
            });
            push("the list closed", [this, before] {
                Scene* menu = liveScene();
                if (Dialog* list = readyDialog(menu, "DIALOG_PLAYERSELECT")) {
                    clickIn(list, "BUTTON_OK");
                    return false;
                }
                if (anyDialogShown(menu) || !sceneIs("SCENE_SELECTION"))
                    return false;
                checkNameLabel();
                // The player left behind was saved at the change.
                check("after the switch to " + kSecondName + ", " + kPlayerName + " on disk", *before, diskFacts(),
                      prefixOf(kPlayerName));
                return clickIn(menu, "BUTTON_CHANGENAME");
            });
            push("back to " + kPlayerName, [chooseRow] { return chooseRow(kPlayerName); });
        }
        push("chosen", [this] {
            const KavrinPlayer* now = KavrinPlayer::current();
            if (!now || now->name != kPlayerName)
                return false;
            Dialog* list = readyDialog(liveScene(), "DIALOG_PLAYERSELECT");
            if (!list || !clickIn(list, "BUTTON_OK"))
                return false;
            ledger.choosePlayer(kPlayerName);
            keepLedger();
            return true;
        });
        push("the menu again", [this, same, before] {
            Scene* menu = liveScene();
            if (!sceneIs("SCENE_SELECTION") || anyDialogShown(menu))
                return false;
            checkNameLabel();
            const std::string what = same ? "after choosing the same player again" : "after switching back";
            bool kept = check(what + ", the record", *before, memoryFacts(false), prefixOf(kPlayerName));
            const Facts disk = diskFacts();
            kept = check(what + ", on disk", *before, disk, prefixOf(kPlayerName)) && kept;
            kept = checkLedger(what, disk) && kept;
            // The upgrades in play are checked once the map shows again.
            pendingKept = kept;
            pendingSurvival = same ? "same player" : "switch";
            return true;
        });
    }

    void queueDayReplay(Day day)
    {
        // Straight from the map: the earlier day chosen there and played again.
        sceneReached("replay");
        queueDay(day, true);
    }

    void queueSetting(float volume)
    {
        toMenu();
        auto before = std::make_shared<Facts>();
        push("settings", [this, before] {
            doing = "changing a setting";
            if (!sceneIs("SCENE_SELECTION") || anyDialogShown(liveScene()))
                return false;
            *before = diskFacts();
            return clickIn(liveScene(), "BUTTON_SETTINGS");
        });
        push("the music volume", [this, volume] {
            Dialog* settings = readyDialog(liveScene(), "DIALOG_SETTINGS");
            if (!settings)
                return false;
            sceneReached("DIALOG_SETTINGS");
            auto* slider = dynamic_cast<Slider*>(settings->findComponent("SLIDER_MUSICVOL"));
            if (!slider)
                return false;
            const PointF a = slider->localToGlobal(slider->trackStart.x, slider->trackStart.y);
            const PointF b = slider->localToGlobal(slider->trackEnd.x, slider->trackEnd.y);
            kv::daybot::clickAt(window(), a.x + (b.x - a.x) * volume, (a.y + b.y) / 2);
            return true;
        });
        push("settings confirmed", [] {
            Dialog* settings = readyDialog(liveScene(), "DIALOG_SETTINGS");
            return settings && clickIn(settings, "BUTTON_OK");
        });
        push("settings closed", [this, before] {
            if (!sceneIs("SCENE_SELECTION") || anyDialogShown(liveScene()))
                return false;
            const Facts after = diskFacts();
            const auto changed = compare(*before, after);
            GameSettings* settings = SettingsManager::instance ? SettingsManager::instance->getSettings() : nullptr;
            bool kept = true;
            for (const Difference& d : changed)
                if (d.key.find("musicvolume") == std::string::npos) {
                    fault("the settings' OK changed " + d.key + " from " + d.expected + " to " + d.found);
                    kept = false;
                }
            if (settings) {
                const Facts stored = only(after, "setting.");
                bool found = false;
                for (const auto& [key, value] : stored)
                    if (key.find("musicvolume") != std::string::npos) {
                        found = true;
                        if (std::abs(std::atof(value.c_str()) - settings->getMusicVolume()) > 0.02)
                            fault("the stored music volume " + value + " is not the game's " +
                                  std::to_string(settings->getMusicVolume()));
                    }
                if (!found) {
                    fault("no music volume stored after the settings' OK");
                    kept = false;
                }
            }
            pendingKept = kept;
            pendingSurvival = "setting";
            expected = memoryFacts(false);
            return true;
        });
    }

    // --- the end of the campaign ------------------------------------------------------------

    void queueFinale()
    {
        doing = "in the trophy room and the high scores";
        toMenu();
        push("trophies", [] {
            if (!sceneIs("SCENE_SELECTION") || anyDialogShown(liveScene()))
                return false;
            return clickIn(liveScene(), "BUTTON_TROPHIES");
        });
        push("the trophy room", [this] {
            auto* room = dynamic_cast<SceneTrophy*>(liveScene());
            if (!room || !sceneIs("SCENE_TROPHY"))
                return false;
            sceneReached("SCENE_TROPHY");
            if (!room->interactive)
                return false;
            checkTrophies(room);
            return clickIn(room, "BUTTON_OK");
        });
        push("high scores", [] {
            if (!sceneIs("SCENE_SELECTION") || anyDialogShown(liveScene()))
                return false;
            return clickIn(liveScene(), "BUTTON_HIGHSCORES");
        });
        push("the high scores shown", [this] {
            auto* scores = dynamic_cast<DialogHighScore*>(readyDialog(liveScene(), "DIALOG_HIGHSCORES"));
            if (!scores)
                return false;
            sceneReached("DIALOG_HIGHSCORES");
            const KavrinPlayer* player = KavrinPlayer::current();
            bool shown = false;
            for (auto& row : scores->rowLabels)
                if (row[0] && row[2] && player && row[0]->getText() == player->name &&
                    row[2]->getText().find(std::to_string(player->totalEarned())) != std::string::npos)
                    shown = true;
            if (!shown && player)
                fault("the high scores show no row of " + player->name + " with " + std::to_string(player->totalEarned()));
            return clickIn(scores, "BUTTON_OK");
        });
        queueQuit(false);
    }

    // Every trophy shows as earned exactly when the player's artifacts (or the last
    // day won, for the twelfth) earn it.
    void checkTrophies(SceneTrophy* room)
    {
        const KavrinPlayer* player = KavrinPlayer::current();
        if (player && player->name == kPlayerName)
            ledger.trophiesShown(kPlayerName, trophiesEarned(ledger.totalArtifacts(kPlayerName)),
                                 ledger.dayWonBefore(kPlayerName, 7, 10));
        if (!player || !trophiesChecked.insert(std::to_string(player->totalArtifacts())).second)
            return;
        const int earnedCount = trophiesEarned(player->totalArtifacts());
        for (int n = 1; n <= 12; ++n) {
            KavrinTrophy* trophy = room->trophies[size_t(n - 1)].get();
            if (!trophy)
                continue;
            const bool earned = n <= 11 ? n <= earnedCount : player->level(7, 10).total > 0;
            const bool shown = trophy->getFrameIndex() >= 2;
            if (earned != shown)
                fault("trophy " + std::to_string(n) + (shown ? " shows as earned" : " shows as not earned") + " with " +
                      std::to_string(player->totalArtifacts()) + " artifacts");
        }
    }

    void finish(const std::string& how)
    {
        ending = true;
        journal("end " + how);
        endedLevel = nullptr;
        restoreRandom();
        Application::running = false;
    }

    Options options;
    Plan plan;
    std::deque<Step> steps;
    std::ofstream journalFile;
    Facts expected;
    std::string previousEnd;
    std::string doing;
    std::set<std::string> reachedHere;
    std::set<std::string> reportedStars;
    std::set<int> coveredDays;
    std::set<std::string> trophiesChecked;
    kvtools::GoodPlayer player;
    kv::daybot::TutorialPlayer tutorialPlayer;
    int popupPause = 0;
    decltype(KavrinPlayer::levels) levelsBefore{};
    decltype(KavrinPlayer::vignetteSeen) storiesBefore{};
    SmartPtr<SceneGame> endedLevel; // held: a new day's scene may take its place in memory
    Random* savedRandom = nullptr;
    size_t dayIndex = options.start;
    bool eventsDone = false;
    bool newPlayer = false;
    bool ending = false;
    int attempt = 0;
    int menuFrames = 0;
    int waited = 0;
    long frame = 0;
    std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
    std::string pendingSurvival; // told survived once the map shows the upgrades kept
    bool pendingKept = true;
    std::set<std::string> reportedUpgrades;
    Ledger ledger;                       // what the player did, carried between sessions
    std::set<std::string> reportedDifferences;
    std::optional<KillMoment> pendingKill; // a kill planned for the next day or story
    int killFrame = 0;
    int framesPlayed = 0;
    bool killAsked = false;
};

SmartPtr<Session> g_session;

iTask* makeSession()
{
    g_session->inner = kvtools::makeGameRenderTask();
    return g_session.get();
}

int runSession(const Options& options)
{
    std::shared_ptr<kv::gpu::RecordingDevice> device;
    kv::gpu::installRecordingLibrary(kv::gpu::RecordingOptions{}, &device);
    kvtools::StrictNames strict;
    kv::host::ManualClock clock;
    g_session = new Session(options);
    g_session->recorded = &device;
    g_session->begin();
    kvtools::runGame(clock, {kvtools::builtDataFolder().string()}, &makeSession);
    kv::gpu::setLibraryLoader({});
    const bool stuck = g_session->stuck;
    const int faults = g_session->faults;
    g_session = nullptr;
    if (const size_t missing = strict.missingCount())
        std::cerr << missing << " names missing from the data set\n";
    return stuck ? 2 : faults > 0 ? 1 : 0;
}


// --- the conductor: one child process per session ------------------------------------------

struct Tally {
    std::vector<std::string> won;
    std::vector<std::string> lost;
    std::vector<std::string> scenes;
    std::vector<std::string> faults;
    std::vector<std::string> notes;
    std::map<std::string, int> survived;
    std::map<std::string, int> killedAt;
    std::string next;
    std::string end;
};

void readJournal(const fs::path& file, std::streamoff from, Tally& tally)
{
    std::ifstream in(file);
    in.seekg(from);
    std::string line;
    tally.next.clear();
    tally.end.clear();
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        const std::string kind = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (kind == "won")
            tally.won.push_back(rest.substr(0, rest.find(' ')));
        else if (kind == "lost")
            tally.lost.push_back(rest.substr(0, rest.find(' ')));
        else if (kind == "scene" && std::find(tally.scenes.begin(), tally.scenes.end(), rest) == tally.scenes.end())
            tally.scenes.push_back(rest);
        else if (kind == "fault")
            tally.faults.push_back(rest);
        else if (kind == "survived")
            ++tally.survived[rest];
        else if (kind == "unsaved")
            tally.notes.push_back(line);
        else if (kind == "killed")
            ++tally.killedAt[rest];
        else if (kind == "next")
            tally.next = rest;
        else if (kind == "end")
            tally.end = rest;
    }
}

// Runs one session as a child process; its output is passed on, and when it asks to
// be killed it is, with SIGKILL. The child's wait status.
int runChild(const std::string& exe, const Options& o, size_t start, int number, bool verify, bool& killed)
{
    std::vector<std::string> args = {exe, "--session", "--seed", std::to_string(o.seed), "--each",
                                      std::to_string(o.each), "--work", o.work, "--start", std::to_string(start),
                                      "--number", std::to_string(number)};
    if (o.shortRun)
        args.push_back("--short");
    if (verify)
        args.push_back("--verify");
    int out[2];
    if (pipe(out) != 0)
        return -1;
    std::cout.flush();
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        close(out[1]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    killed = false;
    if (FILE* in = fdopen(out[0], "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, in)) {
            const std::string line(buffer);
            if (line.rfind("KILL ME", 0) == 0) {
                kill(pid, SIGKILL);
                killed = true;
                continue;
            }
            std::cout << "  " << line << std::flush;
        }
        std::fclose(in);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

int conduct(Options o, const std::string& exe)
{
    const auto started = std::chrono::steady_clock::now();
    if (o.work.empty()) {
        char folder[] = "/tmp/kv_campaign.XXXXXX";
        if (!mkdtemp(folder)) {
            std::cerr << "no scratch folder\n";
            return 2;
        }
        o.work = folder;
    }
    fs::create_directories(o.work);
    const fs::path journalFile = fs::path(o.work) / "journal";
    fs::remove(journalFile);
    fs::remove(fs::path(o.work) / "expected.facts");
    const Plan plan = planOf(o);
    std::map<std::string, int> planned;
    for (const auto& [k, events] : plan.after)
        for (Event e : events)
            ++planned[eventName(e)];
    // The last session quits too (after the finale), unless the plan kills it.
    if (plan.after.empty() || plan.after.rbegin()->first + 1 < plan.days.size() ||
        plan.after.rbegin()->second.back() != Event::Kill)
        ++planned["restart"];
    Tally tally;
    std::vector<std::string> sessionFaults;
    size_t start = 0;
    int number = 0;
    int failedInARow = 0;
    bool verify = false;
    while (true) {
        ++number;
        std::streamoff from = 0;
        if (fs::exists(journalFile))
            from = std::streamoff(fs::file_size(journalFile));
        std::cout << "session " << number << (verify ? " (the last start, checks only)" : "") << " from "
                  << (start < plan.days.size() ? plan.days[start].name() : std::string("the end")) << std::endl;
        bool killed = false;
        const int status = runChild(exe, o, start, number, verify, killed);
        readJournal(journalFile, from, tally);
        const std::string end = tally.end;
        // 0 and 1 are the session's own verdicts; anything else (a sanitizer's report at
        // the exit, say) is a fault of its own.
        if (WIFEXITED(status) && WEXITSTATUS(status) > 1 && !end.empty() && end != "stuck")
            sessionFaults.push_back("session " + std::to_string(number) + " ended with status " +
                                    std::to_string(WEXITSTATUS(status)) + " after it finished (seed " +
                                    std::to_string(o.seed) + ")");
        if (end == "kill" && !(killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
            sessionFaults.push_back("session " + std::to_string(number) + ": asked to be killed, but it ended otherwise");
        if (end.empty() || end == "stuck" || (WIFSIGNALED(status) && !killed)) {
            sessionFaults.push_back("session " + std::to_string(number) + " ended without finishing (" +
                                    (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                         : "status " + std::to_string(WEXITSTATUS(status))) +
                                    (end.empty() ? "" : ", " + end) + ") (seed " + std::to_string(o.seed) + ")");
            if (++failedInARow >= 2)
                break;
            // Started again after the last day won, checked against the files as they are.
            fs::remove(fs::path(o.work) / "expected.facts");
            start = tally.next.empty() ? start : size_t(std::stoul(tally.next));
            verify = start >= plan.days.size();
            continue;
        }
        failedInARow = 0;
        if (end == "done" || verify)
            break;
        start = tally.next.empty() ? start : size_t(std::stoul(tally.next));
        verify = start >= plan.days.size();
    }

    // The summary.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    std::set<std::string> wonDays(tally.won.begin(), tally.won.end());
    std::vector<std::string> notWon;
    for (const Day& d : plan.days)
        if (!wonDays.count(d.name()))
            notWon.push_back(d.name());
    std::cout << "\ncampaign, seed " << o.seed << (o.shortRun ? " (short)" : "") << ": " << (plan.days.size() - notWon.size())
              << " of " << plan.days.size() << " days won";
    if (!tally.lost.empty())
        std::cout << ", " << tally.lost.size() << " days lost and tried again";
    std::cout << "; " << number << " sessions, " << seconds << " s\n";
    for (const std::string& day : notWon)
        std::cout << "  not won: " << day << "\n";
    std::cout << "survived:";
    // A planned event that did not happen, or did not come through whole, is a fault.
    std::vector<std::string> eventFaults;
    for (const auto& [kind, count] : planned) {
        std::cout << " " << kind << " " << tally.survived[kind] << "/" << count << ";";
        if (tally.survived[kind] != count)
            eventFaults.push_back(std::to_string(count) + " " + kind + " planned, " +
                                  std::to_string(tally.survived[kind]) + " happened and were survived (seed " +
                                  std::to_string(o.seed) + ")");
    }
    std::cout << "\nkilled:";
    for (const auto& [moment, count] : tally.killedAt)
        std::cout << " " << moment << " " << count << ";";
    std::cout << "\nscenes reached:";
    for (const std::string& s : tally.scenes)
        std::cout << " " << s << ";";
    std::vector<std::string> missing;
    for (const std::string& s : expectedScenes(plan))
        if (std::find(tally.scenes.begin(), tally.scenes.end(), s) == tally.scenes.end())
            missing.push_back(s);
    std::cout << "\nexpected scenes not reached:" << (missing.empty() ? " none" : "");
    for (const std::string& s : missing)
        std::cout << " " << s << ";";
    std::cout << "\n";
    for (const std::string& note : tally.notes)
        std::cout << "note: " << note << "\n";
    const size_t faultCount =
        tally.faults.size() + sessionFaults.size() + missing.size() + notWon.size() + eventFaults.size();
    std::cout << faultCount << " faults\n";
    for (const std::string& f : sessionFaults)
        std::cout << "FAULT " << f << "\n";
    for (const std::string& f : tally.faults)
        std::cout << "FAULT " << f << "\n";
    for (const std::string& s : missing)
        std::cout << "FAULT the scene " << s << " was never reached (seed " << o.seed << ")\n";
    for (const std::string& d : notWon)
        std::cout << "FAULT " << d << " was not won (seed " << o.seed << ")\n";
    for (const std::string& e : eventFaults)
        std::cout << "FAULT " << e << "\n";
    return faultCount == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool session = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc)
            options.seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--short")
            options.shortRun = true;
        else if (arg == "--each" && i + 1 < argc)
            options.each = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--work" && i + 1 < argc)
            options.work = argv[++i];
        else if (arg == "--session")
            session = true;
        else if (arg == "--start" && i + 1 < argc)
            options.start = size_t(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--number" && i + 1 < argc)
            options.session = std::atoi(argv[++i]);
        else if (arg == "--verify")
            options.verify = true;
        else {
            std::cerr << "usage: kv_campaign [--seed S] [--short] [--each N] [--work DIR]\n";
            return 2;
        }
    }
    if (session)
        return runSession(options);
    return conduct(options, fs::read_symlink("/proc/self/exe").string());
}
