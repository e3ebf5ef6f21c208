// The manifest commands of the services that the application itself starts: the
// start-up cursor and the instance guard, the constants, the archive and the log,
// the trees, the game window and the task manager, plus the names that do nothing.
// Each other service registers its own command next to its class.
#include <string>
#include <string_view>
#include <vector>
#include <utility>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/BasicProperties.h"
#include "framework/files/DataManager.h"
#include "framework/files/DataPrefetch.h"
#include "framework/core/PropertyReads.h"
#include "framework/core/PropertyVector.h"
#include "framework/core/Rand.h"
#include "framework/core/StringUtils.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/Log.h"
#include "framework/platform/Message.h"
#include "framework/platform/iMessageListener.h"
#include "framework/platform/TaskmanagerTimed.h"
#include "framework/files/FileArchive.h"
#include "framework/scene/GameTree.h"
#include "framework/scene/Modifier.h"
#include "framework/platform/SystemTime.h"

namespace QZ2 {

namespace {

// A whole number from `low` up; a value that is no such number ("sixty", "6o",
// "0") is refused by name and gives `fallback`, as an absent key does.
int numberKey(const Application& app, const PropertyNode& entry, const char* key, int low, int fallback)
{
    int value = fallback;
    readWholeNumber(entry, key, low, value, [&](const std::string& text) {
        Platform::debugLog("", "Warning: " + app.manifestPath + ": the command \"" + entry.getString("name") +
                                   "\" has " + key + "=\"" + text + "\", which is no whole number from " +
                                   intToString(low) + "; " + intToString(fallback) + " is used.\n");
    });
    return value;
}

int wordIndex(const std::string& word, std::initializer_list<std::string_view> words, int fallback)
{
    int index = 0;
    for (std::string_view w : words) {
        if (word == w)
            return index;
        ++index;
    }
    return fallback;
}

void nothing(Application&, const PropertyNode&) {}

void appStartCursor(Application& app, const PropertyNode&) { app.startupCursor.setActive(false); }

void checkInstance(Application& app, const PropertyNode&)
{
    if (app.checkSingleInstance())
        Application::running = false;
}

void basicProperties(Application&, const PropertyNode&) { createInstance<BasicProperties>(); }

void randomNumbers(Application&, const PropertyNode&)
{
    // The system's clock: the time since our own start would give nearly the same
    // seed, and so the same game, every run.
    auto* generator = new Random(timeGetTime(), 0);
    Random::instance = generator;
    generator->addRef();
}

void gameTree(Application&, const PropertyNode&) { createInstance<GameTree>(); }

void animTree(Application&, const PropertyNode&) { createInstance<AnimTree>(); }

void createScenes(Application& app, const PropertyNode&) { app.createScenes(); }

// The index of the entry's word for `key`; a word the command does not know is
// refused by name and gives `fallback`, as an absent key does.
int wordKey(const Application& app, const PropertyNode& entry, const char* key,
            std::initializer_list<std::string_view> words, int fallback)
{
    if (!entry.hasProperty(key))
        return fallback;
    const std::string word = entry.getString(key);
    const int index = wordIndex(word, words, -1);
    if (index >= 0)
        return index;
    Platform::debugLog("", "Warning: " + app.manifestPath + ": the command \"" + entry.getString("name") + "\" has " +
                               key + "=\"" + word + "\", a word it does not know; its default is used.\n");
    return fallback;
}

void startLog(Application& app, const PropertyNode& entry)
{
    const int priority = wordKey(app, entry, "priority", {"info", "warning", "error", "critical"}, 0);
    const int output = wordKey(app, entry, "output", {"screen", "file", "all"}, 2);
    Log::getInstance(output + 1, priority, entry.getString("name"));
}

void fileArchive(Application& app, const PropertyNode& entry)
{
    // "" asks for the default mode; an unknown word gives loose files, as no "type" does.
    const FileMode mode = wordKey(app, entry, "type", {"", "file", "zip", "encryptfile", "encryptzip"}, FILEMODE_FILE);
    FileArchive::createInstance(entry.getString("file"), mode);
}

// The data files the command names, in order.
std::vector<std::string> dataFiles(Application& app, const PropertyNode& entry)
{
    std::vector<std::string> names;
    for (const auto& item : entry.getVector("files")->items())
        if (app.isEntryEnabled(item.get()))
            names.push_back(item->nodeOrEmpty()->getString("file"));
    return names;
}

void dataManager(Application& app, const PropertyNode& entry)
{
    DataManager* manager = DataManager::createInstance();
    for (const std::string& name : dataFiles(app, entry))
        manager->addFileName(name);
    manager->reload();
}

// The files are parsed while the commands before the data manager run and the
// window is made (the hardware check's window is made at the data manager's turn).
void readDataAhead(Application& app, const PropertyNode& entry) { DataPrefetch::start(dataFiles(app, entry)); }

void gameWindow(Application& app, const PropertyNode& entry)
{
    int width = 0;
    int height = 0;
    if (!readScreenSide(entry, "width", app.manifestPath, width) ||
        !readScreenSide(entry, "height", app.manifestPath, height)) {
        Application::fail("the game window could not be opened");
        return;
    }
    const int icon = numberKey(app, entry, "icon", 0, 0);

    const bool available = Platform::isDisplayModeAvailable(width, height);
    int screenWidth = 0;
    int screenHeight = 0;
    const bool fits = Platform::getScreenSize(screenWidth, screenHeight) && screenWidth > width &&
                      screenHeight > height;
    app.fullScreen = available;
    if (available && fits) {
        const WindowSettingsHooks& hooks = ApplicationServices::windowSettingsHooks();
        bool stored = true;
        if (hooks.storedFullScreen && hooks.storedFullScreen(stored))
            app.fullScreen = stored;
        else if (entry.hasProperty("fullscreen"))
            app.fullScreen = Application::parseFlag(entry.getString("fullscreen"));
    }

    if (!BasicProperties::instance || !BasicProperties::instance->hasString("GAME_NAME")) {
        Application::fail("the game window has no title: no GAME_NAME in the constants (are the data manager's "
                          "files missing or unreadable?)");
        return;
    }
    GameWindowWin32* window = GameWindowWin32::createInstance(BasicProperties::getGameName(), width, height,
                                                              available && fits, icon, app.parentWindow);
    if (!window->hasWindow()) {
        // Nothing can be shown or drawn without the window.
        Application::fail("the game window could not be opened: " + window->hostWindow().error());
        return;
    }
    const WindowSettingsHooks& hooks = ApplicationServices::windowSettingsHooks();
    iMessageListener* settings = hooks.listener ? hooks.listener() : nullptr;
    if (!settings)
        return;
    window->messageHandler.addListener(settings);
    // The stored choice follows the mode the game starts in: a full screen the
    // display does not offer is not kept claimed while the game runs in a window.
    bool stored = app.fullScreen;
    if (hooks.storedFullScreen && hooks.storedFullScreen(stored) && stored != app.fullScreen) {
        Message started(new BoolMessageData(app.fullScreen), MessageType::FullScreenChanged);
        settings->handleMessage(&started);
    }
}

void taskManager(Application& app, const PropertyNode& entry)
{
    TaskmanagerTimed* manager = TaskmanagerTimed::createInstance();
    manager->period = TaskmanagerTimed::periodForFps(numberKey(app, entry, "max_fps", 1, 60));
    app.createTasks();
}

// The window leaves at its place in the order (hidden, no longer the game window),
// but its GL context lives until the renderer has released its GL objects.
GameWindow* g_closingWindow = nullptr;

void releaseGameWindow()
{
    if (GameWindow* window = GameWindow::instance) {
        GameWindow::instance = nullptr;
        window->hide();
        if (g_closingWindow) {
            g_closingWindow->destroyWindow();
            g_closingWindow->release();
        }
        g_closingWindow = window;
    }
}

void closeGameWindow()
{
    if (GameWindow* window = std::exchange(g_closingWindow, nullptr)) {
        window->destroyWindow();
        window->release();
    }
}

const ApplicationCommandRegistration kCommands[] = {
    {"appstartcursor", &appStartCursor},
    {"checkinstance", &checkInstance},
    {"basicproperties", &basicProperties},
    {"random", &randomNumbers},
    {"gametree", &gameTree},
    {"animtree", &animTree},
    {"createscenes", &createScenes},
    {"log", &startLog},
    {"filearchive", &fileArchive},
    {"datamanager", &dataManager},
    {"gamewindow", &gameWindow},
    {"taskmanager", &taskManager},
    {"datagather", &nothing},
    {"debugmenu", &nothing},
    {"componentmover", &nothing},
    {"betafilearchive", &nothing},
    {"classproperties", &nothing},
};

const ApplicationPrefetchRegistration kDataAhead("datamanager", {&readDataAhead, &DataPrefetch::stop, nullptr});

const ApplicationShutdownRegistration kReleases[] = {
    {ShutdownSlot::DataManager, &DataManager::destroyInstance},
    {ShutdownSlot::GameWindow, &releaseGameWindow},
    {ShutdownSlot::BasicProperties, &releaseInstance<BasicProperties>},
    {ShutdownSlot::FileArchive, &FileArchive::destroyInstance},
    {ShutdownSlot::AnimTree, &releaseInstance<AnimTree>},
    {ShutdownSlot::GameTree, &releaseInstance<GameTree>},
    {ShutdownSlot::Random, &releaseInstance<Random>},
    {ShutdownSlot::TaskManager, &releaseInstance<TaskManager>},
    {ShutdownSlot::CloseWindow, &closeGameWindow},
};

} // namespace

} // namespace QZ2
