#pragma once
// What must hold on a running day whatever the player clicks, read from the level's
// objects once a frame: the crew's places at the holes, the items' whereabouts, what
// a hand-over gave, funds, counts and timers in their ranges, and whether the day
// still moves on after its clock ran out. The day bot's random player runs it every
// frame; a broken rule is told as one line naming what broke.
//
// Holds no reference into the level: between two frames it keeps only counts and
// names, never addresses of objects that may have gone since. Main thread only.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/level/SceneGame.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "game/shell/DialogMiniGame.h"
#include "tools/daybot/DayPlayer.h"

namespace kv::daybot {

// The hole's number (1..8) of a click object, 0 for none or anything else.
inline int holeNumber(SceneGame* day, const ClickObject* object)
{
    for (int n = 1; n <= 8; ++n)
        if (object && day->getHole(n, true) == object)
            return n;
    return 0;
}

// A worker as a report names him: his kind and his number in the crew (from 1).
inline std::string workerLabel(SceneGame* day, KavrinWorker* worker)
{
    int number = 0;
    for (int k = 0; k < int(day->workers.size()); ++k)
        number = day->workers[k] == worker ? k + 1 : number;
    return std::string(worker->getKindLetter() == 'P' ? "picker " : "digger ") + std::to_string(number);
}

// Where a figure stands in its work, for a report: its state, activity, hole, hands
// and queue.
inline std::string describeCrew(SceneGame* day)
{
    std::string out = "day state " + std::to_string(day->state);
    int elapsed = 0;
    int limit = 0;
    if (day->readClock(elapsed, limit))
        out += ", clock " + std::to_string(elapsed) + "/" + std::to_string(limit) + " ms";
    const auto hands = [](KavrinBoss* boss) {
        std::string held;
        for (const auto& item : boss->carriedItems)
            held += " " + (item ? item->name : std::string("-"));
        return held;
    };
    if (Lucy* lucy = day->lucy)
        out += "; Lucy state " + std::to_string(lucy->state) + " activity " + std::to_string(lucy->activity) +
               " at h" + std::to_string(holeNumber(day, lucy->currentHole.get())) + " to h" +
               std::to_string(holeNumber(day, lucy->currentTarget.get())) + " wants " +
               std::to_string(lucy->wantedRequests[0]) + "," + std::to_string(lucy->wantedRequests[1]) + " kept " +
               std::to_string(lucy->queuedToolRequests.size()) + " queue " + std::to_string(lucy->taskQueue.size()) +
               " hands" + hands(lucy);
    if (Hannah* hannah = day->hannah) {
        out += "; Hannah state " + std::to_string(hannah->state) + " mode " + std::to_string(hannah->getMode()) +
               (hannah->isAtHome() ? " at home" : "") + " to " +
               (hannah->currentTarget ? hannah->currentTarget->name : std::string("none")) + " hands" + hands(hannah) +
               " queue";
        for (ClickObject* task : hannah->taskQueue)
            out += " " + (task ? task->name : std::string("null"));
    }
    for (KavrinWorker* worker : day->workers)
        out += "; " + workerLabel(day, worker) + " state " + std::to_string(worker->state) + " activity " +
               std::to_string(worker->activity) + " request " + std::to_string(worker->request) + " at h" +
               std::to_string(holeNumber(day, worker->hole.get()));
    for (int n = 1; n <= 8; ++n)
        if (KavrinHole* hole = day->getHole(n, false))
            out += "; h" + std::to_string(n) + " state " + std::to_string(hole->holeState) + " step " +
                   std::to_string(hole->stepIndex) + "/" + std::to_string(hole->sequenceLength) + " workers " +
                   std::to_string(hole->workerCount()) + " asks " + std::to_string(hole->currentRequest());
    if (Gneaugood* thief = day->hasGneaugood ? day->gneaugood : nullptr)
        out += "; thief behaviour " + std::to_string(thief->behaviour) + " state " + std::to_string(thief->state);
    out += "; dialogs";
    for (const auto& [name, dialog] : day->dialogCache)
        if (day->isDialogShown(name))
            out += " " + name + (readyDialog(day, name) ? "" : " (fading)");
    out += day->paused ? "; paused" : "";
    out += day->getContainer() && day->getContainer()->paused ? "; animations paused" : "";
    return out;
}

class DayWatch {
public:
    // Frames without any progress after the day's clock ran out before the day
    // counts as stalled (two minutes of play).
    static constexpr int kStallFrames = 6000;
    // Frames from the clock running out to the day-end dialog, however the player
    // clicks meanwhile (five minutes of play: the walk home, the bin, the cards).
    static constexpr int kEndFrames = 15000;
    // Frames of play (paused ones not counted) from the clock running out to the camp
    // at rest and its found artifacts shown, however the player clicks meanwhile: the
    // whistle, Lucy's patience with a tool nobody brings (16 s at the most), the tool
    // work and photo of one that comes, the walks home and to the bin (a minute).
    static constexpr int kRestFrames = 3000;

    // A new day: nothing seen yet.
    void reset() { *this = DayWatch(); }

    // One frame's look: each broken rule, keyed by the rule's kind (one rule that
    // stays broken does not hide another).
    std::vector<std::pair<std::string, std::string>> check(SceneGame* day)
    {
        std::vector<std::pair<std::string, std::string>> broken;
        const auto add = [&broken](const char* kind, std::string what) {
            if (!what.empty())
                broken.emplace_back(kind, std::move(what));
        };
        add("crew", crewAtHoles(day));
        add("items", itemsAccountedFor(day));
        add("ranges", ranges(day));
        add("hand-over", handOvers(day));
        add("stall", stall(day));
        add("end", endInTime(day));
        add("rest", restInTime(day));
        return broken;
    }

    // Whether the day's clock ran out or every hole is finished: the day must end now.
    [[nodiscard]] bool ending() const { return endingSeen; }

private:
    // Every worker stands in at most one place; a place's worker is at that hole; the
    // two workers of a hole are of one kind.
    static std::string crewAtHoles(SceneGame* day)
    {
        std::vector<const KavrinWorker*> placed;
        for (int n = 1; n <= 8; ++n) {
            KavrinHole* hole = day->getHole(n, true);
            if (!hole)
                continue;
            const std::string at = " at h" + std::to_string(n);
            KavrinWorker* first = hole->workerPlaces[0].get();
            KavrinWorker* second = hole->workerPlaces[1].get();
            if (first && first == second)
                return workerLabel(day, first) + " stands in both places" + at;
            if (first && second && first->getKindLetter() != second->getKindLetter())
                return "a digger and a picker side by side" + at;
            for (KavrinWorker* worker : {first, second}) {
                if (!worker)
                    continue;
                if (worker->hole.get() != hole)
                    return workerLabel(day, worker) + " holds a place" + at + " but counts himself at h" +
                           std::to_string(holeNumber(day, worker->hole.get()));
                if (std::find(placed.begin(), placed.end(), worker) != placed.end())
                    return workerLabel(day, worker) + " holds a second place" + at;
                placed.push_back(worker);
            }
        }
        for (KavrinWorker* worker : day->workers)
            if (KavrinHole* hole = worker->hole.get(); hole && hole->placeOf(worker) < 0)
                return workerLabel(day, worker) + " counts himself at h" + std::to_string(holeNumber(day, hole)) +
                       " but holds no place there";
        return {};
    }

    // An item of a table lies on it, flies back to it, or waits at its maker; what
    // Hannah holds is a table's item.
    static std::string itemsAccountedFor(SceneGame* day)
    {
        for (const char* table : {"TABLE_HANNAH", "TABLE_COOKIE"})
            for (KavrinItem* item : tableItems(day, table)) {
                if (item->isBinItem() || item->isShown())
                    continue;
                auto* maker = static_cast<KavrinGenerator*>(item->maker.get());
                if (!maker || !maker->isKindOf(kv::types::KavrinGenerator))
                    return item->name + " is off its table and has no maker";
                bool queued = false;
                for (int k = 0; k < int(maker->itemQueue.size()); ++k)
                    queued = queued || maker->itemQueue[k].get() == item;
                if (!queued)
                    return item->name + " is off " + table + " and not in " + maker->name + "'s queue";
            }
        if (Hannah* hannah = day->hannah)
            for (const auto& held : hannah->carriedItems)
                if (held && (!held->isItem() || held->isBinItem()))
                    return "Hannah holds " + held->name + ", no table's item";
        return {};
    }

    std::string ranges(SceneGame* day)
    {
        if (std::abs(day->funds) > 10'000'000)
            return "funds " + std::to_string(day->funds) + " out of range";
        if (day->artifactsFoundToday < 0 || day->artifactsFoundToday > 64)
            return "artifacts found today " + std::to_string(day->artifactsFoundToday);
        int elapsed = 0;
        int limit = 0;
        if (day->readClock(elapsed, limit)) {
            if (elapsed < 0 || (limit > 0 && elapsed > limit))
                return "the clock reads " + std::to_string(elapsed) + " of " + std::to_string(limit) + " ms";
            if (day->state == LevelSite::StatePlaying && elapsed < lastElapsed)
                return "the clock went back from " + std::to_string(lastElapsed) + " to " + std::to_string(elapsed) + " ms";
            lastElapsed = day->state == LevelSite::StatePlaying ? elapsed : lastElapsed;
        }
        if (day->state < LevelSite::StateNone || day->state > LevelSite::StateLeaving || day->state == 3)
            return "day state " + std::to_string(day->state);
        for (int n = 1; n <= 8; ++n) {
            KavrinHole* hole = day->getHole(n, true);
            if (!hole)
                continue;
            const int s = hole->holeState;
            if (s != KavrinHole::Inactive && (s < KavrinHole::Survey || s > KavrinHole::Finished))
                return "h" + std::to_string(n) + " in state " + std::to_string(s);
            if (hole->stepIndex < 0 || hole->stepIndex > hole->sequenceLength)
                return "h" + std::to_string(n) + " at step " + std::to_string(hole->stepIndex) + " of " +
                       std::to_string(hole->sequenceLength);
        }
        for (KavrinWorker* worker : day->workers) {
            if (worker->activity < KavrinWorker::ActivityNone || worker->activity > KavrinWorker::ActivityBreakOver)
                return workerLabel(day, worker) + " in activity " + std::to_string(worker->activity);
            if (worker->request < 0 || worker->request > 10)
                return workerLabel(day, worker) + " asks for " + std::to_string(worker->request);
        }
        if (Hannah* hannah = day->hannah) {
            if (hannah->getCarriedItemCount() > hannah->getMaxCarriedItems())
                return "Hannah carries " + std::to_string(hannah->getCarriedItemCount()) + " items";
            if (hannah->taskQueue.size() > 16)
                return "Hannah has " + std::to_string(hannah->taskQueue.size()) + " tasks queued";
            for (ClickObject* task : hannah->taskQueue)
                if (!task || task->obsolete)
                    return "Hannah's queue holds a removed object";
        }
        if (Lucy* lucy = day->lucy) {
            if (lucy->wantedCount < 0 || lucy->wantedCount > 2 || lucy->activity < Lucy::ActivityNone ||
                lucy->activity > Lucy::ActivityCollecting)
                return "Lucy wants " + std::to_string(lucy->wantedCount) + " tools in activity " +
                       std::to_string(lucy->activity);
            for (int wanted : lucy->wantedRequests)
                if (wanted != 0 && (wanted < 4 || wanted > 7))
                    return "Lucy wants the tool " + std::to_string(wanted);
            for (ClickObject* task : lucy->taskQueue)
                if (!task || task->obsolete)
                    return "Lucy's queue holds a removed object";
            if (lucy->currentHole && lucy->currentHole->obsolete)
                return "Lucy works at a removed hole";
        }
        if (Gneaugood* thief = day->hasGneaugood ? day->gneaugood : nullptr) {
            const GneaugoodSettings& tuning = day->gneaugoodSettings;
            if (thief->deedsToday < 0 || (tuning.maxDeedsTotal > 0 && thief->deedsToday > tuning.maxDeedsTotal))
                return "the thief did " + std::to_string(thief->deedsToday) + " deeds of " +
                       std::to_string(tuning.maxDeedsTotal);
            if (thief->bonkCount < 0 || (tuning.maxBonks > 0 && thief->bonkCount > tuning.maxBonks))
                return "the thief was chased " + std::to_string(thief->bonkCount) + " times of " +
                       std::to_string(tuning.maxBonks);
        }
        if (auto* cards = dynamic_cast<DialogMiniGame*>(readyOrFading(day, "DIALOG_MINIGAME_" + std::to_string(day->world))))
            if (cards->triesLeft < 0 || cards->triesLeft > day->minigameNumTries || cards->shownPicks < 0 ||
                cards->shownPicks > 2)
                return "the card game has " + std::to_string(cards->triesLeft) + " tries left and " +
                       std::to_string(cards->shownPicks) + " cards turned";
        return {};
    }

    // Each item that leaves Hannah's hands away from home goes to someone: a worker
    // eats, drinks or recovers, or Lucy takes a wanted tool or keeps it for later.
    std::string handOvers(SceneGame* day)
    {
        Frame now;
        if (Hannah* hannah = day->hannah) {
            now.carried = hannah->getCarriedItemCount();
            now.atHome = hannah->isAtHome();
            for (const auto& item : hannah->carriedItems)
                now.held += item ? " " + item->name : "";
            const auto isBin = [](ClickObject* object) { return object && object->isItem() && object->isBinItem(); };
            now.binPending = isBin(hannah->currentTarget.get()) ||
                             std::any_of(hannah->taskQueue.begin(), hannah->taskQueue.end(), isBin);
            if (ClickObject* target = hannah->currentTarget.get()) {
                now.target = target->name;
                if (const int n = holeNumber(day, target)) {
                    KavrinHole* hole = day->getHole(n, true);
                    now.target += " (state " + std::to_string(hole->holeState) + ", asks " +
                                  std::to_string(hole->currentRequest()) + ", workers";
                    for (const auto& worker : hole->workerPlaces)
                        now.target += worker ? " " + workerLabel(day, worker.get()) + " activity " +
                                                   std::to_string(worker->activity) + " request " +
                                                   std::to_string(worker->request) + "/" +
                                                   std::to_string(worker->requestDetail)
                                             : " -";
                    if (day->lucy && day->lucy->currentHole.get() == hole)
                        now.target += ", Lucy's hole, her activity " + std::to_string(day->lucy->activity) +
                                      " wanting " + std::to_string(day->lucy->wantedRequests[0]) + "," +
                                      std::to_string(day->lucy->wantedRequests[1]);
                    now.target += ")";
                }
            }
        }
        for (KavrinWorker* worker : day->workers)
            now.activities.push_back(worker->activity);
        if (Lucy* lucy = day->lucy) {
            now.lucyWanted = lucy->wantedCount;
            now.lucyKept = int(lucy->queuedToolRequests.size());
            now.lucyActivity = lucy->activity;
            now.lucyHoleWorked = lucy->currentHole && lucy->currentHole->holeState == KavrinHole::Worked;
        }
        std::string broken;
        const int given = last.carried - now.carried;
        // Thrown away at home (the bin) is no hand-over.
        if (seen && given > 0 && !now.atHome && !last.atHome && !last.binPending &&
            day->state <= LevelSite::StateAllHolesFinished &&
            now.activities.size() == last.activities.size()) {
            int taken = 0;
            for (size_t k = 0; k < now.activities.size(); ++k) {
                const int before = last.activities[k];
                const int after = now.activities[k];
                const bool fed = (after == KavrinWorker::ActivityEating || after == KavrinWorker::ActivityDrinking) &&
                                 after != before;
                const bool cured = before == KavrinWorker::ActivityHypnotized && after != before;
                taken += fed || cured ? 1 : 0;
            }
            taken += std::max(0, last.lucyWanted - now.lucyWanted) + std::max(0, now.lucyKept - last.lucyKept);
            if (now.lucyActivity == Lucy::ActivityUsingTool && last.lucyActivity != Lucy::ActivityUsingTool &&
                now.lucyWanted == last.lucyWanted)
                ++taken;
            // She may take the tool and start on the hole within the frame: her
            // wanted count and her activity then read as before.
            if (now.lucyHoleWorked && !last.lucyHoleWorked && now.lucyWanted == last.lucyWanted)
                ++taken;
            if (taken < given)
                broken = std::to_string(given) + " item(s) left Hannah's hands (she held" + last.held + ", now" +
                         (now.held.empty() ? " nothing" : now.held) + ") and " + std::to_string(taken) +
                         " reached anyone; her target the frame before: " +
                         (last.target.empty() ? "none" : last.target);
        }
        last = now;
        seen = true;
        return broken;
    }

    // After the clock ran out (or every hole finished) the day moves on: its state,
    // the funds, Lucy's work (activity, hole, wanted and kept tools), what Hannah
    // holds and whether she is home, a worker's activity or hole, a hole's work or
    // the card game change at least once every kStallFrames frames. Walks, queues
    // and pauses alone are no progress: clicks make them without end.
    std::string stall(SceneGame* day)
    {
        if (day->state < LevelSite::StateTimeUp)
            return clockStill(day);
        endingSeen = true;
        std::vector<int> progress{day->state, day->funds};
        if (Lucy* lucy = day->lucy)
            progress.insert(progress.end(), {lucy->activity, holeNumber(day, lucy->currentHole.get()),
                                             lucy->wantedCount, int(lucy->queuedToolRequests.size())});
        if (Hannah* hannah = day->hannah)
            progress.insert(progress.end(), {hannah->getCarriedItemCount(), hannah->isAtHome() ? 1 : 0});
        for (KavrinWorker* worker : day->workers)
            progress.insert(progress.end(), {worker->activity, holeNumber(day, worker->hole.get())});
        for (int n = 1; n <= 8; ++n)
            if (KavrinHole* hole = day->getHole(n, false))
                progress.insert(progress.end(), {hole->holeState, hole->stepIndex, hole->workerCount()});
        if (auto* cards = dynamic_cast<DialogMiniGame*>(readyOrFading(day, "DIALOG_MINIGAME_" + std::to_string(day->world))))
            progress.insert(progress.end(), {cards->mode, cards->triesLeft, cards->shownPicks, cards->finishedTurns,
                                             cards->countRemovedCards()});
        if (progress != lastProgress) {
            lastProgress = std::move(progress);
            sinceProgress = 0;
            return {};
        }
        if (++sinceProgress < kStallFrames)
            return {};
        sinceProgress = 0;
        return "no progress for " + std::to_string(kStallFrames) + " frames after the clock ran out";
    }

    // Told once, when the day's end has taken kEndFrames frames.
    std::string endInTime(SceneGame* day)
    {
        if (day->state < LevelSite::StateTimeUp || ++endingFrames != kEndFrames)
            return {};
        return "no day-end dialog " + std::to_string(kEndFrames) +
               " frames after the clock ran out or the last hole was finished";
    }

    // Told once, when the camp has not come to rest kRestFrames frames of play after
    // the clock ran out. A day whose every hole is finished goes to rest by itself.
    std::string restInTime(SceneGame* day)
    {
        if (day->state < LevelSite::StateTimeUp || day->state >= LevelSite::StateFoundArtifacts || day->paused ||
            (day->getContainer() && day->getContainer()->paused) || ++restingFrames != kRestFrames)
            return {};
        return "the camp not at rest " + std::to_string(kRestFrames) + " frames of play after the clock ran out";
    }

    // While the day is played its clock runs, unless a dialog (the menu, a popup)
    // holds it; a clock that stands still with nothing shown holds the day for ever.
    std::string clockStill(SceneGame* day)
    {
        int elapsed = 0;
        int limit = 0;
        bool dialogShown = false;
        for (const auto& entry : day->dialogCache)
            dialogShown = dialogShown || day->isDialogShown(entry.first);
        if (day->state != LevelSite::StatePlaying || !day->readClock(elapsed, limit) || dialogShown ||
            day->isTutorialPopupShown() || elapsed != stillAt) {
            stillAt = elapsed;
            stillFrames = 0;
            return {};
        }
        if (++stillFrames < kStallFrames)
            return {};
        stillFrames = 0;
        return "no progress for " + std::to_string(kStallFrames) + " frames: the clock stood still at " +
               std::to_string(elapsed) + " ms with no dialog shown";
    }

    static QZ2::Dialog* readyOrFading(SceneGame* day, const std::string& name)
    {
        if (!day->isDialogShown(name))
            return nullptr;
        const auto found = day->dialogCache.find(name);
        return found == day->dialogCache.end() ? nullptr : found->second.get();
    }

    struct Frame {
        int carried = 0;
        bool atHome = false;
        bool binPending = false;
        std::string held;
        std::string target;
        std::vector<int> activities;
        int lucyWanted = 0;
        int lucyKept = 0;
        int lucyActivity = 0;
        bool lucyHoleWorked = false;
    };

    Frame last;
    bool seen = false;
    int lastElapsed = 0;
    std::vector<int> lastProgress;
    int sinceProgress = 0;
    int endingFrames = 0;
    int restingFrames = 0;
    int stillAt = -1;
    int stillFrames = 0;
    bool endingSeen = false;
};

} // namespace kv::daybot
