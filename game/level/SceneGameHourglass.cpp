// The hourglass on Lucy's table: the button that shows how many are left, the
// spend on a click (the day's clock stands while the bonus drains), the flight of
// the hourglass to the clock, and the refresh after an upgrade is chosen.
#include "framework/core/BasicProperties.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/gui/Panel.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierLocation.h"
#include "framework/scene/ModifierRotation.h"
#include "game/common/DataTextFormat.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinUpgrade.h"
#include "game/common/SectionNames.h"
#include "game/level/KavrinClock.h"
#include "game/level/SceneGame.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"

namespace {

// Milliseconds of bonus per hourglass, for the count on the button.
constexpr int kHourglassMs = 30000;
constexpr int kHourglassType = 13;

// Without a properties instance the result is 0, which the animation below takes as a duration.
int constantInt(const char* key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getInt(key) : 0;
}

// A part of a table: a component when the table is a panel, else a direct child.
QZ2::GameNode* partNamed(QZ2::GameNode* table, const char* name)
{
    if (!table)
        return nullptr;
    // A panel is asked for its components first; a name it doesn't hold there is still looked for
    // among the direct children.
    if (table->isKindOf(QZ2::types::Panel))
        if (QZ2::Sprite* found = static_cast<QZ2::Panel*>(table)->findComponent(name))
            return found;
    return table->findChild(name, false);
}

} // namespace

void SceneGame::setupHourglassButton()
{
    // Cleared first, so a table without a usable button leaves null, which the other hourglass
    // methods check, rather than a pointer from an earlier setup.
    hourglassButton = nullptr;
    QZ2::GameNode* found = partNamed(findComponent("TABLE_LUCY"), "ITEM_HOURGLASS");
    if (!found || !found->isKindOf(QZ2::types::Button))
        return;
    hourglassButton = static_cast<QZ2::Button*>(found);
    hourglassButton->object = this;
    hourglassButton->function = &callback<&SceneGame::onHourglassClicked>;
    hourglassButton->setEnabled(!paused && state == StatePlaying);
}

void SceneGame::updateHourglassButton()
{
    if (!hourglassButton)
        return;
    // The effect is a sum of bonus milliseconds, not a count of hourglasses; above 0 there is
    // something to show.
    const int effect = KVUpgradeHandler::get().totalEffect(kHourglassType);
    const bool bonusRunning = clock && clock->bonusMode;
    hourglassButton->setVisible(effect > 0);
    hourglassButton->setEnabled(effect > 0 && !bonusRunning && !paused && state == StatePlaying);
    QZ2::GameNode* count = hourglassButton->findChild("HOURGLASS_COUNT", false);
    if (count && count->isKindOf(QZ2::types::Label)) {
        // Whole hourglasses: 90000 / 30000 shows 3, while 30000 gives 1 and the number is hidden,
        // as the button alone says that. A remainder is dropped, so 45000 also gives 1.
        const int left = effect / kHourglassMs;
        static_cast<QZ2::Label*>(count)->setText(formatDataText("%d", left));
        count->setVisible(left > 1);
    }
}

void SceneGame::onHourglassClicked()
{
    // These are tested before takeHourglass, so a click that can't start a bonus spends nothing; a
    // bonus already running would have its remaining time overwritten.
    if (!hourglassButton || !clock || paused || state != StatePlaying || clock->bonusMode)
        return;
    const int bonus = KVUpgradeHandler::get().takeHourglass();
    // An hourglass worth nothing would stop the day's time with nothing to drain.
    if (bonus > 0) {
        // The amounts are set before the flight starts, since startHourglassAnimation may call
        // onHourglassArrived at once. Between click and arrival bonusMode is on but bonusCountdown
        // is not yet set here.
        clock->bonusRemaining = bonus;
        clock->bonusTotal = bonus;
        clock->bonusMode = true;
        startHourglassAnimation();
    }
    updateHourglassButton();
}

void SceneGame::startHourglassAnimation()
{
    // An earlier flight is ended before another is built; a sprite still held is reused from where
    // it stands.
    if (hourglassAnimation)
        hourglassAnimation->setRemoved(true);
    hourglassAnimation = nullptr;
    if (!hourglassSprite && hourglassButton) {
        QZ2::Image* picture =
            QZ2::ResourceManager::instance ? QZ2::ResourceManager::instance->getImage("OBJ_HOURGLASS", kKavrinSection) : nullptr;
        QZ2::GameNode* table = findComponent("TABLE_LUCY");
        // The button's position is relative to its table, but the sprite is placed among the
        // scene's nodes, so the table's offset is added: a table at 300 and a button at 40 give
        // 340.
        const float x = (table ? table->getX() : 0.0f) + hourglassButton->getX();
        const float y = (table ? table->getY() : 0.0f) + hourglassButton->getY();
        // Without its picture the hourglass still takes its flight's time.
        hourglassSprite = picture ? new QZ2::Sprite(x, y, picture) : new QZ2::Sprite(x, y, 0.0f, 0.0f);
        QZ2::GameNode* mark = findChild("ARTIFACT_Z_ORDER_START", false);
        if (!mark || !QZ2::GameNode::insertAfter(hourglassSprite, mark))
            QZ2::GameNode::addChild(hourglassSprite, this);
        hourglassSprite->setFrame(0);
        hourglassSprite->setPivot(QZ2::AnchorPoint::Center);
    }
    if (!hourglassSprite || !clock || !container) {
        // Nothing to fly: the bonus starts at once.
        onHourglassArrived();
        return;
    }
    auto* flight = new QZ2::ModifierContainer(true);
    // Kept so that onHourglassArrived can end the whole group, spin included.
    hourglassAnimation = flight;
    QZ2::Modifier::addChild(flight, container);
    auto* spin = new QZ2::ModifierRotation(constantInt("TIME_HOURGLASS_ROTATE"), 0.0f, 1.0f);
    spin->setContinuous(true);
    spin->setClient(hourglassSprite);
    QZ2::Modifier::addChild(spin, flight);
    // Both ends are read now: the line runs from the sprite's present place to where the clock
    // stands at this moment.
    auto* move = new QZ2::ModifierLocationLine(constantInt("TIME_HOURGLASS_ACTIVATE"), hourglassSprite->getX(),
                                               hourglassSprite->getY(), clock->getX(), clock->getY(), nullptr);
    move->setClient(hourglassSprite);
    QZ2::Modifier::addChild(move, flight);
    // Linked under the move, not beside it, so it runs when the move is over; beside it, the bonus
    // would start before the hourglass lands.
    auto* arrive = new QZ2::ModifierMethod<SceneGame>(this, &SceneGame::onHourglassArrived);
    QZ2::Modifier::addChild(arrive, move);
}

void SceneGame::onHourglassArrived()
{
    // The endless spin would keep the flight's container alive: end it with the flight.
    if (hourglassAnimation)
        hourglassAnimation->setRemoved(true);
    hourglassAnimation = nullptr;
    if (hourglassSprite)
        hourglassSprite->setObsolete(true);
    hourglassSprite = nullptr;
    // Reached at the end of the flight, or directly when nothing can fly; both ways the countdown
    // starts here.
    if (clock) {
        clock->bonusCountdown = true;
        clock->bonusMode = true;
    }
}

void SceneGame::refreshAfterUpgrade()
{
    for (const char* tableName : {"TABLE_HANNAH", "TABLE_COOKIE"}) {
        QZ2::Sprite* table = findComponent(tableName);
        // A missing table gives a null first child, so the loop is skipped.
        for (QZ2::GameNode* child = table ? table->firstChild : nullptr; child; child = child->nextSibling) {
            if (!child->isKindOf(kv::types::KavrinItem))
                continue;
            auto* item = static_cast<KavrinItem*>(child);
            // A hidden item, or one with no icon, yields null and keeps the picture it has.
            QZ2::Image* look = item->visible ? item->iconImage() : nullptr;
            if (look && item->lookSprite)
                item->lookSprite->setImage(look);
        }
    }
    for (int n = 1; n <= 8; ++n)
        if (KavrinHole* hole = getHole(n, false))
            hole->refreshRequest();
}

void SceneGame::onUpgradeDialogClosed()
{
    closeDialog("DIALOG_UPGRADE");
    // The pause is lifted before updateHourglassButton, which reads it: called earlier, it would
    // leave the button disabled. The animation container has a pause flag of its own, cleared
    // separately.
    paused = false;
    if (container)
        container->paused = false;
    recallWorkers(StateCrewWalksIn);
    updateHourglassButton();
}
