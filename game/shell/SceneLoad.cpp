/*
 * Keeps the player company while the resources load. buildComponents() starts the music, clears
 * away the splash, adds the partner logos and empties the bar; update() then follows the resource
 * manager's progress until both the minimum time and the loading are over. loadDone marks the
 * hand-over and stops later updates from queuing it twice.
 */
#include "game/shell/SceneLoad.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "framework/core/DataFaults.h"
#include "framework/files/StoreFault.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PolygonF.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/PropertyStore.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scenes/SceneManager.h"
#include "framework/sound/SoundManager.h"
#include "game/shell/ShellSupport.h"
#include "host/Clock.h"

namespace {

const QZ2::CreatorRegistration kCreator("SceneLoad", &QZ2::createFromNode<SceneLoad>);

} // namespace

void goToMainMenu()
{
    if (QZ2::SceneManager* scenes = QZ2::SceneManager::instance) {
        scenes->setTransition("TRANSITION_DEFAULT");
        scenes->activateScene("SCENE_SELECTION");
    }
}

SceneLoad::SceneLoad(const QZ2::PropertyNode* node) : SceneKavrin(node) {}

SceneLoad::~SceneLoad()
{
    // Covers a scene destroyed before its loading ended; after a normal hand-over the cursor has
    // been given back already and must not be given back again.
    if (busyCursor.isActive())
        busyCursor.setActive(false);
}

float SceneLoad::barFraction(float start, float progress)
{
    start = std::clamp(start, 0.0f, 1.0f);
    progress = std::clamp(progress, 0.0f, 1.0f);
    if (start >= 1.0f)
        return 1.0f; // nothing was left to load at the first reading
    // Measures the share of what was still open at the start: from 0.2, a progress of 0.6 gives
    // 0.4 / 0.8 = 0.5. Progress that falls below the start clamps to 0.
    return std::clamp((progress - start) / (1.0f - start), 0.0f, 1.0f);
}

void SceneLoad::buildComponents()
{
    Scene::buildComponents();
    if (QZ2::SoundManager::soundAvailable && QZ2::SoundManager::instance)
        QZ2::SoundManager::instance->playMusic(shell::findStream("MUSIC_MAP_SELECTION", "music"));
    if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance)
        resources->removeSection("splash", false);
    shell::discardScene("SCENE_SPLASH");

    QZ2::SmartPtr<QZ2::PropertyStore> partners(new QZ2::PropertyStore());
    if (partners->canLoad(PARTNERS_FILE)) {
        partners->loadFile(PARTNERS_FILE);
        if (QZ2::AbstractProperty* list = partners->getProperty("partners"))
            QZ2::Panel::addComponents(list->vectorOrEmpty(), this);
    } else if (partners->getFault() != QZ2::PropertyStore::Fault::Missing) {
        // The logos are optional; a file that is there but damaged is told.
        QZ2::DataFaults::report(PARTNERS_FILE, QZ2::describeFault(*partners), QZ2::DataFaults::Need::Missable);
    }

    QZ2::Sprite* bar = findComponent("PROGRESS_BAR");
    progressBar = bar;
    if (!bar)
        QZ2::Platform::debugLog("", "Warning: the loading scene has no \"PROGRESS_BAR\"\n");
    clipBar(0.0f);
    if (!busyCursor.isActive())
        busyCursor.setActive(true);
}

void SceneLoad::clipBar(float fraction)
{
    if (!progressBar)
        return;
    // The clip starts at the bar's top left corner in whole pixels: x 400 with an anchor at 150.5
    // gives 249.
    const float left = std::trunc(progressBar->getX() - progressBar->anchor.point.x);
    const float top = std::trunc(progressBar->getY() - progressBar->anchor.point.y);
    progressBar->setClipRect(left, top, progressBar->getWidth() * fraction, progressBar->getHeight());
}

void SceneLoad::update(int32_t elapsedMs)
{
    SceneKavrin::update(elapsedMs);
    if (loadDone)
        return;
    loadElapsed += elapsedMs;
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    // Without a resource manager the time alone decides.
    if (loadElapsed >= kMinimumShowTime && (!resources || resources->isLoadingDone())) {
        loadDone = true;
        busyCursor.setActive(false);
        if (progressBar) {
            // The clip is cleared through the field itself, so the redraw has to be asked for by
            // hand.
            progressBar->clip = nullptr;
            progressBar->needsRedraw = true;
        }
        // The switch is left to a modifier under the scene's container, so it happens when that
        // gets its turn and not in the middle of this update.
        QZ2::Modifier::addChild(new QZ2::ModifierMethod<SceneLoad>(this, &SceneLoad::goToMainMenu), container.get());
        return;
    }
    // The host's sleep (a driven clock only counts it), then a real yield so the
    // loader thread runs in either case.
    kv::host::sleepMilliseconds(kLoaderSleep);
    std::this_thread::yield();
    const float progress = resources ? resources->getLoadProgress() : 1.0f;
    // A negative value means no reading yet. Clamping keeps the stored one at 0 or above, so it is
    // taken once and the bar's start does not move.
    if (startProgress < 0.0f)
        startProgress = std::clamp(progress, 0.0f, 1.0f);
    clipBar(barFraction(startProgress, progress));
}

// The leading :: picks the free function; without it the member would call itself without end.
void SceneLoad::goToMainMenu() { ::goToMainMenu(); }
