/*
 * Tests the Application by feeding it manifests built in memory and looking at the services, flags
 * and log entries that result. Commands, frames and shutdown hooks append to one shared log, so a
 * single comparison checks both what happened and in which order. The services are process-wide
 * instances: a test that creates them has to call shutdown() before it ends, and the fixture
 * checks that no window or task manager is left. Manual clocks and pushed window events take the
 * place of real time and user input, which makes the main loop's passes exactly predictable.
 */
#include "framework/app/Application.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <chrono>
#include <filesystem>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/app/GameSettings.h"
#include "framework/app/SettingsManager.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/DataFaults.h"
#include "framework/core/Rand.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/Log.h"
#include "framework/platform/Registry.h"
#include "framework/platform/TaskmanagerTimed.h"
#include "framework/files/FileArchive.h"
#include "framework/scene/GameTree.h"
#include "framework/scene/Modifier.h"
#include "host/Clock.h"
#include "tests/support/DebugCapture.h"
#include "host/InstanceLock.h"
#include "host/Registry.h"
#include "host/System.h"
#include "host/Window.h"

namespace {

using namespace QZ2;

// The shared record of events in the order they happened; it is emptied before each test.
std::vector<std::string> g_log;

// A manifest built in memory: one node per command, keys as untyped values.
class Manifest {
public:
    // m_root keeps the tree alive, while m_commands is a plain pointer into it, so the vector can
    // be used only as long as this Manifest exists.
    Manifest() : m_root(new PropertyNode("", "root")), m_commands(new PropertyVector("commands"))
    {
        m_root->add(m_commands);
    }
    // Returns the manifest itself, so a chain of calls lists the commands in the order they will
    // run.
    Manifest& command(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> keys = {})
    {
        auto* node = new PropertyNode("command", "Node");
        node->add(new PropertyValue("name", name, true));
        for (const auto& [key, value] : keys)
            node->add(new PropertyValue(key, value, true));
        m_commands->add(node);
        return *this;
    }
    // Puts a bare value among the command nodes, which the command runner has to pass over without
    // stopping.
    Manifest& plainValue()
    {
        m_commands->add(new PropertyValue("stray", "x", true));
        return *this;
    }
    // The reference lives no longer than the Manifest. With a temporary, as in
    // Manifest().command("log").root(), that is the end of the full expression, which is enough
    // for a runCommands call around it.
    const PropertyNode& root() const { return *m_root; }

private:
    SmartPtr<PropertyNode> m_root;
    PropertyVector* m_commands;
};

void record(Application&, const PropertyNode& entry) { g_log.push_back("cmd:" + entry.getString("tag")); }
// Clears the running flag in the middle of a manifest, so that a test can see whether the entries
// after it are still run.
void stop(Application&, const PropertyNode&)
{
    g_log.push_back("stop");
    Application::running = false;
}

// Stands in for the render task. It logs the elapsed milliseconds before it calls onFrame, and the
// number passed on counts from 1, so a test can act in a chosen frame.
struct CountingTask : iTask {
    void update(int elapsed) override
    {
        ++frames;
        g_log.push_back("frame:" + std::to_string(elapsed));
        if (onFrame)
            onFrame(frames);
    }
    int frames = 0;
    std::function<void(int)> onFrame;
};

// The render slot takes a plain function, which cannot carry a test's local state, so the task it
// returns has to be global. A test must fill g_task before the taskmanager command runs.
SmartPtr<CountingTask> g_task;
iTask* makeCountingTask() { return g_task.get(); }

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        Application::running = true;
        // A damaged file told by an earlier test would end the main loop at its first frame.
        DataFaults::clear();
        ApplicationServices::registerCommand("test.record", &record);
        ApplicationServices::registerCommand("test.stop", &stop);
        // Kept so that TearDown can give the render slot back after a test has put its own task
        // there.
        savedRender = ApplicationServices::taskFunction(TaskSlot::Render);
        app = new Application("properties/application.xml");
        // The fixture holds the application through a plain pointer, so it takes a reference of
        // its own and gives it up in TearDown.
        app->addRef();
    }
    void TearDown() override
    {
        app->release();
        ApplicationServices::registerTask(TaskSlot::Render, savedRender);
        g_task.reset();
        Application::running = true;
        // These two fail a test that created a window or a task manager and did not shut the
        // application down, before the leftover can disturb the next test.
        EXPECT_EQ(GameWindow::instance, nullptr);
        EXPECT_EQ(TaskManager::instance, nullptr);
    }
    // Creates the constants only when there are none. Since shutdown() releases them, a test that
    // shuts down in a loop has to call this again for each case.
    static void nameTheGame()
    {
        if (!BasicProperties::instance)
            createInstance<BasicProperties>();
        BasicProperties::instance->setString("GAME_NAME", "Kavrin Test");
    }

    Application* app = nullptr;
    TaskFunction savedRender = nullptr;
};

TEST_F(ApplicationTest, CommandsRunInOrderThroughTheFilter)
{
    Manifest m;
    m.command("test.record", {{"tag", "1"}})
        .command("test.record", {{"tag", "editor"}, {"onlyeditor", "true"}})
        .command("test.record", {{"tag", "2"}, {"onlyeditor", "false"}})
        .command("test.record", {{"tag", "3"}, {"onlyeditor", ""}})
        .plainValue()
        .command("no.such.command")
        .command("test.stop")
        .command("test.record", {{"tag", "never"}});
    // The entry marked "true" is filtered out, while "false" and an empty value let theirs run.
    // The stray value and the unknown command are passed over, and the stop command ends the run
    // before the entry tagged "never".
    app->runCommands(m.root());
    EXPECT_EQ(g_log, (std::vector<std::string>{"cmd:1", "cmd:2", "cmd:3", "stop"}));
}

TEST_F(ApplicationTest, EntryFilter)
{
    struct Case {
        const char* value;
        bool enabled;
    };
    // Both "true" and "1" count as set and disable the entry; "false" and an empty text leave it
    // enabled.
    for (const Case c : {Case{"true", false}, Case{"1", false}, Case{"false", true}, Case{"", true}}) {
        PropertyNode entry("e", "Node");
        entry.add(new PropertyValue("onlyeditor", c.value, true));
        EXPECT_EQ(app->isEntryEnabled(&entry), c.enabled) << c.value;
    }
    // A vector under the key has no text to read as a flag, so it does not disable the entry, and
    // neither does a missing entry.
    PropertyNode withVector("e", "Node");
    withVector.add(new PropertyVector("onlyeditor"));
    EXPECT_TRUE(app->isEntryEnabled(&withVector));
    EXPECT_TRUE(app->isEntryEnabled(nullptr));
}

TEST_F(ApplicationTest, ShutdownReleasesInTheFixedOrder)
{
    std::vector<ServiceFunction> saved;
    // The registrations are static and outlive this test, so they are copied slot by slot before
    // being replaced.
    for (int slot = 0; slot < int(ShutdownSlot::Count); ++slot)
        saved.push_back(ApplicationServices::shutdownFunction(ShutdownSlot(slot)));
    std::vector<ServiceFunction> savers;
    for (int slot = 0; slot < int(SaveSlot::Count); ++slot)
        savers.push_back(ApplicationServices::saveFunction(SaveSlot(slot)));
    // The hooks are registered in another order than the expected one, for example the renderer
    // first although it must run last. A pass therefore shows that the slots decide the order and
    // not the registrations.
    ApplicationServices::registerShutdown(ShutdownSlot::Renderer, [] { g_log.push_back("renderer"); });
    ApplicationServices::registerShutdown(ShutdownSlot::CheatManager, [] { g_log.push_back("cheats"); });
    ApplicationServices::registerShutdown(ShutdownSlot::GameWindow, [] { g_log.push_back("window"); });
    ApplicationServices::registerShutdown(ShutdownSlot::SettingsManager, [] { g_log.push_back("settings"); });
    ApplicationServices::registerShutdown(ShutdownSlot::TaskManager, [] { g_log.push_back("tasks"); });
    ApplicationServices::registerSave(SaveSlot::Players, [] { g_log.push_back("save players"); });
    ApplicationServices::registerSave(SaveSlot::HighScores, [] { g_log.push_back("save scores"); });

    // Saving is a separate call that comes first: it writes the first two entries, the scores
    // ahead of the players, and shutdown() adds the rest.
    app->saveState();
    app->shutdown();
    EXPECT_EQ(g_log, (std::vector<std::string>{"save scores", "save players", "cheats", "settings", "window", "tasks",
                                               "renderer"}));
    // The program's own registrations come back for the tests that follow.
    for (int slot = 0; slot < int(ShutdownSlot::Count); ++slot)
        ApplicationServices::registerShutdown(ShutdownSlot(slot), saved[slot]);
    for (int slot = 0; slot < int(SaveSlot::Count); ++slot)
        ApplicationServices::registerSave(SaveSlot(slot), savers[slot]);
}

TEST_F(ApplicationTest, TaskManagerPeriodAndTasks)
{
    struct Case {
        const char* fps;
        int64_t period;
        bool refused;
    };
    // The period is 1000 divided by the rate in whole milliseconds: "30" gives 33, and "0x3C",
    // which is 60, gives 16. A missing or refused rate also gives 16. The whole text must be a
    // number: had "30fps" or " 30" been read up to or from its digits, the period would be 33.
    const Case cases[] = {
        {nullptr, 16, false}, {"30", 33, false}, {"0x3C", 16, false}, {"0", 16, true},      {"-4", 16, true},
        {"sixty", 16, true},  {"6o", 16, true},  {"30fps", 16, true}, {" 30", 16, true},    {"1e2", 16, true},
    };
    for (const Case& c : cases) {
        Manifest m;
        if (c.fps)
            m.command("taskmanager", {{"max_fps", c.fps}});
        else
            m.command("taskmanager");
        kv::test::DebugCapture debug;
        app->runCommands(m.root());
        debug.end();
        // An ASSERT is used because the next line reads through the pointer.
        ASSERT_NE(TaskManager::instance, nullptr);
        EXPECT_EQ(TaskManager::instance->period, c.period) << (c.fps ? c.fps : "absent");
        // A rate that is no whole number above 0 is refused, naming the file, the key and the value.
        EXPECT_EQ(debug.said({"max_fps=\"" + std::string(c.fps ? c.fps : "") + "\""}), c.refused) << debug.text();
        EXPECT_EQ(debug.said({app->manifestPath}), c.refused) << debug.text();
        // Releases the manager so that the next case creates a new one with its own rate.
        app->shutdown();
    }

    // The task manager takes its render task from the registered slot when the command runs, so
    // both the task and the slot must be ready beforehand.
    g_task = new CountingTask();
    ApplicationServices::registerTask(TaskSlot::Render, &makeCountingTask);
    app->runCommands(Manifest().command("taskmanager").root());
    ASSERT_EQ(TaskManager::instance->tasks.count, 1);
    EXPECT_TRUE(g_task->active);
    app->shutdown();
}

TEST_F(ApplicationTest, LogAndArchiveCommandsReadTheirWords)
{
    app->runCommands(Manifest().command("log", {{"priority", "error"}}).root());
    // The command has already made the log, so the zeros passed here do not replace its settings
    // and the getters report 3 and 2.
    Log* log = Log::getInstance(0, 0, "");
    EXPECT_EQ(log->getOutput(), 3);
    EXPECT_EQ(log->getPriority(), 2);
    // A word the command does not know is refused by name, with the file.
    struct Refused {
        const char* command;
        const char* key;
        const char* word;
    };
    for (const auto& [command, key, word] :
         {Refused{"log", "priority", "loud"}, Refused{"log", "output", "printer"}, Refused{"filearchive", "type", "rar"}}) {
        kv::test::DebugCapture debug;
        app->runCommands(Manifest().command(command, {{key, word}}).root());
        debug.end();
        EXPECT_TRUE(debug.said({std::string(key) + "=\"" + word + "\"", app->manifestPath})) << debug.text();
    }

    // The archive's unknown word fell back to loose files.
    EXPECT_EQ(globalFileMode.load(), FILEMODE_FILE);
    app->runCommands(Manifest().command("filearchive").root());
    EXPECT_NE(FileArchive::instance, nullptr);
    EXPECT_EQ(globalFileMode.load(), FILEMODE_FILE);
    // An archive exists already at this point, yet the command still switches the global file mode
    // to the type it names.
    app->runCommands(Manifest().command("filearchive", {{"type", "zip"}}).root());
    EXPECT_EQ(globalFileMode.load(), FILEMODE_ZIP);
    app->shutdown();
    EXPECT_EQ(FileArchive::instance, nullptr);
}

TEST_F(ApplicationTest, ServicesAreCreatedOnceAndReleasedAtShutdown)
{
    app->runCommands(Manifest().command("random").command("gametree").command("animtree").command("basicproperties").root());
    EXPECT_NE(Random::instance, nullptr);
    EXPECT_NE(GameTree::instance, nullptr);
    EXPECT_NE(AnimTree::instance, nullptr);
    EXPECT_NE(BasicProperties::instance, nullptr);
    app->shutdown();
    EXPECT_EQ(Random::instance, nullptr);
    EXPECT_EQ(GameTree::instance, nullptr);
    EXPECT_EQ(AnimTree::instance, nullptr);
    EXPECT_EQ(BasicProperties::instance, nullptr);
    app->shutdown(); // safe to repeat
}

// The shared generator is seeded with the system's millisecond clock, which differs
// from run to run (the time since the program started hardly does); a test clock, when
// one is installed, gives the seed instead.
TEST_F(ApplicationTest, RandomIsSeededWithTheSystemClock)
{
    // Reads the steady clock in milliseconds and cuts it to 32 bits, the form in which a seed is
    // compared below.
    const auto systemMs = [] {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    };
    // A fresh generator with the same seed repeats the same first number, so a seed can be
    // recognised by its first draw.
    const auto firstDraw = [](uint32_t seed) { return Random(seed, 0).nextInt(0, 1 << 30); };

    const uint32_t before = systemMs();
    app->runCommands(Manifest().command("random").root());
    const uint32_t after = systemMs();
    ASSERT_NE(Random::instance, nullptr);
    const int drawn = Random::instance->nextInt(0, 1 << 30);
    bool seededInTime = false;
    // The exact millisecond of seeding is unknown, so each reading between the two is tried.
    // Comparing with != instead of <= keeps this right when the 32-bit value wraps: from
    // 4294967295 to 1 it tries 4294967295, 0 and 1.
    for (uint32_t ms = before; ms != after + 1 && !seededInTime; ++ms)
        seededInTime = firstDraw(ms) == drawn;
    EXPECT_TRUE(seededInTime) << "not seeded with a reading between " << before << " and " << after;
    app->shutdown();

    // With a fixed clock the seed is known exactly, so one comparison replaces the search.
    kv::host::ManualClock clock(123456);
    const kv::host::ScopedTimeSource scoped(&clock);
    app->runCommands(Manifest().command("random").root());
    ASSERT_NE(Random::instance, nullptr);
    EXPECT_EQ(Random::instance->nextInt(0, 1 << 30), firstDraw(123456));
    app->shutdown();
}

TEST_F(ApplicationTest, GameWindowNeedsTheGameName)
{
    // The constants are created but hold no GAME_NAME, so the window command has to clear the
    // running flag and leave no window, while shutdown() must still release the constants.
    app->runCommands(
        Manifest().command("basicproperties").command("gamewindow", {{"width", "800"}, {"height", "600"}}).root());
    EXPECT_FALSE(Application::running);
    EXPECT_EQ(GameWindow::instance, nullptr);
    app->shutdown();
    EXPECT_EQ(BasicProperties::instance, nullptr);
}

TEST_F(ApplicationTest, GameWindowDecidesFullScreenFromTheDisplay)
{
    struct Case {
        const char* what;
        int screenWidth;
        bool modeAvailable;
        const char* flag; // the manifest's "fullscreen", null when absent
        bool fullScreen;
        bool allowed;
    };
    // The game asks for 800 x 600. A screen 1920 wide with that mode listed leaves the choice
    // open, and a missing flag then means full screen. A screen exactly 800 wide overrides the
    // "false" in the manifest, and without the mode the "true" is overridden. In both of these
    // cases switching is not allowed.
    const Case cases[] = {
        {"larger screen, mode available: the manifest chooses", 1920, true, "false", false, true},
        {"larger screen, no flag: full screen", 1920, true, nullptr, true, true},
        {"screen of the exact width: full screen is forced", 800, true, "false", true, false},
        {"mode not available: windowed", 1920, false, "true", false, false},
    };
    for (const Case& c : cases) {
        nameTheGame(); // each shutdown releases the constants
        kv::host::DisplayInfo display;
        display.current = {c.screenWidth, 1080, 32, 60};
        if (c.modeAvailable)
            display.modes.push_back({800, 600, 32, 60});
        kv::host::setDisplayOverride(&display);
        Application::running = true;
        Manifest m;
        if (c.flag)
            m.command("gamewindow", {{"width", "800"}, {"height", "600"}, {"fullscreen", c.flag}});
        else
            m.command("gamewindow", {{"width", "800"}, {"height", "600"}});
        app->runCommands(m.root());
        // The override points at a local variable and the ASSERT below may leave the test at once,
        // so it is taken away before anything is checked.
        kv::host::setDisplayOverride(nullptr);
        ASSERT_NE(GameWindow::instance, nullptr) << c.what;
        EXPECT_EQ(app->fullScreen, c.fullScreen) << c.what;
        EXPECT_EQ(GameWindow::instance->isFullScreenAllowed(), c.allowed) << c.what;
        EXPECT_FALSE(GameWindow::instance->isFullScreen()) << c.what; // the window starts windowed
        app->shutdown();
    }
}

// A display that offers no full screen of the game's size: the game runs in a
// window, and its settings stop claiming full screen (stored at once).
TEST_F(ApplicationTest, StoredFullScreenFollowsTheWindowTheDisplayAllows)
{
    nameTheGame();
    // An identifier of its own keeps this test's stored settings apart from those of other tests.
    BasicProperties::instance->setString("GAME_ID", "KAVRINWINDOWTEST");
    std::error_code ignored;
    // Starts from an empty key, so the value found at the end must have been written during this
    // run.
    std::filesystem::remove_all(kv::host::registryKeyFolder(getGameRegistryKey()), ignored);
    kv::host::DisplayInfo display;
    display.current = {1920, 1080, 32, 60}; // and no 800 x 600 mode
    kv::host::setDisplayOverride(&display);
    // The settings have to exist before the window command runs, since that command is what
    // corrects them.
    SettingsManager::createInstance(new GameSettings()); // full screen, as a first start stores it
    app->runCommands(Manifest().command("gamewindow", {{"width", "800"}, {"height", "600"}}).root());
    kv::host::setDisplayOverride(nullptr);
    ASSERT_NE(SettingsManager::instance, nullptr);
    ASSERT_NE(GameWindow::instance, nullptr);
    EXPECT_FALSE(app->fullScreen);
    EXPECT_FALSE(SettingsManager::instance->getSettings()->getFullscreen());
    const auto key = kv::host::RegistryKey::open(getGameRegistryKey());
    // Reads the key directly while the application is still up, which shows that the change was
    // stored at once and not left for shutdown.
    const kv::host::RegistryValue* stored = key ? key->find("fullscreen") : nullptr;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->text(), "false");
    app->shutdown();
    std::filesystem::remove_all(kv::host::registryKeyFolder(getGameRegistryKey()), ignored);
}

TEST_F(ApplicationTest, GameWindowRefusesASizeItCannotTake)
{
    struct Case {
        const char* width;
        const char* height;
        const char* named; // what the message must name
    };
    const Case cases[] = {
        {"0", "600", "\"width\" is \"0\""},
        {"800", "-1", "\"height\" is \"-1\""},
    };
    for (const Case& c : cases) {
        nameTheGame();
        // A refused size clears the running flag, so it is set again before each case; otherwise
        // the second case would pass or fail on what the first one left.
        Application::running = true;
        kv::test::DebugCapture debug;
        app->runCommands(Manifest().command("gamewindow", {{"width", c.width}, {"height", c.height}}).root());
        debug.end();
        EXPECT_FALSE(Application::running) << c.width << " x " << c.height;
        EXPECT_EQ(GameWindow::instance, nullptr) << c.width << " x " << c.height;
        EXPECT_TRUE(debug.said({"properties/application.xml", c.named})) << debug.text();
        app->shutdown();
    }
}

TEST_F(ApplicationTest, SecondInstanceStopsTheStart)
{
    nameTheGame();
    // Plays the game that is already running by holding the lock under the same name as GAME_NAME.
    kv::host::InstanceLock other;
    ASSERT_EQ(other.acquire("Kavrin Test"), kv::host::InstanceLock::Result::Acquired);
    kv::test::DebugCapture debug;
    app->runCommands(Manifest().command("checkinstance").command("test.record", {{"tag", "after"}}).root());
    debug.end();
    EXPECT_FALSE(Application::running);
    // The check cleared the running flag, so the recording command after it did not run.
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(debug.text(), "Kavrin Test is already running for this user: its window is brought forward; this start ends.\n")
        << "the second start says why it ends";
    EXPECT_TRUE(other.takeRaiseRequest()); // the running game was asked to come forward
    // With the lock free again, the same command has to succeed, and the application then holds
    // the lock itself until it shuts down.
    other.release();

    Application::running = true;
    app->runCommands(Manifest().command("checkinstance").root());
    EXPECT_TRUE(Application::running);
    EXPECT_TRUE(Application::instanceMutex.held());
    app->shutdown();
}

TEST_F(ApplicationTest, SecondStartRestoresTheRunningWindow)
{
    nameTheGame();
    kv::host::ManualClock clock;
    kv::host::ScopedTimeSource scope(&clock);
    g_task = new CountingTask();
    ApplicationServices::registerTask(TaskSlot::Render, &makeCountingTask);
    // Quits in the first frame, so the loop below ends after exactly one frame if the window has
    // been restored.
    g_task->onFrame = [](int) { Application::requestQuit(); };
    app->runCommands(Manifest()
                         .command("checkinstance")
                         .command("gamewindow", {{"width", "800"}, {"height", "600"}})
                         .command("taskmanager")
                         .root());
    ASSERT_TRUE(Application::running);
    kv::host::Event minimise;
    minimise.type = kv::host::EventType::Minimised;
    // The event is only queued here; the main loop takes it up later, by which time the second
    // start's request is waiting as well.
    static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow().pushEvent(minimise);

    // A second start (another process) finds the lock held and asks the game to come forward.
    const pid_t child = fork();
    if (child == 0) {
        kv::host::InstanceLock lock;
        const bool held = lock.acquire("Kavrin Test") == kv::host::InstanceLock::Result::HeldElsewhere;
        // The child leaves through _exit so that it neither returns into the test runner nor runs
        // the parent's cleanup. Its exit code is 0 only if the lock was held and the request went
        // through.
        _exit(held && kv::host::InstanceLock::requestRaise("Kavrin Test") ? 0 : 1);
    }
    int status = -1;
    // Waiting here ensures that the request has been made before the main loop starts.
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    app->mainLoop();
    EXPECT_EQ(g_task->frames, 1);
    EXPECT_TRUE(clock.sleeps.empty() || clock.sleeps[0] != 40); // no minimised pass: restored at once
    app->shutdown();
}

TEST_F(ApplicationTest, RequestQuitWithoutWindowClearsTheFlag)
{
    // No command has run, so there is no window to take part and the flag has to be cleared
    // directly.
    Application::requestQuit();
    EXPECT_FALSE(Application::running);
}

// A clock whose 40 ms sleeps (the minimised loop) restore the window.
struct RestoringClock : kv::host::ManualClock {
    void sleep(uint32_t ms) override
    {
        ManualClock::sleep(ms);
        // The frames of that test sleep 20 ms, so 40 marks a minimised pass without doubt.
        if (ms == 40) {
            kv::host::Event restore;
            restore.type = kv::host::EventType::Restored;
            static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow().pushEvent(restore);
        }
    }
};

TEST_F(ApplicationTest, MainLoopIsDrivenByClockAndInjectedEvents)
{
    nameTheGame();
    RestoringClock clock;
    kv::host::ScopedTimeSource scope(&clock);
    g_task = new CountingTask();
    ApplicationServices::registerTask(TaskSlot::Render, &makeCountingTask);
    // Frame 2 minimises the window and the next pass sleeps 40 ms, during which the clock restores
    // it. Frame 3 then follows without a sleep of its own, and frame 4 asks to quit, which ends
    // the loop.
    g_task->onFrame = [](int frame) {
        auto* window = static_cast<GameWindowWin32*>(GameWindow::instance);
        kv::host::Event e;
        if (frame == 2) {
            e.type = kv::host::EventType::Minimised;
            window->hostWindow().pushEvent(e);
        } else if (frame == 4) {
            Application::requestQuit();
        }
    };

    app->runCommands(Manifest()
                         .command("gamewindow", {{"width", "800"}, {"height", "600"}})
                         .command("taskmanager", {{"max_fps", "50"}})
                         .command("appstartcursor")
                         .root());
    ASSERT_TRUE(Application::running);
    ASSERT_NE(GameWindow::instance, nullptr);
    EXPECT_FALSE(GameWindow::instance->isFullScreenAllowed());
    EXPECT_FALSE(app->startupCursor.isActive());
    // Sets the manager's time to the clock's present reading, so that the first frame is measured
    // from the start of the loop and receives a full 20 ms.
    TaskManager::instance->now = clock.peek();

    // The renderer releases its GL objects after the window left, in a live context.
    const ServiceFunction savedRenderer = ApplicationServices::shutdownFunction(ShutdownSlot::Renderer);
    ApplicationServices::registerShutdown(ShutdownSlot::Renderer, [] {
        EXPECT_EQ(GameWindow::instance, nullptr);
        ASSERT_NE(kv::host::Window::primary(), nullptr);
        EXPECT_NE(kv::host::Window::primary()->glContext(), nullptr);
        g_log.push_back("renderer");
    });

    app->mainLoop();
    EXPECT_FALSE(Application::running);
    EXPECT_EQ(g_task->frames, 4);
    // Frames sleep out their 20 ms period; the minimised pass sleeps 40 ms and runs no
    // frame, so the frame after it is already due and receives the 40 ms.
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{20, 20, 40, 20}));
    EXPECT_EQ(g_log, (std::vector<std::string>{"frame:20", "frame:20", "frame:40", "frame:20"}));
    app->shutdown();
    ApplicationServices::registerShutdown(ShutdownSlot::Renderer, savedRenderer);
    // The hook must have run during shutdown, and the host window it still saw must be gone by the
    // time shutdown() returns.
    EXPECT_EQ(g_log.back(), "renderer");
    EXPECT_EQ(kv::host::Window::primary(), nullptr);
    EXPECT_EQ(BasicProperties::instance, nullptr);
}

} // namespace
