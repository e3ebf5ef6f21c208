#pragma once
// A break in play at the moment the day's clock runs out: the pause key, the in-game
// menu or the window losing its focus (a minimised game sleeps until the system
// restores it, which a bot inside it cannot do), a few frames before or after
// the clock reaches its end; the day is held a few seconds and then played on to its
// end. While it is held nothing of the camp may move on; once the camp is at rest
// after the time ran out, and at the day-end dialog, nothing may be left over: a
// figure still walking or at a hole, a balloon, a spell's spiral, the thief or his
// puff, the whistle, or (at the dialog) a pop-up or the clock's warning.
//
// Holds no reference into the level between frames. Main thread only.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "game/level/KavrinClock.h"
#include "game/level/SceneGame.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "tools/daybot/DayChecks.h"
#include "tools/daybot/DayPlayer.h"

namespace kv::daybot {

class TimeUpBreak {
public:
    // Watch: no break, the same clock jump and checks (for comparison and pictures).
    enum class Kind { None, Watch, Pause, Menu, Focus };
    // Frames the game is held.
    static constexpr int kHoldFrames = 150;
    // Frames the held game has to open its menu before it must stand still.
    static constexpr int kSettleFrames = 30;
    // What is left of the clock after its jump.
    static constexpr int kLeftMs = 2000;

    static Kind parse(const std::string& name)
    {
        for (const auto& [text, kind] : {std::pair{"none", Kind::Watch}, {"pause", Kind::Pause}, {"menu", Kind::Menu},
                                         {"focus", Kind::Focus}})
            if (name == text)
                return kind;
        return Kind::None;
    }

    // A new day; the break `offset` frames from the clock's end (negative: before
    // it). So that the time runs out on a busy camp, not after every hole is done,
    // the clock is moved on to kLeftMs before its end once `playMs` have been played.
    void reset(Kind breakKind, int offset, int playMs)
    {
        *this = TimeUpBreak();
        kind = breakKind;
        offsetFrames = offset;
        jumpAtMs = playMs;
    }

    // One frame: true while the game is held (the player keeps his hands off). Each
    // leftover or movement found is added to `faults`, each kind once a day.
    bool step(SceneGame* day, kv::host::Window& window, int frameMs, std::vector<std::string>& faults)
    {
        if (kind == Kind::None)
            return false;
        timeRanOut = timeRanOut || day->state == LevelSite::StateTimeUp || day->state == LevelSite::StateAfterWhistle;
        endFrames += timeRanOut ? 1 : 0;
        // Every hole finished (also the last one during the whistle), the finds come at
        // once, with no wait for the camp.
        allFinished = allFinished || day->state == LevelSite::StateAllHolesFinished;
        if (timeRanOut && !allFinished && day->state >= LevelSite::StateFoundArtifacts && !restChecked) {
            restChecked = true;
            leftovers(day, false, faults);
        }
        switch (phase) {
        case Phase::Waiting:
            jumpClock(day);
            if (kind == Kind::Watch || !due(day, frameMs))
                return false;
            hold(*day, window, true);
            phase = Phase::Holding;
            return true;
        case Phase::Holding:
            ++held;
            if (held == kSettleFrames)
                still = snapshot(day);
            else if (held > kSettleFrames && still != snapshot(day))
                tell(faults, "moved", "the camp moved on while the game was held: " + describeCrew(day));
            if (held >= kHoldFrames) {
                hold(*day, window, false);
                phase = Phase::Done;
            }
            return true;
        case Phase::Done:
            return false;
        }
        return false;
    }

    // At the day-end dialog.
    void atDayEnd(SceneGame* day, std::vector<std::string>& faults)
    {
        if (kind != Kind::None)
            leftovers(day, true, faults);
    }

    [[nodiscard]] bool heldOnce() const { return phase != Phase::Waiting; }

private:
    enum class Phase { Waiting, Holding, Done };

    void jumpClock(SceneGame* day)
    {
        KavrinClock* clock = day->clock;
        if (jumped || !clock || day->state != LevelSite::StatePlaying || clock->timeLimit <= kLeftMs)
            return;
        // DAYBOT_END_ON_PUFF=1: the clock runs out as the thief's arrival puff rises.
        if (endOnPuff) {
            Gneaugood* thief = day->hasGneaugood ? day->gneaugood : nullptr;
            if (!thief || !thief->isPuffingIn() || thief->poofStep != 3)
                return;
            jumped = true;
            clock->elapsedTime = clock->timeLimit - 1;
            return;
        }
        if (clock->elapsedTime < jumpAtMs)
            return;
        jumped = true;
        clock->elapsedTime = std::max(clock->elapsedTime, clock->timeLimit - kLeftMs);
    }

public:
    // Frames since the clock ran out, while the day's end is played (-1 before it).
    [[nodiscard]] int framesIntoDayEnd() const { return timeRanOut ? endFrames : -1; }

private:

    bool due(SceneGame* day, int frameMs)
    {
        if (day->state >= LevelSite::StateTimeUp && day->state <= LevelSite::StateAfterWhistle) {
            // Frames since the clock ran out, the first one counted 0.
            return offsetFrames >= 0 && framesSinceEnd++ >= offsetFrames;
        }
        int elapsed = 0;
        int limit = 0;
        if (offsetFrames >= 0 || day->state != LevelSite::StatePlaying || !day->readClock(elapsed, limit) ||
            limit <= 0)
            return false;
        return limit - elapsed <= -offsetFrames * frameMs;
    }

    void hold(SceneGame& day, kv::host::Window& window, bool on)
    {
        switch (kind) {
        case Kind::Pause:
            // The pause key opens the menu; the player's resume closes it.
            if (on)
                pressPauseKey(window);
            break;
        case Kind::Menu:
            if (QZ2::Sprite* button = on ? day.findComponent("Menu_Button") : nullptr)
                clickAt(window, centreOf(button).x, centreOf(button).y);
            break;
        case Kind::Focus:
            pushEvent(window, on ? kv::host::EventType::FocusLost : kv::host::EventType::FocusGained);
            break;
        case Kind::None:
        case Kind::Watch:
            break;
        }
    }

    // What moves in a running camp: the figures' places, the clock, the pop-ups' rise
    // and fade, the whistle's frame.
    static std::vector<float> snapshot(SceneGame* day)
    {
        std::vector<float> at;
        const auto place = [&at](QZ2::Sprite* sprite) {
            if (sprite)
                at.insert(at.end(), {sprite->getX(), sprite->getY(), float(sprite->getFrameIndex())});
        };
        for (KavrinWorker* worker : day->workers)
            place(worker);
        place(day->lucy);
        place(day->hannah);
        if (day->hasGneaugood)
            place(day->gneaugood);
        for (const auto& label : day->scorePopupLabels)
            if (label)
                at.insert(at.end(), {label->getY(), float(label->alpha)});
        for (const auto& sprite : day->whistleSprites)
            place(sprite.get());
        int elapsed = 0;
        int limit = 0;
        if (day->readClock(elapsed, limit))
            at.push_back(float(elapsed));
        at.push_back(float(day->state));
        return at;
    }

    // What the day's play may not leave behind once the camp is at rest (and, at the
    // day-end dialog, once the day's end has played).
    void leftovers(SceneGame* day, bool dayEnd, std::vector<std::string>& faults)
    {
        const std::string when = dayEnd ? " at the day-end dialog" : " once the camp was at rest";
        for (KavrinWorker* worker : day->workers) {
            if (worker->state == KavrinCharacter::StateWalking)
                tell(faults, "walking", workerLabel(day, worker) + " still walking" + when);
            if (worker->hole)
                tell(faults, "at hole", workerLabel(day, worker) + " still at a hole" + when);
            if (worker->spiral && worker->spiral->visible)
                tell(faults, "spiral", workerLabel(day, worker) + "'s spiral still turning" + when);
        }
        for (const auto& [who, boss] : {std::pair<const char*, KavrinBoss*>{"Lucy", day->lucy}, {"Hannah", day->hannah}})
            if (boss && boss->state == KavrinCharacter::StateWalking)
                tell(faults, "boss walking", std::string(who) + " still walking" + when);
        for (int n = 1; n <= 8; ++n)
            if (KavrinHole* hole = day->getHole(n, false); hole && hole->balloon && hole->balloon->visible)
                tell(faults, "balloon", "h" + std::to_string(n) + "'s balloon still shown" + when);
        if (Gneaugood* thief = day->hasGneaugood ? day->gneaugood : nullptr; thief && !thief->isOffStage())
            tell(faults, "thief", "the thief or his puff still shown" + when);
        for (const auto& sprite : day->whistleSprites)
            if (sprite && sprite->visible)
                tell(faults, "whistle", "the whistle or its bubble still shown" + when);
        if (!dayEnd)
            return;
        if (!day->scorePopupLabels.empty())
            tell(faults, "pop-up", std::to_string(day->scorePopupLabels.size()) + " pop-up line(s) still up" + when);
        if (day->clock && day->clock->warningActive)
            tell(faults, "warning", "the clock's warning still running" + when);
    }

    void tell(std::vector<std::string>& faults, const std::string& key, const std::string& what)
    {
        for (const std::string& told : toldKinds)
            if (told == key)
                return;
        toldKinds.push_back(key);
        faults.push_back(what);
    }

    Kind kind = Kind::None;
    int offsetFrames = 0;
    Phase phase = Phase::Waiting;
    int jumpAtMs = 0;
    int endFrames = 0;
    bool endOnPuff = std::getenv("DAYBOT_END_ON_PUFF") != nullptr;
    bool jumped = false;
    int framesSinceEnd = 0;
    int held = 0;
    bool timeRanOut = false;
    bool allFinished = false;
    bool restChecked = false;
    std::vector<float> still;
    std::vector<std::string> toldKinds;
};

} // namespace kv::daybot
