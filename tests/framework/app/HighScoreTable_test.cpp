/*
 * Checks where a score table puts a new row, how many rows it keeps, and what survives when tables
 * and rows are written to property nodes and built again from them. The helper tableOf pushes rows
 * straight into entries, so insert runs only where a test calls it, and scoresOf reduces a table
 * to plain numbers for comparing. Placement is driven by a list of parameterized cases. The
 * storing tests write an object to a node, look at the node's values, then construct a second
 * object from a node and compare.
 */
#include "framework/app/HighScoreTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "AppServicesFixture.h"
#include "framework/app/HighScoreEntry.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"

namespace QZ2 {
namespace {

// The rows go in by pushBack in the order given, past the placement rules and the maximum. Scores
// must therefore be listed in the order the table would hold them: falling for descending, rising
// otherwise.
SmartPtr<HighScoreTable> tableOf(bool descending, int maxEntries, const std::vector<int>& scores)
{
    SmartPtr<HighScoreTable> table(new HighScoreTable(descending, maxEntries));
    for (int score : scores)
        table->entries.pushBack(SmartPtr<HighScoreEntry>(new HighScoreEntry("old", score)));
    return table;
}

std::vector<int> scoresOf(const HighScoreTable& table)
{
    std::vector<int> scores;
    for (const auto& entry : table.entries)
        scores.push_back(entry->score);
    return scores;
}

// A registered type whose object is not a score row.
BaseObject* createNotARow(AbstractProperty*) { return new PropertyValue("x", 1); }
// Registration happens during static initialisation, so the factory already knows the name when
// the first test runs.
const CreatorRegistration kNotARow("TestNotARow", &createNotARow);

struct InsertCase {
    // Also becomes the end of the generated test's name, so it must be unique in the list and use
    // only letters, digits and underscores.
    const char* what;
    bool descending;
    int maxEntries;
    std::vector<int> before;
    int score;
    // The zero-based index that both insert and lastScore must report, or -1 when the row does not
    // get in.
    int position;
    std::vector<int> after;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its label instead of
// its raw bytes.
void PrintTo(const InsertCase& c, std::ostream* out) { *out << c.what; }

class HighScoreInsert : public ::testing::TestWithParam<InsertCase> {};

TEST_P(HighScoreInsert, PlacesTheRowByTheTieRules)
{
    const InsertCase& c = GetParam();
    SmartPtr<HighScoreTable> table = tableOf(c.descending, c.maxEntries, c.before);
    SmartPtr<HighScoreEntry> row(new HighScoreEntry("new", c.score));
    EXPECT_EQ(table->insert(row), c.position);
    EXPECT_EQ(table->lastScore, c.position);
    EXPECT_EQ(scoresOf(*table), c.after);
    if (c.position >= 0) {
        // Equal scores look the same in the list of numbers, so only the row's identity shows
        // which side of a tie it landed on.
        EXPECT_EQ(table->entries[c.position].get(), row.get()) << "a new result ties on its own side of older ones";
    }
}

// In a descending table a tie goes above the older rows: 80 into {100, 80, 80, 50} lands at 1 and,
// with a maximum of 4, the 50 drops out. In an ascending table it goes below: 20 into {10, 20}
// lands at 2. With a maximum of 2 that same place is past the end, so the result is -1 and the
// table stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Tables, HighScoreInsert,
    ::testing::Values(
        InsertCase{"tie_above_drops_last", true, 4, {100, 80, 80, 50}, 80, 1, {100, 80, 80, 80}},
        InsertCase{"full_and_beats_none", true, 4, {100, 80, 80, 50}, 40, -1, {100, 80, 80, 50}},
        InsertCase{"unlimited_appends", true, -1, {100, 80, 80, 50}, 40, 4, {100, 80, 80, 50, 40}},
        InsertCase{"zero_is_unlimited", true, 0, {100}, 10, 1, {100, 10}},
        InsertCase{"best_goes_first", true, 4, {100, 80}, 120, 0, {120, 100, 80}},
        InsertCase{"empty_table", true, 10, {}, 5, 0, {5}},
        InsertCase{"ascending_tie_below", false, 10, {10, 20}, 20, 2, {10, 20, 20}},
        InsertCase{"ascending_between", false, 10, {10, 20}, 15, 1, {10, 15, 20}},
        InsertCase{"ascending_best_first", false, 2, {10, 20}, 5, 0, {5, 10}},
        InsertCase{"ascending_full", false, 2, {10, 20}, 20, -1, {10, 20}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(HighScoreTable, NewTableKeepsTenRowsBestFirst)
{
    HighScoreTable table;
    EXPECT_TRUE(table.descending);
    EXPECT_EQ(table.lastScore, -1);
    EXPECT_EQ(table.maxEntries, 10);
    // Each score beats those before it and goes first. The eleventh and twelfth inserts push out 1
    // and 2, which leaves 12 down to 3.
    for (int score = 1; score <= 12; ++score)
        table.insert(SmartPtr<HighScoreEntry>(new HighScoreEntry("p", score)));
    EXPECT_EQ(scoresOf(table), (std::vector<int>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3}));
    EXPECT_EQ(table.insert(nullptr), -1);
}

class HighScoreEntryTest : public testing::AppServicesFixture {};

TEST_F(HighScoreEntryTest, ANewRowCarriesTheInstallationNumberOrZero)
{
    // This row has to be built before createInstance below, because the constructor takes the
    // number from the manager that exists at that moment.
    const HighScoreEntry orphan("Ann", 5);
    EXPECT_EQ(orphan.uid, 0) << "no manager: no installation number";
    EXPECT_TRUE(orphan.hasName);
    EXPECT_FALSE(orphan.prefilled);
    EXPECT_FALSE(HighScoreEntry("", 5).hasName);

    HighScoreManager::createInstance("1")->uid = 4711;
    EXPECT_EQ(HighScoreEntry("Ann", 5).uid, 4711);
}

TEST_F(HighScoreEntryTest, FileFormRoundTripsThroughTheFactory)
{
    HighScoreEntry row("Zoë", 1234);
    row.prefilled = true;
    // A number other than 0, so that the 0 expected from the rebuilt row proves the file form does
    // not bring it back.
    row.uid = 99;
    SmartPtr<PropertyNode> node(new PropertyNode("", ""));
    row.write(*node);
    EXPECT_EQ(node->typeName(), "HighScoreEntry");
    EXPECT_EQ(node->getString("scorevalue"), "1234");
    EXPECT_EQ(node->getString("playername"), "Zoë");
    EXPECT_EQ(node->getString("isprefilledscore"), "true");
    for (const auto& child : node->children())
        EXPECT_EQ(child->typeName(), "") << child->name() << " is written untyped";

    SmartPtr<BaseObject> built(ObjectFactory::get().createObject(node.get()));
    // An assertion rather than an expectation, since the static_cast below is valid only for a row
    // of this type.
    ASSERT_TRUE(built && built->isKindOf(types::HighScoreEntry));
    const auto* back = static_cast<HighScoreEntry*>(built.get());
    EXPECT_EQ(back->name, "Zoë");
    EXPECT_EQ(back->score, 1234);
    EXPECT_TRUE(back->prefilled);
    EXPECT_EQ(back->uid, 0) << "rows read from the file carry no installation number";
}

TEST_F(HighScoreEntryTest, NamelessFileRowStillHasAName)
{
    PropertyNode node("", "HighScoreEntry");
    node.add(new PropertyValue("playername", "", true));
    node.add(new PropertyValue("scorevalue", 7));
    // A row built from a node has a name even when the text is empty, unlike one built from an
    // empty name and a score. The missing isprefilledscore reads as false.
    const HighScoreEntry row(node);
    EXPECT_TRUE(row.hasName);
    EXPECT_EQ(row.score, 7);
    EXPECT_FALSE(row.prefilled);
}

TEST_F(HighScoreEntryTest, CompactFormReadsScoreOrItsShortName)
{
    HighScoreEntry row("Bo", 321);
    row.uid = 17;
    PropertyNode written("", "");
    row.writeCompact(written);
    EXPECT_EQ(written.getString("name"), "Bo");
    EXPECT_EQ(written.getString("uid"), "17");
    EXPECT_EQ(written.getString("s"), "321");

    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> values;
        int score;
    };
    // The score is looked up as "score" first and as "s" after that, so 55 wins over 321 when both
    // are there. Numbers may be hexadecimal with either prefix: "0x11" is 17 and "#10" is 16.
    const Case cases[] = {
        {"short name as written", {{"uid", "17"}, {"name", "Bo"}, {"s", "321"}}, 321},
        {"long name", {{"uid", "17"}, {"name", "Bo"}, {"score", "55"}}, 55},
        {"long name wins", {{"uid", "17"}, {"name", "Bo"}, {"score", "55"}, {"s", "321"}}, 55},
        {"hex", {{"uid", "0x11"}, {"name", "Bo"}, {"score", "#10"}}, 16},
    };
    for (const Case& c : cases) {
        PropertyNode node("", "");
        for (const auto& [key, text] : c.values)
            node.add(new PropertyValue(key, text, true));
        const HighScoreEntry back(node);
        EXPECT_EQ(back.score, c.score) << c.what;
        EXPECT_EQ(back.uid, 17) << c.what;
        EXPECT_EQ(back.name, "Bo") << c.what;
        EXPECT_TRUE(back.hasName) << c.what;
    }
}

TEST_F(HighScoreEntryTest, TableNodeRoundTripSkipsForeignRows)
{
    SmartPtr<HighScoreTable> table = tableOf(false, 7, {3, 9});
    table->lastScore = 1;
    SmartPtr<PropertyNode> node(new PropertyNode("default", "ScoreTable"));
    table->write(*node);
    EXPECT_EQ(node->getString("descending"), "false");
    EXPECT_EQ(node->getString("maxentries"), "7");
    EXPECT_EQ(node->getString("lastscore"), "1");
    PropertyVector* rows = node->getVector("entries");
    ASSERT_EQ(rows->count(), 2);

    // A hand-edited file: a type nobody registered, and a registered type that is no row.
    rows->add(new PropertyNode("", "NoSuchRowType"));
    rows->add(new PropertyNode("", "TestNotARow"));

    // Reading drops the two foreign rows and keeps the order of the others, so only 3 and 9 come
    // back.
    SmartPtr<HighScoreTable> back(new HighScoreTable(*node));
    EXPECT_FALSE(back->descending);
    EXPECT_EQ(back->maxEntries, 7);
    EXPECT_EQ(back->lastScore, 1);
    EXPECT_EQ(scoresOf(*back), (std::vector<int>{3, 9}));

    PropertyNode empty("t", "ScoreTable");
    HighScoreTable().write(empty);
    EXPECT_FALSE(empty.hasProperty("entries")) << "no rows, no vector";
}

} // namespace
} // namespace QZ2

namespace QZ2 {
namespace {

// A table node without "maxentries" (written by hand, or by an older build) sets no
// bound: every row it holds is kept and later results are added after them.
TEST_F(HighScoreEntryTest, TableNodeWithoutMaximumKeepsEveryRow)
{
    // Twelve rows, 120 down to 10, are more than the ten a default table keeps, so falling back to
    // that default would show as lost rows.
    std::vector<int> scores;
    for (int score = 120; score > 0; score -= 10)
        scores.push_back(score);
    SmartPtr<HighScoreTable> written = tableOf(true, 0, scores);
    SmartPtr<PropertyNode> node(new PropertyNode("default", "ScoreTable"));
    written->write(*node);
    node->remove("maxentries");
    ASSERT_FALSE(node->hasProperty("maxentries"));

    SmartPtr<HighScoreTable> back(new HighScoreTable(*node));
    EXPECT_LE(back->maxEntries, 0) << "no bound in the node, none in the table";
    EXPECT_EQ(scoresOf(*back), scores);
    // A score of 5 is below the lowest row, 10, so it goes to index 12, behind the twelve rows
    // read.
    EXPECT_EQ(back->insert(SmartPtr<HighScoreEntry>(new HighScoreEntry("new", 5))), 12);
    EXPECT_EQ(back->entries.count, 13);
    EXPECT_FALSE(back->putInOrder()) << "nothing past a maximum to cut";
}

} // namespace
} // namespace QZ2
