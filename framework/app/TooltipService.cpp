// How tooltips plug into the application: the "tooltip" manifest command makes
// the one tooltip task from its keys ("showdelay", "removedelay", a "renderer"
// child), adds it to the task manager and registers its mouse listener with the
// input handler; shutdown ends it. A game without the command has no tooltips.
#include "framework/app/ApplicationServices.h"
#include "framework/core/Platform.h"
#include "framework/gui/Tooltip.h"
#include "framework/platform/TaskManager.h"
#include "framework/scene/InputHandler.h"

namespace QZ2 {

namespace {

void tooltip(Application&, const PropertyNode& entry)
{
    Tooltip::destroyInstance();
    if (!TaskManager::instance || !InputHandler::instance) {
        Platform::debugLog(std::string(), "\"tooltip\" needs \"taskmanager\" and \"inputhandler\" before it; no tooltips.\n");
        return;
    }
    auto* tip = new Tooltip(&entry);
    Tooltip::instance = tip;
    tip->addRef();
    tip->active = true;
    TaskManager::instance->addTask(tip);
    InputHandler::instance->registerListener(tip);
}

const ApplicationCommandRegistration kCommand("tooltip", &tooltip);
const ApplicationShutdownRegistration kRelease(ShutdownSlot::Tooltip, &Tooltip::destroyInstance);

} // namespace

} // namespace QZ2
