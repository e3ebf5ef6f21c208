// The level scene's construction: the day's tuning read from the blueprint's
// "variables", the thief's settings, the world and day from the level name, and the
// scene seen by the dig-site objects as their level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/ApplicationServices.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/platform/Message.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"
#include "game/level/SceneGame.h"
#include "tests/support/DebugCapture.h"

namespace {

using QZ2::SmartPtr;

// The global constants the fallbacks read, each distinct from every initial value.
class SceneGameConstruction : public ::testing::Test {
protected:
    // Runs before each fixture test, since the scene's constructor looks up its fallbacks in this
    // global instance. With NUM_DIGGER_COLORS at 6 and the member's initial value at 1, a result
    // shows which of the two sources was used.
    void SetUp() override
    {
        QZ2::createInstance<QZ2::BasicProperties>();
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        c.setInt("NUM_DIGGER_COLORS", 6);
        c.setInt("TIME_SURVEY", 7777);
        // This constant feeds minigameNumTries despite the different wording; the table expects 9
        // there when the key is missing.
        c.setInt("MINIGAME_NUM_MISSES", 9);
        c.setInt("TIME_MINIGAME_PREVIEW_DELAY", 1234);
        c.setInt("MINIGAME_CARDS_OF_EACH_TYPE", 5);
        c.setInt("GNEAUGOOD_TIME_BETWEEN_DEEDS_MIN", 4100);
        c.setInt("GNEAUGOOD_TIME_BETWEEN_DEEDS_MAX", 8200);
        c.setInt("GNEAUGOOD_DEED_CHANCE_STEALITEM", 31);
        c.setInt("GNEAUGOOD_BONK_DELAY", 650);
    }
    // The constants are global state, so they are released after each test; otherwise the extra
    // scores set by the score table test could reach a later one.
    void TearDown() override { QZ2::releaseInstance<QZ2::BasicProperties>(); }
};

// Chooses what the blueprint holds under "variables". The distinction matters because None keeps
// the initial values, while both an empty vector and a plain value send missing keys to their
// fallbacks.
enum class Variables { None, Vector, PlainValue };

struct Item {
    std::string key;
    std::string text;
    // When true, the item is added as a node carrying just the key, and text is ignored.
    bool asNode = false;
};

// One row of the construction table. The check uses non-fatal expectations, so a failing row does
// not keep the later ones from running.
struct Case {
    const char* title;
    Variables variables;
    std::vector<Item> items;
    std::function<void(const SceneGame&)> check;
};

// Builds the node a scene is constructed from. The items count only with Variables::Vector and are
// ignored for the other two kinds. The caller has to hold the returned pointer while it uses the
// raw one from get().
SmartPtr<QZ2::PropertyNode> blueprint(const std::string& name, Variables variables, const std::vector<Item>& items)
{
    SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode(name, "SceneGame"));
    if (variables == Variables::PlainValue) {
        // The text is deliberately the name of a real key: it must not be taken for a "points_win"
        // entry, so goal is expected to stay 0.
        node->add(new QZ2::PropertyValue("variables", "String", "points_win"));
    } else if (variables == Variables::Vector) {
        auto* vector = new QZ2::PropertyVector("variables");
        for (const Item& item : items) {
            if (item.asNode)
                vector->add(new QZ2::PropertyNode(item.key, "Node"));
            else
                vector->add(new QZ2::PropertyValue(item.key, "String", item.text));
        }
        node->add(vector);
    }
    return node;
}

// The table is a function-local static, built on the first call and returned by reference. Each
// row lists just the keys it is about, so every other member shows its fallback.
const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"no variables: initials, no constants", Variables::None, {},
         [](const SceneGame& s) {
             // The constant says 6, yet 1 is expected: without "variables" the constants are not
             // consulted at all.
             EXPECT_EQ(s.numDiggerColors, 1);
             EXPECT_EQ(s.lucyTimeToSurveyHole, 10000);
             EXPECT_EQ(s.minigameNumTries, 3);
             EXPECT_EQ(s.minigamePreviewTime, 3000);
             EXPECT_EQ(s.minigameCardsOfEachType, 4);
             EXPECT_EQ(s.numDiggersMale, 2);
             EXPECT_FLOAT_EQ(s.chanceLucyWantsTwoItems, 0.5f);
             EXPECT_EQ(s.minExcavationDepth, 12);
             EXPECT_FALSE(s.hasGneaugood);
             EXPECT_EQ(s.gneaugoodSettings.bonkDelay, 0);
         }},
        {"empty vector: constants and zero artifacts", Variables::Vector, {},
         [](const SceneGame& s) {
             // The vector exists but lacks the key, which is enough to switch from the initial 1
             // to the constant 6.
             EXPECT_EQ(s.numDiggerColors, 6);
             EXPECT_EQ(s.lucyTimeToSurveyHole, 7777);
             EXPECT_EQ(s.minigameNumTries, 9);
             EXPECT_EQ(s.minigamePreviewTime, 1234);
             EXPECT_EQ(s.minigameCardsOfEachType, 5);
             // Artifact and hole counts fall back to zero rather than to a constant, whereas
             // numDiggersMale below keeps its initial 2. A missing key therefore has three
             // possible outcomes, depending on the member.
             EXPECT_EQ(s.numArtifactsGold, 0);
             EXPECT_EQ(s.numHolesWithArtifacts[7], 0);
             EXPECT_EQ(s.numDiggersMale, 2); // kept
         }},
        {"not a vector: every key missing", Variables::PlainValue, {},
         [](const SceneGame& s) {
             EXPECT_EQ(s.goal, 0);
             EXPECT_EQ(s.numDiggerColors, 6);
             EXPECT_EQ(s.lucyTimeToSurveyHole, 7777);
         }},
        {"values: decimal, hexadecimal, floats", Variables::Vector,
         {{"points_win", "250"},
          {"points_expert", "0x1F4"},
          {"total_seconds", "#3C"},
          {"num_digger_colors", "3"},
          {"num_holes_with_2_artifacts", "4"},
          {"num_holes_with_8_artifacts", "1"},
          {"num_artifacts_silver", "2"},
          {"chance_lucy_wants_two_items", "0.25"},
          {"rock_chance_per_hole", "1.5e0"},
          {"min_excavation_depth", "7"},
          {"time_until_digger_impatient", "15000"},
          {"minigame_cards_of_each_type", "2"}},
         [](const SceneGame& s) {
             EXPECT_EQ(s.goal, 250);
             // Hexadecimal with the 0x prefix: 1 * 256 + 15 * 16 + 4 = 500.
             EXPECT_EQ(s.expertMark, 500);
             // A leading # also marks hexadecimal: 3 * 16 + 12 = 60.
             EXPECT_EQ(s.totalSeconds, 60);
             EXPECT_EQ(s.numDiggerColors, 3);
             // The array index is the artifact count in the key minus one, so
             // "num_holes_with_2_artifacts" lands in [1] and the 8 key in [7]. Index 0 stays 0
             // because its key is absent.
             EXPECT_EQ(s.numHolesWithArtifacts[0], 0);
             EXPECT_EQ(s.numHolesWithArtifacts[1], 4);
             EXPECT_EQ(s.numHolesWithArtifacts[7], 1);
             EXPECT_EQ(s.numArtifactsSilver, 2);
             EXPECT_FLOAT_EQ(s.chanceLucyWantsTwoItems, 0.25f);
             EXPECT_FLOAT_EQ(s.rockChancePerHole, 1.5f);
             EXPECT_EQ(s.minExcavationDepth, 7);
             // The maximum is not given here and keeps its initial 12; setting the minimum to 7
             // does not move it.
             EXPECT_EQ(s.maxExcavationDepth, 12);
             EXPECT_EQ(s.timeUntilDiggerImpatient, 15000);
             EXPECT_EQ(s.minigameCardsOfEachType, 2);
             // The fallback works key by key: this one is missing from a filled vector and still
             // takes its constant.
             EXPECT_EQ(s.minigameNumTries, 9);
         }},
        {"unparsable and node items read as 0", Variables::Vector,
         {{"points_win", "12abc"},
          {"num_pickers", "abc"},
          {"chance_bottle_multi_color", "x0.7"},
          {"num_diggers_male", "", true},
          {"lucy_time_to_survey_hole", "", true}},
         [](const SceneGame& s) {
             // Leading digits are used and the rest is dropped, so "12abc" gives 12, while "abc"
             // has no leading digits and gives 0.
             EXPECT_EQ(s.goal, 12);
             EXPECT_EQ(s.numPickers, 0);
             // The number must stand at the start of the text; the 0.7 after the x is not searched
             // for.
             EXPECT_FLOAT_EQ(s.chanceBottleMultiColor, 0.0f);
             // A node item counts as present but has no number to read. The result is 0, not the 2
             // a missing key would keep, and likewise 0 instead of 7777 for the survey time below.
             EXPECT_EQ(s.numDiggersMale, 0);
             EXPECT_EQ(s.lucyTimeToSurveyHole, 0);
         }},
        {"has_gneaugood \"0\" is true and reads the settings", Variables::Vector,
         {{"has_gneaugood", "0"}, {"gneaugood_bonk_delay", "99"}},
         [](const SceneGame& s) {
             // The flag is not parsed as a number. In this table just the empty text and the exact
             // lowercase "false" turn it off, so "0" and "False" both turn it on.
             EXPECT_TRUE(s.hasGneaugood);
             // The key's 99 wins over the constant 650, while the two settings below have no key
             // and take their constants.
             EXPECT_EQ(s.gneaugoodSettings.bonkDelay, 99);
             EXPECT_EQ(s.gneaugoodSettings.chanceStealItem, 31);
             EXPECT_EQ(s.gneaugoodSettings.timeBetweenDeedsMin, 4100);
         }},
        {"has_gneaugood \"False\" is true", Variables::Vector, {{"has_gneaugood", "False"}},
         [](const SceneGame& s) { EXPECT_TRUE(s.hasGneaugood); }},
        {"has_gneaugood \"false\" is false: no settings", Variables::Vector,
         {{"has_gneaugood", "false"}, {"gneaugood_bonk_delay", "99"}},
         [](const SceneGame& s) {
             // A false flag skips the settings entirely: neither the 99 in the vector nor the
             // constant 31 gets through.
             EXPECT_FALSE(s.hasGneaugood);
             EXPECT_EQ(s.gneaugoodSettings.bonkDelay, 0);
             EXPECT_EQ(s.gneaugoodSettings.chanceStealItem, 0);
         }},
        {"has_gneaugood empty is false", Variables::Vector, {{"has_gneaugood", ""}},
         [](const SceneGame& s) { EXPECT_FALSE(s.hasGneaugood); }},
        {"time between deeds: long key alone gives the constant", Variables::Vector,
         {{"has_gneaugood", "true"},
          {"gneaugood_time_between_deeds_min", "10"},
          {"gneaugood_between_deeds_max", "20"}},
         [](const SceneGame& s) {
             // The long key holds 10 but is not used, because the short key
             // "gneaugood_between_deeds_min" decides whether the value is read at all.
             EXPECT_EQ(s.gneaugoodSettings.timeBetweenDeedsMin, 4100);
             // Short key without the long one: the constant as well.
             EXPECT_EQ(s.gneaugoodSettings.timeBetweenDeedsMax, 8200);
         }},
        {"time between deeds: short key present, value from the long one", Variables::Vector,
         {{"has_gneaugood", "yes"},
          {"gneaugood_between_deeds_min", "1"},
          {"gneaugood_time_between_deeds_min", "2500"},
          {"gneaugood_between_deeds_max", "1"},
          {"gneaugood_time_between_deeds_max", "5000"}},
         [](const SceneGame& s) {
             // The short key only opens the way; its own value 1 is discarded and 2500 comes from
             // the long key. Both keys are needed to override the constant.
             EXPECT_EQ(s.gneaugoodSettings.timeBetweenDeedsMin, 2500);
             EXPECT_EQ(s.gneaugoodSettings.timeBetweenDeedsMax, 5000);
         }},
    };
    return table;
}

TEST_F(SceneGameConstruction, LevelVariablesTable)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.title);
        const SmartPtr<QZ2::PropertyNode> node = blueprint("LEVEL2_3", c.variables, c.items);
        // The scene gets a raw pointer. The blueprint is declared first, so its reference is
        // released after the scene's.
        const SmartPtr<SceneGame> scene(new SceneGame(node.get()));
        c.check(*scene);
    }
}

// Counts and lengths the camp cannot take are refused with a line naming the
// level, its file, the key and the value; the member keeps what a missing key gives it.
TEST_F(SceneGameConstruction, UnusableCountsAreRefusedWithALine)
{
    // The kept value depends on the key's own fallback: 2 and 12 are initial values, 0 is the
    // plain fallback and 5 is the constant for the cards.
    struct RefusalCase {
        const char* key;
        const char* text;
        std::function<int(const SceneGame&)> member;
        int kept;
    };
    // Several values sit just past a limit accepted further down, such as 9 holes against 8. For
    // the cards, 1 and 3 fail as odd counts, while 42 is even and fails for exceeding 40.
    const std::vector<RefusalCase> table = {
        {"num_diggers_male", "-1", [](const SceneGame& s) { return s.numDiggersMale; }, 2},
        {"num_diggers_female", "2000000000", [](const SceneGame& s) { return s.numDiggersFemale; }, 0},
        {"num_pickers", "100000", [](const SceneGame& s) { return s.numPickers; }, 0},
        {"num_holes_with_3_artifacts", "9", [](const SceneGame& s) { return s.numHolesWithArtifacts[2]; }, 0},
        {"num_holes_with_1_artifacts", "-2", [](const SceneGame& s) { return s.numHolesWithArtifacts[0]; }, 0},
        {"num_artifacts_gold", "-1", [](const SceneGame& s) { return s.numArtifactsGold; }, 0},
        {"max_rocks_per_hole", "0x7FFFFFFF", [](const SceneGame& s) { return s.maxRocksPerHole; }, 0},
        {"min_excavation_depth", "-1", [](const SceneGame& s) { return s.minExcavationDepth; }, 12},
        {"max_excavation_depth", "2147483647", [](const SceneGame& s) { return s.maxExcavationDepth; }, 12},
        // Cards are cleared in pairs from a board of at most 40: an odd count never clears.
        {"minigame_cards_of_each_type", "3", [](const SceneGame& s) { return s.minigameCardsOfEachType; }, 5},
        {"minigame_cards_of_each_type", "1", [](const SceneGame& s) { return s.minigameCardsOfEachType; }, 5},
        {"minigame_cards_of_each_type", "42", [](const SceneGame& s) { return s.minigameCardsOfEachType; }, 5},
    };
    for (const RefusalCase& c : table) {
        SCOPED_TRACE(c.key);
        // The capture has to start before the scene is built, since refusals are reported during
        // construction.
        kv::test::DebugCapture debug;
        const SmartPtr<QZ2::PropertyNode> node = blueprint("LEVEL4_6", Variables::Vector, {{c.key, c.text}});
        node->setSourceFile("properties/levels.xml"); // as the data manager's store marks what it reads
        const SmartPtr<SceneGame> scene(new SceneGame(node.get()));
        debug.end();
        EXPECT_EQ(c.member(*scene), c.kept);
        // The value is expected as written in the data, so the rocks case looks for "0x7FFFFFFF"
        // and not its decimal form.
        EXPECT_TRUE(debug.said({"LEVEL4_6", "'properties/levels.xml'", std::string("\"") + c.key + "\"",
                                std::string("\"") + c.text + "\""}))
            << debug.text();
    }
    // The edges of each range are taken without a word.
    kv::test::DebugCapture debug;
    const SmartPtr<QZ2::PropertyNode> node = blueprint(
        "LEVEL4_6", Variables::Vector,
        {{"num_diggers_male", "0"}, {"num_pickers", "10"}, {"num_holes_with_8_artifacts", "8"},
         {"min_excavation_depth", "0"}, {"max_excavation_depth", "999"}, {"minigame_cards_of_each_type", "40"}});
    const SmartPtr<SceneGame> scene(new SceneGame(node.get()));
    debug.end();
    // The comparison is exact, so any debug line written during this construction fails the test,
    // not just a refusal.
    EXPECT_EQ(debug.text(), "");
    // Zero differs from the initial 2, which proves the value was taken rather than silently
    // replaced.
    EXPECT_EQ(scene->numDiggersMale, 0);
    EXPECT_EQ(scene->numPickers, 10);
    EXPECT_EQ(scene->numHolesWithArtifacts[7], 8);
    EXPECT_EQ(scene->minExcavationDepth, 0);
    EXPECT_EQ(scene->maxExcavationDepth, 999);
    EXPECT_EQ(scene->minigameCardsOfEachType, 40);
}

TEST_F(SceneGameConstruction, WorldAndDayFromTheLevelName)
{
    struct NameCase {
        const char* name;
        int world;
        int day;
    };
    // LEVEL7_10 checks that a two-digit day is read whole, and the bare LEVEL gives the defaults,
    // world 0 and day 1.
    for (const NameCase& c : {NameCase{"LEVEL7_10", 7, 10}, NameCase{"LEVEL3_1", 3, 1}, NameCase{"LEVEL", 0, 1}}) {
        SCOPED_TRACE(c.name);
        const SmartPtr<QZ2::PropertyNode> node = blueprint(c.name, Variables::None, {});
        const SmartPtr<SceneGame> scene(new SceneGame(node.get()));
        EXPECT_EQ(scene->world, c.world);
        EXPECT_EQ(scene->day, c.day);
    }
}

TEST_F(SceneGameConstruction, ScoreTablesFromTheConstants)
{
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    // These must be set before the scene is built, because its constructor fills the score tables.
    c.setInt("SCORE_PLACE_DIGGER", 10);
    c.setInt("SCORE_PENALTY_PLACE_DIGGER", -5);
    c.setInt("SCORE_HIT_GNEAUGOOD", 40);
    c.setString("TEXT_SCORE_MATCH_DIGGER_LOVE", "Love");
    const SmartPtr<QZ2::PropertyNode> node = blueprint("LEVEL1_1", Variables::None, {});
    const SmartPtr<SceneGame> scene(new SceneGame(node.get()));
    EXPECT_EQ(scene->scoreAmounts[SceneGame::PLACE_DIGGER], 10);
    EXPECT_EQ(scene->penaltyAmounts[SceneGame::PLACE_DIGGER], -5);
    // This amount is stored among the penalties although its constant, SCORE_HIT_GNEAUGOOD, has no
    // PENALTY in its name.
    EXPECT_EQ(scene->penaltyAmounts[SceneGame::HIT_GNEAUGOOD], 40);
    // No constant is set for this entry, and -1 is what the table then holds.
    EXPECT_EQ(scene->scoreAmounts[SceneGame::ARTIFACT_IN_CRATE_GOLD], -1);
    EXPECT_EQ(scene->scoreTexts[SceneGame::DIGGER_LOVE_MATCH].text, "Love");
}

TEST_F(SceneGameConstruction, TheLevelSiteIsExactlyTheLevelScene)
{
    const SmartPtr<QZ2::PropertyNode> node = blueprint("LEVEL1_1", Variables::None, {});
    const SmartPtr<SceneGame> level(new SceneGame(node.get()));
    // Built from the same node, whose type text says "SceneGame". The null result below therefore
    // depends on the object's class and not on its blueprint.
    const SmartPtr<SceneKavrin> other(new SceneKavrin(node.get()));
    EXPECT_EQ(levelOf(level.get()), static_cast<LevelSite*>(level.get()));
    EXPECT_EQ(levelOf(other.get()), nullptr);
    EXPECT_EQ(levelOf(nullptr), nullptr);
}

TEST(SceneGameCursor, HoverMovesAnActiveRequestBetweenKinds)
{
    const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("LEVEL1_1", "SceneGame"));
    const SmartPtr<SceneGame> scene(new SceneGame(node.get()));
    // The request counts are shared by all scenes, so the test compares against a starting count
    // instead of assuming zero.
    const int hover = QZ2::MouseCursorCounter::requestCount(2);
    scene->cursorRequest.active = true; // an active request of the normal cursor
    scene->setHoverCursor(true);
    // Repeating the same setting must not count a second request; the total stays at one above the
    // start.
    scene->setHoverCursor(true);
    EXPECT_EQ(QZ2::MouseCursorCounter::requestCount(2), hover + 1);
    scene->setHoverCursor(false);
    EXPECT_EQ(QZ2::MouseCursorCounter::requestCount(2), hover);
    EXPECT_TRUE(scene->cursorRequest.isActive());
    EXPECT_EQ(scene->cursorRequest.kind, 0);
    scene->setHoverCursor(true);
    EXPECT_EQ(QZ2::MouseCursorCounter::requestCount(2), hover + 1);
    // Deactivating while the hover kind is selected has to give back that kind's count, or the
    // hover cursor would stay requested.
    scene->cursorRequest.setActive(false);
    EXPECT_EQ(QZ2::MouseCursorCounter::requestCount(2), hover);

    // An inactive request stays inactive across the switch.
    scene->setHoverCursor(false);
    scene->setHoverCursor(true);
    EXPECT_FALSE(scene->cursorRequest.isActive());
    EXPECT_EQ(QZ2::MouseCursorCounter::requestCount(2), hover);
}

} // namespace

namespace {

// Builds a scene without variables and outside the fixture, for tests that do not depend on
// tuning. The local reference to the blueprint ends on return, so callers hold only the scene.
SmartPtr<SceneGame> plainLevel()
{
    const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("LEVEL1_1", "SceneGame"));
    return SmartPtr<SceneGame>(new SceneGame(node.get()));
}

// Wraps the data in a message that lives for this one call. The data may be null, as it is for the
// pause key.
bool send(SceneGame& scene, int kind, QZ2::MessageData* data)
{
    const SmartPtr<QZ2::Message> message(new QZ2::Message(data, kind));
    return scene.handleMessage(message.get());
}

TEST(SceneGameMenu, FocusLossAndPauseKeyAskForTheMenuWhilePlaying)
{
    struct MenuCase {
        int state;
        bool requested;
    };
    // The states sit on both sides of the edges: a request is accepted at 7 and 15, and refused at
    // 6 and from 16 on.
    for (const MenuCase& c : {MenuCase{6, false}, MenuCase{7, true}, MenuCase{15, true}, MenuCase{16, false},
                              MenuCase{17, false}}) {
        SCOPED_TRACE(c.state);
        const SmartPtr<SceneGame> scene = plainLevel();
        // Assigned directly instead of through setState, which can have effects of its own on
        // entering a state.
        scene->state = c.state;
        send(*scene, QZ2::MessageType::Focus, new QZ2::BoolMessageData(true));
        EXPECT_FALSE(scene->menuRequested);
        send(*scene, QZ2::MessageType::Focus, new QZ2::BoolMessageData(false));
        EXPECT_EQ(scene->menuRequested, c.requested);
        // Cleared so that the pause key's result is not one left over from the focus loss.
        scene->menuRequested = false;
        send(*scene, QZ2::MessageType::Pause, nullptr);
        EXPECT_EQ(scene->menuRequested, c.requested);
    }
}

TEST(SceneGameMenu, ARequestPausesTheDayOnce)
{
    const SmartPtr<SceneGame> scene = plainLevel();
    scene->state = SceneGame::StatePlaying;
    scene->menuRequested = true;
    scene->update(16);
    EXPECT_TRUE(scene->paused);
    EXPECT_FALSE(scene->menuRequested);
    ASSERT_NE(scene->getContainer(), nullptr);
    EXPECT_TRUE(scene->getContainer()->paused);

    // While paused a request is dropped without effect.
    scene->getContainer()->paused = false;
    scene->menuRequested = true;
    scene->update(16);
    EXPECT_FALSE(scene->menuRequested);
    // The scene is still paused while its container was released by hand, so a second pause would
    // show up here as true.
    EXPECT_FALSE(scene->getContainer()->paused);
}

TEST(SceneGameMenu, TheMenuButtonByName)
{
    const SmartPtr<SceneGame> scene = plainLevel();
    // A plain node is enough, since the button is recognised by its name.
    QZ2::GameNode other("BUTTON_PLAY");
    scene->onButtonClicked(&other);
    EXPECT_FALSE(scene->menuRequested);
    QZ2::GameNode menu("BUTTON_MENU");
    scene->onButtonClicked(&menu);
    EXPECT_TRUE(scene->menuRequested);
}

TEST(SceneGameStates, EnteringTheCrewWalkResetsTheArrivals)
{
    const SmartPtr<SceneGame> scene = plainLevel();
    scene->workersArrived = 3;
    scene->setState(SceneGame::StateDayReset);
    // Entering another state first shows that the reset belongs to the crew walk and not to every
    // change of state.
    EXPECT_EQ(scene->workersArrived, 3);
    scene->setState(SceneGame::StateCrewWalksIn);
    EXPECT_EQ(scene->state, SceneGame::StateCrewWalksIn);
    EXPECT_EQ(scene->workersArrived, 0);
}

} // namespace
