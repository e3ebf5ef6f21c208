#pragma once
// The table through which each service plugs itself into the application's
// start-up, frame and shutdown, from its own source file:
//
//   - a manifest command:   static const ApplicationCommandRegistration r("soundmanager", &startSoundManager);
//   - its frame task:       static const ApplicationTaskRegistration t(TaskSlot::SoundManager, &soundManagerTask);
//   - its release:          static const ApplicationShutdownRegistration s(ShutdownSlot::SoundManager,
//                                                                            &releaseInstance<SoundManager>);
//   - saving at the end:    static const ApplicationSaveRegistration v(SaveSlot::Players, &savePlayers);
//   - reading ahead:        static const ApplicationPrefetchRegistration p("resourcemanager",
//                                                                              {&start, &stop, "datamanager"});
//
// The slots fix the order in which tasks run, state is saved and services are
// released, whoever registers first. Registrations happen at static
// initialisation (executables link our libraries whole, so nothing needs to name
// them); reading happens on the main thread afterwards. Task, save and release
// functions do nothing when their service does not exist.
#include <string>

#include "framework/core/PropertyNode.h"

namespace QZ2 {

class Application;
class iTask;
class iMessageListener;

// Runs one manifest command; `entry` is the command's node (its keys are its children).
using CommandFunction = void (*)(Application& app, const PropertyNode& entry);
// The service's frame task, or null when the service does not exist.
using TaskFunction = iTask* (*)();
using ServiceFunction = void (*)();

// Frame order: input, scene switching, idle render targets, music fades, tick, purge, draw.
// Notices: the game's showing of the message boxes the system could not open.
enum class TaskSlot : int { InputHandler, SceneManager, Notices, ImageManager, SoundManager, TickUpdate, Purge, Render, Count };

// Release order at shutdown. The game window is released at its place but its
// window (and GL context) closes last, after the renderer has released its GL objects.
enum class ShutdownSlot : int {
    CheatManager, InputHandler, PlayerManager, HighScoreManager, SettingsManager, SceneManager, DataManager,
    GameWindow, ResourceManager, BasicProperties, FileArchive, AnimTree, GameTree, Random, SoundManager,
    ImageManager, TaskManager, Tooltip, Renderer, CloseWindow, Count
};

// Work a command's service may begin on a thread of its own before the command's
// turn (files it will read, pictures it will decode), so that it fills the
// start-up's waits. `start` gets the command's entry and runs when the turn of
// the command `startAt` comes (before it runs; null: when the commands begin),
// if that is before the service's own; `stop` ends the work (joins its thread)
// once the commands have run, however they ended, and may be called earlier by
// the service itself. Nothing read ahead may be seen before the command uses it.
// Work that `start` does on the calling (main) thread itself, `onCallingThread`,
// starts after the other work of its turn, so that their threads run beside it.
struct CommandPrefetch {
    CommandFunction start = nullptr;
    ServiceFunction stop = nullptr;
    const char* startAt = nullptr;
    bool onCallingThread = false;
};

// Saving order after the main loop: the high scores, then the players.
enum class SaveSlot : int { HighScores, Players, Count };

// What the "gamewindow" command asks of the settings service, when one exists.
struct WindowSettingsHooks {
    // Fills the stored full-screen choice; false when there is no settings service.
    bool (*storedFullScreen)(bool& fullScreen) = nullptr;
    // The settings service's listener for the window's bus, or null.
    iMessageListener* (*listener)() = nullptr;
};

namespace ApplicationServices {

// A later registration of the same name or slot replaces the earlier one.
void registerCommand(const std::string& name, CommandFunction function);
[[nodiscard]] CommandFunction findCommand(const std::string& name);
void registerTask(TaskSlot slot, TaskFunction function);
[[nodiscard]] TaskFunction taskFunction(TaskSlot slot);
void registerShutdown(ShutdownSlot slot, ServiceFunction function);
[[nodiscard]] ServiceFunction shutdownFunction(ShutdownSlot slot);
void registerSave(SaveSlot slot, ServiceFunction function);
[[nodiscard]] ServiceFunction saveFunction(SaveSlot slot);
void registerPrefetch(const std::string& name, CommandPrefetch prefetch);
[[nodiscard]] CommandPrefetch findPrefetch(const std::string& name);
void setWindowSettingsHooks(const WindowSettingsHooks& hooks);
[[nodiscard]] const WindowSettingsHooks& windowSettingsHooks();

} // namespace ApplicationServices

struct ApplicationCommandRegistration {
    ApplicationCommandRegistration(const char* name, CommandFunction function)
    {
        ApplicationServices::registerCommand(name, function);
    }
};
struct ApplicationPrefetchRegistration {
    ApplicationPrefetchRegistration(const char* name, CommandPrefetch prefetch)
    {
        ApplicationServices::registerPrefetch(name, prefetch);
    }
};
struct ApplicationTaskRegistration {
    ApplicationTaskRegistration(TaskSlot slot, TaskFunction function) { ApplicationServices::registerTask(slot, function); }
};
struct ApplicationShutdownRegistration {
    ApplicationShutdownRegistration(ShutdownSlot slot, ServiceFunction function)
    {
        ApplicationServices::registerShutdown(slot, function);
    }
};
struct ApplicationSaveRegistration {
    ApplicationSaveRegistration(SaveSlot slot, ServiceFunction function) { ApplicationServices::registerSave(slot, function); }
};

// The usual release step: clears the global pointer, then releases the object.
template <class T>
void releaseInstance()
{
    if (T* object = T::instance) {
        T::instance = nullptr;
        object->release();
    }
}

// The usual creation step: a new object becomes the global instance, retained once.
template <class T>
T* createInstance()
{
    T* object = new T();
    T::instance = object;
    object->addRef();
    return object;
}

} // namespace QZ2
