#include "game/objects/Lucy.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/gui/Label.h"
#include "framework/scene/Sprite.h"
#include "game/objects/KavrinHole.h"

namespace {
const QZ2::CreatorRegistration kCreator("Lucy", &QZ2::createFromNode<Lucy>);
} // namespace

Lucy::Lucy() : KavrinBoss(0.0f, 0.0f) { loadSettings(); }

Lucy::Lucy(const QZ2::PropertyNode* node) : KavrinBoss(node) { loadSettings(); }

Lucy::~Lucy() = default;

ModifierLucyTakesPhoto::ModifierLucyTakesPhoto(Lucy* photographer) : lucy(photographer) { options = Blocking; }

ModifierLucyTakesPhoto::~ModifierLucyTakesPhoto() = default;

void Lucy::getDirection(int& dx, int& dy)
{
    KavrinBoss::getDirection(dx, dy);
}

void Lucy::setLook(int look)
{
    KavrinBoss::setLook(look);
}

bool Lucy::onArrival()
{
    return KavrinBoss::onArrival();
}

bool Lucy::interactWith(ClickObject* target)
{
    return KavrinBoss::interactWith(target);
}

bool Lucy::isReady()
{
    return KavrinBoss::isReady();
}

bool Lucy::isHoverable()
{
    return KavrinBoss::isHoverable();
}

bool Lucy::glowsOnHover()
{
    return KavrinBoss::glowsOnHover();
}

bool Lucy::matchesItemKind(int request, int detail)
{
    return KavrinBoss::matchesItemKind(request, detail);
}

void Lucy::startIdleAnimation()
{
    KavrinBoss::startIdleAnimation();
}

void Lucy::setIdleLook(bool on)
{
    KavrinBoss::setIdleLook(on);
}

int Lucy::getIdleFrameTime()
{
    return KavrinBoss::getIdleFrameTime();
}

bool Lucy::usesBlinkAnimation()
{
    return KavrinBoss::usesBlinkAnimation();
}

bool Lucy::canQueueHole(ClickObject* object)
{
    return KavrinBoss::canQueueHole(object);
}

int Lucy::getActivity()
{
    return KavrinBoss::getActivity();
}

void Lucy::setActivity(int newActivity)
{
    KavrinBoss::setActivity(newActivity);
}

int Lucy::getUpgradeBonus()
{
    return KavrinBoss::getUpgradeBonus();
}

void Lucy::placeAtTent()
{
    KavrinBoss::placeAtTent();
}

void Lucy::loadSettings()
{
}

bool Lucy::hasHoleQueued(ClickObject* hole)
{
    return hole && hole->getTypeRecord()->name == "KavrinHole" && taskQueue.contains(hole);
}

void Lucy::setCurrentHole(KavrinHole* /*hole*/, bool /*withBlocks*/)
{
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

bool Lucy::useTool(int /*request*/)
{
    return false;
}

void Lucy::showActivity(bool /*on*/)
{
}

void Lucy::markWaitStart()
{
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

void Lucy::onToolWorkDone()
{
    if (activityModifier)
        activityModifier->setRemoved(true);
    activityModifier = nullptr;
    setLook(LookStand);
    onArrival();
}

bool Lucy::isImpatient()
{
    return false;
}

void Lucy::advanceActivity()
{
}

void Lucy::startSurvey()
{
}

void Lucy::onSurveyEnd()
{
}

void Lucy::takeNotes()
{
}

int Lucy::notesTime()
{
    return 0;
}

void Lucy::onNotesEnd()
{
}

int Lucy::chooseWantedRequests()
{
    return 0;
}

void Lucy::collectArtifact()
{
}

void Lucy::toggleArtifactText()
{
}

void Lucy::hideHoleArtifact()
{
}

void Lucy::onArtifactInCrate()
{
}

float Lucy::upgradeTimeFactor()
{
    return 0;
}

void Lucy::onMapReadStart()
{
}

void Lucy::onMapReadEnd()
{
}

void ModifierLucyTakesPhoto::update(int /*elapsedMs*/)
{
    finish();
}

