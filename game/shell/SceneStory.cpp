#include "game/shell/SceneStory.h"

#include "framework/app/PlayerManager.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/files/DataManager.h"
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
#include "game/common/KavrinPlayer.h"
#include "game/common/SectionNames.h"
#include "game/common/WorldTables.h"
#include "game/shell/ModifierTypeText.h"
#include "game/shell/ShellScenes.h"
#include "game/shell/ShellSupport.h"
#include "game/shell/StoryPage.h"

namespace {

const QZ2::CreatorRegistration kCreator("SceneStory", &QZ2::createFromNode<SceneStory>);

constexpr int kFinishMusicFadeMs = 500;
constexpr int kWinMusicPauseMs = 2000;

SceneStory* storyOf(void* object) { return static_cast<SceneStory*>(object); }

} // namespace

SceneStory::SceneStory(const QZ2::PropertyNode* node) : SceneKavrin(node)
{
    if (node) {
        storyName = node->name();
        if (node->hasProperty("next_scene"))
            nextScene = node->getString("next_scene");
    }
}

SceneStory::~SceneStory()
{
    // The scene's own container goes with the scene; these are below it.
    if (typingContainer)
        typingContainer->setRemoved(true);
    if (godRayContainer)
        godRayContainer->setRemoved(true);
}

void SceneStory::buildComponents()
{
    Scene::buildComponents();
    nextButton = setComponentCallback("BUTTON_NEXT", this, [](void* object, void*) { storyOf(object)->onNext(); });
    skipButton = setComponentCallback("BUTTON_SKIP", this, [](void* object, void*) { storyOf(object)->onSkip(); });
    godRays[0] = findComponent("GOD_RAYS1");
    godRays[1] = findComponent("GOD_RAYS2");
}

QZ2::ModifierContainer* SceneStory::newContainer()
{
    auto* made = new QZ2::ModifierContainer(true);
    QZ2::Modifier::addChild(made, container.get());
    return made;
}

bool SceneStory::show()
{
    const bool shown = Scene::show();
    currentPage = 1;
    startMusic();
    showPages();
    runGodRays(true);
    return shown;
}

void SceneStory::hide()
{
    Scene::hide();
    if (godRays[0] && godRayContainer) {
        godRayContainer->setRemoved(true);
        godRayContainer = nullptr;
    }
}

void SceneStory::startMusic()
{
    QZ2::SoundManager* sound = QZ2::SoundManager::instance;
    if (storyName == "STORY_FINISH") {
        fadeMusicStream(0.0f, kFinishMusicFadeMs);
        // Under the manager, not the story: a story left within these seconds pauses
        // its own container, and the game would stay silent in the room it leads to.
        QZ2::Modifier* step = nullptr;
        if (QZ2::SceneManager* manager = QZ2::SceneManager::instance) {
            auto* made = new QZ2::ModifierContainer(true);
            QZ2::Modifier::addChild(made, manager->container.get());
            step = made;
        } else {
            step = newContainer();
        }
        step = QZ2::Modifier::addChild(new QZ2::ModifierDelay(kFinishMusicFadeMs), step);
        step = QZ2::Modifier::addChild(new QZ2::ModifierSound("MUSIC_WIN_GAME", "level_atlantis", false), step);
        step = QZ2::Modifier::addChild(new QZ2::ModifierDelay(kWinMusicPauseMs), step);
        step = QZ2::Modifier::addChild(
            new QZ2::ModifierFunction(nullptr, [](void*, void*) { restartMapMusic(nullptr, nullptr); }), step);
    } else if (godRays[0] && sound) {
        if (QZ2::SoundStream* stream = shell::findStream("SOUND_VIGNETTE_GIVE_ARTIFACTS", "default"))
            sound->crossFadeMusic(stream, 500, 3.0f, 200);
    }
}

bool SceneStory::restartMapMusic(void*, void*)
{
    QZ2::SoundStream* stream = shell::findStream("MUSIC_MAP_SELECTION", "music");
    if (QZ2::SoundManager::instance && stream)
        QZ2::SoundManager::instance->crossFadeMusic(stream, 1000, 0.7f, 600);
    return true;
}

void SceneStory::showPages()
{
    for (int i = 1;; ++i) {
        QZ2::Sprite* page = findComponent("SCENE_PAGE_" + std::to_string(i));
        if (!page) {
            pageCount = i - 1;
            return;
        }
        if (page->isKindOf(kv::types::StoryPage))
            showPage(i == currentPage, static_cast<StoryPage*>(page));
    }
}

void SceneStory::showPage(bool visible, StoryPage* page)
{
    page->setVisible(visible);
    if (!visible)
        return;
    page->layOut();
    for (QZ2::GameNode* child = page->firstChild; child; child = child->nextSibling) {
        if (child->isKindOf(kv::types::StoryText) && static_cast<StoryText*>(child)->typing)
            startTyping(static_cast<StoryText*>(child));
    }
}

void SceneStory::startTyping(StoryText* text)
{
    if (typingContainer)
        typingContainer->setRemoved(true);
    typingContainer = newContainer();
    auto* delay = new QZ2::ModifierDelay(gameConstant("TIME_STORY_DELAY"));
    delay->setClient(this);
    QZ2::Modifier* step = QZ2::Modifier::addChild(delay, typingContainer.get());
    typing = new ModifierTypeText(text);
    step = QZ2::Modifier::addChild(typing.get(), step);
    step = QZ2::Modifier::addChild(new QZ2::ModifierFunction(nullptr, [](void*, void*) {}), step);
}

void SceneStory::runGodRays(bool on)
{
    if (!godRays[0])
        return;
    if (!on) {
        if (godRayContainer)
            godRayContainer->setRemoved(true);
        godRayContainer = nullptr;
        return;
    }
    godRayContainer = nullptr;
    const int fadeIn = godRayIndex;
    const int fadeOut = (godRayIndex + 1) % 2;
    for (int i = 0; i < 2; ++i) {
        if (godRays[i])
            godRays[i]->setAlpha(i == fadeIn ? 0 : 255);
    }
    const int duration = gameConstant("TIME_VIGNETTE_GOD_RAYS_FRAMERATE");
    if (duration <= 0) {
        // Without a fade time each cross-fade would end at once and start the next
        // within the same tick, without end: the image stays as it is.
        return;
    }
    godRayContainer = newContainer();
    auto* in = new QZ2::ModifierAlpha(duration, 0, 255);
    in->setClient(godRays[fadeIn]);
    QZ2::Modifier::addChild(in, godRayContainer.get());
    auto* out = new QZ2::ModifierAlpha(duration, 255, 0);
    out->setClient(godRays[fadeOut]);
    QZ2::Modifier::addChild(out, godRayContainer.get());
    QZ2::Modifier::addChild(
        new QZ2::ModifierFunction(this, [](void* object, void*) { storyOf(object)->onGodRaysDone(); }), out);
}

void SceneStory::onGodRaysDone()
{
    godRayIndex = (godRayIndex + 1) % 2;
    runGodRays(true);
}

bool SceneStory::isTyping() const
{
    return typing && !typing->isFinished() && typingContainer && !typingContainer->removed;
}

void SceneStory::onNext()
{
    // The first Next while the text is still to come shows it whole; the page
    // turns only once the reader has had the chance to read it.
    if (isTyping()) {
        typing->showWhole();
        typingContainer->setRemoved(true);
        typingContainer = nullptr;
        typing = nullptr;
        return;
    }
    ++currentPage;
    if (currentPage > pageCount)
        finishStory();
    else
        showPages();
}

void SceneStory::onSkip() { finishStory(); }

void SceneStory::markStorySeen()
{
    KavrinPlayer* player = KavrinPlayer::current();
    const int story = idOfStory(storyName);
    if (!player || story < 0 || story >= kStoryCount || player->vignetteSeen[story])
        return;
    player->vignetteSeen[story] = true;
    // Saved at once: the next save may be a day away (a closing story leads to the
    // map), and a game closed or killed before it would show the story again.
    if (QZ2::PlayerManager* players = QZ2::PlayerManager::instance)
        players->savePlayers();
}

void SceneStory::logNoNextScene(const std::string& target) const
{
    QZ2::Platform::debugLog("", "Warning: the story \"" + storyName + "\" leads to \"" + target +
                                    "\", which is no scene; going to the world map\n");
}

void SceneStory::finishStory()
{
    markStorySeen();
    queueSection(kKavrinSection);
    std::string target = nextScene;
    if (!sceneOrBlueprintExists(target)) {
        logNoNextScene(target);
        target = "SCENE_MAP";
    }
    // The world and day come first: a level scene reads them when it is built.
    int world = 0;
    int day = 0;
    if (parseLevelName(target, world, day)) {
        queueDaySections(world);
        currentWorld = world;
        currentDay = day;
        // A story between two days (the one before Atlantis follows the last day won)
        // starts the next day itself: the day before is let go as the map would.
        leavePendingDay();
    }
    if (!ensureScene(target) && target != "SCENE_MAP") {
        logNoNextScene(target);
        target = "SCENE_MAP";
    }
    if (target == "SCENE_ANCIENT_MAP")
        queueSection("sceneancientmap");
    else if (target == "SCENE_TROPHY")
        queueSection("trophy_room");
    QZ2::SceneManager* manager = QZ2::SceneManager::instance;
    if (!manager)
        return;
    manager->setTransition("TRANSITION_DEFAULT");
    if (target.starts_with("LEVEL"))
        switchToScene(target);
    else
        manager->activateScene(target);
}
