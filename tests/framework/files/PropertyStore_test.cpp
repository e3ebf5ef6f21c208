#include "framework/files/PropertyStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <fstream>
#include <string>
#include <thread>

#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/FileArchive.h"
#include "framework/files/Scrambler.h"
#include "tests/framework/files/FileFixtures.h"

namespace fs = std::filesystem;
using QZ2::PropertyKind;
using QZ2::PropertyNode;
using QZ2::PropertyStore;
using QZ2::PropertyValue;
using QZ2::PropertyVector;

namespace {

using kv::test::readBytes;
using kv::test::writeBytes;

std::string scrambled(std::string text)
{
    QZ2::scrambleBuffer(int32_t(text.size()), reinterpret_cast<unsigned char*>(text.data()));
    return text;
}

// A tree with every kind of entry, as players and scores are built to be saved.
void fill(PropertyStore& store)
{
    auto* player = new PropertyNode("player", "Player");
    player->add(new PropertyValue("name", "Anna <\"&'> \xC3\xA9", false));
    player->add(new PropertyValue("nick", "a&b <c> \"d\"", true));
    player->add(new PropertyValue("level", "Integer", "12"));
    player->addBool("sound", false, false);
    auto* list = new PropertyVector("scores");
    list->add(new PropertyValue("", "Integer", "5"));
    auto* entry = new PropertyNode("", "Entry");
    entry->add(new PropertyValue("points", 300));
    list->add(entry);
    player->add(list);
    store.add(player);
    store.add(new PropertyValue("VOLUME", 0.25f));
}

void expectFilled(const PropertyStore& store)
{
    const PropertyNode* player = store.getNode("player");
    EXPECT_EQ(player->typeName(), "Player");
    EXPECT_EQ(player->getString("name"), "Anna <\"&'> \xC3\xA9");
    EXPECT_EQ(player->getValue("name")->typeName(), "String");
    EXPECT_EQ(player->getString("nick"), "a&b <c> \"d\"");
    EXPECT_EQ(player->getValue("nick")->typeName(), "");
    EXPECT_EQ(player->getValue("level")->getInt(), 12);
    EXPECT_EQ(player->getValue("level")->typeName(), "Integer");
    EXPECT_EQ(player->getString("sound"), "false");
    const PropertyVector* list = player->getVector("scores");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->getItem(0)->getInt(), 5);
    const PropertyNode* entry = list->getItem(1)->nodeOrEmpty();
    EXPECT_EQ(entry->typeName(), "Entry");
    EXPECT_EQ(entry->getValue("points")->getInt(), 300);
    EXPECT_EQ(entry->getValue("points")->typeName(), ""); // an attribute
    EXPECT_EQ(store.getValue("VOLUME")->getFloat(), 0.25f);
    ASSERT_EQ(store.children().count, 2);
    EXPECT_EQ(store.children().items[0]->name(), "player");
}

using PropertyStoreTest = kv::test::WorkingFolderTest;

TEST_F(PropertyStoreTest, ElementsMapToEntries)
{
    PropertyStore store;
    ASSERT_TRUE(store.loadFromMemory(R"(<?xml version="1.0"?>
<root ignored="yes">
  <!-- dropped -->
  <String id="both" value="attribute">text</String>
  <Boolean id="flag"/>
  <Integer id="twice" value="1"/>
  <Integer id="twice" value="2"/>
  <Sprite id="logo" x="10" image="a.png">caption<Vector><Float value="1.5"/></Vector><Vector/></Sprite>
</root>)"));
    EXPECT_EQ(store.getString("both"), "text");
    EXPECT_EQ(store.getValue("flag")->typeName(), "Boolean");
    EXPECT_FALSE(store.getValue("flag")->getBool());
    EXPECT_EQ(store.getValue("twice")->getInt(), 2);
    ASSERT_EQ(store.children().count, 4); // no comment kept
    const PropertyNode* logo = store.getNode("logo");
    EXPECT_EQ(logo->typeName(), "Sprite");
    EXPECT_EQ(logo->getValue("x")->getInt(), 10);
    EXPECT_EQ(logo->getValue("x")->typeName(), "");
    EXPECT_EQ(logo->getString("value"), "caption");
    EXPECT_EQ(logo->getValue("value")->typeName(), "String");
    // Two unnamed vectors: the second replaces the first under the empty name.
    EXPECT_EQ(logo->getVector("")->count(), 0);
    EXPECT_EQ(logo->hasProperty("id"), false);
}

TEST_F(PropertyStoreTest, CommentsKeptOnlyWhenAsked)
{
    PropertyStore store;
    store.setKeepComments(true);
    ASSERT_TRUE(store.loadFromMemory("<root><!-- note --><Integer id=\"a\" value=\"1\"/></root>"));
    ASSERT_EQ(store.children().count, 2);
    EXPECT_EQ(store.children().items[0]->kind(), PropertyKind::Comment);
    store.setFileName("comments.xml");
    store.setMode(1);
    ASSERT_TRUE(store.save());
    EXPECT_NE(readBytes("comments.xml").find("<!-- note -->"), std::string::npos);
}

TEST_F(PropertyStoreTest, LaterFileWinsNameByName)
{
    writeBytes("a.xml", "<root><Integer id=\"x\" value=\"1\"/><Integer id=\"y\" value=\"2\"/></root>");
    writeBytes("b.xml", "<root>\r\n<Integer id=\"x\" value=\"3\"/>\r\n</root>\r\n");
    PropertyStore store("a.xml");
    store.addFileName("b.xml");
    store.addFileName("missing.xml");
    EXPECT_FALSE(store.loadAll()); // one file missing, the others still load
    EXPECT_EQ(store.getValue("x")->getInt(), 3);
    EXPECT_EQ(store.getValue("y")->getInt(), 2);
    ASSERT_EQ(store.children().count, 2);
    EXPECT_EQ(store.children().items[1]->name(), "x");
}

TEST_F(PropertyStoreTest, BadFilesAddNothing)
{
    writeBytes("broken.xml", "<root><Integer id=\"a\" value=\"1\"/>");
    writeBytes("empty.xml", "");
    PropertyStore store;
    store.add(new PropertyValue("keep", 1));
    EXPECT_FALSE(store.loadFile("broken.xml"));
    EXPECT_FALSE(store.loadFile("empty.xml"));
    EXPECT_FALSE(store.loadFile("missing.xml"));
    EXPECT_FALSE(store.canLoad("broken.xml"));
    ASSERT_EQ(store.children().count, 1);
    EXPECT_TRUE(store.hasProperty("keep"));
}

TEST_F(PropertyStoreTest, EmptyStoreIsDeclarationAndRoot)
{
    PropertyStore store("empty.xml");
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readBytes("empty.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<root />\n");
}

TEST_F(PropertyStoreTest, RoundTripLooseAndScrambled)
{
    for (const QZ2::FileMode mode : {0, 1, 3}) {
        PropertyStore out("save.xml");
        out.setMode(mode);
        fill(out);
        ASSERT_TRUE(out.save()) << mode;
        const std::string stored = mode == 3 ? "save.xml.!" : "save.xml";
        const std::string bytes = readBytes(stored);
        if (mode == 3)
            EXPECT_EQ(bytes.find("<root>"), std::string::npos); // scrambled on disk
        else
            EXPECT_EQ(bytes.find('\r'), std::string::npos); // written with LF


        PropertyStore in("save.xml");
        in.setMode(mode);
        EXPECT_TRUE(in.canLoad("save.xml"));
        ASSERT_TRUE(in.loadAll()) << mode;
        expectFilled(in);
        fs::remove(stored);
    }
}

TEST_F(PropertyStoreTest, RoundTripThroughArchive)
{
    PropertyStore out("plain.xml");
    out.setMode(1);
    fill(out);
    ASSERT_TRUE(out.save());
    const std::string text = readBytes("plain.xml");
    ASSERT_TRUE(kv::test::writeZip("data.dat", {{"props/p.xml", text}, {"props/s.xml.!", scrambled(text)}}));
    QZ2::FileArchive::createInstance("", 4);

    for (const auto& [mode, name] : {std::pair{2, "props/p.xml"}, {4, "Props/S.xml"}, {0, "props/s.xml"}}) {
        PropertyStore in;
        in.setMode(mode);
        EXPECT_TRUE(in.canLoad(name)) << mode;
        ASSERT_TRUE(in.loadFile(name)) << mode;
        expectFilled(in);
    }
    PropertyStore missing;
    missing.setMode(2);
    EXPECT_FALSE(missing.loadFile("props/none.xml"));
    EXPECT_FALSE(missing.canLoad("props/none.xml"));
}

TEST_F(PropertyStoreTest, FailedSaveLeavesOldFileReadable)
{
    PropertyStore first("save.xml");
    first.setMode(3);
    first.add(new PropertyValue("old", "Integer", "1"));
    ASSERT_TRUE(first.save());

    // A file-size limit makes the next write fail half-way, even for root.
    PropertyStore second("save.xml");
    second.setMode(3);
    second.add(new PropertyValue("new", "String", std::string(4096, 'n')));
    rlimit previousLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previousLimit;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = second.save();
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved);

    PropertyStore in("save.xml");
    in.setMode(3);
    ASSERT_TRUE(in.loadAll());
    EXPECT_TRUE(in.hasProperty("old"));
    EXPECT_FALSE(in.hasProperty("new"));
    EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 1); // no temporary left

    PropertyStore nowhere("missing/folder/save.xml");
    EXPECT_FALSE(nowhere.save());
}

TEST_F(PropertyStoreTest, UnstructuredLeavesAreUntypedValues)
{
    PropertyStore store;
    store.setStructured(false);
    ASSERT_TRUE(store.loadFromMemory("<root><title>Hello</title><empty/><Item a=\"1\"><x>2</x></Item></root>"));
    EXPECT_EQ(store.getString("title"), "Hello");
    EXPECT_EQ(store.getValue("title")->typeName(), "");
    EXPECT_TRUE(store.hasProperty("empty"));
    EXPECT_EQ(store.getNode("")->getString("x"), "2");
}

TEST_F(PropertyStoreTest, CloneAndCopyKeepFilesAndSwitches)
{
    PropertyStore store("a.xml");
    store.addFileName("b.xml");
    store.setMode(3);
    store.setCondenseWhiteSpace(false);
    store.add(new PropertyValue("v", "Integer", "4"));
    QZ2::SmartPtr<QZ2::AbstractProperty> copy = store.clone();
    ASSERT_TRUE(copy->isKindOf(QZ2::types::PropertyStore));
    auto* clone = static_cast<PropertyStore*>(copy.get());
    EXPECT_EQ(clone->getFileNames().count, 2);
    EXPECT_EQ(clone->getMode(), 3);
    EXPECT_FALSE(clone->getCondenseWhiteSpace());
    EXPECT_EQ(clone->getValue("v")->getInt(), 4);
    EXPECT_NE(clone->getValue("v"), store.getValue("v"));

    PropertyStore shared;
    shared.copyFrom(store);
    EXPECT_EQ(shared.getFileName(), "a.xml");
    EXPECT_EQ(shared.getValue("v"), store.getValue("v"));
}

TEST_F(PropertyStoreTest, WhiteSpaceSettingHoldsWhileOtherThreadsParse)
{
    const std::string text = "<root><String id=\"t\">a   b</String></root>";
    auto run = [&](bool condense, const char* expected, bool& ok) {
        ok = true;
        for (int i = 0; i < 300; ++i) {
            PropertyStore store;
            store.setCondenseWhiteSpace(condense);
            ok = store.loadFromMemory(text) && store.getString("t") == expected && ok;
        }
    };
    bool condensedOk = false, keptOk = false;
    std::thread condensed([&] { run(true, "a b", condensedOk); });
    std::thread kept([&] { run(false, "a   b", keptOk); });
    condensed.join();
    kept.join();
    EXPECT_TRUE(condensedOk);
    EXPECT_TRUE(keptOk);
}

} // namespace
