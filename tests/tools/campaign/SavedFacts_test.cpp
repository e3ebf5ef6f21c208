// The campaign player's checks of saved state: the facts read from a progress file
// and from a player record in memory agree for the same progress, and every planted
// difference (a day's result, an upgrade, a story, a card, a trophy, a high-score
// row, a setting) is told; the plan draws every kind of event from its seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "framework/app/HighScoreManager.h"
#include "framework/app/HighScoreTable.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/core/SmartPtr.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/KavrinScoreEntry.h"
#include "tools/campaign/CampaignPlan.h"
#include "tools/campaign/SavedFacts.h"

namespace {

using namespace kv::campaign;
using QZ2::PropertyNode;
using QZ2::SmartPtr;

// Hangs a new, empty child under the parent and hands it back for filling. The parent holds the
// node from then on, so use the returned pointer only while that tree lives and never delete it.
PropertyNode* addNode(PropertyNode& parent, const std::string& name)
{
    auto* node = new PropertyNode(name, "Node");
    parent.add(node);
    return node;
}

// Every value goes in as text, numbers and booleans too, so the facts must be read from strings
// such as "500" and "false".
void addValue(PropertyNode& node, const std::string& key, const std::string& text)
{
    node.add(new QZ2::PropertyValue(key, std::string(), text));
}

// The progress file of a player who won Greece's first day, took one upgrade on the
// second, saw two stories, dealt Greece's cards and was shown one trophy.
SmartPtr<PropertyNode> savedProgress()
{
    SmartPtr<PropertyNode> store(new PropertyNode("store", "Node"));
    PropertyNode* day1 = addNode(*store, "LEVEL1_1");
    addValue(*day1, "total", "500");
    addValue(*day1, "expert", "400");
    addValue(*day1, "artifacts", "3");
    // A total of 0 still makes this day an entry of its own. LEVEL1_3 has no node at all, and the
    // first test expects no fact for it.
    PropertyNode* day2 = addNode(*store, "LEVEL1_2");
    addValue(*day2, "total", "0");
    addValue(*day2, "expert", "10000");
    addValue(*day2, "artifacts", "0");
    // This node becomes the single fact "upgrade.01" with the value "hannah_quick 1_2": the
    // upgrade's id, then country and day.
    PropertyNode* upgrade = addNode(*store, "Upgrade1");
    addValue(*upgrade, "id", "Upgrade1");
    addValue(*upgrade, "upgrade_id", "hannah_quick");
    addValue(*upgrade, "achieved_country", "1");
    addValue(*upgrade, "achieved_day", "2");
    addValue(*upgrade, "used", "false");
    PropertyNode* tutorial = addNode(*store, "Tutorial");
    addValue(*tutorial, "showed_tutorialYesNo", "true");
    addValue(*tutorial, "do_tutorial", "false");
    PropertyNode* stories = addNode(*store, "Vignettes");
    // All sixteen flags are written out, but just vig_0 and vig_1 are true, to match
    // vignetteSeen[0] and [1] in the record.
    for (int n = 0; n < 16; ++n)
        addValue(*stories, "vig_" + std::to_string(n), n < 2 ? "true" : "false");
    // The two numbers in a card's key are its grid indices: Card0_1 is cardGrids[0][0][1] in the
    // record and "cards.GREECE.0_1" among the facts.
    PropertyNode* cards = addNode(*store, "MG_GREECE");
    addValue(*cards, "Card0_0", "4");
    addValue(*cards, "Card0_1", "7");
    PropertyNode* trophies = addNode(*store, "Trophies");
    addValue(*trophies, "lasttrophy", "1");
    addValue(*trophies, "sawfinaltrophy", "false");
    return store;
}

// The same progress as a record in memory.
void fillRecord(KavrinPlayer& player)
{
    // Indices here count from 0 while the file's names count from 1, so levels[0][0] is LEVEL1_1.
    // The three numbers are total, expert and artifacts, in that order. Change a value here and
    // savedProgress must change with it, or the agreement test fails.
    player.levels[0][0] = {500, 400, 3};
    player.levels[0][1] = {0, 10000, 0};
    // Slot 0 stands for Upgrade1, yet the country and day inside it count from 1 as in the file: 1
    // and 2, not 0 and 1.
    player.upgradeRecords[0] = {"hannah_quick", 1, 2, false, false};
    player.tutorialAsked = true;
    player.tutorialOn = false;
    player.vignetteSeen[0] = true;
    player.vignetteSeen[1] = true;
    player.cardGrids[0][0][0] = 4;
    player.cardGrids[0][0][1] = 7;
    player.lastTrophy = 1;
}

class SavedFactsTest : public ::testing::Test {
protected:
    // The member initialisers below run before this body, so the player is already built when it
    // is filled. Each test gets a fixture of its own, and no change leaks into the next.
    SavedFactsTest() { fillRecord(player); }
    SmartPtr<PropertyNode> store = savedProgress();
    KavrinPlayer player{std::string("Ada")};
};

TEST_F(SavedFactsTest, TheFileAndTheRecordOfOneProgressAgree)
{
    // The prefix becomes part of every key, so both sides of a comparison need the same one.
    const Facts saved = progressFacts(*store, "player.Ada.");
    EXPECT_EQ(saved.at("player.Ada.level.LEVEL1_1"), "500/400/3");
    EXPECT_EQ(saved.at("player.Ada.upgrade.01"), "hannah_quick 1_2");
    EXPECT_EQ(saved.count("player.Ada.level.LEVEL1_3"), 0u) << "a locked day is not saved";
    EXPECT_EQ(compare(saved, playerFacts(player, nullptr, "player.Ada.")), std::vector<Difference>{})
        << describe(compare(saved, playerFacts(player, nullptr, "player.Ada.")));
}

// Each planted difference in the record is told, with the key it concerns.
TEST_F(SavedFactsTest, EveryPlantedDifferenceIsTold)
{
    const Facts saved = progressFacts(*store, "p.");
    // The lambdas in the table turn into plain function pointers, which works only as long as they
    // capture nothing.
    struct Plant {
        const char* key;
        void (*plant)(KavrinPlayer&);
    };
    // Each row must change exactly one fact, since the loop accepts one difference and no more.
    // Setting the total to 499, for instance, turns "500/400/3" into "499/400/3" under a single
    // key.
    const Plant plants[] = {
        {"p.level.LEVEL1_1", [](KavrinPlayer& p) { p.levels[0][0].total = 499; }},
        {"p.level.LEVEL1_1", [](KavrinPlayer& p) { p.levels[0][0].artifacts = 2; }},
        {"p.level.LEVEL1_2", [](KavrinPlayer& p) { p.levels[0][1].total = -1; }},
        {"p.upgrade.01", [](KavrinPlayer& p) { p.upgradeRecords[0] = {}; }},
        {"p.upgrade.01", [](KavrinPlayer& p) { p.upgradeRecords[0].achievedDay = 3; }},
        {"p.story.1", [](KavrinPlayer& p) { p.vignetteSeen[1] = false; }},
        {"p.story.5", [](KavrinPlayer& p) { p.vignetteSeen[5] = true; }},
        {"p.cards.GREECE.0_1", [](KavrinPlayer& p) { p.cardGrids[0][0][1] = 5; }},
        {"p.trophy.last", [](KavrinPlayer& p) { p.lastTrophy = 0; }},
        {"p.trophy.final", [](KavrinPlayer& p) { p.sawFinalTrophy = true; }},
        {"p.tutorial.asked", [](KavrinPlayer& p) { p.tutorialAsked = false; }},
        {"p.tutorial.step.17", [](KavrinPlayer& p) { p.tutorialSeen[17] = true; }},
        {"p.upgrade.01", [](KavrinPlayer& p) { p.upgradeRecords[0].cheat = true; }},
        {"p.cards.GREECE.0_0", [](KavrinPlayer& p) { p.cardGrids[0][0][0] = 6; }},
    };
    for (const Plant& plant : plants) {
        // A fresh record for each row keeps the changes from piling up: with a shared one, the
        // third row would show LEVEL1_1 and LEVEL1_2 both differing.
        KavrinPlayer planted(std::string("Ada"));
        fillRecord(planted);
        plant.plant(planted);
        const auto differences = compare(saved, playerFacts(planted, nullptr, "p."));
        // An assertion that stops the test, because the lines below read the first difference and
        // an empty list has none.
        ASSERT_EQ(differences.size(), 1u) << plant.key << ": " << describe(differences);
        EXPECT_EQ(differences[0].key, plant.key);
        EXPECT_NE(describe(differences).find(plant.key), std::string::npos);
    }
}

TEST_F(SavedFactsTest, AFileThatLostAnEntryDiffersFromTheRecord)
{
    SmartPtr<PropertyNode> cut(new PropertyNode("store", "Node"));
    for (const auto& child : store->children())
        if (child->name() != "Upgrade1")
            cut->add(child.get());
    // The record goes first as what is expected, the cut file second as what is found. The entry
    // missing from the second side is therefore told with "(none)" as its found value. The empty
    // prefix leaves the keys bare.
    const auto differences = compare(playerFacts(player, nullptr, ""), progressFacts(*cut, ""));
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].key, "upgrade.01");
    EXPECT_EQ(differences[0].found, "(none)");
}

TEST(SavedFacts, HighScoreRowsFromTheFileAndFromMemoryAgreeAndDifferences)
{
    QZ2::HighScoreTables tables;
    SmartPtr<QZ2::HighScoreTable> table(new QZ2::HighScoreTable());
    SmartPtr<KavrinScoreEntry> row(new KavrinScoreEntry(1200, "Greece, day 2"));
    row->name = "Ada";
    // The table shares this row with the local pointer, so the score changed further down is seen
    // through the tables as well.
    table->entries.pushBack(SmartPtr<QZ2::HighScoreEntry>(row.get()));
    tables.set("default", table.get());
    // The file's shape, from the outside in: the root, the "scoretables" vector, a table named
    // "default" like the one in memory, its "entries" vector, and one entry.
    SmartPtr<PropertyNode> file(new PropertyNode("highscoretables", "HighScoreTables"));
    auto* vector = new QZ2::PropertyVector("scoretables");
    file->add(vector);
    auto* tableNode = new PropertyNode("default", "HighScoreTable");
    vector->add(tableNode);
    auto* entries = new QZ2::PropertyVector("entries");
    tableNode->add(entries);
    auto* entry = new PropertyNode("entry", "KavrinScore");
    entries->add(entry);
    addValue(*entry, "scorevalue", "1200");
    addValue(*entry, "playername", "Ada");
    addValue(*entry, "extra", "Greece, day 2");
    EXPECT_EQ(compare(scoreFacts(*file), scoreFacts(tables)), std::vector<Difference>{});
    // Only the memory side changes, 1100 against the file's 1200. A row is one fact, numbered from
    // 0, so one difference is due under "score.0".
    row->score = 1100;
    const auto differences = compare(scoreFacts(*file), scoreFacts(tables));
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].key, "score.0");
}

TEST(SavedFacts, FactsSurviveTheirTextAndOnlyKeepsAPrefix)
{
    // The values carry slashes and a space on purpose: "a b" must come back from the text whole.
    const Facts facts = {{"player.A.level.LEVEL1_1", "5/4/3"}, {"player.A.story.0", "seen"}, {"setting.x", "a b"}};
    EXPECT_EQ(fromText(toText(facts)), facts);
    EXPECT_EQ(only(facts, "player.A.").size(), 2u);
    EXPECT_EQ(compare(facts, fromText(toText(facts))).size(), 0u);
    Facts changed = facts;
    changed["setting.x"] = "a c";
    changed.erase("player.A.story.0");
    const auto differences = compare(facts, changed);
    ASSERT_EQ(differences.size(), 2u);
    // Differences come in key order, not in the order of the changes: the erased story precedes
    // the setting that was changed before it.
    EXPECT_EQ(differences[0].key, "player.A.story.0");
    EXPECT_EQ(differences[1].key, "setting.x");
}

TEST(CampaignPlan, EveryKindOfEventIsDrawnAndTheSeedRepeatsThePlan)
{
    // Seed 7, with two events of each kind. Without the second argument the plan holds three of
    // each, as the next test counts.
    const Plan plan = wholeCampaign(7, 2);
    EXPECT_EQ(plan.days.size(), 60u);
    EXPECT_EQ(plan.days.back().name(), "LEVEL7_10");
    std::map<std::string, int> kinds;
    for (const auto& [k, events] : plan.after) {
        // The key is an index into the days, and the events come after that day. With 60 days the
        // highest index allowed is 58, which still has a day following it.
        EXPECT_LT(k + 1, plan.days.size()) << "nothing after the last day";
        for (Event e : events)
            ++kinds[eventName(e)];
    }
    // Looking up a kind that was never drawn yields 0, so a missing kind fails as 0 against 2.
    for (const char* kind : {"restart", "kill", "switch", "same player", "replay", "setting"})
        EXPECT_EQ(kinds[kind], 2) << kind;
    // The replayed day is a number counted from 1 within the same country: after a country's day 4
    // it may be 1 to 4.
    for (const auto& [k, day] : plan.replayDay) {
        EXPECT_GE(day, 1);
        EXPECT_LE(day, plan.days[k].day) << "an earlier day of the country, or the same";
    }
    EXPECT_EQ(wholeCampaign(7, 2).after, plan.after);
    EXPECT_NE(wholeCampaign(8, 2).after, plan.after);
}

// After the sixth country's last day the game goes from its closing story through
// the ancient map and "STORY7_1A" straight into Atlantis's first day: the player
// never stands at the map there, so nothing can be planned for that moment (an
// event drawn there would be dropped unseen).
TEST(CampaignPlan, NothingIsPlannedWhereAStoryLeadsStraightIntoTheNextDay)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const Plan plan = wholeCampaign(seed);
        // The slot must be absent altogether; an empty list of events there would fail too.
        for (const auto& [k, events] : plan.after)
            EXPECT_NE(plan.days[k].name(), "LEVEL6_10") << "seed " << seed;
        // Keeping that slot free must not cost an event, so the full three of each kind are still
        // counted for every seed.
        std::map<std::string, int> kinds;
        for (const auto& [k, events] : plan.after)
            for (Event e : events)
                ++kinds[eventName(e)];
        for (const char* kind : {"restart", "kill", "switch", "same player", "replay", "setting"})
            EXPECT_EQ(kinds[kind], 3) << kind << ", seed " << seed;
    }
}

TEST(CampaignPlan, TheScenesOfTheWholeCampaignIncludeTheAncientMapAndTheFinale)
{
    const std::vector<std::string> scenes = expectedScenes(wholeCampaign(1));
    // As a set, since neither the order of the scenes nor their repeats matter here.
    const std::set<std::string> all(scenes.begin(), scenes.end());
    for (const char* scene : {"STORY_INTRO", "STORY1_1", "STORY6_10", "SCENE_ANCIENT_MAP piece 6", "STORY7_1A",
                              "STORY7_10", "STORY_FINISH", "SCENE_TROPHY", "DIALOG_UPGRADE", "DIALOG_PLAYERSELECT",
                              "the name in use refused", "a closing story skipped",
                              "DIALOG_HELP"})
        EXPECT_TRUE(all.count(scene)) << scene;
    EXPECT_FALSE(all.count("SCENE_ANCIENT_MAP piece 7"));
    const std::vector<std::string> brief = expectedScenes(shortCampaign(1));
    EXPECT_NE(std::find(brief.begin(), brief.end(), "STORY1_10"), brief.end());
    EXPECT_NE(std::find(brief.begin(), brief.end(), "STORY2_1"), brief.end());
    EXPECT_EQ(std::find(brief.begin(), brief.end(), "STORY_INTRO"), brief.end()) << "the short campaign is prepared";
    EXPECT_EQ(std::find(brief.begin(), brief.end(), "a closing story skipped"), brief.end())
        << "the first country's closing story is read";
}

// Kills come at every kind of moment over the seeds; a kill in a story sits where a
// country's opening story follows; a kill mid-day has its frame of play.
TEST(CampaignPlan, KillsComeAtEveryKindOfMoment)
{
    // Gathered over all the seeds: 20 plans of three kills give 60 draws, among which all five
    // moments must turn up.
    std::set<std::string> moments;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const Plan plan = wholeCampaign(seed);
        int kills = 0;
        for (const auto& [k, events] : plan.after)
            for (Event e : events)
                if (e == Event::Kill) {
                    ++kills;
                    // Stops the test if the kill has no moment, as the lookup on the next line
                    // would throw.
                    ASSERT_TRUE(plan.killAt.count(k)) << "seed " << seed << ", after " << plan.days[k].name();
                    const KillMoment m = plan.killAt.at(k);
                    moments.insert(killMomentName(m));
                    if (m == KillMoment::InStory) {
                        EXPECT_TRUE(openingStoryFollows(plan.days[k])) << plan.days[k].name();
                    }
                    if (m == KillMoment::MidDay) {
                        EXPECT_GT(plan.killFrame.count(k), 0u);
                    }
                    EXPECT_EQ(events.back(), Event::Kill) << "a kill ends its slot";
                    EXPECT_EQ(std::count(events.begin(), events.end(), Event::Quit), 0) << "nothing ends it before";
                    EXPECT_EQ(std::count(events.begin(), events.end(), Event::Replay), 0) << "a replay leads on by itself";
                }
        EXPECT_EQ(kills, 3) << "seed " << seed;
        // The map holds one moment per slot, so three kills need three different slots to fill it.
        EXPECT_EQ(plan.killAt.size(), 3u) << "seed " << seed;
    }
    EXPECT_EQ(moments.size(), 5u);
    const Plan brief = shortCampaign(1);
    EXPECT_EQ(brief.killAt.at(0), KillMoment::InStory);
    EXPECT_TRUE(openingStoryFollows(brief.days[0]));
}

} // namespace
