#pragma once
// An empty home for one run of the game, whatever ran before it in this process:
// what the home folders hold (players, progress, scores, settings) is moved aside
// while one lives and put back when it goes, passed or failed. The folders stay
// where they are, since the game learns their place once per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace kv::test {

class FreshHome {
public:
    FreshHome()
    {
        namespace fs = std::filesystem;
        const fs::path aside = makeTempDir("home-aside");
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
            const char* dir = std::getenv(var);
            std::error_code error;
            if (!dir || !*dir || !fs::is_directory(dir, error))
                continue;
            const fs::path copy = aside / var;
            fs::create_directory(copy, error);
            m_folders.push_back({dir, copy});
            move(dir, copy);
        }
    }
    ~FreshHome()
    {
        namespace fs = std::filesystem;
        for (const auto& [dir, copy] : m_folders) {
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(dir, ignored))
                fs::remove_all(entry.path(), ignored);
            move(copy, dir);
        }
    }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

private:
    // Moves what `from` holds into `to`. The aside folder lies in the test
    // program's temporary root beside the home folders: one file system.
    static void move(const std::filesystem::path& from, const std::filesystem::path& to)
    {
        std::error_code error;
        std::vector<std::filesystem::path> entries; // listed whole before the folder changes
        for (const auto& entry : std::filesystem::directory_iterator(from, error))
            entries.push_back(entry.path());
        for (const std::filesystem::path& entry : entries) {
            std::filesystem::rename(entry, to / entry.filename(), error);
            if (error)
                ADD_FAILURE() << entry << " could not be moved to " << to << ": " << error.message();
        }
    }

    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> m_folders; // home folder, its contents aside
};

} // namespace kv::test
