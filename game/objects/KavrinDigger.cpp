/*
 * Gives the dirt-digging worker its looks, timings, shovel and dig cycle, with much of the routine
 * handed to the holework helpers. setupDigger must run after the gender is set, because the image
 * names and timing keys are built from it. work then drives the digging: a stroke calls back into
 * onDigHit and onStrokeEnd, and when no further stroke starts, the same method winds the job up at
 * the hole. A celebration is a separate one-pass animation that ends in onCelebrated, which
 * reports to the hole. The hole pointer may be null, so the methods here test it before use.
 */
#include "game/objects/KavrinDigger.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scene/Sprite.h"
#include "game/objects/HoleWorkerSupport.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"
#include "game/objects/SiteSupport.h"

namespace {

const QZ2::CreatorRegistration kCreator("KavrinDigger", &QZ2::createFromNode<KavrinDigger>);

// Gender codes: 2 is female, anything else (1) male.
constexpr int kFemale = 2;
// Both look tables have this many slots, codes 0 to 19, and setLook passes it on as their length.
// A new look code needs an entry in both tables and a larger count here.
constexpr int kLookCount = 20;
// Looks by code, the colour filled in; 4, 6 and 8 are the bosses' carrying walks.
constexpr const char* kMaleLooks[kLookCount] = {
    nullptr, "DIGGER_MALE%d_WAIT", "DIGGER_MALE%d_ASK", "DIGGER_MALE%d_WALK_BACK", nullptr,
    "DIGGER_MALE%d_WALK_FRONT", nullptr, "DIGGER_MALE%d_WALK_SIDE", nullptr, "DIGGER_MALE%d_DIG",
    "DIGGER_MALE%d_DIZZY", "DIGGER_MALE%d_EAT", "DIGGER_MALE%d_DRINK", "DIGGER_MALE%d_HYPNO",
    "DIGGER_MALE%d_ACTIVITY", "DIGGER_MALE%d_IMPATIENT", "DIGGER_MALE%d_CELEBRATE", "DIGGER_MALE%d_WIN",
    "DIGGER_MALE%d_LOSE", "DIGGER_MALE%d_IMPATIENT"};
// Same order as the male table: a look code is the index into whichever table the gender selects.
// The empty slots 0, 4, 6 and 8 are codes for which a digger has no image.
constexpr const char* kFemaleLooks[kLookCount] = {
    nullptr, "DIGGER_FEMALE%d_WAIT", "DIGGER_FEMALE%d_ASK", "DIGGER_FEMALE%d_WALK_BACK", nullptr,
    "DIGGER_FEMALE%d_WALK_FRONT", nullptr, "DIGGER_FEMALE%d_WALK_SIDE", nullptr, "DIGGER_FEMALE%d_DIG",
    "DIGGER_FEMALE%d_DIZZY", "DIGGER_FEMALE%d_EAT", "DIGGER_FEMALE%d_DRINK", "DIGGER_FEMALE%d_HYPNO",
    "DIGGER_FEMALE%d_ACTIVITY", "DIGGER_FEMALE%d_IMPATIENT", "DIGGER_FEMALE%d_CELEBRATE", "DIGGER_FEMALE%d_WIN",
    "DIGGER_FEMALE%d_LOSE", "DIGGER_FEMALE%d_IMPATIENT"};

constexpr int kLookAsk = 2;
constexpr int kLookCelebrate = 16;
constexpr int kTutorialArtifactReached = 8;
constexpr int kTutorialArtifactShown = 9;
// A digger in the hole's second place digs this far left of its stand point.
constexpr float kMirroredDigOffset = -15.0f;

// The gender's constant: "DIGGER_MALE_<suffix>" or "DIGGER_FEMALE_<suffix>".
std::string genderKey(int gender, const char* suffix)
{
    // Any value other than 2 falls to the male constants, matching the choice of look table.
    return std::string(gender == kFemale ? "DIGGER_FEMALE_" : "DIGGER_MALE_") + suffix;
}

holework::NeedKeys needKeys(int gender)
{
    // The values are filled in by position, so their order has to follow the fields of NeedKeys:
    // base and range for hunger, the same for thirst, then the two dizzy keys.
    return {genderKey(gender, "HUNGER_BASE"), genderKey(gender, "HUNGER_RANGE"),
            genderKey(gender, "THIRST_BASE"), genderKey(gender, "THIRST_RANGE"),
            genderKey(gender, "HUNGER_DIZZY"), genderKey(gender, "THIRST_DIZZY")};
}

// Plain functions that lead the animation's call-backs back to the digger. The cast from void* is
// unchecked, so the object registered with them must be a KavrinDigger.
void digHit(void* object, void*) { static_cast<KavrinDigger*>(object)->onDigHit(); }
void strokeEnd(void* object, void*) { static_cast<KavrinDigger*>(object)->onStrokeEnd(); }
void celebrated(void* object, void*) { static_cast<KavrinDigger*>(object)->onCelebrated(); }

} // namespace

KavrinDigger::KavrinDigger(const QZ2::PropertyNode* node) : KavrinWorker(node) {}

// Stands at the origin until setupDigger gives it a place, a colour and its timings.
KavrinDigger::KavrinDigger(int diggerGender) : KavrinWorker(0.0f, 0.0f), gender(diggerGender) {}

KavrinDigger::~KavrinDigger()
{
    // The shovel is a scene sprite of its own, so it is marked for removal before this reference
    // to it is dropped.
    if (shovel)
        shovel->setObsolete(true);
    shovel = nullptr;
    // The stroke's call-backs point at the digger.
    if (digAnimation)
        digAnimation->setRemoved(true);
    digAnimation = nullptr;
}

// --- shared with the picker ----------------------------------------------------------------

bool KavrinDigger::isReady() { return holework::isReady(*this); }

bool KavrinDigger::isHoverable() { return true; }

bool KavrinDigger::needsSurveyor() { return hole && hole->needsSurveyor(); }

bool KavrinDigger::isAtHome() { return isInWaitArea(); }

int KavrinDigger::getUpgradeBonus() { return holework::upgradeEffect(holework::kUpgradeWalk); }

// The helper is given the dig animation as well, because that member belongs to the digger and not
// to the shared worker.
void KavrinDigger::stopActions() { holework::stopActions(*this, digAnimation); }

int KavrinDigger::getGender() { return gender; }

void KavrinDigger::setGender(int value) { gender = value; }

void KavrinDigger::getStartPoint(float& x, float& y)
{
    x = startX;
    y = startY;
}

void KavrinDigger::setStartPoint(float x, float y)
{
    startX = x;
    startY = y;
}

// --- set-up, needs and looks ----------------------------------------------------------------

void KavrinDigger::setupAt(int /*x*/, int /*y*/, LevelSite* /*scene*/) {}

// Prepares the digger for a level. The activity and request are reset before a need is scheduled,
// and the colour is stored before the first image name is made from it: a female digger of colour
// 3 starts with DIGGER_FEMALE3_ASK.
void KavrinDigger::setupDigger(int x, int y, LevelSite* scene, int colourNumber)
{
    holework::resetActivity(*this);
    request = 0;
    scheduleNeed(gender, scene);
    setStartPoint(static_cast<float>(x), static_cast<float>(y));
    colour = colourNumber;

    char askName[64];
    std::snprintf(askName, sizeof askName, (gender == kFemale ? kFemaleLooks : kMaleLooks)[kLookAsk], colour);
    initLook(askName, x, y, siteInt(genderKey(gender, "WALKSPEED")));
    digFrameTime = siteInt(genderKey(gender, "DIG_FRAMESPEED"));
    activityFrameTime = siteInt(genderKey(gender, "ACTIVITY_FRAMESPEED"));
    dizzyFrameTime = siteInt("DIGGER_DIZZY_FRAMESPEED");
    eatDrinkFrameTime = siteInt("DIGGER_EATDRINK_FRAMESPEED");
    eatDrinkLoops = siteInt("DIGGER_EATDRINK_NUMLOOPS");
    walkPixelsPerFrame = siteInt("DIGGER_WALK_PIXELS_PER_FRAME");
    setFrame(0);

    // A repeated set-up replaces the shovel; the earlier sprite has to be marked obsolete, or it
    // would stay in the scene beside the new one.
    if (shovel)
        shovel->setObsolete(true);
    shovel = new QZ2::Sprite(0.0f, 0.0f, siteImage("DIGGER_SHOVEL"));
    // Hidden until updateShovel finds the digger standing in the wait area.
    shovel->setVisible(false);
    shovel->name = "SHOVEL";
    shovel->setAnchor(kAnchorBottomLeft);
}

// The gender passed in is ignored; the keys follow getGender, as in getDizzyDelay.
void KavrinDigger::scheduleNeed(int /*needGender*/, LevelSite* scene)
{
    holework::scheduleNeed(*this, scene, needKeys(getGender()));
}

int KavrinDigger::getDizzyDelay() { return holework::dizzyDelay(*this, needKeys(getGender())); }

void KavrinDigger::setLook(int look)
{
    // The requested code first passes through lookByActivity, so the look shown may differ from
    // the one asked for. The table supplies the pattern and the colour fills its number.
    holework::showLook(*this, holework::lookByActivity(*this, look), getGender() == kFemale ? kFemaleLooks : kMaleLooks,
                       kLookCount, colour);
}

int KavrinDigger::getIdleFrameTime()
{
    // An impatient digger idles at twice the pace. The halving is whole-number division, so 75
    // becomes 37.
    const int frameTime = ClickObject::getIdleFrameTime();
    return isImpatient() ? frameTime / 2 : frameTime;
}

bool KavrinDigger::canWorkAt(KavrinHole* target)
{
    // Two conditions must hold: the hole is in state Active or Worked, and its present layer is
    // dirt. A null target gives false.
    return target && (target->holeState == KavrinHole::Active || target->holeState == KavrinHole::Worked) &&
           target->isDirtLayer();
}

bool KavrinDigger::hasWorkAtHole() { return canWorkAt(hole.get()); }

bool KavrinDigger::isColourPartner()
{
    const LevelSite* level = activeLevel();
    // A pair needs both places of the hole taken. With one digger colour in the level, every two
    // diggers would match, so no pair counts.
    if (!hole || !hole->workerPlaces[0] || !hole->workerPlaces[1] || !level || level->numDiggerColors <= 1)
        return false;
    KavrinWorker* other = hole->otherWorker(this);
    // Only another digger has a colour; a picker's number is its type.
    return other && other->isKindOf(kv::types::KavrinDigger) && static_cast<KavrinDigger*>(other)->colour == colour;
}

void KavrinDigger::getShadowName(std::string& out) { out = "SHADOW_DIGGER"; }

int KavrinDigger::getWaitLineY() { return siteInt("DIGGER_WAITAREA_Y"); }

void KavrinDigger::updateShovel()
{
    // Called before set-up there is no shovel yet, and nothing happens.
    if (!shovel)
        return;
    const LevelSite* level = activeLevel();
    const bool held = level && level->heldWorker == this;
    // The shovel shows while the digger stands in the wait area, neither walking nor being the
    // level's held worker.
    const bool show = isInWaitArea() && state != StateWalking && !held;
    shovel->setVisible(show);
    if (!show)
        return;
    // Placing it directly before the digger among the siblings needs a parent; this is repeated on
    // each showing, as the digger's own place in the order can change.
    if (parent)
        QZ2::GameNode::insertBefore(shovel.get(), this);
    shovel->setPosition(getX(), getY());
}

void KavrinDigger::onWorkOffered(bool diggerWork, bool /*pickerWork*/)
{
    // A waiting digger's impatience starts again when dirt work arises.
    if (diggerWork && !hole)
        markWaitStart();
}

// --- the dig cycle ---------------------------------------------------------------------------

int KavrinDigger::effectiveDigFrameTime() const
{
    // Upgrades may take the time to 0 or below; a stroke must still end.
    return std::max(holework::upgradeEffect(holework::kUpgradeDig) + digFrameTime, 1);
}

// Begins or continues digging. The previous modifiers and activity animation are ended first, so
// that two strokes never overlap. If startStroke takes the job, the rest is left to its
// call-backs; otherwise the code below closes the job.
void KavrinDigger::work(bool start)
{
    QZ2::GameNode::removeModifiers(this);
    endActivityAnimation();
    const bool dirt = hole && hole->isDirtLayer();
    // A mirrored digger in the second place is shifted by -15, one in the first place by 0.
    // strokeReach reports the same distance as a positive 15.
    const float dx = isMirroredAtHole() ? kMirroredDigOffset : 0.0f;
    if (holework::startStroke(*this, start, dirt, ActivityDigging, dx, effectiveDigFrameTime(), digAnimation, &digHit,
                              &strokeEnd))
        return;

    LevelSite* level = activeLevel();
    // Held for the rest of the method, so the wind-up keeps working with the same hole even if the
    // digger lets go of it on the way.
    const QZ2::SmartPtr<KavrinHole> own = hole;
    setLook(kLookAsk);
    if (own && !own->isDirtLayer())
        own->clearDugDirt();
    const bool mirrored = isMirroredAtHole();
    setFlipHorizontal(mirrored);
    holework::markDone(*this);
    // A zero offset takes back the sideways shift used for mirrored strokes.
    if (mirrored)
        placeRelative(0.0f, 0.0f);
    QZ2::GameNode::clearModifierQueue(this);
    if (own)
        own->refreshRequest();
    if (level) {
        level->advanceIntroTutorial(nullptr);
        // The first artifact reached in the tutorial: its popup gives way to the next step.
        if (own && own->isAtArtifact() && level->isTutorialGating() &&
            level->pendingTutorialStep() == kTutorialArtifactReached) {
            // One call does one of the two: a popup still on screen is hidden, and the next step
            // is shown here only if none was up.
            if (level->isTutorialPopupShown())
                level->hideTutorialPopup();
            else
                level->showTutorial(kTutorialArtifactShown, true);
        }
    }
    // Judged by the held hole; without one there is no work, and the helper gets false.
    holework::leaveIfNoWork(*this, own && own->isDirtLayer());
    // Comes last, so that the hole's look reflects whether the digger stayed or left.
    if (own)
        own->updateLook();
}

void KavrinDigger::onDigHit()
{
    // The day-end check comes first: a digger released by it makes no sound and touches no
    // request.
    if (holework::releasedAtDayEnd(*this))
        return;
    // Without an open need the hit is heard, a draw of 3 playing SOUND_DIGGER_DIG3. With one, the
    // hit refreshes the hole's request instead.
    if (!hasOpenNeed()) {
        // One draw per hit, whether or not a sound plays.
        playSiteSound("SOUND_DIGGER_DIG" + std::to_string(siteRandomInt(1, 4)));
    } else if (hole) {
        hole->refreshRequest();
    }
}

// Tells the helper whether dirt is left to dig; having no hole counts as none left.
void KavrinDigger::onStrokeEnd() { holework::onStrokeEnd(*this, hole && hole->isDirtLayer()); }

// --- celebrating -----------------------------------------------------------------------------

bool KavrinDigger::celebrate(QZ2::Modifier* parentModifier)
{
    const bool mirrored = isMirroredAtHole();
    // A negative code mirrors the image, so a digger in the mirrored place celebrates with -16.
    setLook(mirrored ? -kLookCelebrate : kLookCelebrate);
    activity = ActivityCelebrating;
    endIdleModifier();
    // The celebration can hang under a modifier given by the caller; with null it gets a site
    // container of its own.
    QZ2::Modifier* container = parentModifier ? parentModifier : newSiteContainer();
    if (!container)
        return true;
    QZ2::Modifier* frames = site::hangUnder(
        container, newDataFrameAnimation(1, siteInt("DIGGER_CELEBRATE_FRAMESPEED"), QZ2::ModifierFrame::Forward), this);
    // Hung under the one-loop frame animation, so the call-back follows when that pass is over.
    site::hangUnder(frames, new QZ2::ModifierFunction(this, &celebrated), this);
    return true;
}

void KavrinDigger::onCelebrated()
{
    const LevelSite* level = activeLevel();
    // Once the level is past the playing state, a digger that is already walking keeps its
    // activity, and the hole is not told.
    if (level && level->state > LevelSite::StatePlaying && state == StateWalking)
        return;
    // Set before the hole is told, so whatever the hole does next finds this digger done.
    activity = ActivityDone;
    endIdleModifier();
    if (hole)
        hole->onCelebrationDone();
}

float KavrinDigger::strokeReach() const { return -kMirroredDigOffset; }
