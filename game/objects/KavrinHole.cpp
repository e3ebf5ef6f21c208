#include "game/objects/KavrinHole.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinWorker.h"

namespace {
const QZ2::CreatorRegistration kCreator("KavrinHole", &QZ2::createFromNode<KavrinHole>);
} // namespace

KavrinHole::KavrinHole(const QZ2::PropertyNode* node) : ClickObject(node) {}

KavrinHole::~KavrinHole() = default;

bool KavrinHole::hitTest(float px, float py)
{
    return ClickObject::hitTest(px, py);
}

int KavrinHole::getInteraction(ClickObject* object)
{
    return ClickObject::getInteraction(object);
}

bool KavrinHole::interactWith(ClickObject* object)
{
    return ClickObject::interactWith(object);
}

bool KavrinHole::isHoverable()
{
    return ClickObject::isHoverable();
}

bool KavrinHole::glowsOnHover()
{
    return ClickObject::glowsOnHover();
}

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
    return ClickObject::getStandPoint(visitorKind);
}

void KavrinHole::buildAt(float /*x*/, float /*y*/)
{
}

void KavrinHole::pickGroundImages(std::string& /*backName*/, std::string& /*tileName*/)
{
}

void KavrinHole::generateDigSequence(int /*bronze*/, int /*silver*/, int /*gold*/)
{
}

void KavrinHole::placeRocks()
{
}

bool KavrinHole::rockFits(int /*position*/) const
{
    return false;
}

bool KavrinHole::isDirtLayer() const
{
    return false;
}

bool KavrinHole::isRockLayer() const
{
    return false;
}

bool KavrinHole::isAtArtifact() const
{
    return false;
}

bool KavrinHole::needsDigger() const
{
    return false;
}

bool KavrinHole::needsPicker() const
{
    return false;
}

int KavrinHole::currentRequest() const
{
    return 0;
}

char KavrinHole::layerAt(int /*index*/) const
{
    return 0;
}

char KavrinHole::currentLayer() const
{
    return 0;
}

int KavrinHole::upcomingLayers(std::string& /*out*/, int /*offset*/) const
{
    return 0;
}

int KavrinHole::nextArtifactAfter(int /*index*/, char& /*letter*/) const
{
    return 0;
}

void KavrinHole::clearDugDirt()
{
}

void KavrinHole::pickStroke()
{
}

void KavrinHole::completeStep()
{
}

void KavrinHole::setHoleState(State /*newState*/)
{
}

void KavrinHole::updateLook()
{
}

int KavrinHole::holeFrame() const
{
    return 0;
}

void KavrinHole::flapSurveyFlag()
{
}

void KavrinHole::onSurveyed()
{
}

void KavrinHole::tellMeter()
{
}

float KavrinHole::meterDepth() const
{
    return 0;
}

QZ2::RectF KavrinHole::pathBlockRect() const
{
    return {};
}

QZ2::RectF KavrinHole::standRect() const
{
    return {};
}

QZ2::RectF KavrinHole::hitRect() const
{
    return {};
}

int KavrinHole::workerCount() const
{
    return 0;
}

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
}

