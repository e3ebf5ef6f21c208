// How the scene graph's services plug into the application: the "inputhandler"
// command, the input, tick, purge and draw tasks of every frame, and the input
// handler's release at shutdown.
#include "framework/app/ApplicationServices.h"
#include "framework/scene/FrameTasks.h"
#include "framework/scene/GameTree.h"
#include "framework/scene/InputHandler.h"
#include "framework/scene/TaskRender.h"

namespace QZ2 {

namespace {

void inputHandler(Application&, const PropertyNode&)
{
    releaseInstance<InputHandler>();
    auto* handler = new InputHandler(GameTree::instance);
    InputHandler::instance = handler;
    handler->addRef();
}

iTask* inputTask() { return InputHandler::instance; }

// Without either tree there is nothing to tick or purge.
bool anyTree() { return GameTree::instance || AnimTree::instance; }

iTask* tickTask() { return anyTree() ? new TaskTickUpdate(GameTree::instance, AnimTree::instance) : nullptr; }

iTask* purgeTask() { return anyTree() ? new TaskPurge(GameTree::instance, AnimTree::instance) : nullptr; }

iTask* renderTask() { return GameTree::instance ? new TaskRender(GameTree::instance) : nullptr; }

const ApplicationCommandRegistration kCommand("inputhandler", &inputHandler);
const ApplicationTaskRegistration kTasks[] = {
    {TaskSlot::InputHandler, &inputTask},
    {TaskSlot::TickUpdate, &tickTask},
    {TaskSlot::Purge, &purgeTask},
    {TaskSlot::Render, &renderTask},
};
const ApplicationShutdownRegistration kRelease(ShutdownSlot::InputHandler, &releaseInstance<InputHandler>);

} // namespace

} // namespace QZ2
