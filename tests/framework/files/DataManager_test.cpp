/*
 * Runs a data manager over small XML files in a temporary working folder and checks what the merge
 * yields: properties, scenes, dialogs, blueprints and the objects built from them. A test writes
 * its files, hands their names to the manager, calls reload and only then asks for results. The
 * fixture puts fresh properties and a fresh manager behind the global access points and takes them
 * away again. The helper builtValue reduces a built scene to one integer of its node, which tells
 * which definition won.
 */
#include "framework/files/DataManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/core/BasicProperties.h"
#include "framework/core/MissingNames.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyValue.h"
#include "framework/files/FileArchive.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// What the data builds: an object that remembers the node it came from.
class DataBuilt : public QZ2::BaseObject {
public:
    // This constructor raises the counter and nothing lowers it, so a test has to compare it with
    // a value taken earlier.
    explicit DataBuilt(QZ2::PropertyNode* node) : node(node) { ++count; }
    QZ2::SmartPtr<QZ2::PropertyNode> node;
    static inline int count = 0;
};

// Runs during static initialisation, before any test. The name has to match the XML element, or
// the scenes below build nothing.
const QZ2::CreatorRegistration registerBuilt("DataTestScene", &QZ2::createFromNode<DataBuilt>);

// The temporary stream closes at the end of the statement, so the whole text is on disk before the
// manager reads it. An existing file is replaced.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder changes first, because the tests use relative file names.
        previous = fs::current_path();
        fs::current_path(kv::test::makeTempDir("data"));
        QZ2::FileArchive::destroyInstance();
        properties = new QZ2::BasicProperties();
        properties->addRef();
        QZ2::BasicProperties::instance = properties;
        manager = QZ2::DataManager::createInstance();
    }
    void TearDown() override
    {
        // The manager goes while the properties are still reachable through the global pointer;
        // the fixture's own reference is dropped last.
        QZ2::DataManager::destroyInstance();
        QZ2::BasicProperties::instance = nullptr;
        properties->release();
        fs::current_path(previous);
    }

    // Builds the scene and reads one integer of the node it was built from.
    int builtValue(const std::string& scene, const std::string& key)
    {
        // An answer of -1 stands for "nothing was built", so test data should not use -1 as a
        // value.
        QZ2::SmartPtr<QZ2::BaseObject> object = manager->createFromBlueprint(scene);
        if (!object)
            return -1;
        // The cast is unchecked: the scene must be a DataTestScene element, the name registered
        // for DataBuilt.
        return static_cast<DataBuilt*>(object.get())->node->getValue(key)->getInt();
    }

    fs::path previous;
    QZ2::BasicProperties* properties = nullptr;
    QZ2::DataManager* manager = nullptr;
};

TEST_F(DataManagerTest, MergesFilesLastDefinitionWins)
{
    writeText("a.xml", R"(<root>
  <Integer id="SPEED" value="1"/>
  <String id="TEXT_A">first</String>
  <Node id="scenes"><DataTestScene id="S" v="1"/><DataTestScene id="ONLY_A" v="7"/></Node>
  <Node id="dialogs"><DataTestScene id="D" v="1"/></Node>
</root>)");
    writeText("b.xml", R"(<root>
  <Integer id="SPEED" value="2"/>
  <Node id="scenes"><DataTestScene id="S" v="2"/></Node>
  <Node id="blueprints"><DataTestScene id="P"/></Node>
</root>)");
    manager->addFileName("a.xml");
    // Nothing writes this file; b.xml after it must still be merged.
    manager->addFileName("missing.xml");
    manager->addFileName("b.xml");
    manager->reload();

    EXPECT_EQ(properties->getInt("SPEED"), 2);
    EXPECT_EQ(properties->getString("TEXT_A"), "first");
    EXPECT_EQ(builtValue("S", "v"), 2);
    EXPECT_EQ(builtValue("ONLY_A", "v"), 7);
    EXPECT_TRUE(manager->getDialogs()->hasProperty("D"));
    EXPECT_TRUE(manager->getBlueprints()->hasProperty("P"));
    // The stores are gone; the merged nodes keep what they share with them.
    EXPECT_EQ(manager->getStores()->count(), 0);
    // S and ONLY_A make two: the second S replaces the first and does not add a third child.
    EXPECT_EQ(manager->getScenes()->children().count, 2);
}

TEST_F(DataManagerTest, SetupsResolveAcrossFilesAndPropertiesWin)
{
    // The scene names LATER before any file has defined it, so setups can only be resolved once
    // b.xml is in too.
    writeText("a.xml", R"(<root>
  <Integer id="LIMIT" value="1"/>
  <Node id="properties"><Integer id="LIMIT" value="5"/><DataTestScene id="FROM_SETUP" setup="LATER"/></Node>
  <Node id="scenes"><DataTestScene id="S" setup="LATER" own="3"/></Node>
</root>)");
    writeText("b.xml", R"(<root>
  <Node id="setups"><Node id="LATER"><Integer id="width" value="100"/><Integer id="own" value="9"/></Node></Node>
</root>)");
    manager->addFileName("a.xml");
    manager->addFileName("b.xml");
    // The counter outlives single tests. From here reload adds one for FROM_SETUP, and the two
    // builtValue calls add one each.
    const int builtBefore = DataBuilt::count;
    manager->reload();

    EXPECT_EQ(properties->getInt("LIMIT"), 5);
    EXPECT_EQ(builtValue("S", "width"), 100); // from the template of the later file
    EXPECT_EQ(builtValue("S", "own"), 3);     // the node's own value stays
    EXPECT_FALSE(manager->getScenes()->getNode("S")->hasProperty("setup"));
    // "properties" entries were built; scenes only on demand.
    EXPECT_EQ(DataBuilt::count - builtBefore, 1 + 2);
}

TEST_F(DataManagerTest, UnknownNamesAndTypesBuildNothing)
{
    writeText("a.xml", R"(<root>
  <NoSuchClass id="x"/>
  <Integer id="ONLY" value="4"/>
  <Node id="scenes"><NoSuchClass id="BAD"/><Integer id="VALUE" value="1"/></Node>
</root>)");
    manager->addFileName("a.xml");
    manager->reload();
    EXPECT_EQ(properties->getInt("ONLY"), 4);
    EXPECT_EQ(manager->createFromBlueprint("BAD"), nullptr);
    EXPECT_EQ(manager->createFromBlueprint("VALUE"), nullptr); // not a node
    EXPECT_EQ(manager->createFromBlueprint("MISSING"), nullptr);
}

// The strict switch names a scene blueprint the data lacks, once; a present one is quiet.
TEST_F(DataManagerTest, MissingBlueprintIsNamedWhenAsked)
{
    writeText("a.xml", R"(<root><Node id="scenes"><DataTestScene id="HERE"/></Node></root>)");
    manager->addFileName("a.xml");
    manager->reload();
    kv::test::DebugCapture debug;
    QZ2::MissingNames::report = true;
    // HERE has no x; anything but -1 shows that an object was built.
    EXPECT_NE(builtValue("HERE", "x"), -1);
    EXPECT_EQ(builtValue("GONE", "x"), -1);
    EXPECT_EQ(builtValue("GONE", "x"), -1);
    // Both are global state and would otherwise carry over into later tests.
    QZ2::MissingNames::report = false;
    QZ2::MissingNames::forget();
    debug.end();
    EXPECT_EQ(debug.text(), "No scene named 'GONE' to build.\n"
                            "Missing blueprint: GONE\n"
                            "No scene named 'GONE' to build.\n");
}

TEST_F(DataManagerTest, ReloadStartsAfresh)
{
    writeText("a.xml", R"(<root><Node id="scenes"><DataTestScene id="S" v="1"/></Node></root>)");
    manager->addFileName("a.xml");
    manager->reload();
    // The file name stays registered across reloads, so it is not added again.
    writeText("a.xml", R"(<root><Node id="scenes"><DataTestScene id="T" v="2"/></Node></root>)");
    manager->reload();
    EXPECT_FALSE(manager->getScenes()->hasProperty("S"));
    EXPECT_EQ(builtValue("T", "v"), 2);
}

} // namespace
