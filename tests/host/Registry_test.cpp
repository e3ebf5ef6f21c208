/*
 * Tests a registry-like store that keeps each key as a folder below the user's config folder, with
 * its values in one text file. Each test that stores values takes a fresh key path, writes through
 * a created key, and in most cases opens the path again so that the answers come from the file and
 * not from the first object. Some tests go to the file itself, to damage it or to see whether it
 * was replaced.
 */
#include "host/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "host/SharedFolder.h"

namespace {

using kv::host::RegistryKey;
using kv::host::RegistryType;

// The counter is shared by all callers in the process, so two tests using the same name still get
// separate keys.
std::string uniqueKey(const char* name)
{
    static int counter = 0;
    return std::string("Software\\Quillmoor\\") + name + std::to_string(++counter);
}

TEST(HostRegistry, KeyPathMapsBelowConfigFolderWithoutSoftware)
{
    // XDG_CONFIG_HOME must be set before this runs, as a string cannot be built from a null
    // pointer.
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(kv::host::registryKeyFolder("Software\\Quillmoor\\KAVRIN"), config + "/Quillmoor/KAVRIN");
    // The leading part is dropped in any case, and slashes separate as well as backslashes.
    EXPECT_EQ(kv::host::registryKeyFolder("software/Quillmoor/KAVRIN"), config + "/Quillmoor/KAVRIN");
    // Parts that would leave the store are dropped.
    EXPECT_EQ(kv::host::registryKeyFolder("Software\\..\\..\\x\\.\\y"), config + "/x/y");
}

TEST(HostRegistry, TypedValuesRoundTrip)
{
    const std::string path = uniqueKey("RoundTrip");
    {
        auto key = RegistryKey::create(path);
        ASSERT_TRUE(key);
        EXPECT_TRUE(key->setString("fullscreen", "false"));
        EXPECT_TRUE(key->setDword("count", 0xDEADBEEFu));
        // Tabs and line ends also separate fields and lines in the file, so they must be stored in
        // a form that does not break it.
        EXPECT_TRUE(key->setString("odd", "tab\there\nline\\end\r"));
    }
    auto key = RegistryKey::open(path);
    ASSERT_TRUE(key);
    ASSERT_EQ(key->valueCount(), 3u);
    EXPECT_EQ(key->valueAt(0)->name, "fullscreen");
    EXPECT_EQ(key->valueAt(0)->type, RegistryType::String);
    EXPECT_EQ(key->valueAt(0)->text(), "false");
    // Five letters and the zero make 6 bytes.
    EXPECT_EQ(key->valueAt(0)->data.size(), 6u); // with its terminating zero
    EXPECT_EQ(key->valueAt(1)->type, RegistryType::Dword);
    EXPECT_EQ(key->valueAt(1)->number(), 0xDEADBEEFu);
    EXPECT_EQ(key->valueAt(2)->text(), "tab\there\nline\\end\r");
    EXPECT_EQ(key->valueAt(3), nullptr);
}

TEST(HostRegistry, ReplacingKeepsOrderAndIgnoresCase)
{
    const std::string path = uniqueKey("Replace");
    auto key = RegistryKey::create(path);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->setString("a", "1"));
    ASSERT_TRUE(key->setString("b", "2"));
    // The names differ only in case, so this replaces the first value in its place: it stays ahead
    // of "b" and keeps its old spelling "a".
    ASSERT_TRUE(key->setDword("A", 7)); // a new type replaces the old one too
    auto reread = RegistryKey::open(path);
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->valueCount(), 2u);
    EXPECT_EQ(reread->valueAt(0)->name, "a");
    EXPECT_EQ(reread->valueAt(0)->number(), 7u);
    EXPECT_EQ(reread->find("B")->text(), "2");
}

// Saving every setting at start-up writes the file only when a value changes.
TEST(HostRegistry, AValueSetToWhatItHoldsLeavesTheFileAsItIs)
{
    const std::string path = uniqueKey("Unchanged");
    auto key = RegistryKey::create(path);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->setString("fullscreen", "false"));
    ASSERT_TRUE(key->setDword("volume", 80));
    const std::filesystem::path file =
        std::filesystem::path(kv::host::registryKeyFolder(path)) / "registry.values";
    // The inode number shows whether the file was replaced by a new one, which a look at its
    // contents could not. 0 stands for a failed stat.
    const auto fileId = [&file] {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    // Compared after each set: a file replaced twice may get its first number back.
    const ino_t written = fileId();
    ASSERT_NE(written, ino_t(0));
    // Another spelling of the name with the same value is no change either.
    EXPECT_TRUE(key->setString("FULLSCREEN", "false"));
    EXPECT_EQ(fileId(), written) << "the file was replaced";
    EXPECT_TRUE(key->setDword("volume", 80));
    EXPECT_EQ(fileId(), written) << "the file was replaced";
    EXPECT_TRUE(key->setDword("volume", 81));
    EXPECT_NE(fileId(), written) << "a changed value must reach the file";
    auto reread = RegistryKey::open(path);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->find("volume")->number(), 81u);
    EXPECT_EQ(reread->find("fullscreen")->text(), "false");
}

TEST(HostRegistry, OpenOfMissingKeyFails)
{
    EXPECT_FALSE(RegistryKey::open(uniqueKey("Missing")));
}

TEST(HostRegistry, DamagedLinesAndCrLfAreTolerated)
{
    const std::string path = uniqueKey("Damaged");
    auto key = RegistryKey::create(path);
    ASSERT_TRUE(key);
    {
        // Written past the key object, so only a fresh open sees it. The fields are type, name and
        // value, with 1 for a string and 4 for a number.
        std::ofstream out(key->folder() + "/registry.values", std::ios::binary);
        out << "1\tgood\tyes\r\n"
            << "garbage line\n"
            << "4\tbig\t99999999999\n"
            << "4\tnum\t42\r\n";
    }
    auto reread = RegistryKey::open(path);
    ASSERT_TRUE(reread);
    // The line without fields and the number above 4294967295, the 32-bit limit, are skipped
    // without losing the lines after them.
    ASSERT_EQ(reread->valueCount(), 2u);
    EXPECT_EQ(reread->find("good")->text(), "yes");
    EXPECT_EQ(reread->find("num")->number(), 42u);
}

TEST(HostRegistry, CreateFailsWhenAFileIsInTheWay)
{
    const std::string path = uniqueKey("Blocked");
    const std::string folder = kv::host::registryKeyFolder(path);
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path());
    // A plain file now stands where the key's folder would be, so no folder can be made below it.
    ASSERT_TRUE(kv::host::replaceFileContents(folder, "not a folder"));
    EXPECT_FALSE(RegistryKey::create(path + "\\below"));
}

} // namespace
