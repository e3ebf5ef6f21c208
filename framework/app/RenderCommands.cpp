// The renderer's and the image manager's place in the application: their manifest
// commands (with the hardware check's), the image manager's frame task and their release at shutdown. Kept
// here because the application sits above the renderer.
#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/platform/HardwareCheck.h"
#include "framework/render/Renderer.h"
#include "framework/render/ImageManager.h"

namespace QZ2 {

namespace {

void startRenderer(Application& app, const PropertyNode& entry)
{
    if (!runRendererCommand(entry, app.fullScreen, app.manifestPath))
        Application::fail("the renderer could not start");
}

// The check has shown its message when it fails.
void hardwareCheck(Application&, const PropertyNode&)
{
    if (!Platform::checkHardware())
        Application::fail("the hardware check failed");
}

// The check's video start and hidden window with its GL context, made on the main
// thread at the data manager's turn while the data files are parsed on their
// worker; the check itself, its messages included, stays at its own turn.
void prepareHardwareCheck(Application&, const PropertyNode&) { Platform::prepareHardwareCheck(); }

void startImageManager(Application&, const PropertyNode&)
{
    ImageManager::createInstance();
}

iTask* imageManagerTask()
{
    return ImageManager::instance;
}

const ApplicationCommandRegistration rendererCommand("renderer", &startRenderer);
const ApplicationCommandRegistration hardwareCheckCommand("hardwarecheck", &hardwareCheck);
const ApplicationPrefetchRegistration hardwareCheckAhead("hardwarecheck", {&prepareHardwareCheck,
                                                                          &Platform::dropPreparedHardwareCheck,
                                                                          "datamanager", true});
const ApplicationCommandRegistration imageManagerCommand("imagemanager", &startImageManager);
const ApplicationTaskRegistration imageManagerTaskSlot(TaskSlot::ImageManager, &imageManagerTask);
const ApplicationShutdownRegistration imageManagerShutdown(ShutdownSlot::ImageManager, &ImageManager::destroyInstance);
const ApplicationShutdownRegistration rendererShutdown(ShutdownSlot::Renderer, &destroyRenderer);

} // namespace

} // namespace QZ2
