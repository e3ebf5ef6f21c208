#include "game/objects/Lucy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/gui/Label.h"
#include "framework/gui/StyleParser.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierLocation.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/Sprite.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/WorldTables.h"
#include "game/objects/Hannah.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/LevelSite.h"
#include "game/objects/ModifierLucyTakesPhoto.h"
#include "game/objects/SiteAssets.h"
#include "game/objects/SiteSupport.h"

namespace {

const QZ2::CreatorRegistration kCreator("Lucy", &QZ2::createFromNode<Lucy>);

// Upgrade types: her walking speed, and her camera (notes and photo zooms).
constexpr int kWalkUpgrade = 2;
constexpr int kCameraUpgrade = 3;
// Tutorial steps she drives: the tool choice after step 9, the tool use after 11.
constexpr int kTutorialStepChooseTools = 9;
constexpr int kTutorialStepToolsChosen = 10;
constexpr int kTutorialStepGiveTool = 11;
constexpr int kTutorialStepToolGiven = 12;
// The artifact's description under it.
constexpr float kTextWidth = 250.0f;
constexpr float kTextHeight = 50.0f;
constexpr float kTextGap = 20.0f;
// How far down her picture Lucy's arms reach as she holds a find up (part of her height).
constexpr float kHeldUpReach = 0.6f;
// The screen's width, which the find's name stays within.
constexpr float kShownWidth = 800.0f;
constexpr float kShownHeight = 600.0f;
constexpr int kHoleCount = 8;

const char* lookImage(int look)
{
    switch (look) {
    case 1:
        return "LUCY_DEFAULT";
    case 2:
        return "LUCY_IDLE_HOLE";
    case 3:
        return "LUCY_WALK_BACK";
    case 5:
        return "LUCY_WALK_FRONT";
    case 7:
        return "LUCY_WALK_SIDE";
    case Lucy::LookActivity:
        return "LUCY_ACTIVITY";
    case 17:
        return "LUCY_WIN";
    case 18:
        return "LUCY_LOSE";
    case 19:
        return "LUCY_IDLE";
    default:
        return nullptr;
    }
}

int upgradeEffect(int type) { return KVUpgradeHandler::get().totalEffect(type); }

QZ2::Modifier* hang(QZ2::Modifier* parent, QZ2::Modifier* modifier, QZ2::GameNode* client)
{
    modifier->setClient(client);
    QZ2::Modifier::addChild(modifier, parent);
    return modifier;
}

// Loops of a frame animation that should last about `totalMs`: at least one.
int loopsFor(int totalMs, int frameTime, QZ2::Sprite* sprite)
{
    const int frames = std::max(sprite->getFrameCount(), 1);
    return std::max(totalMs / std::max(frameTime, 1) / frames, 1);
}

} // namespace

Lucy::Lucy() : KavrinBoss(0.0f, 0.0f) { loadSettings(); }

Lucy::Lucy(const QZ2::PropertyNode* node) : KavrinBoss(node) { loadSettings(); }

Lucy::~Lucy()
{
    currentHole = nullptr;
    if (artifactText)
        artifactText->setObsolete(true);
    artifactText = nullptr;
    if (activityModifier)
        activityModifier->setRemoved(true);
    activityModifier = nullptr;
}

void Lucy::loadSettings()
{
    loadBossLook("LUCY_DEFAULT", siteInt("LUCY_HOME_X"), siteInt("LUCY_HOME_Y"), siteInt("LUCY_WALKSPEED"));
    walkPixelsPerFrame = siteInt("LUCY_WALK_PIXELS_PER_FRAME");
    placeAtTent();
}

void Lucy::placeAtTent()
{
    setPosition(static_cast<float>(siteInt("LUCY_TENT_X")), static_cast<float>(siteInt("LUCY_TENT_Y")) + shapeHeight);
    groundPoint = {getX(), getY()};
}

// --- simple answers ------------------------------------------------------------------

void Lucy::getDirection(int& dx, int& dy)
{
    if (state != StateIdle) {
        dx = -1;
        dy = 0;
    } else {
        dx = 0;
        dy = -1;
    }
}

void Lucy::setLook(int look)
{
    if (const char* image = lookImage(std::abs(look)))
        setImage(siteImage(image));
    setFlipHorizontal(look < 0);
}

bool Lucy::isReady() { return state != StateWalking; }

bool Lucy::isHoverable() { return currentHole && currentHole->holeState == KavrinHole::Active && activity == ActivityWaitingForTools; }

bool Lucy::glowsOnHover() { return isHoverable(); }

bool Lucy::matchesItemKind(int request, int) { return request == RequestLucy; }

bool Lucy::usesBlinkAnimation() { return activity == ActivityWaitingForTools && !isImpatient(); }

bool Lucy::canQueueHole(ClickObject* object)
{
    // After the time is up no hole is hers to start, queued no more than ordered.
    LevelSite* level = activeLevel();
    return object && object->getTypeRecord()->name == "KavrinHole" && object != currentHole.get() &&
           !hasHoleQueued(object) && !(level && level->isTimeUp());
}


bool Lucy::hasHoleQueued(ClickObject* hole)
{
    return hole && hole->getTypeRecord()->name == "KavrinHole" && taskQueue.contains(hole);
}

int Lucy::getActivity() { return activity; }

void Lucy::setActivity(int newActivity)
{
    activity = newActivity;
    if (newActivity == ActivityUsingTool)
        endIdleModifier();
}

int Lucy::getUpgradeBonus() { return upgradeEffect(kWalkUpgrade); }

float Lucy::upgradeTimeFactor()
{
    const int effect = upgradeEffect(kCameraUpgrade);
    return effect != 0 ? static_cast<float>(effect) / 100.0f : 1.0f;
}

// --- waiting -------------------------------------------------------------------------

void Lucy::markWaitStart()
{
    int limit = 0;
    waitStart = 0;
    if (LevelSite* level = activeLevel())
        level->readClock(waitStart, limit);
}

bool Lucy::isImpatient()
{
    LevelSite* level = activeLevel();
    int elapsed = 0;
    int limit = 0;
    if (!level || !level->readClock(elapsed, limit))
        return false;
    return elapsed - waitStart > patience();
}

int Lucy::patience()
{
    const LevelSite* level = activeLevel();
    return level && level->timeUntilDiggerImpatient != 0 ? level->timeUntilDiggerImpatient : diggerImpatienceTime();
}

void Lucy::update(int32_t elapsedMs)
{
    KavrinBoss::update(elapsedMs);
    waitAfterTimeUp(elapsedMs);
    // A figure that walks up under the find's name while it shows: the name steps off
    // his face as it did off those there when it came up.
    if (artifactText && artifactText->visible && !artifactText->obsolete)
        keepArtifactTextOffFaces();
}

// --- after the time is up ------------------------------------------------------------------

void Lucy::waitAfterTimeUp(int elapsedMs)
{
    // The level clock stands still once the time is up: the wait is counted here, as
    // one wait from the time up on. Only a tool she wants on its way to her holds the
    // count; a walk of Hannah's with nothing for her starts nothing again.
    LevelSite* level = activeLevel();
    if (!level || !level->isTimeUp()) {
        waitedAfterTimeUp = 0;
        return;
    }
    // A tool at work in her hole (her activity still reads waiting) is no unanswered
    // wait: given up then, the find it frees would be lost though its score was paid.
    const bool toolAtWork = (currentHole && currentHole->holeState == KavrinHole::Worked) || !queuedToolRequests.empty();
    const bool counts = !level->paused &&
                        (level->state == LevelSite::StateTimeUp || level->state == LevelSite::StateAfterWhistle) &&
                        activity == ActivityWaitingForTools && !toolAtWork && !isBeingBroughtATool();
    if (!counts)
        return;
    waitedAfterTimeUp += std::max(elapsedMs, 0);
    if (waitedAfterTimeUp > patience())
        giveUpWaiting();
}

bool Lucy::isBeingBroughtATool()
{
    LevelSite* level = activeLevel();
    KavrinBoss* hannah = level ? level->hannah : nullptr;
    ClickObject* hole = currentHole.get();
    if (!hannah || !hole || (hannah->currentTarget.get() != hole && hannah->servedHole.get() != hole))
        return false;
    int request = 0;
    for (const QZ2::SmartPtr<ClickObject>& item : hannah->carriedItems)
        if (item && findWantedRequest(item.get(), request))
            return true;
    return false;
}

void Lucy::giveUpWaiting()
{
    const QZ2::SmartPtr<KavrinHole> hole = currentHole;
    waitedAfterTimeUp = 0;
    wantedRequests[0] = 0;
    wantedRequests[1] = 0;
    wantedCount = 0;
    queuedToolRequests.clear();
    setActivity(ActivityNone);
    endIdleModifier();
    taskQueue.clear();
    setCurrentHole(nullptr, true);
    if (hole) {
        const bool asks = hole->refreshRequest();
        if (hole->balloon)
            hole->balloon->setVisibleWithIcons(asks);
    }
    LevelSite* level = activeLevel();
    if (level && level->clickHandler)
        level->clickHandler->refreshCheckmarks();
    const QZ2::Point_t<float> home = getHomePoint();
    walkTo(static_cast<int>(home.x), static_cast<int>(home.y), home.x > getX() ? 1 : -1, 0, -1, -1);
}

void Lucy::setIdleLook(bool on)
{
    const bool impatient = currentHole && isImpatient();
    if (!on && !impatient) {
        setLook(currentHole ? LookStand : LookRest);
        return;
    }
    const char* image = !currentHole ? "LUCY_IDLE" : impatient ? "LUCY_IMPATIENT" : "LUCY_IDLE_HOLE";
    setImage(siteImage(image));
    setFrame(0);
}

int Lucy::getIdleFrameTime()
{
    return isAtHome() ? siteInt("TIME_LUCY_IDLE_FRAMESPEED_READ_MAP") : KavrinBoss::getIdleFrameTime();
}

// --- map reading at home -------------------------------------------------------------------

void Lucy::startIdleAnimation()
{
    if (!isAtHome()) {
        KavrinBoss::startIdleAnimation();
        return;
    }
    QZ2::ModifierContainer* container = resetIdleModifier();
    if (!container)
        return;
    QZ2::Modifier* step = hang(container, new QZ2::ModifierDelay(drawIdleWait()), this);
    step = then(step, &Lucy::onMapReadStart);
    int passes = siteInt("LUCY_IDLE_MAP_READ_NUM_LOOPS");
    if (passes > 1)
        passes = siteRandomInt(1, passes + 1);
    const int r = siteInt("TIME_IDLE_MAP_READ_FRAMERATE");
    for (int pass = 0; pass < passes; ++pass) {
        for (int frame = 0; frame < 2; ++frame) {
            step = hang(step, new QZ2::ModifierMethodParam<QZ2::Sprite, int32_t>(this, &QZ2::Sprite::setFrame, 0, frame),
                        this);
            step = hang(step, new QZ2::ModifierDelay(siteRandomInt(r / 2, r)), this);
        }
    }
    then(step, &Lucy::onMapReadEnd);
}

void Lucy::onMapReadStart()
{
    setIdleLook(true);
    setFrame(0);
}

void Lucy::onMapReadEnd()
{
    setIdleLook(false);
    setFrame(0);
    startIdleAnimation();
}

// --- her hole --------------------------------------------------------------------------------

void Lucy::setCurrentHole(KavrinHole* hole, bool withBlocks)
{
    if (currentHole && withBlocks)
        currentHole->enableStandBlock(0, false);
    currentHole = hole;
    if (currentHole && withBlocks)
        currentHole->enableStandBlock(0, true);
}

bool Lucy::findWantedRequest(ClickObject* item, int& request)
{
    if (!item)
        return false;
    for (int i = 0; i < 2; ++i) {
        const int wanted = wantedRequests[i];
        if (i == 1 && wanted == 0)
            break;
        if (item->matchesItemKind(wanted, 0)) {
            request = wanted;
            return true;
        }
    }
    return false;
}

void Lucy::clearWantedRequest(int code)
{
    for (int& wanted : wantedRequests) {
        if (wanted == code) {
            wanted = 0;
            --wantedCount;
            return;
        }
    }
}

void Lucy::refreshHole()
{
    if (currentHole)
        currentHole->refreshRequest();
    LevelSite* level = activeLevel();
    if (level && level->clickHandler)
        level->clickHandler->refreshCheckmarks();
}

// --- arriving and the activity machine ----------------------------------------------------

bool Lucy::interactWith(ClickObject* target)
{
    KavrinHole* hole = target && target->isKindOf(kv::types::KavrinHole) ? static_cast<KavrinHole*>(target) : nullptr;
    if (hole)
        setCurrentHole(hole, true);
    if (target && target->interactWith(this)) {
        if (hole)
            advanceActivity();
        return true;
    }
    setCurrentHole(nullptr, true);
    return false;
}

void Lucy::advanceActivity()
{
    int which = -1;
    if (!currentHole || !currentHole->acceptsDelivery(this, which)) {
        setActivity(ActivityNone);
        return;
    }
    if (currentHole->holeState == KavrinHole::Survey) {
        setActivity(ActivitySurveying);
        return;
    }
    if (currentHole->holeState != KavrinHole::Active || !currentHole->isAtArtifact())
        return;
    switch (activity) {
    case ActivityWaitingForTools:
        setActivity(ActivityUsingTool);
        break;
    case ActivityUsingTool:
        // With tools still queued she keeps using them.
        if (queuedToolRequests.empty())
            setActivity(ActivityCollecting);
        break;
    case ActivityTakingNotes: {
        setActivity(ActivityWaitingForTools);
        const bool asks = currentHole->refreshRequest();
        if (currentHole->balloon)
            currentHole->balloon->setVisibleWithIcons(asks);
        break;
    }
    default:
        setActivity(ActivityTakingNotes);
        break;
    }
}

bool Lucy::onArrival()
{
    const bool hadTarget = currentTarget.get() != nullptr;
    QZ2::GameNode::removeModifiers(this);
    endWalkModifier();
    groundPoint = {getX(), getY()};
    endIdleModifier();
    currentTarget = nullptr;
    LevelSite* level = activeLevel();
    if (hadTarget && level && level->clickHandler)
        level->clickHandler->refreshCheckmarks();

    switch (activity) {
    case ActivitySurveying:
        refreshHole();
        startSurvey();
        return true;
    case ActivityTakingNotes:
        refreshHole();
        takeNotes();
        return true;
    case ActivityWaitingForTools:
        markWaitStart();
        startIdleAnimation();
        return true;
    case ActivityUsingTool:
        if (!queuedToolRequests.empty()) {
            // The last tool handed over is used first.
            const int request = queuedToolRequests[queuedToolRequests.size() - 1];
            queuedToolRequests.remove(queuedToolRequests.size() - 1);
            endIdleModifier();
            workWithTool(request);
            return true;
        }
        if (wantedCount != 0) {
            waitForTools();
            return true;
        }
        setActivity(ActivityCollecting);
        [[fallthrough]];
    case ActivityCollecting:
        if (currentHole)
            currentHole->refreshRequest();
        collectArtifact();
        return true;
    default:
        return KavrinBoss::onArrival();
    }
}

void Lucy::waitForTools()
{
    setActivity(ActivityWaitingForTools);
    markWaitStart();
    startIdleAnimation();
    if (currentHole)
        currentHole->refreshRequest();
}

QZ2::Modifier* Lucy::then(QZ2::Modifier* parent, void (Lucy::*member)())
{
    return hang(parent, new QZ2::ModifierMethod<Lucy>(this, member), this);
}

// --- survey and notes ------------------------------------------------------------------------

void Lucy::startSurvey()
{
    setImage(siteImage("LUCY_SURVEY"));
    setFrame(0);
    playSiteSound("SOUND_LUCY_SURVEYS");
    QZ2::ModifierContainer* container = newSiteContainer();
    if (!container)
        return;
    LevelSite* level = activeLevel();
    const int frameTime = siteInt("TIME_SURVEY_FRAME");
    const int loops = loopsFor(level ? level->lucyTimeToSurveyHole : 0, frameTime, this);
    QZ2::Modifier* frames = hang(container, newDataFrameAnimation(loops, frameTime, QZ2::ModifierFrame::Forward), this);
    then(frames, &Lucy::onSurveyEnd);
}

void Lucy::onSurveyEnd()
{
    setActivity(ActivityNone);
    LevelSite* level = activeLevel();
    if (level)
        level->addScore(3, false, this, -1);
    const QZ2::SmartPtr<KavrinHole> hole = currentHole;
    // Told before she lets go, so that the hole's first request of the day is
    // silent: she is still standing at it.
    if (hole)
        hole->onSurveyed();
    setCurrentHole(nullptr, true);
    // Let go, the hole's balloon shows what it asks for (silently: no state changes).
    if (hole)
        hole->refreshRequest();
    onArrival();
}

int Lucy::notesTime()
{
    const int effect = upgradeEffect(kCameraUpgrade);
    const int time = siteInt("TIME_NOTES");
    return effect != 0 ? time * effect / 100 : time;
}

void Lucy::takeNotes()
{
    setImage(siteImage("LUCY_NOTES"));
    setFrame(0);
    playSiteSound("SOUND_LUCY_TAKES_NOTES");
    QZ2::ModifierContainer* container = newSiteContainer();
    if (container) {
        const int frameTime = siteInt("TIME_NOTES_FRAME");
        const int loops = loopsFor(notesTime(), frameTime, this);
        QZ2::Modifier* frames = hang(container, newDataFrameAnimation(loops, frameTime, QZ2::ModifierFrame::Switch), this);
        then(frames, &Lucy::onNotesEnd);
    }
    if (LevelSite* level = activeLevel())
        level->addScore(6, false, this, -1);
}

void Lucy::onNotesEnd()
{
    setLook(LookStand);
    chooseWantedRequests();
    advanceActivity();
    onArrival();
}

int Lucy::chooseWantedRequests()
{
    LevelSite* level = activeLevel();
    if (level && level->pendingTutorialStep() == kTutorialStepChooseTools) {
        wantedRequests[0] = RequestSifter;
        wantedRequests[1] = RequestBrush;
        wantedCount = 2;
        level->showTutorial(kTutorialStepToolsChosen, true);
        return wantedCount;
    }
    const int sprayBottle = level ? level->sprayBottle : 0;
    const float twoChance = level ? level->chanceLucyWantsTwoItems : 0.5f;
    const float multiChance = level ? level->chanceBottleMultiColor : 0.5f;
    const int count = siteRandomFloat() < twoChance ? 2 : 1;
    const int candidates[3] = {RequestSifter, RequestBrush, RequestBottle};
    const int candidateCount = sprayBottle > 0 ? 3 : 2;
    const auto isBottle = [](int code) { return code >= RequestBottle; };
    int chosen[2] = {0, 0};
    for (int place = 0; place < count; ++place) {
        int code = 0;
        do {
            code = candidates[siteRandomInt(0, candidateCount)];
        } while (place == 1 && (code == chosen[0] || (isBottle(code) && isBottle(chosen[0]))));
        if (code == RequestBottle && sprayBottle > 1 && siteRandomFloat() < multiChance)
            code = RequestMultiColourBottle;
        chosen[place] = code;
    }
    wantedRequests[0] = chosen[0];
    wantedRequests[1] = chosen[1];
    wantedCount = count;
    return count;
}

// --- tools -----------------------------------------------------------------------------------

bool Lucy::useTool(int request)
{
    endIdleModifier();
    LevelSite* level = activeLevel();
    if (level)
        level->addScore(4, isImpatient(), this, -1);
    if (currentHole && currentHole->holeState == KavrinHole::Worked) {
        queuedToolRequests.pushBack(request);
        return true;
    }
    if (level && level->pendingTutorialStep() == kTutorialStepGiveTool)
        level->showTutorial(kTutorialStepToolGiven, true);
    workWithTool(request);
    return true;
}

void Lucy::workWithTool(int request)
{
    if (!currentHole)
        return;
    switch (request) {
    case RequestSifter:
        currentHole->sift();
        break;
    case RequestBrush:
        currentHole->brush();
        break;
    case RequestBottle:
    case RequestMultiColourBottle:
        currentHole->spray(request);
        break;
    default:
        return;
    }
    // The hole is being worked on while the tool works (sifting says so itself).
    currentHole->setHoleState(KavrinHole::Worked);
}

void Lucy::showActivity(bool on)
{
    if (activityModifier)
        activityModifier->setRemoved(true);
    activityModifier = nullptr;
    if (!on) {
        setLook(LookStand);
        return;
    }
    setLook(LookActivity);
    QZ2::ModifierContainer* container = newSiteContainer();
    if (!container)
        return;
    activityModifier = container;
    hang(container, newEndlessFrameAnimation(siteInt("LUCY_ACTIVITY_FRAMESPEED"), QZ2::ModifierFrame::Switch), this);
}

void Lucy::onToolWorkDone()
{
    if (activityModifier)
        activityModifier->setRemoved(true);
    activityModifier = nullptr;
    setLook(LookStand);
    advanceActivity();
    onArrival();
}

// --- the artifact into its crate --------------------------------------------------------------

void Lucy::collectArtifact()
{
    if (!currentHole) {
        onArtifactInCrate();
        return;
    }
    currentHole->liftArtifact();
    collectedArtifact = currentHole->artifactSprite;
    QZ2::Sprite* artifact = collectedArtifact.get();
    LevelSite* level = activeLevel();
    QZ2::ModifierContainer* container = newSiteContainer();
    if (!artifact || !container) {
        onArtifactInCrate();
        return;
    }
    const float f = upgradeTimeFactor();
    const float smallScale = siteFloat("HOLE_ARTIFACT_SCALE");
    const int lidFrameTime = siteInt("TIME_ARTIFACT_LID_FRAMERATE");
    const int flightTime = siteInt("TIME_ITEM_ZOOM_TO_BIN");

    hang(container, new ModifierLucyTakesPhoto(this), this);
    playSiteSound("SOUND_ARTIFACT_FLIES_TO_CRATE");
    QZ2::Modifier* grown = hang(
        container,
        new QZ2::ModifierScale(static_cast<int>(static_cast<float>(siteInt("TIME_PHOTO_ZOOM_UP")) * f), smallScale, 1.0f, false),
        artifact);

    crateIndex = siteRandomInt(0, 2);
    QZ2::Sprite* lid = level ? level->crateLid(crateIndex) : nullptr;
    QZ2::Modifier* shown = then(grown, &Lucy::toggleArtifactText);
    // Without its lid the crate just takes the artifact.
    if (lid)
        hang(grown, newDataFrameAnimation(1, lidFrameTime, QZ2::ModifierFrame::Forward), lid);
    QZ2::Modifier* step = hang(shown, new QZ2::ModifierDelay(siteInt("TIME_ARTIFACT_TO_CRATE_BRIEF_DELAY")), this);
    step = then(step, &Lucy::toggleArtifactText);

    int crateX = 0;
    int crateY = 0;
    if (level)
        level->getCratePoint(crateIndex, crateX, crateY);
    hang(step,
         new QZ2::ModifierScale(static_cast<int>(static_cast<float>(flightTime) * f), 1.0f, smallScale, false),
         artifact);
    step = hang(step,
                new QZ2::ModifierLocationLine(flightTime, artifact->getX(), artifact->getY(),
                                              static_cast<float>(crateX), static_cast<float>(crateY), &QZ2::linearCurve),
                artifact);
    step = then(step, &Lucy::hideHoleArtifact);
    if (lid)
        step = hang(step, newDataFrameAnimation(1, lidFrameTime, QZ2::ModifierFrame::Backward), lid);
    then(step, &Lucy::onArtifactInCrate);
}

void Lucy::toggleArtifactText()
{
    if (artifactText) {
        artifactText->setObsolete(true);
        artifactText = nullptr;
        return;
    }
    if (!collectedArtifact)
        return;
    artifactText = new QZ2::Label(QZ2::findFontResource("FONT_Artifacts", kKavrinSection), 0.0f, 0.0f, kTextWidth,
                                  kTextHeight, QZ2::Label::WordWrap);
    artifactText->setAnchor(kAnchorCentre);
    artifactText->setAlignH(QZ2::Label::AlignCenter);
    QZ2::GameNode::addChild(artifactText.get(), collectedArtifact.get());
    // Over the find: under it lies its hole's dig meter.
    artifactText->setPosition(0.0f, -(collectedArtifact->getHeight() * 0.5f + kTextGap));
    std::string world;
    getWorldName(currentWorld, world);
    char key[96];
    std::snprintf(key, sizeof key, "TEXT_ARTIFACT_%s_%02d", world.c_str(), currentHole ? currentHole->artifactPicture : 0);
    if (QZ2::BasicProperties* texts = QZ2::BasicProperties::instance)
        artifactText->setText(texts->getString(key));
    keepArtifactTextOffFaces();
}

void Lucy::keepArtifactTextOffFaces()
{
    // Lucy stands beside the find with her face level with its name (and a digger
    // may stand at the hole's other side, or walk up later): the name stays where it
    // is while that is clear, else steps aside the least from its place over the find
    // that clears every face and dig meter, never further than half its width; when
    // no such step is clear (hemmed in at both ends, or by the screen's edge) it
    // rises over the faces, or else drops under the find, as little as it can.
    LevelSite* level = activeLevel();
    QZ2::GameNode* holder = artifactText ? artifactText->parent : nullptr;
    if (!level || !holder || !collectedArtifact)
        return;
    // Laid out first: until then the label keeps its whole area, as tall as two
    // lines, and a face under the one line of words would seem to be under them.
    artifactText->updateLayout();
    const float width = artifactText->measureText(QZ2::UTF8String(artifactText->getText()), -1);
    const auto a = artifactText->localToGlobal(0, 0);
    const auto b = artifactText->localToGlobal(artifactText->getWidth(), artifactText->getHeight());
    const float scale = std::abs(b.x - a.x) / std::max(artifactText->getWidth(), 1.0f);
    if (width <= 0 || scale <= 0)
        return;
    const float shownWidth = width * scale;
    const QZ2::RectF words{(a.x + b.x - shownWidth) / 2, std::min(a.y, b.y), shownWidth, std::abs(b.y - a.y)};
    // Its place over the find: where it came up, right over its middle.
    const float restY = -(collectedArtifact->getHeight() * 0.5f + kTextGap);
    const float awayX = artifactText->getX() * scale;
    const float awayY = (artifactText->getY() - restY) * scale;
    std::vector<QZ2::RectF> kept;
    for (const auto& face : site::figureFaces(*level))
        kept.push_back(face.second);
    for (int n = 1; n <= kHoleCount; ++n)
        if (KavrinHole* hole = level->getHole(n, false); hole && hole->meter && hole->meter->visible)
            kept.push_back(site::screenBox(*hole->meter));
    // Her own arm and shoulder as she holds the find up beside it, and the find itself.
    const QZ2::RectF figure = site::screenBox(*this);
    kept.push_back({figure.x, figure.y, figure.width, figure.height * kHeldUpReach});
    kept.push_back(site::screenBox(*collectedArtifact));
    // A little air between the words and a face, or the first letter touches a cheek.
    constexpr float kAir = 8.0f;
    const auto clear = [&kept](const QZ2::RectF& box) {
        if (box.x < 0 || box.y < 0 || box.x + box.width > kShownWidth || box.y + box.height > kShownHeight)
            return false;
        const QZ2::RectF aired{box.x - kAir, box.y, box.width + 2 * kAir, box.height};
        return std::none_of(kept.begin(), kept.end(), [&aired](const QZ2::RectF& other) { return aired.intersects(other); });
    };
    if (clear(words))
        return;
    const QZ2::RectF rest{words.x - awayX, words.y - awayY, words.width, words.height};
    constexpr float kStep = 2.0f;
    const auto sideways = [&](float dy) {
        for (float shift = 0; shift <= shownWidth / 2; shift += kStep)
            for (const float dx : {shift, -shift})
                if (clear({rest.x + dx, rest.y + dy, rest.width, rest.height})) {
                    artifactText->setPosition(dx / scale, restY + dy / scale);
                    return true;
                }
        return false;
    };
    if (sideways(0))
        return;
    // Over or under the find, up to a find's height and a face's away.
    const float reach = collectedArtifact->getHeight() * scale + 2 * kTextGap + 3 * words.height;
    for (float dy = kStep; dy <= reach; dy += kStep)
        if (sideways(-dy) || sideways(dy))
            return;
}

void Lucy::hideHoleArtifact()
{
    // In the crate the artifact is done with: out of the scene, or every
    // collection of the day would leave a hidden sprite behind. The hole keeps
    // its reference until it completes the step.
    if (collectedArtifact) {
        collectedArtifact->setVisible(false);
        collectedArtifact->setObsolete(true);
    }
}

void Lucy::onArtifactInCrate()
{
    setActivity(ActivityNone);
    const QZ2::SmartPtr<KavrinHole> hole = currentHole;
    LevelSite* level = activeLevel();
    if (level && hole) {
        const bool worked = hole->holeState == KavrinHole::Active || hole->holeState == KavrinHole::Worked;
        const char letter = worked ? hole->currentLayer() : 0;
        const int kind = letter == 'G' ? 13 : letter == 'S' ? 12 : 11;
        level->addScore(kind, false, this, crateIndex);
        level->addFoundArtifact(hole->artifactPicture);
    }
    setCurrentHole(nullptr, true);
    crateIndex = -1;
    collectedArtifact = nullptr;
    if (hole)
        hole->completeStep();
    onArrival();
}
