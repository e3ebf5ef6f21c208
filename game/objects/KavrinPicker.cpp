/*
 * Supplies the picker's own settings and looks to the routines it shares with the digger in
 * holework, and runs the pick stroke. work starts a stroke, whose two call-backs lead to
 * onPickHit, where the rock loses a pick or an open need is dealt with, and to onStrokeEnd, which
 * leaves the next step to holework. When no stroke can start, work instead settles the picker into
 * its waiting look and lets holework send it away if the hole has no rock for it. digAnimation
 * holds the running stroke and must not outlive the picker.
 */
#include "game/objects/KavrinPicker.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "game/objects/HoleWorkerSupport.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"

namespace {

const QZ2::CreatorRegistration kCreator("KavrinPicker", &QZ2::createFromNode<KavrinPicker>);

constexpr int kLookCount = 20;
// Looks by code, the type filled in; pickers have no carrying walks and no activity look.
constexpr const char* kLooks[kLookCount] = {
    nullptr,          "PICKER%d_WAIT",      "PICKER%d_ASK",       "PICKER%d_WALK_BACK", nullptr,
    "PICKER%d_WALK_FRONT", nullptr,         "PICKER%d_WALK_SIDE", nullptr,              "PICKER%d_PICK",
    "PICKER%d_DIZZY", "PICKER%d_EAT",       "PICKER%d_DRINK",     "PICKER%d_HYPNO",     nullptr,
    "PICKER%d_PANIC", "PICKER%d_CELEBRATE", "PICKER%d_WIN",       "PICKER%d_LOSE",      "PICKER%d_IMPATIENT"};

// These are indexes into kLooks, so they have to change with the table if an entry moves.
constexpr int kLookWait = 1;
constexpr int kLookAsk = 2;
constexpr int kLookDizzy = 10;
// A picker strikes from this far left of its stand point in either place.
constexpr float kPickOffset = -16.0f;

const holework::NeedKeys& needKeys()
{
    static const holework::NeedKeys keys{"PICKER_HUNGER_BASE", "PICKER_HUNGER_RANGE", "PICKER_THIRST_BASE",
                                         "PICKER_THIRST_RANGE", "PICKER_HUNGER_DIZZY", "PICKER_THIRST_DIZZY"};
    return keys;
}

// The stroke takes plain function pointers, so these two turn the untyped object back into the
// picker that work handed over.
void pickHit(void* object, void*) { static_cast<KavrinPicker*>(object)->onPickHit(); }
void strokeEnd(void* object, void*) { static_cast<KavrinPicker*>(object)->onStrokeEnd(); }

} // namespace

KavrinPicker::KavrinPicker(const QZ2::PropertyNode* node) : KavrinWorker(node) {}

KavrinPicker::KavrinPicker() : KavrinWorker(0.0f, 0.0f) {}

KavrinPicker::~KavrinPicker()
{
    // The stroke's call-backs point at the picker.
    if (digAnimation)
        digAnimation->setRemoved(true);
    digAnimation = nullptr;
}

// --- shared with the digger ------------------------------------------------------------------

bool KavrinPicker::isReady() { return holework::isReady(*this); }

bool KavrinPicker::isHoverable() { return true; }

bool KavrinPicker::needsSurveyor() { return hole && hole->needsSurveyor(); }

bool KavrinPicker::isAtHome() { return isInWaitArea(); }

int KavrinPicker::getUpgradeBonus() { return holework::upgradeEffect(holework::kUpgradeWalk); }

void KavrinPicker::stopActions() { holework::stopActions(*this, digAnimation); }

int KavrinPicker::getGender() { return gender; }

void KavrinPicker::setGender(int value) { gender = value; }

void KavrinPicker::getStartPoint(float& x, float& y)
{
    x = startX;
    y = startY;
}

void KavrinPicker::setStartPoint(float x, float y)
{
    startX = x;
    startY = y;
}

// --- set-up, needs and looks ----------------------------------------------------------------

void KavrinPicker::setupAt(int x, int y, LevelSite* scene)
{
    holework::resetActivity(*this);
    request = 0;
    scheduleNeed(gender, scene);
    setStartPoint(static_cast<float>(x), static_cast<float>(y));
    // Drawn before any look is named, since the number is part of the image name: type 2 asks with
    // PICKER2_ASK.
    colour = siteRandomInt(1, siteInt("NUM_PICKER_TYPES") + 1);

    char askName[64];
    std::snprintf(askName, sizeof askName, kLooks[kLookAsk], colour);
    initLook(askName, x, y, siteInt("PICKER_WALKSPEED"));
    // Only the base time is stored. effectivePickFrameTime adds the upgrade whenever work starts a
    // stroke.
    digFrameTime = siteInt("PICKER_PICK_FRAMESPEED");
    activityFrameTime = 0;
    dizzyFrameTime = siteInt("PICKER_DIZZY_FRAMESPEED");
    eatDrinkFrameTime = siteInt("PICKER_EATDRINK_FRAMESPEED");
    eatDrinkLoops = siteInt("PICKER_EATDRINK_NUMLOOPS");
    walkPixelsPerFrame = siteInt("PICKER_WALK_PIXELS_PER_FRAME");
    setFrame(0);
}

// The gender plays no part here; the picker's own hunger and thirst settings decide.
void KavrinPicker::scheduleNeed(int /*needGender*/, LevelSite* scene) { holework::scheduleNeed(*this, scene, needKeys()); }

int KavrinPicker::getDizzyDelay() { return holework::dizzyDelay(*this, needKeys()); }

void KavrinPicker::setLook(int look)
{
    // The wanted look is first adjusted to the current activity; the result picks the entry in
    // kLooks and colour fills in its number.
    holework::showLook(*this, holework::lookByActivity(*this, look), kLooks, kLookCount, colour);
}

int KavrinPicker::getIdleFrameTime()
{
    return siteInt(isImpatient() ? "TIME_PICKER_IDLE_FRAMESPEED_IMPATIENT" : "TIME_PICKER_IDLE_FRAMESPEED");
}

// A picker is of use only at an active or worked hole whose current layer is rock. A null hole is
// accepted and gives false, which hasWorkAtHole relies on for a picker without a hole.
bool KavrinPicker::canWorkAt(KavrinHole* target)
{
    return target && (target->holeState == KavrinHole::Active || target->holeState == KavrinHole::Worked) &&
           target->isRockLayer();
}

bool KavrinPicker::hasWorkAtHole() { return canWorkAt(hole.get()); }

void KavrinPicker::getShadowName(std::string& out)
{
    // Outside of picking it uses the digger's shadow.
    out = activity == ActivityPicking ? "SHADOW_PICKER" : "SHADOW_DIGGER";
}

int KavrinPicker::getWaitLineY() { return siteInt("PICKER_WAITAREA_Y"); }

char KavrinPicker::getKindLetter() { return 'P'; }

void KavrinPicker::onWorkOffered(bool /*diggerWork*/, bool pickerWork)
{
    // Waiting counts from the moment there is rock to break, and only for a picker not yet at a
    // hole.
    if (pickerWork && !hole)
        markWaitStart();
}

// --- the pick cycle --------------------------------------------------------------------------

int KavrinPicker::effectivePickFrameTime() const
{
    // Upgrades may take the time to 0 or below; a stroke must still end.
    return std::max(holework::upgradeEffect(holework::kUpgradePick) + digFrameTime, 1);
}

void KavrinPicker::work(bool start)
{
    QZ2::GameNode::removeModifiers(this);
    const bool rock = hole && hole->isRockLayer();
    // A started stroke ends the method here; everything below is for a picker that has nothing to
    // strike or was told to stop.
    if (holework::startStroke(*this, start, rock, ActivityPicking, kPickOffset, effectivePickFrameTime(), digAnimation,
                              &pickHit, &strokeEnd))
        return;

    // The steps below may part the picker from its hole, so this local hold keeps the hole at hand
    // for the calls that follow.
    const QZ2::SmartPtr<KavrinHole> own = hole;
    setLook(kLookWait);
    setFlipHorizontal(isMirroredAtHole());
    holework::markDone(*this);
    placeRelative(0.0f, 0.0f);
    QZ2::GameNode::clearModifierQueue(this);
    if (own)
        own->refreshRequest();
    if (LevelSite* level = activeLevel())
        level->advanceIntroTutorial(nullptr);
    holework::leaveIfNoWork(*this, own && own->isRockLayer());
    // Comes last so that the hole's look takes account of a picker that has just been sent off.
    if (own)
        own->updateLook();
}

// The day's end comes first, then needs: a hungry, thirsty or dizzy picker takes nothing off the
// rock, and the hole refreshes its request instead.
void KavrinPicker::onPickHit()
{
    if (holework::releasedAtDayEnd(*this))
        return;
    if (!hasOpenNeed()) {
        // The pick lands at the turning point of the stroke.
        if (hole)
            hole->pickStroke();
        playSiteSound("SOUND_PICKER_PICK");
        return;
    }
    if (hole && activity == ActivityDizzy)
        playLoopedLook(kLookDizzy);
    if (hole)
        hole->refreshRequest();
}

// The layer is read afresh, because the hit in the middle of this stroke may have broken the rock.
void KavrinPicker::onStrokeEnd() { holework::onStrokeEnd(*this, hole && hole->isRockLayer()); }

// The offset points left and is negative; the reach is its length, 16.
float KavrinPicker::strokeReach() const { return -kPickOffset; }
