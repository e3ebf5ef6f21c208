// The level answers the click handler's questions about its cast and crew from the
// camp it built.
#include <gtest/gtest.h>

#include "CampFixture.h"
#include "framework/scene/Sprite.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"

namespace {

using kv::test::CampOptions;
using QZ2::SmartPtr;

class LevelSiteHooks : public kv::test::CampTest {};

TEST_F(LevelSiteHooks, CastAndCrewComeFromTheCamp)
{
    CampOptions options;
    // Gives the camp one hole whose state differs from the one set by hand below.
    options.inactiveHoles = {2};
    const SmartPtr<SceneGame> level = makeCamp(options);
    // The questions go through the base interface, so the level's overrides answer them, while the
    // set-up writes to the level's own fields.
    LevelSite& site = *level;
    ASSERT_NE(level->lucy, nullptr);
    ASSERT_NE(level->hannah, nullptr);
    // Stops the test here if the crew is missing, since workers[0] is read later.
    ASSERT_EQ(level->workers.size(), 2);
    EXPECT_EQ(site.lucyCharacter(), level->lucy);
    EXPECT_EQ(site.hannahCharacter(), level->hannah);
    EXPECT_EQ(site.gneaugoodCharacter(), nullptr);
    EXPECT_EQ(site.heldCharacter(), nullptr);

    KavrinHole* hole1 = level->getHole(1, true);
    KavrinHole* hole2 = level->getHole(2, true);
    ASSERT_NE(hole1, nullptr);
    ASSERT_NE(hole2, nullptr);
    hole1->holeState = KavrinHole::Worked;
    EXPECT_EQ(site.holeState(hole1), KavrinHole::Worked);
    EXPECT_EQ(site.holeState(hole2), KavrinHole::Inactive);
    // Anything else is no hole.
    EXPECT_EQ(site.holeState(level->lucy), -1);
    // Null must be turned away before its type is looked at.
    EXPECT_EQ(site.holeState(nullptr), -1);

    EXPECT_EQ(site.lucysCurrentHole(), nullptr);
    level->lucy->currentHole = hole1;
    EXPECT_EQ(site.lucysCurrentHole(), hole1);
    level->lucy->currentHole = nullptr;

    KavrinWorker* worker = level->workers[0];
    EXPECT_EQ(site.workerHole(worker), nullptr);
    worker->hole = hole1;
    EXPECT_EQ(site.workerHole(worker), hole1);
    // A hole passed as the worker gets null, not a field read from the wrong type.
    EXPECT_EQ(site.workerHole(hole1), nullptr);
    worker->hole = nullptr;

    // Only a hole and a worker pair up; nothing is placed without a held worker.
    EXPECT_FALSE(site.holeAcceptsWorker(level->lucy, worker));
    EXPECT_FALSE(site.holeAcceptsWorker(hole1, level->lucy));
    EXPECT_FALSE(site.placeHeldWorkerAt(level->lucy));
    // This target is a real hole, so the refusal comes from the empty hand. The check has to run
    // before heldWorker is set below.
    EXPECT_FALSE(site.placeHeldWorkerAt(hole1));

    level->heldWorker = worker;
    EXPECT_EQ(site.heldCharacter(), worker);
    // Put back, like the hole fields above, so that the later questions and the teardown start
    // from an untouched camp.
    level->heldWorker = nullptr;

    EXPECT_TRUE(site.tutorialAllowsClick(nullptr));
    EXPECT_TRUE(site.tutorialAllowsClick(hole1));
}

} // namespace
