#include "game/objects/KavrinHole.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/Sprite.h"
#include "framework/scenes/Scene.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/WorldTables.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinWorker.h"

namespace {
const QZ2::CreatorRegistration kCreator("KavrinHole", &QZ2::createFromNode<KavrinHole>);

bool isArtifactLetter(char letter) { return letter == 'B' || letter == 'S' || letter == 'G'; }

int nodeInt(const QZ2::PropertyNode* node, const char* key)
{
    if (!node)
        return 0;
    const std::string text = node->getString(key);
    return text.empty() ? 0 : std::atoi(text.c_str());
}
} // namespace

KavrinHole::KavrinHole(const QZ2::PropertyNode* node) : ClickObject(node)
{
    if (node && node->hasProperty("startstate")) {
        const std::string text = node->getString("startstate");
        if (text == "inactive")
            startState = Inactive;
        else if (text == "survey")
            startState = Survey;
    }
    buildAt(static_cast<float>(nodeInt(node, "x")), static_cast<float>(nodeInt(node, "y")));
}

KavrinHole::~KavrinHole()
{
    // The balloon lives in the scene's balloon layer, away from the hole: retire it
    // with the hole. The meter is a child and goes with the hole's subtree.
    if (balloon)
        balloon->setObsolete(true);
    dropParts();
}

bool KavrinHole::hitTest(float px, float py)
{
    const QZ2::RectF r = hitRect();
    return px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height;
}

int KavrinHole::getInteraction(ClickObject* object)
{
    return ClickObject::getInteraction(object);
}

bool KavrinHole::interactWith(ClickObject* object)
{
    return ClickObject::interactWith(object);
}

bool KavrinHole::isHoverable() { return true; }

bool KavrinHole::glowsOnHover() { return true; }

bool KavrinHole::needsSurveyor()
{
    return ClickObject::needsSurveyor();
}

void KavrinHole::beginHandOver()
{
    ClickObject::beginHandOver();
}

void KavrinHole::endHandOver()
{
    ClickObject::endHandOver();
}

QZ2::Point_t<float> KavrinHole::getStandPoint(int visitorKind)
{
    const QZ2::RectF r = standRect();
    switch (visitorKind) {
    case 0:
    case 5:
        return {r.x - 3.0f, r.y + 40.0f};
    case 1:
        return {r.x + r.width + 3.0f, r.y + r.height * 0.75f - 14.5f};
    case 2:
        return {r.x + r.width * 0.5f, r.y + 14.0f};
    case 3:
        return {r.x + r.width * 0.5f, r.y};
    case 4:
        return {r.x + r.width / 3.0f, r.y + r.height + 5.0f};
    default:
        return {0.0f, 0.0f};
    }
}

void KavrinHole::buildAt(float px, float py)
{
    std::string backName;
    std::string tileName;
    pickGroundImages(backName, tileName);
    std::string section;
    getWorldSection(section, currentWorld);
    const int dx = siteInt("HOLE_BACK_DELTA_X");
    const int dy = siteInt("HOLE_BACK_DELTA_Y");
    setImage(siteImage(backName, section));
    setPosition(px + static_cast<float>(dx), py + static_cast<float>(dy));

    holeSprite = new QZ2::Sprite(static_cast<float>(-dx), static_cast<float>(-dy), siteImage("HOLES_HOLE1"));
    QZ2::GameNode::addChild(holeSprite.get(), this);
    tileSprite = new QZ2::Sprite(0.0f, 0.0f, siteImage(tileName, section));
    QZ2::GameNode::addChild(tileSprite.get(), this);

    if (startState != Inactive) {
        if (LevelSite* level = activeLevel()) {
            const QZ2::RectF block = pathBlockRect();
            level->pathFinder.appendBlock(block.x, block.y, block.width, block.height, true);
            const QZ2::Point_t<float> p0 = getStandPoint(0);
            const QZ2::Point_t<float> p1 = getStandPoint(1);
            standBlocks[0] = level->pathFinder.appendBlock(p0.x - 30.0f, p0.y, 70.0f, 25.0f, false);
            standBlocks[1] = level->pathFinder.appendBlock(p1.x - 5.0f, p1.y, 50.0f, 25.0f, false);
        }
    }

    balloon = new KavrinReqBalloon(static_cast<float>(siteInt("DIGGER_REQBALLOON_LEFT_ONEP_X")),
                                   static_cast<float>(siteInt("DIGGER_REQBALLOON_LEFT_ONEP_Y")),
                                   siteImage("REQ_SPEECH_LEFT_1P"));
    balloon->setHole(this);
    balloon->setVisible(false);
    meter = new KavrinMeter(static_cast<float>(siteInt("HOLE_METER_X")), static_cast<float>(siteInt("HOLE_METER_Y")),
                            siteImage("METER_BACKGROUND"));
    meter->setHole(this);
    meter->setVisible(false);
    QZ2::GameNode::addChild(meter.get(), this);

    setFrame(0);
    updateLook();
    servedThisRound[0] = servedThisRound[1] = false;
}

void KavrinHole::pickGroundImages(std::string& backName, std::string& tileName)
{
    std::string world;
    getWorldName(currentWorld, world);
    const int n = siteRandomInt(1, 4);
    const int m = siteRandomInt(1, 4);
    backName = "HOLES_" + world + "_BACK" + std::to_string(n);
    tileName = "HOLES_" + world + "_TILE" + std::to_string(m);
}

void KavrinHole::generateDigSequence(int bronze, int silver, int gold)
{
    LevelSite* level = activeLevel();
    const int minDepth = level ? level->minExcavationDepth : 0;
    const int maxDepth = level ? level->maxExcavationDepth : 0;
    bronze = std::max(bronze, 0);
    silver = std::max(silver, 0);
    gold = std::max(gold, 0);
    std::vector<int> lengths(static_cast<size_t>(bronze + silver + gold));
    int total = 0;
    for (int& length : lengths) {
        length = siteRandomInt(0, maxDepth - minDepth + 1) + minDepth + 1;
        total += length;
    }
    digSequence.assign(static_cast<size_t>(total), 'D');
    sequenceLength = total;
    int end = 0;
    for (int length : lengths) {
        end += length;
        char letter = 'G';
        if (bronze > 0 && silver > 0)
            letter = siteRandomInt(0, 10) < 6 ? 'B' : 'S';
        else if (bronze > 0)
            letter = 'B';
        else if (silver > 0)
            letter = 'S';
        (letter == 'B' ? bronze : letter == 'S' ? silver : gold) -= 1;
        digSequence[static_cast<size_t>(end - 1)] = letter;
    }
    stepIndex = 0;
    rockIndex = 0;
    picksLeft = 0;
    rockCount = 0;
    rockPicks.clear();
    placeRocks();
    stepsDone = 0;
    celebrationsDone = 0;
    if (meter)
        meter->depth = 0.0f;
    setHoleState(startState);
    for (QZ2::SmartPtr<KavrinWorker>& place : workerPlaces) {
        if (place)
            removeWorker(place.get());
    }
    setFrame(0);
    updateLook();

    auto* scene = dynamic_cast<QZ2::Scene*>(level);
    QZ2::Sprite* marker = scene ? scene->findComponent("BALLOON_Z_ORDER_START") : nullptr;
    // Linking moves a linked balloon and keeps the tree's one reference.
    if (balloon && marker)
        QZ2::GameNode::insertAfter(balloon.get(), marker);
}

void KavrinHole::placeRocks()
{
    LevelSite* level = activeLevel();
    if (!level || level->maxRocksPerHole <= 0)
        return;
    const float chance = siteRandomFloat();
    if (level->rockChancePerHole <= chance && level->minRocksPerHole == 0)
        return;
    rockCount = siteRandomInt(std::max(level->minRocksPerHole, 1), level->maxRocksPerHole + 1);
    // Rocks that find no place keep a zero count of picks.
    rockPicks.assign(static_cast<size_t>(rockCount) + 1, '\0');
    int placed = 0;
    for (int i = 0; i < rockCount; ++i) {
        int found = -1;
        for (int attempt = 0; attempt < 3 * sequenceLength && found < 0; ++attempt) {
            const int position = siteRandomInt(0, sequenceLength);
            if (layerAt(position) == 'D' && rockFits(position))
                found = position;
        }
        if (found < 0)
            break;
        digSequence[static_cast<size_t>(found)] = 'R';
        // The pick counter is a signed byte: more than 127 picks would wrap.
        const int picks = siteRandomInt(level->minPicksPerRock, level->maxPicksPerRock + 1);
        rockPicks[static_cast<size_t>(i)] = static_cast<char>(std::clamp(picks, 0, 127));
        ++placed;
    }
    if (placed > 0) {
        rockIndex = 0;
        picksLeft = static_cast<signed char>(rockPicks[0]);
    }
}

bool KavrinHole::rockFits(int position) const
{
    // Each side must either end at once or offer five dirt letters: a rock never
    // leaves a run of one to four letters of dirt on either side.
    for (const int step : {-1, 1}) {
        int run = 0;
        for (int p = position + step; run < 5 && p >= 0 && p < sequenceLength && layerAt(p) == 'D'; p += step)
            ++run;
        if (run != 0 && run != 5)
            return false;
    }
    return true;
}

bool KavrinHole::isDirtLayer() const
{
    return (holeState == Active || holeState == Worked) && sequenceLength > 0 && currentLayer() == 'D';
}

bool KavrinHole::isRockLayer() const
{
    return (holeState == Active || holeState == Worked) && sequenceLength > 0 && currentLayer() == 'R';
}

bool KavrinHole::isAtArtifact() const
{
    return (holeState == Active || holeState == Worked) && sequenceLength > 0 && isArtifactLetter(currentLayer());
}

bool KavrinHole::needsDigger() const { return workerCount() < 2 && isDirtLayer(); }

bool KavrinHole::needsPicker() const { return workerCount() < 2 && isRockLayer(); }

int KavrinHole::currentRequest() const
{
    if (holeState != Active)
        return RequestNothing;
    if (isAtArtifact())
        return RequestLucy;
    if (isRockLayer())
        return RequestPicker;
    if (isDirtLayer())
        return RequestDigger;
    return RequestNothing;
}

char KavrinHole::layerAt(int index) const
{
    if (index < 0 || index >= sequenceLength || index >= static_cast<int>(digSequence.size()))
        return 0;
    return digSequence[static_cast<size_t>(index)];
}

char KavrinHole::currentLayer() const
{
    return layerAt(stepIndex + static_cast<int>(std::trunc(meterDepth() * 0.25f)));
}

int KavrinHole::upcomingLayers(std::string& out, int offset) const
{
    out.clear();
    for (int i = stepIndex + offset; i >= 0 && i < sequenceLength && out.size() < 40; ++i)
        out.push_back(layerAt(i));
    return static_cast<int>(out.size());
}

int KavrinHole::nextArtifactAfter(int index, char& letter) const
{
    for (int i = std::max(index + 1, 0); i < sequenceLength; ++i) {
        if (isArtifactLetter(layerAt(i))) {
            letter = layerAt(i);
            return i;
        }
    }
    return -1;
}

void KavrinHole::clearDugDirt()
{
    const int dug = static_cast<int>(std::trunc(meterDepth() * 0.25f));
    while (stepIndex < sequenceLength && layerAt(stepIndex) == 'D')
        ++stepIndex;
    if (dug != 0 && meter)
        meter->depth = 0.0f;
    tellMeter();
    updateLook();
}

void KavrinHole::pickStroke()
{
    if (isRockLayer()) {
        picksLeft = static_cast<signed char>(picksLeft - 1);
        if (picksLeft <= 0) {
            ++rockIndex;
            picksLeft = rockIndex < rockCount ? static_cast<signed char>(rockPicks[static_cast<size_t>(rockIndex)]) : 0;
            ++stepIndex;
            tellMeter();
        }
    }
    updateLook();
}

void KavrinHole::completeStep()
{
    ++stepIndex;
    tellMeter();
    LevelSite* level = activeLevel();
    if (stepIndex < sequenceLength) {
        setHoleState(Active);
        if (level)
            level->announceWork();
    } else {
        setHoleState(Finished);
        if (!level || !level->allHolesFinished())
            playSiteSound("SOUND_HOLE_FINISHED");
        if (level)
            level->checkAllHolesFinished();
    }
    ++stepsDone;
    removeArtifact();
    updateLook();
}

void KavrinHole::setHoleState(State newState)
{
    const State old = holeState;
    holeState = newState;
    LevelSite* level = activeLevel();
    if (old == Inactive || old == Active || newState != Active || (level && level->isLucysCurrentHole(this)))
        return;
    switch (currentRequest()) {
    case RequestLucy:
        playSiteSound("SOUND_HOLE_REQUEST_LUCY");
        break;
    case RequestPicker:
        playSiteSound("SOUND_HOLE_REQUEST_PICKER");
        break;
    case RequestDigger:
        playSiteSound("SOUND_HOLE_REQUEST_DIGGER");
        break;
    default:
        break;
    }
}

void KavrinHole::updateLook()
{
    if (meter)
        meter->setVisible(false);
    switch (holeState) {
    case Inactive:
        setVisible(false);
        return;
    case Finished:
        setVisible(true);
        if (!ropesSprite) {
            ropesSprite = new QZ2::Sprite(static_cast<float>(siteInt("HOLE_ROPES_X")),
                                          static_cast<float>(siteInt("HOLE_ROPES_Y")), siteImage("HOLES_FINISHED_ROPES"));
            QZ2::GameNode::addChild(ropesSprite.get(), this);
        }
        if (holeSprite) {
            holeSprite->setImage(siteImage("HOLES_HOLE1"));
            holeSprite->setFrame(std::max(holeSprite->getFrameCount(), 1) - 1);
            holeSprite->setVisible(true);
        }
        if (balloon)
            balloon->setVisibleWithIcons(false);
        return;
    case Survey:
        setVisible(true);
        if (holeSprite) {
            holeSprite->setImage(siteImage("HOLES_SURVEY"));
            holeSprite->setFrame(0);
            holeSprite->setVisible(true);
        }
        return;
    case Active:
    case Worked: {
        const int frame = holeFrame();
        setVisible(true);
        if (holeSprite) {
            holeSprite->setImage(siteImage("HOLES_HOLE1"));
            holeSprite->setFrame(frame);
            holeSprite->setVisible(true);
        }
        refreshRequest();
        if (meter) {
            meter->rebuildStrip();
            meter->setVisible(true);
        }
        return;
    }
    }
}

int KavrinHole::holeFrame() const
{
    const int frame = stepsDone == 0 && stepIndex == 0 ? (workerCount() > 0 ? 1 : 0) : stepsDone + 1;
    const int frames = holeSprite ? std::max(holeSprite->getFrameCount(), 1) : 1;
    return std::min(frame, frames - 1);
}

void KavrinHole::flapSurveyFlag()
{
    if (flagAnimation) {
        flagAnimation->setRemoved(true);
        flagAnimation = nullptr;
    }
    QZ2::ModifierContainer* container = newSiteContainer();
    if (!container || !holeSprite)
        return;
    flagAnimation = container;
    QZ2::Modifier* flap = newEndlessFrameAnimation(siteInt("TIME_HOLE_FLAG_FLAP_FRAMERATE"), QZ2::ModifierFrame::Forward);
    flap->setClient(holeSprite.get());
    QZ2::Modifier::addChild(flap, container);
}

void KavrinHole::onSurveyed()
{
    setHoleState(Active);
    if (flagAnimation) {
        flagAnimation->setRemoved(true);
        flagAnimation = nullptr;
    }
    updateLook();
    LevelSite* level = activeLevel();
    if (!level)
        return;
    level->announceWork();
    if (level->pendingTutorialStep() == 4)
        level->showTutorial(5, true);
}

void KavrinHole::tellMeter()
{
    if (!meter)
        return;
    const bool atArtifact = isAtArtifact();
    meter->pulseArrow(atArtifact);
    meter->showSparkles(atArtifact);
}

float KavrinHole::meterDepth() const { return meter ? meter->depth : 0.0f; }

QZ2::RectF KavrinHole::pathBlockRect() const { return {x - 33.0f, y + 14.0f, 123.0f, 60.0f}; }

QZ2::RectF KavrinHole::standRect() const { return {x - 33.0f, y, 123.0f, 70.0f}; }

QZ2::RectF KavrinHole::hitRect() const { return {x - 10.0f, y - 10.0f, 130.0f, 70.0f}; }

int KavrinHole::workerCount() const { return (workerPlaces[0] ? 1 : 0) + (workerPlaces[1] ? 1 : 0); }

int KavrinHole::freeWorkerPlace() const
{
    return 0;
}

KavrinWorker* KavrinHole::otherWorker(KavrinWorker* /*worker*/) const
{
    return nullptr;
}

int KavrinHole::alertWorkerCount() const
{
    return 0;
}

bool KavrinHole::isMirroredPlace(const KavrinWorker* /*worker*/) const
{
    return false;
}

bool KavrinHole::acceptsWorker(KavrinWorker* /*worker*/)
{
    return false;
}

void KavrinHole::addWorker(KavrinWorker* /*worker*/)
{
}

void KavrinHole::removeWorker(KavrinWorker* /*worker*/)
{
}

void KavrinHole::releaseWorkersWithoutNeed()
{
}

void KavrinHole::sendAllWorkersAway()
{
}

void KavrinHole::sendOtherWorkersAway(KavrinWorker* /*worker*/)
{
}

void KavrinHole::onCelebrationDone()
{
}

void KavrinHole::panicWorkers(bool /*on*/)
{
}

bool KavrinHole::refreshRequest()
{
    return false;
}

bool KavrinHole::waitsForLucy() const
{
    return false;
}

bool KavrinHole::acceptsDelivery(ClickObject* /*object*/, int& /*which*/)
{
    return false;
}

void KavrinHole::revealArtifact()
{
}

void KavrinHole::pickDirtImage(std::string& /*out*/)
{
}

bool KavrinHole::sift()
{
    return false;
}

bool KavrinHole::brush()
{
    return false;
}

bool KavrinHole::spray(int /*servedCode*/)
{
    return false;
}

void KavrinHole::liftArtifact()
{
}

void KavrinHole::removeArtifact()
{
}

void KavrinHole::hideTool()
{
}

void KavrinHole::showTool(int /*tool*/)
{
}

void KavrinHole::showDust(int /*tool*/)
{
}

void KavrinHole::removeDust()
{
}

int KavrinHole::drawArtifactPicture()
{
    return 0;
}

int KavrinHole::siftTime() const
{
    return 0;
}

int KavrinHole::brushTime() const
{
    return 0;
}

void KavrinHole::createSparkles()
{
}

void KavrinHole::startSparkles(bool /*on*/)
{
}

void KavrinHole::restartSparkles()
{
}

void KavrinHole::removeSparkles()
{
}

void KavrinHole::onToolWorkDone()
{
}

void KavrinHole::dropParts()
{
    for (QZ2::SmartPtr<KavrinWorker>& place : workerPlaces) {
        if (place && place->hole.get() == this)
            place->hole = nullptr;
        place = nullptr;
    }
    if (balloon) {
        balloon->hole = nullptr;
        balloon = nullptr;
    }
    if (meter) {
        meter->hole = nullptr;
        meter = nullptr;
    }
    for (QZ2::SmartPtr<QZ2::Modifier>* animation : {&flagAnimation, &sparkleAnimation}) {
        if (*animation)
            (*animation)->setRemoved(true);
        *animation = nullptr;
    }
}
