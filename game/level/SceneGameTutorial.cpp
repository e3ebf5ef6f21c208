// The level's side of the tutorial popup: showing and closing it, what it lets
// through (clicks, pick-ups, hover glows), the offers of the dig-site objects, the
// introduction's worker events and the context steps of the day starts.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/scene/Sprite.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/SceneGame.h"
#include "game/level/Tutorial.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinPicker.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"

namespace {

// Feeds one lazily made Tutorial popup and answers questions about it. An offer passes
// offerTutorial, which drops steps already seen or whose moment does not hold, then showTutorial;
// Tutorial::show can still refuse it. While the popup gates the play, clicks, pick-ups and hovers
// are judged by its expectedAction, which an accepted click may move on. The popup calls back for
// the boxes to point at, the figures to mark and the next day-start note. The boxes also decide
// whether some context steps are offered, so changing what such a step points at changes when it
// appears.
constexpr int kHoleCount = 8;
constexpr int kNeedTimerMs = 300;
constexpr int kFirstIntroGatedWorld = 1;

// rfind with position 0 can match at the very start alone, so "ITEM_APPLE" fits "ITEM_APPLE_2" but
// not "BIG_ITEM_APPLE".
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A step outside the table counts as not seen, so -1 gives false here and callers that must refuse
// it test for it themselves.
bool seen(const KavrinPlayer& player, int step)
{
    return step >= 0 && step < KavrinPlayer::kTutorialSteps && player.tutorialSeen[step];
}

// The notes of the days' starts, in the order of the first day each is meant for.
struct DayStartNote {
    int world;
    int day;
    int step;
};
// Row order is the priority in dayStartTutorialNote. The step numbers repeat kBandPairStep,
// kSurveyStep, kTwoTablesStep and kRockStep, declared below; renumbering a step means changing
// both places.
constexpr DayStartNote kDayStartNotes[] = {{1, 2, 19}, {1, 3, 21}, {1, 4, 18}, {2, 1, 20}};

// The context steps and what they say.
constexpr int kSecondJobStep = 16;
constexpr int kTwoItemsStep = 17;
constexpr int kTwoTablesStep = 18;
constexpr int kBandPairStep = 19;
constexpr int kRockStep = 20;
constexpr int kSurveyStep = 21;

// Looks at the node's own flags, not at those of its parents; null counts as not showing.
bool shows(const QZ2::GameNode* node) { return node && node->visible && !node->obsolete; }

// Where the sprite lies on the screen.
QZ2::RectF screenBox(QZ2::Sprite& sprite)
{
    // Two opposite corners are mapped and then sorted, so a sprite mirrored by its transform still
    // gets a box with positive width and height.
    const auto a = sprite.localToGlobal(0, 0);
    const auto b = sprite.localToGlobal(sprite.getWidth(), sprite.getHeight());
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// The hole's clickable ground, on the screen (the hole's place is in the level's).
QZ2::RectF holeBox(KavrinHole& hole)
{
    // Just the corner is converted; width and height are taken over as they are, which fits as
    // long as the parent does not scale.
    const QZ2::RectF r = hole.hitRect();
    const auto corner = hole.parent ? hole.parent->localToGlobal(r.x, r.y) : QZ2::PointF{r.x, r.y};
    return {corner.x, corner.y, r.width, r.height};
}

bool hasRockAhead(const KavrinHole& hole)
{
    // Layers already dug do not count: with stepIndex 3 and a length of 5, layers 3 and 4 are
    // looked at. A negative stepIndex starts at 0.
    for (int i = std::max(hole.stepIndex, 0); i < hole.sequenceLength; ++i)
        if (hole.layerAt(i) == 'R')
            return true;
    return false;
}


} // namespace

void SceneGame::showTutorial(int step, bool showIt)
{
    if (!showIt) {
        if (tutorial)
            tutorial->hide();
        return;
    }
    // The popup is made at the first showing, so a request to hide never creates one. The
    // reference taken here is the level's own and is given back in releaseTutorial.
    if (!tutorial) {
        tutorial = new Tutorial(this);
        tutorial->addRef();
    }
    tutorial->show(step);
}

void SceneGame::hideTutorialPopup() { showTutorial(-1, false); }

bool SceneGame::isTutorialPopupShown()
{
    // True during both fades as well, unlike a test for Tutorial::Shown.
    return tutorial && tutorial->visible && tutorial->popupStatus != Tutorial::Hidden;
}

void SceneGame::releaseTutorial()
{
    if (!tutorial)
        return;
    // Marked obsolete before the reference goes, since the pointer may no longer be valid after
    // release().
    tutorial->setObsolete(true);
    tutorial->release();
    tutorial = nullptr;
}

// The step still to be finished, or -1. The popup marks a context step as seen when it is put up,
// and the introduction's steps together at its last one, so in practice this reports an
// introduction step under way.
int SceneGame::pendingTutorialStep()
{
    const KavrinPlayer* player = KavrinPlayer::current();
    if (!tutorial || !player || tutorial->step < 0 || seen(*player, tutorial->step))
        return -1;
    if (Tutorial::isIntroStep(tutorial->step) && !player->tutorialOn)
        return -1;
    return tutorial->step;
}

// Can be true with no popup on the screen: after step 7 closes, the gate stays shut until a worker
// event brings up step 8.
bool SceneGame::isTutorialGating() { return tutorial && tutorial->gating; }

bool SceneGame::tutorialAllowsPickUp()
{
    if (!isTutorialGating())
        return true;
    // Actions 4, 6 and 16 are the ones where Tutorial::passes wants a held worker set down at a
    // hole. During a fade nothing may be picked up, even for these.
    const int a = tutorial->expectedAction;
    return tutorial->popupStatus == Tutorial::Shown && (a == 4 || a == 6 || a == 16);
}

// Not a plain query: an accepted click can raise expectedAction, close the popup or let the paused
// scene run on. Ask once per real click, and use tutorialAllowsTarget for hovering.
bool SceneGame::tutorialAllowsClick(ClickObject* object) { return !tutorial || tutorial->allowsClick(object); }

bool SceneGame::tutorialAllowsTarget(ClickObject* object)
{
    if (!isTutorialGating())
        return true;
    // A balloon is judged as the figure or hole it belongs to.
    if (object && object->isRequestBalloon())
        object = object->getOwner();
    if (Tutorial::isContextStep(tutorial->step) || !tutorial->visible || tutorial->popupStatus != Tutorial::Shown)
        return false;
    if (!object)
        return true;
    const int a = tutorial->expectedAction;
    if (object->isKindOf(kv::types::Lucy))
        return a == 13;
    if (object->isKindOf(kv::types::KavrinHole)) {
        // The introduction plays its first dig at HOLE3, so the glow goes by name here, while
        // Tutorial::passes goes by the hole's state. tutorialTargets uses the same name for step
        // 3; the two must change together.
        if (object->name == "HOLE3")
            return a == 4 || a == 8 || a == 10 || a == 13;
        return a == 5 || a == 6 || a == 16;
    }
    if (object->isKindOf(kv::types::KavrinWorker)) {
        const KavrinWorker* worker = static_cast<KavrinWorker*>(object);
        // A worker at a hole glows just when the apple is to be brought to him (action 8); one
        // without a hole glows when a worker is to be placed.
        if (worker->hole)
            return worker->hole->name == "HOLE3" && a == 8;
        return a == 4 || a == 6 || a == 16;
    }
    if (object->isItem()) {
        if (!object->isKindOf(kv::types::KavrinItem) || !static_cast<KavrinItem*>(object)->highlightLook)
            return false;
        if (startsWith(object->name, "ITEM_APPLE"))
            return a == 7;
        if (startsWith(object->name, "ITEM_SIFTER") || startsWith(object->name, "ITEM_BRUSH"))
            return a == 11 || a == 12;
        return false;
    }
    return true;
}

void SceneGame::offerTutorial(int step, ClickObject* object)
{
    const KavrinPlayer* player = KavrinPlayer::current();
    if (!player || seen(*player, step) || (Tutorial::isIntroStep(step) && !player->tutorialOn))
        return;
    // The moment is tested for context steps alone; the introduction's order comes from the popup
    // and the worker events.
    if (Tutorial::isContextStep(step) && !tutorialMomentHolds(step, object))
        return;
    if (step == kSecondJobStep && object && object->isItem()) {
        // Not while a hole would take that very item now.
        for (int n = 1; n <= kHoleCount; ++n) {
            int which = 0;
            KavrinHole* hole = getHole(n, false);
            if (hole && hole->acceptsDelivery(object, which))
                return;
        }
    }
    showTutorial(step, true);
}

void SceneGame::advanceIntroTutorial(KavrinWorker* worker)
{
    const KavrinPlayer* player = KavrinPlayer::current();
    if (world != kFirstIntroGatedWorld || day != 1 || !player || !player->tutorialOn || !tutorial)
        return;
    // For steps 3, 5 and 14 hiding is enough: Tutorial::onFadeDone shows the next step. Step 11
    // has no follower there, so it closes and the gate stays shut. Step 7 is closed by the
    // delivering click and also has no follower, so 8 is shown from here, once the fade is over,
    // because show() refuses while the popup is still up.
    switch (tutorial->step) {
    case 3:
    case 11:
    case 14:
        tutorial->hide();
        break;
    case 5:
        forceIntroHunger(worker);
        tutorial->hide();
        break;
    case 7:
        if (tutorial->popupStatus == Tutorial::Hidden)
            tutorial->show(8);
        break;
    default:
        break;
    }
}

// Makes the digging workers other than the given one ask for an apple soon, since steps 6 and 7
// teach fetching and delivering one.
void SceneGame::forceIntroHunger(KavrinWorker* worker)
{
    for (KavrinWorker* other : workers) {
        if (!other || other == worker || !other->hole)
            continue;
        const bool openFoodOrDrink = other->request == RequestFood || other->request == RequestDrink;
        // An open food or drink request is left alone, unless the worker is hypnotized; his is
        // replaced.
        if (other->activity != KavrinWorker::ActivityHypnotized && openFoodOrDrink)
            continue;
        other->nextNeedIsFood = true;
        other->pendingRequest = RequestFood;
        other->pendingDetail = RequestApple;
        other->needTimer = kNeedTimerMs;
    }
}

bool SceneGame::anyHoleAtArtifact()
{
    for (int n = 1; n <= kHoleCount; ++n) {
        const KavrinHole* hole = getHole(n, false);
        if (!hole || hole->digSequence.empty() || hole->sequenceLength <= 0)
            continue;
        if (hole->holeState != KavrinHole::Active && hole->holeState != KavrinHole::Worked)
            continue;
        // Four units of meterDepth make one layer, rounded down: stepIndex 2 with a depth of 9
        // gives layer 4.
        const int depth = hole->stepIndex + static_cast<int>(hole->meterDepth() * 0.25f);
        const char letter = hole->layerAt(depth);
        if (letter == 'B' || letter == 'S' || letter == 'G')
            return true;
    }
    return false;
}

// Empty unless exactly one item is carried. For actions 11 and 12 that means either tool may be
// clicked with empty hands, but with a sifter in hand just a brush passes.
std::string SceneGame::hannahsSingleItemName()
{
    if (!hannah || hannah->getCarriedItemCount() != 1)
        return {};
    for (const QZ2::SmartPtr<ClickObject>& item : hannah->carriedItems)
        if (item)
            return item->name;
    return {};
}


// Exact match on world and day: world 1, day 3 gives 21, and day 5 gives -1.
int SceneGame::dayStartTutorialStep(int world, int day)
{
    for (const DayStartNote& each : kDayStartNotes)
        if (each.world == world && each.day == day)
            return each.step;
    return -1;
}

bool SceneGame::isDayStartTutorialStep(int step)
{
    return std::any_of(std::begin(kDayStartNotes), std::end(kDayStartNotes),
                       [step](const DayStartNote& each) { return each.step == step; });
}

int SceneGame::dayStartTutorialNote()
{
    const KavrinPlayer* player = KavrinPlayer::current();
    if (!player)
        return -1;
    for (const DayStartNote& each : kDayStartNotes) {
        // Earlier days count too, so a note whose moment did not hold on its own day gets another
        // chance. In world 2 all the rows of world 1 qualify and come before step 20.
        const bool meantByNow = each.world < world || (each.world == world && each.day <= day);
        if (meantByNow && !seen(*player, each.step) && tutorialMomentHolds(each.step, nullptr))
            return each.step;
    }
    return -1;
}

// Called again by the popup when a day-start note has faded out, which shows the notes one by one.
// The chain ends because each note is marked as seen when it goes up.
void SceneGame::offerDayStartTutorial()
{
    if (state > StatePlaying || (tutorial && tutorial->popupStatus != Tutorial::Hidden))
        return;
    if (const int step = dayStartTutorialNote(); step >= 0)
        offerTutorial(step, nullptr);
}

std::vector<QZ2::RectF> SceneGame::tutorialTargets(int step, std::vector<QZ2::RectF>* ownBalloons)
{
    // Stays empty for steps without a target. The popup then leaves its arrow as placed, and
    // tutorialMomentHolds takes it as a reason not to offer the step.
    std::vector<QZ2::RectF> targets;
    // Balloons of matching holes are handed back separately, because the popup's arrow may cover a
    // little of those at a lower cost than other balloons.
    const auto holes = [&](const std::function<bool(KavrinHole&)>& test) {
        for (int n = 1; n <= kHoleCount; ++n)
            if (KavrinHole* hole = getHole(n, false); hole && test(*hole)) {
                targets.push_back(holeBox(*hole));
                if (ownBalloons && shows(hole->balloon.get()))
                    ownBalloons->push_back(screenBox(*hole->balloon));
            }
    };
    const auto items = [&](const char* table, std::initializer_list<const char*> prefixes) {
        QZ2::Sprite* found = findComponent(table);
        for (QZ2::GameNode* child = found ? found->firstChild : nullptr; child; child = child->nextSibling)
            for (const char* prefix : prefixes)
                if (shows(child) && startsWith(child->name, prefix))
                    if (auto* sprite = dynamic_cast<QZ2::Sprite*>(child))
                        targets.push_back(screenBox(*sprite));
    };
    const auto sprite = [&](QZ2::Sprite* one) {
        if (shows(one))
            targets.push_back(screenBox(*one));
    };
    switch (step) {
    case 1: // the flagged hole, waiting for Lucy's survey
    case 4:
    case kSurveyStep:
        holes([](KavrinHole& h) { return h.holeState == KavrinHole::Survey; });
        break;
    case 3: // the glowing hole the first digger goes to
        holes([](KavrinHole& h) { return h.name == "HOLE3"; });
        break;
    case 5: // the surveyed hole, still without a digger
        holes([](KavrinHole& h) { return h.holeState == KavrinHole::Active && h.workerCount() == 0; });
        break;
    case 6:
        items("TABLE_COOKIE", {"ITEM_APPLE"});
        break;
    case 7: // the hungry digger's hole
        holes([](KavrinHole& h) {
            return h.workerCount() == 1 && std::any_of(std::begin(h.workerPlaces), std::end(h.workerPlaces),
                                                       [](const auto& w) { return w && w->requestDetail == RequestApple; });
        });
        break;
    case 8: // the bar under a hole that is being dug
        for (int n = 1; n <= kHoleCount; ++n)
            if (KavrinHole* hole = getHole(n, false); hole && hole->workerCount() > 0)
                sprite(hole->meter.get());
        break;
    case 9:
        holes([](KavrinHole& h) { return h.isAtArtifact(); });
        break;
    case 10:
        items("TABLE_HANNAH", {"ITEM_SIFTER", "ITEM_BRUSH"});
        break;
    case 11:
        holes([this](KavrinHole& h) { return isLucysCurrentHole(&h); });
        break;
    case 12: // the crates on Lucy's table
        items("TABLE_LUCY", {"BG_ARTIFACT_CRATE"});
        break;
    case 14:
        holes([](KavrinHole& h) { return h.workerCount() == 1; });
        break;
    case kTwoItemsStep:
        sprite(hannah);
        break;
    case kSecondJobStep: // the tables, where the second job is clicked (Hannah may be on her way)
    case kTwoTablesStep:
        sprite(findComponent("TABLE_HANNAH"));
        sprite(findComponent("TABLE_COOKIE"));
        break;
    case kBandPairStep: // the diggers whose band another digger wears too
        // Shares its list with the marking, so the diggers that glow in place of an arrow are the
        // ones it would have pointed at.
        for (ClickObject* digger : tutorialMarkables(step))
            sprite(digger);
        break;
    case kRockStep:
        // A rock shows on the dig meter, which a hole waiting for its survey has not yet.
        holes([](KavrinHole& h) {
            return (h.holeState == KavrinHole::Active || h.holeState == KavrinHole::Worked) && hasRockAhead(h);
        });
        break;
    default:
        break;
    }
    return targets;
}

// The figures the popup makes glow when every arrow position hides something. An empty list means
// the step has nothing to mark and the arrow stays.
std::vector<ClickObject*> SceneGame::tutorialMarkables(int step)
{
    std::vector<ClickObject*> paired;
    if (step == kTwoItemsStep && hannah)
        return {hannah};
    if (step != kBandPairStep)
        return paired;
    for (KavrinWorker* worker : workers) {
        auto* digger = dynamic_cast<KavrinDigger*>(worker);
        // The digger himself must be left out or each would pair with himself. With colours 1, 2,
        // 1 the first and third are returned. Null workers drop out through the cast.
        if (digger && std::any_of(workers.begin(), workers.end(), [digger](KavrinWorker* other) {
                auto* mate = dynamic_cast<KavrinDigger*>(other);
                return mate && mate != digger && mate->colour == digger->colour;
            }))
            paired.push_back(digger);
    }
    return paired;
}

std::vector<QZ2::RectF> SceneGame::meterBoxes() { return holePartBoxes(&KavrinHole::meter); }

std::vector<QZ2::RectF> SceneGame::balloonBoxes() { return holePartBoxes(&KavrinHole::balloon); }

std::vector<QZ2::RectF> SceneGame::groundBoxes()
{
    std::vector<QZ2::RectF> boxes;
    for (int n = 1; n <= kHoleCount; ++n)
        if (KavrinHole* hole = getHole(n, false); shows(hole))
            boxes.push_back(holeBox(*hole));
    return boxes;
}

std::vector<QZ2::RectF> SceneGame::binBoxes()
{
    if (QZ2::Sprite* bin = findComponent("ITEM_BIN_COOKIE"); shows(bin))
        return {screenBox(*bin)};
    return {};
}

// Takes the member to read as a pointer, so meters and balloons share one loop; holes without the
// part, or with it hidden, are skipped.
template <class Part>
std::vector<QZ2::RectF> SceneGame::holePartBoxes(QZ2::SmartPtr<Part> KavrinHole::*part)
{
    std::vector<QZ2::RectF> boxes;
    for (int n = 1; n <= kHoleCount; ++n)
        if (KavrinHole* hole = getHole(n, false); hole && shows((hole->*part).get()))
            boxes.push_back(screenBox(*(hole->*part)));
    return boxes;
}

bool SceneGame::tutorialMomentHolds(int step, ClickObject* object)
{
    switch (step) {
    case kSecondJobStep: {
        // Hannah holds one thing and has no second one to fetch yet: a hand to fill.
        if (!hannah || hannah->getCarriedItemCount() != 1)
            return false;
        // The item the offer is about may still be her target or in her queue, so it does not
        // count as a second one.
        const auto another = [object](ClickObject* next) { return next && next != object && next->isItem(); };
        if (another(hannah->currentTarget.get()))
            return false;
        for (ClickObject* queued : hannah->taskQueue)
            if (another(queued))
                return false;
        return !tutorialTargets(step).empty();
    }
    case kBandPairStep:
        // The band bonus counts only on a day of more than one band.
        return numDiggerColors > 1 && !tutorialTargets(step).empty();
    case kRockStep: {
        // Rocks matter to this note just when the level has a picker among its workers.
        const bool picker = std::any_of(workers.begin(), workers.end(),
                                        [](KavrinWorker* w) { return dynamic_cast<KavrinPicker*>(w) != nullptr; });
        return picker && !tutorialTargets(step).empty();
    }
    case kSurveyStep:
    case kTwoTablesStep:
        return !tutorialTargets(step).empty();
    // Step 17 lands here too: its offer depends on the caller alone.
    default:
        return true;
    }
}

void SceneGame::closeTutorialAtDayEnd()
{
    if (!tutorial)
        return;
    // A context note that holds the camp still lets it go.
    if (Tutorial::isContextStep(tutorial->step) && tutorial->popupStatus == Tutorial::Shown && getContainer())
        getContainer()->paused = false;
    tutorial->hide();
    // Cleared by hand because the end of the fade opens the gate for context steps alone, and
    // hide() does nothing when the popup is already hidden.
    tutorial->gating = false;
}
