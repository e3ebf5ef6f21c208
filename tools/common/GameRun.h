#pragma once
// Runs the game itself, as its program does, for the tools and checks that drive it
// from inside (the screen tour, the day bot, the shell journey): the game's
// application from a built data folder on the caller's manual clock, with the caller's
// task in the render slot. That task wraps the game's own render task, which
// makeGameRenderTask makes during the run. Afterwards the render slot and the working
// folder are as before. Main thread only.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/SmartPtr.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"
#include "framework/platform/iTask.h"
#include "game/level/SceneGame.h"
#include "game/shell/KavrinMain.h"
#include "host/Clock.h"

namespace kvtools {

namespace detail {
inline QZ2::TaskFunction gameRender = nullptr;
} // namespace detail

// The game's own render task, made fresh; null outside runGame.
inline QZ2::iTask* makeGameRenderTask() { return detail::gameRender ? detail::gameRender() : nullptr; }

// The data folder beside a tool's or test's own folder in the build ("<build>/data").
inline std::filesystem::path builtDataFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "data";
}

// Runs the game until it quits; the first of `dataFolders` that holds the data set is used.
inline void runGame(kv::host::ManualClock& clock, std::vector<std::string> dataFolders, QZ2::TaskFunction makeTask)
{
    const std::filesystem::path previousFolder = std::filesystem::current_path();
    kv::host::ScopedTimeSource timeSource(&clock);
    detail::gameRender = QZ2::ApplicationServices::taskFunction(QZ2::TaskSlot::Render);
    QZ2::Application::running = true;
    {
        QZ2::SmartPtr<KavrinMain> app = createApplication();
        app->release(); // the SmartPtr holds it now
        QZ2::ApplicationServices::registerTask(QZ2::TaskSlot::Render, makeTask);
        app->dataFolderCandidates = std::move(dataFolders);
        app->run();
        QZ2::Application::instance = nullptr;
    }
    QZ2::ApplicationServices::registerTask(QZ2::TaskSlot::Render, std::exchange(detail::gameRender, nullptr));
    std::filesystem::current_path(previousFolder);
}

// The scene on screen, or nothing while a transition runs between two.
inline QZ2::Scene* liveScene()
{
    QZ2::SceneManager* scenes = QZ2::SceneManager::instance;
    QZ2::Scene* scene = scenes ? scenes->currentScene.get() : nullptr;
    return scene && !scene->isKindOf(QZ2::types::SceneTransition) ? scene : nullptr;
}

// Whether the scene on screen is the manager's own scene of that name.
inline bool sceneIs(const std::string& name)
{
    QZ2::Scene* scene = liveScene();
    return scene && scene->name == name && QZ2::SceneManager::instance->getScene(name) == scene;
}

// Lets go of the day before once the next one shows: marked obsolete and taken off
// the manager's list (when it is still the scene of its name there).
inline void letGoOfScene(QZ2::SmartPtr<QZ2::Scene>& previous, QZ2::Scene* shown)
{
    if (previous && previous.get() != shown) {
        const std::string name = previous->name;
        previous->setObsolete(true);
        if (QZ2::SceneManager::instance->getScene(name) == previous.get())
            QZ2::SceneManager::instance->eraseScene(name);
    }
    previous = nullptr;
}

// The scene on screen when it is a day's level scene, else null.
inline SceneGame* liveLevel()
{
    QZ2::Scene* scene = liveScene();
    return scene && scene->isKindOf(kv::types::SceneGame) ? static_cast<SceneGame*>(scene) : nullptr;
}

} // namespace kvtools
