// Day bot: plays whole days of the game as a good player would and writes what each
// day gave: won or lost, the funds against the day's goal and expert marks, the time
// used of the day's clock, the artifacts found and the thief's deeds. It runs the
// real application from the built data folder, headless on a manual clock in 20 ms
// frames, on the recording graphics device (nothing is rasterised; the bot reads the
// game's objects, not pixels). Every action is mouse input pushed through the game
// window at the objects' screen places: workers dragged to holes, items and holes
// clicked for the carrier and the surveyor, the thief clicked, the cards turned.
//
//   kv_daybot [--seeds N] [--first-seed S] [--check] [--random | --human] [--draw-every N] [--pictures DIR]
//             [--time-up-break none|pause|menu|focus] [LEVELw_d ...]
//   (default: every day of every country, three seeds each)
//
// Each day starts from a fresh profile state: the days before it won, the tutorial
// off, no upgrades from earlier days (the day's own upgrade choice takes the first
// offer), so a measured day is never easier than a real player's. --check makes
// the exit status 1 when a day is lost or ends under its goal. --pictures draws on
// the real device and saves a picture of the day every 20 s of play.
//
// --human plays at a good human's pace instead of at once (HumanPace.h): each thing
// answered 0.4 to 1 s after it shows, one click a second at most, now and then a
// click a few pixels off its aim (the game takes it where it lands); the last column
// counts those.
//
// --random plays as a careless player instead (CarelessPlayer: clicks at anything at
// any time, mixed with spells of good play) and checks the day's rules every frame
// (DayChecks.h); a broken rule is told on the error stream with the day, the seed and
// the frame, the day's row reads BROKE, and the exit status is 1. A day that no
// longer moves on after its clock ran out counts as broken and is given up.
//
// --time-up-break holds the game for 3 s at the moment the day's clock runs out
// (TimeUpBreak.h): the pause key, the in-game menu or the focus lost ("none": no
// break, the same checks), from 3 frames
// before to 3 after the clock's end by the seed (the clock is moved on to 2 s before
// its end after 10 to 40 s of play, so the time runs out on a busy camp). A camp that
// moves on while held, or a figure, balloon, puff, whistle, pop-up or warning left
// over at the day's end, is told like a broken rule.
//
// Sections (grep "// --- "): the player (good play), the careless player, the runs
// (the bot task: loading, each day's start, play and checks, the trace), main.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/MissingNames.h"
#include "framework/core/Rand.h"
#include "framework/files/DataManager.h"
#include "framework/gui/Button.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/TaskManager.h"
#include "framework/platform/iTask.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/WorldTables.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/Lucy.h"
#include "game/shell/DialogMiniGame.h"
#include "game/shell/KavrinMain.h"
#include "host/Clock.h"
#include "host/DebugOutput.h"
#include "host/Keyboard.h"
#include "host/gpu/RecordingDevice.h"
#include "tools/common/GameRun.h"
#include "tools/common/GoodPlayer.h"
#include "tools/common/ScreenShot.h"
#include "tools/common/StrictNames.h"
#include "tools/daybot/DayChecks.h"
#include "tools/daybot/DayPlayer.h"
#include "tools/daybot/HumanPace.h"
#include "tools/daybot/TimeUpBreak.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;
using namespace kv::daybot;

constexpr int kFrameMs = 20;

kv::host::Window& window() { return kvtools::goodplay::window(); }

using kvtools::liveScene;

// --- the careless player -----------------------------------------------------------------

// A player who clicks at anything at any time, seeded: characters, holes, items, the
// bin, the thief, bare ground, the HUD's buttons and every part of a shown dialog,
// also while it fades; single and double clicks, drags that end anywhere, the pause
// key, the window losing and regaining the focus, a minimise. Spells of that
// alternate with spells of the good player's sensible play (which also closes what
// the clicks opened), so that a day still ends; whether it is won does not matter.
// The one thing it never does is leave the day through the stop question.
class CarelessPlayer {
public:
    void reset(unsigned seed, int world, int dayNumber)
    {
        *this = CarelessPlayer();
        rng.seed(seed * 1000003u + unsigned(world * 100 + dayNumber));
        startSpell();
    }

    // The last careless actions, oldest first, each with its frame of the day.
    [[nodiscard]] std::string recentActions() const
    {
        std::string out;
        for (const std::string& action : recent)
            out += (out.empty() ? "" : ", ") + action;
        return out;
    }

    void act(SceneGame* day)
    {
        kv::host::Window& w = window();
        ++frame;
        if (focusBack > 0 && --focusBack == 0) {
            pushEvent(w, kv::host::EventType::FocusGained);
            note("focus back");
        }
        if (dragLeft > 0) {
            --dragLeft;
            const float t = dragLeft == 0 ? 1.0f : 0.5f;
            const PointF p{dragFrom.x + (dragTo.x - dragFrom.x) * t, dragFrom.y + (dragTo.y - dragFrom.y) * t};
            if (dragLeft == 0)
                releaseAt(w, p.x, p.y);
            else
                pushMouse(w, kv::host::EventType::MouseMove, p.x, p.y);
            return;
        }
        if (--spellLeft <= 0) {
            startSpell();
            note(sensible ? "sensible play" : "careless play");
        }
        if (sensible) {
            good.act(day);
            return;
        }
        if (--wait > 0)
            return;
        // Mostly a click every half second or so, now and then a quick burst.
        wait = chance(0.15) ? between(1, 3) : between(4, 50);
        carelessAction(day);
    }

private:
    void startSpell()
    {
        sensible = !sensible;
        spellLeft = sensible ? between(150, 1500) : between(100, 700);
    }

    void carelessAction(SceneGame* day)
    {
        kv::host::Window& w = window();
        const int roll = between(0, 99);
        if (roll < 2) {
            pressPauseKey(w);
            note("pause key");
            return;
        }
        if (roll < 4) {
            // Away to another window and back later; a full-screen window minimises on
            // the way out, and returns restored.
            pushEvent(w, kv::host::EventType::FocusLost);
            pushEvent(w, kv::host::EventType::Restored);
            focusBack = between(1, 150);
            note("focus lost");
            return;
        }
        if (roll < 5) {
            pushEvent(w, kv::host::EventType::Minimised);
            pushEvent(w, kv::host::EventType::Restored);
            note("minimised and restored");
            return;
        }
        if (roll < 6) {
            pushKey(w, kv::host::vk::Escape, true);
            pushKey(w, kv::host::vk::Escape, false);
            note("escape");
            return;
        }
        std::string what;
        const PointF at = safeTarget(day, what);
        if (roll < 18) {
            // A drag: pressed here, moved, let go on another target a few frames on.
            dragFrom = at;
            std::string to;
            dragTo = safeTarget(day, to);
            dragLeft = between(1, 20);
            pressAt(w, at.x, at.y);
            note("drag from " + what + " to " + to);
            return;
        }
        clickAt(w, at.x, at.y);
        if (roll < 26) {
            kv::host::Event twice;
            twice.type = kv::host::EventType::MouseDown;
            twice.button = kv::host::MouseButton::Left;
            twice.doubleClick = true;
            twice.x = at.x;
            twice.y = at.y;
            w.pushEvent(twice);
            pushMouse(w, kv::host::EventType::MouseUp, at.x, at.y);
            what = "double click on " + what;
        } else {
            what = "click on " + what;
        }
        note(what);
    }

    void note(const std::string& action)
    {
        recent.push_back(std::to_string(frame) + " " + action);
        if (recent.size() > 10)
            recent.erase(recent.begin());
    }

    // anyTarget, but never on the stop question's yes, which may lie over anything.
    PointF safeTarget(SceneGame* day, std::string& what)
    {
        // The question is the card game's own while a won day's cards are out.
        const std::string stop = day->stopQuestion();
        Dialog* question = day->isDialogShown(stop) ? day->getDialog(stop) : nullptr;
        Sprite* yes = question ? question->findComponent("BUTTON_YES") : nullptr;
        for (;;) {
            const PointF p = anyTarget(day, what);
            if (!yes)
                return p;
            const auto corner = yes->localToGlobal(0, 0);
            if (p.x < corner.x - 2 || p.y < corner.y - 2 || p.x > corner.x + yes->getWidth() + 2 ||
                p.y > corner.y + yes->getHeight() + 2)
                return p;
        }
    }

    // A point on something the screen shows now, or on bare ground.
    PointF anyTarget(SceneGame* day, std::string& what)
    {
        std::vector<std::pair<PointF, std::string>> dialogParts;
        for (const auto& [name, dialog] : day->dialogCache) {
            if (!dialog || !day->isDialogShown(name) || !dialog->componentContainer)
                continue;
            for (GameNode* part = dialog->componentContainer->firstChild; part; part = part->nextSibling) {
                // The stop question's yes would leave the day.
                if (name == day->stopQuestion() && part->name == "BUTTON_YES")
                    continue;
                const std::string shown = readyDialog(day, name) ? "" : " (fading)";
                if (auto* sprite = dynamic_cast<Sprite*>(part); sprite && sprite->visible)
                    dialogParts.push_back({centreOf(sprite), name + shown + " " + part->name});
                for (GameNode* inner = part->firstChild; inner; inner = inner->nextSibling)
                    if (auto* sprite = dynamic_cast<Sprite*>(inner); sprite && sprite->visible)
                        dialogParts.push_back({centreOf(sprite), name + shown + " " + part->name + "'s part"});
            }
        }
        if (!dialogParts.empty() && chance(0.6)) {
            const auto& [p, name] = dialogParts[size_t(between(0, int(dialogParts.size()) - 1))];
            what = name;
            return p;
        }
        std::vector<std::pair<PointF, std::string>> camp;
        for (KavrinWorker* worker : day->workers)
            camp.push_back({centreOf(worker), workerLabel(day, worker)});
        for (int n = 1; n <= 8; ++n)
            if (KavrinHole* hole = day->getHole(n, false)) {
                camp.push_back({holePoint(hole), "h" + std::to_string(n)});
                camp.push_back({holePoint(hole), "h" + std::to_string(n)});
            }
        for (const char* table : {"TABLE_HANNAH", "TABLE_COOKIE"})
            for (KavrinItem* item : tableItems(day, table))
                camp.push_back({centreOf(item), item->name});
        for (const char* name : {"ITEM_BIN_COOKIE", "BUTTON_MENU"})
            if (Sprite* found = day->findComponent(name))
                camp.push_back({centreOf(found), name});
        if (day->hourglassButton)
            camp.push_back({centreOf(day->hourglassButton), "the hourglass"});
        if (day->hannah)
            camp.push_back({centreOf(day->hannah), "Hannah"});
        if (day->lucy)
            camp.push_back({centreOf(day->lucy), "Lucy"});
        if (day->hasGneaugood && day->gneaugood && day->gneaugood->visible)
            for (int k = 0; k < 4; ++k)
                camp.push_back({centreOf(day->gneaugood), "the thief"});
        // Now and then anything else the camp shows: the tables themselves, the HUD's
        // labels and meters, the clock, balloons, the shadows.
        if (chance(0.2))
            for (GameNode* node = day->firstChild; node; node = node->nextSibling)
                for (GameNode* part = node; part; part = part == node ? node->firstChild : part->nextSibling) {
                    auto* sprite = dynamic_cast<Sprite*>(part);
                    if (sprite && sprite->visible && !dynamic_cast<Dialog*>(sprite) && sprite->getWidth() > 0)
                        camp.push_back({centreOf(sprite), part->name.empty() ? "a nameless sprite" : part->name});
                }
        if (camp.empty() || chance(0.12)) {
            const PointF p{float(between(0, 799)), float(between(0, 599))};
            what = "the ground at " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
            return p;
        }
        const auto& [p, name] = camp[size_t(between(0, int(camp.size()) - 1))];
        what = name;
        // Not always the middle of it.
        return {p.x + float(between(-6, 6)), p.y + float(between(-6, 6))};
    }

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p; }

    std::mt19937 rng;
    kvtools::GoodPlayer good;
    bool sensible = true;
    int spellLeft = 0;
    int wait = 0;
    int focusBack = 0;
    int dragLeft = 0;
    PointF dragFrom{0, 0};
    PointF dragTo{0, 0};
    int frame = 0;
    std::vector<std::string> recent;
};

// --- the runs -------------------------------------------------------------------------

struct Result {
    std::string level;
    unsigned seed = 0;
    bool finished = false; // every hole finished
    bool ended = false;    // the day-end dialog came
    bool left = false;     // the day was left before its end
    int funds = 0;
    int goal = 0;
    int expert = 0;
    int usedMs = 0;
    int limitMs = 0;
    int artifacts = 0;
    int deeds = 0;
    int bonks = 0;
    int broken = 0; // rules the day broke (the careless player's checks)
    int missed = 0; // the human-paced player's clicks that landed off their aim
    [[nodiscard]] bool won() const { return ended && finished && funds >= goal; }
};

struct Options {
    std::vector<std::string> levels;
    std::vector<unsigned> seeds;
    bool check = false;
    bool careless = false;
    bool human = false;
    std::string pictures;
    TimeUpBreak::Kind timeUpBreak = TimeUpBreak::Kind::None;
};

void printRow(const Result& r)
{
    std::printf("%-10s %6u  %-4s %6d %6d %6d  %5.0f%%  %4d/%4d s  %2d  %d/%d  %d\n", r.level.c_str(), r.seed,
                r.left ? "LEFT" : !r.ended ? "STUCK" : r.broken > 0 ? "BROKE" : r.won() ? "won" : "lost", r.funds, r.goal, r.expert,
                r.expert > 0 ? 100.0 * r.funds / r.expert : 0.0, (r.usedMs + 500) / 1000, (r.limitMs + 500) / 1000,
                r.artifacts, r.deeds, r.bonks, r.missed);
    std::fflush(stdout);
}

class Bot : public iTask {
public:
    explicit Bot(Options o) : options(std::move(o))
    {
        for (const std::string& level : options.levels)
            for (unsigned seed : options.seeds)
                runs.push_back({level, seed});
    }

    void update(int elapsedMs) override
    {
        if (inner && (drawEvery <= 1 || frame % drawEvery == 0))
            inner->update(elapsedMs);
        ++frame;
        if (auto* device = recorded ? recorded->get() : nullptr)
            device->clearLog();
        if (TaskManager::instance)
            TaskManager::instance->period = kFrameMs;
        switch (phase) {
        case Phase::Boot: boot(); break;
        case Phase::Menu:
            if (++waited > 10 && liveScene() && liveScene()->name == "SCENE_SELECTION" &&
                !liveScene()->isDialogShown("DIALOG_NEWPLAYER"))
                startNext();
            break;
        case Phase::Entering: enter(); break;
        case Phase::Playing: play(); break;
        case Phase::Done: break;
        }
        // Loading runs on its own thread in wall time, however fast the frames go:
        // until the menu the patience is wall time; the menu and a day's entry (whose
        // sections load then) run out only when both their frames and a wall time
        // have gone by, so a busy machine only makes the run slower.
        ++waited;
        const auto now = std::chrono::steady_clock::now();
        const bool outOfPatience =
            phase == Phase::Boot ? now - started > kLoadPatience
                                 : phase != Phase::Done && phase != Phase::Playing && waited > kPatienceFrames &&
                                       now - lastMove > kStepPatience;
        if (outOfPatience) {
            std::cerr << "stuck in phase " << int(phase) << "\n";
            restoreRandom();
            failed = true;
            Application::running = false;
            phase = Phase::Done;
        }
    }

    SmartPtr<iTask> inner;
    std::shared_ptr<kv::gpu::RecordingDevice>* recorded = nullptr;
    int drawEvery = 1;
    std::vector<Result> results;
    bool failed = false;

private:
    enum class Phase { Boot, Menu, Entering, Playing, Done };
    static constexpr int kPatienceFrames = 60 * 50 * 15; // a quarter of an hour of game time
    static constexpr std::chrono::seconds kLoadPatience{600};
    static constexpr std::chrono::seconds kStepPatience{300};
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastMove = started;

    // The run moved on to its next phase: the wait starts again.
    void movedOn()
    {
        waited = 0;
        lastMove = std::chrono::steady_clock::now();
    }

    void boot()
    {
        Scene* scene = liveScene();
        if (!scene || scene->name != "SCENE_SELECTION")
            return;
        // A home that already has a player goes straight to the menu.
        if (!readyDialog(scene, "DIALOG_NEWPLAYER")) {
            if (++menuFrames > 100) {
                phase = Phase::Menu;
                movedOn();
            }
            return;
        }
        typeAndConfirm(window(), "Bot");
        phase = Phase::Menu;
        movedOn();
    }

    // The profile as a player who won every earlier day, then the day built the way
    // the map builds it, on its own seed.
    void startNext()
    {
        if (next >= runs.size()) {
            restoreRandom();
            phase = Phase::Done;
            Application::running = false;
            return;
        }
        const auto& [level, seed] = runs[next];
        int world = 0;
        int dayNumber = 0;
        if (!parseLevelName(level, world, dayNumber)) {
            std::cerr << "not a level name: " << level << "\n";
            ++next;
            return;
        }
        if (KavrinPlayer* profile = KavrinPlayer::current()) {
            for (int w = 1; w <= world; ++w)
                for (int d = 1; d <= (w < world ? daysInWorld(w) : dayNumber); ++d) {
                    const bool today = w == world && d == dayNumber;
                    profile->levels[size_t(w - 1)][size_t(d - 1)] = {today ? 0 : 150, 10000, today ? 0 : 1};
                }
            profile->tutorialAsked = true;
            profile->tutorialOn = false;
            profile->tutorialSeen.fill(true);
        }
        KVUpgradeHandler::get().clearAchieved();
        random = new Random(seed, unsigned(world * 100 + dayNumber));
        // The generator's slot keeps its own reference: the application releases what
        // the slot holds at shutdown, also when a signal ends the run in mid-day.
        if (!savedRandom)
            savedRandom = Random::instance;
        else if (Random::instance)
            Random::instance->release();
        Random::instance = random.get();
        random->addRef();
        currentWorld = world;
        currentDay = dayNumber;
        queueDaySections(world);
        ResourceManager::instance->waitForSections();
        previous = liveScene();
        const SmartPtr<BaseObject> built(DataManager::instance->createFromBlueprint(level));
        if (!built || !built->isKindOf(kv::types::SceneGame)) {
            std::cerr << "no level " << level << "\n";
            failed = true;
            ++next;
            return;
        }
        day = static_cast<SceneGame*>(built.get());
        SceneManager::instance->addScene(level, day.get());
        switchToScene(level);
        if (options.human)
            player.resetHuman(seed * 1000003u + unsigned(world * 100 + dayNumber));
        else
            player.reset();
        careless.reset(seed, world, dayNumber);
        // Seeds 1 to 7 take the break 3 frames before to 3 frames after the clock's
        // end; the clock jumps after 10 to 40 s of play.
        timeUpBreak.reset(options.timeUpBreak, int((seed + 6) % 7) - 3, 10000 + int(seed * 7919 % 31) * 1000);
        watch.reset();
        reported.clear();
        wasPaused = false;
        dayFrame = 0;
        current = Result{level, seed};
        clockSeen = false;
        phase = Phase::Entering;
        movedOn();
    }

    void enter()
    {
        if (liveScene() != day.get())
            return;
        kvtools::letGoOfScene(previous, day.get());
        phase = Phase::Playing;
        movedOn();
        playFrame = 0;
    }

    void play()
    {
        SceneGame* level = day.get();
        ++dayFrame;
        int elapsed = 0;
        int limit = 0;
        if (level->state >= LevelSite::StatePlaying && level->state <= LevelSite::StateAllHolesFinished &&
            level->readClock(elapsed, limit)) {
            if (!clockSeen || level->state == LevelSite::StatePlaying) {
                current.usedMs = elapsed;
                current.limitMs = limit;
            }
            clockSeen = true;
        }
        if (level->hasGneaugood && level->gneaugood) {
            current.deeds = level->gneaugood->deedsToday;
            current.bonks = level->gneaugood->bonkCount;
        }
        if (level->state >= LevelSite::StatePlaying && level->state <= LevelSite::StateAllHolesFinished)
            current.finished = level->allHolesFinished();
        if (!options.pictures.empty() && level->state == LevelSite::StatePlaying && ++playFrame % 1000 == 1)
            savePicture();
        // With a break at the clock's end: the first 8 s of the day's end, 5 pictures a second.
        if (const int endFrame = timeUpBreak.framesIntoDayEnd();
            !options.pictures.empty() && endFrame >= 0 && endFrame < 400 && endFrame % 10 == 0)
            savePicture("_end" + std::to_string(endFrame / 10));
        if (readyDialog(level, "DIALOG_STAGEEND")) {
            std::vector<std::string> leftovers;
            timeUpBreak.atDayEnd(level, leftovers);
            tellBreakFaults(leftovers);
            current.ended = true;
            current.funds = level->funds;
            current.goal = level->goal;
            current.expert = level->expertMark;
            current.artifacts = level->artifactsFoundToday;
            current.missed = player.missedClicks();
            results.push_back(current);
            printRow(current);
            ++next;
            startNext();
            return;
        }
        // The careless player never answers yes to the stop question: a day left
        // otherwise is a click the game took for one.
        if (options.careless && (level->suspended || liveScene() != level)) {
            std::cerr << current.level << " seed " << current.seed << " frame " << dayFrame
                      << ": the day was left; " << describeCrew(level)
                      << "; the last careless actions: " << careless.recentActions() << "\n";
            failed = true;
            current.left = true;
            results.push_back(current);
            printRow(current);
            ++next;
            startNext();
            return;
        }
        if (options.careless && !watchRules(level)) {
            results.push_back(current);
            printRow(current);
            ++next;
            startNext();
            return;
        }
        // Twelve minutes of game time without the day's end (the careless player's
        // pauses stop the clock: half an hour): stuck.
        if (waited > 50 * 60 * (options.careless ? 30 : 12)) {
            std::cerr << current.level << " seed " << current.seed << " frame " << dayFrame
                      << ": no day end within the frames it may take; " << describeCrew(level) << "\n";
            // The good player's run tells it by its row; the careless player's fails.
            failed = failed || options.careless;
            results.push_back(current);
            printRow(current);
            ++next;
            startNext();
            return;
        }
        if (trace && (waited % 250 == 0 || (traceFrom > 0 && dayFrame >= traceFrom)))
            traceLine(level);
        std::vector<std::string> breakFaults;
        const bool held = timeUpBreak.step(level, window(), kFrameMs, breakFaults);
        tellBreakFaults(breakFaults);
        if (held)
            return;
        if (options.careless)
            careless.act(level);
        else
            player.act(level);
    }

    // What the break at the clock's end found: told with the day, the seed and the
    // frame; the day's row reads BROKE.
    void tellBreakFaults(const std::vector<std::string>& faults)
    {
        for (const std::string& what : faults) {
            ++current.broken;
            failed = true;
            std::cerr << current.level << " seed " << current.seed << " frame " << dayFrame << ": " << what << "\n";
        }
    }

    // The rules of the day, once a frame; a broken one is told with the day, the seed
    // and the frame, each kind of rule once a day. False when the day stalled and is
    // given up.
    bool watchRules(SceneGame* level)
    {
        // What led to the day's last pause, kept for a day that then stands still.
        if (level->paused && !wasPaused)
            pauseStory = "paused at frame " + std::to_string(dayFrame) + " after " + careless.recentActions();
        wasPaused = level->paused;
        bool stalled = false;
        for (const auto& [kind, what] : watch.check(level)) {
            ++current.broken;
            failed = true;
            stalled = stalled || kind == "stall";
            if (reported.insert(kind).second)
                std::cerr << current.level << " seed " << current.seed << " frame " << dayFrame << ": " << what
                          << "; " << describeCrew(level) << "; the last careless actions: " << careless.recentActions()
                          << (level->paused ? "; " + pauseStory : "") << "\n";
        }
        return !stalled;
    }

    // DAYBOT_TRACE=1: a line every five seconds of play, where a day stands;
    // DAYBOT_TRACE_FROM=<frame>: also every frame of a day from that frame on (the
    // frame a broken rule names), with the whole crew and the careless actions.
    void traceLine(SceneGame* level)
    {
        std::string line = current.level + " t=" + std::to_string(waited / 50) + " state " +
                           std::to_string(level->state) + " funds " + std::to_string(level->funds);
        for (int n = 1; n <= 8; ++n)
            if (KavrinHole* hole = level->getHole(n, false))
                line += " h" + std::to_string(n) + ":" + std::to_string(hole->holeState) + "/" +
                        std::to_string(hole->stepIndex) + "/" + std::to_string(hole->sequenceLength) + "/r" +
                        std::to_string(hole->currentRequest()) + "/w" + std::to_string(hole->workerCount());
        if (level->lucy)
            line += " lucy " + std::to_string(level->lucy->activity);
        const auto holeNumber = [level](const ClickObject* object) { return kv::daybot::holeNumber(level, object); };
        if (level->lucy)
            line += " at h" + std::to_string(holeNumber(level->lucy->currentHole.get())) + " wants " +
                    std::to_string(level->lucy->wantedRequests[0]) + "," + std::to_string(level->lucy->wantedRequests[1]);
        if (Hannah* hannah = level->hannah) {
            line += " hannah s" + std::to_string(hannah->state) + " m" + std::to_string(hannah->getMode()) + " to h" +
                    std::to_string(holeNumber(hannah->currentTarget.get())) + " holds";
            for (const auto& item : hannah->carriedItems)
                if (item)
                    line += " " + item->name;
            line += " queue " + std::to_string(hannah->taskQueue.size());
        }
        for (const auto& [name, dialog] : level->dialogCache)
            if (level->isDialogShown(name))
                line += " [" + name + (readyDialog(level, name) ? "" : " fading") + "]";
        if (auto* cards = dynamic_cast<DialogMiniGame*>(readyDialog(level, "DIALOG_MINIGAME_" + std::to_string(level->world))))
            line += " cards mode " + std::to_string(cards->mode) + " tries " + std::to_string(cards->triesLeft) +
                    " turned " + std::to_string(cards->shownPicks) + (cards->animating ? " animating" : "") +
                    " removed " + std::to_string(cards->countRemovedCards());
        if (traceFrom > 0 && dayFrame >= traceFrom)
            line += "\n  frame " + std::to_string(dayFrame) + ": " + describeCrew(level) +
                    (options.careless ? "\n  careless: " + careless.recentActions() : "");
        std::cerr << line << "\n";
    }

    void savePicture(const std::string& suffix = {})
    {
        std::string name = current.level + "_s" + std::to_string(current.seed) + "_" +
                           std::to_string(playFrame / 50) + "s" + suffix;
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const std::string file = (fs::path(options.pictures) / (name + ".png")).string();
        if (kvtools::saveScreen(inner.get(), file))
            std::cout << file << "\n";
    }

    Options options;
    std::vector<std::pair<std::string, unsigned>> runs;
    size_t next = 0;
    Phase phase = Phase::Boot;
    int waited = 0;
    int menuFrames = 0;
    long frame = 0;
    int playFrame = 0;
    SmartPtr<SceneGame> day;
    SmartPtr<Scene> previous;
    SmartPtr<Random> random;
    Random* savedRandom = nullptr;
    kvtools::GoodPlayer player;
    CarelessPlayer careless;
    TimeUpBreak timeUpBreak;
    DayWatch watch;
    std::set<std::string> reported; // kinds of rule the day broke, told once each
    int dayFrame = 0;
    bool wasPaused = false;
    std::string pauseStory;
    Result current;
    bool clockSeen = false;
    const int traceFrom = std::getenv("DAYBOT_TRACE_FROM") ? std::atoi(std::getenv("DAYBOT_TRACE_FROM")) : 0;
    const bool trace = std::getenv("DAYBOT_TRACE") != nullptr || traceFrom > 0;

public:
    ~Bot() override
    {
        // After a shutdown in mid-day the application released the day's generator
        // and is gone: its own generator, never given back, goes with it.
        if (savedRandom && !Random::instance)
            std::exchange(savedRandom, nullptr)->release();
        restoreRandom();
    }

private:
    // The application's own generator back in its slot, the day's let go.
    void restoreRandom()
    {
        if (!savedRandom)
            return;
        if (Random* ours = std::exchange(Random::instance, std::exchange(savedRandom, nullptr)))
            ours->release();
    }
};

SmartPtr<Bot> g_bot;

iTask* makeBot()
{
    g_bot->inner = kvtools::makeGameRenderTask();
    return g_bot.get();
}

std::vector<std::string> allLevels()
{
    std::vector<std::string> levels;
    for (int w = 1; w <= 7; ++w)
        for (int d = 1; d <= daysInWorld(w); ++d)
            levels.push_back("LEVEL" + std::to_string(w) + "_" + std::to_string(d));
    return levels;
}

} // namespace

// --- main ------------------------------------------------------------------------------

int main(int argc, char** argv)
{
    Options options;
    int seedCount = 3;
    unsigned firstSeed = 1;
    // The game's state does not depend on drawing: the bot draws one frame in ten.
    int drawEvery = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seeds" && i + 1 < argc)
            seedCount = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--first-seed" && i + 1 < argc)
            firstSeed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--draw-every" && i + 1 < argc)
            drawEvery = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--check")
            options.check = true;
        else if (arg == "--random")
            options.careless = true;
        else if (arg == "--human")
            options.human = true;
        else if (arg == "--pictures" && i + 1 < argc)
            options.pictures = argv[++i];
        else if (arg == "--time-up-break" && i + 1 < argc && TimeUpBreak::parse(argv[i + 1]) != TimeUpBreak::Kind::None)
            options.timeUpBreak = TimeUpBreak::parse(argv[++i]);
        else if (arg.rfind("LEVEL", 0) == 0)
            options.levels.push_back(arg);
        else {
            std::cerr << "usage: kv_daybot [--seeds N] [--first-seed S] [--check] [--random | --human] [--pictures DIR] "
                         "[--time-up-break none|pause|menu|focus] [LEVELw_d ...]\n";
            return 2;
        }
    }
    if (options.levels.empty())
        options.levels = allLevels();
    for (int s = 0; s < seedCount; ++s)
        options.seeds.push_back(firstSeed + unsigned(s));
    if (!options.pictures.empty())
        fs::create_directories(options.pictures);
    std::shared_ptr<kv::gpu::RecordingDevice> device;
    if (options.pictures.empty())
        kv::gpu::installRecordingLibrary(kv::gpu::RecordingOptions{}, &device);
    // A name the game asks of the data set and does not find fails the run.
    kvtools::StrictNames strict;
    kv::host::ManualClock clock;
    g_bot = new Bot(options);
    if (options.pictures.empty()) {
        g_bot->recorded = &device;
        g_bot->drawEvery = drawEvery;
    }
    std::printf("%-10s %6s  %-4s %6s %6s %6s  %6s  %11s  %2s  %s  %s\n", "day", "seed", "end", "funds", "goal", "expert",
                "expert", "time/clock", "ar", "deeds/chased", "missed");
    kvtools::runGame(clock, {kvtools::builtDataFolder().string()}, &makeBot);
    if (options.pictures.empty())
        kv::gpu::setLibraryLoader({});
    const std::vector<Result> results = g_bot->results;
    const bool failed = g_bot->failed;
    g_bot = nullptr;

    // The summary: per day the worst and the best seed.
    int won = 0;
    int underGoal = 0;
    for (const Result& r : results) {
        won += r.won() ? 1 : 0;
        underGoal += r.ended && r.funds < r.goal ? 1 : 0;
    }
    std::printf("%d of %zu runs won, %d under the goal\n", won, results.size(), underGoal);
    const size_t expected = options.levels.size() * options.seeds.size();
    const size_t missingNames = strict.missingCount();
    if (missingNames > 0)
        std::printf("%zu names missing from the data set\n", missingNames);
    if (failed || results.size() != expected || missingNames > 0)
        return 1;
    return options.check && won != int(results.size()) ? 1 : 0;
}
