// Walking figures: walks built from paths (looks, leg times, exact waypoints, one
// arrival), speeds, the item-use pause, the task queue, the drawing order among the
// camp's siblings, the shadow and the win/lose loop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/scene/ModifierFrame.h"
#include "game/objects/KVPathFinder.h"
#include "game/objects/ModifierUseItem.h"
#include "tests/game/objects/SiteTestSupport.h"

namespace {

using QZ2::SmartPtr;
using sitetest::Figure;
using sitetest::Prop;

// Builds the linked chain that goTo takes, in the order of the points. An empty list gives a null
// pointer.
SmartPtr<KVNode> pathOf(const std::vector<std::pair<float, float>>& points)
{
    SmartPtr<KVNode> first;
    // A plain pointer is enough for the tail: each node is held by its predecessor's next and the
    // first by the returned smart pointer, so nothing is freed while the chain grows.
    KVNode* last = nullptr;
    for (const auto& [x, y] : points) {
        auto* node = new KVNode(x, y);
        if (last)
            last->next = node;
        else
            first = node;
        last = node;
    }
    return first;
}

class Walking : public sitetest::SiteTest {
protected:
    // Ticks by `frame` ms until the figure has arrived (or `limit` ms), noting the
    // elapsed time at which each point was first reached exactly.
    int walk(Figure* figure, int frame, int limit, std::vector<std::pair<float, float>> watch,
             std::vector<int>* reachedAt = nullptr)
    {
        // Also serves as the return value, so a figure that has already arrived gives 0 without a
        // tick; the tests therefore use a new figure for each case.
        int elapsed = 0;
        // A point that is never hit keeps -1, which the callers' lower limits then reject.
        if (reachedAt)
            reachedAt->assign(watch.size(), -1);
        while (figure->arrivals == 0 && elapsed < limit) {
            // The trace is emptied before each tick, so a point found in it was visited during
            // that tick. The time noted is the end of the tick, up to one frame later than the
            // moment itself.
            figure->trace.clear();
            tick(frame);
            elapsed += frame;
            for (size_t i = 0; reachedAt && i < watch.size(); ++i)
                if ((*reachedAt)[i] < 0 && std::find(figure->trace.begin(), figure->trace.end(), watch[i]) != figure->trace.end())
                    (*reachedAt)[i] = elapsed;
        }
        return elapsed;
    }
};

TEST_F(Walking, ThreeNodePathLooksTimesAndExactWaypoints)
{
    // The path goes right and then up: looks 7 and 3 with empty hands, each one higher when
    // carrying. The standing look 2 is the same in both cases.
    const struct {
        const char* what;
        int carried;
        std::vector<int> looks; // the legs' looks, then the standing look
    } cases[] = {
        {"empty hands", 0, {7, 3, 2}},
        {"carrying", 1, {8, 4, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Figure* figure = add<Figure>(100.0f, 200.0f);
        figure->walkSpeed = 70; // legs of 200 * 1000 / 70 = 2857 and 100 * 1000 / 70 = 1428 ms
        figure->carried = c.carried;
        figure->goTo(pathOf({{100, 200}, {300, 200}, {300, 100}}), nullptr);
        EXPECT_EQ(figure->state, KavrinCharacter::StateWalking);
        // The last expected look belongs to standing, not to a leg, so it is left out here; the
        // full list is compared after the walk.
        EXPECT_EQ(std::vector<int>(figure->legLooks.begin(), figure->legLooks.end()),
                  std::vector<int>(c.looks.begin(), c.looks.end() - 1));

        std::vector<int> reached;
        walk(figure, 13, 10000, {{300, 200}, {300, 100}}, &reached);
        ASSERT_EQ(figure->arrivals, 1);
        // Times are seen in steps of 13 ms: the first tick at or after 2857 is 220 * 13 = 2860.
        // The upper limit leaves two frames of slack.
        EXPECT_GE(reached[0], 2857);
        EXPECT_LT(reached[0], 2857 + 2 * 13);
        // Both times are rounded up to a tick, so their difference may be up to one frame shorter
        // than the leg itself.
        EXPECT_GE(reached[1] - reached[0], 1428 - 13);
        EXPECT_LT(reached[1] - reached[0], 1428 + 2 * 13);
        EXPECT_EQ(figure->arrivalPoints.back(), std::make_pair(300.0f, 100.0f));
        EXPECT_EQ(figure->looks, c.looks);
        EXPECT_EQ(figure->state, KavrinCharacter::StateArrived);
        // Another 260 ms of ticking after the arrival would reveal a second one.
        for (int i = 0; i < 20; ++i)
            tick(13);
        EXPECT_EQ(figure->arrivals, 1) << "one arrival";
        QZ2::GameNode::removeFromParent(figure);
        figure->release();
    }
}

TEST_F(Walking, LeftAndDownLooksAreMirroredAndLower)
{
    Figure* figure = add<Figure>();
    figure->goTo(pathOf({{300, 100}, {100, 100}, {100, 180}}), nullptr);
    // Walking left gives the look for right with its sign turned, -7 for 7, while walking down has
    // a look of its own, 5.
    EXPECT_EQ(std::vector<int>(figure->legLooks.begin(), figure->legLooks.end()), (std::vector<int>{-7, 5}));
}

TEST_F(Walking, CrewWalkInSpeedAndSpeedsOfNothing)
{
    // During the walk-in this constant replaces the figure's own speed and bonus: 100 px at 50 px
    // per second take 2000 ms, although 1000 + 500 would take about 67.
    constants->setInt("BOSS_START_STAGE_WALKSPEED", 50);
    const struct {
        const char* what;
        int levelState;
        int walkSpeed;
        int bonus;
        int minMs; // the 100-pixel leg's time
        int maxMs;
    } cases[] = {
        {"walk-in speed whatever its own", LevelSite::StateCrewWalksIn, 1000, 500, 2000, 2040},
        {"own speed with upgrades", LevelSite::StatePlaying, 150, 50, 500, 540},
        {"a speed of 0 counts as 1", LevelSite::StatePlaying, 0, 0, 100000, 100040},
        {"a negative speed counts as 1", LevelSite::StatePlaying, -40, 0, 100000, 100040},
    };
    // Outside the walk-in, speed and bonus add up: 150 + 50 = 200 px per second gives 500 ms. A
    // sum of 0 or less is raised to 1, which avoids a division by zero or a negative time and
    // gives 100000 ms. The upper limits allow two frames of 20 ms.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before goTo, because the level's state decides which speed the legs are timed with.
        level->state = c.levelState;
        Figure* figure = add<Figure>();
        figure->walkSpeed = c.walkSpeed;
        figure->bonus = c.bonus;
        figure->goTo(pathOf({{0, 300}, {100, 300}}), nullptr);
        // The limit is twice the slowest expected walk, so even the crawling figures arrive by
        // themselves; no points are watched.
        const int took = walk(figure, 20, 200000, {});
        EXPECT_EQ(figure->arrivals, 1);
        EXPECT_GE(took, c.minMs);
        EXPECT_LE(took, c.maxMs);
        QZ2::GameNode::removeFromParent(figure);
        figure->release();
    }
}

TEST_F(Walking, ABossUsesItsItemsAtTheTargetThenArrives)
{
    constants->setInt("TIME_BOSS_USE_ITEM", 500);
    // The pause is the time between reaching the last point and the arrival. A boss with an
    // activity still hands over but does not stand around; one that skips the use does neither.
    // The limits around 500 ms allow one frame less and two more.
    const struct {
        const char* what;
        int activity;
        bool skips;
        bool handsOver;
        int pauseMin;
        int pauseMax;
    } cases[] = {
        {"stands for the full time", 0, false, true, 480, 540},
        {"starts working at once", 1, false, true, 0, 60},
        {"skips the item use", 0, true, false, 0, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* hole = add<sitetest::HoleProp>(400.0f, 300.0f);
        Figure* boss = add<Figure>(0.0f, 300.0f);
        boss->boss = true;
        boss->atHome = false;
        boss->activity = c.activity;
        boss->skipsUse = c.skips;
        boss->setCurrentTarget(hole);
        boss->goTo(pathOf({{0, 300}, {100, 300}}), hole);
        std::vector<int> reached;
        const int took = walk(boss, 20, 5000, {{100, 300}}, &reached);
        ASSERT_EQ(boss->arrivals, 1);
        // Subtracting the time at which (100, 300) was reached takes the walk itself out of the
        // measurement and leaves only the pause.
        EXPECT_GE(took - reached[0], c.pauseMin);
        EXPECT_LE(took - reached[0], c.pauseMax);
        EXPECT_EQ(boss->handedTo.size(), c.handsOver ? 1u : 0u);
        EXPECT_EQ(boss->currentTarget.get(), nullptr);
        EXPECT_EQ(boss->servedHole.get(), nullptr) << "released on arrival";
        // Actions still running are stopped before the boss leaves the camp, so nothing of this
        // case runs on into the next.
        boss->stopActions();
        // The casts give both pointers one type, without which the braced list could not be
        // deduced.
        for (QZ2::GameNode* n : {static_cast<QZ2::GameNode*>(boss), static_cast<QZ2::GameNode*>(hole)}) {
            QZ2::GameNode::removeFromParent(n);
            n->release();
        }
    }
}

TEST_F(Walking, TheUseItemPauseServesAHoleAndClearsTheTarget)
{
    auto* hole = add<sitetest::HoleProp>();
    Figure* boss = add<Figure>();
    boss->boss = true;
    boss->setCurrentTarget(hole);
    // Driven by hand instead of by the camp's ticks, so the test decides how the 300 ms are split
    // up.
    SmartPtr<ModifierUseItem> use(new ModifierUseItem(300, hole));
    use->setClient(boss);
    EXPECT_TRUE(use->hasOption(QZ2::Modifier::Blocking));
    // The hand-over must happen on the first update, not when the time is up: after 100 of 300 ms
    // the hole is served and the target cleared, while the modifier is still running.
    use->update(100);
    EXPECT_EQ(boss->servedHole.get(), hole);
    EXPECT_EQ(boss->currentTarget.get(), nullptr);
    EXPECT_EQ(boss->looks, std::vector<int>{2}) << "stands after the hand-over";
    EXPECT_FALSE(use->isFinished());
    // 100 + 200 reaches the 300 ms exactly, which is enough to finish.
    use->update(200);
    EXPECT_TRUE(use->isFinished());
    use->setClient(nullptr);
}

TEST_F(Walking, TheTaskQueueHoldsTwoItemsAndAnyNumberOfHoles)
{
    Figure* boss = add<Figure>();
    boss->boss = true;
    // The limit applies to queued items only; holes go in between them without using up a place.
    boss->maxItems = 2;
    auto* hole = add<sitetest::HoleProp>();
    std::vector<sitetest::ItemProp*> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(add<sitetest::ItemProp>());
        // Marks the prop as an item, which is what makes it count towards maxItems.
        items.back()->item = true;
    }
    boss->addTask(items[0]);
    boss->addTask(hole);
    boss->addTask(items[1]);
    boss->addTask(items[2]); // a third item: refused
    boss->addTask(hole);     // the same hole twice
    // Five calls leave four entries: the third item is dropped without moving the others, and the
    // repeated hole stays in as a second visit.
    EXPECT_EQ(boss->queuedItemCount(), 2);
    EXPECT_EQ(std::vector<ClickObject*>(boss->taskQueue.begin(), boss->taskQueue.end()),
              (std::vector<ClickObject*>{items[0], hole, items[1], hole}));
    // Two refreshes for two accepted items: neither the holes nor the refused item cause one.
    EXPECT_EQ(boss->itemMarkerRefreshes, 2);
}

// --- drawing order ---------------------------------------------------------------------------

class DrawOrder : public sitetest::SiteTest {
protected:
    // Siblings by name and y; "F" is the walking figure, a hole "HOLE1" has Hannah's
    // stand point at y 150 (its own y is 10).
    Figure* build(const std::vector<std::pair<std::string, float>>& list)
    {
        // Stays null if the list has no "F". The list's order becomes the order of the siblings,
        // which is the drawing order the tests examine.
        Figure* figure = nullptr;
        for (const auto& [name, y] : list) {
            if (name == "F") {
                figure = add<Figure>(0.0f, y);
                figure->name = "F";
            } else if (name == "HOLE1") {
                // The listed y is ignored for the hole, so a figure sorted by the hole's own y of
                // 10 would end up in the wrong place and be noticed.
                auto* hole = add<Prop>(0.0f, 10.0f);
                hole->name = name;
                hole->standPoint = {0.0f, 150.0f};
            } else if (name == "CHARACTER") {
                add<Figure>(0.0f, y); // unnamed, but a figure: sorted by
            } else {
                auto* node = add<Prop>(0.0f, y);
                node->name = name;
            }
        }
        return figure;
    }
    void clearCamp()
    {
        // The first child is read afresh on each pass, because removing a node changes the list;
        // stepping on from the removed node would follow a link that no longer holds.
        while (QZ2::GameNode* node = camp->firstChild) {
            QZ2::GameNode::removeFromParent(node);
            node->release();
        }
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (QZ2::GameNode* n = camp->firstChild; n; n = n->nextSibling)
            out.push_back(n->name.empty() ? (n->isKindOf(kv::types::KavrinCharacter) ? "CHARACTER" : "-") : n->name);
        return out;
    }
};

TEST_F(DrawOrder, FiguresAreSortedByTheirFeet)
{
    // The figure starts last, so it has to move back past its siblings. The shovel and the shadow
    // have y 999 and would stop a search that looked at y alone; they must be stepped over.
    const std::vector<std::pair<std::string, float>> behind = {
        {"BG_BACK", 0}, {"BG_FRONT", 0}, {"P100", 100}, {"HOLE1", 10}, {"P200", 200},
        {"SHOVEL", 999}, {"SHADOW", 999}, {"F", 300}};
    // The figure starts early in the list and has to move forward. The unnamed prop and the bin
    // both have y 0, yet the first is passed and the second is a stop whatever the figure's y.
    const std::vector<std::pair<std::string, float>> ahead = {
        {"BG_BACK", 0}, {"BG_FRONT", 0}, {"F", 90}, {"", 0}, {"P100", 100}, {"HOLE1", 10},
        {"ITEM_BIN_COOKIE", 0}, {"P200", 200}};
    // The hole sorts at 150 + 1 = 151: a figure at 140 stays before it, one at 152 goes after it.
    // Between 91 and 92 lies the limit below which the figure is drawn behind the front scenery.
    // Going forward at 180, the hole's 151 is passed and the bin ends the move.
    const struct {
        const char* what;
        const std::vector<std::pair<std::string, float>>& list;
        float y;
        int figureState;
        std::vector<std::string> expected;
    } cases[] = {
        {"y 91: behind everything", behind, 91, 1,
         {"BG_BACK", "F", "BG_FRONT", "P100", "HOLE1", "P200", "SHOVEL", "SHADOW"}},
        {"y 92: sorted, stops after the front scenery", behind, 92, 1,
         {"BG_BACK", "BG_FRONT", "F", "P100", "HOLE1", "P200", "SHOVEL", "SHADOW"}},
        {"y 140: a hole sorts by Hannah's stand point + 1", behind, 140, 1,
         {"BG_BACK", "BG_FRONT", "P100", "F", "HOLE1", "P200", "SHOVEL", "SHADOW"}},
        {"y 152: after the hole", behind, 152, 1,
         {"BG_BACK", "BG_FRONT", "P100", "HOLE1", "F", "P200", "SHOVEL", "SHADOW"}},
        {"y 250: shadow and shovel passed over", behind, 250, 1,
         {"BG_BACK", "BG_FRONT", "P100", "HOLE1", "P200", "F", "SHOVEL", "SHADOW"}},
        {"standing still keeps its place", behind, 140, 0,
         {"BG_BACK", "BG_FRONT", "P100", "HOLE1", "P200", "SHOVEL", "SHADOW", "F"}},
        {"forward past unnamed props up to the hole", ahead, 120, 1,
         {"BG_BACK", "BG_FRONT", "-", "P100", "F", "HOLE1", "ITEM_BIN_COOKIE", "P200"}},
        {"forward stops before the cook's bin", ahead, 180, 1,
         {"BG_BACK", "BG_FRONT", "-", "P100", "HOLE1", "F", "ITEM_BIN_COOKIE", "P200"}},
        {"placed: sorted from the front scenery on", behind, 140, 3,
         {"BG_BACK", "BG_FRONT", "P100", "F", "HOLE1", "P200", "SHOVEL", "SHADOW"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Figure* figure = build(c.list);
        // The state must be set before setY, because the move in y is what triggers the sorting
        // and the state decides whether it happens.
        figure->state = c.figureState;
        figure->setY(c.y);
        EXPECT_EQ(names(), c.expected);
        // The next case builds its own siblings, and leftovers would appear in its list of names.
        clearCamp();
    }
}

TEST_F(DrawOrder, NothingMovesWhileHeldOrDuringTheWalkIn)
{
    // The first pass has the figure held, the second has the crew walking in. Without these
    // conditions a walking figure at y 50 would go behind the front scenery, so an unchanged order
    // shows that the sorting was held back.
    for (int variant = 0; variant < 2; ++variant) {
        Figure* figure = build({{"BG_BACK", 0}, {"BG_FRONT", 0}, {"P100", 100}, {"F", 300}});
        figure->state = KavrinCharacter::StateWalking;
        if (variant == 0)
            level->held = figure;
        else
            level->state = LevelSite::StateCrewWalksIn;
        figure->setY(50);
        EXPECT_EQ(names(), (std::vector<std::string>{"BG_BACK", "BG_FRONT", "P100", "F"}));
        // Both conditions are undone after each pass, so that the second one tests the walk-in
        // alone.
        level->held = nullptr;
        level->state = LevelSite::StatePlaying;
        clearCamp();
    }
}

TEST_F(DrawOrder, WithoutTheSceneryTheFigureStays)
{
    // Neither BG_BACK nor BG_FRONT is there to give the sorting its starting point. By y alone the
    // figure at 50 would go before P100, so staying last shows that nothing was moved.
    Figure* figure = build({{"P100", 100}, {"F", 300}});
    figure->state = KavrinCharacter::StateWalking;
    figure->setY(50);
    EXPECT_EQ(names(), (std::vector<std::string>{"P100", "F"}));
    figure->state = KavrinCharacter::StatePlaced;
    figure->setY(150);
    EXPECT_EQ(names(), (std::vector<std::string>{"P100", "F"}));
}

// --- shadow and win/lose ---------------------------------------------------------------------

class Shadows : public sitetest::SiteTest {
protected:
    kv::test::RenderServices render{true};
    sitetest::SiteResources resources;
};

TEST_F(Shadows, TheShadowFollowsRightUnderTheFigure)
{
    resources.picture("SHADOW_LUCY", 8, 4);
    // A sibling ahead of the figure makes the position check meaningful: the shadow must be
    // inserted between the two, not merely at the front of the camp.
    Figure* before = add<Figure>();
    before->name = "OTHER";
    Figure* figure = add<Figure>();
    figure->shadowName = "SHADOW_LUCY";
    // The shadow appears with the move, after its name is set. It lies 10 px higher than the
    // figure's y, at 110 for 120, and comes just before the figure among the siblings, so it is
    // drawn under it.
    figure->setPosition(50, 120);
    ASSERT_NE(figure->shadow.get(), nullptr);
    EXPECT_EQ(figure->shadow->name, "SHADOW");
    EXPECT_EQ(QZ2::GameNode::getPreviousSibling(figure), figure->shadow.get());
    EXPECT_FLOAT_EQ(figure->shadow->getX(), 50);
    EXPECT_FLOAT_EQ(figure->shadow->getY(), 110);
    // Changing x alone must move the shadow as well, not just a call that sets both coordinates.
    figure->setX(70);
    EXPECT_FLOAT_EQ(figure->shadow->getX(), 70);

    // Each row takes away one condition: a shadow name, a picture registered under it, or a level
    // state in which shadows are made. The last row uses the name that worked above, so only the
    // state can be the cause.
    const struct {
        const char* what;
        std::string name;
        int levelState;
    } none[] = {
        {"no name", "", LevelSite::StatePlaying},
        {"no picture", "SHADOW_NONE", LevelSite::StatePlaying},
        {"before the day runs", "SHADOW_LUCY", 3},
    };
    for (const auto& c : none) {
        SCOPED_TRACE(c.what);
        level->state = c.levelState;
        Figure* other = add<Figure>();
        other->shadowName = c.name;
        other->setPosition(10, 200);
        EXPECT_EQ(other->shadow.get(), nullptr);
    }
}

TEST_F(Walking, WinOrLoseLoopsUntilStopped)
{
    constants->setInt("CHARACTER_WINLOSS_FRAMESPEED", 0); // counts as 1 ms
    Figure* figure = add<Figure>();
    // The winning look is shown at once, before any tick; the delay held in walkModifier then
    // times the looks that follow.
    figure->playWinLoseAnimation(nullptr, true);
    EXPECT_EQ(figure->looks, std::vector<int>{KavrinCharacter::LookWin});
    ASSERT_NE(figure->walkModifier.get(), nullptr);
    EXPECT_TRUE(figure->walkModifier->isKindOf(QZ2::types::ModifierDelay));
    for (int elapsed = 0; elapsed < 1100; elapsed += 10)
        tick(10);
    // The day is not won (state 7): after the first pass the figure sulks.
    ASSERT_GE(figure->looks.size(), 3u);
    EXPECT_EQ(figure->looks[1], KavrinCharacter::LookRest);
    EXPECT_EQ(figure->looks[2], KavrinCharacter::LookLose);
    // Funds equal to the goal already count as a win: 10 of 10, once the holes are finished. The
    // loop has to notice this while running, as the animation is not started again.
    level->state = LevelSite::StateAllHolesFinished;
    level->funds = 10;
    level->goal = 10;
    for (int elapsed = 0; elapsed < 1100; elapsed += 10)
        tick(10);
    // The search skips the first three looks, since the opening one is already LookWin and would
    // satisfy it without the loop having changed its mind.
    EXPECT_NE(std::find(figure->looks.begin() + 3, figure->looks.end(), KavrinCharacter::LookWin), figure->looks.end());
    figure->stopActions();
    // The number of looks is taken after stopping; if the loop were still alive, 2000 ms of ticks
    // would add more.
    const size_t seen = figure->looks.size();
    for (int elapsed = 0; elapsed < 2000; elapsed += 10)
        tick(10);
    EXPECT_EQ(figure->looks.size(), seen) << "stopped";
}

} // namespace
