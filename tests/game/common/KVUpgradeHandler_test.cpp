/*
 * Tests upgrade definitions and the handler that keeps a list of defined upgrades beside a list of
 * achieved ones. Upgrades enter through addUpgrade or an upgrades file, join the second list
 * through achieve or achieveById, and are then weighed by upgradeLevel and totalEffect, whose
 * answers can depend on currentWorld. The handler is one global instance: the fixture makes and
 * releases it around each of its tests, while the file tests load their own and release it at the
 * end. Further tests cover saving to the player and the values in the shipped data file.
 */
#include "game/common/KVUpgradeHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "GameCommonSupport.h"
#include "framework/app/ApplicationServices.h"
#include "framework/app/PlayerManager.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/files/PropertyStore.h"
#include "game/common/KavrinPlayer.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Type = KavrinUpgrade::Type;

// Writes an upgrades file of the given children and returns its path.
std::string writeUpgradesFile(const std::string& children)
{
    const std::string path = (kv::test::makeTempDir("upgrades") / "upgrades.xml").string();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the path is returned and loaded. The children go in unescaped and must be valid XML
    // already.
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<root>\n<Node id=\"upgrades\">\n" << children
                        << "</Node>\n</root>\n";
    return path;
}

// An upgrade definition node with the given keys.
QZ2::SmartPtr<KavrinUpgrade> makeUpgrade(const std::string& id, const std::vector<std::pair<std::string, std::string>>& keys)
{
    QZ2::SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode(id, "KavrinUpgrade"));
    for (const auto& [key, text] : keys)
        node->add(new QZ2::PropertyValue(key, text, true));
    return QZ2::SmartPtr<KavrinUpgrade>(new KavrinUpgrade(node.get()));
}

// Gives each test an empty handler and puts the globals back afterwards. The guard is built with
// the fixture, before SetUp, and destroyed after TearDown, so a test may set currentWorld and
// currentDay freely.
class KVUpgradeHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { handler = createUpgradeHandler(); }
    void TearDown() override { releaseUpgradeHandler(); }

    // Adds a definition using the same key texts as an upgrades file; an empty country means none.
    // The returned plain pointer outlives the local SmartPtr because the handler's list holds the
    // upgrade too, so it is good only until the handler lets go of it.
    KavrinUpgrade* define(const std::string& id, const std::string& type, const std::string& country, int effect = 0,
                          bool cheat = false)
    {
        std::vector<std::pair<std::string, std::string>> keys = {
            {"type", type}, {"country", country}, {"effect", std::to_string(effect)}};
        if (cheat)
            keys.push_back({"cheat", "true"});
        QZ2::SmartPtr<KavrinUpgrade> upgrade = makeUpgrade(id, keys);
        handler->addUpgrade(upgrade.get());
        return upgrade.get();
    }
    // Joins the offered ids in offer order with a semicolon after each, so one comparison checks
    // the choice, the order and the number. An empty offer gives an empty string.
    std::string offerIds() const
    {
        UpgradeList offer;
        handler->collectOffer(offer);
        std::string ids;
        for (const auto& upgrade : offer)
            ids += upgrade->id + ";";
        return ids;
    }

    kv::test::GlobalsGuard globals;
    KVUpgradeHandler* handler = nullptr;
};

TEST(KavrinUpgrade, ReadsEveryKeyOfItsDefinition)
{
    // The label and desc keys hold names of constants, not the texts themselves, so the constants
    // have to exist before the upgrade is built.
    QZ2::createInstance<QZ2::BasicProperties>();
    QZ2::BasicProperties::instance->setString("UPG_SIFT_LABEL", "Better sifter");
    QZ2::BasicProperties::instance->setString("UPG_SIFT_DESC", "Sifts faster");
    const QZ2::SmartPtr<KavrinUpgrade> upgrade =
        makeUpgrade("sift1", {{"type", "sift"},
                              {"effect", "#10"},
                              {"country", "egypt"},
                              {"persistent", "yes"},
                              {"image", "UPGRADE_SIFT"},
                              {"label", "UPG_SIFT_LABEL"},
                              {"desc", "UPG_SIFT_DESC"},
                              {"cheat", "1"}});
    // Released before the checks, which shows that the label and description were looked up while
    // the upgrade was being built and do not need the constants later.
    QZ2::releaseInstance<QZ2::BasicProperties>();
    EXPECT_EQ(upgrade->id, "sift1");
    EXPECT_EQ(upgrade->type, KavrinUpgrade::TYPE_SIFT);
    // The leading # marks a hexadecimal number: "#10" is 1 * 16 + 0 = 16.
    EXPECT_EQ(upgrade->effect, 16);
    EXPECT_EQ(upgrade->country, 2);
    EXPECT_TRUE(upgrade->persistent);
    EXPECT_EQ(upgrade->image, "UPGRADE_SIFT");
    EXPECT_EQ(upgrade->label.text, "Better sifter");
    EXPECT_EQ(upgrade->description.text, "Sifts faster");
    EXPECT_TRUE(upgrade->cheat);
    EXPECT_EQ(upgrade->achievedCountry, 0);
    EXPECT_FALSE(upgrade->used);
}

TEST(KavrinUpgrade, TablesAreExactAndBooleansFollowTheRule)
{
    // The order of this list is the numbering: the text at index code - 1 must give that code, so
    // "hannah" is 1, "sift" is 8 and "guide" is 14. Inserting a type in the middle would shift the
    // codes after it.
    const char* types[] = {"hannah", "lucy", "lucy_camera", "cookie", "toolmaker", "digger_walk", "digger_dig",
                           "sift", "brush", "picker_pick", "digger_eat", "digger_drink", "hourglass", "guide"};
    for (int code = 1; code <= 14; ++code)
        EXPECT_EQ(KavrinUpgrade::typeOfText(types[code - 1]), code) << types[code - 1];
    const char* countries[] = {"greece", "egypt", "siam", "tahiti", "usa", "peru", "atlantis"};
    for (int world = 1; world <= 7; ++world)
        EXPECT_EQ(KavrinUpgrade::countryOfText(countries[world - 1]), world);
    // Matching is exact: a capital, a leading blank or an extra letter gives 0, the same answer as
    // an empty text.
    for (const char* wrong : {"Sift", "SIFT", " sift", "", "sifts"})
        EXPECT_EQ(KavrinUpgrade::typeOfText(wrong), 0) << wrong;
    EXPECT_EQ(KavrinUpgrade::countryOfText("Greece"), 0);

    struct Flag {
        const char* text;
        bool value;
    };
    // Among these texts only the empty one and the lower-case "false" switch a flag off. "FALSE"
    // counts as true because the comparison heeds case.
    for (const Flag& f : std::vector<Flag>{{"true", true}, {"1", true}, {"yes", true}, {"false", false},
                                           {"", false}, {"FALSE", true}}) {
        EXPECT_EQ(makeUpgrade("u", {{"cheat", f.text}})->cheat, f.value) << f.text;
        EXPECT_EQ(makeUpgrade("u", {{"persistent", f.text}})->persistent, f.value) << f.text;
    }
    const QZ2::SmartPtr<KavrinUpgrade> empty(new KavrinUpgrade(nullptr));
    EXPECT_EQ(empty->id, "");
    EXPECT_EQ(empty->type, 0);
    EXPECT_EQ(empty->effect, 0);
    EXPECT_FALSE(empty->cheat);
}

TEST_F(KVUpgradeHandlerTest, LevelsOfTheSameCountryAndOfCheats)
{
    define("sift1", "sift", "greece");
    define("sift2", "sift", "greece");
    // The arguments after the id are the country and the day, here Greece on days 2 and 3.
    handler->achieveById("sift1", 1, 2);
    handler->achieveById("sift2", 1, 3);
    currentWorld = 1;
    EXPECT_EQ(handler->upgradeLevel(KavrinUpgrade::TYPE_SIFT), 2);
    currentWorld = 2;
    EXPECT_EQ(handler->upgradeLevel(KavrinUpgrade::TYPE_SIFT), 0);
    // Entry 0 is sift1, achieved first. As a cheat it counts outside its country, so in world 2
    // the level rises from 0 to 1, while sift2 still counts only in Greece. Marking sift1 as used
    // then takes it out again.
    handler->achievedUpgrades[0]->cheat = true;
    EXPECT_EQ(handler->upgradeLevel(KavrinUpgrade::TYPE_SIFT), 1);
    handler->achievedUpgrades[0]->used = true;
    EXPECT_EQ(handler->upgradeLevel(KavrinUpgrade::TYPE_SIFT), 0);
}

TEST_F(KVUpgradeHandlerTest, AnIdWithBothDigitsCountsAsOneWhenFirst)
{
    // Neither upgrade has a country, so the result does not hang on currentWorld, which this test
    // leaves as it is. The id brush12 holds both level digits and must give 1; only once brush2
    // joins it does the level become 2.
    define("brush12", "brush", "");
    define("brush2", "brush", "");
    handler->achieveById("brush12", 1, 1);
    EXPECT_EQ(handler->upgradeLevel(KavrinUpgrade::TYPE_BRUSH), 1);
    handler->achieveById("brush2", 1, 2);
    EXPECT_EQ(handler->upgradeLevel(KavrinUpgrade::TYPE_BRUSH), 2);
}

TEST_F(KVUpgradeHandlerTest, EffectsApplyInTheirCountryAndHourglassesEverywhere)
{
    define("hourglass1", "hourglass", "greece", 30000);
    define("sift1", "sift", "greece", 5);
    define("guide1", "guide", "", 7);
    // All three are achieved in country 1, yet in world 3 the guide still gives its 7: an upgrade
    // defined without a country is not bound to the place where it was achieved.
    for (const char* id : {"hourglass1", "sift1", "guide1"})
        handler->achieveById(id, 1, 2);
    currentWorld = 3;
    // The hourglass is defined for Greece but its 30000 counts in world 3 as well, whereas sift1,
    // from the same country, gives 0 there and 5 only back in world 1.
    EXPECT_EQ(handler->totalEffect(KavrinUpgrade::TYPE_HOURGLASS), 30000);
    EXPECT_EQ(handler->totalEffect(KavrinUpgrade::TYPE_SIFT), 0);
    EXPECT_EQ(handler->totalEffect(KavrinUpgrade::TYPE_GUIDE), 7); // no country: everywhere
    currentWorld = 1;
    EXPECT_EQ(handler->totalEffect(KavrinUpgrade::TYPE_SIFT), 5);
    handler->achievedUpgrades[1]->used = true;
    EXPECT_EQ(handler->totalEffect(KavrinUpgrade::TYPE_SIFT), 0);
    EXPECT_EQ(handler->totalEffect(KavrinUpgrade::TYPE_NONE), 0);
}

TEST_F(KVUpgradeHandlerTest, OffersUpToThreeOfTheWorldInFileOrder)
{
    currentWorld = 2;
    define("a", "lucy", "egypt");
    define("greek", "lucy", "greece");
    // An upgrade without a country is not offered in any world tried here, although its effect
    // would apply everywhere. The offer needs the country to equal currentWorld.
    define("nowhere", "lucy", "");
    define("b", "lucy", "egypt");
    define("c", "lucy", "egypt");
    define("d", "lucy", "egypt");
    EXPECT_EQ(offerIds(), "a;b;c;");
    // An achieved upgrade leaves the offer and the next definition moves up: without a the three
    // are b, c and d. Once c is achieved as well, nothing is left to fill the third place.
    handler->achieveById("a", 2, 2);
    EXPECT_EQ(offerIds(), "b;c;d;");
    handler->achieveById("c", 2, 4);
    EXPECT_EQ(offerIds(), "b;d;"); // fewer than three: the dialog hides the empty slot
}

TEST_F(KVUpgradeHandlerTest, AchieveStampsCountryAndDayEachInItsPlace)
{
    currentWorld = 4;
    currentDay = 7;
    KavrinUpgrade* a = define("a", "lucy", "tahiti");
    KavrinUpgrade* b = define("b", "lucy", "tahiti");
    // The two ways to achieve take their numbers in opposite order. Here the day comes first, so 5
    // is the day and 3 the country; achieveById takes the country first, so 2 is the country and 6
    // the day. Both are plain ints, so the compiler will not notice a swap.
    EXPECT_EQ(handler->achieve(a, 5, 3), a);
    EXPECT_EQ(a->achievedDay, 5);
    EXPECT_EQ(a->achievedCountry, 3);
    EXPECT_EQ(handler->achieveById("b", 2, 6), b);
    EXPECT_EQ(b->achievedCountry, 2);
    EXPECT_EQ(b->achievedDay, 6);
    // Zeros stand for the current world and day, here 4 and 7. Achieving the same upgrade again
    // overwrites its earlier stamps of day 5 and country 3.
    handler->achieve(a, 0, 0);
    EXPECT_EQ(a->achievedCountry, 4);
    EXPECT_EQ(a->achievedDay, 7);
    EXPECT_EQ(handler->achieveById("missing", 1, 1), nullptr);
    EXPECT_EQ(handler->achieve(nullptr, 1, 1), nullptr);
    EXPECT_TRUE(handler->hasUpgradeForDay(4, 7));
    EXPECT_TRUE(handler->hasUpgradeForDay(2, 6));
    // b was stamped with country 2 and day 6, so the swapped pair must not match.
    EXPECT_FALSE(handler->hasUpgradeForDay(6, 2));
}

TEST_F(KVUpgradeHandlerTest, TakeHourglassSpendsTheFirst)
{
    define("hourglass1", "hourglass", "greece", 30000);
    define("hourglass2", "hourglass", "egypt", 20000);
    handler->achieveById("hourglass1", 1, 2);
    handler->achieveById("hourglass2", 2, 2);
    // Hourglasses are spent in the order they were achieved, one a call, and the country plays no
    // part. The remaining total falls from 50000 to 20000 to nothing, after which the call answers
    // 0.
    EXPECT_EQ(handler->takeHourglass(), 30000);
    EXPECT_EQ(handler->totalEffect(KavrinUpgrade::TYPE_HOURGLASS), 20000);
    EXPECT_EQ(handler->takeHourglass(), 20000);
    EXPECT_EQ(handler->takeHourglass(), 0);
    EXPECT_EQ(handler->definedUpgrades.count, 2); // the definitions stay
}

// The hourglass chosen on an upgrade day is that day's choice even once it is
// poured out: replaying the day must not ask again, nor offer the same hourglass.
TEST_F(KVUpgradeHandlerTest, ASpentHourglassStaysTheDaysChoiceAndIsNotOfferedAgain)
{
    currentWorld = 1;
    define("hourglass_greece", "hourglass", "greece", 30000);
    define("a", "lucy", "greece");
    define("b", "lucy", "greece");
    define("c", "lucy", "greece");
    handler->achieveById("hourglass_greece", 1, 2);
    EXPECT_EQ(handler->takeHourglass(), 30000);
    EXPECT_EQ(handler->totalEffect(KavrinUpgrade::TYPE_HOURGLASS), 0);
    EXPECT_EQ(handler->takeHourglass(), 0) << "one hourglass pours once";
    // Spending ends the effect but not the choice: the day still counts as decided, and the offer
    // passes over hourglass_greece although it was defined first.
    EXPECT_TRUE(handler->hasUpgradeForDay(1, 2));
    EXPECT_EQ(offerIds(), "a;b;c;");
}

TEST_F(KVUpgradeHandlerTest, SavingMirrorsTheAchievedListInStoreAndRecords)
{
    QZ2::createInstance<QZ2::BasicProperties>();
    QZ2::BasicProperties::instance->setString("GAME_NAME", "Kavrin Upgrades Test");
    QZ2::PlayerManager::createInstance("1");
    // The manager is given the player, and the plain pointer is used below only while the manager
    // still exists.
    auto* player = new KavrinPlayer("Ann");
    QZ2::PlayerManager::instance->addPlayer(player);

    // Only u2 becomes a cheat, to give the saved keys one upgrade of each kind. The id is wrapped
    // in std::string because comparing two char pointers would compare addresses.
    for (const char* id : {"u1", "u2", "u3", "u4"})
        define(id, "lucy", "greece", 1, std::string(id) == "u2");
    handler->achievedUpgrades.clear();
    for (const char* id : {"u1", "u2", "u3", "u4"})
        handler->achieveById(id, 1, 2);
    const QZ2::SmartPtr<QZ2::PropertyNode> first(new QZ2::PropertyNode("", ""));
    // One call fills two places: the node passed in and the upgradeRecords of the player. The
    // records count from 0 and the node names from 1, so u4 is record 3 and "Upgrade4".
    handler->saveToPlayer(*first);
    EXPECT_EQ(player->upgradeRecords[3].upgradeId, "u4");

    handler->takeHourglass(); // none: nothing changes
    // Drops u4, the last of the four. The next save must empty record 3, or the player would get
    // u4 back from the earlier save.
    handler->achievedUpgrades.remove(3);
    const QZ2::SmartPtr<QZ2::PropertyNode> second(new QZ2::PropertyNode("", ""));
    handler->saveToPlayer(*second);
    EXPECT_EQ(player->upgradeRecords[2].upgradeId, "u3");
    EXPECT_EQ(player->upgradeRecords[3].upgradeId, "");
    EXPECT_FALSE(second->hasProperty("Upgrade4"));

    const QZ2::PropertyNode* node = second->getNode("Upgrade2");
    EXPECT_EQ(node->typeName(), "Node");
    std::string keys;
    for (const auto& child : node->children())
        keys += child->name() + "=" + static_cast<QZ2::PropertyValue*>(child.get())->text() + ";";
    // The exact string fixes the keys, their order and their texts. The cheat key is written for a
    // cheat and left out for an ordinary upgrade, as the check on Upgrade1 shows.
    EXPECT_EQ(keys, "id=Upgrade2;upgrade_id=u2;achieved_country=1;achieved_day=2;used=false;cheat=true;");
    EXPECT_FALSE(second->getNode("Upgrade1")->hasProperty("cheat"));

    // Three upgrades are still achieved and three records are filled, so restoring must end with 3
    // and not pile the records on top to make 6.
    handler->restoreFromPlayer();
    EXPECT_EQ(handler->achievedUpgrades.count, 3);

    QZ2::releaseInstance<QZ2::PlayerManager>();
    QZ2::releaseInstance<QZ2::BasicProperties>();
}

TEST_F(KVUpgradeHandlerTest, ClearAchievedKeepsTheDefinitions)
{
    define("a", "lucy", "greece");
    handler->achieveById("a", 1, 2);
    handler->clearAchieved();
    EXPECT_EQ(handler->achievedUpgrades.count, 0);
    EXPECT_EQ(handler->definedUpgrades.count, 1);
    // The defined and the achieved list hold the same object, so clearing the achieved list leaves
    // the day stamp of 2 on the definition. A stamp alone therefore does not show that an upgrade
    // is achieved.
    EXPECT_EQ(handler->definedUpgrades[0]->achievedDay, 2);
}

TEST(KVUpgradeHandlerInstance, WithoutTheCommandAnEmptyHandlerAnswersZero)
{
    // Begins without an instance whatever ran before. The null check must come ahead of the first
    // get(), because get() creates an empty handler when there is none.
    releaseUpgradeHandler();
    EXPECT_EQ(KVUpgradeHandler::instance, nullptr);
    EXPECT_EQ(KVUpgradeHandler::get().totalEffect(KavrinUpgrade::TYPE_HOURGLASS), 0);
    EXPECT_EQ(KVUpgradeHandler::get().upgradeLevel(KavrinUpgrade::TYPE_SIFT), 0);
    EXPECT_EQ(KVUpgradeHandler::get().takeHourglass(), 0);
    EXPECT_NE(KVUpgradeHandler::instance, nullptr);
    releaseUpgradeHandler();
    releaseUpgradeHandler(); // twice is harmless
    EXPECT_EQ(KVUpgradeHandler::instance, nullptr);
}

TEST(KVUpgradeHandlerFile, LoadsEveryUpgradeInOrderKeepingItsSpacing)
{
    // Of the four nodes two count: KavrinPlayer is a class the factory can build but not an
    // upgrade, and NoSuchClass is unknown, and neither stops the load. The first upgrade gives its
    // keys as attributes, the second as String children, and both forms must be read.
    const std::string path = writeUpgradesFile(
        "<KavrinUpgrade id=\"sift1\" type=\"sift\" country=\"greece\" effect=\"3\"/>\n"
        "<KavrinPlayer id=\"intruder\" name=\"Bob\"/>\n"
        "<NoSuchClass id=\"unknown\"/>\n"
        "<KavrinUpgrade id=\"hourglass1\"><String id=\"type\">hourglass</String>"
        "<String id=\"image\">two  spaces\nand a line</String></KavrinUpgrade>\n");
    KVUpgradeHandler* handler = loadUpgrades(path);
    ASSERT_EQ(handler, KVUpgradeHandler::instance);
    ASSERT_EQ(handler->definedUpgrades.count, 2);
    EXPECT_EQ(handler->definedUpgrades[0]->id, "sift1");
    EXPECT_EQ(handler->definedUpgrades[0]->effect, 3);
    EXPECT_EQ(handler->definedUpgrades[1]->type, KavrinUpgrade::TYPE_HOURGLASS);
    EXPECT_EQ(handler->definedUpgrades[1]->image, "two  spaces\nand a line");

    // A second load replaces the first handler; a missing file gives an empty one.
    KVUpgradeHandler* empty = loadUpgrades(path + ".missing");
    EXPECT_EQ(empty, KVUpgradeHandler::instance);
    EXPECT_EQ(empty->definedUpgrades.count, 0);
    releaseUpgradeHandler();
}

// The effects of the shipped upgrades in the units the rules read them in: each one
// must make its day easier, never harder nor nothing.
TEST(KVUpgradeHandlerFile, ShippedUpgradesHaveEffectsTheRulesCanUse)
{
    struct Range {
        int type;
        int low, high;
        const char* unit;
    };
    // Both bounds are allowed values, and they keep something of each base: 2500 - 2000 leaves 500
    // ms of sifting, 110 - 60 leaves 50 ms a frame, and 3 - 2 leaves one loop. Zero lies outside
    // each range, so an upgrade without effect fails too. Hourglass and guide have no row and are
    // not checked.
    const Range ranges[] = {
        // Lucy's notes and photo zooms take this share (percent) of their time.
        {KavrinUpgrade::TYPE_LUCY_CAMERA, 1, 99, "percent of the time"},
        // Milliseconds added to Lucy's sifting and brushing (2500 ms each).
        {KavrinUpgrade::TYPE_SIFT, -2000, -1, "ms added to the sifting"},
        {KavrinUpgrade::TYPE_BRUSH, -2000, -1, "ms added to the brushing"},
        // Milliseconds added to the time until a worker's next meal or drink (25 to 32 s).
        {KavrinUpgrade::TYPE_DIGGER_EAT, 1000, 20000, "ms added before hunger"},
        {KavrinUpgrade::TYPE_DIGGER_DRINK, 1000, 20000, "ms added before thirst"},
        // Milliseconds added to a frame of a dig or pick stroke (about 110).
        {KavrinUpgrade::TYPE_DIGGER_DIG, -60, -1, "ms added to a dig frame"},
        {KavrinUpgrade::TYPE_PICKER_PICK, -60, -1, "ms added to a pick frame"},
        // Loops added to the makers' making animation (3 loops): at least one stays.
        {KavrinUpgrade::TYPE_COOKIE, -2, -1, "loops added to the cook's making"},
        {KavrinUpgrade::TYPE_TOOLMAKER, -2, -1, "loops added to the toolmaker's making"},
        // Pixels a second added to the walking speeds (about 100).
        {KavrinUpgrade::TYPE_HANNAH, 1, 100, "px/s added to Hannah's walk"},
        {KavrinUpgrade::TYPE_LUCY, 1, 100, "px/s added to Lucy's walk"},
        {KavrinUpgrade::TYPE_DIGGER_WALK, 1, 100, "px/s added to the workers' walk"},
    };
    KVUpgradeHandler* handler = loadUpgrades((kv::test::sourceDir() / "data/properties/upgrades.xml").string());
    ASSERT_NE(handler, nullptr);
    ASSERT_GT(handler->definedUpgrades.count, 0);
    for (const Range& range : ranges) {
        // Counts the matches, because a type missing from the file would otherwise pass without a
        // single check.
        int seen = 0;
        for (const auto& upgrade : handler->definedUpgrades) {
            if (upgrade->type != range.type)
                continue;
            ++seen;
            SCOPED_TRACE(upgrade->id + " (" + range.unit + ")");
            EXPECT_GE(upgrade->effect, range.low);
            EXPECT_LE(upgrade->effect, range.high);
        }
        EXPECT_GT(seen, 0) << "no upgrade of type " << range.type;
    }
    releaseUpgradeHandler();
}

// The kinds whose icons have upgraded looks (tools, food, drink): each shipped upgrade
// of such a kind shows one in its own country; a save with the digging and picking
// upgrades' former ids still reaches them.
TEST(KVUpgradeHandlerFile, ShippedUpgradesOfAKindWithUpgradedLooksShowThem)
{
    const int lookTypes[] = {KavrinUpgrade::TYPE_DIGGER_DIG, KavrinUpgrade::TYPE_SIFT, KavrinUpgrade::TYPE_BRUSH,
                             KavrinUpgrade::TYPE_PICKER_PICK, KavrinUpgrade::TYPE_DIGGER_EAT,
                             KavrinUpgrade::TYPE_DIGGER_DRINK};
    const std::string path = (kv::test::sourceDir() / "data/properties/upgrades.xml").string();
    KVUpgradeHandler* handler = loadUpgrades(path);
    ASSERT_NE(handler, nullptr);
    // The ids are copied because the loop below reloads the handler for each upgrade it checks, so
    // it cannot walk the handler's own list meanwhile.
    std::vector<std::string> ids;
    for (const auto& upgrade : handler->definedUpgrades)
        ids.push_back(upgrade->id);
    const int savedWorld = currentWorld;
    for (const std::string& id : ids) {
        const KavrinUpgrade* defined = nullptr;
        for (const auto& upgrade : handler->definedUpgrades) {
            if (upgrade->id == id)
                defined = upgrade.get();
        }
        if (std::find(std::begin(lookTypes), std::end(lookTypes), defined->type) == std::end(lookTypes))
            continue;
        SCOPED_TRACE(id);
        // Type and country are copied out first, since defined belongs to the handler released
        // just below.
        const int type = defined->type;
        const int world = defined->country;
        releaseUpgradeHandler();
        // A fresh handler holds no achieved upgrades, so a level above 0 can only come from the
        // one achieved next.
        handler = loadUpgrades(path);
        ASSERT_NE(handler->achieveById(id, world, 1), nullptr);
        currentWorld = world;
        EXPECT_GT(handler->upgradeLevel(type), 0);
    }
    for (const auto& [former, type, level] :
         {std::tuple{"digger_dig_spade", int(KavrinUpgrade::TYPE_DIGGER_DIG), 1},
          std::tuple{"digger_dig_pick", int(KavrinUpgrade::TYPE_DIGGER_DIG), 2},
          std::tuple{"picker_pick_gloves", int(KavrinUpgrade::TYPE_PICKER_PICK), 1},
          std::tuple{"picker_pick_basket", int(KavrinUpgrade::TYPE_PICKER_PICK), 2}}) {
        SCOPED_TRACE(former);
        releaseUpgradeHandler();
        handler = loadUpgrades(path);
        const KavrinUpgrade* achieved = handler->achieveById(former, 1, 1);
        ASSERT_NE(achieved, nullptr);
        // The world is taken from the upgrade that the former id led to, since its level may count
        // only there. With a single upgrade achieved, the pick and the basket must still give 2,
        // so the level is not a tally of upgrades.
        currentWorld = achieved->country;
        EXPECT_EQ(handler->upgradeLevel(type), level);
    }
    currentWorld = savedWorld;
    releaseUpgradeHandler();
}

// An effect the rules cannot add up (a sum of them would leave the int range) is
// refused at load with a line naming the file, the upgrade, the key and the value.
TEST(UpgradesFile, AnEffectOutOfRangeIsRefusedWithALine)
{
    struct EffectCase {
        const char* text;
        bool kept;
    };
    // The limit is one million either way, itself allowed. Over two thousand effects of that size
    // still add up within an int, whose largest value is 2147483647, the same number as the
    // hexadecimal case here.
    for (const EffectCase& c : {EffectCase{"1000000", true}, EffectCase{"-1000000", true},
                                EffectCase{"1000001", false}, EffectCase{"-2147483648", false},
                                EffectCase{"0x7FFFFFFF", false}}) {
        SCOPED_TRACE(c.text);
        // A good upgrade follows the doubtful one to show that a refusal drops only that entry:
        // sift1 is at index 1 when "big" is kept and at 0 when it is not.
        const std::string path = writeUpgradesFile(
            std::string("<KavrinUpgrade id=\"big\" type=\"hourglass\" effect=\"") + c.text +
            "\" country=\"greece\"/>\n<KavrinUpgrade id=\"sift1\" type=\"sift\" effect=\"3\"/>\n");
        kv::test::DebugCapture debug;
        KVUpgradeHandler* handler = loadUpgrades(path);
        debug.end();
        ASSERT_EQ(handler->definedUpgrades.count, c.kept ? 2 : 1);
        EXPECT_EQ(handler->definedUpgrades[c.kept ? 1 : 0]->id, "sift1");
        if (c.kept) {
            EXPECT_EQ(debug.text(), "");
        } else {
            EXPECT_TRUE(debug.said({path, "\"big\"", "\"effect\"", std::string("\"") + c.text + "\""}))
                << debug.text();
        }
        releaseUpgradeHandler();
    }
}

} // namespace
