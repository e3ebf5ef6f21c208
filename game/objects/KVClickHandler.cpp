/*
 * Turns clicks on the site into orders for the selected character and later works off the orders
 * that had to wait. handleClick filters the click, lets selectCharacter decide who is meant, and
 * then picks up an item or passes a hole to giveOrder. giveOrder sends the character at once or,
 * during a walk, adds the hole to that character's queue. processTaskQueue takes a boss through
 * her queue up to the next walk or bin visit, so it has to be called again for the rest. The
 * checkmarks are a picture of both bosses' queues and targets and are rebuilt after changes to
 * them.
 */
#include "game/objects/KVClickHandler.h"

#include "framework/scene/GameNode.h"
#include "game/objects/ClickObject.h"
#include "game/objects/KavrinBoss.h"
#include "game/objects/KavrinCharacter.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteSupport.h"

namespace {

// Compares the record's name, so a derived type with its own name does not match, unlike with
// isKindOf. The object must not be null.
bool isExactly(const QZ2::BaseObject* object, const char* name) { return object->getTypeRecord()->name == name; }

void refuseSound() { site::playSound("SOUND_CHOOSE_FAIL"); }

// Whether the boss carries something the target takes from her.
bool bringsWhatItTakes(KavrinCharacter* character, ClickObject* target)
{
    auto* boss = dynamic_cast<KavrinBoss*>(character);
    if (!boss)
        return false;
    // Empty hand slots are skipped; an interaction of 0 means the target has no use for the item.
    for (const QZ2::SmartPtr<ClickObject>& item : boss->carriedItems)
        if (item && target->getInteraction(item.get()) != 0)
            return true;
    return false;
}

} // namespace

KVClickHandler::~KVClickHandler()
{
    // The markers are also children of their holes, so they are marked obsolete instead of just
    // being let go.
    for (const auto& marker : checkmarks)
        marker->setObsolete(true);
}

bool KVClickHandler::handleClick(ClickObject* object)
{
    if (!object || !object->visible)
        return false;
    LevelSite* level = activeLevel();
    // Without both bosses there is nobody to give orders to.
    if (!level || !level->lucyCharacter() || !level->hannahCharacter())
        return false;
    // Relies on the order of the scene states: those from StatePlaying to StateAllHolesFinished,
    // both included, accept clicks.
    if (level->state < LevelSite::StatePlaying || level->state > LevelSite::StateAllHolesFinished)
        return false;
    if (!level->tutorialAllowsClick(object))
        return false;

    // A held worker takes the click before any selection is made. A hole, its balloon or meter, or
    // a worker at a hole names the place; a click on anything else lets the held worker go.
    if (level->heldCharacter()) {
        ClickObject* hole = object;
        if (hole->isRequestBalloon() || hole->isMeter())
            hole = hole->getOwner();
        if (hole && hole->isKindOf(kv::types::KavrinHole))
            return level->placeHeldWorkerAt(hole);
        if (object->isKindOf(kv::types::KavrinWorker)) {
            if (ClickObject* workerHole = level->workerHole(object))
                return level->placeHeldWorkerAt(workerHole);
        }
        level->setHeldWorker(nullptr);
        return true;
    }

    // Balloons and meters stand for their owner, so the rest of the method deals with the hole or
    // character itself.
    if (object->isRequestBalloon() || object->isMeter()) {
        object = object->getOwner();
        if (!object)
            return false;
    }
    selectCharacter(object);
    // Still null when, for example, the first click stunned somebody or hit a worker away from
    // home.
    if (!selectedCharacter)
        return false;

    if (object->isItem()) {
        if (object->isBinItem()) {
            object->discard();
            return true;
        }
        return object->onPickUp();
    }
    if (object == level->lucyCharacter()) {
        ClickObject* hole = level->lucysCurrentHole();
        // A click on Lucy means the hole she is at, provided its state is above 100. At 100 or
        // below the click falls through to the boss test and is not taken.
        if (hole && level->holeState(hole) > 100) {
            giveOrder(hole);
            return true;
        }
    }
    if (object->isKindOf(kv::types::KavrinBoss))
        return false;
    // A digger at home may just have been selected by this very click, which then gives no order
    // yet.
    if (isExactly(object, "KavrinDigger") && object == selectedCharacter)
        return false;
    if (object->isKindOf(kv::types::KavrinWorker)) {
        // A worker at a hole stands for that hole. The click counts as taken even if there is no
        // hole or the order is refused.
        if (ClickObject* hole = level->workerHole(object))
            giveOrder(hole);
        return true;
    }
    giveOrder(object);
    return true;
}

void KVClickHandler::selectCharacter(ClickObject* object)
{
    LevelSite* level = activeLevel();
    if (!object || !level)
        return;
    KavrinCharacter* lucy = level->lucyCharacter();
    // Hannah is the default when nobody or Lucy is selected; otherwise null means no change. With
    // Lucy selected, a click on a hole that needs no surveyor goes to Hannah, while a selected
    // worker stays selected and gets the order. The tests below run by priority: holder, stun,
    // surveyor, worker.
    KavrinCharacter* candidate = !selectedCharacter || selectedCharacter == lucy ? level->hannahCharacter() : nullptr;
    if (KavrinCharacter* holder = object->getHolder()) {
        candidate = holder;
    } else if (object->isStunnable()) {
        object->stun();
        return;
    } else if (object->needsSurveyor()) {
        candidate = lucy;
    } else if (object->isKindOf(kv::types::KavrinWorker)) {
        auto* worker = static_cast<KavrinCharacter*>(object);
        // A worker away from home cannot be selected, and the earlier selection stays.
        if (!worker->isAtHome())
            return;
        candidate = worker;
    }
    if (candidate && candidate != selectedCharacter) {
        selectedCharacter = candidate;
        refreshCheckmarks();
    }
}

int KVClickHandler::giveOrder(ClickObject* target)
{
    if (!target || !isExactly(target, "KavrinHole"))
        return Refused;
    LevelSite* level = activeLevel();
    KavrinCharacter* character = selectedCharacter;
    if (!level || !character)
        return Refused;
    // Once the time is up Hannah only finishes what is in hand: a tool Lucy waits for
    // at her hole. A walk there with nothing for her would only hold the day's end.
    if (level->isTimeUp() && character == level->hannahCharacter() &&
        (target != level->lucysCurrentHole() || !bringsWhatItTakes(character, target))) {
        // Reached for a hole that is not Lucy's current one, and also for hers when nothing
        // carried is of use there.
        refuseSound();
        return Refused;
    }
    // Hannah on her way home with nothing to do turns round at once: the walk home is
    // no job for the order to wait behind. Her pause at a hole she serves is one.
    const bool idleWalkHome = character == level->hannahCharacter() && character->walksWithNothingToDo();
    // During a walk the order waits in the character's own queue, and canQueueHole has the say on
    // duplicates. The current target stays as it is.
    if (character->state == KavrinCharacter::StateWalking && !idleWalkHome) {
        if (!character->canQueueHole(target)) {
            refuseSound();
            return Refused;
        }
        character->addTask(target);
        site::playSound("SOUND_INGAME_CLICK");
        refreshCheckmarks();
        return Queued;
    }
    const bool isWorker = character->isKindOf(kv::types::KavrinWorker);
    // Tested just for orders carried out at once: the hole must accept a worker, and Lucy gets no
    // new walk from StateTimeUp on.
    if ((isWorker && !level->holeAcceptsWorker(target, character)) ||
        (character == level->lucyCharacter() && level->state >= LevelSite::StateTimeUp)) {
        refuseSound();
        return Refused;
    }
    level->sendCharacterTo(character, target);
    // The target is set before the refresh, which reads it to place the badge.
    character->setCurrentTarget(target);
    refreshCheckmarks();
    site::playSound("SOUND_INGAME_CLICK");
    return Sent;
}

void KVClickHandler::refreshCheckmarks()
{
    // Everything is thrown away and built anew, so no badge has to be matched to its order. Code
    // that changes a queue or a target needs to call this afterwards.
    for (const auto& marker : checkmarks)
        marker->setObsolete(true);
    checkmarks.clear();
    LevelSite* level = activeLevel();
    if (!level)
        return;
    const std::pair<KavrinCharacter*, bool> bosses[] = {{level->lucyCharacter(), true},
                                                        {level->hannahCharacter(), false}};
    for (const auto& [boss, forLucy] : bosses) {
        if (!boss)
            continue;
        for (ClickObject* entry : boss->taskQueue)
            addHoleCheckmark(entry, forLucy);
        addHoleCheckmark(boss->currentTarget.get(), forLucy);
    }
}

void KVClickHandler::addHoleCheckmark(ClickObject* object, bool forLucy)
{
    // Queues hold items as well, and a boss may have no target; neither gets a badge here.
    if (!object || !isExactly(object, "KavrinHole"))
        return;
    QZ2::Image* picture = site::image(forLucy ? "OBJ_CHECKMARK_LUCY" : "OBJ_CHECKMARK_HANNAH");
    if (!picture)
        return;
    // Beside a find Hannah brings Lucy's tools: her badge joins Lucy's right of the
    // find as one pair. Without a find she feeds a worker, whose places flank the pit.
    auto* hole = dynamic_cast<KavrinHole*>(object);
    const bool find = hole && hole->artifactSprite && hole->artifactSprite->visible && !hole->artifactSprite->obsolete;
    const std::string key = forLucy ? "CHECKMARK_LUCY_HOLE_" : find ? "CHECKMARK_HANNAH_FIND_" : "CHECKMARK_HANNAH_HOLE_";
    const float x = static_cast<float>(site::constant(key + "X"));
    const float y = static_cast<float>(site::constant(key + "Y"));
    QZ2::SmartPtr<QZ2::Sprite> marker(new QZ2::Sprite(x, y, picture));
    marker->setVisible(true);
    QZ2::GameNode::addChild(marker.get(), object);
    checkmarks.pushBack(marker);
}

bool KVClickHandler::processTaskQueue(KavrinCharacter* boss)
{
    if (!boss)
        return false;
    // Reading the station once is enough: the loop goes on only after steps that do not send the
    // boss walking.
    const int station = boss->getStation();
    QZ2::QZVector<ClickObject*>& queue = boss->taskQueue;
    for (int i = 0; i < queue.size();) {
        ClickObject* entry = queue[i];
        if (entry->isBinItem()) {
            // Away from home the bin entry stays queued and is met again on the next call, once
            // she has arrived.
            if (boss->isAtHome()) {
                entry->onPickUp();
                queue.remove(i);
                boss->refreshItemCheckmarks();
            } else {
                const QZ2::Point_t<float> home = boss->getHomePoint();
                boss->walkTo(static_cast<int>(home.x), static_cast<int>(home.y), home.x > boss->getX() ? 1 : -1, 0, -1,
                             -1);
            }
            return true;
        }
        if (entry->isItem()) {
            const int category = entry->getItemCategory();
            // An item from another table stays queued while she walks there. At the right table it
            // leaves the queue even when both hands are full.
            if (category != station) {
                boss->goToStation(category);
                return true;
            }
            if (boss->getFreeHandCount() > 0)
                entry->onPickUp();
            // Removal moves the next entry to index i, so i is not advanced. With two items of
            // this station and a hole queued, both items are handled at index 0, then the hole is
            // sent and the call ends.
            queue.remove(i);
            boss->refreshItemCheckmarks();
            continue;
        }
        if (isExactly(entry, "KavrinHole")) {
            LevelSite* level = activeLevel();
            if (level)
                level->sendCharacterTo(boss, entry);
            // As when sent at once: the hole she walks to is her target.
            boss->setCurrentTarget(entry);
            queue.remove(i);
            return true;
        }
        // Entries of any other kind stay in the queue and are passed over; if nothing else is
        // left, the result is false.
        ++i;
    }
    return false;
}
