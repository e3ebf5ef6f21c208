/*
 * Runs shell commands for tests and turns any that cannot start or do not succeed into a test
 * failure.
 */
#include "tests/support/ExternalTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace kv::test {

bool runTool(const std::string& commandLine)
{
    FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start: " << commandLine;
        return false;
    }
    std::string output;
    char buffer[512];
    // Output is drained to its end before pclose, so a talkative tool never blocks on a full pipe.
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = ::pclose(pipe);
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok)
        ADD_FAILURE() << "failed (scripts/install-deps.sh installs the tools): " << commandLine << "\n" << output;
    return ok;
}

std::string shellQuoted(const std::filesystem::path& path)
{
    // A quote closes the string, adds an escaped quote and reopens: a'b becomes 'a'\''b'.
    std::string out = "'";
    for (char c : path.string()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace kv::test
