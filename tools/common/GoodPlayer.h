#pragma once
// A good player of a running day, through the mouse only: the day's dialogs, the
// thief, Hannah's hands and errands, Lucy's holes, then the waiting workers, answered
// in that order, the cards matched from the preview. The day bot plays every day with
// it, and the screen tour its days, so that both show what a good player gets.
//
// Two paces: at once (one look at the camp every few frames of 20 ms and at most one
// answer, its clicks in one go), or a human's (HumanPace: each thing answered after a
// reaction time of its own, one click a second at most, now and then a click a few
// pixels off its aim). Holds no object of the game between frames. Main thread only.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/BasicProperties.h"
#include "framework/core/Point.h"
#include "framework/gui/Dialog.h"
#include "framework/platform/GameWindowWin32.h"
#include "game/common/WorldTables.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/Lucy.h"
#include "game/shell/DialogMiniGame.h"
#include "host/Window.h"
#include "tools/daybot/DayPlayer.h"
#include "tools/daybot/HumanPace.h"

namespace kvtools {

namespace goodplay {

using namespace QZ2;
using namespace kv::daybot;

// Frames a good player takes between two looks at the camp.
constexpr int kThinkFrames = 12;

inline kv::host::Window& window() { return static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow(); }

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

inline Plan clickPlan(std::string thing, PointF at, int pauseAfter = kThinkFrames)
{
    return Plan{std::move(thing), {Step{at}}, pauseAfter};
}

inline std::optional<PointF> componentPoint(Panel* panel, const std::string& name)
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
class GoodPlayer {
public:
    void reset() { *this = GoodPlayer(); }

    void resetHuman(unsigned seed) { *this = GoodPlayer(); human.emplace(seed); }

    [[nodiscard]] int missedClicks() const { return misses; }

    // A drag let go of next frame, or a human hand's clicks still to come: the
    // player is in the middle of an answer.
    [[nodiscard]] bool handBusy() const { return releasePending || !planned.empty(); }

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
        for (const auto& [name, button] :
             {std::pair{day->stopQuestion(), "BUTTON_NO"}, {std::string("DIALOG_CREDITS"), "BUTTON_OK"},
              {std::string("DIALOG_HELP"), "BUTTON_OK"}, {std::string("DIALOG_SETTINGS"), "BUTTON_CANCEL"},
              {std::string("DIALOG_MENU"), "BUTTON_RESUME"}})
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

} // namespace goodplay

using goodplay::GoodPlayer;

} // namespace kvtools
