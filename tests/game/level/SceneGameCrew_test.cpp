// The crew in the camp: wait-slot places and bookkeeping, the walk-in to the
// slots, the worker held on the mouse, drops on a hole, the walk off a hole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CampFixture.h"
#include "CampPointer.h"
#include "framework/platform/Message.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinWorker.h"

namespace {

using kv::test::CampOptions;
using QZ2::SmartPtr;

constexpr int kWaitLine = 420; // the camp's "DIGGER_WAITAREA_Y"

// A worker of either kind with a fixed picture, logging its looks and offers.
class CrewWorker : public KavrinWorker {
public:
    explicit CrewWorker(char kindLetter) : KavrinWorker(0.0f, 0.0f), letter(kindLetter) {}

    char getKindLetter() override { return letter; }
    int getWaitLineY() override { return kWaitLine; }
    bool isAtHome() override { return isInWaitArea(); }
    void setLook(int look) override { looks.push_back(look); }
    void onWorkOffered(bool diggerWork, bool pickerWork) override { offers.emplace_back(diggerWork, pickerWork); }

    char letter;
    std::vector<int> looks;
    std::vector<std::pair<bool, bool>> offers;
};

class Crew : public kv::test::CampTest, public kv::test::CampPointer {
protected:
    void TearDown() override
    {
        stopInput();
        CampTest::TearDown();
    }

    // A camp whose crew is `diggers` then `pickers` test workers standing in the
    // holding area from its right end leftwards, as the camp set-up places them.
    SmartPtr<SceneGame> campWithCrew(int diggers, int pickers)
    {
        CampOptions options;
        options.diggersMale = 0;
        SmartPtr<SceneGame> level = makeCamp(options);
        level->numDiggersMale = diggers;
        level->numPickers = pickers;
        level->resetWaitSlots(diggers, pickers);
        QZ2::Sprite* lucysTable = level->findComponent("TABLE_LUCY");
        int x = 760;
        for (int i = 0; i < diggers + pickers; ++i) {
            auto* worker = new CrewWorker(i < diggers ? 'O' : 'P');
            worker->addRef(); // the level's reference, released by its teardown
            QZ2::GameNode::insertAfter(worker, lucysTable);
            worker->initLook("HANNAH_DEFAULT", x, kWaitLine, 100);
            level->workers.pushBack(worker);
            x -= i == diggers - 1 ? 60 : i < diggers ? 40 : 30;
        }
        return level;
    }
    static CrewWorker* member(SceneGame& level, int i) { return static_cast<CrewWorker*>(level.workers[i]); }

    // The crew walks in, the day-start dialog is closed and the day runs.
    static void walkInAndStart(SceneGame& level)
    {
        level.recallWorkers(LevelSite::StateCrewWalksIn);
        frames(level, 3000);
        ASSERT_EQ(level.state, LevelSite::StateDayStartDialog);
        level.closeDialog("DIALOG_STAGESTART");
        level.setState(LevelSite::StatePlaying);
    }
};

TEST_F(Crew, SlotsStandRightToLeftCentredInTheWaitingArea)
{
    // dd 40, dp 30, gap 60, area 100 + 400: row 210.
    const SmartPtr<SceneGame> level = campWithCrew(3, 2);
    const std::pair<int, int> cases[] = {{0, 405}, {1, 365}, {2, 325}, {3, 265}, {4, 235}, {-1, 445}};
    for (const auto& [slot, expectedX] : cases) {
        int x = 0;
        int y = 0;
        level->waitSlotPosition(slot, x, y);
        EXPECT_EQ(x, expectedX) << slot;
        EXPECT_EQ(y, kWaitLine) << slot;
    }
    // Without pickers the row is the diggers' alone.
    level->numPickers = 0;
    int x = 0;
    int y = 0;
    level->waitSlotPosition(0, x, y);
    EXPECT_EQ(x, 100 + (400 - 120) / 2 + 120);
}

TEST_F(Crew, SlotsAreReservedByKindAndGivenBack)
{
    const SmartPtr<SceneGame> level = campWithCrew(2, 1);
    EXPECT_EQ(level->waitSlots, "OOP");
    CrewWorker* digger = member(*level, 0);
    CrewWorker* picker = member(*level, 2);
    EXPECT_EQ(level->reserveWaitSlot(picker), 2);
    EXPECT_EQ(picker->waitSlot, 2);
    EXPECT_EQ(level->reserveWaitSlot(digger), 0);
    EXPECT_EQ(level->reserveWaitSlot(member(*level, 1)), 1);
    EXPECT_EQ(level->waitSlots, "XXX");
    picker->waitSlot = -1;
    EXPECT_EQ(level->reserveWaitSlot(picker), -1); // full
    EXPECT_EQ(picker->waitSlot, -1);

    digger->leaveWaitSlot();
    EXPECT_EQ(digger->waitSlot, -1);
    EXPECT_EQ(level->waitSlots, "OXX");
    digger->leaveWaitSlot(); // holds none: nothing changes
    EXPECT_EQ(level->waitSlots, "OXX");
    EXPECT_EQ(level->reserveWaitSlot(digger), 0);

    level->resetWaitSlots(2, 1);
    EXPECT_EQ(level->waitSlots, "OOP");
}

TEST_F(Crew, TheCrewWalksInToItsSlotsThenTheDayStartDialogOpens)
{
    const SmartPtr<SceneGame> level = campWithCrew(3, 2);
    level->recallWorkers(LevelSite::StateCrewWalksIn);
    EXPECT_EQ(level->state, LevelSite::StateCrewWalksIn);
    QZ2::GameNode* back = level->findComponent("BG_BACK");
    EXPECT_EQ(back->nextSibling->getTypeRecord(), member(*level, 4)->getTypeRecord());
    frames(*level, 300);
    EXPECT_EQ(level->state, LevelSite::StateCrewWalksIn); // on the way
    frames(*level, 3000);
    EXPECT_EQ(level->workersArrived, 5);
    EXPECT_EQ(level->state, LevelSite::StateDayStartDialog);
    const float slots[] = {405, 365, 325, 265, 235};
    for (int i = 0; i < 5; ++i) {
        CrewWorker* w = member(*level, i);
        EXPECT_EQ(w->getX(), slots[i]) << i; // exactly: the day's tests compare positions
        EXPECT_EQ(w->getY(), kWaitLine + w->getHeight()) << i;
        EXPECT_TRUE(w->isInWaitArea()) << i;
        EXPECT_EQ(w->waitSlot, i);
        EXPECT_EQ(w->looks.back(), KavrinCharacter::LookRest);
    }
    EXPECT_EQ(level->waitSlots, "XXXXX");
}

TEST_F(Crew, AWorkerIsCarriedOnTheMouseAndPutBackOnItsSlot)
{
    const SmartPtr<SceneGame> level = campWithCrew(2, 0);
    walkInAndStart(*level);
    startInput(*level);
    CrewWorker* second = member(*level, 1); // two diggers: slot 1 at x 300
    ASSERT_TRUE(second->isInWaitArea());

    mouse(305, kWaitLine + 20, QZ2::MessageType::LeftDown);
    ASSERT_EQ(level->heldWorker, second);
    EXPECT_EQ(level->findComponent("Menu_Button")->nextSibling, second);
    EXPECT_FALSE(second->glowsOnHover());

    mouse(600, 300, QZ2::MessageType::MouseMove);
    EXPECT_EQ(second->getX(), 600 - second->getWidth() * 0.5f);
    EXPECT_EQ(second->getY(), 300 + second->getHeight() * 0.5f);

    // Let go over open ground: back on its own slot at once.
    mouse(600, 300, QZ2::MessageType::LeftUp);
    EXPECT_EQ(level->heldWorker, nullptr);
    EXPECT_EQ(second->getX(), 300);
    EXPECT_EQ(second->getY(), kWaitLine + second->getHeight());
    EXPECT_TRUE(second->isInWaitArea());
    EXPECT_EQ(second->state, KavrinCharacter::StateIdle);

    // Nobody is picked up once the day is over.
    level->setState(LevelSite::StateTimeUp);
    mouse(305, kWaitLine + 20, QZ2::MessageType::LeftDown);
    EXPECT_EQ(level->heldWorker, nullptr);
}

TEST_F(Crew, ARefusedDropLeavesTheWorkerOnItsSlot)
{
    const SmartPtr<SceneGame> level = campWithCrew(2, 0);
    walkInAndStart(*level);
    CrewWorker* first = member(*level, 0);
    KavrinHole* hole = level->getHole(1, false);
    ASSERT_NE(hole, nullptr);
    level->setHeldWorker(first);
    first->setPosition(200, 200);
    EXPECT_FALSE(level->placeHeldWorkerAtHole(hole)); // the base worker works nowhere
    EXPECT_EQ(level->heldWorker, nullptr);
    EXPECT_EQ(first->getX(), 340);
    EXPECT_EQ(first->waitSlot, 0);
    EXPECT_EQ(first->hole.get(), nullptr);
    EXPECT_EQ(level->funds, 0);
}

TEST_F(Crew, AWorkerSentOffItsHoleRestsAtItsSlot)
{
    QZ2::BasicProperties::instance->setInt("TIME_DIGGER_WORK_BREAK", 500);
    const SmartPtr<SceneGame> level = campWithCrew(2, 0);
    walkInAndStart(*level);
    CrewWorker* first = member(*level, 0);
    first->leaveWaitSlot();
    first->setPosition(300, 300); // at a hole
    first->groundPoint = {first->getX(), first->getY()};

    level->sendWorkerOffHole(first);
    EXPECT_EQ(first->activity, KavrinWorker::ActivityLeavingHole);
    EXPECT_EQ(first->waitSlot, 0);
    // Down first, then along: 160 + 40 px at 100 px/s.
    frames(*level, 1500);
    EXPECT_EQ(first->getX(), 300);
    frames(*level, 700);
    EXPECT_EQ(first->getX(), 340);
    EXPECT_EQ(first->getY(), kWaitLine + first->getHeight());
    EXPECT_EQ(first->activity, KavrinWorker::ActivityLeavingHole); // resting
    frames(*level, 600);
    EXPECT_EQ(first->activity, KavrinWorker::ActivityBreakOver);
    EXPECT_EQ(first->getX(), 340); // already on its slot: no second walk
}

TEST_F(Crew, ACampInUseIsTornDownWhole)
{
    // Workers at holes, one on the mouse and one hypnotised: the scene's teardown
    // breaks every link (the leak check of the sanitizer build sees the rest).
    SmartPtr<SceneGame> level = campWithCrew(3, 0);
    walkInAndStart(*level);
    KavrinHole* first = level->getHole(1, false);
    KavrinHole* second = level->getHole(2, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    member(*level, 0)->hole = first;
    member(*level, 2)->hole = second;
    member(*level, 2)->hypnotize();
    ASSERT_NE(member(*level, 2)->spiral.get(), nullptr);
    level->setHeldWorker(member(*level, 1));
    frames(*level, 100);
    const QZ2::SmartPtr<KavrinWorker> held(member(*level, 1));
    const QZ2::SmartPtr<KavrinWorker> hypnotised(member(*level, 2));
    manager->currentScene = nullptr;
    level = nullptr;
    EXPECT_EQ(held->refCount(), 1);
    EXPECT_EQ(hypnotised->refCount(), 1);
}

} // namespace
