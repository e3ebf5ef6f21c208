// The game's program as the run command starts it: it finds the data folder beside
// its own folder, opens its window, runs, and ends cleanly when asked to quit.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/app/Application.h"
#include "framework/platform/GameWindow.h"
#include "framework/platform/TaskManager.h"
#include "tests/support/TestEnvironment.h"

extern char** environ;

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

// The build's root: the test program lives in its "tests" folder.
fs::path buildRoot() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the process has a handler of its own for the signal (the SigCgt mask
// of /proc/<pid>/status, one bit a signal from bit 0 for signal 1).
bool catchesSignal(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0)
            continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1u;
    }
    return false;
}

struct QuitAfterFrames : iTask {
    void update(int) override
    {
        if (++frames == 3)
            Application::requestQuit();
    }
    int frames = 0;
};

SmartPtr<QuitAfterFrames> g_quitter;

TEST(Program, RunsFromTheBuildsDataFolderAndQuitsOnRequest)
{
    const fs::path bin = buildRoot() / "bin";
    ASSERT_TRUE(fs::exists(bin / ".." / "data" / "properties" / "application.xml"));
    const fs::path previous = fs::current_path();
    const TaskFunction saved = ApplicationServices::taskFunction(TaskSlot::Render);
    g_quitter = new QuitAfterFrames();
    ApplicationServices::registerTask(TaskSlot::Render, [] { return static_cast<iTask*>(g_quitter.get()); });

    Application::running = true;
    {
        SmartPtr<Application> app = new Application("properties/application.xml");
        app->dataFolderCandidates = {bin.string(), "../data", "../../data"};
        app->run();
        EXPECT_EQ(app->workingFolder, "../data");
    }
    EXPECT_EQ(g_quitter->frames, 3);
    EXPECT_EQ(GameWindow::instance, nullptr);
    EXPECT_EQ(TaskManager::instance, nullptr);

    ApplicationServices::registerTask(TaskSlot::Render, saved);
    g_quitter.reset();
    fs::current_path(previous);
    Application::running = true;
}

TEST(Program, TheBinaryStartsAndEndsCleanlyOnAQuitSignal)
{
    const fs::path program = buildRoot() / "bin" / "Kavrin_Final";
    ASSERT_TRUE(fs::exists(program));
    const fs::path log = kv::test::makeTempDir("program") / "stderr.txt";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Once the window library has set its handler, the program turns a termination
    // signal into its quit request; before that (a worker thread can start earlier)
    // the signal's default action ends it. Generous bound for slow machines.
    int status = 0;
    bool exited = false;
    for (int i = 0; i < 3000 && !catchesSignal(pid, SIGTERM); ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(exited) << readText(log);
    kill(pid, SIGTERM);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << readText(log);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(readText(log).find("Selected working directory: ../data\n"), std::string::npos) << readText(log);
}

} // namespace
