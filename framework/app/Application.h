#pragma once
// The spine of the running program. The process entry creates one application
// (the game's subclass), calls run() and releases it when run returns.
//
// run() finds the data folder, executes the manifest's "commands" in order (each
// command creates or configures a service; see ApplicationServices.h for how a
// service plugs its command, frame task, saving and release in), runs the main
// loop while the running flag is set, saves state and releases the services in a
// fixed order. The main loop handles one window event per pass and runs a frame
// only when none waits; while minimised it sleeps 40 ms instead.
//
// The clock, the sleep and the window's events come from the host layer, so a test
// drives the whole loop with a ManualClock and pushed events. Main thread only.
#include <string>
#include <vector>

#include "framework/app/ApplicationServices.h"
#include "framework/core/BaseObject.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/TypeRecords.h"
#include "framework/platform/MouseCursorCounter.h"
#include "framework/platform/RunningFlag.h"
#include "host/InstanceLock.h"

namespace QZ2 {

class GameSettings;

class Application : public BaseObject, public iInstance<Application> {
    QZ2_OBJECT(types::Application)
public:
    explicit Application(std::string manifestPath);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual void run();
    // Finds the data folder that holds the manifest and makes it the current directory.
    virtual void initialize();
    virtual void runCommands();
    // Runs the command the entry names; unknown names do nothing.
    virtual void executeCommand(const PropertyNode& entry);
    virtual void onStart() {}
    virtual void mainLoop();
    virtual void createScenes() {}
    virtual GameSettings* createGameSettings() { return nullptr; }
    // Adds the services' frame tasks in their fixed order, each made active.
    virtual void createTasks();
    virtual void registerCheats() {}
    // Saves the high scores, then the players.
    virtual void saveState();
    // Releases the services that exist, in the fixed order; safe to repeat.
    virtual void shutdown();
    // False when the entry has an "onlyeditor" value other than empty or "false".
    virtual bool isEntryEnabled(const AbstractProperty* entry);

    // Runs the "commands" of an already loaded manifest (stops when the running flag clears).
    void runCommands(const PropertyNode& manifest);
    // True when another instance of the game runs (it holds the instance lock).
    bool checkSingleInstance();
    // Ends the run: through the window's bus (kind 1026) when a window exists, else directly.
    static void requestQuit();

    // Ends the start with an error that says what failed and where: writes "Error: "
    // and the text to the debug output, clears the running flag and marks the run
    // failed.
    static void fail(const std::string& what);

    // Data-key flag: true unless the text is empty or exactly "false".
    static bool parseFlag(const std::string& text);

    std::string manifestPath;
    MouseCursorCounter startupCursor{MouseCursorCounter::AppStarting, true};
    std::string workingFolder;
    void* parentWindow = nullptr;
    bool fullScreen = true;
    Platform::FindMemoryLeaks findMemoryLeaks;
    // Where initialize looks for the manifest; filled on first use (the executable's
    // folder, "../data", "../../data") unless set before.
    std::vector<std::string> dataFolderCandidates;

    static inline bool& running = RunningFlag::running;
    // Set by fail(); the process entry turns it into a failure exit status.
    static inline bool failed = false;
    static inline kv::host::InstanceLock instanceMutex;
};

} // namespace QZ2
