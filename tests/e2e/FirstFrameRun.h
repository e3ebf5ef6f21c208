#pragma once
// Runs the real game from the build's data folder with a task of the test's own in
// the render slot (it inspects the running game, then asks the game to quit), and
// leaves the process as it found it: the render slot, the working folder and the
// application's running flag.
#include <filesystem>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/SmartPtr.h"
#include "framework/platform/iTask.h"

namespace kv::test {

// The build folder: the test program lives in its "tests" folder.
inline std::filesystem::path buildRoot()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

template <class Inspector>
void runGameWithFirstFrameTask()
{
    namespace fs = std::filesystem;
    const fs::path bin = buildRoot() / "bin";
    const fs::path previous = fs::current_path();
    const QZ2::TaskFunction saved = QZ2::ApplicationServices::taskFunction(QZ2::TaskSlot::Render);
    static QZ2::SmartPtr<Inspector> inspector;
    inspector = new Inspector();
    QZ2::ApplicationServices::registerTask(QZ2::TaskSlot::Render,
                                           [] { return static_cast<QZ2::iTask*>(inspector.get()); });
    QZ2::Application::running = true;
    {
        QZ2::SmartPtr<QZ2::Application> app = new QZ2::Application("properties/application.xml");
        app->dataFolderCandidates = {bin.string(), "../data", "../../data"};
        app->run();
    }
    QZ2::ApplicationServices::registerTask(QZ2::TaskSlot::Render, saved);
    inspector.reset();
    fs::current_path(previous);
    QZ2::Application::running = true;
}

} // namespace kv::test
