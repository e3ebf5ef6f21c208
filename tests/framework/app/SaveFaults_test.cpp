// Saves that fail are told to the player, once, with their own cause.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "AppServicesFixture.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyValue.h"
#include "framework/files/PropertyStore.h"
#include "tests/support/PlayerNotices.h"
#include "tests/support/TestEnvironment.h"

namespace QZ2 {
namespace {

namespace fs = std::filesystem;

// Writes stop at `bytes` for as long as it lives (a disk that is full, as a
// process sees it: the write fails with the system's own error).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit small = m_previous;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_previous{};
    void (*m_handler)(int);
};

class SaveFaultsTest : public testing::AppServicesFixture {
protected:
    static bool progressSaved(const std::string& player)
    {
        PropertyStore progress;
        progress.add(new PropertyValue("day", "Integer", std::string(64, '7')));
        return PlayerManager::instance->saveSaveGame(progress, "slot", player);
    }
    static std::string savegames() { return getSharedDataFolder() + "/savegames"; }
};

// Each way a save can fail: told on screen with the system's cause, not only on
// the terminal, and once however often the save is tried.
TEST_F(SaveFaultsTest, AFailedProgressSaveIsToldOnceWithItsCause)
{
    using Fault = std::function<std::shared_ptr<void>()>;
    const struct {
        const char* name;
        Fault fault; // in place while its result lives
        std::string cause;
    } cases[] = {
        {"a disk that is full", [] { return std::shared_ptr<void>(std::make_shared<FileSizeLimit>(16)); },
         std::strerror(EFBIG)},
        {"a file where the player's folder goes",
         [] {
             fs::create_directories(savegames());
             std::ofstream(savegames() + "/Ann") << "in the way";
             return std::shared_ptr<void>(static_cast<void*>(nullptr), [](void*) { fs::remove(savegames() + "/Ann"); });
         },
         "the folder '" + savegames() + "/Ann' cannot be made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wipe();
        releaseInstance<PlayerManager>();
        PlayerManager::createInstance("1.0");
        kv::test::PlayerNotices boxes;
        {
            const std::shared_ptr<void> fault = c.fault();
            EXPECT_FALSE(progressSaved("Ann"));
            EXPECT_FALSE(progressSaved("Ann")); // the next frame, the next attempt
        }
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.log.text();
        EXPECT_NE(boxes.boxes[0].find("Saving failed: "), std::string::npos) << boxes.boxes[0];
        EXPECT_NE(boxes.boxes[0].find(c.cause), std::string::npos) << boxes.boxes[0];
        EXPECT_EQ(boxes.boxes[0].find(std::strerror(ENOENT)), std::string::npos) << boxes.boxes[0];

        // Mended, then failing again: told again.
        EXPECT_TRUE(progressSaved("Ann"));
        fs::remove_all(savegames() + "/Ann");
        {
            const std::shared_ptr<void> fault = c.fault();
            EXPECT_FALSE(progressSaved("Ann"));
        }
        EXPECT_EQ(boxes.boxes.size(), 2u) << boxes.log.text();
        EXPECT_TRUE(progressSaved("Ann"));
    }
}

// A home where nothing can be made (read-only, or no permission): the box names
// the folder that cannot be made and why, not the file that then is not there.
TEST_F(SaveFaultsTest, AHomeWithoutWriteAccessIsToldAsSuch)
{
    const std::string data = getSharedDataFolder(); // made while it still can be
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kv::test::PlayerNotices boxes;
            const bool root = ::geteuid() == 0;
            // The way down to the data folder stays open; the folder itself is closed.
            ::chmod(kv::test::temporaryRoot().c_str(), 0755);
            ::chmod(data.c_str(), 0555);
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(2);
            PlayerManager::createInstance("1.0");
            const bool saved = progressSaved("Ann");
            if (!root)
                ::chmod(data.c_str(), 0755);
            const std::string box = boxes.boxes.size() == 1 ? boxes.boxes[0] : "(" + std::to_string(boxes.boxes.size()) + " boxes)";
            std::fprintf(stderr, "saved %d, box %s\n", saved, box.c_str());
            std::fflush(stderr);
            ::_exit(!saved && box.find(std::strerror(EACCES)) != std::string::npos &&
                            box.find(std::strerror(ENOENT)) == std::string::npos
                        ? 0
                        : 1);
        },
        ::testing::ExitedWithCode(0), "saved 0, box Saving failed: ");
}

// A folder the player cannot write in: the box names the file the player knows and
// the folder, never the scratch file the save writes first.
TEST_F(SaveFaultsTest, AReadOnlyFolderIsToldByTheFileThePlayerKnows)
{
    PlayerManager::createInstance("1.0");
    ASSERT_TRUE(progressSaved("Ann"));
    const std::string folder = savegames() + "/Ann";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kv::test::PlayerNotices boxes;
            // The way down stays open to the ordinary user; the player's folder is closed.
            for (fs::path up = fs::path(folder).parent_path(); up != fs::path("/tmp") && up.has_relative_path();
                 up = up.parent_path())
                ::chmod(up.c_str(), 0755);
            ::chmod(folder.c_str(), 0555);
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(2);
            PropertyStore progress;
            progress.add(new PropertyValue("day", "Integer", "8"));
            const bool saved = PlayerManager::instance->saveSaveGame(progress, "slot", "Ann");
            const std::string box = boxes.boxes.size() == 1 ? boxes.boxes[0] : "(" + std::to_string(boxes.boxes.size()) + " boxes)";
            std::fprintf(stderr, "saved %d, box %s\n", saved, box.c_str());
            std::fflush(stderr);
            ::_exit(!saved && box.find("'" + folder + "/slot.sav.!'") != std::string::npos &&
                            box.find(std::strerror(EACCES)) != std::string::npos && box.find(".tmp") == std::string::npos
                        ? 0
                        : 1);
        },
        ::testing::ExitedWithCode(0), "saved 0, box Saving failed: ");
    ::chmod(folder.c_str(), 0755);
}

// A settings write that fails is told with its cause, once while it keeps
// failing (a slider moved step by step saves on every step).
TEST_F(SaveFaultsTest, AFailedSettingsWriteIsToldOnceWithItsCause)
{
    const std::string folder = kv::host::registryKeyFolder(getGameRegistryKey());
    // A folder where the values' file goes: no write can replace it.
    fs::create_directories(folder + "/registry.values/in the way");
    kv::test::PlayerNotices boxes;
    SettingsManager* manager = SettingsManager::createInstance(new GameSettings());
    ASSERT_NE(manager, nullptr);
    for (int step = 0; step < 5; ++step) {
        manager->getSettings()->setSoundVolume(0.1f * float(step));
        manager->save();
    }
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.log.text();
    EXPECT_NE(boxes.boxes[0].find("Saving failed: "), std::string::npos) << boxes.boxes[0];
    EXPECT_NE(boxes.boxes[0].find("settings"), std::string::npos) << boxes.boxes[0];
    EXPECT_NE(boxes.boxes[0].find(std::strerror(EISDIR)), std::string::npos) << boxes.boxes[0];

    fs::remove_all(folder + "/registry.values");
    manager->save();
    EXPECT_EQ(registryText("soundvolume"), "0.4");
    fs::remove(folder + "/registry.values");
    fs::create_directories(folder + "/registry.values/in the way");
    manager->save();
    EXPECT_EQ(boxes.boxes.size(), 2u) << "failing again after a save went well is told again";
    releaseInstance<SettingsManager>();
    fs::remove_all(folder + "/registry.values");
}

// A save that fails while the game goes on says it goes on without it; one that
// fails in the game's last saves, as it ends, says it is lost now.
TEST_F(SaveFaultsTest, AFailedSaveTellsWhetherTheGameGoesOnOrEnds)
{
    kv::test::PlayerNotices boxes;
    releaseInstance<PlayerManager>();
    PlayerManager::createInstance("1.0");
    Platform::setEnding(false); // an application ended by an earlier test leaves it set
    fs::create_directories(savegames());
    std::ofstream(savegames() + "/Ann") << "in the way";
    EXPECT_FALSE(progressSaved("Ann"));
    fs::remove(savegames() + "/Ann");
    EXPECT_TRUE(progressSaved("Ann"));
    fs::remove_all(savegames() + "/Ann");
    std::ofstream(savegames() + "/Ann") << "in the way";
    Platform::setEnding(true);
    EXPECT_FALSE(progressSaved("Ann"));
    Platform::setEnding(false);
    fs::remove(savegames() + "/Ann");
    EXPECT_TRUE(progressSaved("Ann")); // mended, so the next test's first fault is told again
    ASSERT_EQ(boxes.boxes.size(), 2u) << boxes.log.text();
    EXPECT_NE(boxes.boxes[0].find("The game goes on"), std::string::npos) << boxes.boxes[0];
    EXPECT_NE(boxes.boxes[1].find("The game is ending: what could not be saved is lost."), std::string::npos)
        << boxes.boxes[1];
    EXPECT_EQ(boxes.boxes[1].find("goes on"), std::string::npos) << boxes.boxes[1];
}

// Many faults of one kind in one go (a large list of players whose files are
// damaged): one line for the first, one summary line, one box.
TEST_F(SaveFaultsTest, ManyFaultsOfOneLoadAreSummedUp)
{
    kv::test::PlayerNotices boxes;
    {
        const Platform::FaultSummary summary("players' files");
        for (int i = 0; i < 500; ++i)
            Platform::reportFault("file " + std::to_string(i), "The file " + std::to_string(i) + " is bad.", "Caption");
    }
    EXPECT_EQ(boxes.log.text(), "The file 0 is bad.\nThe same happened to 499 more players' files.\n");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0], "Caption: The file 0 is bad.\n\nThe same happened to 499 more players' files.");
    Platform::faultMended("file 0");
}

} // namespace
} // namespace QZ2
