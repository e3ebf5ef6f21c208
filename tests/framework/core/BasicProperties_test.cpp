#include "framework/core/BasicProperties.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/core/MissingNames.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyValue.h"
#include "tests/support/DebugCapture.h"

namespace QZ2 {
namespace {

class BasicPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table = new BasicProperties();
        BasicProperties::instance = table;
    }
    void TearDown() override
    {
        BasicProperties::instance = nullptr;
        table.reset();
    }
    // Builds the entry through the factory, as the data manager does.
    void load(AbstractProperty* entry)
    {
        SmartPtr<AbstractProperty> held(entry);
        EXPECT_EQ(ObjectFactory::get().createObject(entry), nullptr) << entry->typeName();
    }
    SmartPtr<BasicProperties> table;
};

TEST_F(BasicPropertiesTest, CreatorsStoreEveryTypedValue)
{
    load(new PropertyValue("I", "Integer", "0x10"));
    load(new PropertyValue("D", "Double", "2.5"));
    load(new PropertyValue("F", "Float", "0.75"));
    load(new PropertyValue("B", "Boolean", "0"));
    load(new PropertyValue("S", "String", "hello"));
    load(new PropertyValue("Bad", "Integer", "abc"));
    load(new PropertyValue("BadD", "Double", "x"));
    load(new PropertyValue("Off", "Boolean", "false"));
    EXPECT_EQ(table->getInt("I"), 16);
    EXPECT_DOUBLE_EQ(table->getDouble("D"), 2.5);
    EXPECT_FLOAT_EQ(table->getFloat("F"), 0.75f);
    EXPECT_TRUE(table->getBool("B"));
    EXPECT_EQ(table->getString("S"), "hello");
    EXPECT_EQ(table->getInt("Bad"), 0);
    EXPECT_DOUBLE_EQ(table->getDouble("BadD"), 0.0);
    EXPECT_FALSE(table->getBool("Off"));
}

// Only when asked: each name the data lacks is logged once with its kind; names the
// data holds stay quiet, and so does every look-up while the switch is off.
TEST_F(BasicPropertiesTest, MissingNamesAreLoggedOnceWhenAsked)
{
    load(new PropertyValue("HELD", "Integer", "3"));
    load(new PropertyValue("TEXT_HELD", "String", "here"));
    load(new PropertyNode("held_setup", "Node"));
    kv::test::DebugCapture debug;
    EXPECT_EQ(table->getInt("QUIET"), 0);
    EXPECT_EQ(table->getString("TEXT_QUIET"), "");
    EXPECT_EQ(debug.text(), "");

    MissingNames::report = true;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(table->getInt("HELD"), 3);
        EXPECT_EQ(table->getString("TEXT_HELD"), "here");
        EXPECT_NE(table->getNode("held_setup"), &emptyPropertyNode());
        EXPECT_EQ(table->getInt("NO_INT"), 0);
        EXPECT_FALSE(table->getBool("NO_FLAG"));
        EXPECT_EQ(table->getString("TEXT_NONE"), "");
        EXPECT_EQ(table->getNode("no_setup"), &emptyPropertyNode());
        EXPECT_EQ(table->getVector("NO_LIST"), &emptyPropertyVector());
    }
    MissingNames::note("blueprint", "NO_SCENE");
    MissingNames::note("blueprint", "NO_SCENE");
    MissingNames::report = false;
    MissingNames::note("blueprint", "OFF_AGAIN");
    MissingNames::forget();
    debug.end();
    EXPECT_EQ(debug.text(), "Missing constant: NO_INT\n"
                            "Missing constant: NO_FLAG\n"
                            "Missing text: TEXT_NONE\n"
                            "Missing setup: no_setup\n"
                            "Missing vector: NO_LIST\n"
                            "Missing blueprint: NO_SCENE\n");
}

TEST_F(BasicPropertiesTest, CreatorsKeepNodesAndVectorsByKind)
{
    auto* setup = new PropertyNode("button", "Node");
    load(setup);
    EXPECT_EQ(table->getNode("button"), setup);
    EXPECT_EQ(setup->refCount(), 1); // the table holds it
    auto* vector = new PropertyVector("HELP_HEADERS");
    load(vector);
    EXPECT_EQ(table->getVector("HELP_HEADERS"), vector);

    // A value under a node or vector type is stored as the shared empty one.
    load(new PropertyValue("notNode", "Node", "x"));
    load(new PropertyValue("notVector", "Vector", "x"));
    EXPECT_EQ(table->getNode("notNode"), &emptyPropertyNode());
    EXPECT_EQ(table->getVector("notVector"), &emptyPropertyVector());
    // A node under a value type reads as the empty value.
    load(new PropertyNode("notInt", "Integer"));
    EXPECT_EQ(table->getInt("notInt"), 0);
}

TEST_F(BasicPropertiesTest, LaterValuesReplaceEarlierOnes)
{
    load(new PropertyValue("LIMIT", "Integer", "3"));
    load(new PropertyValue("LIMIT", "Integer", "9"));
    load(new PropertyValue("LIMIT", "String", "text"));
    EXPECT_EQ(table->getInt("LIMIT"), 9);
    EXPECT_EQ(table->getString("LIMIT"), "text"); // one key, one value per table
}

TEST_F(BasicPropertiesTest, MissingKeysAnswerDefaultsAndKeepThem)
{
    EXPECT_EQ(table->getInt("i"), 0);
    EXPECT_DOUBLE_EQ(table->getDouble("d"), 0.0);
    EXPECT_FLOAT_EQ(table->getFloat("f"), 0.0f);
    EXPECT_FALSE(table->getBool("b"));
    EXPECT_EQ(table->getNode("n"), &emptyPropertyNode());
    EXPECT_EQ(table->getVector("v"), &emptyPropertyVector());
    EXPECT_EQ(table->findNode("n"), &emptyPropertyNode()); // stored
    EXPECT_EQ(table->findNode("never"), nullptr);
    // The stored default is the same object the next time.
    table->setInt("i", 5);
    EXPECT_EQ(table->getInt("i"), 5);
}

TEST_F(BasicPropertiesTest, TextsFallBackToThePlatformEnding)
{
    table->setString("ONLY_WIN_WIN", "win text");
    table->setString("BOTH", "plain");
    table->setString("BOTH_WIN", "win");
    struct Case {
        const char* key;
        const char* expected;
    };
    for (const Case c : {Case{"ONLY_WIN", "win text"}, Case{"BOTH", "plain"}, Case{"NEITHER", ""}})
        EXPECT_EQ(table->getString(c.key), c.expected) << c.key;
    EXPECT_FALSE(table->hasString("ONLY_WIN"));
    EXPECT_FALSE(table->hasString("NEITHER"));
    EXPECT_TRUE(table->hasString("NEITHER_WIN")); // stored empty in the second form
    // The result refers into the table.
    table->getString("NEITHER") = "filled";
    EXPECT_EQ(table->getString("NEITHER_WIN"), "filled");
}

TEST_F(BasicPropertiesTest, GameNameAndIdFillOnceKnown)
{
    // The caches live for the whole process (this test is their only user), so the
    // checks run in a fresh process: a repeated run starts from empty caches too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EXPECT_EQ(BasicProperties::getGameName(), "");
            EXPECT_FALSE(table->hasString("GAME_NAME")); // asking inserts nothing
            load(new PropertyValue("GAME_NAME", "String", "Dig Camp"));
            load(new PropertyValue("GAME_ID", "String", "digcamp"));
            EXPECT_EQ(BasicProperties::getGameName(), "Dig Camp");
            EXPECT_EQ(BasicProperties::getGameId(), "digcamp");
            BasicProperties::instance = nullptr;
            table.reset();
            EXPECT_EQ(BasicProperties::getGameName(), "Dig Camp"); // survives the release
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace QZ2
