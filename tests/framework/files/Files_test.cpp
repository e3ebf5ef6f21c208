/*
 * Checks the helpers that turn text into file names and paths, create and delete folder trees, and
 * find the program's folders. The text helpers run over tables of inputs and expected results; the
 * tree tests work on real temporary folders. Two helpers depend on global state: stored file names
 * follow the current archive instance, and the shared data folder follows the game's name but
 * keeps its first answer for the life of the process. That is why the last test does its checks in
 * a child process.
 */
#include "framework/files/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "framework/files/FileArchive.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

struct TextCase {
    const char* input;
    const char* expected;
};
// GoogleTest finds this by argument-dependent look-up, so it must stay in the namespace of
// TextCase. Failures then show the input text.
void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class SafeFileName : public ::testing::TestWithParam<TextCase> {};
TEST_P(SafeFileName, Escapes) { EXPECT_EQ(QZ2::makeSafeFileName(GetParam().input), GetParam().expected); }
// An escape is '#' and the character's code in hexadecimal: ':' is 0x3A and becomes "#3A". Device
// names get their first letter escaped, with or without an extension, but only as exact upper-case
// names: "con" and "LPT10" pass. A dot or blank is escaped at the start, while a blank inside
// stays, and so do UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(Names, SafeFileName,
                         ::testing::Values(TextCase{"LPT1", "#4CPT1"}, TextCase{"CON.txt", "#43ON.txt"},
                                           TextCase{"LPT10", "LPT10"}, TextCase{"con", "con"},
                                           TextCase{".hidden", "#2Ehidden"}, TextCase{" x", "#20x"},
                                           TextCase{"a b", "a b"}, TextCase{"x:y", "x#3Ay"},
                                           TextCase{"a/b\\c", "a#2Fb#5Cc"},
                                           TextCase{"CLOCK$", "#43LOCK$"}, TextCase{"Kavrin\xC3\xA9", "Kavrin\xC3\xA9"},
                                           TextCase{"", ""}));

class NormalisePath : public ::testing::TestWithParam<TextCase> {};
TEST_P(NormalisePath, Normalises) { EXPECT_EQ(QZ2::normalisePath(GetParam().input), GetParam().expected); }
// Only whole "." segments are dropped. ".." is kept rather than resolved, and the dot ending
// "Kavrin." belongs to the name.
INSTANTIATE_TEST_SUITE_P(Paths, NormalisePath,
                         ::testing::Values(TextCase{"", ""}, TextCase{"a\\b\\c.png", "a/b/c.png"},
                                           TextCase{"a//b///c", "a/b/c"}, TextCase{"./a/./b", "a/b"},
                                           TextCase{".\\images\\x.png", "images/x.png"},
                                           TextCase{"../data/./x", "../data/x"},
                                           TextCase{"Kavrin./players", "Kavrin./players"}));

TEST(Files, ResourcePathExtensionAndFolder)
{
    // Beyond normalising, a resource path is lower-cased and loses its leading separator.
    EXPECT_EQ(QZ2::makeResourcePath("\\Images\\\\Title.png"), "images/title.png");
    EXPECT_EQ(QZ2::getExtension("Image.PNG"), "png");
    EXPECT_EQ(QZ2::getExtension("name."), "");
    // A dot in a folder name does not start an extension.
    EXPECT_EQ(QZ2::getExtension("dir.v1/file"), "");
    EXPECT_EQ(QZ2::getFolderPart("fonts\\big\\font.xml"), "fonts/big");
    // Without a folder the whole name comes back, not an empty text, so a caller cannot use the
    // result to tell whether there was one.
    EXPECT_EQ(QZ2::getFolderPart("font.xml"), "font.xml");
    // Codes below 16 get a single digit: "#1", not "#01".
    EXPECT_EQ(QZ2::makeSafeFileName("a\x01z"), "a#1z");
}

// A name too long for a file name keeps its start, whole characters only, and a
// stamp of the whole name; names up to the limit are as they were.
TEST(Files, LongSafeNamesAreCutWithAStampOfTheWholeName)
{
    const std::string fits(QZ2::kMaxSafeNameBytes, 'a');
    EXPECT_EQ(QZ2::makeSafeFileName(fits), fits);
    const struct {
        const char* title;
        std::string name;
    } cases[] = {
        {"plain", std::string(400, 'b')},
        {"multibyte across the cut",
         [] {
             // The 181 single bytes make the two-byte characters start at odd offsets, so a cut at
             // an even offset among them would split one.
             std::string name(181, 'c');
             for (int i = 0; i < 40; ++i)
                 name += "\xC3\xA9";
             return name;
         }()},
        {"escapes", std::string(300, ':')},
        {"one byte more", fits + "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string safe = QZ2::makeSafeFileName(c.name);
        EXPECT_LE(safe.size(), QZ2::kMaxSafeNameBytes);
        EXPECT_EQ(safe, QZ2::makeSafeFileName(c.name)) << "the same name, the same file";
        EXPECT_NE(safe, QZ2::makeSafeFileName(c.name + "x")) << "another name, another file";
        // Searched from the end, because escapes such as "#3A" put earlier '#' signs into the
        // name.
        const size_t stamp = safe.rfind('#');
        ASSERT_NE(stamp, std::string::npos);
        // The stamp is '#' and 16 more characters.
        EXPECT_EQ(safe.size() - stamp, 17u);
        // A byte with both top bits set starts a UTF-8 character, so it may not be the last one
        // kept. A continuation byte such as 0xA9 gives 0x80 here and passes.
        EXPECT_NE(static_cast<unsigned char>(safe[stamp - 1]) & 0xC0, 0xC0) << "no character cut in two";
    }
}

TEST(Files, StoredFileNameFollowsMode)
{
    // Mode 0 depends on the archive instance, so the test starts without one and leaves none
    // behind.
    QZ2::FileArchive::destroyInstance();
    EXPECT_EQ(QZ2::makeStoredFileName(3, "p.xml"), "p.xml.!");
    EXPECT_EQ(QZ2::makeStoredFileName(4, "p.xml"), "p.xml.!");
    EXPECT_EQ(QZ2::makeStoredFileName(1, "p.xml"), "p.xml");
    EXPECT_EQ(QZ2::makeStoredFileName(0, "p.xml"), "p.xml"); // no archive
    QZ2::FileArchive::createInstance("none.dat", 4);
    EXPECT_EQ(QZ2::makeStoredFileName(0, "p.xml"), "p.xml.!");
    QZ2::FileArchive::destroyInstance();
}

TEST(Files, MakeAndDeleteTree)
{
    const fs::path root = kv::test::makeTempDir("tree");
    // The mixed separators are deliberate input: the backslash must separate folders too, or a
    // single folder named "b\c" would appear.
    const std::string deep = (root / "a" / "b").string() + "\\c";
    QZ2::makeDirectoryPath(deep);
    ASSERT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
    std::ofstream(root / "a" / "b" / "c" / "f.txt") << "x";
    std::ofstream(root / "a" / "g.txt") << "y";
    EXPECT_TRUE(QZ2::deleteDirectoryTree((root / "a").string() + "/"));
    EXPECT_FALSE(fs::exists(root / "a"));
    EXPECT_FALSE(QZ2::deleteDirectoryTree((root / "a").string())); // nothing to list
    // This call names the real root folder, so it has to be refused before anything is deleted.
    EXPECT_FALSE(QZ2::deleteDirectoryTree("/"));
}

TEST(Files, DeleteTreeNeverFollowsLinks)
{
    const fs::path root = kv::test::makeTempDir("links");
    // One link lies inside the tree and one beside it, both leading to a folder with a file that
    // must survive.
    fs::create_directories(root / "outside");
    std::ofstream(root / "outside" / "keep.txt") << "keep";
    fs::create_directories(root / "tree");
    fs::create_directory_symlink(root / "outside", root / "tree" / "link");
    fs::create_directory_symlink(root / "outside", root / "alias");

    EXPECT_FALSE(QZ2::deleteDirectoryTree((root / "alias").string())); // a link is not a tree
    EXPECT_TRUE(fs::exists(root / "alias"));
    // The inner link goes with the tree, but what it leads to stays.
    EXPECT_TRUE(QZ2::deleteDirectoryTree((root / "tree").string()));
    EXPECT_FALSE(fs::exists(root / "tree"));
    EXPECT_TRUE(fs::exists(root / "outside" / "keep.txt"));
}

TEST(Files, SharedGamesFolderIsCreatedBelowDataHome)
{
    // XDG_DATA_HOME must be set before this runs, since a std::string cannot be made from a null
    // pointer.
    const std::string expected = std::string(std::getenv("XDG_DATA_HOME")) + "/Quillmoor/Games";
    EXPECT_EQ(QZ2::getSharedGamesFolder(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
}

TEST(Files, ModuleAndCurrentFolders)
{
    EXPECT_EQ(QZ2::getCurrentFolder(), fs::current_path().string());
    EXPECT_TRUE(fs::is_regular_file(QZ2::getModulePath()));
    EXPECT_EQ(QZ2::getExecutableFolder(), fs::path(QZ2::getModulePath()).parent_path().string());
    EXPECT_TRUE(QZ2::grantEveryoneAccess("anything"));
}

} // namespace

#include "framework/core/BasicProperties.h"

namespace {

// The basic properties with the game's name and identifier, as the data sets them.
class WithGameTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        properties = new QZ2::BasicProperties();
        // The fixture's own reference, given back in TearDown once the global pointer is cleared.
        properties->addRef();
        QZ2::BasicProperties::instance = properties;
        // The leading dot, the colon and the question mark each need an escape; the blank inside
        // does not.
        properties->setString("GAME_NAME", ".Kavrin: Dig?");
        properties->setString("GAME_ID", "KAVRIN");
    }
    void TearDown() override
    {
        QZ2::BasicProperties::instance = nullptr;
        properties->release();
    }
    QZ2::BasicProperties* properties = nullptr;
};

TEST_F(WithGameTexts, SharedDataFolderIsTheSafeGameNameCreatedOnFirstUse)
{
    // The folder is computed once per process, so the checks run in a fresh process
    // (with a home of its own): a repeated run starts from nothing too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed expectations in the child do not reach the parent, so the exit code carries them: 1
    // after any failure, and the parent accepts only 0. Renaming the game between the two calls
    // shows that the second answer comes from the first computation. The empty pattern accepts any
    // error output.
    EXPECT_EXIT(
        {
            const std::string expected = std::string(std::getenv("XDG_DATA_HOME")) + "/Quillmoor/Games/#2EKavrin#3A Dig#3F";
            EXPECT_FALSE(fs::exists(expected));
            EXPECT_EQ(QZ2::getSharedDataFolder(), expected);
            EXPECT_TRUE(fs::is_directory(expected));
            properties->setString("GAME_NAME", "Other");
            EXPECT_EQ(QZ2::getSharedDataFolder(), expected); // computed once
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}


} // namespace
