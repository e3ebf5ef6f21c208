/*
 * Writes values through the registry classes and reads them back through the host's own key
 * interface, so the stored type and size are checked too. A table first covers how a path splits
 * into key path and value name. The writing tests each use value names of their own and so do not
 * disturb one another.
 */
#include "framework/platform/Registry.h"

#include <gtest/gtest.h>

#include <string>

#include "host/Registry.h"

namespace {

struct SplitCase {
    const char* path;
    const char* keyPath;
    const char* valueName;
};
// GoogleTest finds this overload by argument type and prints the path in its messages instead of
// the struct's raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class RegistrySplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RegistrySplit, SplitsKeyPathAndValueName)
{
    const SplitCase& c = GetParam();
    const QZ2::RegistryString value(c.path, false);
    // Slashes become backslashes and one trailing separator is dropped, so "a\b\" gives "a" and
    // "b". A path without a separator is all value name, with an empty key path.
    EXPECT_EQ(value.getKeyPath(), c.keyPath);
    EXPECT_EQ(value.getValueName(), c.valueName);
}

INSTANTIATE_TEST_SUITE_P(Paths, RegistrySplit,
                         ::testing::Values(SplitCase{"a/b/c", "a\\b", "c"}, SplitCase{"a\\b\\", "a", "b"},
                                           SplitCase{"c", "", "c"}, SplitCase{"", "", ""},
                                           SplitCase{"Software\\Quillmoor/ID\\usehints",
                                                     "Software\\Quillmoor\\ID", "usehints"}));

const kv::host::RegistryValue* readBack(const std::string& key, const std::string& name, auto& holder)
{
    // The opened key is stored with the caller, so that it is still there while the returned
    // pointer is in use. Null means that either the key or the value is absent.
    holder = kv::host::RegistryKey::open(key);
    return holder ? holder->find(name) : nullptr;
}

TEST(Registry, StringIsWrittenWithItsTerminatingZero)
{
    QZ2::RegistryString value("Software\\Quillmoor\\RegTest\\name", false);
    value.set("abc");
    std::optional<kv::host::RegistryKey> key;
    const auto* stored = readBack("Software\\Quillmoor\\RegTest", "name", key);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->type, kv::host::RegistryType::String);
    // Three characters and the terminating zero.
    EXPECT_EQ(stored->data.size(), 4u);
    EXPECT_EQ(stored->text(), "abc");
}

TEST(Registry, IntIsWrittenAsNumber)
{
    QZ2::RegistryInt value("Software/Quillmoor/RegTest/level", false);
    value.set(1234567);
    std::optional<kv::host::RegistryKey> key;
    const auto* stored = readBack("Software\\Quillmoor\\RegTest", "level", key);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->type, kv::host::RegistryType::Dword);
    EXPECT_EQ(stored->number(), 1234567u);
}

TEST(Registry, SetWritesOnlyChangesUnlessForced)
{
    const std::string key = "Software\\Quillmoor\\RegForce";
    QZ2::RegistryString lazy(key + "\\lazy", false);
    lazy.set(""); // unchanged from the empty start: nothing written
    std::optional<kv::host::RegistryKey> holder;
    EXPECT_EQ(readBack(key, "lazy", holder), nullptr);

    // With true, set writes even a value equal to the current one, so the empty string does reach
    // the store.
    QZ2::RegistryString forced(key + "\\forced", true);
    forced.set("");
    const auto* stored = readBack(key, "forced", holder);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->text(), "");
}

} // namespace

#include <cstdlib>
#include <filesystem>

#include "framework/core/BasicProperties.h"

namespace {

TEST(Registry, GameRegistryKeyNamesTheGame)
{
    auto* properties = new QZ2::BasicProperties();
    properties->addRef();
    QZ2::BasicProperties::instance = properties;
    properties->setString("GAME_ID", "KAVRIN");
    EXPECT_EQ(QZ2::getGameRegistryKey(), "Software\\Quillmoor\\KAVRIN");
    QZ2::RegistryString value(QZ2::getGameRegistryKey() + "\\fullscreen", true);
    value.set("true");
    // The key path below Software becomes a directory path under XDG_CONFIG_HOME. The variable has
    // to be set, as a std::string cannot be built from null.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(std::getenv("XDG_CONFIG_HOME")) +
                                                 "/Quillmoor/KAVRIN/registry.values"));
    // The shared pointer is cleared before the reference is given up, so that nobody can reach the
    // properties through it afterwards.
    QZ2::BasicProperties::instance = nullptr;
    properties->release();
}

} // namespace
