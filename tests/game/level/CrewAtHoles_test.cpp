// The real crew at the level's own holes: a worker carried onto a hole by the
// mouse, whole dig and pick cycles with the meter and the hole's step, needs
// pulled together and dropped at an artifact, the love match, the news of new
// work, and the thief's spell and theft on a running day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CampFixture.h"
#include "CampPointer.h"
#include "CrewTestSupport.h"
#include "HoleTestSupport.h"
#include "framework/platform/Message.h"
#include "framework/scene/Modifier.h"
#include "framework/sound/SoundManager.h"
#include "game/level/KavrinClock.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinPicker.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/Lucy.h"
#include "game/objects/SiteSupport.h"
#include "host/audio/AudioSystem.h"
#include "host/audio/Mixer.h"

namespace {

using kv::test::CampOptions;
using QZ2::SmartPtr;

class CrewAtHoles : public kv::test::CampTest, public kv::test::CampPointer {
protected:
    void SetUp() override
    {
        CampTest::SetUp();
        addPictures(kv::test::crewPictures());
        kv::test::setCrewConstants();
        // Slices short enough that no slice digs past a letter.
        QZ2::BasicProperties::instance->setInt("TIME_SLICE_METER_UPDATE", 100);
    }

    void TearDown() override
    {
        stopInput();
        level = nullptr;
        CampTest::TearDown();
    }

    // A running day: the crew of `options` walked in to its slots, the day-start
    // dialog closed; the holes have no work until a test gives them some.
    void startDay(CampOptions options)
    {
        level = makeCamp(options);
        for (int n = 1; n <= options.holes; ++n)
            kv::test::setHoleSequence(*hole(n), "B");
        level->recallWorkers(LevelSite::StateCrewWalksIn);
        frames(*level, 3000);
        ASSERT_EQ(level->state, LevelSite::StateDayStartDialog);
        level->closeDialog("DIALOG_STAGESTART");
        level->setState(LevelSite::StatePlaying);
    }
    void startDay(int diggers, int pickers)
    {
        CampOptions options;
        options.diggersMale = diggers;
        options.pickers = pickers;
        startDay(options);
    }

    KavrinHole* hole(int n) { return level->getHole(n, false); }
    KavrinWorker* worker(int i) { return level->workers[i]; }
    KavrinDigger* digger(int i) { return static_cast<KavrinDigger*>(level->workers[i]); }

    // Holds the worker on the mouse and drops it on the hole, as the click handler does.
    bool place(KavrinWorker* w, KavrinHole* at)
    {
        level->setHeldWorker(w);
        return level->placeHeldWorkerAtHole(at);
    }

    // Runs frames until `done` holds; false when it never did within the limit.
    bool runUntil(const std::function<bool()>& done, int limitMs = 10000)
    {
        for (int t = 0; t <= limitMs; t += 16) {
            if (done())
                return true;
            frames(*level, 16);
        }
        return false;
    }

    // A day of one digger, placed at hole 1 and asking there for an apple; null when
    // it never asked.
    KavrinWorker* firstAskingForAnApple()
    {
        startDay(1, 0);
        kv::test::setHoleSequence(*hole(1), "DDDDDDDDB");
        KavrinWorker* w = worker(0);
        if (!place(w, hole(1)))
            return nullptr;
        w->pendingRequest = RequestFood;
        w->pendingDetail = RequestApple;
        w->needTimer = 1;
        return runUntil([&] { return w->activity == KavrinWorker::ActivityAsking; }) ? w : nullptr;
    }

    bool waiting(KavrinWorker* w) { return !w->hole && w->state != KavrinCharacter::StateWalking && w->isInWaitArea(); }

    SmartPtr<SceneGame> level;
};

TEST_F(CrewAtHoles, ADiggerCarriedByTheMouseStaysOnlyAtAHoleThatTakesIt)
{
    struct Case {
        const char* name;
        const char* layers;
        bool taken;
    };
    const Case cases[] = {{"dirt", "DDB", true}, {"a rock", "RDB", false}, {"an artifact", "BDD", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startDay(2, 0);
        startInput(*level);
        KavrinHole* target = hole(1);
        kv::test::setHoleSequence(*target, c.layers);
        KavrinWorker* second = worker(1);
        ASSERT_TRUE(waiting(second));
        const float slotX = second->getX();

        mouse(second->getX() + 5, second->getY() - 5, QZ2::MessageType::LeftDown);
        ASSERT_EQ(level->heldWorker, second);
        mouse(target->getX() + 40, target->getY() + 20, QZ2::MessageType::MouseMove);
        mouse(target->getX() + 40, target->getY() + 20, QZ2::MessageType::LeftUp);

        EXPECT_EQ(level->heldWorker, nullptr);
        EXPECT_EQ(second->hole.get() == target, c.taken);
        if (c.taken) {
            const QZ2::Point_t<float> stand = target->getStandPoint(0);
            EXPECT_EQ(second->getX(), stand.x);
            EXPECT_EQ(second->getY(), stand.y);
            EXPECT_EQ(second->activity, KavrinWorker::ActivityDigging);
            EXPECT_EQ(target->holeState, KavrinHole::Worked);
            EXPECT_EQ(second->waitSlot, -1);
            EXPECT_EQ(level->waitSlots, "XO") << "its slot is free again";
            EXPECT_EQ(level->funds, 1) << "placed from the waiting area";
        } else {
            EXPECT_EQ(second->getX(), slotX);
            EXPECT_TRUE(waiting(second));
            EXPECT_EQ(level->waitSlots, "XX");
            EXPECT_EQ(level->funds, 0);
        }
        stopInput();
        level = nullptr;
    }
}

TEST_F(CrewAtHoles, ADiggerDigsTheDirtRunThenLeavesItsHoleToAPicker)
{
    startDay(1, 1);
    KavrinHole* target = hole(1);
    kv::test::setHoleSequence(*target, "DDRB");
    KavrinDigger* d = digger(0);
    KavrinWorker* picker = worker(1);
    ASSERT_TRUE(place(d, target));
    ASSERT_EQ(d->activity, KavrinWorker::ActivityDigging);

    // One digger of 20 ms frames digs a letter (4 units) in 16 x 20 ms of play:
    // a slice of 112 ms (seven frames) adds 1.4 units.
    ASSERT_TRUE(runUntil([&] { return target->meter->depth > 0.0f; }, 500));
    EXPECT_NEAR(target->meter->depth, 112.0f / 320.0f * 4.0f, 1e-4f);
    EXPECT_EQ(target->stepIndex, 0) << "the meter never moves the step";

    const int pickerWaitStart = picker->waitStart;
    ASSERT_TRUE(runUntil([&] { return !d->hole; }, 2000));
    EXPECT_EQ(target->stepIndex, 2) << "the dug dirt is committed";
    EXPECT_EQ(target->meter->depth, 0.0f);
    EXPECT_EQ(d->activity, KavrinWorker::ActivityDone);
    EXPECT_EQ(d->state, KavrinCharacter::StateWalking);
    EXPECT_EQ(target->workerCount(), 0);
    EXPECT_EQ(target->holeState, KavrinHole::Active);
    EXPECT_TRUE(target->needsPicker());
    EXPECT_TRUE(level->pickerWorkKnown) << "the walk off the hole announced the rock";
    EXPECT_GT(picker->waitStart, pickerWaitStart) << "the waiting picker's patience starts again";

    ASSERT_TRUE(runUntil([&] { return waiting(d); }));
    EXPECT_EQ(d->activity, KavrinWorker::ActivityNone);
    EXPECT_EQ(d->waitSlot, 0);
    EXPECT_EQ(level->funds, 1) << "only the placement scored";
}

// A worker dropped on a hole the moment its last worker walks off is taken only
// once the leaver is clear of the place, and then there: never drawn over the
// leaver while he goes (their boxes share at most a quarter of a figure's width, or
// stand in different rows).
TEST_F(CrewAtHoles, AWorkerDroppedAsTheLastOneLeavesStandsClearOfHim)
{
    const auto box = [](KavrinWorker* w) {
        const QZ2::Point_t<float> a = w->localToGlobal(0, 0);
        const QZ2::Point_t<float> b = w->localToGlobal(w->getWidth(), w->getHeight());
        return QZ2::RectF{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    };
    const auto onTop = [&](KavrinWorker* u, KavrinWorker* v) {
        const QZ2::RectF p = box(u), q = box(v);
        const float shared = std::min(p.x + p.width, q.x + q.width) - std::max(p.x, q.x);
        const bool sameRow = p.y < q.y + q.height && q.y < p.y + p.height;
        return sameRow && shared > 0.25f * std::min(p.width, q.width);
    };
    // Figures as big as the game's, the picker's swing as wide as the game's.
    addPictures(kv::test::crewPictures(64, 96, true));
    startDay(1, 1);
    KavrinHole* target = hole(1);
    kv::test::setHoleSequence(*target, "DDRB");
    target->rockPicks = std::string(1, '\20');
    target->rockCount = 1;
    target->picksLeft = 16;
    KavrinDigger* d = digger(0);
    KavrinWorker* p = worker(1);
    ASSERT_TRUE(place(d, target));
    ASSERT_TRUE(runUntil([&] { return !d->hole; }, 3000));
    ASSERT_EQ(d->state, KavrinCharacter::StateWalking);

    int overFrames = 0;
    ASSERT_TRUE(runUntil([&] {
        // Dropped again and again until the hole takes him.
        if (!p->hole)
            place(p, target);
        overFrames += onTop(p, d) ? 1 : 0;
        return waiting(d);
    }));
    EXPECT_EQ(target->workerPlaces[0].get(), p) << "the place the digger left";
    EXPECT_EQ(p->activity, KavrinWorker::ActivityPicking);
    EXPECT_EQ(overFrames, 0) << "the picker stood on the digger's place while he walked off it";
    EXPECT_EQ(target->stepIndex, 2) << "the rock is being picked";
}

// The same beside a partner still at work: the place just left takes the next
// worker once the leaver has walked clear of it, before he is back.
TEST_F(CrewAtHoles, APlaceJustLeftBesideAPartnerWaitsUntilTheLeaverIsClear)
{
    addPictures(kv::test::crewPictures(64, 96));
    startDay(3, 0);
    kv::test::setHoleSequence(*hole(1), "DDDDDDDDDDB");
    KavrinWorker* leaver = worker(0);
    KavrinWorker* partner = worker(1);
    KavrinWorker* next = worker(2);
    ASSERT_TRUE(place(leaver, hole(1)));
    ASSERT_TRUE(place(partner, hole(1)));
    // Walked off as the hole sends one worker away: the walk, then the place.
    level->walkWorkerToWaitArea(leaver);
    hole(1)->removeWorker(leaver);
    ASSERT_EQ(leaver->state, KavrinCharacter::StateWalking);
    const QZ2::Point_t<float> left = hole(1)->getStandPoint(0);

    EXPECT_EQ(hole(1)->workerCount(), 1);
    EXPECT_EQ(hole(1)->freeWorkerPlace(), -1);
    EXPECT_FALSE(place(next, hole(1))) << "the leaver still stands on the place";
    EXPECT_TRUE(waiting(next));
    ASSERT_TRUE(runUntil([&] { return hole(1)->acceptsWorker(next); }, 3000));
    EXPECT_EQ(leaver->state, KavrinCharacter::StateWalking) << "free before he is back in the waiting area";
    EXPECT_TRUE(std::abs(leaver->getX() - left.x) >= 0.75f * leaver->getWidth() ||
                std::abs(leaver->getY() - left.y) >= leaver->getHeight());
    ASSERT_TRUE(place(next, hole(1)));
    EXPECT_EQ(hole(1)->workerPlaces[0].get(), next);
    EXPECT_EQ(hole(1)->workerPlaces[1].get(), partner);
}

// A leaver walking off sideways in the hole's row: the place takes a newcomer once
// the newcomer's stroke, as wide as the game draws it (a pickaxe's swing reaches
// 16 px past the figure each side), would share at most a quarter of a figure's
// width with the leaver.
TEST_F(CrewAtHoles, APlaceWaitsUntilTheLeaverIsClearOfTheNewcomersStroke)
{
    addPictures(kv::test::crewPictures(64, 96, true));
    startDay(0, 2);
    KavrinHole* target = hole(1);
    KavrinWorker* leaver = worker(0);
    KavrinWorker* picker = worker(1);
    ASSERT_EQ(picker->getKindLetter(), 'P');
    kv::test::setHoleSequence(*target, "RRDB");
    target->rockPicks = std::string(2, '\20');
    target->rockCount = 2;
    ASSERT_TRUE(place(leaver, target));
    const QZ2::Point_t<float> stand = target->getStandPoint(0);
    level->walkWorkerToWaitArea(leaver);
    target->removeWorker(leaver);
    frames(*level, 20); // his walking look on, no longer the wider stroke
    ASSERT_EQ(leaver->state, KavrinCharacter::StateWalking);
    ASSERT_EQ(leaver->getWidth(), 64.0f);
    const struct {
        float away;
        bool takes;
    } cases[] = {{48, false}, {60, false}, {66, true}, {90, true}};
    for (const auto& k : cases) {
        leaver->setPosition(stand.x - k.away, stand.y);
        EXPECT_EQ(target->acceptsWorker(picker), k.takes) << k.away << " px off the place";
    }
}

TEST_F(CrewAtHoles, APickerTakesOnePickPerStrokeAndLeavesWhenTheRockBreaks)
{
    startDay(1, 1);
    KavrinHole* target = hole(1);
    kv::test::setHoleSequence(*target, "RDB");
    target->rockPicks = std::string(1, '\3');
    target->rockCount = 1;
    target->rockIndex = 0;
    target->picksLeft = 3;
    KavrinWorker* d = worker(0);
    KavrinPicker* p = static_cast<KavrinPicker*>(worker(1));
    ASSERT_TRUE(place(p, target));
    ASSERT_EQ(p->activity, KavrinWorker::ActivityPicking);
    // It strikes from 16 px left of its stand point.
    EXPECT_EQ(p->getX(), target->getStandPoint(0).x - 16.0f);

    std::vector<int> picks{target->picksLeft};
    const int diggerWaitStart = d->waitStart;
    ASSERT_TRUE(runUntil([&] {
        if (target->picksLeft != picks.back())
            picks.push_back(target->picksLeft);
        return !p->hole;
    }));
    EXPECT_EQ(picks, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(target->stepIndex, 1);
    EXPECT_EQ(p->activity, KavrinWorker::ActivityDone);
    EXPECT_TRUE(target->needsDigger());
    EXPECT_GT(d->waitStart, diggerWaitStart) << "the waiting digger heard of the dirt";
    ASSERT_TRUE(runUntil([&] { return waiting(p); }));
    EXPECT_EQ(p->waitSlot, 1);
}

// Workers called off their holes walk to the waiting area by a few legs: each
// route starts outside his own place's block.
TEST_F(CrewAtHoles, TheWalksFromTheHolesToTheWaitingAreaAreShort)
{
    startDay(2, 1);
    kv::test::setHoleSequence(*hole(1), "DDDDDDDDDDB");
    kv::test::setHoleSequence(*hole(2), "RDB");
    ASSERT_TRUE(place(worker(0), hole(1)));
    ASSERT_TRUE(place(worker(1), hole(1)));
    ASSERT_TRUE(place(worker(2), hole(2)));
    frames(*level, 200);
    level->recallWorkers(-1);
    int longest = 0;
    ASSERT_TRUE(runUntil([&] {
        for (KavrinWorker* w : level->workers)
            if (w->state == KavrinCharacter::StateWalking)
                longest = std::max(longest, int(w->legLooks.size()));
        return waiting(worker(0)) && waiting(worker(1)) && waiting(worker(2));
    }));
    EXPECT_LT(longest, 8);
}

TEST_F(CrewAtHoles, WhenTheTimeRunsOutTheCrewLeavesItsHolesAndWaits)
{
    startDay(2, 1);
    kv::test::setHoleSequence(*hole(1), "DDDDDDDDDDB");
    kv::test::setHoleSequence(*hole(2), "RDB");
    hole(2)->rockPicks = std::string(1, '\20');
    hole(2)->rockCount = 1;
    hole(2)->picksLeft = 16;
    ASSERT_TRUE(place(worker(0), hole(1)));
    ASSERT_TRUE(place(worker(1), hole(1)));
    ASSERT_TRUE(place(worker(2), hole(2)));
    worker(1)->needTimer = 1; // one with a need open: it goes all the same
    frames(*level, 200);
    ASSERT_EQ(worker(1)->activity, KavrinWorker::ActivityAsking);
    level->clock->elapsedTime = level->clock->timeLimit - 16;

    ASSERT_TRUE(runUntil([&] { return waiting(worker(0)) && waiting(worker(1)) && waiting(worker(2)); }, 5000));
    EXPECT_GE(level->state, LevelSite::StateTimeUp);
    EXPECT_EQ(hole(1)->workerCount(), 0);
    EXPECT_EQ(hole(2)->workerCount(), 0);
    const int picks = hole(2)->picksLeft;
    const float depth = hole(1)->meter->depth;
    std::vector<float> places;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(worker(i)->activity, KavrinWorker::ActivityDigging) << i;
        EXPECT_NE(worker(i)->activity, KavrinWorker::ActivityPicking) << i;
        places.push_back(worker(i)->getX());
    }
    // Nobody strikes on: the holes and the crew stay as they are.
    frames(*level, 1000);
    EXPECT_EQ(hole(2)->picksLeft, picks);
    EXPECT_EQ(hole(1)->meter->depth, depth);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(worker(i)->getX(), places[static_cast<size_t>(i)]) << i;
        EXPECT_TRUE(waiting(worker(i))) << i;
    }
}

TEST_F(CrewAtHoles, AStrokeEndingAsTheClockRunsOutLeavesTheDiggerDoneAtItsHole)
{
    startDay(1, 0);
    KavrinHole* target = hole(1);
    kv::test::setHoleSequence(*target, "DDDDDDDDDDB");
    KavrinDigger* d = digger(0);
    ASSERT_TRUE(place(d, target));
    frames(*level, 100);
    ASSERT_EQ(d->activity, KavrinWorker::ActivityDigging);

    // The clock has run out but the level has not looked yet: only the stroke
    // runs on (the animations alone, not the tree with the clock in it).
    level->clock->elapsedTime = level->clock->timeLimit;
    for (int t = 0; t < 2000 && d->activity == KavrinWorker::ActivityDigging; t += 16)
        QZ2::tickModifiers(level->getContainer(), 16);
    EXPECT_EQ(level->state, LevelSite::StatePlaying);
    EXPECT_EQ(d->activity, KavrinWorker::ActivityDone);
    EXPECT_EQ(d->hole.get(), target) << "still on dirt: it stays at its hole";
    EXPECT_EQ(target->workerCount(), 1);
    EXPECT_NE(d->state, KavrinCharacter::StateWalking);
    const float depth = target->meter->depth;
    const int step = target->stepIndex;
    QZ2::tickModifiers(level->getContainer(), 1000);
    EXPECT_EQ(d->activity, KavrinWorker::ActivityDone) << "no further stroke";
    EXPECT_EQ(target->meter->depth, depth);

    // Then the level sees the time is up and calls the crew back.
    ASSERT_TRUE(runUntil([&] { return waiting(d); }, 5000));
    EXPECT_GE(level->state, LevelSite::StateTimeUp);
    EXPECT_EQ(target->workerCount(), 0);
    EXPECT_EQ(target->stepIndex, step);
}

TEST_F(CrewAtHoles, PressingAndReleasingTheMouseOnAWaitingDigger)
{
    struct Case {
        const char* name;
        bool timeUp;
        bool selected; // else picked up, held after its click, put back by a click elsewhere
    };
    const Case cases[] = {{"while the day runs", false, false}, {"after the time is up", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startDay(2, 0);
        startInput(*level);
        ASSERT_NE(level->clickHandler, nullptr);
        if (c.timeUp) {
            level->clock->elapsedTime = level->clock->timeLimit;
            frames(*level, 16);
            ASSERT_GE(level->state, LevelSite::StateTimeUp);
        }
        KavrinWorker* second = worker(1);
        ASSERT_TRUE(waiting(second));
        const float slotX = second->getX();
        const float slotY = second->getY();

        mouse(second->getX() + 5, second->getY() - 5, QZ2::MessageType::LeftDown);
        EXPECT_EQ(level->heldWorker == second, !c.timeUp) << "a press picks it up while the day runs";
        mouse(second->getX() + 5, second->getY() - 5, QZ2::MessageType::LeftUp);
        EXPECT_EQ(level->heldWorker == second, !c.timeUp) << "its click leaves it on the mouse";
        mouse(700, 300, QZ2::MessageType::LeftDown);
        mouse(700, 300, QZ2::MessageType::LeftUp);

        EXPECT_EQ(level->heldWorker, nullptr);
        EXPECT_EQ(level->clickHandler->selectedCharacter == second, c.selected);
        EXPECT_EQ(second->getX(), slotX);
        EXPECT_EQ(second->getY(), slotY);
        EXPECT_TRUE(waiting(second));
        EXPECT_EQ(second->waitSlot, 1);
        EXPECT_EQ(level->waitSlots, "XX");
        EXPECT_EQ(level->funds, 0);
        stopInput();
        level = nullptr;
    }
}

TEST_F(CrewAtHoles, ANeedAtAHoleOfTwoPullsThePartnersNeedForward)
{
    struct Case {
        const char* name;
        int partnerTimer;
        int partnerActivity;
        int partnerRequest;
        int expectedTimer;
    };
    // The threshold is 3000 ms.
    const Case cases[] = {
        {"due soon", 2999, KavrinWorker::ActivityDigging, 0, 10},
        {"at the threshold", 3000, KavrinWorker::ActivityDigging, 0, 3000},
        {"already asking", 500, KavrinWorker::ActivityAsking, 8, 500},
        {"eating", 500, KavrinWorker::ActivityEating, 0, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startDay(2, 0);
        KavrinHole* target = hole(1);
        kv::test::setHoleSequence(*target, "DDDDDDDDB");
        KavrinWorker* first = worker(0);
        KavrinWorker* partner = worker(1);
        ASSERT_TRUE(place(first, target));
        ASSERT_TRUE(place(partner, target));
        partner->needTimer = c.partnerTimer;
        partner->activity = c.partnerActivity;
        partner->request = c.partnerRequest;
        first->needTimer = 5;
        first->update(16);
        EXPECT_EQ(first->activity, KavrinWorker::ActivityAsking);
        EXPECT_EQ(partner->needTimer, c.expectedTimer);
        level = nullptr;
    }

    // Alone at a hole nobody is pulled: the waiting digger keeps its time.
    startDay(2, 0);
    kv::test::setHoleSequence(*hole(1), "DDDDB");
    ASSERT_TRUE(place(worker(0), hole(1)));
    worker(1)->needTimer = 100;
    worker(0)->needTimer = 5;
    worker(0)->update(16);
    EXPECT_EQ(worker(0)->activity, KavrinWorker::ActivityAsking);
    EXPECT_EQ(worker(1)->needTimer, 100);
}

// A worker asking for food counts towards dizziness only while the day runs: the in-
// game menu, the pause key and the window losing its focus all hold its count, and
// the meal brought after a long pause is no late one.
TEST_F(CrewAtHoles, AnOpenNeedWaitsOutAPause)
{
    struct Case {
        const char* name;
        int message; // the message that asks for the menu, or 0 for the Menu button
    };
    const Case cases[] = {{"the Menu button", 0},
                          {"the pause key", QZ2::MessageType::Pause},
                          {"the focus lost", QZ2::MessageType::Focus}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KavrinWorker* w = firstAskingForAnApple();
        ASSERT_NE(w, nullptr);
        const int left = w->needTimer;

        if (c.message == 0) {
            level->onMenuButton();
        } else {
            QZ2::MessageData* data = c.message == QZ2::MessageType::Focus ? new QZ2::BoolMessageData(false) : nullptr;
            const SmartPtr<QZ2::Message> message(new QZ2::Message(data, c.message));
            level->handleMessage(message.get());
        }
        level->update(16);
        ASSERT_TRUE(level->paused);
        frames(*level, 12000); // twice the dizzy delay of food
        EXPECT_EQ(w->activity, KavrinWorker::ActivityAsking);
        EXPECT_EQ(w->needTimer, left);

        level->closeDialog("DIALOG_MENU");
        level->onDialogClosedResume();
        EXPECT_TRUE(runUntil([&] { return w->activity == KavrinWorker::ActivityDizzy; }, 6000))
            << "the count goes on after the pause";
        level = nullptr;
    }
}

// A worker sent off a hole while it asks waits with its need open; carried onto
// another hole it asks there at once: the hole's balloon shows its meal, not the
// shovel of a hole that wants a digger, and the placement scores like any other.
TEST_F(CrewAtHoles, AWorkerPlacedWhileAskingAsksAtItsNewHole)
{
    KavrinWorker* w = firstAskingForAnApple();
    ASSERT_NE(w, nullptr);
    kv::test::setHoleSequence(*hole(2), "DDDDDDDDB");
    hole(1)->sendAllWorkersAway();
    ASSERT_TRUE(runUntil([&] { return waiting(w); }));
    ASSERT_TRUE(w->hasOpenNeed());
    ASSERT_TRUE(hole(2)->refreshRequest());
    ASSERT_EQ(hole(2)->balloon->icons[0]->getImage(), resources->getImage("REQ_SHOVEL", "kavrin"));

    const int funds = level->funds;
    ASSERT_TRUE(place(w, hole(2)));
    EXPECT_EQ(level->funds, funds + 1) << "placed from the waiting area";
    EXPECT_EQ(w->activity, KavrinWorker::ActivityAsking);
    EXPECT_TRUE(hole(2)->balloon->visible);
    EXPECT_EQ(hole(2)->balloon->icons[0]->getImage(), resources->getImage("REQ_APPLE", "kavrin"));
    EXPECT_FALSE(hole(2)->balloon->iconShown[1]);
}

// A need is met or leads to dizziness: carried onto a hole, a worker whose need was
// near dizziness still asks (given the placement's moment to be served), and a dizzy
// one stays dizzy until it is fed.
TEST_F(CrewAtHoles, APlacementNeitherForgivesANeedNorCuresDizziness)
{
    const int moment = QZ2::BasicProperties::instance->getInt("WORKER_MIN_HUNGER_AFTER_PLACEMENT");
    ASSERT_GT(moment, 0);
    struct Case {
        const char* name;
        int timer;
        bool dizzy;
    };
    for (const Case c : {Case{"near dizziness", moment / 2, false}, Case{"dizzy", -20, true}}) {
        SCOPED_TRACE(c.name);
        KavrinWorker* w = firstAskingForAnApple();
        ASSERT_NE(w, nullptr);
        kv::test::setHoleSequence(*hole(2), "DDDDDDDDB");
        hole(1)->sendAllWorkersAway();
        ASSERT_TRUE(runUntil([&] { return waiting(w); }));
        w->needTimer = c.timer;
        if (c.dizzy)
            w->activity = KavrinWorker::ActivityDizzy;

        ASSERT_TRUE(place(w, hole(2)));
        EXPECT_EQ(w->request, RequestFood);
        EXPECT_EQ(w->requestDetail, RequestApple);
        EXPECT_TRUE(hole(2)->balloon->visible);
        if (c.dizzy) {
            EXPECT_EQ(w->activity, KavrinWorker::ActivityDizzy);
            frames(*level, 2 * moment);
            EXPECT_EQ(w->activity, KavrinWorker::ActivityDizzy) << "no cure but a meal";
            continue;
        }
        EXPECT_EQ(w->activity, KavrinWorker::ActivityAsking);
        EXPECT_EQ(hole(2)->balloon->icons[0]->getImage(), resources->getImage("REQ_APPLE", "kavrin"));
        frames(*level, moment - 100);
        EXPECT_EQ(w->activity, KavrinWorker::ActivityAsking) << "a moment to bring the apple";
        EXPECT_TRUE(runUntil([&] { return w->activity == KavrinWorker::ActivityDizzy; }, 1000));
    }
}

// A worker under the thief's spell when the time runs out walks home with the rest;
// the spell's spiral goes with him and does not turn on over his empty hole through
// the day's end.
TEST_F(CrewAtHoles, AHypnotisedWorkerCalledHomeLeavesNoSpiralBehind)
{
    startDay(1, 0);
    kv::test::setHoleSequence(*hole(1), "DDDDDDDDDDB");
    KavrinWorker* w = worker(0);
    ASSERT_TRUE(place(w, hole(1)));
    frames(*level, 200);
    w->hypnotize();
    ASSERT_TRUE(w->spiral && w->spiral->visible && w->spiral->parent);
    level->clock->elapsedTime = level->clock->timeLimit - 16;
    ASSERT_TRUE(runUntil([&] { return waiting(w) && level->state >= LevelSite::StateAfterWhistle; }, 8000));
    EXPECT_FALSE(w->spiral && w->spiral->visible && w->spiral->parent);
    EXPECT_NE(w->activity, KavrinWorker::ActivityHypnotized);
}

TEST_F(CrewAtHoles, RecoveryAtAnArtifactDropsTheNeed)
{
    struct Case {
        const char* name;
        int activity;
        int detail;
        bool atArtifact;
        int expectedRequest;
        bool staysAtHole;
    };
    const Case cases[] = {
        {"dizzy, at an artifact", KavrinWorker::ActivityDizzy, 100, true, 0, false},
        {"hypnotised, at an artifact", KavrinWorker::ActivityHypnotized, 102, true, 0, false},
        {"dizzy, on dirt", KavrinWorker::ActivityDizzy, 101, false, 8, true},
        {"asking, at an artifact", KavrinWorker::ActivityAsking, 102, true, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startDay(1, 0);
        KavrinHole* target = hole(1);
        kv::test::setHoleSequence(*target, "DB");
        KavrinWorker* w = worker(0);
        ASSERT_TRUE(place(w, target));
        if (c.atArtifact)
            target->stepIndex = 1;
        w->activity = c.activity;
        w->request = c.detail == 102 ? 9 : 8;
        w->requestDetail = c.detail;

        w->recover();
        EXPECT_EQ(w->request, c.expectedRequest);
        EXPECT_EQ(w->hole.get() == target, c.staysAtHole);
        if (c.staysAtHole)
            EXPECT_EQ(w->activity, KavrinWorker::ActivityAsking);
        else
            EXPECT_EQ(w->activity, KavrinWorker::ActivityDone) << "nothing left to dig: it goes";
        level = nullptr;
    }
}

TEST_F(CrewAtHoles, TheCrushPairScoresItsLoveMatchOnce)
{
    startDay(3, 0);
    KavrinWorker* a = worker(0);
    KavrinWorker* b = worker(1);
    KavrinWorker* other = worker(2);
    a->inCrushPair = true;
    b->inCrushPair = true;
    kv::test::setHoleSequence(*hole(1), "DDDDDDDDB");
    kv::test::setHoleSequence(*hole(2), "DDDDDDDDB");
    const auto sendAllBack = [&](KavrinHole* from) {
        from->sendAllWorkersAway();
        ASSERT_TRUE(runUntil([&] { return waiting(a) && waiting(b) && waiting(other); }));
    };

    // One of the pair with somebody else: two placements, no match.
    ASSERT_TRUE(place(a, hole(1)));
    ASSERT_TRUE(place(other, hole(1)));
    EXPECT_EQ(level->funds, 2);
    EXPECT_TRUE(a->inCrushPair);
    sendAllBack(hole(1));

    ASSERT_TRUE(place(b, hole(2)));
    ASSERT_TRUE(place(a, hole(2)));
    EXPECT_EQ(level->funds, 2 + 2 + 8);
    EXPECT_FALSE(a->inCrushPair);
    EXPECT_FALSE(b->inCrushPair);
    sendAllBack(hole(2));

    ASSERT_TRUE(place(a, hole(1)));
    ASSERT_TRUE(place(b, hole(1)));
    EXPECT_EQ(level->funds, 12 + 2) << "the pair has had its match";
}

TEST_F(CrewAtHoles, PartnersOfOneColourScoreOnlyWhenTheDayHasSeveralColours)
{
    struct Case {
        int colours;
        int secondColour;
        int expectedFunds;
    };
    // Two placements (1 each), and the colour match (4) on the second arrival.
    const Case cases[] = {{2, 1, 2 + 4}, {2, 2, 2}, {1, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " colours, second digger of colour " << c.secondColour);
        startDay(2, 0);
        level->numDiggerColors = c.colours;
        digger(0)->colour = 1;
        digger(1)->colour = c.secondColour;
        kv::test::setHoleSequence(*hole(1), "DDDDDDDDB");
        ASSERT_TRUE(place(digger(0), hole(1)));
        ASSERT_TRUE(place(digger(1), hole(1)));
        EXPECT_EQ(level->funds, c.expectedFunds);
        level = nullptr;
    }
}

TEST_F(CrewAtHoles, OnlyNewWorkIsAnnounced)
{
    startDay(1, 1);
    KavrinWorker* d = worker(0);
    KavrinWorker* p = worker(1);
    level->diggerWorkKnown = false;
    level->pickerWorkKnown = false;
    // Each step lets the clock run on, so a fresh wait start shows an offer.
    int lastDigger = d->waitStart;
    int lastPicker = p->waitStart;
    const auto offered = [&](bool toDigger, bool toPicker) {
        frames(*level, 160);
        level->announceWork();
        EXPECT_EQ(d->waitStart != lastDigger, toDigger);
        EXPECT_EQ(p->waitStart != lastPicker, toPicker);
        lastDigger = d->waitStart;
        lastPicker = p->waitStart;
    };

    offered(false, false);
    kv::test::setHoleSequence(*hole(1), "DB");
    {
        SCOPED_TRACE("dirt comes up");
        offered(true, false);
    }
    EXPECT_TRUE(level->diggerWorkKnown);
    kv::test::setHoleSequence(*hole(2), "DB");
    {
        SCOPED_TRACE("more dirt is no news");
        offered(false, false);
    }
    kv::test::setHoleSequence(*hole(2), "RB");
    {
        SCOPED_TRACE("a rock is news for the picker only");
        offered(false, true);
    }
    EXPECT_TRUE(level->pickerWorkKnown);

    // A placement only takes the holes' state in, without an offer.
    kv::test::setHoleSequence(*hole(2), "B");
    frames(*level, 160);
    ASSERT_TRUE(place(d, hole(1)));
    EXPECT_FALSE(level->pickerWorkKnown) << "the rock is gone";
    EXPECT_TRUE(level->diggerWorkKnown) << "one of the hole's two places is still free";
    EXPECT_EQ(p->waitStart, lastPicker);
}

class ThiefAtHoles : public CrewAtHoles {
protected:
    void startThiefDay(int diggers)
    {
        CampOptions options;
        options.diggersMale = diggers;
        options.gneaugood = true;
        level = makeCamp(options);
        GneaugoodSettings& tuning = level->gneaugoodSettings;
        tuning = GneaugoodSettings{};
        tuning.initialWaitMin = 100;
        tuning.idleWaitMin = 100000;
        tuning.idleWaitRange = 1;
        tuning.percentChanceMove = 100;
        tuning.maxDeedsTrip = 1;
        tuning.timeBetweenDeedsMin = 100;
        tuning.timeBetweenDeedsMax = 101;
        tuning.preDeedDelay = 50;
        tuning.hypnotizeSpeed = 300;
        tuning.stealArtifactFrameSpeed = 20;
        tuning.numClicksToBonk = 2;
        // No deed until a test allows one.
        tuning.chanceStealItem = 0;
        tuning.chanceStealArtifact = 0;
        tuning.chanceHypnotize = 0;
        tuning.chanceMassHypnotize = 0;
        for (int n = 1; n <= options.holes; ++n)
            kv::test::setHoleSequence(*hole(n), "B");
        // No second copy on the cook's table: the draw's zero-weight first deed (the
        // item theft) is impossible, so the draws go on to the deed a test allows.
        QZ2::Sprite* food = level->findComponent("TABLE_COOKIE");
        ASSERT_NE(food, nullptr);
        QZ2::GameNode* second = food->findChild("ITEM_APPLE2", false);
        ASSERT_NE(second, nullptr);
        second->setVisible(false);
        level->recallWorkers(LevelSite::StateCrewWalksIn);
        frames(*level, 3000);
        ASSERT_EQ(level->state, LevelSite::StateDayStartDialog);
        level->closeDialog("DIALOG_STAGESTART");
    }
    Gneaugood& thief() { return *level->gneaugood; }

    void TearDown() override
    {
        if (mixer) {
            (void)mixer->takeRecording();
            QZ2::SoundManager::instance->release();
            kv::audio::selectOutput(kv::audio::Output::Device);
            mixer = nullptr;
        }
        CrewAtHoles::TearDown();
    }

    // A day whose thief steals the second apple, once a trip, and waits long between
    // deeds; his departures heard through the mixer's null output.
    void startStealingDay()
    {
        if (!mixer) {
            kv::audio::selectOutput(kv::audio::Output::Null);
            QZ2::SoundManager::createInstance();
            ASSERT_TRUE(QZ2::SoundManager::soundAvailable);
            mixer = kv::audio::mixer();
            addSound("SOUND_GNEAUGOOD_LEAVE", 0.5f);
        }
        level = nullptr;
        startThiefDay(1);
        level->findComponent("TABLE_COOKIE")->findChild("ITEM_APPLE2", false)->setVisible(true);
        GneaugoodSettings& tuning = level->gneaugoodSettings;
        tuning.chanceStealItem = 1;
        tuning.maxDeedsTrip = 3;
        tuning.stealItemFrameSpeed = 100;
        tuning.timeBetweenDeedsMin = 5000;
        tuning.timeBetweenDeedsMax = 5001;
        tuning.preDeedDelay = 1000;
        tuning.bonkDelay = 300;
        mixer->startRecording();
        level->setState(LevelSite::StatePlaying);
    }

    // How often his departure was heard since the last call.
    int departuresHeard()
    {
        const std::string leaveVolume = "volume " + std::to_string(int(0.5f * 255.0f));
        int count = 0;
        bool starting = false;
        for (const std::string& call : mixer->takeRecording()) {
            if (call == "play paused" || call == "play")
                starting = true;
            else if (starting && call.rfind("volume ", 0) == 0) {
                count += call == leaveVolume ? 1 : 0;
                starting = false;
            }
        }
        return count;
    }

    // Whether the level's shared puff, once out of sight (at once, or after the puff
    // already showing), shows again in any frame of the next `ms`.
    bool puffShowsAgainWithin(int ms)
    {
        QZ2::Sprite* puff = level->effectSprite(2);
        bool hidden = !puff->visible;
        bool again = false;
        for (int t = 0; t < ms; t += 16) {
            frames(*level, 16);
            again = again || (hidden && puff->visible);
            hidden = hidden || !puff->visible;
        }
        return again;
    }

    kv::audio::Mixer* mixer = nullptr;
};

TEST_F(ThiefAtHoles, HeHypnotisesExactlyOneOfTwoWorkers)
{
    startThiefDay(2);
    kv::test::setHoleSequence(*hole(1), "DDDDDDDDDDB");
    ASSERT_TRUE(place(worker(0), hole(1)));
    ASSERT_TRUE(place(worker(1), hole(1)));
    level->gneaugoodSettings.chanceHypnotize = 1;
    level->setState(LevelSite::StatePlaying);

    ASSERT_TRUE(runUntil([&] { return thief().behaviour == Gneaugood::HypnotizingOne; }, 3000));
    int hypnotised = 0;
    int panicking = 0;
    for (int i = 0; i < 2; ++i) {
        hypnotised += worker(i)->activity == KavrinWorker::ActivityHypnotized ? 1 : 0;
        panicking += worker(i)->activity == KavrinWorker::ActivityPanicking ? 1 : 0;
    }
    EXPECT_EQ(hypnotised, 1);
    EXPECT_EQ(panicking, 1);
    KavrinWorker* spellbound = worker(0)->activity == KavrinWorker::ActivityHypnotized ? worker(0) : worker(1);
    KavrinWorker* spared = spellbound == worker(0) ? worker(1) : worker(0);
    ASSERT_NE(spellbound->spiral.get(), nullptr);
    EXPECT_TRUE(spellbound->spiral->visible);

    // One deed per trip: he leaves, the spared worker calms down and digs on.
    ASSERT_TRUE(runUntil([&] { return thief().behaviour == Gneaugood::TentFirstWait; }));
    EXPECT_EQ(spellbound->activity, KavrinWorker::ActivityHypnotized);
    EXPECT_FALSE(spellbound->spiral->visible);
    EXPECT_EQ(spared->activity, KavrinWorker::ActivityDigging);
    EXPECT_EQ(spellbound->hole.get(), hole(1));

    // Medicine handed over at the hole wakes it, and it digs again.
    QZ2::Sprite* tools = level->findComponent("TABLE_HANNAH");
    ASSERT_NE(tools, nullptr);
    auto* medicine = dynamic_cast<ClickObject*>(tools->findChild("ITEM_MEDICINE", false));
    ASSERT_NE(medicine, nullptr);
    EXPECT_FALSE(spared->wantsItem(medicine));
    hole(1)->beginHandOver();
    EXPECT_TRUE(hole(1)->interactWith(medicine));
    EXPECT_EQ(spellbound->activity, KavrinWorker::ActivityDigging);
    EXPECT_EQ(spellbound->request, 0);
}

TEST_F(ThiefAtHoles, HeStealsAnUncoveredArtifactButNotLucysOwn)
{
    for (const bool lucysHole : {false, true}) {
        SCOPED_TRACE(lucysHole ? "Lucy's hole" : "a free hole");
        startThiefDay(1);
        KavrinHole* target = hole(1);
        kv::test::setHoleSequence(*target, "BDD");
        target->revealArtifact();
        ASSERT_NE(target->artifactSprite.get(), nullptr);
        // Held here only to look at it once everyone else has let it go.
        const SmartPtr<QZ2::Sprite> artifact = target->artifactSprite;
        if (lucysHole)
            level->lucy->currentHole = target;
        level->diggerWorkKnown = false;
        level->gneaugoodSettings.chanceStealArtifact = 1;
        level->setState(LevelSite::StatePlaying);

        const bool stolen = runUntil([&] { return target->stepIndex == 1; }, 3000);
        EXPECT_EQ(stolen, !lucysHole);
        if (!lucysHole) {
            EXPECT_EQ(target->artifactSprite.get(), nullptr);
            // Gone with him: neither shown nor left hidden under the hole.
            frames(*level, 20);
            EXPECT_FALSE(artifact->visible);
            EXPECT_EQ(artifact->parent, nullptr) << "out of the scene once stolen";
            EXPECT_EQ(target->artifactDirtSprite.get(), nullptr);
            for (const auto& sparkle : target->sparkleSprites)
                EXPECT_EQ(sparkle.get(), nullptr);
            EXPECT_EQ(artifact->refCount(), 1) << "nobody else holds it";
            EXPECT_EQ(target->holeState, KavrinHole::Active) << "the dirt below waits for diggers";
            EXPECT_EQ(level->funds, 64);
            EXPECT_TRUE(target->isDirtLayer());
            EXPECT_TRUE(level->diggerWorkKnown) << "the dirt below is announced";
        } else {
            EXPECT_NE(target->artifactSprite.get(), nullptr);
            EXPECT_EQ(level->funds, 0);
            level->lucy->currentHole = nullptr;
        }
        level = nullptr;
    }
}

} // namespace

namespace {

// The day's play ends while the thief is not to be seen (waiting between deeds, or
// gone in the puff after a click): he goes home unseen and unheard, with no puff at
// the place he left nor a departure sound later in the day's end.
TEST_F(ThiefAtHoles, TheDayEndingWhileHeIsUnseenRaisesNoPuffAndNoSound)
{
    struct Case {
        const char* what;
        std::function<void()> before; // brings him out of sight
        std::function<void()> end;    // ends the day's play
    };
    const auto betweenDeeds = [this] {
        ASSERT_TRUE(runUntil([&] { return thief().behaviour == Gneaugood::BetweenDeeds; }, 5000));
        frames(*level, 300);
    };
    const auto goneAfterAClick = [this] {
        ASSERT_TRUE(runUntil([&] { return thief().behaviour == Gneaugood::Snickering && thief().visible; }, 5000));
        thief().stun();
        ASSERT_TRUE(runUntil(
            [&] { return thief().behaviour == Gneaugood::LeavingStunned && !thief().visible; }, 5000));
    };
    const auto timeRunsOut = [this] { level->clock->elapsedTime = level->clock->timeLimit; };
    const auto allHolesDoneThenCards = [this] {
        level->setState(LevelSite::StateAllHolesFinished);
        frames(*level, 100);
        level->setState(LevelSite::StateMiniGame);
    };
    const Case cases[] = {
        {"time up between deeds", betweenDeeds, timeRunsOut},
        {"every hole finished between deeds, then the cards", betweenDeeds, allHolesDoneThenCards},
        {"time up while he is gone after a click", goneAfterAClick, timeRunsOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startStealingDay();
        c.before();
        ASSERT_FALSE(thief().visible);
        const int seenBefore = departuresHeard();
        EXPECT_GE(seenBefore, 1) << "he was seen leaving once";
        c.end();
        EXPECT_FALSE(puffShowsAgainWithin(7000));
        EXPECT_FALSE(level->effectSprite(2)->visible);
        EXPECT_EQ(departuresHeard(), 0);
        EXPECT_FALSE(thief().visible);
        EXPECT_FALSE(thief().activeToday) << "home for the rest of the day";
        EXPECT_TRUE(thief().isAtTent());
    }
}

// The time runs out while his arrival puff still rises, before he shows: the puff
// plays out and he does not arrive, nobody hears him leave, and the day's end waits
// for the puff before it goes on to the finds.
TEST_F(ThiefAtHoles, APuffRisingAsTheTimeRunsOutPlaysOutAndTheDayWaitsForIt)
{
    startStealingDay();
    // Slower than the whistle, so the camp is at rest while it still shows.
    QZ2::BasicProperties::instance->setInt("GNEAUGOOD_POOF_FRAMESPEED", 300);
    QZ2::Sprite* puff = level->effectSprite(2);
    ASSERT_TRUE(runUntil([&] { return puff->visible && !thief().visible; }, 5000));
    (void)departuresHeard();
    level->clock->elapsedTime = level->clock->timeLimit;
    bool shown = false;
    bool wentOnUnderThePuff = false;
    int puffMs = 0;
    for (int t = 0; t < 6000; t += 16) {
        frames(*level, 16);
        shown = shown || thief().visible;
        if (puff->visible) {
            puffMs += 16;
            wentOnUnderThePuff = wentOnUnderThePuff || level->state > LevelSite::StateAfterWhistle;
        }
    }
    EXPECT_FALSE(shown) << "he does not arrive once the time is up";
    EXPECT_EQ(puff->getFrameIndex(), 10) << "the puff played to its last frame";
    EXPECT_GT(puffMs, 2500);
    EXPECT_FALSE(puff->visible);
    EXPECT_FALSE(wentOnUnderThePuff) << "the day's end waited for the puff";
    EXPECT_GT(level->state, LevelSite::StateAfterWhistle) << "and then went on";
    EXPECT_EQ(departuresHeard(), 0);
    EXPECT_FALSE(thief().activeToday);
    EXPECT_TRUE(thief().isAtTent());
}

// A thief who never came out today holds nothing up: the camp at rest, the day goes
// on to its finds (his puff, never made or never shown, is not taken for one on show).
TEST_F(ThiefAtHoles, ADayHisPuffNeverShowedGoesOnOnceTheCampIsAtRest)
{
    startThiefDay(1);
    level->gneaugoodSettings.initialWaitMin = 1000000;
    level->setState(LevelSite::StatePlaying);
    frames(*level, 200);
    ASSERT_TRUE(thief().isAtTent()) << "not out yet";
    level->clock->elapsedTime = level->clock->timeLimit;
    EXPECT_TRUE(runUntil([&] { return level->state >= LevelSite::StateFoundArtifacts; }, 8000))
        << "stuck in state " << level->state;
}

// Hit once the harm is done (the loot taken, or a spell cast on a worker, who stays
// spellbound), the deed still counts towards his limits; hit before it, it does not.
TEST_F(ThiefAtHoles, AHitAfterTheHarmIsDoneStillCountsTheDeed)
{
    struct Case {
        const char* what;
        bool spell;
        int hitIn;
        int counted;
    };
    const Case cases[] = {
        {"after the theft", false, Gneaugood::ItemsStolen, 1},
        {"while he reaches for the loot", false, Gneaugood::StealingItems, 0},
        {"during the spell on a worker", true, Gneaugood::HypnotizingOne, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startStealingDay();
        if (c.spell) {
            kv::test::setHoleSequence(*hole(1), "DDDDDDDDDDB");
            ASSERT_TRUE(place(worker(0), hole(1)));
            // No second apple: the draw's zero-weight item theft gives way to the spell.
            level->findComponent("TABLE_COOKIE")->findChild("ITEM_APPLE2", false)->setVisible(false);
            level->gneaugoodSettings.chanceStealItem = 0;
            level->gneaugoodSettings.chanceHypnotize = 1;
            level->gneaugoodSettings.hypnotizeSpeed = 1000;
        }
        ASSERT_TRUE(runUntil([&] { return thief().behaviour == c.hitIn; }, 8000));
        ASSERT_TRUE(thief().isStunnable());
        thief().stun();
        EXPECT_EQ(thief().deedsToday, c.counted);
        EXPECT_EQ(thief().deedsThisTrip, c.counted);
        if (c.spell) {
            EXPECT_EQ(worker(0)->activity, KavrinWorker::ActivityHypnotized) << "the spell holds";
        }
        // The rest of the trip counts nothing more for it.
        ASSERT_TRUE(runUntil([&] { return thief().behaviour == Gneaugood::BetweenDeeds; }, 5000));
        EXPECT_EQ(thief().deedsToday, c.counted);
    }
}

// Once the day's play is over he leaves for good: a click on him as he vanishes
// neither pays a hit nor starts his departure again.
TEST_F(ThiefAtHoles, OnceThePlayIsOverHeCannotBeHitAsHeLeaves)
{
    QZ2::BasicProperties::instance->setInt("SCORE_HIT_GNEAUGOOD", 25);
    startStealingDay();
    ASSERT_TRUE(runUntil([&] { return thief().behaviour == Gneaugood::Snickering && thief().visible; }, 5000));
    (void)departuresHeard();
    level->clock->elapsedTime = level->clock->timeLimit;
    frames(*level, 16);
    ASSERT_EQ(thief().behaviour, Gneaugood::Leaving);
    ASSERT_TRUE(thief().visible) << "still in the puff";
    EXPECT_FALSE(thief().isStunnable());
    const int funds = level->funds;
    level->clickHandler->handleClick(&thief());
    frames(*level, 2000);
    EXPECT_EQ(level->funds, funds);
    EXPECT_EQ(departuresHeard(), 1) << "one departure";
    EXPECT_FALSE(thief().activeToday);
}

} // namespace

namespace {

// His snicker head is drawn right under him wherever he turns up: a second deed at a
// place further back or further front takes the head along in the drawing order.
TEST_F(ThiefAtHoles, TheSnickerHeadStaysUnderHimFromPlaceToPlace)
{
    startThiefDay(1);
    level->setState(LevelSite::StatePlaying);
    Gneaugood& g = thief();
    g.stopActions();
    g.setVisible(true);
    const float places[][2] = {{300.0f, 430.0f}, {300.0f, 150.0f}, {500.0f, 400.0f}};
    for (const auto& place : places) {
        SCOPED_TRACE(place[1]);
        g.setPosition(place[0], place[1]);
        g.startSnickerHead();
        ASSERT_NE(g.head.get(), nullptr);
        EXPECT_EQ(g.head->nextSibling, &g);
        EXPECT_TRUE(g.head->visible);
    }
}

} // namespace

using site::feetOf;

// The thief turns up where nobody stands: with the cook right at the second apple's
// spot (as the food table's last canteen put him over the cook) he steps along the
// table off him; at a hole he keeps off its worker and Lucy's home. No figure's feet
// lie within his width of his.
TEST_F(ThiefAtHoles, HeTurnsUpClearOfEveryFigure)
{
    startThiefDay(1);
    QZ2::Sprite* food = level->findComponent("TABLE_COOKIE");
    QZ2::GameNode* apple = food->findChild("ITEM_APPLE2", false);
    apple->setVisible(true);
    int x = 0;
    int y = 0;
    int kind = 0;
    ASSERT_TRUE(level->pickItemToSteal(x, y, kind));
    // The cook stands where the thief would have come.
    level->cook->setPosition(float(x) + thief().getWidth() * 0.5f - level->cook->getWidth() * 0.5f,
                             float(y) - level->cook->getHeight());
    ASSERT_LT(std::hypot(feetOf(*level->cook).x - (float(x) + thief().getWidth() * 0.5f), feetOf(*level->cook).y - float(y)),
              1.0f);
    const auto clear = [&](int atX, int atY) {
        const QZ2::Point_t<float> feet{float(atX) + thief().getWidth() * 0.5f, float(atY)};
        std::vector<QZ2::Sprite*> figures = {level->cook, level->toolmaker, level->lucy, level->hannah};
        for (KavrinWorker* w : level->workers)
            if (w->hole)
                figures.push_back(w);
        for (QZ2::Sprite* figure : figures) {
            const QZ2::Point_t<float> at = feetOf(*figure);
            if (std::hypot(at.x - feet.x, at.y - feet.y) < thief().getWidth())
                return false;
        }
        return true;
    };
    ASSERT_TRUE(level->pickItemToSteal(x, y, kind));
    EXPECT_TRUE(clear(x, y)) << "at the food table (" << x << ", " << y << ")";

    // At a hole: the worker he would hypnotise, standing at the spot above the hole.
    level->setState(LevelSite::StatePlaying);
    kv::test::setHoleSequence(*hole(1), "DDDDDDDDB");
    ASSERT_TRUE(place(worker(0), hole(1)));
    KavrinHole* at = nullptr;
    ASSERT_TRUE(level->pickWorkerToHypnotize(x, y, at));
    EXPECT_TRUE(clear(x, y)) << "at the hole (" << x << ", " << y << ")";
    // The spell over the whole camp, its point on the worker's place.
    const QZ2::Point_t<float> place = hole(1)->getStandPoint(0);
    x = int(place.x);
    y = int(place.y);
    ASSERT_TRUE(level->keepThiefClear(x, y));
    EXPECT_TRUE(clear(x, y)) << "for the whole camp (" << x << ", " << y << ")";
    // Its point right above the worker, the thief's feet seven tenths of a figure's
    // height above his: their feet are apart, but the worker's hat would cover the
    // thief's legs. He steps aside off the worker's body (the middle half of a
    // figure's width, head to feet, less 8 px of clear margin).
    const QZ2::Point_t<float> digger = feetOf(*worker(0));
    x = int(digger.x - thief().getWidth() * 0.5f);
    y = int(digger.y - thief().getHeight() * 0.7f);
    ASSERT_GE(std::abs(digger.y - float(y)), thief().getWidth()) << "feet apart";
    ASSERT_TRUE(level->keepThiefClear(x, y));
    const float dx = std::abs(float(x) + thief().getWidth() * 0.5f - digger.x);
    const float dy = std::abs(float(y) - digger.y);
    EXPECT_TRUE(dx >= thief().getWidth() * 0.5f || dy >= thief().getHeight() - 8.0f)
        << "the worker drawn over the thief: feet " << dx << " px aside, " << dy << " px apart";
}

// Raiding a table he stands on the ground in front of it, his feet at or below the
// ends of its legs: at the items' own height plus the steal offset his feet were
// among the legs and he was drawn standing on the table's top.
TEST_F(ThiefAtHoles, HeRaidsATableFromTheGroundInFrontOfIt)
{
    startThiefDay(1);
    QZ2::Sprite* table = level->findComponent("TABLE_COOKIE");
    table->findChild("ITEM_APPLE2", false)->setVisible(true);
    int x = 0;
    int y = 0;
    int kind = 0;
    ASSERT_TRUE(level->pickItemToSteal(x, y, kind));
    const float bottom = table->localToGlobal(0, table->getHeight()).y;
    const float left = table->localToGlobal(0, 0).x;
    const float feetX = float(x) + thief().getWidth() * 0.5f;
    ASSERT_TRUE(feetX >= left && feetX <= left + table->getWidth()) << "at the table, not beside it";
    EXPECT_GE(float(y), bottom - 4.0f) << "the thief's feet at (" << feetX << ", " << y
                                       << "), the table's legs end at y " << bottom;
}

// At a hole's uncovered find he keeps off the place Lucy comes to for it: the player
// may send her while he is at it, and she would walk up right beside him.
TEST_F(ThiefAtHoles, HeStealsAFindClearOfLucysPlaceAtItsHole)
{
    // Figures as wide as the game's (64 px).
    addPictures({{"GNEAUGOOD_DEFAULT", 1, 64, 96}, {"LUCY_DEFAULT", 1, 64, 96}});
    startThiefDay(1);
    KavrinHole* target = hole(1);
    kv::test::setHoleSequence(*target, "BDD");
    target->revealArtifact();
    ASSERT_NE(target->artifactSprite.get(), nullptr);
    int x = 0;
    int y = 0;
    int number = 0;
    ASSERT_TRUE(level->pickArtifactToSteal(x, y, number));
    ASSERT_EQ(number, 1);
    ASSERT_EQ(thief().getWidth(), 64.0f);
    const QZ2::Point_t<float> place = target->getStandPoint(5);
    const float dx = float(x) + thief().getWidth() * 0.5f - (place.x + level->lucy->getWidth() * 0.5f);
    EXPECT_GE(std::hypot(dx, float(y) - place.y), thief().getWidth())
        << "the thief at (" << x << ", " << y << "), Lucy's place (" << place.x << ", " << place.y << ")";
}

// Lucy on her way to a hole's find that is gone (the thief took it) when the player
// puts a digger there: she does not walk on to his place and stand on him, she turns
// home.
TEST_F(CrewAtHoles, LucyGivesUpAHoleAWorkerTookOnHerWay)
{
    addPictures(kv::test::crewPictures(64, 96));
    startDay(1, 0);
    Lucy* lucy = level->lucy;
    ASSERT_NE(lucy, nullptr);
    // Sent as a click sends her.
    level->sendCharacterTo(lucy, hole(1));
    lucy->setCurrentTarget(hole(1));
    frames(*level, 32);
    ASSERT_EQ(lucy->state, KavrinCharacter::StateWalking);
    const QZ2::Point_t<float> spot = hole(1)->getStandPoint(5);
    ASSERT_EQ(lucy->walkEnd.x, spot.x);
    kv::test::setHoleSequence(*hole(1), std::string(200, 'D') + "B");
    KavrinWorker* digger = worker(0);
    ASSERT_TRUE(place(digger, hole(1)));
    EXPECT_FALSE(lucy->walkEnd.x == spot.x && lucy->walkEnd.y == spot.y) << "still on her way to his place";
    int onHim = 0;
    ASSERT_TRUE(runUntil([&] {
        const QZ2::Point_t<float> a = feetOf(*lucy);
        const QZ2::Point_t<float> b = feetOf(*digger);
        const bool standing = lucy->state != KavrinCharacter::StateWalking;
        onHim += standing && std::hypot(a.x - b.x, a.y - b.y) < digger->getWidth() ? 1 : 0;
        return lucy->isAtHome() || (lucy->state != KavrinCharacter::StateWalking && onHim > 0);
    }));
    EXPECT_EQ(onHim, 0) << "she walked on to the worker's place";
    EXPECT_FALSE(lucy->hasHoleQueued(hole(1)));
}

// Lucy's survey ends and the hole asks for a worker while she still stands on the
// place he would take: one dropped there at once waits until she has stepped off, and
// is never drawn over her as she walks home.
TEST_F(CrewAtHoles, AWorkerAtAJustSurveyedHoleNeverStandsOverLucy)
{
    addPictures(kv::test::crewPictures(64, 96));
    std::vector<kv::test::CampPicture> lucyLooks;
    for (const char* look : {"LUCY_DEFAULT", "LUCY_IDLE", "LUCY_WALK_BACK", "LUCY_WALK_FRONT", "LUCY_WALK_SIDE",
                             "LUCY_SURVEY"})
        lucyLooks.push_back({look, 2, 64, 96});
    addPictures(lucyLooks);
    startDay(1, 0);
    Lucy* lucy = level->lucy;
    ASSERT_NE(lucy, nullptr);
    level->lucyTimeToSurveyHole = 400;
    kv::test::setHoleSequence(*hole(1), "DDDDDDDDB");
    hole(1)->setHoleState(KavrinHole::Survey);
    level->sendCharacterTo(lucy, hole(1));
    lucy->setCurrentTarget(hole(1));
    ASSERT_TRUE(runUntil([&] { return hole(1)->holeState == KavrinHole::Active; }));
    KavrinWorker* digger = worker(0);
    bool placed = false;
    int over = 0;
    ASSERT_TRUE(runUntil([&] {
        placed = placed || place(digger, hole(1));
        over += placed && kv::test::overFigure(*digger, *lucy) ? 1 : 0;
        return placed && lucy->isAtHome();
    })) << "the digger never got the hole";
    EXPECT_EQ(over, 0) << "frames of the digger drawn over Lucy walking off his place";
}

namespace {

// Lucy standing still near a hole's place keeps a worker off it only while he would
// be drawn over her body: at home above the upper row, his hat comes up to the clear
// rows under her shoes (90 px apart), and the hole takes him.
TEST_F(CrewAtHoles, LucyStandingAboveAPlaceKeepsAWorkerOffItOnlyWhileHeWouldCoverHer)
{
    addPictures(kv::test::crewPictures(64, 96));
    addPictures({{"LUCY_DEFAULT", 1, 64, 96}, {"LUCY_IDLE", 2, 64, 96}});
    startDay(1, 0);
    Lucy* lucy = level->lucy;
    ASSERT_NE(lucy, nullptr);
    kv::test::setHoleSequence(*hole(1), "DDDDDDDDB");
    const QZ2::Point_t<float> place = hole(1)->getStandPoint(0);
    struct Case {
        float above;
        float aside;
        bool takes;
    };
    for (const Case c : {Case{90, 0, true}, Case{80, 0, false}, Case{40, 0, false}, Case{40, 70, true},
                         Case{0, 40, false}}) {
        lucy->setPosition(place.x + c.aside, place.y - c.above);
        EXPECT_EQ(hole(1)->freeWorkerPlace() == 0, c.takes) << c.above << " px above, " << c.aside << " aside";
    }
}

} // namespace

namespace {

// The thief at his deed beside a hole's place (Peru's day 7: 59 px from a digger put
// there): the place takes a worker once he would stand a figure's width off him.
TEST_F(ThiefAtHoles, AWorkerIsNotPutRightBesideTheThief)
{
    addPictures(kv::test::crewPictures(64, 96));
    addPictures({{"GNEAUGOOD_DEFAULT", 1, 64, 96}});
    startThiefDay(1);
    level->setState(LevelSite::StatePlaying);
    kv::test::setHoleSequence(*hole(1), "DDDDDDDDB");
    thief().setVisible(true);
    ASSERT_EQ(thief().getWidth(), 64.0f);
    const QZ2::Point_t<float> place = hole(1)->getStandPoint(0);
    for (const auto& [aside, takes] : {std::pair{59.0f, false}, std::pair{-59.0f, false}, std::pair{70.0f, true}}) {
        thief().setPosition(place.x + aside, place.y + 22.0f);
        EXPECT_EQ(hole(1)->freeWorkerPlace() == 0, takes) << "the thief " << aside << " px aside";
    }
}

// A digger at work holds his shovel out in front: his picture is wider than he is.
// The thief keeps a figure's width from the digger's own feet, not from the middle of
// his picture, on the side away from the tool as on the side of it.
TEST_F(ThiefAtHoles, HeKeepsClearOfADiggersFeetNotOfTheMiddleOfHisWiderPicture)
{
    addPictures(kv::test::crewPictures(64, 96, true));
    addPictures({{"GNEAUGOOD_DEFAULT", 1, 64, 96}});
    startThiefDay(1);
    level->setState(LevelSite::StatePlaying);
    kv::test::setHoleSequence(*hole(1), "DDDDDDDDB");
    ASSERT_TRUE(place(worker(0), hole(1)));
    frames(*level, 10);
    KavrinWorker& digger = *worker(0);
    const QZ2::RectF picture = site::screenBox(digger);
    ASSERT_GT(picture.width, picture.height * 2 / 3) << "a stroke's picture is wider than the figure";
    const bool facesLeft = digger.localToGlobal(0, 0).x > digger.localToGlobal(digger.getWidth(), 0).x;
    const float figureWidth = picture.height * 2 / 3;
    const float feetX = facesLeft ? picture.x + picture.width - figureWidth / 2 : picture.x + figureWidth / 2;
    const float feetY = picture.y + picture.height;
    const float width = thief().getWidth();
    for (const float side : {-1.0f, 1.0f}) {
        int x = int(feetX + side * (width * 0.5f) - width * 0.5f);
        const int y = int(feetY);
        ASSERT_TRUE(level->keepThiefClear(x, y));
        const float apart = std::hypot(float(x) + width * 0.5f - feetX, float(y) - feetY);
        EXPECT_GE(apart, width - 1.0f) << "the thief at " << x << " beside the digger's feet at " << feetX
                                       << (side < 0 ? " on his left" : " on his right");
    }
}

} // namespace
