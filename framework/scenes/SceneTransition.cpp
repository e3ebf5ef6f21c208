/*
 * Carries one scene switch from setScenes to the manager's final hand-over. The manager calls
 * setScenes and then show, which cuts the outgoing scene off from input. A derived class later
 * calls swapScenes, and the end of its fade reaches finishTransition, which only files a request
 * in nextScene. On its next update the manager replays the held input, if that request still
 * stands, and retires the transition. The holdingInput flag splits the input: messages before the
 * swap are swallowed, later ones queue in heldInput.
 */
#include "framework/scenes/SceneTransition.h"

#include "framework/core/ObjectFactory.h"
#include "framework/platform/GameWindow.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"
#include "framework/render/Renderer.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/InputHandler.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/TaskRender.h"
#include "framework/scenes/SceneManager.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("SceneTransition", &createFromNode<SceneTransition>);

} // namespace

SceneTransition::SceneTransition(const PropertyNode* node) : Scene(node)
{
    // Cuts off the scenes below while it is on screen; it takes their input itself.
    exclusive = true;
}

bool SceneTransition::show()
{
    if (outgoing && outgoing->enabled) {
        outgoing->enabled = false;
        outgoing->resetInput();
    }
    return Scene::show();
}

void SceneTransition::setScenes(Scene* outgoingScene, Scene* incomingScene)
{
    outgoing = outgoingScene;
    incoming = incomingScene;
}

void SceneTransition::swapScenes()
{
    if (outgoing)
        outgoing->hide();
    if (incoming)
        incoming->show();
    holdingInput = true;
}

bool SceneTransition::take(int kind, MessageData* data)
{
    if (holdingInput && data)
        heldInput.emplace_back(data, kind);
    return true;
}

void SceneTransition::resetInput()
{
    Scene::resetInput();
    heldInput.clear();
}

void SceneTransition::handOverInput()
{
    // Moved out before the replay, so a message that comes back to take() meanwhile lands in
    // heldInput and cannot disturb the vector being walked.
    std::vector<Message> held = std::move(heldInput);
    heldInput.clear();
    if (InputHandler* handler = InputHandler::instance) {
        for (Message& message : held)
            handler->handleMessage(&message);
    }
}

void SceneTransition::finishTransition()
{
    if (SceneManager* manager = SceneManager::instance)
        manager->nextScene = incoming;
}

void SceneTransition::finishCallback(void* transition, void*)
{
    static_cast<SceneTransition*>(transition)->finishTransition();
}

bool SceneTransition::isLoadingDone()
{
    return !ResourceManager::instance || ResourceManager::instance->isLoadingDone();
}

void SceneTransition::addFade(GameNode* client, int durationMs, int fromAlpha, int toAlpha, iGuiMethod::Function then)
{
    auto* fade = new ModifierAlpha(durationMs, fromAlpha, toAlpha);
    fade->setClient(client);
    Modifier::addChild(fade, container);
    // Hung under the fade, not beside it, so `then` waits for the fade to end.
    auto* next = new ModifierFunction(this, then);
    next->setClient(client);
    Modifier::addChild(next, fade);
}

// Draws the subtree once, off screen. When the image yields no Graphics it is returned undrawn, so
// a non-null result does not prove that a picture was made.
Image* SceneTransition::renderNodeToImage(GameNode* node)
{
    Renderer* renderer = Renderer::instance;
    if (!renderer || !node)
        return nullptr;
    const GameWindow* window = GameWindow::instance;
    const int width = window ? window->width : renderer->width;
    const int height = window ? window->height : renderer->height;
    Image* image = renderer->createRenderTargetImage(width, height, false);
    if (!image)
        return nullptr;
    SmartPtr<Graphics> graphics(image->createGraphics());
    if (!graphics)
        return image;
    graphics->begin();
    // A fresh target holds whatever its memory held: start from black.
    graphics->setColor(0);
    graphics->clear();
    graphics->reset();
    node->setVisible(true);
    TaskRender::renderTree(node, *graphics, &TaskRender::isDrawn, &TaskRender::drawNode);
    // Hidden now whatever it was before the call; a caller that still needs the node on screen
    // must show it again.
    node->setVisible(false);
    graphics->end();
    return image;
}

} // namespace QZ2
