/*
 * Runs a thief who raids the site, as a state machine driven by timed animations. runState carries
 * out the current behaviour, often by hanging a chain of delays, frame runs and call-backs on
 * deedAnimation; the chain's last call-back enters advanceState, which picks the next behaviour
 * and calls runState again. A trip goes from the tent through a puff of smoke, a snicker and a
 * deed to a second puff, then to another deed or home. poofStep is a smaller counter, shared by
 * the smoke and the laughing head. Hits and the end of play break into this loop from outside the
 * chain.
 */
#include "game/objects/Gneaugood.h"

#include <algorithm>
#include <cstdlib>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scene/Sprite.h"
#include "framework/sound/SoundManager.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"
#include "game/objects/SiteSupport.h"

namespace {

const QZ2::CreatorRegistration kCreator("Gneaugood", &QZ2::createFromNode<Gneaugood>);

// Looks 1 to 5.
constexpr const char* kLookImages[] = {nullptr,
                                       "GNEAUGOOD_DEFAULT",
                                       "GNEAUGOOD_STEAL_ITEM",
                                       "GNEAUGOOD_STEAL_ARTIFACT",
                                       "GNEAUGOOD_HYPNO",
                                       "GNEAUGOOD_STUNNED"};
// setLook also takes these codes negated, which shows the same picture mirrored.
constexpr int kLookDefault = 1;
constexpr int kLookStealItem = 2;
constexpr int kLookStealArtifact = 3;
constexpr int kLookHypno = 4;
constexpr int kLookStunned = 5;

// The state each deed starts in.
constexpr int kDeedStates[] = {Gneaugood::StealingItems, Gneaugood::StealingArtifact, Gneaugood::HypnotizingOne,
                               Gneaugood::MassHypnosis};
// The level's shared poof sprite.
constexpr int kPoofEffect = 2;
// The poof plays frames 0 to 7, then 7 to 10.
constexpr int kPoofMidFrame = 7;
constexpr int kPoofLastFrame = 10;
// Score kinds.
constexpr int kScoreHitThief = 8;
constexpr int kScoreStealsItem = 14;
constexpr int kScoreStealsArtifact = 15;
constexpr int kEndlessLoops = -999;

// Both call-backs get him as a bare pointer, so a chain that holds one must be taken down before
// he is destroyed.
void advanceCallback(void* object, void*) { static_cast<Gneaugood*>(object)->advanceState(); }
void poofCallback(void* object, void*) { static_cast<Gneaugood*>(object)->runPoofStep(); }

// At least 1, so a zero or negative setting cannot give the smoke frames without length.
int poofFrameTime() { return std::max(siteInt("GNEAUGOOD_POOF_FRAMESPEED"), 1); }

} // namespace

Gneaugood::Gneaugood() : KavrinCharacter(0.0f, 0.0f) {}

Gneaugood::Gneaugood(const QZ2::PropertyNode* node) : KavrinCharacter(node) {}

Gneaugood::~Gneaugood()
{
    // Its call-backs point at him.
    if (deedAnimation)
        deedAnimation->setRemoved(true);
    deedAnimation = nullptr;
    head = nullptr;
}

const GneaugoodSettings& Gneaugood::settings()
{
    // With no active level the callers get default settings instead of a null to check. Otherwise
    // the reference points into the level and must not be kept beyond it.
    static const GneaugoodSettings none;
    const LevelSite* level = activeLevel();
    return level ? level->gneaugoodSettings : none;
}

// --- inherited operations ----------------------------------------------------------------

void Gneaugood::update(int32_t elapsedMs)
{
    KavrinCharacter::update(elapsedMs);
    LevelSite* level = activeLevel();
    if (!level || !playIsOver())
        return;
    // The day is over while he is out: he vanishes at once. A departure already
    // under way runs its course, and so does an arrival puff, which he then stays
    // hidden in (cut short, the smoke and his laugh would break off mid-air).
    if (isAtTent() || !activeToday || behaviour == Leaving || behaviour == LeavingStunned)
        return;
    // Hidden and with no arrival smoke running, he needs no departure. goHomeUnseen clears
    // activeToday, so the next update already stops at the test above.
    if (!visible) {
        if (!isPuffingIn())
            goHomeUnseen();
        return;
    }
    {
        // Read before behaviour is overwritten, since nothing else remembers which spell was
        // running.
        const bool massSpell = behaviour == MassHypnosis;
        behaviour = Leaving;
        releaseSpirals();
        // A mass spell has no target hole: every spiral goes off.
        if (massSpell)
            level->hideHypnoSpirals();
        runState();
    }
}

bool Gneaugood::glowsOnHover() { return true; }

// Once the day's play is over he is on his way out for good.
bool Gneaugood::isStunnable()
{
    // Leaving is not excluded, so during play he can still be hit in his departing smoke until
    // poof step 6 hides him.
    return visible && behaviour != Stunned && behaviour != LeavingStunned && !playIsOver();
}

bool Gneaugood::hitTest(float gx, float gy) { return visible && KavrinCharacter::hitTest(gx, gy); }

void Gneaugood::stun()
{
    // Compared with numClicksToBonk when the stunned departure ends. With 2 needed, the first hit
    // only drives him off to his next deed, and a second on the same trip sends him home and
    // counts as a bonk.
    ++clicksThisTrip;
    // The harm is done (the loot taken, a spell cast that holds until medicine): the
    // deed counts though he is hit before he gets away.
    if (behaviour == ItemsStolen || behaviour == ArtifactStolen || behaviour == HypnotizingOne ||
        behaviour == MassHypnosis) {
        // advanceState counts these deeds only when it moves on from the same states. Setting
        // Stunned below skips that, so no deed is counted twice.
        ++deedsToday;
        ++deedsThisTrip;
    }
    const bool massSpell = behaviour == MassHypnosis;
    behaviour = Stunned;
    // Finds the workers through targetHole, so it has to run before the target is cleared at the
    // end.
    releaseSpirals();
    LevelSite* level = activeLevel();
    if (level && massSpell)
        level->hideHypnoSpirals();
    if (level)
        level->addScore(kScoreHitThief, false, nullptr, -1);
    // Channel 0 is a channel too.
    if (laughChannel >= 0) {
        QZ2::SoundManager::stopChannel(laughChannel);
        // Forgetting the channel keeps a later hit from stopping whatever sound is playing there
        // by then.
        laughChannel = -1;
    }
    // Runs while targetHole is still set, because the Stunned case uses it to end the panic of the
    // workers there. Clearing the target first would leave them panicking.
    runState();
    setTargetHole(nullptr);
}

void Gneaugood::getDirection(int& dx, int& dy)
{
    dx = 1;
    dy = 0;
}

void Gneaugood::createShadow(float /*x*/, float /*y*/) {}

bool Gneaugood::keepsDrawOrderWhenStill()
{
    const LevelSite* level = activeLevel();
    return !level || level->state < LevelSite::StatePlaying;
}

void Gneaugood::setLook(int look)
{
    // The sign carries the mirroring and the size picks the picture: -4 shows GNEAUGOOD_HYPNO
    // flipped. A code outside 1 to 5 keeps the present picture but still sets the flip, so 0 just
    // turns him back unmirrored.
    const int code = std::abs(look);
    if (code >= kLookDefault && code <= kLookStunned)
        setImage(siteImage(kLookImages[code]));
    setFlipHorizontal(look < 0);
}

void Gneaugood::stopActions()
{
    // Removing the container cancels the call-backs still waiting in it. The methods that start a
    // new chain come through here first, otherwise an old chain could advance the state machine a
    // second time.
    if (deedAnimation)
        deedAnimation->setRemoved(true);
    deedAnimation = nullptr;
    if (head)
        head->setVisible(false);
    KavrinCharacter::stopActions();
}

// --- the day and the tent ------------------------------------------------------------------

void Gneaugood::resetToDefault()
{
    // Picture and anchor come before returnToTent, which works out his position from his height.
    setImage(siteImage(kLookImages[kLookDefault]));
    setAnchor(kAnchorBottomLeft);
    // Matches no case in runPoofStep and lies outside the range isPuffingIn tests, so no smoke
    // counts as under way.
    poofStep = -1;
    returnToTent();
}

void Gneaugood::startDay(bool stayAway)
{
    behaviour = stayAway ? StayingAway : TentFirstWait;
    resetToDefault();
    tripsMade = 0;
    deedsToday = 0;
    deedsThisTrip = 0;
    // Must come before setBonkCount, which can clear the flag but does not set it, and before
    // runState, which starts no wait while it is false.
    activeToday = true;
    setBonkCount(0);
    clicksThisTrip = 0;
    runState();
}

void Gneaugood::setBonkCount(int n)
{
    bonkCount = n;
    // A limit of 0 means no limit. With a limit of 3, the third bonk clears activeToday and the
    // next runState leaves him resting in TentFirstWait.
    const int limit = settings().maxBonks;
    if (limit != 0 && n >= limit)
        activeToday = false;
}

void Gneaugood::returnToTent()
{
    tentX = siteInt("GNEAUGOOD_TENT_X");
    tentY = siteInt("GNEAUGOOD_TENT_Y");
    // Anchored at the bottom: his top-left corner is the tent point.
    setPosition(static_cast<float>(tentX), static_cast<float>(tentY) + getHeight());
    groundPoint = {getX(), getY()};
    clicksThisTrip = 0;
}

bool Gneaugood::isAtTent()
{
    // Undoes the sum in returnToTent: with a tent y of 300 and a height of 80 he stands at 380,
    // and 380 - 80 is 300 again. The comparison is exact, so a picture of another height makes him
    // count as away although he has not moved.
    return getX() == static_cast<float>(tentX) && getY() - getHeight() == static_cast<float>(tentY);
}

bool Gneaugood::playIsOver()
{
    // Time running out counts even while the level state is still StatePlaying. runState tests the
    // state alone, so update is what sends him off in that gap. Without a level, play is not over.
    LevelSite* level = activeLevel();
    return level && (level->state > LevelSite::StatePlaying || level->isTimeUp());
}

bool Gneaugood::isOutOfSight() { return !visible || isAtTent(); }

// runPoofStep raises the counter before it acts. It reads 2 before the smoke starts, 3 while the
// smoke grows, 4 while it clears and 5 once the smoke is gone, so 5 no longer counts as arriving.
bool Gneaugood::isPuffingIn() { return behaviour == Appearing && deedAnimation && poofStep >= 2 && poofStep <= 4; }

bool Gneaugood::isOffStage()
{
    LevelSite* level = activeLevel();
    const QZ2::Sprite* poof = level ? level->effectSprite(kPoofEffect) : nullptr;
    // The puff is on show only once a poof has put it among the site's figures.
    return isOutOfSight() && !(poof && poof->visible && poof->parent);
}

void Gneaugood::goHomeUnseen()
{
    // Comes first so that no waiting call-back can advance him after he has been put away.
    stopActions();
    // A puff of his own arrival may be showing.
    LevelSite* level = activeLevel();
    if (QZ2::Sprite* poof = level ? level->effectSprite(kPoofEffect) : nullptr)
        poof->setVisible(false);
    setVisible(false);
    setTargetHole(nullptr);
    returnToTent();
    // No wait is started here and runState would start none with this flag down, so he stays put
    // until startDay raises it again.
    activeToday = false;
    deedIndex = NoDeed;
    behaviour = TentFirstWait;
}

bool Gneaugood::mayDoMoreDeeds()
{
    // Looks at the level state but not at the clock; the BetweenDeeds case checks the time itself
    // before it asks.
    const LevelSite* level = activeLevel();
    if (level && level->state > LevelSite::StatePlaying)
        return false;
    if (doneForToday())
        return false;
    // 0 means the trip has no limit of its own, the same meaning it has where advanceState draws
    // the number.
    return deedsAllowedThisTrip == 0 || deedsThisTrip < deedsAllowedThisTrip;
}

bool Gneaugood::doneForToday()
{
    const GneaugoodSettings& tuning = settings();
    // A day's limit of 0 means no limit.
    return tuning.maxDeedsTotal != 0 && deedsToday >= tuning.maxDeedsTotal;
}

// --- the state machine ---------------------------------------------------------------------

void Gneaugood::runState()
{
    // This is how the machine comes to rest: advanceState clears the flag, then calls here, and
    // since no new chain is hung nothing calls back.
    if (!activeToday) {
        behaviour = TentFirstWait;
        return;
    }
    const LevelSite* level = activeLevel();
    if (level && level->state > LevelSite::StatePlaying) {
        // Nobody sees him go: no puff over an empty place, no sound in the day's end.
        if (isOutOfSight()) {
            goHomeUnseen();
            return;
        }
        // Replaces whatever he was about to do. It cannot go round for ever, because once the
        // level is past playing the end of Leaving clears activeToday.
        behaviour = Leaving;
    }
    const GneaugoodSettings& tuning = settings();
    switch (behaviour) {
    case TentFirstWait:
        // The first trip of the day has its own minimum wait. With a range of 5000 and an initial
        // minimum of 10000 the sum starts at 10000, and later trips start from idleWaitMin
        // instead.
        waitThenAdvance(siteRandomInt(0, tuning.idleWaitRange) +
                        (tripsMade == 0 ? tuning.initialWaitMin : tuning.idleWaitMin));
        break;
    case TentWait:
        waitThenAdvance(siteRandomInt(0, tuning.idleWaitRange));
        break;
    case Appearing:
        // On success chooseDeed has already hung the smoke, whose last call-back advances. On
        // failure NoDeed keeps advanceState in Appearing, so the draw is repeated after each wait.
        if (!chooseDeed()) {
            waitThenAdvance(siteRandomInt(tuning.timeBetweenDeedsMin, tuning.timeBetweenDeedsMax));
            deedIndex = NoDeed;
        }
        break;
    case Snickering:
        if (deedIndex == DeedMassHypnosis) {
            snickerThenAdvance(tuning.preMassHypnoDelay);
        } else {
            // The panic starts before the spell does, so each way out of this deed has to end it
            // again: a hit, a target given up, or no worker fit to be hypnotised.
            if (deedIndex == DeedHypnotizeOne && targetHole)
                targetHole->panicWorkers(true);
            snickerThenAdvance(tuning.preDeedDelay);
        }
        break;
    case StealingItems:
        stealItem();
        break;
    case StealingArtifact:
        stealArtifact();
        break;
    case HypnotizingOne:
        hypnotizeOne();
        break;
    case MassHypnosis:
        hypnotizeAll();
        break;
    case Leaving:
        leave(false);
        break;
    case LeavingStunned:
        leave(true);
        break;
    case BetweenDeeds:
        waitThenAdvance(siteRandomInt(tuning.timeBetweenDeedsMin, tuning.timeBetweenDeedsMax));
        break;
    case Stunned:
        setLook(kLookStunned);
        playSiteSound("SOUND_GNEAUGOOD_BONK");
        setFrame(0);
        stopActions();
        if (targetHole)
            targetHole->panicWorkers(false);
        // waitThenAdvance leaves the picture alone in this one state, so the stunned look set
        // above lasts through the wait.
        waitThenAdvance(tuning.bonkDelay);
        break;
    case StayingAway:
        stopActions();
        break;
    default: // 5 and 7 go on with the running steal animation
        break;
    }
}

void Gneaugood::advanceState()
{
    LevelSite* level = activeLevel();
    const GneaugoodSettings& tuning = settings();
    // Taken once, so the whole step decides on the same answer.
    const bool timeUp = level && level->isTimeUp();
    switch (behaviour) {
    case TentFirstWait:
    case TentWait: {
        // The day's time or its deeds are used up (a trip may end at the deed limit,
        // or a stun send him home with it reached): no more trips today.
        if ((timeUp && (isAtTent() || !visible)) || doneForToday()) {
            // The runState call at the end sees the flag down and starts no further wait.
            activeToday = false;
            break;
        }
        // Stays the answer when time is up, the bonk limit is reached or the draw goes against
        // him; he then waits once more in the tent.
        int next = TentWait;
        if (!timeUp && (tuning.maxBonks == 0 || bonkCount < tuning.maxBonks)) {
            // From the tent, wherever the data puts it, the level's chance decides and a
            // fresh trip begins; anywhere else he goes on at once, on the trip he is on.
            const bool atTent = isAtTent();
            const int chance = atTent ? tuning.percentChanceMove : 100;
            if (siteRandomInt(0, 100) <= chance) {
                next = Appearing;
                if (atTent) {
                    deedsThisTrip = 0;
                    clicksThisTrip = 0;
                    deedsAllowedThisTrip = tuning.maxDeedsTrip == 0 ? 0 : siteRandomInt(1, tuning.maxDeedsTrip + 1);
                }
            }
        }
        behaviour = next;
        break;
    }
    case Appearing:
        if (deedIndex != NoDeed)
            behaviour = Snickering;
        break;
    case Snickering:
        // deedIndex is used as an index into the table, so a value outside the four deeds falls
        // back to Leaving.
        behaviour = deedIndex >= DeedStealItem && deedIndex <= DeedMassHypnosis ? kDeedStates[deedIndex] : Leaving;
        break;
    case StealingItems:
        // Reached from the call-back in the middle of the steal picture. ItemsStolen starts
        // nothing new in runState, and the same chain's second call-back then counts the deed.
        takeItem();
        behaviour = ItemsStolen;
        break;
    case MassHypnosis:
        if (level)
            level->hideHypnoSpirals();
        [[fallthrough]];
    case ItemsStolen:
    case ArtifactStolen:
        ++deedsToday;
        ++deedsThisTrip;
        behaviour = Leaving;
        break;
    case StealingArtifact:
        if (takeArtifact()) {
            behaviour = ArtifactStolen;
        } else {
            // The rest of the steal picture and its second call-back are still waiting, and would
            // advance him once more out of Leaving.
            stopActions();
            behaviour = Leaving;
        }
        break;
    case HypnotizingOne: {
        // Giving the target up clears it; its panic still has to end.
        const QZ2::SmartPtr<KavrinHole> hypnotisedAt = targetHole;
        // Before the check below, which may clear targetHole and with it the way to these workers.
        releaseSpirals();
        ++deedsToday;
        ++deedsThisTrip;
        // If someone is left and the limits allow it, behaviour stays HypnotizingOne and runState
        // takes the next worker, so a single visit can count two deeds or more.
        if (!checkHypnosisTarget()) {
            if (hypnotisedAt)
                hypnotisedAt->panicWorkers(false);
            behaviour = Leaving;
        }
        break;
    }
    case Leaving:
        setTargetHole(nullptr);
        if (level && level->state > LevelSite::StatePlaying) {
            // Without this he would be sent into Leaving again by the next runState.
            activeToday = false;
            returnToTent();
            behaviour = TentFirstWait;
        } else {
            behaviour = BetweenDeeds;
        }
        break;
    case BetweenDeeds:
        if (!timeUp && mayDoMoreDeeds()) {
            // He goes straight on to the next place without touching the tent, so the deed and
            // click counts of this trip carry over.
            behaviour = Appearing;
            deedIndex = NoDeed;
        } else {
            ++tripsMade;
            returnToTent();
            behaviour = TentFirstWait;
            if (timeUp)
                activeToday = false;
            deedIndex = NoDeed;
        }
        break;
    case Stunned:
        behaviour = LeavingStunned;
        break;
    case LeavingStunned:
        // Has to be read before returnToTent, which sets the click count back to 0.
        if (clicksThisTrip >= tuning.numClicksToBonk) {
            ++tripsMade;
            setBonkCount(bonkCount + 1);
            returnToTent();
            behaviour = TentFirstWait;
        } else {
            behaviour = BetweenDeeds;
        }
        break;
    default:
        break;
    }
    // Called even when behaviour has not changed; that is how a further tent wait, a new draw in
    // Appearing and the next worker to hypnotise come about.
    runState();
}

namespace {

// A wait counted from the end of the frame it starts in: a chain of short waits started
// by call-backs would otherwise run within one tick for ever.
QZ2::ModifierDelay* newWait(int ms) { return new QZ2::ModifierDelay(std::max(ms, 1) + QZ2::walkElapsedMs()); }

} // namespace

void Gneaugood::waitThenAdvance(int ms)
{
    stopActions();
    if (behaviour != Stunned)
        setLook(kLookDefault);
    deedAnimation = newSiteContainer();
    if (!deedAnimation)
        return;
    QZ2::Modifier* delay = site::hangUnder(deedAnimation.get(), newWait(ms), this);
    // Hung under the delay and not under the container, so it waits for the delay to end.
    site::hangUnder(delay, new QZ2::ModifierFunction(this, &advanceCallback), this);
}

void Gneaugood::snickerThenAdvance(int ms)
{
    stopActions();
    setLook(kLookDefault);
    deedAnimation = newSiteContainer();
    if (!deedAnimation)
        return;
    QZ2::Modifier* delay = site::hangUnder(deedAnimation.get(), newWait(ms), this);
    site::hangUnder(delay, new QZ2::ModifierFunction(this, &advanceCallback), this);
    // Hung beside the delay, so the laughing runs during the wait. It must come after
    // deedAnimation is set, because its constructor already hangs frames there.
    site::hangUnder(deedAnimation.get(), new ModifierSnicker(), this);
}

// --- choosing a deed and the poof ------------------------------------------------------------

bool Gneaugood::chooseDeed()
{
    LevelSite* level = activeLevel();
    if (!level)
        return false;
    const GneaugoodSettings& tuning = level->gneaugoodSettings;
    const int weights[4] = {tuning.chanceStealItem, tuning.chanceStealArtifact, tuning.chanceHypnotize,
                            tuning.chanceMassHypnotize};
    int starts[4] = {};
    int total = 0;
    for (int i = 0; i < 4; ++i) {
        // Each start is the sum of the weights before it. Weights 50, 20, 20, 10 give starts 0,
        // 50, 70, 90 and a total of 100; a draw of 75 passes 0, 50 and 70, stops at 90 and picks
        // index 2.
        starts[i] = total;
        total += weights[i];
    }
    int x = 0;
    int y = 0;
    // Each failed attempt takes one deed out of the draw, so four attempts try them all.
    for (int attempt = 0; attempt < 4 && total > 0; ++attempt) {
        const int draw = siteRandomInt(0, total);
        int chosen = NoDeed;
        for (int i = 0; i < 4; ++i) {
            if (starts[i] > draw)
                break;
            if (chosen == NoDeed || starts[i] > starts[chosen])
                chosen = i;
        }
        bool possible = false;
        switch (chosen) {
        case DeedStealItem: {
            // A local copy, so a failed pick leaves stealKind as it was.
            int kind = 0;
            possible = level->pickItemToSteal(x, y, kind);
            if (possible)
                stealKind = kind;
            break;
        }
        case DeedStealArtifact: {
            int holeNumber = 0;
            possible = level->pickArtifactToSteal(x, y, holeNumber);
            if (possible)
                setTargetHole(level->getHole(holeNumber, false));
            break;
        }
        case DeedHypnotizeOne: {
            KavrinHole* hole = nullptr;
            possible = level->pickWorkerToHypnotize(x, y, hole);
            if (possible)
                setTargetHole(hole);
            break;
        }
        case DeedMassHypnosis: {
            KavrinHole* hole = nullptr;
            // Asked only whether there is anyone to hypnotise. The place it returns is replaced by
            // the fixed spot below and the hole is not used.
            possible = level->pickWorkerToHypnotize(x, y, hole);
            if (possible) {
                x = siteInt("GNEAUGOOD_MASS_HYPNOSIS_X");
                y = siteInt("GNEAUGOOD_MASS_HYPNOSIS_Y");
                // The camp's middle may hold a worker at his place.
                possible = level->keepThiefClear(x, y);
            }
            if (possible)
                setTargetHole(nullptr);
            break;
        }
        default:
            break;
        }
        if (possible) {
            // He stands at the new place unseen until poof step 3 shows him in the middle of the
            // smoke.
            setVisible(false);
            setPosition(static_cast<float>(x), static_cast<float>(y));
            // The three poof call-backs below then run steps 2, 3 and 4: start the smoke, show
            // him, clear the smoke. The advance comes last, so he does not snicker before the air
            // is clear.
            poofStep = 2;
            stopActions();
            deedAnimation = newSiteContainer();
            if (deedAnimation) {
                QZ2::Sprite* poof = level->effectSprite(kPoofEffect);
                const int frameTime = poofFrameTime();
                QZ2::Modifier* step = site::hangUnder(deedAnimation.get(), new QZ2::ModifierFunction(this, &poofCallback), this);
                // Without a poof picture he simply turns up.
                if (poof)
                    step = site::hangUnder(step, new QZ2::ModifierFrame(frameTime, 0, kPoofMidFrame, QZ2::ModifierFrame::Forward),
                                poof);
                step = site::hangUnder(step, new QZ2::ModifierFunction(this, &poofCallback), this);
                if (poof)
                    step = site::hangUnder(step,
                                new QZ2::ModifierFrame(frameTime, kPoofMidFrame, kPoofLastFrame,
                                                       QZ2::ModifierFrame::Forward),
                                poof);
                step = site::hangUnder(step, new QZ2::ModifierFunction(this, &poofCallback), this);
                site::hangUnder(step, new QZ2::ModifierFunction(this, &advanceCallback), this);
            }
            deedIndex = chosen;
            return true;
        }
        if (chosen == NoDeed)
            break;
        const int weight = weights[chosen];
        // Below any draw, so the loop passes over it, and any live start of 0 or more beats it. If
        // index 2 of the example fails, its weight of 20 comes off the later start and the total:
        // the starts become 0, 50, -10, 70 and the total 80, and a draw of 75 picks index 3.
        starts[chosen] = -10;
        for (int i = chosen + 1; i < 4; ++i)
            starts[i] -= weight;
        total -= weight;
    }
    return false;
}

void Gneaugood::runPoofStep()
{
    LevelSite* level = activeLevel();
    QZ2::Sprite* poof = level ? level->effectSprite(kPoofEffect) : nullptr;
    // Steps 0 and 1 belong to the laughing head, 2 to 4 to an arrival and 5 to 7 to a departure.
    // The starter of a chain sets the first number and each call moves on by one.
    const int step = poofStep++;
    switch (step) {
    case 0:
    case 1:
        if (head)
            head->setImage(siteImage(step == 0 ? "GNEAUGOOD_HYPNO_HEAD_SNICKER" : "GNEAUGOOD_HYPNO_HEAD_STATIC"));
        // Hangs another run of head frames that ends in this same call-back. Step 0 leaves the
        // counter at 1 and step 1 puts it back to 0, so the two head pictures alternate until
        // stopActions drops the container.
        startSnickerHead();
        if (step == 1)
            poofStep = 0;
        break;
    case 2:
    case 5:
        if (poof) {
            // He is anchored at the bottom, so his height is taken off to get his top edge.
            poof->setPosition(getX(), getY() - getHeight());
            poof->setFrame(0);
            poof->setVisible(true);
            // Placed after him among the siblings, so that the smoke is drawn over him and hides
            // the moment he comes or goes.
            if (parent)
                QZ2::GameNode::insertAfter(poof, this);
        }
        if (step == 2)
            laughChannel = playSiteSound("SOUND_GNEAUGOOD_LAUGH");
        else
            playSiteSound("SOUND_GNEAUGOOD_LEAVE");
        break;
    case 3:
        setLook(kLookDefault);
        // Once the day's play is over he does not arrive: the puff clears over nobody.
        if (!playIsOver())
            setVisible(true);
        break;
    case 6:
        // Happens between the two frame runs of the departure, when the smoke has reached its
        // middle frame.
        setVisible(false);
        break;
    case 4:
    case 7:
        if (poof)
            poof->setVisible(false);
        break;
    default:
        break;
    }
}

void Gneaugood::leave(bool stunned)
{
    stopActions();
    // After a hit he goes off still wearing the stunned look.
    if (!stunned)
        setLook(kLookDefault);
    setFrame(0);
    // Makes the three poof call-backs run steps 5, 6 and 7. The smoke frames run backwards, 10 to
    // 7 and then 7 to 0, the arrival in reverse.
    poofStep = 5;
    deedAnimation = newSiteContainer();
    if (!deedAnimation)
        return;
    LevelSite* level = activeLevel();
    QZ2::Sprite* poof = level ? level->effectSprite(kPoofEffect) : nullptr;
    const int frameTime = poofFrameTime();
    QZ2::Modifier* step = site::hangUnder(deedAnimation.get(), new QZ2::ModifierFunction(this, &poofCallback), this);
    if (poof)
        step = site::hangUnder(step,
                    new QZ2::ModifierFrame(frameTime, kPoofMidFrame, kPoofLastFrame, QZ2::ModifierFrame::Backward),
                    poof);
    step = site::hangUnder(step, new QZ2::ModifierFunction(this, &poofCallback), this);
    // Without a poof picture both frame runs are missing but the call-backs stay, so he still
    // vanishes and the state still advances.
    if (poof)
        step = site::hangUnder(step, new QZ2::ModifierFrame(frameTime, 0, kPoofMidFrame, QZ2::ModifierFrame::Backward), poof);
    step = site::hangUnder(step, new QZ2::ModifierFunction(this, &poofCallback), this);
    site::hangUnder(step, new QZ2::ModifierFunction(this, &advanceCallback), this);
}

// --- the deeds -----------------------------------------------------------------------------------

namespace {

// Waits `frameTime`, takes the loot, plays the rest of the steal picture, then goes on.
void startSteal(Gneaugood& thief, int look, int frameTime)
{
    thief.stopActions();
    thief.setLook(look);
    thief.deedAnimation = newSiteContainer();
    if (!thief.deedAnimation)
        return;
    QZ2::Modifier* step = site::hangUnder(thief.deedAnimation.get(), new QZ2::ModifierDelay(frameTime), &thief);
    // First of two advances: this one takes the loot, the one at the end of the chain finishes the
    // deed. Between them he is in a stolen state, where a hit still counts the deed.
    step = site::hangUnder(step, new QZ2::ModifierFunction(&thief, &advanceCallback), &thief);
    // Read after setLook, so it counts the frames of the steal picture. Six frames give 5, and
    // frames 1 to 5 play once the delay is over.
    const int lastFrame = thief.getFrameCount() - 1;
    // A one-frame picture has nothing left to play.
    if (lastFrame >= 1)
        step = site::hangUnder(step,
                    new QZ2::ModifierFrame(std::max(frameTime, 1), 1, lastFrame, QZ2::ModifierFrame::Forward),
                    &thief);
    site::hangUnder(step, new QZ2::ModifierFunction(&thief, &advanceCallback), &thief);
}

} // namespace

void Gneaugood::stealItem() { startSteal(*this, kLookStealItem, settings().stealItemFrameSpeed); }

void Gneaugood::stealArtifact() { startSteal(*this, kLookStealArtifact, settings().stealArtifactFrameSpeed); }

void Gneaugood::takeItem()
{
    LevelSite* level = activeLevel();
    if (!level)
        return;
    level->takeItemsOfKind(stealKind);
    level->addScore(kScoreStealsItem, false, nullptr, -1);
    playSiteSound("SOUND_GNEAUGOOD_STEAL");
}

bool Gneaugood::takeArtifact()
{
    LevelSite* level = activeLevel();
    // Checked again because the smoke and the snicker have passed since the hole was chosen: the
    // dig may have moved on or Lucy may be at work there. On false nothing has been changed or
    // scored.
    if (!level || !targetHole || !targetHole->isAtArtifact() || level->isLucysCurrentHole(targetHole.get()) ||
        !targetHole->artifactSprite)
        return false;
    level->addScore(kScoreStealsArtifact, false, nullptr, -1);
    targetHole->completeStep();
    playSiteSound("SOUND_GNEAUGOOD_STEAL");
    return true;
}

bool Gneaugood::checkHypnosisTarget()
{
    // This refusal changes nothing. The one further down has already given the hole up and run the
    // departure, so callers that get false must cope with targetHole being set or cleared.
    if (!targetHole || !mayDoMoreDeeds())
        return false;
    LevelSite* level = activeLevel();
    if (targetHole->alertWorkerCount() > 0 && !(level && level->isLucysCurrentHole(targetHole.get())))
        return true;
    // Nobody left to hypnotise there: he gives the hole up.
    const QZ2::SmartPtr<KavrinHole> givenUp = targetHole;
    behaviour = Leaving;
    setTargetHole(nullptr);
    givenUp->panicWorkers(false);
    runState();
    return false;
}

void Gneaugood::hypnotizeOne()
{
    if (!checkHypnosisTarget()) {
        behaviour = Leaving;
        if (targetHole)
            targetHole->panicWorkers(false);
        runState();
        return;
    }
    KavrinHole& hole = *targetHole;
    const int count = hole.workerCount();
    const int start = count == 1 ? 0 : siteRandomInt(0, count);
    for (int i = 1; i <= 2; ++i) {
        // Tries both places once, the one after start first: start 0 gives 1 then 0, start 1 gives
        // 0 then 1. With a single worker start is 0, and an empty place is simply passed over.
        const int place = (start + i) % 2;
        KavrinWorker* worker = hole.workerPlaces[place].get();
        if (!worker || worker->activity == KavrinWorker::ActivityWalkingToHole ||
            worker->activity == KavrinWorker::ActivityDizzy || worker->activity == KavrinWorker::ActivityHypnotized)
            continue;
        startHypnosis(place, worker);
        return;
    }
    // Neither place holds a worker who can be hypnotised now, so he goes without this try being
    // counted as a deed.
    behaviour = Leaving;
    hole.panicWorkers(false);
    runState();
}

void Gneaugood::hypnotizeAll()
{
    LevelSite* level = activeLevel();
    int x = 0;
    int y = 0;
    KavrinHole* hole = nullptr;
    // Serves only to find out whether anyone can still be hypnotised; x, y and hole are not used
    // afterwards.
    if (level && level->pickWorkerToHypnotize(x, y, hole)) {
        startHypnosis(1, nullptr);
        return;
    }
    if (level)
        level->hideHypnoSpirals();
    behaviour = Leaving;
    runState();
}

void Gneaugood::startHypnosis(int place, KavrinWorker* worker)
{
    stopActions();
    deedAnimation = newSiteContainer();
    // For the worker in place 0 he is mirrored to face the other way. A mass spell passes 1 and so
    // shows the picture unmirrored.
    setLook(place == 0 ? -kLookHypno : kLookHypno);
    playSiteSound("SOUND_GNEAUGOOD_HYPNOTIZE");
    if (deedAnimation) {
        site::hangUnder(deedAnimation.get(),
             newEndlessFrameAnimation(siteInt("GNEAUGOOD_HYPNO_FRAMESPEED"), QZ2::ModifierFrame::Switch), this);
        const GneaugoodSettings& tuning = settings();
        // A null worker marks the mass spell and selects its own duration.
        QZ2::Modifier* delay = site::hangUnder(
            deedAnimation.get(), new QZ2::ModifierDelay(worker ? tuning.hypnotizeSpeed : tuning.massHypnoSpeed), this);
        site::hangUnder(delay, new QZ2::ModifierFunction(this, &advanceCallback), this);
    }
    // Set before the head starts, because the call-back at the end of its frames reads the counter
    // to choose the next head picture.
    poofStep = 0;
    startSnickerHead();
    if (worker) {
        // The spell takes hold at the start of the wait and not at its end, which is why stun
        // counts the deed even when he is hit early.
        worker->hypnotize();
    } else if (LevelSite* level = activeLevel()) {
        level->hypnotizeAllWorkers();
    }
}

void Gneaugood::startSnickerHead()
{
    const float headX = getX();
    const float headY = getY() - getHeight();
    // Made once and kept for later spells; stopActions only hides it.
    if (!head)
        head = new QZ2::Sprite(headX, headY, siteImage("GNEAUGOOD_HYPNO_HEAD_STATIC"));
    // Right under him, wherever his place in the drawing order is this time.
    if (parent && head->nextSibling != this)
        QZ2::GameNode::insertBefore(head.get(), this);
    // Copies his own mirroring, so setLook has to come before this call.
    head->setFlipHorizontal((flipFlags & FlipHorizontal) != 0);
    head->setVisible(true);
    head->setPosition(headX, headY);
    if (!deedAnimation)
        return;
    QZ2::Modifier* frames = site::hangUnder(deedAnimation.get(),
                                 newDataFrameAnimation(siteRandomInt(1, 4), siteInt("GNEAUGOOD_SNICKER_FRAMESPEED"),
                                                       QZ2::ModifierFrame::Forward),
                                 head.get());
    site::hangUnder(frames, new QZ2::ModifierFunction(this, &poofCallback), this);
}

void Gneaugood::releaseSpirals()
{
    // A mass spell has no target hole and ends here with nothing done, so its callers also use
    // hideHypnoSpirals.
    if (!targetHole)
        return;
    for (const QZ2::SmartPtr<KavrinWorker>& worker : targetHole->workerPlaces)
        if (worker)
            worker->showHypnoSpiral(false);
}

void Gneaugood::setTargetHole(KavrinHole* hole)
{
    if (targetHole.get() == hole)
        return;
    // Holds the old hole until it has been refreshed. The refresh comes after the field has
    // changed, so the hole is no longer his target by then. Setting the same hole again does
    // nothing.
    const QZ2::SmartPtr<KavrinHole> old = targetHole;
    targetHole = hole;
    if (old)
        old->refreshRequest();
}

// --- the snicker -------------------------------------------------------------------------------

ModifierSnicker::ModifierSnicker()
{
    options = Blocking;
    startSnicker();
}

// Takes no notice of elapsed time; the snicker stops when stopActions removes the container it
// hangs in.
void ModifierSnicker::update(int /*elapsedMs*/) {}

void ModifierSnicker::finish()
{
    // The base class finishes first, then a new run of frames is hung, so the laughing goes on for
    // as long as the container lives.
    QZ2::Modifier::finish();
    startSnicker();
}

void ModifierSnicker::startSnicker()
{
    LevelSite* level = activeLevel();
    // The thief is looked up through the level on each start, so no pointer to him is stored here;
    // with no level or no thief nothing is started.
    Gneaugood* thief = level ? level->gneaugood : nullptr;
    if (!thief)
        return;
    thief->setLook(kLookDefault);
    thief->setFrame(0);
    if (thief->deedAnimation)
        site::hangUnder(thief->deedAnimation.get(), new QZ2::ModifierFrame(kEndlessLoops, std::max(siteInt("GNEAUGOOD_SNICKER_FRAMESPEED"), 1),
                                                               QZ2::ModifierFrame::Forward),
             thief);
}
