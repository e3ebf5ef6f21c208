// What the dig-site objects ask of the level: the stand kinds, a walk to a target's
// stand point, Lucy's holes, the day's time.
#include <gtest/gtest.h>

#include <vector>

#include "LevelTestSupport.h"
#include "framework/platform/Message.h"
#include "game/objects/KVPathFinder.h"
#include "game/objects/KavrinCharacter.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/Rand.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/Lucy.h"

namespace {

using QZ2::SmartPtr;

// Stand-ins answering the records of the real classes.
class FakeHole : public ClickObject {
    // The record makes this object count as a hole wherever type records are compared, yet it
    // doesn't inherit from KavrinHole. Code under test may therefore reach it through
    // ClickObject's virtuals only; reading a KavrinHole field from it would run past the object.
    QZ2_OBJECT(kv::types::KavrinHole)
public:
    FakeHole() : ClickObject(300.0f, 200.0f, nullptr) {}
    QZ2::Point_t<float> getStandPoint(int kind) override
    {
        // The kind is logged and also added to x, so a test can read it off the end of a walk:
        // kind 5 gives 305, 200.
        kinds.push_back(kind);
        return {300.0f + float(kind), 200.0f};
    }
    std::vector<int> kinds;
};

// An item: orders about it are about the hole it belongs to.
class FakeItem : public ClickObject {
public:
    explicit FakeItem(ClickObject* owner) : ClickObject(0.0f, 0.0f, nullptr), hole(owner) {}
    ClickObject* getOrderTarget() override { return hole; }
    // Not a reference: the test that builds the item has to keep the owner alive for as long as
    // the item is asked about it.
    ClickObject* hole;
};

// The record is a template argument, so Lucy's and Hannah's walkers are separate classes. The
// static and the virtual getter return the same address, which keeps type checks by class and by
// object in agreement.
template <const QZ2::TypeRecord& Record>
class Walker : public KavrinCharacter {
public:
    static const QZ2::TypeRecord* staticTypeRecord() { return &Record; }
    const QZ2::TypeRecord* getTypeRecord() const override { return &Record; }
    Walker() : KavrinCharacter(40.0f, 500.0f) {}
    void getDirection(int& dx, int& dy) override
    {
        dx = 0;
        dy = -1;
    }
    // Records the order instead of walking. The loop runs down the node list, so `last` ends on
    // the final node; an empty path sets `first` to -1, -1 and leaves `last` as it was.
    void goTo(SmartPtr<KVNode> path, ClickObject* target) override
    {
        for (KVNode* node = path.get(); node; node = node->next.get())
            last = {node->x, node->y};
        first = path ? QZ2::Point_t<float>{path->x, path->y} : QZ2::Point_t<float>{-1, -1};
        orderedTo = target;
    }
    QZ2::Point_t<float> first{-1, -1};
    QZ2::Point_t<float> last{-1, -1};
    ClickObject* orderedTo = nullptr;
};

// A level with a figure on the mouse.
class HoldingLevel : public SceneGame {
public:
    using SceneGame::SceneGame;
    KavrinCharacter* heldCharacter() override { return held; }
    // Borrowed from the test, whose SmartPtr owns the figure.
    KavrinCharacter* held = nullptr;
};

using Services = kv::test::LevelTest;

TEST_F(Services, TheHeldFigureHangsUnderThePointer)
{
    const SmartPtr<HoldingLevel> level = makeLevel<HoldingLevel>();
    const SmartPtr<KavrinCharacter> worker(new KavrinCharacter(0.0f, 0.0f));
    worker->setSize(40.0f, 60.0f);
    level->held = worker;
    level->cursorRequest.active = true;
    level->setHoverCursor(true);
    QZ2::MouseMessageData move(200.0f, 150.0f, 0, false);
    EXPECT_FALSE(level->onMouseMove(&move));
    // The figure is centred across the pointer, 200 - 40 / 2 = 180, and its top lies 30 below it,
    // 150 + 30 = 180.
    EXPECT_EQ(worker->x, 180.0f);
    EXPECT_EQ(worker->y, 180.0f);
    EXPECT_EQ(level->cursorRequest.kind, 0);
    EXPECT_TRUE(level->cursorRequest.isActive());
    level->cursorRequest.setActive(false);

    // Paused, the figure stays.
    level->paused = true;
    // A figure that still followed would move to x = 300 - 20 = 280.
    QZ2::MouseMessageData later(300.0f, 300.0f, 0, false);
    level->onMouseMove(&later);
    EXPECT_EQ(worker->x, 180.0f);
}

TEST_F(Services, StandKinds)
{
    const SmartPtr<SceneGame> level = makeLevel();
    const SmartPtr<FakeHole> hole(new FakeHole());
    const SmartPtr<ClickObject> plain(new ClickObject(0.0f, 0.0f, nullptr));
    const SmartPtr<KavrinCharacter> lucy(new Walker<kv::types::Lucy>());
    const SmartPtr<KavrinCharacter> hannah(new Walker<kv::types::Hannah>());
    // The kind depends on both arguments, target first and character second. A hole gives 5 for
    // Lucy and 2 for Hannah; a plain target, or a plain object in the character's place, falls
    // back to 0.
    EXPECT_EQ(level->standKind(plain, lucy), 0);
    EXPECT_EQ(level->standKind(hole, lucy), 5);
    EXPECT_EQ(level->standKind(hole, hannah), 2);
    EXPECT_EQ(level->standKind(hole, plain), 0);
}

TEST_F(Services, AWalkEndsOnTheTargetsStandPoint)
{
    const SmartPtr<SceneGame> level = makeLevel();
    const SmartPtr<FakeHole> hole(new FakeHole());
    const SmartPtr<FakeItem> item(new FakeItem(hole));
    const SmartPtr<Walker<kv::types::Lucy>> lucy(new Walker<kv::types::Lucy>());
    level->sendCharacterTo(lucy, item);
    // The item passes the question on to its hole, which is asked exactly once, with Lucy's kind
    // 5. The path then runs from her own position, 40, 500, to 300 + 5, 200.
    EXPECT_EQ(hole->kinds, std::vector<int>{5});
    EXPECT_EQ(lucy->first.x, 40.0f);
    EXPECT_EQ(lucy->first.y, 500.0f);
    EXPECT_EQ(lucy->last.x, 305.0f);
    EXPECT_EQ(lucy->last.y, 200.0f);
    EXPECT_EQ(lucy->orderedTo, item.get()); // the order's own target, not the hole
}

TEST_F(Services, LucysHoles)
{
    const SmartPtr<SceneGame> level = makeLevel();
    const SmartPtr<KavrinHole> heading(new KavrinHole(nullptr));
    const SmartPtr<KavrinHole> current(new KavrinHole(nullptr));
    const SmartPtr<ClickObject> notAHole(new ClickObject(0.0f, 0.0f, nullptr));
    EXPECT_FALSE(level->isLucysHole(heading)); // no Lucy on this site
    EXPECT_EQ(level->lucyCharacter(), nullptr);

    Lucy* lucy = new Lucy();
    lucy->addRef(); // the level's reference, dropped by its teardown
    level->lucy = lucy;
    EXPECT_EQ(level->lucyCharacter(), lucy);
    lucy->currentTarget = heading.get();
    EXPECT_TRUE(level->isLucysHole(heading));
    EXPECT_FALSE(level->isLucysHole(current));
    lucy->currentTarget = notAHole.get(); // only a hole counts as her target
    EXPECT_FALSE(level->isLucysHole(notAHole));

    EXPECT_FALSE(level->isLucysCurrentHole(current));
    lucy->currentHole = current;
    EXPECT_EQ(level->lucysCurrentHole(), current.get());
    EXPECT_TRUE(level->isLucysCurrentHole(current));
    EXPECT_FALSE(level->isLucysCurrentHole(heading));
    // Asked while she has a current hole, so null is compared with a real one here.
    EXPECT_FALSE(level->isLucysCurrentHole(nullptr));
    // Locals are destroyed in reverse order, so the test's references to the holes go before the
    // level does. Clearing both fields leaves Lucy no link to them during the teardown.
    lucy->currentTarget = nullptr;
    lucy->currentHole = nullptr;
}

TEST_F(Services, TimeIsUpOnlyWithALimit)
{
    const SmartPtr<SceneGame> level = makeLevel();
    EXPECT_FALSE(level->isTimeUp()); // no clock
    const SmartPtr<KavrinClock> clock = makeClock();
    level->clock = clock.get();
    clock->elapsedTime = 5000;
    // Elapsed time alone is not enough while the test has set no limit. Once there is one,
    // reaching it counts: 5000 of 5000 is up, 5000 of 5001 is not.
    EXPECT_FALSE(level->isTimeUp());
    clock->timeLimit = 5000;
    EXPECT_TRUE(level->isTimeUp());
    clock->timeLimit = 5001;
    EXPECT_FALSE(level->isTimeUp());
    // The clock is declared after the level and so goes first; the level must not keep its
    // pointer.
    level->clock = nullptr;
}

} // namespace

namespace {

// The tool table and the food table with the given items, each item 30 px apart.
class Thief : public kv::test::LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        // The two offsets differ in size and sign, so swapping them or leaving one out changes the
        // expected coordinates.
        c.setInt("GNEAUGOOD_STEAL_ITEM_OFFSET_X", 7);
        c.setInt("GNEAUGOOD_STEAL_ITEM_OFFSET_Y", -3);
        level = makeLevel();
        tools = table("TABLE_HANNAH", 100.0f, 400.0f, {"ITEM_BRUSH1", "ITEM_BRUSH2", "ITEM_SIFTER2"});
        food = table("TABLE_COOKIE", 500.0f, 420.0f, {"ITEM_SANDWICH1", "ITEM_SANDWICH2"});
    }
    void TearDown() override
    {
        // The tests point this at a generator on their own stack, which is gone by now. It is
        // cleared before the level is released, so that nothing in the teardown can draw from it.
        QZ2::Random::instance = nullptr;
        level = nullptr;
        LevelTest::TearDown();
    }

    QZ2::Sprite* table(const char* name, float x, float y, std::initializer_list<const char*> items)
    {
        auto* made = new QZ2::Sprite(nullptr);
        made->name = name;
        made->setPosition(x, y);
        level->addComponent(made, false);
        float itemX = 0.0f;
        for (const char* itemName : items) {
            auto* item = new KavrinItem(nullptr);
            item->name = itemName;
            // The step is added before use, so the items sit at 30, 60 and 90, measured from the
            // table and not from the screen.
            item->setPosition(itemX += 30.0f, 5.0f);
            QZ2::GameNode::addChild(item, made);
        }
        return made;
    }
    // The cast is unchecked and relies on table() giving its sprites no children but KavrinItems.
    KavrinItem* item(QZ2::Sprite* on, const char* name) { return static_cast<KavrinItem*>(on->findChild(name, false)); }

    SmartPtr<SceneGame> level;
    QZ2::Sprite* tools = nullptr;
    QZ2::Sprite* food = nullptr;
};

TEST_F(Thief, OnlySecondCopiesAreStolenWithOneDraw)
{
    item(tools, "ITEM_BRUSH2")->setShown(false);
    QZ2::Random drawn(5u, 9u);
    // A twin with the same seeds foretells the pick. Equal states afterwards show that the level
    // drew just as much as the single nextInt here.
    QZ2::Random expected(5u, 9u);
    QZ2::Random::instance = &drawn;
    // Candidates in order: the sifter (tool table first), then the second sandwich.
    const int pick = expected.nextInt(0, 2);
    int x = -1;
    int y = -1;
    int kind = -1;
    ASSERT_TRUE(level->pickItemToSteal(x, y, kind));
    EXPECT_EQ(drawn.state(), expected.state());
    if (pick == 0) {
        EXPECT_EQ(kind, KavrinItem::Sifter);
        // The sifter is third on its table, 3 * 30 = 90, which gives 197, 402; the sandwich is
        // second on the other, 2 * 30 = 60, which gives 567, 422.
        EXPECT_EQ(x, 100 + 90 + 7);
        EXPECT_EQ(y, 400 + 5 - 3);
    } else {
        EXPECT_EQ(kind, KavrinItem::Sandwich);
        EXPECT_EQ(x, 500 + 60 + 7);
        EXPECT_EQ(y, 420 + 5 - 3);
    }

    // Without a candidate nothing is drawn and the outputs stay.
    item(tools, "ITEM_SIFTER2")->setVisible(false);
    // One item is ruled out by its visible flag and the other by its shown flag; either is enough.
    item(food, "ITEM_SANDWICH2")->setShown(false);
    ASSERT_FALSE(level->pickItemToSteal(x, y, kind));
    EXPECT_EQ(drawn.state(), expected.state());
    EXPECT_EQ(kind, pick == 0 ? int(KavrinItem::Sifter) : int(KavrinItem::Sandwich));
}

TEST_F(Thief, TakingAKindHidesEveryCopy)
{
    // The first copy goes too, although pickItemToSteal passes first copies over.
    level->takeItemsOfKind(KavrinItem::Sandwich);
    EXPECT_FALSE(item(food, "ITEM_SANDWICH1")->isShown());
    EXPECT_FALSE(item(food, "ITEM_SANDWICH2")->isShown());
    EXPECT_TRUE(item(tools, "ITEM_BRUSH1")->isShown());
    EXPECT_TRUE(item(tools, "ITEM_SIFTER2")->isShown());
}

TEST_F(Thief, NoArtifactOrWorkerToTakeOnAnEmptySite)
{
    QZ2::Random drawn(5u, 9u);
    const QZ2::Random untouched(5u, 9u);
    QZ2::Random::instance = &drawn;
    // Recognisable start values, so that a write made before the search fails shows up in the
    // checks below.
    int x = 11;
    int y = 12;
    int hole = 13;
    KavrinHole* at = nullptr;
    EXPECT_FALSE(level->pickArtifactToSteal(x, y, hole));
    EXPECT_FALSE(level->pickWorkerToHypnotize(x, y, at));
    EXPECT_EQ(x, 11);
    EXPECT_EQ(hole, 13);
    EXPECT_EQ(at, nullptr);
    EXPECT_EQ(drawn.state(), untouched.state());
}

} // namespace
