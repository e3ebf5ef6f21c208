/*
 * Checks how a tree of named entries is read from XML, written back and refused when the input is
 * bad. One helper builds a tree in memory and another checks it after it has gone through a file,
 * so the round-trip tests compare the same content in each storage form. The mode number picks
 * that form: 1 is a plain loose file, 3 a scrambled loose file stored with ".!" after its name, 2
 * and 4 the same pair inside an archive, and 0 the default. The tests use relative names in a
 * working folder, and the mode must be set before loading or saving.
 */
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
#include "framework/files/XmlText.h"
#include "tests/framework/files/FileFixtures.h"
#include "tests/support/DebugCapture.h"

namespace fs = std::filesystem;
using QZ2::PropertyKind;
using QZ2::PropertyNode;
using QZ2::PropertyStore;
using QZ2::PropertyValue;
using QZ2::PropertyVector;

namespace {

using kv::test::readBytes;
using kv::test::writeBytes;

// The text is taken by value and changed in place, so the caller's string stays plain. Scrambling
// does not alter the length, so the result can be written out or zipped as it is.
std::string scrambled(std::string text)
{
    QZ2::scrambleBuffer(int32_t(text.size()), reinterpret_cast<unsigned char*>(text.data()));
    return text;
}

// A tree with every kind of entry, as players and scores are built to be saved.
void fill(PropertyStore& store)
{
    // Entries are handed over as raw pointers and nothing here deletes them. The player is filled
    // completely before it joins the store.
    auto* player = new PropertyNode("player", "Player");
    // The value holds the characters XML must escape, plus an accented letter of two UTF-8 bytes.
    // The last argument, false, gives the entry the type "String", where true on the next entry
    // leaves the type empty and makes it an attribute.
    player->add(new PropertyValue("name", "Anna <\"&'> \xC3\xA9", false));
    player->add(new PropertyValue("nick", "a&b <c> \"d\"", true));
    player->add(new PropertyValue("level", "Integer", "12"));
    player->addBool("sound", false, false);
    auto* list = new PropertyVector("scores");
    // List items carry an empty name because they are reached by index. The three items cover a
    // typed value, a node and an untyped value.
    list->add(new PropertyValue("", "Integer", "5"));
    auto* entry = new PropertyNode("", "Entry");
    entry->add(new PropertyValue("points", 300));
    list->add(entry);
    list->add(new PropertyValue("", "loose", true)); // untyped, with no node to be an attribute of
    player->add(list);
    store.add(player);
    store.add(new PropertyValue("VOLUME", 0.25f));
}

// An ASSERT in here ends this helper and not the test that called it, so the caller carries on
// after a fatal failure. A new entry in fill needs its check here, and the counts below change
// with it.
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
    // The count is asserted before any item is fetched, so a shorter list stops here and is not
    // indexed past its end.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->getItem(0)->getInt(), 5);
    EXPECT_EQ(list->getItem(2)->typeName(), "");
    std::string loose;
    list->getItem(2)->getString(loose);
    EXPECT_EQ(loose, "loose");
    const PropertyNode* entry = list->getItem(1)->nodeOrEmpty();
    EXPECT_EQ(entry->typeName(), "Entry");
    EXPECT_EQ(entry->getValue("points")->getInt(), 300);
    EXPECT_EQ(entry->getValue("points")->typeName(), ""); // an attribute
    // 0.25 is exact in binary, so the value can go through text and still be compared for
    // equality.
    EXPECT_EQ(store.getValue("VOLUME")->getFloat(), 0.25f);
    ASSERT_EQ(store.children().count, 2);
    EXPECT_EQ(store.children().items[0]->name(), "player");
}

using PropertyStoreTest = kv::test::WorkingFolderTest;

// The root counts as a level too, so the text is depth + 1 elements deep: nested(2) gives
// "<root><Node><Node></Node></Node></root>".
std::string nested(int depth)
{
    std::string text = "<root>";
    for (int i = 0; i < depth; ++i)
        text += "<Node>";
    for (int i = 0; i < depth; ++i)
        text += "</Node>";
    return text + "</root>";
}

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
    // The element has both a value attribute and inner text; the inner text wins.
    EXPECT_EQ(store.getString("both"), "text");
    EXPECT_EQ(store.getValue("flag")->typeName(), "Boolean");
    // Without a value attribute or text the entry still exists, and it reads as false.
    EXPECT_FALSE(store.getValue("flag")->getBool());
    // Two elements share this id; the second replaces the first, so the name yields 2 and counts
    // once below.
    EXPECT_EQ(store.getValue("twice")->getInt(), 2);
    // The four are both, flag, twice and logo. The attribute on the root element adds no entry
    // either.
    ASSERT_EQ(store.children().count, 4); // no comment kept
    const PropertyNode* logo = store.getNode("logo");
    EXPECT_EQ(logo->typeName(), "Sprite");
    EXPECT_EQ(logo->getValue("x")->getInt(), 10);
    EXPECT_EQ(logo->getValue("x")->typeName(), "");
    // Text directly inside an element that becomes a node is kept as a "String" entry named
    // "value", next to the entries made from its attributes and child elements.
    EXPECT_EQ(logo->getString("value"), "caption");
    EXPECT_EQ(logo->getValue("value")->typeName(), "String");
    // Two unnamed vectors: the second replaces the first under the empty name.
    EXPECT_EQ(logo->getVector("")->count(), 0);
    // The id is used up as the name of the entry and is not stored as a property as well.
    EXPECT_EQ(logo->hasProperty("id"), false);
}

TEST_F(PropertyStoreTest, CommentsKeptOnlyWhenAsked)
{
    PropertyStore store;
    // The switch is set before loading because it is the parse that keeps or drops comments. With
    // it on, the comment takes a place among the children, so the count below is 2 and not 1.
    store.setKeepComments(true);
    ASSERT_TRUE(store.loadFromMemory("<root><!-- note --><Integer id=\"a\" value=\"1\"/></root>"));
    ASSERT_EQ(store.children().count, 2);
    EXPECT_EQ(store.children().items[0]->kind(), PropertyKind::Comment);
    store.setFileName("comments.xml");
    // Mode 1 writes plain text, so the comment can be searched for in the bytes on disk.
    store.setMode(1);
    ASSERT_TRUE(store.save());
    EXPECT_NE(readBytes("comments.xml").find("<!-- note -->"), std::string::npos);
}

TEST_F(PropertyStoreTest, LaterFileWinsNameByName)
{
    writeBytes("a.xml", "<root><Integer id=\"x\" value=\"1\"/><Integer id=\"y\" value=\"2\"/></root>");
    // The line breaks here are CR LF and lie between elements; they add no entries, as the count
    // of 2 below shows.
    writeBytes("b.xml", "<root>\r\n<Integer id=\"x\" value=\"3\"/>\r\n</root>\r\n");
    PropertyStore store("a.xml");
    store.addFileName("b.xml");
    store.addFileName("missing.xml");
    EXPECT_FALSE(store.loadAll()); // one file missing, the others still load
    EXPECT_EQ(store.getValue("x")->getInt(), 3);
    EXPECT_EQ(store.getValue("y")->getInt(), 2);
    ASSERT_EQ(store.children().count, 2);
    // A replaced entry loses its old place. The first file gives x, y; the second removes the old
    // x and appends its own, leaving y, x.
    EXPECT_EQ(store.children().items[1]->name(), "x");
}

TEST_F(PropertyStoreTest, EveryEntryKnowsTheFileItWasReadFrom)
{
    // The nesting reaches an attribute, a list, an unnamed list item and a value inside a node
    // within the list, so the file name has to be passed down through each kind of container.
    writeBytes("a.xml", "<root><Dialog id=\"d\" minwidth=\"nan\"><Vector id=\"v\"><Integer value=\"1\"/>"
                        "<Node><Float id=\"f\" value=\"2\"/></Node></Vector></Dialog></root>");
    writeBytes("b.xml", "<root><Integer id=\"x\" value=\"3\"/></root>");
    PropertyStore store("a.xml");
    store.addFileName("b.xml");
    ASSERT_TRUE(store.loadAll());
    const PropertyNode* dialog = store.getNode("d");
    const PropertyVector* vector = dialog->getVector("v");
    ASSERT_EQ(vector->count(), 2);
    const QZ2::AbstractProperty* deepest = vector->getItem(1)->nodeOrEmpty()->getProperty("f");
    ASSERT_NE(deepest, nullptr);
    const struct {
        const QZ2::AbstractProperty* entry;
        const char* file;
    } cases[] = {
        {dialog, "a.xml"}, {dialog->getProperty("minwidth"), "a.xml"}, {vector, "a.xml"}, {vector->getItem(0), "a.xml"},
        {deepest, "a.xml"}, {store.getProperty("x"), "b.xml"},
    };
    // A null entry is caught before it is dereferenced; the file and entry names in the messages
    // tell the cases apart.
    for (const auto& c : cases) {
        ASSERT_NE(c.entry, nullptr) << c.file;
        EXPECT_EQ(c.entry->sourceFile(), c.file) << c.entry->name();
    }
    // Copies keep it; entries made in memory or read from text have none.
    const QZ2::SmartPtr<QZ2::AbstractProperty> copy(dialog->clone());
    // The name is checked on an item two levels down, which shows that cloning carries it along
    // for nested entries and not just for the node cloned.
    EXPECT_EQ(copy->nodeOrEmpty()->getVector("v")->getItem(0)->sourceFile(), "a.xml");
    EXPECT_EQ(QZ2::inSourceFile(deepest), " in 'a.xml'");
    const QZ2::SmartPtr<PropertyValue> made(new PropertyValue("m", 1));
    EXPECT_EQ(made->sourceFile(), "");
    EXPECT_EQ(QZ2::inSourceFile(made.get()), "");
    // The second argument is a fallback: the made entry has no file of its own, so the name comes
    // from the dialog.
    EXPECT_EQ(QZ2::inSourceFile(made.get(), dialog), " in 'a.xml'");
    PropertyStore text;
    ASSERT_TRUE(text.loadFromMemory("<root><Integer id=\"y\" value=\"1\"/></root>"));
    EXPECT_EQ(text.getProperty("y")->sourceFile(), "");
}

TEST_F(PropertyStoreTest, BadFilesAddNothing)
{
    // The root element is left open. The Integer before the break is complete, yet it must not
    // reach the store: a load adds its entries only when the whole document was read.
    writeBytes("broken.xml", "<root><Integer id=\"a\" value=\"1\"/>");
    writeBytes("empty.xml", "");
    PropertyStore store;
    store.add(new PropertyValue("keep", 1));
    EXPECT_FALSE(store.loadFile("broken.xml"));
    EXPECT_FALSE(store.loadFile("empty.xml"));
    EXPECT_FALSE(store.loadFile("missing.xml"));
    EXPECT_FALSE(store.canLoad("broken.xml"));
    // The count stays 1 after three failed loads, so the entry added in memory is neither lost nor
    // joined by parts of a bad file.
    ASSERT_EQ(store.children().count, 1);
    EXPECT_TRUE(store.hasProperty("keep"));
}

TEST_F(PropertyStoreTest, EmptyStoreIsDeclarationAndRoot)
{
    PropertyStore store("empty.xml");
    ASSERT_TRUE(store.save());
    // The comparison covers every byte, so a change in spacing, quotes, line ends or the final
    // newline of the written form shows up here.
    EXPECT_EQ(readBytes("empty.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<root />\n");
}

TEST_F(PropertyStoreTest, RoundTripLooseAndScrambled)
{
    // No archive is opened in this test, so mode 0 reads and writes the same plain loose file as
    // mode 1.
    for (const QZ2::FileMode mode : {0, 1, 3}) {
        PropertyStore out("save.xml");
        out.setMode(mode);
        fill(out);
        ASSERT_TRUE(out.save()) << mode;
        // The store is given "save.xml" in each mode; mode 3 adds the ".!" itself, so the test
        // needs the longer name only to look at the disk.
        const std::string stored = mode == 3 ? "save.xml.!" : "save.xml";
        const std::string bytes = readBytes(stored);
        if (mode == 3)
            EXPECT_EQ(bytes.find("<root>"), std::string::npos); // scrambled on disk
        else {
            EXPECT_EQ(bytes.find('\r'), std::string::npos); // written with LF
            EXPECT_NE(bytes.find("<Value value=\"loose\" />"), std::string::npos);
        }


        PropertyStore in("save.xml");
        in.setMode(mode);
        EXPECT_TRUE(in.canLoad("save.xml"));
        ASSERT_TRUE(in.loadAll()) << mode;
        expectFilled(in);
        // Modes 0 and 1 share a file name, so the file is removed to keep the next round from
        // reading what this one wrote.
        fs::remove(stored);
    }
}

TEST_F(PropertyStoreTest, RoundTripThroughArchive)
{
    PropertyStore out("plain.xml");
    out.setMode(1);
    fill(out);
    ASSERT_TRUE(out.save());
    // The saved text serves as the source of both archive entries, one stored plain and one
    // scrambled, so one expected tree fits each of them.
    const std::string text = readBytes("plain.xml");
    ASSERT_TRUE(kv::test::writeZip("data.dat", {{"props/p.xml", text}, {"props/s.xml.!", scrambled(text)}}));
    QZ2::FileArchive::createInstance("", 4);

    // The second pair differs in case from the stored entry and still has to match. The third
    // shows that mode 0 follows the archive opened above and finds the scrambled entry, again
    // without ".!" in the name asked for.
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
    // The value alone is 4096 bytes, well past the limit of 1024 set below, so the write cannot
    // finish.
    second.add(new PropertyValue("new", "String", std::string(4096, 'n')));
    rlimit previousLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    // By default this signal ends the process when a write passes the limit. It has to be ignored
    // before the limit is lowered, so that the write returns an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previousLimit;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
    // restored without special rights.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit and the handler are back, so that test output
    // and later tests do not run under the small limit.
    const bool saved = second.save();
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved);

    PropertyStore in("save.xml");
    in.setMode(3);
    ASSERT_TRUE(in.loadAll());
    EXPECT_TRUE(in.hasProperty("old"));
    EXPECT_FALSE(in.hasProperty("new"));
    // One directory entry remains, the old "save.xml.!"; a half-written temporary would make it
    // two.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 1); // no temporary left

    // Saving does not create the folders in a path, so a missing folder makes it fail.
    PropertyStore nowhere("missing/folder/save.xml");
    EXPECT_FALSE(nowhere.save());
}

TEST_F(PropertyStoreTest, UnstructuredLeavesAreUntypedValues)
{
    PropertyStore store;
    store.setStructured(false);
    // With structure off, a leaf element is named by its tag: title becomes a value holding
    // "Hello". Item has an attribute and a child, so it becomes a node, and having no id it is
    // found under the empty name.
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
    // The kind is asserted first because the static_cast below does no check of its own.
    ASSERT_TRUE(copy->isKindOf(QZ2::types::PropertyStore));
    auto* clone = static_cast<PropertyStore*>(copy.get());
    EXPECT_EQ(clone->getFileNames().count, 2);
    EXPECT_EQ(clone->getMode(), 3);
    EXPECT_FALSE(clone->getCondenseWhiteSpace());
    EXPECT_EQ(clone->getValue("v")->getInt(), 4);
    // The pointers are compared, not the contents: a clone owns separate entries, so changing one
    // tree leaves the other alone.
    EXPECT_NE(clone->getValue("v"), store.getValue("v"));

    PropertyStore shared;
    shared.copyFrom(store);
    EXPECT_EQ(shared.getFileName(), "a.xml");
    // copyFrom shares the same entry objects, unlike clone; a change to one made through either
    // store is seen in both.
    EXPECT_EQ(shared.getValue("v"), store.getValue("v"));
}

TEST_F(PropertyStoreTest, WhiteSpaceSettingHoldsWhileOtherThreadsParse)
{
    const std::string text = "<root><String id=\"t\">a   b</String></root>";
    // Each round uses a fresh store. The trailing "&& ok" makes a failure stick: once false, it
    // stays false through the remaining rounds, while the load still runs.
    auto run = [&](bool condense, const char* expected, bool& ok) {
        ok = true;
        for (int i = 0; i < 300; ++i) {
            PropertyStore store;
            store.setCondenseWhiteSpace(condense);
            ok = store.loadFromMemory(text) && store.getString("t") == expected && ok;
        }
    };
    bool condensedOk = false, keptOk = false;
    // The two threads want opposite results from the same text, so a setting shared between stores
    // would let one disturb the other. Each writes its own flag, which is read only after both
    // joins.
    std::thread condensed([&] { run(true, "a b", condensedOk); });
    std::thread kept([&] { run(false, "a   b", keptOk); });
    condensed.join();
    kept.join();
    EXPECT_TRUE(condensedOk);
    EXPECT_TRUE(keptOk);
}

} // namespace

namespace {

// Nesting is checked before the parser recurses: a few hundred levels read, deeper
// documents are refused at once with the line where the limit was passed.
TEST_F(PropertyStoreTest, DeepNestingIsRefusedBeforeParsing)
{
    // With the root this is 201 levels, which must still load. The limit lies between that and the
    // 301 levels of the first refused document.
    PropertyStore shallow;
    EXPECT_TRUE(shallow.loadFromMemory(nested(200)));
    for (const int depth : {300, 40000}) {
        writeBytes("deep.xml", nested(depth));
        PropertyStore store;
        // A new capture for each depth keeps the message of one round from satisfying the check of
        // the next.
        kv::test::DebugCapture capture;
        EXPECT_FALSE(store.loadFile("deep.xml")) << depth;
        EXPECT_FALSE(store.canLoad("deep.xml"));
        EXPECT_TRUE(capture.said({"'deep.xml'", "deeper than"})) << capture.text();
    }
}

// Text cut off inside a UTF-8 sequence, or holding bytes that are no UTF-8 at all,
// is read without running past the end of the buffer.
TEST_F(PropertyStoreTest, CutOffAndStrayBytesStayInsideTheBuffer)
{
    const std::string head = "<root><String id=\"a\" value=\"x";
    // In order: one byte of a four-byte sequence, two of four, two of three, one of two, a byte
    // that cannot occur in UTF-8, and a sequence that encodes a value above U+10FFFF.
    for (const std::string tail : {"\xF0", "\xF0\x9F", "\xE2\x82", "\xC3", "\xFF", "\xF4\x90\x80\x80"}) {
        PropertyStore store;
        // Here the buffer ends right after the odd bytes, with the quote and both elements still
        // open, so the load has to fail.
        EXPECT_FALSE(store.loadFromMemory(head + tail));
        // The same bytes are now followed by a closing quote, which a decoder that trusts the lead
        // byte's length would swallow. The document must load and yield valid UTF-8.
        const std::string whole = head + tail + "\"/></root>";
        PropertyStore complete;
        ASSERT_TRUE(complete.loadFromMemory(whole));
        // A stray byte reads as the Latin-1 letter of that code.
        const std::string value = complete.getString("a");
        EXPECT_EQ(value.substr(0, 1), "x");
        EXPECT_TRUE(QZ2::isValidUtf8(value)) << value;
    }
}

// Our files are UTF-8: character references become UTF-8 and a file declared
// ISO-8859-1 is converted on reading, so a name with accents survives a save and a
// load in every mode.
TEST_F(PropertyStoreTest, AccentsSurviveWhateverTheDeclaration)
{
    // The accented letter is U+00E9: 233 in decimal, the bytes C3 A9 in UTF-8 and the single byte
    // E9 in Latin-1. The four files below spell it in these ways and must all give this string.
    const std::string zoe = "Zo\xC3\xA9";
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"no declaration", "<root><Player id=\"p\" name=\"Zo&#233;\"/></root>"},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><Player id=\"p\" name=\"Zo&#xE9;\"/></root>"},
        {"UTF-8 bytes", "<?xml version=\"1.0\"?><root><Player id=\"p\" name=\"Zo\xC3\xA9\"/></root>"},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><root><Player id=\"p\" name=\"Zo\xE9\"/></root>"},
    };
    for (const auto& file : files) {
        for (const QZ2::FileMode mode : {1, 3}) {
            SCOPED_TRACE(std::string(file.name) + ", mode " + std::to_string(mode));
            // The file on disk has the ".!" name and scrambled bytes in mode 3, while the store is
            // given "in.xml" in both modes.
            writeBytes(mode == 3 ? "in.xml.!" : "in.xml", mode == 3 ? scrambled(file.text) : file.text);
            PropertyStore in("in.xml");
            in.setMode(mode);
            ASSERT_TRUE(in.loadAll());
            EXPECT_EQ(in.getNode("p")->getString("name"), zoe);
            // The tree just read is saved under a new name, so the second load tests the writer's
            // output and not the input file again.
            in.setFileName("out.xml");
            ASSERT_TRUE(in.save());
            PropertyStore again("out.xml");
            again.setMode(mode);
            ASSERT_TRUE(again.loadAll());
            EXPECT_EQ(again.getNode("p")->getString("name"), zoe);
        }
    }
}

// A save whose text would not read back fails, says so, and keeps the old file;
// a failed write is logged with its path and reason too.
// A player's own text goes into the file as written and comes back unchanged, also
// where it looks like mark-up or a character reference.
TEST_F(PropertyStoreTest, TextThatLooksLikeMarkupComesBackAsWritten)
{
    // A reference such as "&#x41;" has to come back as its six characters and not as the letter A.
    // Unfinished or malformed ones, such as "&#x" and "&#xZZ", must not upset the writer or the
    // reader.
    const std::string texts[] = {
        "&#x41;", "a&#x42;c", "&#x", "&#x;", "&#xZZ", "&#65;", "&amp;", "<b>&\"'</b>", "x\\y", "Zo\xC3\xA9 &#xE9;",
    };
    for (const bool structured : {true, false}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            PropertyStore out("text.xml");
            out.setStructured(structured);
            auto* player = new PropertyNode("p", "Player");
            player->add(new PropertyValue("name", std::string(), text)); // an attribute
            player->add(new PropertyValue("title", "String", text));     // a typed value
            out.add(player);
            ASSERT_TRUE(out.save());

            PropertyStore in("text.xml");
            in.setStructured(structured);
            ASSERT_TRUE(in.loadAll());
            const PropertyNode* back = in.getNode("p");
            EXPECT_EQ(back->getString("name"), text);
            if (structured) {
                EXPECT_EQ(back->getString("title"), text);
            }
        }
    }
}

TEST_F(PropertyStoreTest, SaveThatWouldNotReadBackKeepsTheOldFile)
{
    PropertyStore first("save.xml");
    first.add(new PropertyValue("old", "Integer", "1"));
    ASSERT_TRUE(first.save());
    const std::string old = readBytes("save.xml");

    PropertyStore deep("save.xml");
    // A store is itself a node, so the chain can start from it. Each round hangs a child on the
    // last one, giving 300 nodes below the root, a depth the reader refuses.
    PropertyNode* node = &deep;
    for (int i = 0; i < 300; ++i) {
        auto* child = new PropertyNode("n", "Node");
        node->add(child);
        node = child;
    }
    {
        // The block ends this capture before the next one starts, so the messages of the two
        // failed saves are checked apart.
        kv::test::DebugCapture capture;
        EXPECT_FALSE(deep.save());
        EXPECT_TRUE(capture.said({"'save.xml' was not saved"})) << capture.text();
    }
    EXPECT_EQ(readBytes("save.xml"), old);

    kv::test::DebugCapture capture;
    PropertyStore nowhere("missing/folder/save.xml");
    EXPECT_FALSE(nowhere.save());
    // The expected text stops after the colon; the system's reason follows there and its wording
    // is not compared.
    EXPECT_TRUE(capture.said({"'missing/folder/save.xml' could not be saved: cannot write in the folder missing/folder: "})) << capture.text();
}

// A DOCTYPE with an internal subset would make the parser drop the document
// without an error: it is refused, naming the file.
TEST_F(PropertyStoreTest, InternalDoctypeSubsetIsAnError)
{
    // The DOCTYPE stands on the second line, which is the line the message has to name.
    writeBytes("typed.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ENTITY who \"Ann\">\n]>\n"
                            "<root><String id=\"name\" value=\"x\"/></root>");
    // A DOCTYPE without a bracketed subset is accepted, so the refusal above is not about the
    // declaration as such.
    writeBytes("plain.xml", "<!DOCTYPE root>\n<root><String id=\"name\" value=\"x\"/></root>");
    PropertyStore store;
    kv::test::DebugCapture capture;
    EXPECT_FALSE(store.loadFile("typed.xml"));
    EXPECT_TRUE(capture.said({"'typed.xml'", "DOCTYPE", "line 2"})) << capture.text();
    ASSERT_TRUE(store.loadFile("plain.xml"));
    EXPECT_EQ(store.getString("name"), "x");
}

// A file far larger than any of ours is refused unread, with a message.
TEST_F(PropertyStoreTest, OversizedFileIsRefusedUnread)
{
    writeBytes("scores.xml", "<root>");
    // The file grows to 104857600 bytes, with zeros after the opening tag. Both loadFile and
    // canLoad must turn it down with the size given as the reason, not damage.
    fs::resize_file("scores.xml", 100 * 1024 * 1024); // sparse: costs no disk
    PropertyStore store;
    kv::test::DebugCapture capture;
    EXPECT_FALSE(store.loadFile("scores.xml"));
    EXPECT_FALSE(store.canLoad("scores.xml"));
    EXPECT_TRUE(capture.said({"'scores.xml' was not read: it is larger than"})) << capture.text();
}

// "Not found" is said only of a file that is not there; one that is there but
// cannot be read says why.
TEST_F(PropertyStoreTest, OnlyAMissingFileIsCalledMissing)
{
    // Mode 3 looks for the ".!" name, so the files made here carry it, while the messages use the
    // name the caller passed.
    writeBytes("empty.xml.!", "");
    fs::create_directory("folder.xml.!");
    const struct {
        const char* file;
        const char* said;
    } cases[] = {
        {"none.xml", "The ENCRYPTED file 'none.xml' wasn't found."},
        {"empty.xml", "The file 'empty.xml' could not be read: it is empty."},
        {"folder.xml", "The file 'folder.xml' could not be read: Is a directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PropertyStore store;
        store.setMode(3);
        kv::test::DebugCapture capture;
        EXPECT_FALSE(store.loadFile(c.file));
        // The whole output is compared, so a second line or an extra "not found" beside the real
        // reason fails the test.
        EXPECT_EQ(capture.text(), std::string(c.said) + "\n");
    }
}

} // namespace

namespace {

// What is wrong with a damaged file is said in words a player reads, never the
// parser's own text.
TEST_F(PropertyStoreTest, DamageIsToldInPlainWords)
{
    const struct {
        const char* bytes;
        const char* said;
    } cases[] = {
        {"  \n\n", "it is empty"},
        {"\x01\x02 not a list of players", "it is damaged"},
        {"<?xml version=\"1.0\"?>\n", "it is cut short"},
        {"<?xml version=\"1.0\"?>\n<root>\n <Integer id=\"a\" value=\"1\"/>\n <Node id=\"b\">", "it is cut short"},
        {"<root>\n <Integer id=\"a\" value=\"1\"/>\n <!-- a note\n</root>\n", "it is cut short"},
        {"<root>\n <Integer id=\"a\" value=\"1\"/>\n <Integer\"a/>\n <Integer id=\"c\"/>\n</root>\n",
         "it is damaged at line 3"},
        {"<root>\n<Vector id=\"commands\">\n</root>\n", "it is damaged at line 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        writeBytes("bad.xml", c.bytes);
        PropertyStore store;
        kv::test::DebugCapture capture;
        // canLoad by itself has to record the fault and its text; no load is needed before asking
        // for them.
        EXPECT_FALSE(store.canLoad("bad.xml"));
        EXPECT_EQ(store.getFault(), PropertyStore::Fault::Damaged);
        EXPECT_EQ(store.getFaultText(), c.said);
        EXPECT_EQ(capture.text().find("Error"), std::string::npos) << capture.text();
    }
}

} // namespace
