/*
 * Shows the ancient map and reveals the piece of the country in pendingWorld. show() resets the
 * state and calls startReveal(), which either shows everything at once or builds a chain of
 * modifiers under a container of its own. Two function steps in that chain come back to
 * onRevealStep(), where revealStage tells the first from the second. refreshPieces() derives what
 * is visible from pendingWorld and revealComplete, so both must be right before it is called.
 */
#include "game/shell/SceneAncientMap.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/ModifierSound.h"
#include "framework/scenes/SceneManager.h"
#include "framework/sound/SoundManager.h"
#include "game/common/GameResources.h"
#include "game/common/GameSound.h"
#include "game/common/KavrinGlobals.h"
#include "game/shell/ShellScenes.h"

namespace {

const QZ2::CreatorRegistration kCreator("SceneAncientMap", &QZ2::createFromNode<SceneAncientMap>);

constexpr int kMusicFadeMs = 200;
constexpr int kLastPieceWorld = 6;

SceneAncientMap* mapOf(void* object) { return static_cast<SceneAncientMap*>(object); }

// Appends the new modifier under `after`; the tree holds it.
QZ2::Modifier* chain(QZ2::Modifier* modifier, QZ2::Modifier* after)
{
    // Returning the new modifier lets the caller hang the next step on it, which is how the reveal
    // becomes a sequence.
    QZ2::Modifier::addChild(modifier, after);
    return modifier;
}

QZ2::Modifier* sceneDelay(int ms, QZ2::GameNode* scene, QZ2::Modifier* after)
{
    auto* delay = new QZ2::ModifierDelay(ms);
    delay->setClient(scene);
    return chain(delay, after);
}

} // namespace

SceneAncientMap::SceneAncientMap(const QZ2::PropertyNode* node) : SceneKavrin(node) {}

SceneAncientMap::~SceneAncientMap()
{
    // The steps in the container carry this scene as an untyped pointer, so the container is taken
    // out of the running before the scene is gone.
    if (revealContainer)
        revealContainer->setRemoved(true);
}

void SceneAncientMap::buildComponents()
{
    Scene::buildComponents();
    continueButton =
        setComponentCallback("BUTTON_CONTINUE", this, [](void* object, void*) { mapOf(object)->onContinue(); });
    QZ2::Sprite* text = findComponent("LABEL_TEXT");
    textLabel = text && text->isKindOf(QZ2::types::Label) ? static_cast<QZ2::Label*>(text) : nullptr;
    revealComplete = false;
    findPieces();
}

void SceneAncientMap::findPieces()
{
    for (int i = 0; i < kPieceCount; ++i)
        mapPieces[i] = findComponent("MAP_PIECE_" + std::to_string(i + 1));
}

bool SceneAncientMap::show()
{
    const bool shown = Scene::show();
    revealComplete = false;
    // Only an incoming cross-fade stream is left to fade; the current one stops.
    if (fadeMusicStream(0.0f, kMusicFadeMs))
        QZ2::SoundManager::instance->stopMusic();
    startReveal();
    return shown;
}

void SceneAncientMap::hide() { Scene::hide(); }

void SceneAncientMap::refreshPieces()
{
    const int world = pendingWorld;
    for (int i = 1; i <= kPieceCount; ++i) {
        // With world 3, pieces 1 and 2 show, piece 3 waits for the end of the reveal and 4 to 6
        // stay hidden. A world below 1 shows none.
        if (mapPieces[i - 1])
            mapPieces[i - 1]->setVisible(i < world || (i == world && revealComplete));
    }
    if (continueButton)
        continueButton->setVisible(revealComplete);
    if (textLabel) {
        // Only a country has a text: a map shown with no pending world stays wordless.
        textLabel->setText(isWorldNumber(world) ? gameText("TEXT_ANCIENT_MAP_" + std::to_string(world)) : std::string());
        textLabel->setVisible(revealComplete);
    }
}

void SceneAncientMap::newRevealContainer()
{
    // A show during a running reveal would otherwise leave two chains calling onRevealStep() and
    // pushing the same stage on.
    if (revealContainer)
        revealContainer->setRemoved(true);
    revealContainer = new QZ2::ModifierContainer(true);
    QZ2::Modifier::addChild(revealContainer.get(), container.get());
}

void SceneAncientMap::startReveal()
{
    const int world = pendingWorld;
    // The range tests come first because they guard the index: world 0 would read before the
    // array.
    if (world < 1 || world > kLastPieceWorld || !mapPieces[world - 1]) {
        // Nothing to reveal: what is there shows at once.
        if (revealContainer)
            revealContainer->setRemoved(true);
        revealContainer = nullptr;
        revealComplete = true;
        revealStage = 2;
        refreshPieces();
        return;
    }
    // Called while revealComplete is still false, so it hides the new piece, the text and the
    // button. The piece is then made visible again at alpha 0, ready for its fade.
    refreshPieces();
    newRevealContainer();
    revealStage = 1;
    if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance) {
        // The piece's sound is taken from this section. The show waits here until it is loaded, so
        // the sound step can find it.
        resources->queueSection("default");
        resources->waitForSections();
    }
    const int delay = gameConstant("TIME_ANCIENT_MAP_DELAY");
    QZ2::Sprite* piece = mapPieces[world - 1];
    piece->setVisible(true);
    piece->setAlpha(0);

    QZ2::Modifier* step = sceneDelay(delay, this, revealContainer.get());
    step = chain(new QZ2::ModifierSound("SOUND_VIGNETTE_ANCIENT_MAP_PIECE", "default", true), step);
    auto* fade = new QZ2::ModifierAlpha(gameConstant("TIME_ANCIENT_MAP_FADE_PIECE"), 0, 255);
    fade->setClient(piece);
    step = chain(fade, step);
    step = sceneDelay(delay, this, step);
    // The same function serves both steps: the first run, at stage 1, shows the text, and the
    // second, after the pause, completes the reveal and brings the button.
    auto revealStep = [](void* object, void*) { mapOf(object)->onRevealStep(); };
    step = chain(new QZ2::ModifierFunction(this, revealStep), step);
    step = sceneDelay(gameConstant("TIME_ANCIENT_MAP_WORD_PAUSE"), this, step);
    chain(new QZ2::ModifierFunction(this, revealStep), step);
}

void SceneAncientMap::onRevealStep()
{
    if (revealStage == 1) {
        if (textLabel)
            textLabel->setVisible(true);
        revealStage = 2;
        return;
    }
    revealComplete = true;
    refreshPieces();
}

void SceneAncientMap::onContinue()
{
    QZ2::SceneManager* manager = QZ2::SceneManager::instance;
    std::string target = "SCENE_MAP";
    if (pendingWorld == kLastPieceWorld) {
        queueSection("story");
        // The check falls back to the world map when the story scene cannot be had, and the test
        // below then queues the map's section as well.
        if (ensureScene("STORY7_1A"))
            target = "STORY7_1A";
        else
            QZ2::Platform::debugLog("", "Warning: no scene \"STORY7_1A\"; going to the world map\n");
    }
    if (target == "SCENE_MAP")
        queueSection("scenemap");
    if (!manager)
        return;
    manager->setTransition("TRANSITION_DEFAULT");
    manager->activateScene(target);
}
