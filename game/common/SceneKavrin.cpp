#include "game/common/SceneKavrin.h"

#include "framework/app/Application.h"
#include "framework/core/ObjectFactory.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"
#include "game/common/DialogYesNo.h"
#include "host/Clock.h"

namespace {

const QZ2::CreatorRegistration kCreator("SceneKavrin", &QZ2::createFromNode<SceneKavrin>);

const char* const kQuitQuestion = "CTEXT_QUESTION_QUIT";

void quitApplication(void*, void*)
{
    QZ2::Application::requestQuit();
}

} // namespace

SceneKavrin::SceneKavrin(const QZ2::PropertyNode* node) : Scene(node) {}

bool SceneKavrin::handleQuitRequest()
{
    askQuit();
    return true;
}

void askQuit()
{
    QZ2::Scene* scene = activeScene();
    if (!scene || scene->isDialogShown(kQuitQuestion))
        return;
    if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance) {
        resources->queueSection("default");
        while (!resources->isLoadingDone())
            kv::host::sleepMilliseconds(1);
    }
    DialogYesNo* question = DialogYesNo::ask(scene, kQuitQuestion, "CTEXT_QUIT_HEADER", QZ2::Application::instance,
                                             &quitApplication, nullptr, nullptr);
    if (question)
        scene->showDialog(question);
}

QZ2::Scene* activeScene()
{
    const QZ2::SceneManager* manager = QZ2::SceneManager::instance;
    QZ2::Scene* scene = manager ? manager->currentScene.get() : nullptr;
    if (scene && scene->isKindOf(QZ2::types::SceneTransition))
        return static_cast<QZ2::SceneTransition*>(scene)->incoming;
    return scene;
}
