// Walks on the real dig sites: every day of the game is entered as the world map enters
// it, from the built data folder, and the blocks its camp gives the path finder are
// taken. On each country's days, routes between the places the game sends walkers to,
// and between random points, with the worker places' blocks switched on and off at
// random as workers come and go, never pass through a block and never run long.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/files/DataManager.h"
#include "framework/platform/iTask.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/GameTypeRecords.h"
#include "game/common/WorldTables.h"
#include "game/level/SceneGame.h"
#include "game/objects/KVPathFinder.h"
#include "game/objects/Hannah.h"
#include "game/objects/Lucy.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinWorker.h"
#include "tests/e2e/FirstFrameRun.h"
#include "tests/game/objects/RouteChecks.h"
#include "tools/common/GameRun.h"

namespace {

using namespace QZ2;
using Point = KVPathFinder::Point;

// One day's camp as the path finder sees it once the day shows.
struct Site {
    std::string level;
    int world = 0;
    std::vector<KVBlock> blocks;
    std::vector<int> placeBlocks;   // the worker places' blocks, switched as workers come and go
    std::vector<Point> places;      // where the game sends walkers: stand points of every kind
    std::vector<Point> homes;       // the bosses' homes and the waiting crew
    int hole3Place1 = -1;           // LEVEL1_1 only: the place blocks of its two holes
    int hole4Place0 = -1;
};

struct Report {
    std::vector<Site> sites;
    std::vector<std::string> problems;
    bool done = false;
};
Report g_report;

Site takeSite(SceneGame& day, const std::string& level, int world)
{
    Site site{level, world, {}, {}, {}, {}, -1, -1};
    for (int i = 0; i < day.pathFinder.blockCount(); ++i)
        site.blocks.push_back(day.pathFinder.block(i));
    for (int n = 1; n <= 8; ++n) {
        KavrinHole* hole = day.getHole(n, false);
        if (!hole)
            continue;
        for (int place = 0; place < 2; ++place)
            if (hole->standBlocks[place] >= 0)
                site.placeBlocks.push_back(hole->standBlocks[place]);
        for (int kind = 0; kind <= 6; ++kind) {
            const Point_t<float> p = hole->getStandPoint(kind);
            site.places.push_back({p.x, p.y});
        }
        if (n == 3)
            site.hole3Place1 = hole->standBlocks[1];
        if (n == 4)
            site.hole4Place0 = hole->standBlocks[0];
    }
    for (KavrinBoss* boss : {static_cast<KavrinBoss*>(day.lucy), static_cast<KavrinBoss*>(day.hannah)})
        if (boss) {
            const Point_t<float> p = boss->getHomePoint();
            site.homes.push_back({p.x, p.y});
        }
    for (KavrinWorker* worker : day.workers) {
        const Point_t<float> p = worker->getPoint();
        site.homes.push_back({p.x, p.y});
    }
    return site;
}

// Enters each day in turn, one per few frames, and keeps its camp's blocks.
struct EnterEveryDay : iTask {
    std::vector<std::string> levels;
    size_t next = 0;
    SmartPtr<SceneGame> day;
    int world = 0;
    int waited = 0;

    EnterEveryDay()
    {
        for (int w = 1; w <= 7; ++w)
            for (int d = 1; d <= daysInWorld(w); ++d) {
                std::string name;
                makeLevelName(w, name, d);
                levels.push_back(name);
            }
    }

    void update(int) override
    {
        if (g_report.done) {
            Application::requestQuit();
            return;
        }
        if (!day) {
            if (next >= levels.size()) {
                g_report.done = true;
                return;
            }
            int dayNumber = 0;
            parseLevelName(levels[next], world, dayNumber);
            currentWorld = world;
            currentDay = dayNumber;
            queueDaySections(world);
            ResourceManager::instance->waitForSections();
            const SmartPtr<BaseObject> built(DataManager::instance->createFromBlueprint(levels[next]));
            if (!built || !built->isKindOf(kv::types::SceneGame)) {
                g_report.problems.push_back(levels[next] + ": no level scene");
                ++next;
                return;
            }
            day = static_cast<SceneGame*>(built.get());
            SceneManager::instance->addScene(levels[next], day.get());
            switchToScene(levels[next]);
            waited = 0;
            return;
        }
        if (kvtools::liveScene() == day.get() && day->pathFinder.blockCount() > 0) {
            g_report.sites.push_back(takeSite(*day, levels[next], world));
        } else if (++waited < 600) {
            return;
        } else {
            g_report.problems.push_back(levels[next] + ": the day never showed");
        }
        day->setObsolete(true);
        day.reset();
        ++next;
    }
};

class SiteRoutes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_report = Report();
        kv::test::runGameWithFirstFrameTask<EnterEveryDay>();
    }

    static const Site* site(const std::string& level)
    {
        for (const Site& s : g_report.sites)
            if (s.level == level)
                return &s;
        return nullptr;
    }
};

int legsOf(const kv::test::Nodes& nodes) { return int(nodes.size()) - 1; }

std::string text(Point p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

std::string routeText(const kv::test::Nodes& nodes)
{
    std::string out;
    for (const auto& [x, y] : nodes)
        out += " " + text({x, y});
    return out;
}

TEST_F(SiteRoutes, EveryDayShowsItsCamp)
{
    std::string problems;
    for (const std::string& p : g_report.problems)
        problems += p + "\n";
    EXPECT_EQ(problems, "");
    EXPECT_EQ(g_report.sites.size(), 60u);
}

// Greece's first day: a worker leaves the right place of HOLE3 (his own place's block
// still on, its top edge under his feet) for the crew's wait row while a worker stands at
// the left place of HOLE4. The rules went back and forth in the gap between the two
// place blocks until the leg limit and then walked straight through HOLE4's pit.
TEST_F(SiteRoutes, GreeceFirstDayFromABlocksTopEdgeToTheWaitRow)
{
    const Site* greece = site("LEVEL1_1");
    ASSERT_NE(greece, nullptr);
    ASSERT_GE(greece->hole3Place1, 0);
    ASSERT_GE(greece->hole4Place0, 0);
    std::vector<KVBlock> blocks = greece->blocks;
    blocks[size_t(greece->hole3Place1)].enabled = true;
    blocks[size_t(greece->hole4Place0)].enabled = true;
    KVPathFinder finder;
    for (const KVBlock& b : blocks)
        finder.appendBlock(b.x, b.y, b.width, b.height, b.enabled);
    // On the top edge of his own place's block, wherever the day's rows stand.
    const Point start{359, std::ceil(blocks[size_t(greece->hole3Place1)].y)};
    const Point target{456, 566};
    ASSERT_EQ(finder.blockOnBorderAt(-1, start), greece->hole3Place1);
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
        SCOPED_TRACE(dx != 0 ? "across first" : "down first");
        const kv::test::Nodes nodes = kv::test::nodesOf(finder.findPath(start, target, dx, dy));
        EXPECT_EQ(nodes.back(), std::make_pair(target.x, target.y));
        EXPECT_LE(legsOf(nodes), 6);
        EXPECT_EQ(kv::test::firstCrossing(blocks, nodes), "");
    }
}

// On every day, with the place blocks switched at random: from every home and place to
// every place the game sends walkers to, routes arrive through no block in few legs; and
// between random points of the screen (some inside blocks) no route passes through a
// block or exceeds the leg limit.
TEST_F(SiteRoutes, RandomRoutesOnEveryCountrysSitesKeepOutOfBlocksAndShort)
{
    constexpr int kShort = 10;
    std::mt19937 random(604);
    int routes = 0;
    int countries[8] = {};
    for (const Site& s : g_report.sites) {
        ++countries[s.world];
        for (int round = 0; round < 3; ++round) {
            std::vector<KVBlock> blocks = s.blocks;
            for (int index : s.placeBlocks)
                blocks[size_t(index)].enabled = random() % 2 == 0;
            KVPathFinder finder;
            for (const KVBlock& b : blocks)
                finder.appendBlock(b.x, b.y, b.width, b.height, b.enabled);
            const auto check = [&](Point from, Point to, bool mustArrive, int most) {
                const bool horizontal = random() % 2 == 0;
                const kv::test::Nodes nodes =
                    kv::test::nodesOf(finder.findPath(from, to, horizontal ? 1 : 0, horizontal ? 0 : 1));
                ++routes;
                // Worded only for a failure: over ten thousand routes, the wording costs more than the walk.
                const auto what = [&] {
                    return s.level + " round " + std::to_string(round) + ": " + text(from) + " -> " + text(to) +
                           (horizontal ? " across first" : " down first");
                };
                EXPECT_EQ(kv::test::firstCrossing(blocks, nodes), "") << what();
                EXPECT_LE(legsOf(nodes), most) << what() << ":" << routeText(nodes);
                if (mustArrive) {
                    EXPECT_EQ(nodes.back(), std::make_pair(to.x, to.y)) << what();
                }
            };
            std::vector<Point> starts = s.homes;
            starts.insert(starts.end(), s.places.begin(), s.places.end());
            for (const Point& to : s.places)
                for (const Point& from : starts) {
                    // A place inside a block switched on (a worker standing on it) cannot be
                    // reached; the walk must still keep out.
                    bool free = true;
                    for (const KVBlock& b : blocks)
                        free = free && !kv::test::strictlyInside(b, to.x, to.y);
                    check(from, to, free, kShort);
                }
            std::uniform_int_distribution<int> x(0, 799);
            std::uniform_int_distribution<int> y(90, 599);
            for (int i = 0; i < 120; ++i)
                check({float(x(random)), float(y(random))}, {float(x(random)), float(y(random))}, false,
                      KVPathFinder::maxLegs);
        }
    }
    for (int w = 1; w <= 7; ++w)
        EXPECT_GT(countries[w], 0) << "country " << w;
    EXPECT_GT(routes, 10000);
}

} // namespace
