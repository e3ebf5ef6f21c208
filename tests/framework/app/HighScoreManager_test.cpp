/*
 * Checks how high score tables get from memory to disk and back. Most cases fill a manager, save
 * it and load the file through a freshly made one, so what is compared comes from the file and not
 * from memory. Between the two steps some tests damage the file, change the version or plant rows
 * that do not belong there, and capture the log to see what the load reports. Only one manager is
 * the shared instance at a time, so making the next one ends the use of the one before.
 */
#include "framework/app/HighScoreManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "AppServicesFixture.h"
#include "framework/files/PropertyStore.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "tests/support/DebugCapture.h"

namespace QZ2 {
namespace {

class HighScoreManagerTest : public testing::AppServicesFixture {
protected:
    // A manager as the "highscoremanager" command makes it, before its load.
    static HighScoreManager* make(const std::string& version)
    {
        // Gives up the previous manager, so pointers from an earlier call, and to its tables, must
        // not be used afterwards. Tests copy the path or the bytes they need first.
        releaseInstance<HighScoreManager>();
        return HighScoreManager::createInstance(version);
    }
    // Names each row after its score, 100 becoming "p100", so a test can tell rows apart. The
    // returned table stays in the manager's care.
    static HighScoreTable* addTable(HighScoreManager& manager, const std::string& name, bool descending,
                                    std::initializer_list<int> scores)
    {
        auto* table = new HighScoreTable(descending);
        manager.tables.set(name, table);
        for (int score : scores)
            table->insert(SmartPtr<HighScoreEntry>(new HighScoreEntry("p" + std::to_string(score), score)));
        return table;
    }
    // Reads in binary so that files can be compared byte for byte. A missing file gives an empty
    // string, just like an empty one, which is why callers check for content.
    static std::string stored(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(HighScoreManagerTest, TablesRoundTripThroughTheScrambledFile)
{
    HighScoreManager* first = make("1.0");
    EXPECT_TRUE(first->scramble);
    first->uid = 123456;
    addTable(*first, "default", true, {50, 100, 80});
    addTable(*first, "speed", false, {30, 10});
    ASSERT_TRUE(first->save());

    const std::string path = first->getScoresPath();
    EXPECT_EQ(path, getSharedDataFolder() + "/players/scores.xml");
    EXPECT_FALSE(std::filesystem::exists(path));
    // A scrambled file is stored under the path with ".!" added, and nothing is written under the
    // plain path.
    const std::string onDisk = stored(path + ".!");
    ASSERT_FALSE(onDisk.empty());
    EXPECT_EQ(onDisk.find("scorevalue"), std::string::npos) << "the file is scrambled";

    HighScoreManager* second = make("1.0");
    // If the new manager happened to have this number already, finding it after the load would
    // prove nothing.
    EXPECT_NE(second->uid, 123456);
    second->load();
    EXPECT_EQ(second->uid, 123456);
    // Must stop the test on a wrong count, because the loop below indexes a two-element array once
    // per table.
    ASSERT_EQ(second->tables.size(), 2);
    const char* names[] = {"default", "speed"};
    int index = 0;
    for (const auto& [name, table] : second->tables)
        EXPECT_EQ(name, names[index++]) << "tables keep their order";

    const HighScoreTable* best = second->tables.find("default");
    ASSERT_NE(best, nullptr);
    EXPECT_TRUE(best->descending);
    EXPECT_EQ(best->maxEntries, 10);
    // The file does hold a lastscore, as the layout test shows, but the load does not bring it
    // back.
    EXPECT_EQ(best->lastScore, -1) << "a loaded table marks no row as new";
    ASSERT_EQ(best->entries.count, 3);
    EXPECT_EQ(best->entries[0]->score, 100);
    EXPECT_EQ(best->entries[0]->name, "p100");
    // The row was made while the installation number was 123456, so the 0 shows that a row's own
    // number is not restored.
    EXPECT_EQ(best->entries[0]->uid, 0);
    EXPECT_EQ(best->entries[2]->score, 50);
    const HighScoreTable* fast = second->tables.find("speed");
    ASSERT_NE(fast, nullptr);
    EXPECT_FALSE(fast->descending);
    EXPECT_EQ(fast->entries[0]->score, 10);

    EXPECT_EQ(HighScoreEntry("new", 1).uid, 123456) << "new rows carry the file's installation number";
}

TEST_F(HighScoreManagerTest, FileLayoutInTheClear)
{
    HighScoreManager* manager = make("1.0");
    // Without scrambling the file goes to the plain path, so it is read below without the ".!".
    manager->scramble = false;
    manager->uid = 42;
    addTable(*manager, "default", true, {100});
    ASSERT_TRUE(manager->save());
    const std::string text = stored(manager->getScoresPath());
    for (const char* part : {"<HighScoreTables id=\"highscoretables\" version=\"1.0\" uid=\"42\">", "<Vector id=\"scoretables\">",
                             "<ScoreTable id=\"default\" descending=\"true\" maxentries=\"10\" lastscore=\"0\">",
                             "<Vector id=\"entries\">",
                             "<HighScoreEntry scorevalue=\"100\" playername=\"p100\" isprefilledscore=\"false\""})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST_F(HighScoreManagerTest, AnotherVersionIsReplacedAtOnce)
{
    HighScoreManager* old = make("1.0");
    addTable(*old, "default", true, {100});
    old->save();

    HighScoreManager* current = make("2.0");
    addTable(*current, "fresh", true, {7});
    // No save is called on this manager: the load meets version 1.0, keeps the tables already in
    // memory and writes them out, which is how the reader comes to find the score 7.
    current->load();
    EXPECT_EQ(current->tables.find("default"), nullptr);
    EXPECT_NE(current->tables.find("fresh"), nullptr);

    HighScoreManager* reader = make("2.0");
    reader->load();
    EXPECT_EQ(reader->tables.find("default"), nullptr);
    ASSERT_NE(reader->tables.find("fresh"), nullptr);
    EXPECT_EQ(reader->tables.find("fresh")->entries[0]->score, 7);
}

// A file that cannot be read is kept beside the new one, and the log says where.
TEST_F(HighScoreManagerTest, UnreadableFileIsKeptAsideBeforeTheNewOneIsWritten)
{
    const auto writeStore = [](const std::string& path, AbstractProperty* entry) {
        // The store is given the plain path; in this mode its save writes to the name with ".!"
        // added, the one checked below.
        PropertyStore store(path);
        store.setMode(3);
        store.add(entry);
        ASSERT_TRUE(store.save());
    };
    // Each damage starts from an empty folder and must leave a file at the ".!" name. Some make a
    // manager of their own to do so. The last writes the right id with a number where a node of
    // tables is expected.
    const struct {
        const char* name;
        std::function<void(const std::string& path)> damage;
    } cases[] = {
        {"cut short",
         [&](const std::string& path) {
             make("1.0")->save();
             std::filesystem::resize_file(path + ".!", std::filesystem::file_size(path + ".!") / 2);
         }},
        {"random bytes", [](const std::string& path) { std::ofstream(path + ".!") << "\x01\x02 not a table"; }},
        {"another version",
         [&](const std::string&) {
             HighScoreManager* old = make("0.9");
             addTable(*old, "default", true, {100});
             old->save();
         }},
        {"a foreign type", [&](const std::string& path) { writeStore(path, new PropertyValue("highscoretables", 5)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case expects the name ending in .bad1, so the file set aside by the case before
        // has to be gone.
        wipe();
        // A copy, because the damage may replace the manager it came from.
        const std::string path = make("1.0")->getScoresPath();
        c.damage(path);
        const std::string before = stored(path + ".!");
        // Without content here, the comparison with the .bad1 file would also pass if that file
        // did not exist.
        ASSERT_FALSE(before.empty());

        kv::test::DebugCapture debug;
        HighScoreManager* manager = make("1.0");
        addTable(*manager, "fresh", true, {7});
        manager->load();
        debug.end();

        EXPECT_EQ(stored(path + ".!.bad1"), before);
        EXPECT_TRUE(debug.said({path + ".!.bad1"})) << debug.text();
        // By now the load has put a readable file in place, so saving over it must not set
        // anything aside again; the check for .bad2 covers this.
        ASSERT_TRUE(manager->save()); // as at exit
        HighScoreManager* reader = make("1.0");
        reader->load();
        EXPECT_NE(reader->tables.find("fresh"), nullptr);
        EXPECT_FALSE(std::filesystem::exists(path + ".!.bad2"));
    }
}

TEST_F(HighScoreManagerTest, NoFileReadsAndWritesNothing)
{
    HighScoreManager* manager = make("1.0");
    addTable(*manager, "default", true, {1});
    // With no file the table in memory stays as it is, and the load does not create a file either.
    manager->load();
    EXPECT_EQ(manager->tables.size(), 1);
    EXPECT_FALSE(std::filesystem::exists(manager->getScoresPath() + ".!"));
}

TEST_F(HighScoreManagerTest, EmptyVersionComesFromTheConstants)
{
    BasicProperties::instance->setString("HIGHSCORES_VERSION", "7.1");
    EXPECT_EQ(make("")->getVersion(), "7.1");
    EXPECT_EQ(make("3")->getVersion(), "3");
    PropertyNode unversioned("highscoretables", "HighScoreTables");
    // The node has no version, so reading it replaces the "3" given above with "0.0".
    HighScoreManager::instance->readTables(unversioned);
    EXPECT_EQ(HighScoreManager::instance->getVersion(), "0.0");
}

TEST_F(HighScoreManagerTest, HandEditedRowsOfForeignTypesAreSkipped)
{
    {
        HighScoreManager* writer = make("1.0");
        addTable(*writer, "default", true, {90, 60});
        PropertyStore store;
        // Takes over the writer's own mode, so that the reader, made the same way, can read the
        // edited file.
        store.setMode(writer->getFileMode());
        auto* node = new PropertyNode("highscoretables", "HighScoreTables");
        store.add(node);
        writer->writeTables(*node);
        PropertyVector* rows = node->getVector("scoretables")->getItem(0)->nodeOrEmpty()->getVector("entries");
        ASSERT_EQ(rows->count(), 2);
        auto* foreign = new PropertyNode("", "SomebodyElsesRow");
        // With 1000 points the row would lead the table if it were accepted, so 90 in first place
        // and a count of 2 show that it was skipped.
        foreign->add(new PropertyValue("scorevalue", 1000));
        rows->add(foreign);
        store.setFileName(writer->getScoresPath());
        ASSERT_TRUE(store.save());
    }
    HighScoreManager* reader = make("1.0");
    reader->load();
    const HighScoreTable* table = reader->tables.find("default");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->entries.count, 2);
    EXPECT_EQ(table->entries[0]->score, 90);
    EXPECT_EQ(table->entries[1]->score, 60);
}

// A file edited by hand may hold more rows than its table keeps, or rows out of
// order: the load sorts them (equal scores keep their order) and keeps the best,
// telling once by the file's name.
TEST_F(HighScoreManagerTest, HandEditedTablesAreSortedAndCutToTheirMaximumOnLoad)
{
    struct Row {
        const char* name;
        int score;
    };
    // In "both" the sorted order is f 100, b 90, d 70, c 40, e 40, a 20, and a maximum of 3 keeps
    // f, b, d. A maximum of 0 means no limit. Rows already in order and within the maximum give no
    // warning, even with equal scores.
    const struct {
        const char* label;
        bool descending;
        int maxEntries;
        std::vector<Row> inFile;
        std::vector<const char*> expected;
        bool warned;
    } cases[] = {
        {"too many rows", true, 4, {{"a", 100}, {"b", 90}, {"c", 80}, {"d", 70}, {"e", 60}, {"f", 50}}, {"a", "b", "c", "d"}, true},
        {"unsorted", true, 10, {{"a", 50}, {"b", 100}, {"c", 80}}, {"b", "c", "a"}, true},
        {"equal scores in order", true, 10, {{"a", 100}, {"b", 80}, {"c", 80}, {"d", 50}}, {"a", "b", "c", "d"}, false},
        {"equal scores out of order", true, 10, {{"a", 50}, {"b", 80}, {"c", 100}, {"d", 80}}, {"c", "b", "d", "a"}, true},
        {"both", true, 3, {{"a", 20}, {"b", 90}, {"c", 40}, {"d", 70}, {"e", 40}, {"f", 100}}, {"f", "b", "d"}, true},
        {"ascending, both", false, 3, {{"a", 30}, {"b", 10}, {"c", 20}, {"d", 5}}, {"d", "b", "c"}, true},
        {"unlimited, unsorted", true, 0, {{"a", 1}, {"b", 3}, {"c", 2}}, {"b", "c", "a"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        wipe();
        HighScoreManager* writer = make("1.0");
        auto* edited = new HighScoreTable(c.descending, c.maxEntries);
        writer->tables.set("default", edited);
        // Appends to the entries directly instead of calling insert, so the rows reach the file in
        // the order given and beyond the maximum.
        for (const Row& row : c.inFile)
            edited->entries.pushBack(SmartPtr<HighScoreEntry>(new HighScoreEntry(row.name, row.score)));
        ASSERT_TRUE(writer->save());
        const std::string path = writer->getScoresPath();

        kv::test::DebugCapture debug;
        HighScoreManager* reader = make("1.0");
        reader->load();
        debug.end();

        const HighScoreTable* table = reader->tables.find("default");
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->entries.count, static_cast<int>(c.expected.size()));
        for (int i = 0; i < table->entries.count; ++i)
            EXPECT_EQ(table->entries[i]->name, c.expected[static_cast<size_t>(i)]) << "row " << i;
        const std::string log = debug.text();
        if (c.warned) {
            EXPECT_TRUE(debug.said({"Warning: " + path + ".!", "\"default\""})) << log;
            // The first and the last occurrence being at the same place means there is just one.
            EXPECT_EQ(log.find("Warning"), log.rfind("Warning")) << "told once: " << log;
        } else {
            EXPECT_FALSE(debug.said({"Warning"})) << log;
        }

        // The file is rewritten in order, so the next start finds nothing to mend.
        kv::test::DebugCapture again;
        HighScoreManager* next = make("1.0");
        next->load();
        again.end();
        ASSERT_NE(next->tables.find("default"), nullptr);
        EXPECT_EQ(next->tables.find("default")->entries.count, static_cast<int>(c.expected.size()));
        EXPECT_FALSE(again.said({"Warning"})) << again.text();
    }
}

TEST_F(HighScoreManagerTest, InstallationNumberIsDrawnFromTheSharedRandomNumbers)
{
    EXPECT_EQ(make("1")->uid, 0) << "no random numbers yet";
    Random::instance = new Random(42);
    Random::instance->addRef();
    // A second generator with the same seed yields the same sequence, so its first draw predicts
    // the manager's. Any earlier draw from the shared generator would shift the sequence and fail
    // the comparison.
    Random expected(42);
    const int uid = expected.nextInt(0, 0x7FFFFFFF);
    EXPECT_EQ(make("1")->uid, uid);
}

} // namespace
} // namespace QZ2
