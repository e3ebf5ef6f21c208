/*
 * Runs the main menu: it wires the buttons to their actions, keeps the scenes and sections around
 * the menu loaded or discarded, and plays two endless animations. On the first show, Scene::show
 * leads to buildComponents, which finds the logo parts and sparkles that the animations need, so
 * scheduleShine and scheduleSparkle come after it. Both loops work alike: a schedule method
 * replaces its modifier container with a random wait followed by frames, and the last modifier
 * calls a done method that schedules the next round. hide and the destructor drop both containers,
 * which ends the loops. Each frame, update also hides the menu words that lie under a dialog.
 */
#include "game/shell/SceneSelection.h"

#include <algorithm>
#include <vector>

#include "framework/app/GameSettings.h"
#include "framework/app/PlayerManager.h"
#include "framework/app/SettingsManager.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/Rand.h"
#include "framework/files/DataManager.h"
#include "framework/gui/Label.h"
#include "framework/platform/GameWindow.h"
#include "framework/platform/Message.h"
#include "framework/platform/TaskmanagerTimed.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scene/ModifierVisible.h"
#include "framework/scenes/SceneManager.h"
#include "framework/sound/SoundManager.h"
#include "game/common/DialogKavrin.h"
#include "game/common/GameResources.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/shell/KavrinGameSettings.h"
#include "game/shell/ShellSupport.h"
#include "host/DebugOutput.h"
#include "host/System.h"

namespace {

// Registers the class under the name data use for it, during static initialisation, so that a node
// naming "SceneSelection" can be turned into this scene.
const QZ2::CreatorRegistration kCreator("SceneSelection", &QZ2::createFromNode<SceneSelection>);

// What the map draws; Play leads there.
constexpr const char* kMapSection = "scenemap";

// Turns a member function into the plain function that callbacks and function modifiers take. The
// first argument must have been made from a SceneSelection pointer, since the cast back from void
// is not checked.
template <void (SceneSelection::*Member)()>
void call(void* scene, void*)
{
    (static_cast<SceneSelection*>(scene)->*Member)();
}

QZ2::GameSettings* currentSettings()
{
    QZ2::SettingsManager* manager = QZ2::SettingsManager::instance;
    return manager ? manager->getSettings() : nullptr;
}

// Without a generator the result is min, so the menu still runs but stops varying: scheduleSparkle
// would then take a delay of 700, sparkle 0 and point 0 each time.
int nextRandom(int min, int max)
{
    QZ2::Random* random = QZ2::Random::instance;
    return random ? random->nextInt(min, max) : min;
}

// A container that goes when empty, under the scene's own.
QZ2::SmartPtr<QZ2::ModifierContainer> newContainer(QZ2::ModifierContainer* parent)
{
    QZ2::SmartPtr<QZ2::ModifierContainer> made(new QZ2::ModifierContainer(true));
    QZ2::Modifier::addChild(made, parent);
    return made;
}

// Marking comes before letting go: releasing the reference alone would leave the container under
// its parent with its modifiers still running. An empty pointer is accepted, so callers need not
// check whether a loop was ever started.
void dropContainer(QZ2::SmartPtr<QZ2::ModifierContainer>& held)
{
    if (!held)
        return;
    held->setRemoved(true);
    held = nullptr;
}

// Hangs a modifier below another and returns it, so that calls can be chained into a sequence.
// Function modifiers get a null client here because they act on the scene passed to them, not on a
// node.
QZ2::Modifier* under(QZ2::Modifier* modifier, QZ2::Modifier* parent, QZ2::GameNode* client)
{
    modifier->setClient(client);
    QZ2::Modifier::addChild(modifier, parent);
    return modifier;
}

// The kind is tested before the static cast, since the logo's children come from data and may be
// nodes of another kind. Null in gives null out.
QZ2::Sprite* asSprite(QZ2::GameNode* node)
{
    return node && node->isKindOf(QZ2::types::Sprite) ? static_cast<QZ2::Sprite*>(node) : nullptr;
}

} // namespace

// Does nothing while another scene is active; the menu's own show refreshes the label when it
// comes back, so no change of player is lost.
void refreshMenuNameLabel()
{
    QZ2::Scene* scene = activeScene();
    if (scene && scene->isKindOf(kv::types::SceneSelection))
        static_cast<SceneSelection*>(scene)->refreshNameLabel();
}

bool isWebAddress(const std::string& address)
{
    return address.starts_with("http://") || address.starts_with("https://");
}

SceneSelection::SceneSelection(const QZ2::PropertyNode* node) : SceneKavrin(node) {}

// The function modifiers in both containers carry this scene as a plain pointer, so they must be
// taken out of action before it goes.
SceneSelection::~SceneSelection()
{
    dropContainer(shineContainer);
    dropContainer(sparkleContainer);
}

void SceneSelection::buildComponents()
{
    Scene::buildComponents();
    // The game's SHOWLINK, not the framework's switch: only the game's settings read it.
    // A button that leads nowhere is not shown: without a web address it would do nothing.
    const KavrinGameSettings* settings = KavrinGameSettings::of(currentSettings());
    // Three things must hold: settings of the game's own kind, the switch turned on, and a usable
    // address. The log line below is written only when the address alone is the reason.
    const bool showLink = settings && settings->showLink && isWebAddress(settings->visitUrl);
    if (settings && settings->showLink && !showLink)
        QZ2::Platform::debugLog("", "The more-games button is hidden: its address \"" + settings->visitUrl +
                                        "\" is no web address.\n");
    if (QZ2::Sprite* moreGames = findComponent("BUTTON_MOREGAMES"))
        moreGames->setVisible(showLink);

    setComponentCallback("BUTTON_CHANGENAME", this, &call<&SceneSelection::onChangeName>);
    setComponentCallback("BUTTON_PLAY", this, &call<&SceneSelection::onPlay>);
    setComponentCallback("BUTTON_HELP", this, &call<&SceneSelection::onHelp>);
    setComponentCallback("BUTTON_SETTINGS", this, &call<&SceneSelection::onSettings>);
    setComponentCallback("BUTTON_HIGHSCORES", this, &call<&SceneSelection::onHighScores>);
    setComponentCallback("BUTTON_QUIT", this, &call<&SceneSelection::onQuit>);
    setComponentCallback("BUTTON_TROPHIES", this, &call<&SceneSelection::openTrophyRoom>);
    if (showLink)
        setComponentCallback("BUTTON_MOREGAMES", this, &call<&SceneSelection::onMoreGames>);

    // The shine needs the first two children of the logo, in their order in the data. With fewer
    // children the missing entries stay null, which the loops over logoParts skip.
    if (QZ2::Sprite* logo = findComponent("LOGO_MM")) {
        logoParts[0] = logo->firstChild;
        logoParts[1] = logo->firstChild ? logo->firstChild->nextSibling : nullptr;
    }
    const char* names[] = {"START_SPARKLE01", "START_SPARKLE02", "START_SPARKLE03"};
    for (size_t i = 0; i < sparkles.size(); ++i) {
        sparkles[i] = findComponent(names[i]);
        if (!sparkles[i])
            continue;
        sparkles[i]->setScaleX(kSparkleScale);
        sparkles[i]->setScaleY(kSparkleScale);
        // Hidden until scheduleSparkle picks one; otherwise all three would stand still on the
        // menu through the first wait.
        sparkles[i]->setVisible(false);
    }
}

bool SceneSelection::show()
{
    const bool shown = Scene::show(); // builds on the first show; input stays off until resume
    std::string levelName;
    // A day was played before this show when both values are set. Its scene is discarded by name,
    // and the reset to -1 below makes the next show skip this, so a scene is not discarded twice.
    if (pendingWorld >= 1 && pendingDay >= 0) {
        makeLevelName(pendingWorld, levelName, pendingDay);
        shell::discardScene(levelName);
    }
    pendingWorld = -1;
    pendingDay = -1;
    currentWorld = 1;
    currentDay = 1;

    // The first show follows the loading scene, which is not needed again. Later shows come from
    // elsewhere in the game, so they bring back the menu's music and drop the "preloading" section
    // instead.
    if (firstShow) {
        shell::discardScene("SCENE_LOAD");
    } else {
        if (QZ2::SoundManager::soundAvailable && QZ2::SoundManager::instance)
            QZ2::SoundManager::instance->crossFadeMusic(shell::findStream("MUSIC_MAP_SELECTION", "music"), 1000, 1.0f, 600);
        if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance)
            resources->removeSection("preloading", true);
    }
    // Without a player there is no name to show and no one to play as, so the dialog for a new one
    // opens over the menu. refreshNameLabel then leaves the label empty.
    QZ2::PlayerManager* players = QZ2::PlayerManager::instance;
    if (!players || players->players.count == 0)
        showDialogNamed("DIALOG_NEWPLAYER");
    refreshNameLabel();
    firstShow = false;
    scheduleShine(true);
    scheduleSparkle(true);
    return shown;
}

void SceneSelection::hide()
{
    // The cache is asked first because this dialog may never have been opened. Closing it here
    // keeps it from still being up at the next show.
    if (dialogCache.contains("CTEXT_START_SAVEGAME"))
        closeDialog("CTEXT_START_SAVEGAME");
    scheduleShine(false);
    dropContainer(sparkleContainer);
    Scene::hide();
}

// The words are checked after the scene's own update, so that dialogs opened, closed or moved in
// this step are judged by their new state.
void SceneSelection::update(int32_t elapsedMs)
{
    SceneKavrin::update(elapsedMs);
    hideWordsUnderDialogs();
}

void SceneSelection::hideWordsUnderDialogs()
{
    static constexpr const char* kWords[] = {"BUTTON_PLAY",       "BUTTON_TROPHIES",   "BUTTON_HELP",
                                             "BUTTON_SETTINGS",   "BUTTON_HIGHSCORES", "BUTTON_CHANGENAME",
                                             "BUTTON_QUIT",       "BUTTON_MOREGAMES",  "LABEL_PLAYERNAME"};
    // Rebuilt every frame from the dialogs as they are now, so a dialog that moves or closes needs
    // no notice to this scene. With no dialog shown the list is empty and no word counts as
    // covered.
    std::vector<QZ2::RectF> frames;
    // A dialog on its way out gives the words back as it fades: they are there to
    // click the moment it has gone.
    for (const QZ2::SmartPtr<QZ2::Dialog>& dialog : shownDialogs) {
        const bool leaving = dialog && dialog->isKindOf(kv::types::DialogKavrin) &&
                             static_cast<const DialogKavrin*>(dialog.get())->closing;
        if (dialog && dialog->visible && !dialog->obsolete && !leaving)
            frames.push_back(DialogKavrin::frameOf(*dialog));
    }
    for (const char* name : kWords) {
        QZ2::Sprite* word = findComponent(name);
        if (!word)
            continue;
        const QZ2::Point_t<float> at = word->localToGlobal(0.0f, 0.0f);
        const bool under = std::any_of(frames.begin(), frames.end(), [&](const QZ2::RectF& frame) {
            return frame.intersects(at.x, at.y, word->getWidth(), word->getHeight());
        });
        // Only a word that is visible now is hidden and noted. A word hidden for another reason,
        // such as BUTTON_MOREGAMES without a web address, never enters the set and so is not
        // brought back when the dialog goes.
        if (under && word->visible) {
            word->setVisible(false);
            // Example: a dialog covers BUTTON_HELP, which is hidden and noted. In later frames it
            // is already invisible, so nothing happens. Once uncovered, erase returns 1 and it is
            // shown, and the frame after that erase returns 0.
            wordsHiddenUnderDialogs.insert(name);
        } else if (!under && wordsHiddenUnderDialogs.erase(name) > 0) {
            word->setVisible(true);
        }
    }
}

void SceneSelection::resume()
{
    Scene::resume();
    // How long, and how much processor, a player's start costs, for whoever tunes it.
    static bool shownOnce = false;
    // The flag is static, so this runs once per process, even if the menu is left and entered many
    // times or made anew.
    if (!shownOnce) {
        shownOnce = true;
        kv::host::debugOutput("Main menu shown " + std::to_string(kv::host::millisecondsSinceStart()) +
                              " ms after start, " + std::to_string(kv::host::processCpuMilliseconds()) +
                              " ms of process CPU.\n");
        // The start-up is over: from here on the heap hands back what is freed (the
        // loading screen's pictures, those the camp's loading packs behind the menu).
        kv::host::returnFreedMemory();
    }
    // The trophy room is let go on return to the menu; openTrophyRoom finds it gone and builds it
    // again from its blueprint.
    shell::discardScene("SCENE_TROPHY");
    // The menu is up: the map's pictures load while it idles, first and unpacked (Play
    // leads there and waits for them), then what only a day draws, which waits packed.
    packPicturesWhileUndrawn(false);
    if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance) {
        resources->queueSectionBehind(kMapSection);
        resources->queueLaterSections();
    }
}

void SceneSelection::showDialogNamed(const std::string& name) { shell::showDialog(this, name); }

void SceneSelection::onChangeName() { showDialogNamed("DIALOG_PLAYERSELECT"); }

void SceneSelection::onHelp()
{
    // The section is loaded to the end before the dialog is made, so that its pictures are there
    // when it first draws. This holds up the frame for as long as loading takes.
    if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance) {
        resources->queueSection("help");
        resources->waitForSections();
    }
    showDialogNamed("DIALOG_HELP");
}

void SceneSelection::onSettings() { showDialogNamed("DIALOG_SETTINGS"); }

void SceneSelection::onHighScores() { showDialogNamed("DIALOG_HIGHSCORES"); }

void SceneSelection::onQuit() { askQuit(); }

void SceneSelection::onPlay()
{
    if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance) {
        // Emptying the queue first takes out the background sections that resume asked for, so
        // that the wait below is for the map alone and not for the pictures of the days.
        resources->clearLoadQueue();
        resources->queueSection(kMapSection);
        resources->waitForSections();
    }
    std::string next = "SCENE_MAP";
    std::string story;
    // prepareStory decides: when it returns true it has put the name of a story scene in story,
    // and that scene goes first. Without a current player, or when it returns false, the map is
    // next.
    if (KavrinPlayer* player = KavrinPlayer::current(); player && player->prepareStory(story, 0))
        next = story;
    if (QZ2::SceneManager* scenes = QZ2::SceneManager::instance) {
        scenes->setTransition("TRANSITION_DEFAULT");
        scenes->activateScene(next);
    }
}

void SceneSelection::openTrophyRoom()
{
    QZ2::SceneManager* scenes = QZ2::SceneManager::instance;
    if (!scenes)
        return;
    // Built only when the scene manager does not hold it. The section must be loaded before the
    // blueprint is built, since the new scene may look up its pictures.
    if (!scenes->getScene("SCENE_TROPHY")) {
        if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance) {
            resources->queueSection("trophy_room");
            resources->waitForSections();
        }
        QZ2::DataManager* data = QZ2::DataManager::instance;
        // Held from the start, so an object of the wrong kind is released on the early return. The
        // kind test must precede the cast to Scene below.
        const QZ2::SmartPtr<QZ2::BaseObject> built(data ? data->createFromBlueprint("SCENE_TROPHY") : nullptr);
        if (!built || !built->isKindOf(QZ2::types::Scene)) {
            QZ2::Platform::debugLog("", "Warning: the blueprint \"SCENE_TROPHY\" builds no scene\n");
            return;
        }
        scenes->addScene("SCENE_TROPHY", static_cast<QZ2::Scene*>(built.get()));
    }
    scenes->setTransition("TRANSITION_DEFAULT");
    scenes->activateScene("SCENE_TROPHY");
}

void SceneSelection::onMoreGames()
{
    KavrinGameSettings* settings = KavrinGameSettings::of(currentSettings());
    if (!settings)
        return;
    settings->setFullscreen(false);
    if (QZ2::GameWindow* window = QZ2::GameWindow::instance)
        window->setFullscreen(false);
    // Read again at the click rather than trusted from buildComponents, which tested the address
    // only once, when the menu was built.
    const std::string address = settings->visitUrl;
    if (!isWebAddress(address)) {
        QZ2::Platform::debugLog("", "Warning: the more-games address \"" + address + "\" is not a web address\n");
        return;
    }
    // Nothing opened (no web browser on this desktop): the player is told where to look.
    if (!QZ2::Platform::shellOpen(address))
        QZ2::Platform::showMessageBox("No web browser could be started to show " + address +
                                          ". Open that address in a browser to see more games.",
                                      "More Games");
}

void SceneSelection::refreshNameLabel()
{
    QZ2::Sprite* found = findComponent("LABEL_PLAYERNAME");
    if (!found || !found->isKindOf(QZ2::types::Label))
        return;
    QZ2::PlayerManager* players = QZ2::PlayerManager::instance;
    // The current player is asked for only when the list has entries; otherwise the label is set
    // to an empty text rather than left with an old name.
    QZ2::AbstractPlayer* player = players && players->players.count > 0 ? players->getCurrentPlayer() : nullptr;
    static_cast<QZ2::Label*>(found)->setTypedText(player ? player->name : std::string());
}

// --- logo shine ----------------------------------------------------------------------

void SceneSelection::scheduleShine(bool on)
{
    // Any running round is dropped first, so calling this twice cannot leave two shines going at
    // once. With false that is all it does.
    dropContainer(shineContainer);
    if (!on)
        return;
    shineContainer = newContainer(container);
    for (auto& part : logoParts) {
        if (part)
            part->setVisible(true);
    }
    const auto [frameTime, minimum, maximum] = shineTimes();
    QZ2::Modifier* wait = under(new QZ2::ModifierDelay(nextRandom(minimum, maximum)), shineContainer, this);
    // The chain is wait, then showLogoShine, then both frame animations side by side, each on its
    // own logo part. The done function hangs below the second animation, so that one decides when
    // the round is over.
    QZ2::Modifier* start = under(new QZ2::ModifierFunction(this, &call<&SceneSelection::showLogoShine>), wait, nullptr);
    QZ2::Sprite* first = asSprite(logoParts[0]);
    QZ2::Sprite* last = asSprite(logoParts[1]);
    under(shell::frameAnimation(2, frameTime, QZ2::ModifierFrame::Forward, first), start, logoParts[0]);
    QZ2::Modifier* second = under(shell::frameAnimation(2, frameTime, QZ2::ModifierFrame::Switch, last), start, logoParts[1]);
    under(new QZ2::ModifierFunction(this, &call<&SceneSelection::onShineDone>), second, nullptr);
}

// The value named FRAMERATE is a duration in milliseconds per frame. A missing or too small value
// gives way to its default: a minimum wait of 0 in the data is below kShortestWait, so 3000 is
// used.
SceneSelection::ShineTimes SceneSelection::shineTimes()
{
    // A shine ends by scheduling the next one, and the frame's modifier walk runs
    // what is added during it: a whole shine that fits in one frame step would
    // start again and again within that frame. The wait alone outlasts any step.
    constexpr int kShortestWait = int(QZ2::TaskmanagerTimed::kMaxElapsed) + 1;
    // Taken before the flag is set, so the first call warns about all three values and later
    // rounds, which read them again, stay silent.
    const bool warn = !shineFallbacksTold;
    shineFallbacksTold = true;
    ShineTimes times{};
    times.frameTime = shell::constantAtLeast("TIME_SELECTION_SHINE_FRAMERATE", 1, kShineFrameTime, warn);
    times.minimumWait = shell::constantAtLeast("TIME_SELECTION_SHINE_DELAY_MIN", kShortestWait, kShineWaitMin, warn);
    times.maximumWait = shell::constantAtLeast("TIME_SELECTION_SHINE_DELAY_MAX", kShortestWait, kShineWaitMax, warn);
    return times;
}

void SceneSelection::showLogoShine()
{
    for (auto& part : logoParts) {
        if (part)
            part->setVisible(true);
    }
}

void SceneSelection::onShineDone()
{
    // The order matters: scheduleShine makes the logo parts visible, so hiding them must come
    // after it. They then stay hidden through the wait until showLogoShine; only the wait after a
    // show has them visible.
    scheduleShine(true);
    for (auto& part : logoParts) {
        if (part)
            part->setVisible(false);
    }
}

// --- sparkles ------------------------------------------------------------------------

void SceneSelection::scheduleSparkle(bool on)
{
    dropContainer(sparkleContainer);
    if (!on)
        return;
    sparkleContainer = newContainer(container);
    const int delay = nextRandom(700, 2800);
    // Both numbers are used directly as indices, into 3 sparkles and kSparklePointCount points, so
    // the upper bound given here must be one past the last. Point 0, for instance, puts the
    // sparkle at 314, 316.
    const int which = nextRandom(0, 3);
    const int point = nextRandom(0, kSparklePointCount);
    QZ2::Sprite* sparkle = sparkles[size_t(which)];
    if (sparkle) {
        sparkle->setX(kSparklePoints[size_t(point)][0]);
        sparkle->setY(kSparklePoints[size_t(point)][1]);
    }
    QZ2::Modifier* wait = under(new QZ2::ModifierDelay(delay), sparkleContainer, this);
    // Shown only once the delay is over, then animated by the two frame modifiers beside it.
    // onSparkleDone hangs below the second of them.
    under(new QZ2::ModifierVisible(true), wait, sparkle);
    under(shell::frameAnimation(1, kSparkleFrameTime, QZ2::ModifierFrame::Forward, sparkle), wait, sparkle);
    QZ2::Modifier* pingPong = under(shell::frameAnimation(1, kSparkleFrameTime, QZ2::ModifierFrame::Switch, sparkle), wait, sparkle);
    under(new QZ2::ModifierFunction(this, &call<&SceneSelection::onSparkleDone>), pingPong, nullptr);
}

// Called from inside the container that scheduleSparkle drops and replaces. All sparkles are
// checked rather than one, because which was picked is not remembered.
void SceneSelection::onSparkleDone()
{
    for (auto& sparkle : sparkles) {
        if (sparkle && sparkle->visible)
            sparkle->setVisible(false);
    }
    scheduleSparkle(true);
}
