#include "game/common/SceneKavrin.h"

#include "framework/app/Application.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/platform/GameWindow.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/DataTextFormat.h"
#include "game/common/DialogYesNo.h"
#include "host/Clock.h"

#include <string>

namespace {

const QZ2::CreatorRegistration kCreator("SceneKavrin", &QZ2::createFromNode<SceneKavrin>);

const char* const kQuitQuestion = "CTEXT_QUESTION_QUIT";

const char* const kQuitUnsaved = "CTEXT_QUESTION_QUIT_UNSAVED";

std::string constantText(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString(key) : std::string();
}

// Saves now, so that the question says what is true of the saves that quitting
// makes (a failure is told by the question itself, not by a box of its own), and
// lists what quitting from the scene would lose.
std::string saveAndListLosses(const QZ2::Scene* scene)
{
    if (QZ2::Application* application = QZ2::Application::instance) {
        const QZ2::Platform::QuietFaults toldByTheQuestion;
        application->saveState();
    }
    return QZ2::Platform::describeLosses(scene ? scene->unsavedWork() : std::string());
}

// The window's close asks as the main menu's Quit does.
const struct CloseAsks {
    CloseAsks() { QZ2::GameWindow::setCloseQuestion(&askQuitOnClose); }
} kCloseAsks;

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
    const std::string unsaved = saveAndListLosses(scene);
    DialogYesNo* question = DialogYesNo::ask(scene, kQuitQuestion, "CTEXT_QUIT_HEADER", QZ2::Application::instance,
                                             &quitApplication, nullptr, nullptr);
    if (!question)
        return;
    // The question's own text says the progress is saved: only when it is.
    if (!unsaved.empty())
        question->setMessage(formatDataText(constantText(kQuitUnsaved), unsaved, kNoByteLimit, kQuitUnsaved));
    scene->showDialog(question);
}

bool askQuitOnClose()
{
    QZ2::Scene* scene = activeScene();
    if (!scene || !scene->isKindOf(kv::types::SceneKavrin) || scene->isDialogShown(kQuitQuestion))
        return false;
    if (saveAndListLosses(scene).empty())
        return false;
    askQuit();
    return scene->isDialogShown(kQuitQuestion);
}

QZ2::Scene* activeScene()
{
    const QZ2::SceneManager* manager = QZ2::SceneManager::instance;
    return manager ? manager->activeScene() : nullptr;
}
