// The click handler over a small camp of figures and props answering the game's
// records: who is selected, who is sent or queued where, which sound is heard, the
// markers on the holes and the boss's queue step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/sound/SoundManager.h"
#include "host/audio/AudioSystem.h"
#include "tests/game/objects/SiteTestSupport.h"

namespace {

using QZ2::SmartPtr;
using sitetest::Figure;
using sitetest::HoleProp;
using sitetest::ItemProp;
using sitetest::Prop;

// Declared ahead because the two types need each other: a Case's function takes a ClickHandler&,
// while the fixture derives from WithParamInterface<Case>.
class ClickHandler;

// One row of the table: the name becomes the last part of the gtest name, so it must be unique and
// limited to letters, digits and underscores. The function gets a fixture on which SetUp has
// already run.
struct Case {
    const char* name;
    std::function<void(ClickHandler&)> run;
};

// The members are public because the case functions are plain lambdas outside the class and reach
// them through a reference. gtest builds a new fixture per case, so a case may leave its camp
// changed without affecting the next one.
class ClickHandler : public sitetest::SiteTest, public ::testing::WithParamInterface<Case> {
public:
    void SetUp() override
    {
        SiteTest::SetUp();
        // The null output is chosen before the sound manager is created and given up only after
        // its release in TearDown, so the manager's whole life falls under it.
        kv::audio::selectOutput(kv::audio::Output::Null);
        QZ2::SoundManager::createInstance();
        // If this fails, SetUp returns here and the case body is skipped, but gtest still calls
        // TearDown, which therefore has to cope with a half-built fixture.
        ASSERT_TRUE(QZ2::SoundManager::soundAvailable);
        mixer = kv::audio::mixer();
        resources = std::make_unique<sitetest::SiteResources>();
        // The two pictures differ in width so that markers() can tell whose marker it found.
        resources->picture("OBJ_CHECKMARK_LUCY", 6, 6);
        resources->picture("OBJ_CHECKMARK_HANNAH", 5, 5);
        // The levels lie far apart so that heard() can tell the sounds by their peak alone.
        resources->sound("SOUND_CHOOSE_FAIL", 0.2f);
        resources->sound("SOUND_INGAME_CLICK", 0.8f);
        // The four offsets all differ, so a swapped axis or the other boss's constants would show
        // up in the position checks.
        constants->setInt("CHECKMARK_LUCY_HOLE_X", 1);
        constants->setInt("CHECKMARK_LUCY_HOLE_Y", 2);
        constants->setInt("CHECKMARK_HANNAH_HOLE_X", 3);
        constants->setInt("CHECKMARK_HANNAH_HOLE_Y", 4);

        lucy = add<sitetest::LucyFigure>();
        hannah = add<sitetest::HannahFigure>();
        lucy->boss = hannah->boss = true;
        level->lucyFigure = lucy;
        level->hannahFigure = hannah;
        h1 = add<HoleProp>(100.0f, 100.0f);
        h2 = add<HoleProp>(200.0f, 100.0f);
        surveyHole = add<HoleProp>(300.0f, 100.0f);
        // This flag makes the hole Lucy's: a click on it selects her, whereas a click on h1 or h2
        // picks Hannah when a boss is to go.
        surveyHole->surveyor = true;
        balloon = add<Prop>();
        balloon->balloon = true;
        // A click on the balloon is passed on to its owner, so it counts as a click on h1 until a
        // case changes the owner.
        balloon->owner = h1;
        worker = add<sitetest::WorkerFigure>();
        digger = add<sitetest::DiggerFigure>();
        item = add<ItemProp>();
        item->item = true;
        item->holder = hannah;
        bin = add<ItemProp>();
        bin->item = bin->bin = true;
    }
    void TearDown() override
    {
        // Refreshes while the figures, holes and pictures still exist, since the markers are built
        // from the bosses' targets and queues. It needs a handler, so a case that drops the
        // handler must put a new one in place.
        handler->refreshCheckmarks();
        resources.reset();
        if (QZ2::SoundManager::instance)
            QZ2::SoundManager::instance->release();
        // Restores the device output even after a failed case, so the null output does not carry
        // over to tests that run later in the same process.
        kv::audio::selectOutput(kv::audio::Output::Device);
        SiteTest::TearDown();
    }

    // What was played since the last call: "", "fail" or "click".
    std::string heard()
    {
        // Room for 2000 stereo frames of two samples each. Mixing also moves playback on, which is
        // why a case calls this between two actions whose sounds it wants to tell apart.
        std::vector<std::int16_t> out(4000);
        mixer->mix(out.data(), 2000);
        int loudest = 0;
        for (std::int16_t sample : out)
            loudest = std::max(loudest, std::abs(int(sample)));
        // The peak decides: at full scale 32767, a level of 0.2 gives about 6553 and 0.8 about
        // 26213, on either side of 16000. If both sounds overlap, the louder one wins and the
        // result is "click".
        return loudest == 0 ? "" : loudest < 16000 ? "fail" : "click";
    }
    // The marker sizes on a hole: 6 for Lucy's, 5 for Hannah's, in child order.
    static std::vector<int> markers(ClickObject* hole)
    {
        // Obsolete nodes can still hang in the child list after a refresh, so they are skipped.
        // The cast is unchecked: any other live child of the hole must be a Sprite too.
        std::vector<int> out;
        for (QZ2::GameNode* n = hole->firstChild; n; n = n->nextSibling)
            if (!n->obsolete)
                out.push_back(int(static_cast<QZ2::Sprite*>(n)->getWidth()));
        return out;
    }
    using Sent = std::vector<std::pair<KavrinCharacter*, ClickObject*>>;
    // Builds the complete expected list, so comparing it with level->sent also proves that nothing
    // else was sent. The pair uses the base types because the level's list does.
    Sent sentTo(KavrinCharacter* who, ClickObject* where) { return Sent{{who, where}}; }

    KVClickHandler& h() { return *handler; }

    kv::audio::Mixer* mixer = nullptr;
    // As a member it is constructed before SetUp and destroyed after TearDown, so it outlives the
    // resources made and dropped in between.
    kv::test::RenderServices render{true};
    std::unique_ptr<sitetest::SiteResources> resources;
    Figure* lucy = nullptr;
    Figure* hannah = nullptr;
    HoleProp* h1 = nullptr;
    HoleProp* h2 = nullptr;
    HoleProp* surveyHole = nullptr;
    Prop* balloon = nullptr;
    Figure* worker = nullptr;
    Figure* digger = nullptr;
    ItemProp* item = nullptr;
    ItemProp* bin = nullptr;
};

// The single body for the whole table. A fatal ASSERT inside a case leaves just its lambda, but as
// nothing follows the call, that also ends the test.
TEST_P(ClickHandler, Case) { GetParam().run(*this); }

const Case cases[] = {
    {"HoleWithLucySelectedSendsHannah",
     [](ClickHandler& t) {
         // Lucy is selected on purpose: the click on an ordinary hole has to switch to Hannah
         // before the order is given.
         t.h().selectedCharacter = t.lucy;
         EXPECT_TRUE(t.h().handleClick(t.h1));
         EXPECT_EQ(t.h().selectedCharacter, t.hannah);
         EXPECT_EQ(t.level->sent, t.sentTo(t.hannah, t.h1));
         EXPECT_EQ(t.hannah->currentTarget.get(), t.h1);
         EXPECT_EQ(t.heard(), "click");
         EXPECT_EQ(ClickHandler::markers(t.h1), std::vector<int>{5});
         const auto* marker = static_cast<QZ2::Sprite*>(t.h1->firstChild);
         EXPECT_FLOAT_EQ(marker->getX(), 3);
         EXPECT_FLOAT_EQ(marker->getY(), 4);
         EXPECT_TRUE(marker->visible);
     }},
    {"ABalloonStandsForItsHole",
     [](ClickHandler& t) {
         EXPECT_TRUE(t.h().handleClick(t.balloon));
         EXPECT_EQ(t.level->sent, t.sentTo(t.hannah, t.h1));
     }},
    {"LucyWithoutAnActiveHoleIsRefusedAndHannahSelected",
     [](ClickHandler& t) {
         // The return value and the selection are separate: the click is refused, yet Hannah ends
         // up selected. The refusal is silent, unlike that of an order to a hole.
         EXPECT_FALSE(t.h().handleClick(t.lucy));
         EXPECT_EQ(t.h().selectedCharacter, t.hannah);
         t.level->lucyHole = t.h1;
         // State 100 is still refused, while the next case uses 101 and is accepted, so the two
         // together pin the boundary.
         t.level->holeStates[t.h1] = 100;
         EXPECT_FALSE(t.h().handleClick(t.lucy));
         EXPECT_TRUE(t.level->sent.empty());
         EXPECT_EQ(t.heard(), "");
     }},
    {"LucyAtAnActiveHoleSendsTheSelectedBossThere",
     [](ClickHandler& t) {
         t.level->lucyHole = t.h1;
         t.level->holeStates[t.h1] = 101;
         EXPECT_TRUE(t.h().handleClick(t.lucy));
         EXPECT_EQ(t.level->sent, t.sentTo(t.hannah, t.h1));
     }},
    {"WhileHannahWalksASecondHoleIsQueued",
     [](ClickHandler& t) {
         t.h().selectedCharacter = t.hannah;
         // Hannah is already under way to h1, so h2 goes into her queue and nothing is sent. The
         // queue holds h2 alone, because the current target is not part of it, but both holes get
         // a marker.
         t.hannah->setCurrentTarget(t.h1);
         t.hannah->state = KavrinCharacter::StateWalking;
         EXPECT_EQ(t.h().giveOrder(t.h2), KVClickHandler::Queued);
         EXPECT_EQ(t.heard(), "click");
         ASSERT_EQ(t.hannah->taskQueue.size(), 1);
         EXPECT_EQ(t.hannah->taskQueue[0], t.h2);
         EXPECT_EQ(ClickHandler::markers(t.h1), std::vector<int>{5});
         EXPECT_EQ(ClickHandler::markers(t.h2), std::vector<int>{5});
         EXPECT_TRUE(t.level->sent.empty());
         t.hannah->queuesHoles = false;
         // giveOrder acts for the selected character and does not choose one, so this order is
         // Hannah's although a click on the same hole would select Lucy.
         EXPECT_EQ(t.h().giveOrder(t.surveyHole), KVClickHandler::Refused);
         EXPECT_EQ(t.heard(), "fail");
     }},
    {"OneMarkerPerMention",
     [](ClickHandler& t) {
         // Hannah mentions h1 twice, as queue entry and as target, and Lucy once as target, which
         // gives 5, 5 and 6. Lucy's marker comes first in child order.
         t.hannah->taskQueue.pushBack(t.h1);
         t.hannah->currentTarget = t.h1;
         t.lucy->currentTarget = t.h1;
         t.lucy->taskQueue.pushBack(t.balloon); // not a hole: no marker
         t.h().refreshCheckmarks();
         EXPECT_EQ(ClickHandler::markers(t.h1), (std::vector<int>{6, 5, 5}));
         // With the queue entry gone, a refresh drops one of Hannah's two markers and keeps the
         // one for her target.
         t.hannah->taskQueue.clear();
         t.h().refreshCheckmarks();
         t.tick(0);
         EXPECT_EQ(ClickHandler::markers(t.h1), (std::vector<int>{6, 5}));
     }},
    {"AfterTimeUpHannahWithNothingForLucyGoesNowhere",
     [](ClickHandler& t) {
         // This sets the level's timeUp flag and leaves its state alone; the next case changes the
         // state instead.
         t.level->timeUp = true;
         t.level->lucyHole = t.h1;
         t.h().selectedCharacter = t.hannah;
         EXPECT_EQ(t.h().giveOrder(t.h2), KVClickHandler::Refused);
         EXPECT_EQ(t.heard(), "fail");
         // Lucy's hole too: this Hannah carries nothing (the camp's test brings a tool).
         EXPECT_EQ(t.h().giveOrder(t.h1), KVClickHandler::Refused);
         EXPECT_EQ(t.heard(), "fail");
         EXPECT_TRUE(t.level->sent.empty());
     }},
    {"LucyIsRefusedFromTimeUpOn",
     [](ClickHandler& t) {
         t.level->state = LevelSite::StateTimeUp;
         // True means that the click was taken, not that the order succeeded: Lucy is selected,
         // but the order fails audibly and nothing is sent.
         EXPECT_TRUE(t.h().handleClick(t.surveyHole));
         EXPECT_EQ(t.h().selectedCharacter, t.lucy);
         EXPECT_EQ(t.heard(), "fail");
         EXPECT_TRUE(t.level->sent.empty());
         t.level->state = LevelSite::StatePlaying;
         EXPECT_TRUE(t.h().handleClick(t.surveyHole));
         EXPECT_EQ(t.level->sent, t.sentTo(t.lucy, t.surveyHole));
         EXPECT_EQ(ClickHandler::markers(t.surveyHole), std::vector<int>{6});
     }},
    {"OnlyHolesTakeOrders",
     [](ClickHandler& t) {
         t.h().selectedCharacter = t.hannah;
         // A target that is no hole, or null, is refused without a sound, whereas a refused hole
         // plays the fail sound.
         EXPECT_EQ(t.h().giveOrder(t.balloon), KVClickHandler::Refused);
         EXPECT_EQ(t.h().giveOrder(nullptr), KVClickHandler::Refused);
         EXPECT_EQ(t.heard(), "");
     }},
    {"NoClickOutsideStatesSevenToTen",
     [](ClickHandler& t) {
         // 6 and 11 lie directly outside the accepted range, and 16 lies further off.
         for (int state : {6, 11, 16}) {
             t.level->state = state;
             EXPECT_FALSE(t.h().handleClick(t.h1)) << state;
         }
         t.level->state = LevelSite::StateAllHolesFinished;
         EXPECT_TRUE(t.h().handleClick(t.h1));
     }},
    {"RefusedWithoutTheBossesHiddenOrHeldBackByTheTutorial",
     [](ClickHandler& t) {
         // Each obstacle is removed before the next is set up, so a refusal has one cause. Lucy's
         // absence blocks even a click on h1, which would be Hannah's errand.
         t.level->tutorialRefuses = t.h1;
         EXPECT_FALSE(t.h().handleClick(t.h1));
         t.level->tutorialRefuses = nullptr;
         t.h1->setVisible(false);
         EXPECT_FALSE(t.h().handleClick(t.h1));
         t.h1->setVisible(true);
         t.level->lucyFigure = nullptr;
         EXPECT_FALSE(t.h().handleClick(t.h1));
         t.level->lucyFigure = t.lucy;
         t.level->hannahFigure = nullptr;
         EXPECT_FALSE(t.h().handleClick(t.h1));
         EXPECT_FALSE(t.h().handleClick(nullptr));
         EXPECT_TRUE(t.level->sent.empty());
     }},
    {"AHeldWorkerGoesToTheHoleMeantOrBack",
     [](ClickHandler& t) {
         Figure* held = t.add<sitetest::DiggerFigure>();
         t.level->held = held;
         // The balloon is moved to h2 so that its entry in placedAt differs from those of h1 and
         // of the digger, who stands at h1.
         t.balloon->owner = t.h2;
         t.level->workerHoles[t.digger] = t.h1;
         for (ClickObject* clicked : {static_cast<ClickObject*>(t.h1), static_cast<ClickObject*>(t.balloon),
                                      static_cast<ClickObject*>(t.digger)})
             EXPECT_TRUE(t.h().handleClick(clicked));
         EXPECT_EQ(t.level->placedAt, (std::vector<ClickObject*>{t.h1, t.h2, t.h1}));
         EXPECT_EQ(t.level->heldPutBack, 0);
         // With a worker in hand, a click that leads to no hole puts the worker back, and the item
         // itself is not picked up.
         EXPECT_TRUE(t.h().handleClick(t.item));
         EXPECT_EQ(t.level->heldPutBack, 1);
         EXPECT_EQ(t.item->pickUps, 0);
         EXPECT_TRUE(t.level->sent.empty());
     }},
    {"ItemsQueueThemselvesAndTheBinDiscards",
     [](ClickHandler& t) {
         // The bin is flagged as an item too, but a click on it discards instead of picking up.
         EXPECT_TRUE(t.h().handleClick(t.bin));
         EXPECT_EQ(t.bin->discards, 1);
         t.h().selectedCharacter = t.lucy;
         t.item->holder = t.lucy;
         EXPECT_TRUE(t.h().handleClick(t.item));
         EXPECT_EQ(t.item->pickUps, 1);
         EXPECT_EQ(t.h().selectedCharacter, t.lucy) << "the holder";
     }},
    {"AWaitingWorkerIsSelectedAndSentIfTheHoleTakesIt",
     [](ClickHandler& t) {
         t.worker->atHome = true;
         EXPECT_TRUE(t.h().handleClick(t.worker));
         EXPECT_EQ(t.h().selectedCharacter, t.worker);
         // A refused order keeps the worker selected, which is why the second click on h1 sends it
         // without selecting it again.
         t.level->holesAcceptWorkers = false;
         EXPECT_TRUE(t.h().handleClick(t.h1));
         EXPECT_EQ(t.heard(), "fail");
         EXPECT_TRUE(t.level->sent.empty());
         t.level->holesAcceptWorkers = true;
         EXPECT_TRUE(t.h().handleClick(t.h1));
         EXPECT_EQ(t.heard(), "click");
         EXPECT_EQ(t.level->sent, t.sentTo(t.worker, t.h1));
         EXPECT_TRUE(ClickHandler::markers(t.h1).empty()) << "markers are for the bosses";
     }},
    {"AWorkerAtAHoleStandsForIt",
     [](ClickHandler& t) {
         t.h().selectedCharacter = t.hannah;
         // Being listed at a hole turns a click on the worker into a click on h2, so the selected
         // Hannah is sent there.
         t.level->workerHoles[t.worker] = t.h2;
         EXPECT_TRUE(t.h().handleClick(t.worker));
         EXPECT_EQ(t.h().selectedCharacter, t.hannah) << "a busy worker is not selected";
         EXPECT_EQ(t.level->sent, t.sentTo(t.hannah, t.h2));
     }},
    {"TheSelectedDiggerClickedAgainAndBossesAreRefused",
     [](ClickHandler& t) {
         t.digger->atHome = true;
         // Selecting the digger returns false, while selecting the other worker in the earlier
         // case returns true.
         EXPECT_FALSE(t.h().handleClick(t.digger));
         EXPECT_EQ(t.h().selectedCharacter, t.digger);
         EXPECT_FALSE(t.h().handleClick(t.hannah));
         EXPECT_EQ(t.h().selectedCharacter, t.digger) << "a worker's selection stays";
     }},
    {"AStunnableObjectIsStunnedAndTheSelectionStays",
     [](ClickHandler& t) {
         Figure* thief = t.add<sitetest::ThiefFigure>();
         thief->stunnable = true;
         t.h().selectedCharacter = t.lucy;
         EXPECT_TRUE(t.h().handleClick(thief));
         EXPECT_EQ(thief->stuns, 1);
         EXPECT_EQ(t.h().selectedCharacter, t.lucy);
         EXPECT_EQ(t.heard(), "");
     }},
    {"QueueToolItemsAtTheToolTableOneHandFree",
     [](ClickHandler& t) {
         t.hannah->station = 2;
         // One free hand for two tools: one is picked up, but both entries leave the queue. The
         // sum leaves open which tool she takes.
         t.hannah->freeHands = 1;
         std::vector<ItemProp*> tools;
         for (int i = 0; i < 2; ++i) {
             tools.push_back(t.add<ItemProp>());
             tools.back()->item = true;
             tools.back()->category = 2;
             tools.back()->pickedBy = t.hannah;
             t.hannah->taskQueue.pushBack(tools.back());
         }
         EXPECT_FALSE(t.h().processTaskQueue(t.hannah));
         EXPECT_EQ(tools[0]->pickUps + tools[1]->pickUps, 1);
         EXPECT_TRUE(t.hannah->taskQueue.empty());
         EXPECT_EQ(t.hannah->itemMarkerRefreshes, 2);
     }},
    {"QueueItemOfAnotherTableSendsHerThere",
     [](ClickHandler& t) {
         t.hannah->station = 0;
         // The item's category names the table she must go to. The entry stays queued, since she
         // has not picked it up yet.
         t.item->category = 3;
         t.hannah->taskQueue.pushBack(t.item);
         EXPECT_TRUE(t.h().processTaskQueue(t.hannah));
         EXPECT_EQ(t.hannah->stationsAskedFor, std::vector<int>{3});
         EXPECT_EQ(t.hannah->taskQueue.size(), 1);
     }},
    {"QueueBinTakenAtHomeOtherwiseWalkHome",
     [](ClickHandler& t) {
         t.hannah->taskQueue.pushBack(t.bin);
         EXPECT_TRUE(t.h().processTaskQueue(t.hannah));
         EXPECT_EQ(t.hannah->taskQueue.size(), 1) << "stays queued while she walks home";
         EXPECT_EQ(t.hannah->state, KavrinCharacter::StateWalking);
         // Ends the walk and then places her at home, standing in for her arrival, so the second
         // step finds the bin within reach.
         t.hannah->stopActions();
         t.hannah->atHome = true;
         EXPECT_TRUE(t.h().processTaskQueue(t.hannah));
         EXPECT_EQ(t.bin->pickUps, 1);
         EXPECT_TRUE(t.hannah->taskQueue.empty());
     }},
    {"QueueOnlyOtherEntriesYieldsFalseAndKeepsThem",
     [](ClickHandler& t) {
         t.hannah->taskQueue.pushBack(t.balloon);
         t.hannah->taskQueue.pushBack(t.worker);
         EXPECT_FALSE(t.h().processTaskQueue(t.hannah));
         EXPECT_EQ(t.hannah->taskQueue.size(), 2);
         // The hole is queued behind two entries that cannot be acted on. The step passes over
         // them, sends her to h2 and removes that entry alone, so three entries become two.
         t.hannah->taskQueue.pushBack(t.h2);
         EXPECT_TRUE(t.h().processTaskQueue(t.hannah));
         EXPECT_EQ(t.level->sent, t.sentTo(t.hannah, t.h2));
         EXPECT_EQ(t.hannah->taskQueue.size(), 2);
     }},
    {"TheHandlerGoingTakesItsMarkersAlong",
     [](ClickHandler& t) {
         t.hannah->currentTarget = t.h1;
         t.h().refreshCheckmarks();
         ASSERT_EQ(t.h().checkmarks.size(), 1);
         // The extra reference keeps the sprite alive after its handler is gone, so that its
         // obsolete flag can still be read.
         const SmartPtr<QZ2::Sprite> marker = t.h().checkmarks[0];
         // The level lets go of the old handler before it is replaced. The new one is needed
         // because TearDown refreshes the markers through it.
         t.level->clickHandler = nullptr;
         t.handler = new KVClickHandler();
         t.level->clickHandler = t.handler.get();
         EXPECT_TRUE(marker->obsolete);
         // Without a target, the refresh in TearDown has no marker to build for Hannah.
         t.hannah->currentTarget = nullptr;
     }},
};

// Uses the row's name instead of an index, giving for example
// Table/ClickHandler.Case/OneMarkerPerMention, which can be used as a test filter.
INSTANTIATE_TEST_SUITE_P(Table, ClickHandler, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
