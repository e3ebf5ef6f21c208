#include "framework/app/Application.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "framework/app/ApplicationServices.h"
#include "framework/app/DataFaultScreen.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/DataFaults.h"
#include "framework/files/PropertyStore.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/Files.h"
#include "framework/platform/GameWindow.h"
#include "framework/platform/TaskManager.h"
#include "framework/platform/SystemTime.h"
#include "host/Clock.h"
#include "host/System.h"
#include "host/StartupTrace.h"


namespace QZ2 {

namespace {

bool canLoadManifest(const std::string& path)
{
    // No archive exists yet: the manifest is a loose file.
    PropertyStore store;
    store.setMode(FILEMODE_DEFAULT);
    return store.canLoad(path);
}

// The lock's trouble, told to the player once as a sentence of its own.
void tellLockFault(const std::string& lockPath, std::string what)
{
    if (!what.empty())
        what.front() = char(std::toupper(static_cast<unsigned char>(what.front())));
    Platform::reportFault("lock " + lockPath, "Warning: " + what + ".", "The game's lock");
}

} // namespace

Application::Application(std::string manifestPath_) : manifestPath(std::move(manifestPath_))
{
    instance = this;
    // The process's creation, the loading of its libraries and their set-up.
    kv::host::traceTimeSinceStart("program-loading");
    // Before the data is read: the heap's blocks then come in large pages.
    kv::host::keepFreedMemoryInProcess();
    std::srand(timeGetTime());
}

Application::~Application()
{
    Platform::setEnding(true);
    saveState();
    Application::shutdown();
    instanceMutex.release();
    startupCursor.setActive(false);
    if (instance == this)
        instance = nullptr;
}

void Application::run()
{
    failed = false;
    Platform::setEnding(false);
    Platform::forgetFaults();
    DataFaults::clear();
    DataFaultScreen::reset();
    // A game with a board for notices tells its warnings in its window, those of the
    // start too; what it could not show by the end goes to the system's box.
    Platform::setNoticesInWindow(ApplicationServices::taskFunction(TaskSlot::Notices) != nullptr);
    initialize();
    runCommands();
    // A data file the start could not do without: told in the window when there is
    // one (the main loop then runs until the notice is confirmed), else by the box.
    DataFaultScreen::showIfNeeded();
    const bool played = running;
    if (played) {
        onStart();
        mainLoop();
    }
    Platform::setNoticesInWindow(false);
    Platform::showWaitingNoticesInSystemBox();
    if (played) {
        Platform::setEnding(true);
        saveState();
    }
    shutdown();
}

void Application::initialize()
{
    if (dataFolderCandidates.empty())
        dataFolderCandidates = {getExecutableFolder(), "../data", "../../data"};
    std::string unreadable;
    for (const std::string& candidate : dataFolderCandidates) {
        workingFolder = candidate;
        // A failed change keeps the current folder; the relative candidates then
        // still reach the parent's and the grandparent's data folder.
        if (::chdir(candidate.c_str()) != 0) {
        }
        if (canLoadManifest(manifestPath)) {
            Platform::debugLog("", "Selected working directory: " + candidate + "\n");
            return;
        }
        std::error_code error;
        if (unreadable.empty() && std::filesystem::exists(manifestPath, error))
            unreadable = getCurrentFolder() + "/" + manifestPath;
    }
    // A manifest that is there but cannot be read is not reported as missing; the
    // store has logged why it could not be read.
    if (!unreadable.empty())
        fail("the application manifest file " + unreadable + " could not be read");
    else
        fail("Couldn't find application manifest file " + manifestPath);
    DataFaults::report(manifestPath, unreadable.empty() ? "missing" : "damaged",
                       DataFaults::Need::Essential);
}

void Application::fail(const std::string& what)
{
    Platform::debugLog("", "Error: " + what + "\n");
    running = false;
    failed = true;
}

void Application::runCommands()
{
    PropertyStore manifest(manifestPath);
    manifest.setMode(FILEMODE_DEFAULT);
    manifest.loadAll();
    runCommands(manifest);
}

void Application::runCommands(const PropertyNode& manifest)
{
    const PropertyVector* commands = manifest.getVector("commands");
    const auto entryAt = [commands](int i) {
        const AbstractProperty* item = commands->getItem(i);
        return item ? item->nodeOrEmpty() : &emptyPropertyNode();
    };
    // What later commands will read can be read while earlier ones wait (the
    // window and its GL context leave the processor mostly idle).
    struct Pending {
        int command;
        const PropertyNode* entry;
        CommandPrefetch prefetch;
    };
    std::vector<Pending> pending;
    for (int i = 0; i < commands->count(); ++i) {
        const PropertyNode* entry = entryAt(i);
        const CommandPrefetch prefetch = ApplicationServices::findPrefetch(entry->getString("name"));
        if (prefetch.start && isEntryEnabled(entry))
            pending.push_back({i, entry, prefetch});
    }
    std::vector<ServiceFunction> stops;
    // `name` null: the commands begin. Work on threads of its own first, so that
    // it runs beside the work done on this thread.
    const auto startPrefetches = [&](int at, const char* name) {
        for (const bool onThisThread : {false, true}) {
            for (Pending& work : pending) {
                const char* startAt = work.prefetch.startAt;
                const bool turn = name && startAt ? std::string_view(name) == startAt : name == startAt;
                if (work.prefetch.start && turn && at < work.command && work.prefetch.onCallingThread == onThisThread) {
                    work.prefetch.start(*this, *work.entry);
                    stops.push_back(work.prefetch.stop);
                    work.prefetch.start = nullptr;
                }
            }
        }
    };
    startPrefetches(-1, nullptr);
    for (int i = 0; i < commands->count(); ++i) {
        const PropertyNode* entry = entryAt(i);
        if (!isEntryEnabled(entry))
            continue;
        startPrefetches(i, entry->getString("name").c_str());
        {
            const kv::host::StartupStep step(entry->getString("name"));
            executeCommand(*entry);
        }
        if (!running)
            break;
    }
    for (const ServiceFunction stop : stops)
        if (stop)
            stop();
}

void Application::executeCommand(const PropertyNode& entry)
{
    if (const CommandFunction function = ApplicationServices::findCommand(entry.getString("name")))
        function(*this, entry);
}

bool Application::parseFlag(const std::string& text) { return !text.empty() && text != "false"; }

bool Application::isEntryEnabled(const AbstractProperty* entry)
{
    const auto* node = entry && entry->kind() == PropertyKind::Node ? static_cast<const PropertyNode*>(entry) : nullptr;
    if (!node)
        return true;
    return !parseFlag(node->getString("onlyeditor"));
}

void Application::mainLoop()
{
    while (running) {
        GameWindow* window = GameWindow::instance;
        if (window && window->dispatchPendingEvent())
            continue;
        if (window && instanceMutex.takeRaiseRequest())
            window->bringToFront();
        if (window && window->minimised) {
            kv::host::sleepMilliseconds(40);
            continue;
        }
        TaskManager* tasks = TaskManager::instance;
        if (!tasks) {
            // Without a task manager no frame could ever run: end instead of spinning.
            fail("the manifest " + manifestPath + " created no task manager");
            break;
        }
        // A data file found damaged during the last frame: its notice takes the screen.
        DataFaultScreen::showIfNeeded();
        tasks->stampTime();
        tasks->runFrame();
    }
}

void Application::createTasks()
{
    TaskManager* manager = TaskManager::instance;
    if (!manager)
        return;
    for (int slot = 0; slot < int(TaskSlot::Count); ++slot) {
        const TaskFunction make = ApplicationServices::taskFunction(TaskSlot(slot));
        if (!make)
            continue;
        if (iTask* task = make()) {
            manager->addTask(task);
            task->active = true;
        }
    }
}

void Application::saveState()
{
    for (int slot = 0; slot < int(SaveSlot::Count); ++slot) {
        if (const ServiceFunction save = ApplicationServices::saveFunction(SaveSlot(slot)))
            save();
    }
}

void Application::shutdown()
{
    for (int slot = 0; slot < int(ShutdownSlot::Count); ++slot) {
        if (const ServiceFunction release = ApplicationServices::shutdownFunction(ShutdownSlot(slot)))
            release();
    }
}

bool Application::checkSingleInstance()
{
    using Result = kv::host::InstanceLock::Result;
    if (instanceMutex.held())
        return false; // this process is the running game
    const std::string& name = BasicProperties::getGameName();
    const std::string lockName = name.empty() ? "game" : name;
    switch (instanceMutex.acquire(lockName)) {
    case Result::Acquired:
        // The guard still works: nothing the player must know or do.
        if (!instanceMutex.warning().empty())
            Platform::debugLog("", "Warning: " + instanceMutex.warning() + ".\n");
        return false;
    case Result::HeldElsewhere: {
        // The running game brings its own window forward; nothing system-wide is changed.
        const bool told = kv::host::InstanceLock::requestRaise(lockName);
        Platform::debugLog("", (name.empty() ? std::string("The game") : name) +
                                   " is already running for this user" +
                                   (told ? ": its window is brought forward" : "") + "; this start ends.\n");
        return true;
    }
    case Result::Failed: break;
    }
    // Without a usable lock folder the guard cannot work; the game runs unguarded.
    tellLockFault(instanceMutex.path().string(), instanceMutex.error() + "; a second copy of the game is not kept from starting");
    return false;
}

void Application::requestQuit()
{
    if (GameWindow* window = GameWindow::instance)
        window->messageHandler.send(Message(nullptr, MessageType::QuitRequest));
    else
        running = false;
}

} // namespace QZ2
