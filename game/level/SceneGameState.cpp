// The level's day: its states and their entry actions, the frame update, the
// scene's own mouse and messages, show, resume and hide, the dialogs that open and
// close a day, the tutorial question and leaving the level.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "framework/core/BasicProperties.h"
#include "framework/gui/Label.h"
#include "framework/platform/GameWindow.h"
#include "framework/platform/Message.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"
#include "framework/scene/GameNode.h"
#include "framework/scene/Modifier.h"
#include "framework/scenes/SceneManager.h"
#include "framework/sound/Sound.h"
#include "framework/sound/SoundManager.h"
#include "framework/sound/SoundStream.h"
#include "game/common/DialogKavrin.h"
#include "game/common/DialogYesNo.h"
#include "game/common/GameResources.h"
#include "game/common/GameSound.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/WorldTables.h"
#include "game/level/SceneGame.h"
#include "game/level/Tutorial.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinCharacter.h"
#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinPicker.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "game/objects/SiteAssets.h"
#include "host/System.h"

namespace {

// Where leaving a day goes when the return scene is not known.
const char* const kFallbackScene = "SCENE_SELECTION";

// The shell's sections, whose pictures a day does not show, and the last day's
// result (loaded when shown, never queued): what the hidden shell scenes do not hold
// goes while a day is played.
constexpr const char* kShellSections[] = {"sceneselection", "scenemap", "sceneancientmap", "trophy_room", "help",
                                          "story", "story_intro", "story_1", "story_2", "story_3",
                                          "story_4", "story_5", "story_6", "story_7", kDayResultSection};
// The screens a day goes back to, loaded again behind the way there.
constexpr const char* kReturnSections[] = {"scenemap", "sceneselection"};

void letShellPicturesGo()
{
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    if (!resources)
        return;
    for (const char* section : kShellSections)
        resources->unloadUnheldResources(section);
    kv::host::returnFreedMemory();
    // The pictures that wait (the day's looks for events that may not come, the end
    // dialogs, the hidden menu's) wait packed from the day's first second on.
    packPicturesWhileUndrawn(true);
}

// The day's result and the card game are over once the day's end dialog opens: their
// pictures go now, not with the next day's start (one asked for again loads on the spot).
// The driver's copies count as freed at the presents, which hand the heap back.
void letDayEndPicturesGo()
{
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    if (!resources)
        return;
    resources->unloadUnheldResources(kDayResultSection);
    resources->unloadUnheldResources("minigame");
    // A table may deal faces of the worlds before this one.
    for (int world = 1; world <= kWorldCount; ++world) {
        std::string backName;
        std::string cards;
        minigameCardBackName(world, false, backName, cards);
        if (!cards.empty())
            resources->unloadUnheldResources(cards);
    }
}

// The tutorial question is cached under its message key.
const char* const kTutorialQuestionKey = "TEXT_SHOW_TUTORIAL";

std::string miniGameDialogName()
{
    char name[32];
    std::snprintf(name, sizeof name, "DIALOG_MINIGAME_%d", currentWorld);
    return name;
}

} // namespace

// ---- states ------------------------------------------------------------------

void SceneGame::setState(int newState)
{
    const int previous = state;
    state = newState;
    if (newState > StatePlaying && heldWorker)
        setHeldWorker(nullptr);
    if (newState > StatePlaying)
        closeTutorialAtDayEnd();
    switch (newState) {
    case StateCrewWalksIn:
        workersArrived = 0;
        break;
    case StatePlaying:
        // Play starts only from the day-start dialog or the tutorial question.
        if (previous == StateDayStartDialog || previous == StateTutorialQuestion) {
            if (hasGneaugood && gneaugood)
                gneaugood->startDay(false);
            startIdleLooks();
            flapSurveyFlags();
        }
        break;
    case StateTimeUp:
        recallWorkers(-1);
        // Lucy finishes the hole she has; Hannah may still bring her a tool there.
        if (lucy)
            lucy->dropQueuedHoles(nullptr);
        if (hannah) {
            hannah->dropQueuedHoles(lucysCurrentHole());
            // A worker's hole has nobody to serve now: she comes home instead.
            hannah->turnHomeFromHole(lucysCurrentHole());
        }
        blowWhistle();
        refreshHoleRequests();
        break;
    case StateHannahClearsHands:
        if (!hannah || hannah->state != KavrinCharacter::StateWalking)
            sendHannahToBin();
        break;
    case StateFoundArtifacts:
        showFoundArtifacts();
        break;
    case StateMiniGame:
        openMiniGame();
        break;
    case StateNewTrophy:
        showTrophy();
        break;
    case StateWinLose:
        playWinLoseAnimation();
        break;
    case StateDayEndDialog:
        stopWorkersForDayEnd();
        stopBossesForDayEnd();
        openStageEndDialog();
        letDayEndPicturesGo();
        break;
    default:
        break;
    }
}

void SceneGame::flapSurveyFlags()
{
    for (int n = 1; n <= 8; ++n) {
        KavrinHole* hole = getHole(n, false);
        if (hole && hole->holeState == KavrinHole::Survey)
            hole->flapSurveyFlag();
    }
}

void SceneGame::refreshHoleRequests()
{
    for (int n = 1; n <= 8; ++n) {
        KavrinHole* hole = getHole(n, false);
        if (hole && !(isLucysCurrentHole(hole) && hole->holeState == KavrinHole::Worked))
            hole->refreshRequest();
    }
}

void SceneGame::stopWorkersForDayEnd()
{
    for (KavrinWorker* worker : workers) {
        if (!worker)
            continue;
        worker->request = 0;
        worker->requestDetail = 0;
        if (worker->hole && worker->hole->balloon)
            worker->hole->balloon->setVisibleWithIcons(false);
        worker->setLook(KavrinCharacter::LookRest);
        worker->stopActions();
        QZ2::GameNode::removeModifiers(worker);
    }
}

void SceneGame::stopBossesForDayEnd()
{
    for (KavrinCharacter* boss : {static_cast<KavrinCharacter*>(lucy), static_cast<KavrinCharacter*>(hannah)}) {
        if (!boss)
            continue;
        boss->stopActions();
        QZ2::GameNode::removeModifiers(boss);
        boss->setLook(KavrinCharacter::LookStand);
    }
    // The cook rests (state 0), the toolmaker waits (state 1).
    if (cook)
        cook->stopProduction(KavrinGenerator::Stopped);
    if (toolmaker)
        toolmaker->stopProduction(KavrinGenerator::Idle);
}

// ---- frame, input and messages -----------------------------------------------

void SceneGame::update(int32_t elapsedMs)
{
    // The level replaces the framework scene's own update.
    if (heldWorker)
        placeHeldMark();
    if (!waitingPopups.empty() && !paused)
        showWaitingPopups(elapsedMs);
    // A figure that stops or walks under a rising pop-up: the pop-up steps off its face.
    if (!scorePopupLabels.empty() && !paused && scorePopupOnAFace())
        keepScorePopupsClear();
    if (!menuRequested)
        return;
    // Asked while the menu fades out after Resume: it opens again once that menu is gone.
    if (menuFadingOut())
        return;
    // The upgrade choice is a question of its own whose close lets the day go on:
    // the menu waits until the choice has gone, then holds the day.
    if (state == StateUpgradeChoice)
        return;
    // From the day's end dialog on the day has no menu: opened over that dialog it
    // would take its clicks and hold the day paused under it. A request made just
    // before the dialog opened is dropped with the rest.
    if (!paused && state < StateDayEndDialog) {
        if (QZ2::Dialog* menu = getDialog("DIALOG_MENU"))
            showDialog(menu);
        if (container)
            container->paused = true;
        paused = true;
    }
    menuRequested = false;
}

bool SceneGame::menuFadingOut()
{
    const auto cached = dialogCache.find("DIALOG_MENU");
    if (cached == dialogCache.end() || !isDialogShown("DIALOG_MENU"))
        return false;
    const QZ2::Dialog* menu = cached->second.get();
    return menu->isKindOf(kv::types::DialogKavrin) && static_cast<const DialogKavrin*>(menu)->closing;
}

void SceneGame::onButtonClicked(QZ2::GameNode* component)
{
    if (component && component->name == "BUTTON_MENU")
        menuRequested = true;
}

void SceneGame::onMenuButton() { menuRequested = true; }

bool SceneGame::onMouseMove(QZ2::MouseMessageData* message)
{
    setHoverCursor(false);
    // The held worker hangs centred under the pointer.
    KavrinCharacter* held = paused || !message ? nullptr : heldCharacter();
    if (held)
        held->setPosition(message->x - held->getWidth() * 0.5f, message->y + held->getHeight() * 0.5f);
    return false;
}

bool SceneGame::onMouseUp(QZ2::MouseMessageData*)
{
    if (heldWorker) {
        setHeldWorker(nullptr);
        return true;
    }
    playGameSound("SOUND_CHOOSE_FAIL", kKavrinSection);
    return false;
}

bool SceneGame::handleMessage(QZ2::Message* message)
{
    if (!message)
        return false;
    bool asksForMenu = message->kind == QZ2::MessageType::Pause;
    if (message->kind == QZ2::MessageType::Focus) {
        const auto* focus = message->dataAs<QZ2::BoolMessageData>();
        asksForMenu = focus && !focus->value;
    }
    if (asksForMenu && state >= StatePlaying && state <= StateWinLose &&
        (!isDialogShown("DIALOG_MENU") || menuFadingOut()))
        menuRequested = true;
    return false;
}

// ---- the camp's pictures by day -------------------------------------------------

std::string SceneGame::campPictureFamily(const std::string& name)
{
    for (const char* family : {"GNEAUGOOD_", "TUTORIAL_"}) {
        if (name.rfind(family, 0) == 0)
            return family;
    }
    // A look's name carries its crew member's number after the prefix: "PICKER2_PICK".
    for (const char* prefix : {"DIGGER_MALE", "DIGGER_FEMALE", "PICKER"}) {
        const std::string_view start(prefix);
        if (name.rfind(start, 0) != 0)
            continue;
        size_t end = start.size();
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])))
            ++end;
        if (end > start.size() && end < name.size() && name[end] == '_')
            return name.substr(0, end + 1);
    }
    return {};
}

QZ2::QZVector<std::string> SceneGame::shownCampPictureFamilies() const
{
    QZ2::QZVector<std::string> families;
    const auto add = [&families](std::string family) {
        for (const std::string& each : families)
            if (each == family)
                return;
        families.pushBack(std::move(family));
    };
    for (KavrinWorker* worker : workers) {
        if (auto* digger = dynamic_cast<const KavrinDigger*>(worker)) // gender 2: female
            add((digger->gender == 2 ? "DIGGER_FEMALE" : "DIGGER_MALE") + std::to_string(digger->colour) + "_");
        else if (auto* picker = dynamic_cast<const KavrinPicker*>(worker))
            add("PICKER" + std::to_string(picker->colour) + "_");
    }
    if (hasGneaugood)
        add("GNEAUGOOD_");
    const KavrinPlayer* player = KavrinPlayer::current();
    // A context note may come on any day until the player has seen them all.
    const bool notesToCome =
        player && std::find(player->tutorialSeen.begin() + Tutorial::kIntroSteps, player->tutorialSeen.end(), false) !=
                      player->tutorialSeen.end();
    if (tutorial || !player || player->tutorialOn || notesToCome)
        add("TUTORIAL_");
    return families;
}

void SceneGame::fitCampPicturesToTheDay()
{
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    if (!resources)
        return;
    const QZ2::QZVector<std::string> shown = shownCampPictureFamilies();
    const auto isShown = [&shown](const std::string& family) {
        return std::find(shown.begin(), shown.end(), family) != shown.end();
    };
    // Set aside, the families this day leaves out stay out when the next day queues
    // the camp again (a day played again shows the same crew); the families it shows
    // that an earlier day set aside come back now, before any event asks for them.
    resources->setAsideUnheldResources(kKavrinSection, [&isShown](const std::string& name) {
        const std::string family = campPictureFamily(name);
        return !family.empty() && !isShown(family);
    });
    resources->takeBackResources(kKavrinSection, [&isShown](const std::string& name) {
        const std::string family = campPictureFamily(name);
        return !family.empty() && isShown(family);
    });
}

// ---- show, resume, hide --------------------------------------------------------

bool SceneGame::show()
{
    // Builds the camp the first time, shows the dialog part, keeps input off.
    const bool shown = SceneKavrin::show();

    std::string section;
    getWorldSection(section, currentWorld);
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    QZ2::ResourceObject* music = resources ? resources->getResource(musicName(), section) : nullptr;
    QZ2::BaseObject* stream = music ? music->getData() : nullptr;
    if (stream && stream->isKindOf(QZ2::types::SoundStream) && QZ2::SoundManager::instance)
        QZ2::SoundManager::instance->crossFadeMusic(static_cast<QZ2::SoundStream*>(stream), 1000, 0.7f, 600);

    if (QZ2::GameWindow::instance)
        QZ2::GameWindow::instance->messageHandler.addListener(this);
    paused = false;
    resetDay();
    fitCampPicturesToTheDay();
    if (resources) // before the freed heap goes back, below
        resources->shareFontPictures();
    letShellPicturesGo();
    return shown;
}

void SceneGame::resume()
{
    SceneKavrin::resume();
    if (isUpgradeDay() && !KVUpgradeHandler::get().hasUpgradeForDay(currentWorld, currentDay)) {
        openUpgradeDialog();
        return;
    }
    recallWorkers(StateCrewWalksIn);
    updateHourglassButton();
}

void SceneGame::hide()
{
    // Off to the shell: the camp's pictures, kept loaded for the next day, need not
    // keep the driver's copies while it is away.
    packPicturesWhileUndrawn(false);
    closeMenuDialogs();
    if (QZ2::GameWindow::instance)
        QZ2::GameWindow::instance->messageHandler.removeListener(this);
    cursorRequest.setActive(false);
    cursorRequest.active = false;
    switchInputOff();
    SceneKavrin::hide();
}

void SceneGame::closeMenuDialogs()
{
    closeDialog("TEXT_MENU_STOP");
    closeDialog("DIALOG_MENU");
    disableObjectInput();
}

void SceneGame::disableObjectInput()
{
    const auto switchOff = [](QZ2::GameNode* node) {
        auto* input = node ? static_cast<QZ2::iInputListener*>(node->queryInterface(&QZ2::types::iInputListener))
                           : nullptr;
        if (input && input->enabled) {
            input->enabled = false;
            input->resetInput();
        }
    };
    switchOff(hannah);
    switchOff(lucy);
    for (KavrinWorker* worker : workers)
        switchOff(worker);
    for (int n = 1; n <= 8; ++n)
        switchOff(getHole(n, false));
    for (const char* tableName : {"TABLE_COOKIE", "TABLE_HANNAH"}) {
        QZ2::Sprite* table = findComponent(tableName);
        for (QZ2::GameNode* child = table ? table->firstChild : nullptr; child; child = child->nextSibling)
            if (child->isKindOf(kv::types::ClickObject))
                switchOff(child);
    }
}

// ---- the day's dialogs ---------------------------------------------------------

void SceneGame::openUpgradeDialog()
{
    queueSectionAndWait("upgrades");
    if (QZ2::Dialog* dialog = getDialog("DIALOG_UPGRADE"))
        showDialog(dialog);
    setState(StateUpgradeChoice);
}

void SceneGame::openStageStartDialog()
{
    if (QZ2::Dialog* dialog = getDialog("DIALOG_STAGESTART"))
        showDialog(dialog);
    setState(StateDayStartDialog);
}

void SceneGame::askTutorial()
{
    // Asking again replaces an open question.
    DialogYesNo* question =
        DialogYesNo::ask(this, kTutorialQuestionKey, "TEXT_SHOW_TUTORIAL_TITLE", this,
                         &callback<&SceneGame::onTutorialYes>, this, &callback<&SceneGame::onTutorialNo>);
    tutorialQuestion = question;
    setState(StateTutorialQuestion);
    if (question)
        showDialog(question);
}

void SceneGame::onTutorialYes()
{
    if (KavrinPlayer* player = KavrinPlayer::current())
        player->tutorialOn = true;
    setState(StatePlaying);
    closeTutorialQuestion();
}

void SceneGame::onTutorialNo()
{
    if (KavrinPlayer* player = KavrinPlayer::current()) {
        player->tutorialAsked = true;
        player->tutorialOn = false;
    }
    setState(StatePlaying);
    closeTutorialQuestion();
}

void SceneGame::closeTutorialQuestion()
{
    // Only the question still cached here is ours to close: one closed some other
    // way has gone from the cache and may be freed already.
    const auto cached = dialogCache.find(kTutorialQuestionKey);
    QZ2::Dialog* question = cached != dialogCache.end() ? cached->second.get() : nullptr;
    if (!question || question != tutorialQuestion || !question->isKindOf(kv::types::DialogKavrin)) {
        onTutorialQuestionClosed();
        return;
    }
    auto* dialog = static_cast<DialogKavrin*>(question);
    dialog->setCloseCallback(this, &callback<&SceneGame::onTutorialQuestionClosed>);
    dialog->close();
}

void SceneGame::onTutorialQuestionClosed()
{
    closeDialog(kTutorialQuestionKey);
    tutorialQuestion = nullptr;
    const KavrinPlayer* player = KavrinPlayer::current();
    if (player && player->tutorialOn && !player->tutorialSeen[0])
        showTutorial(0, true);
}

void SceneGame::onFirstDayStartClosed()
{
    closeDialog("DIALOG_STAGESTART");
    askTutorial();
}

void SceneGame::onStageStartClosed()
{
    closeDialog("DIALOG_STAGESTART");
    offerDayStartTutorial();
}

void SceneGame::openMiniGame()
{
    // The cards are a bonus on the day's result: it is kept before they are dealt, so
    // that a kill or a leave while they are on the table loses at most their pairs.
    recordDayResult();
    queueSectionAndWait("minigame");
    // The cards' backs live in the world's own section.
    std::string backName;
    std::string backSection;
    minigameCardBackName(currentWorld, false, backName, backSection);
    if (!backSection.empty())
        queueSectionAndWait(backSection);
    if (QZ2::Dialog* dialog = getDialog(miniGameDialogName()))
        showDialog(dialog);
}

void SceneGame::onMiniGameClosed()
{
    closeDialog(miniGameDialogName());
    setState(StateWinLose);
}

void SceneGame::openStageEndDialog()
{
    if (QZ2::Dialog* dialog = getDialog("DIALOG_STAGEEND"))
        showDialog(dialog);
}

// ---- leaving -------------------------------------------------------------------

std::string SceneGame::unsavedWork() const
{
    // A won day is kept as the cards open; leaving them loses only their pairs. On a
    // day short of its goal the pairs are lost too, and with them the chance that
    // they lift the day past its goal.
    const bool cards = state == StateMiniGame;
    const bool underWay = state == StatePlaying || (state > StatePlaying && state < StateMiniGame && goalReached(funds, goal));
    if ((!underWay && !cards) || !QZ2::BasicProperties::instance)
        return {};
    return QZ2::BasicProperties::instance->getString(cards ? "CTEXT_QUIT_LOSES_CARDS" : "CTEXT_QUIT_LOSES_DAY");
}

std::string SceneGame::stopQuestion() const
{
    return state == StateMiniGame && dayWon() ? "TEXT_MENU_STOP_CARDS" : "TEXT_MENU_STOP";
}

void SceneGame::leaveLevel()
{
    if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance) {
        resources->clearLoadQueue();
        for (const char* section : kReturnSections)
            resources->queueSection(section);
    }
    pendingWorld = currentWorld;
    pendingDay = currentDay;
    suspended = true;
    paused = true;
    if (container)
        container->paused = true;
    QZ2::SceneManager* manager = QZ2::SceneManager::instance;
    if (!manager)
        return;
    manager->setTransition("TRANSITION_DEFAULT");
    // An unknown return scene would leave a suspended day on screen.
    const std::string next =
        !returnSceneName.empty() && manager->getScene(returnSceneName) ? returnSceneName : kFallbackScene;
    manager->activateScene(next);
}

std::string SceneGame::musicName() const
{
    std::string worldName;
    getWorldName(currentWorld, worldName);
    return "MUSIC_" + worldName;
}
