#pragma once
// Stands in for the desktop's opener while it lives: the host's shell open starts
// a script that writes the one argument it was given to a file, which `seen` reads.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "host/ShellOpen.h"
#include "tests/support/TestEnvironment.h"

namespace kv::test {

class FakeOpener {
public:
    FakeOpener() : dir_(makeTempDir("opener")), seen_(dir_ / "seen.txt")
    {
        const auto script = dir_ / "fake-open";
        {
            std::ofstream out(script);
            // Written whole, then renamed: `seen` never reads half of it.
            out << "#!/bin/sh\nprintf '%s' \"$1\" > '" << seen_.string() << ".tmp'\nmv '" << seen_.string()
                << ".tmp' '" << seen_.string() << "'\n";
        }
        chmod(script.c_str(), 0755);
        previous_ = kv::host::setShellOpener(script.string());
    }
    ~FakeOpener() { kv::host::setShellOpener(previous_); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // What the opener was started with; empty when it was not started. The opener
    // runs in its own process, so this waits for it (ample time, not a measure).
    [[nodiscard]] std::string seen(bool expectStarted = true) const
    {
        for (int i = 0; expectStarted && i < 1000 && !std::filesystem::exists(seen_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(seen_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path dir_;
    std::filesystem::path seen_;
    std::string previous_;
};

} // namespace kv::test
