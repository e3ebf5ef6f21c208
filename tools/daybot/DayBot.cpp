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
//             [LEVELw_d ...]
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
#include "tools/common/ScreenShot.h"
#include "tools/common/StrictNames.h"
#include "tools/daybot/DayChecks.h"
#include "tools/daybot/DayPlayer.h"
#include "tools/daybot/HumanPace.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;
using namespace kv::daybot;

constexpr int kFrameMs = 20;
// Frames a good player takes between two looks at the camp.
constexpr int kThinkFrames = 12;

kv::host::Window& window() { return static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow(); }

using kvtools::liveScene;

// --- the player -----------------------------------------------------------------------

// What the player means to do about one thing the camp shows: clicks, or one drag
// (pressed here, let go over `to` a frame later), in order.
struct Step {
    PointF at{0, 0};
    bool drag = false;
    PointF to{0, 0};
};

struct Plan {
    std::string thing; // names what it answers, for the human pace's reaction times
    std::vector<Step> steps;
    int pauseAfter = kThinkFrames;
};

Plan clickPlan(std::string thing, PointF at, int pauseAfter = kThinkFrames)
{
    return Plan{std::move(thing), {Step{at}}, pauseAfter};
}

std::optional<PointF> componentPoint(Panel* panel, const std::string& name)
{
    if (Sprite* found = panel ? panel->findComponent(name) : nullptr)
        return centreOf(found);
    return std::nullopt;
}

// A good player: the day's dialogs, the thief, Hannah's hands and errands, Lucy's
// holes, then the waiting workers, answered in that order. Two paces: at once (one
// look at the camp every few frames and at most one answer, its clicks in one go),
// or a human's (HumanPace: each thing answered after a reaction time of its own, one
// click a second at most, now and then a click a few pixels off its aim).
class Player {
public:
    void reset() { *this = Player(); }

    void resetHuman(unsigned seed) { *this = Player(); human.emplace(seed); }

    [[nodiscard]] int missedClicks() const { return misses; }

    void act(SceneGame* day)
    {
        ++frames;
        if (human)
            actHuman(day);
        else
            actAtOnce(day);
    }

private:
    void actAtOnce(SceneGame* day)
    {
        kv::host::Window& w = window();
        if (releasePending) {
            releaseAt(w, release.x, release.y);
            releasePending = false;
            pause = kThinkFrames;
            return;
        }
        if (pause > 0) {
            --pause;
            return;
        }
        pause = kThinkFrames;
        std::vector<Plan> plans;
        switch (lookAtDialogs(day, plans)) {
        case Look::Dialog:
            if (!plans.empty())
                run(plans.front());
            return;
        case Look::Settling: pause = 5; return;
        case Look::Waiting: pause = 0; return;
        case Look::Camp: break;
        }
        lookAtCamp(day, plans);
        for (const Plan& plan : plans) {
            // A player needs a moment to see the thief (about 0.6 s), then clicks as
            // fast as a hand does (about six clicks a second).
            if (plan.thing.rfind("thief", 0) == 0 && frames - thiefSeenAt < 30)
                continue;
            run(plan);
            return;
        }
        pause = 2; // nothing to do: look again soon
    }

    // Every frame a look at everything shown (so that each thing is noticed when it
    // appears); the hand, free once a second, answers the first thing seen long
    // enough, one click of its plan at a time.
    void actHuman(SceneGame* day)
    {
        HumanPace& pace = *human;
        if (releasePending) {
            aimedRelease(release);
            releasePending = false;
            return;
        }
        std::vector<Plan> plans;
        if (lookAtDialogs(day, plans) == Look::Camp)
            lookAtCamp(day, plans);
        std::vector<std::string> shown;
        for (const Plan& plan : plans)
            shown.push_back(plan.thing);
        pace.look(frames, shown);
        if (!pace.handFree(frames))
            return;
        if (planned.empty())
            for (const Plan& plan : plans)
                if (pace.reacted(plan.thing, frames)) {
                    planned.assign(plan.steps.begin(), plan.steps.end());
                    break;
                }
        if (planned.empty())
            return;
        const Step step = planned.front();
        planned.erase(planned.begin());
        pace.acted(frames);
        if (step.drag) {
            aimedPress(step.at);
            release = step.to;
            releasePending = true;
        } else {
            aimedClick(step.at);
        }
    }

    HumanPace::Aim aimAt(PointF at)
    {
        const HumanPace::Aim a = human->aim(at.x, at.y);
        misses += a.off ? 1 : 0;
        return a;
    }
    void aimedClick(PointF at)
    {
        const auto a = aimAt(at);
        clickAt(window(), a.x, a.y);
    }
    void aimedPress(PointF at)
    {
        const auto a = aimAt(at);
        pressAt(window(), a.x, a.y);
    }
    void aimedRelease(PointF at)
    {
        const auto a = aimAt(at);
        releaseAt(window(), a.x, a.y);
    }

    // The plan's clicks in one go; a drag's release comes a frame later.
    void run(const Plan& plan)
    {
        for (const Step& step : plan.steps) {
            if (step.drag) {
                pressAt(window(), step.at.x, step.at.y);
                release = step.to;
                releasePending = true;
                return;
            }
            clickAt(window(), step.at.x, step.at.y);
        }
        pause = plan.pauseAfter;
    }

    enum class Look {
        Camp,     // no dialog in the way: the camp is played
        Dialog,   // a dialog to answer (the plan, if any, answers it)
        Settling, // the card game between turns
        Waiting,  // the day not yet (or no longer) in play
    };

    Look lookAtDialogs(SceneGame* day, std::vector<Plan>& plans)
    {
        const auto answer = [&plans](Dialog* dialog, const std::string& name, const std::string& button) {
            if (const auto at = componentPoint(dialog, button))
                plans.push_back(clickPlan("dialog " + name, *at));
            return Look::Dialog;
        };
        if (Dialog* upgrade = readyDialog(day, "DIALOG_UPGRADE"))
            return answer(upgrade, "DIALOG_UPGRADE", "UPGRADE_ITEM1");
        if (Dialog* start = readyDialog(day, "DIALOG_STAGESTART"))
            return answer(start, "DIALOG_STAGESTART", "BUTTON_PLAY");
        // Dialogs a stray click opened over the day, the top one first: closed again,
        // and from the in-game menu back to the day.
        for (const auto& [name, button] : {std::pair{"TEXT_MENU_STOP", "BUTTON_NO"}, {"DIALOG_CREDITS", "BUTTON_OK"},
                                           {"DIALOG_HELP", "BUTTON_OK"}, {"DIALOG_SETTINGS", "BUTTON_CANCEL"},
                                           {"DIALOG_MENU", "BUTTON_RESUME"}})
            if (day->isDialogShown(name)) {
                if (Dialog* dialog = readyDialog(day, name))
                    return answer(dialog, name, button);
                return Look::Dialog;
            }
        if (Dialog* question = readyDialog(day, "TEXT_SHOW_TUTORIAL"))
            return answer(question, "TEXT_SHOW_TUTORIAL", "BUTTON_NO");
        if (Dialog* cards = readyDialog(day, "DIALOG_MINIGAME_" + std::to_string(day->world))) {
            auto* game = dynamic_cast<DialogMiniGame*>(cards);
            if (!game || game->mode != DialogMiniGame::Playing || game->animating)
                return Look::Settling;
            const auto card = cardToTurn(day, game);
            if (!card)
                return Look::Settling;
            // Each turn is a new thing to see: the board after the turn before.
            plans.push_back(clickPlan("card after " + std::to_string(game->picks[0]) + " " +
                                          std::to_string(game->countRemovedCards()),
                                      *card, 10));
            return Look::Dialog;
        }
        if (day->state < LevelSite::StatePlaying || day->state > LevelSite::StateAllHolesFinished)
            return Look::Waiting;
        return Look::Camp;
    }

    void lookAtCamp(SceneGame* day, std::vector<Plan>& plans)
    {
        chaseThief(day, plans);
        emptyHands(day, plans);
        fetchForHoles(day, plans);
        sendLucy(day, plans);
        placeWorkers(day, plans);
    }

    void chaseThief(SceneGame* day, std::vector<Plan>& plans)
    {
        Gneaugood* thief = day->hasGneaugood ? day->gneaugood : nullptr;
        if (!thief || !thief->isStunnable()) {
            thiefSeenAt = -1;
            return;
        }
        if (thiefSeenAt < 0)
            thiefSeenAt = frames;
        // Each click is answered anew: he may have moved.
        plans.push_back(clickPlan("thief " + std::to_string(thief->bonkCount), centreOf(thief), 8));
    }

    // Lucy's wanted tools and the workers' food, drink and medicine: once Hannah stands
    // free, the items a hole would take now (Lucy's hole first: her tools open the
    // artifacts), clicked on their tables, then the hole.
    void fetchForHoles(SceneGame* day, std::vector<Plan>& plans)
    {
        Hannah* hannah = day->hannah;
        if (!hannah || hannah->state == KavrinCharacter::StateWalking || hannah->getCarriedItemCount() > 0 ||
            hannah->taskQueue.size() > 0 || hannah->currentTarget)
            return;
        std::vector<KavrinItem*> items = tableItems(day, "TABLE_HANNAH");
        for (KavrinItem* item : tableItems(day, "TABLE_COOKIE"))
            items.push_back(item);
        std::vector<KavrinHole*> holes;
        for (int n = 1; n <= 8; ++n)
            if (KavrinHole* hole = day->getHole(n, false))
                holes.push_back(hole);
        std::stable_sort(holes.begin(), holes.end(), [day](KavrinHole* a, KavrinHole* b) {
            return (day->lucy && day->lucy->currentHole.get() == a) > (day->lucy && day->lucy->currentHole.get() == b);
        });
        for (KavrinHole* hole : holes) {
            std::vector<KavrinItem*> chosen;
            for (KavrinItem* item : items) {
                int which = -1;
                if (item->isBinItem() || !item->visible || !item->isShown() || !hole->acceptsDelivery(item, which))
                    continue;
                const bool sameKind = std::any_of(chosen.begin(), chosen.end(), [item](KavrinItem* other) {
                    return KavrinItem::kindFromName(other->name) == KavrinItem::kindFromName(item->name);
                });
                if (!sameKind && int(chosen.size()) < hannah->getMaxCarriedItems())
                    chosen.push_back(item);
            }
            if (chosen.empty())
                continue;
            Plan plan{"fetch for " + hole->name, {}};
            for (KavrinItem* item : chosen)
                plan.steps.push_back({centreOf(item)});
            plan.steps.push_back({holePoint(hole)});
            plans.push_back(std::move(plan));
        }
    }

    // Surveys and artifacts: the hole clicked for Lucy once, then left to her queue.
    void sendLucy(SceneGame* day, std::vector<Plan>& plans)
    {
        Lucy* lucy = day->lucy;
        if (!lucy)
            return;
        for (int n = 1; n <= 8; ++n) {
            KavrinHole* hole = day->getHole(n, false);
            if (!hole || !hole->waitsForLucy() || lucy->currentHole.get() == hole || lucy->currentTarget.get() == hole ||
                lucy->hasHoleQueued(hole))
                continue;
            plans.push_back(clickPlan("Lucy to " + hole->name, holePoint(hole)));
        }
    }

    // Waiting diggers to holes with dirt, waiting pickers to rocks: empty holes first,
    // then a second digger beside a first.
    void placeWorkers(SceneGame* day, std::vector<Plan>& plans)
    {
        for (int pass = 0; pass < 2; ++pass) {
            for (int n = 1; n <= 8; ++n) {
                KavrinHole* hole = day->getHole(n, false);
                if (!hole || hole->holeState != KavrinHole::Active || hole->workerCount() != pass)
                    continue;
                const char kind = hole->needsPicker() ? 'P' : hole->needsDigger() ? 'O' : 0;
                KavrinWorker* worker = kind ? waitingWorker(day, kind) : nullptr;
                if (!worker || !day->holeAcceptsWorker(hole, worker))
                    continue;
                plans.push_back(Plan{std::string(1, kind) + " to " + hole->name + " beside " + std::to_string(pass),
                                     {Step{centreOf(worker), true, holePoint(hole)}}});
            }
        }
    }

    // Hannah standing idle with items in her hands: to a hole that takes one (an item
    // clicked on a table to give her the order, then the hole), else into the bin
    // after a while (about 2.4 s).
    void emptyHands(SceneGame* day, std::vector<Plan>& plans)
    {
        Hannah* hannah = day->hannah;
        const bool idle = hannah && hannah->getCarriedItemCount() > 0 && hannah->state != KavrinCharacter::StateWalking &&
                          !hannah->currentTarget && hannah->taskQueue.size() == 0;
        idleCarrying = idle ? idleCarrying + 1 : 0;
        if (!idle)
            return;
        for (int n = 1; n <= 8; ++n) {
            KavrinHole* hole = day->getHole(n, false);
            for (const auto& carried : hannah->carriedItems) {
                int which = -1;
                if (!hole || !carried || !hole->acceptsDelivery(carried.get(), which))
                    continue;
                for (KavrinItem* item : tableItems(day, carried->getItemCategory() == KavrinBoss::StationToolTable
                                                                ? "TABLE_HANNAH"
                                                                : "TABLE_COOKIE")) {
                    if (!item->visible)
                        continue;
                    plans.push_back(Plan{"hands to " + hole->name, {Step{centreOf(item)}, Step{holePoint(hole)}}});
                    return;
                }
            }
        }
        // Looks: every few frames at once, every frame at a human's pace.
        if (idleCarrying < (human ? 10 * kThinkFrames : 10))
            return;
        Sprite* bin = day->findComponent("ITEM_BIN_COOKIE");
        if (!bin || !bin->visible)
            return;
        plans.push_back(clickPlan("the bin", centreOf(bin)));
        if (!human)
            idleCarrying = 0;
    }

    // The cards as the preview showed them: a pair at a time; when no pair is left,
    // odd cards to use up the tries.
    std::optional<PointF> cardToTurn(SceneGame* day, DialogMiniGame* game)
    {
        const std::vector<Sprite*> cards = miniGameCards(game);
        const int columns =
            BasicProperties::instance->getInt("MINIGAME_" + worldNameUpper(day->world) + "_NUM_CARDS_X");
        const int first = game->picks[0];
        for (const auto& [face, cells] : cardsByFace(cards, day->world, columns)) {
            const bool hasFirst = std::find(cells.begin(), cells.end(), first) != cells.end();
            if (cells.size() < 2 || (first >= 0 && !hasFirst))
                continue;
            const int pick = first < 0 ? cells[0] : (cells[0] == first ? cells[1] : cells[0]);
            return centreOf(cards[size_t(pick)]);
        }
        for (int k = 0; k < int(cards.size()); ++k)
            if (cards[size_t(k)]->visible && k != first)
                return centreOf(cards[size_t(k)]);
        return std::nullopt;
    }

    static std::string worldNameUpper(int world)
    {
        std::string name;
        getWorldName(world, name);
        for (char& c : name)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }

    int pause = 0;
    bool releasePending = false;
    PointF release{0, 0};
    int idleCarrying = 0;
    int frames = 0;
    int thiefSeenAt = -1;
    std::optional<HumanPace> human;
    std::vector<Step> planned; // the human hand's clicks still to come
    int misses = 0;
};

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
            // Ctrl+P: the pause key.
            pushKey(w, kv::host::vk::Control, true);
            pushKey(w, 'P', true);
            pushKey(w, 'P', false);
            pushKey(w, kv::host::vk::Control, false);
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
        Dialog* question = day->isDialogShown("TEXT_MENU_STOP") ? day->getDialog("TEXT_MENU_STOP") : nullptr;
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
                if (name == "TEXT_MENU_STOP" && part->name == "BUTTON_YES")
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

    static void pushEvent(kv::host::Window& w, kv::host::EventType type)
    {
        kv::host::Event e;
        e.type = type;
        w.pushEvent(e);
    }

    static void pushKey(kv::host::Window& w, int key, bool down)
    {
        kv::host::Event e;
        e.type = down ? kv::host::EventType::KeyDown : kv::host::EventType::KeyUp;
        e.virtualKey = key;
        w.pushEvent(e);
    }

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p; }

    std::mt19937 rng;
    Player good;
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
        // The day before is let go once the new one shows.
        if (previous && previous.get() != day.get()) {
            const std::string name = previous->name;
            previous->setObsolete(true);
            if (SceneManager::instance->getScene(name) == previous.get())
                SceneManager::instance->eraseScene(name);
        }
        previous = nullptr;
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
        if (readyDialog(level, "DIALOG_STAGEEND")) {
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
        if (options.careless)
            careless.act(level);
        else
            player.act(level);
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

    void savePicture()
    {
        std::string name = current.level + "_s" + std::to_string(current.seed) + "_" +
                           std::to_string(playFrame / 50) + "s";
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
    Player player;
    CarelessPlayer careless;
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
        else if (arg.rfind("LEVEL", 0) == 0)
            options.levels.push_back(arg);
        else {
            std::cerr << "usage: kv_daybot [--seeds N] [--first-seed S] [--check] [--random | --human] [--pictures DIR] "
                         "[LEVELw_d ...]\n";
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
