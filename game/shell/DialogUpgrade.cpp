/*
 * Offers upgrades slot by slot and applies the one clicked. show() fills offeredUpgrades and the
 * slots in the same order, so a slot index from slotAt() is also the index into the list; pointer
 * moves and clicks both rely on that. An empty offer and a click both end in choose(), which
 * restores the sound and asks the dialog to close, and only then achieves the upgrade, if there is
 * one, and refreshes the scene.
 */
#include "game/shell/DialogUpgrade.h"

#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/gui/Label.h"
#include "framework/platform/Message.h"
#include "framework/resources/ResourceManager.h"
#include "game/common/GameSound.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinUpgrade.h"
#include "game/shell/DialogCalls.h"
#include "game/shell/DialogStageStart.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogUpgrade", &QZ2::createFromNode<DialogUpgrade>);

constexpr int kMusicFadeMs = 200;

std::string slotName(int slot, const char* suffix = "")
{
    // Slots count from 0, the widget names from 1: slot 0 with "_TITLE" gives UPGRADE_ITEM1_TITLE.
    return "UPGRADE_ITEM" + std::to_string(slot + 1) + suffix;
}

std::string defaultDescription()
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString("LABEL_UPGRADE_DEFAULT")
                                          : std::string();
}

QZ2::Image* upgradeImage(const std::string& name)
{
    return QZ2::ResourceManager::instance ? QZ2::ResourceManager::instance->getImage(name, "upgrades") : nullptr;
}

} // namespace

DialogUpgrade::DialogUpgrade(const QZ2::PropertyNode* node) : DialogKavrin(node)
{
    playSounds = false;
}

DialogUpgrade::~DialogUpgrade() = default;

bool DialogUpgrade::show()
{
    const bool shown = DialogKavrin::show();
    playGameSound("SOUND_UI_PAUSE", "scenegame");
    fadeMusicStream(0.0f, kMusicFadeMs);
    // The dialog is cached and can be shown again, so the previous offer is dropped before the new
    // one is collected.
    offeredUpgrades.clear();
    KVUpgradeHandler::get().collectOffer(offeredUpgrades);
    if (offeredUpgrades.count == 0) {
        choose(nullptr); // nothing to choose from: the day goes on
        return shown;
    }
    fadeIn();
    for (int slot = 0; slot < kSlots; ++slot) {
        // With two offers the third slot gets null, which hides its picture and title and skips
        // the rest.
        KavrinUpgrade* upgrade = slot < offeredUpgrades.count ? offeredUpgrades[slot].get() : nullptr;
        QZ2::Sprite* picture = findComponent(slotName(slot));
        QZ2::Sprite* title = findComponent(slotName(slot, "_TITLE"));
        if (picture)
            picture->setVisible(upgrade != nullptr);
        if (title)
            title->setVisible(upgrade != nullptr);
        if (!upgrade)
            continue;
        if (title && title->isKindOf(QZ2::types::Label))
            static_cast<QZ2::Label*>(title)->setText(upgrade->label.text);
        if (picture) {
            // "WHATEVER" stands for the slot's own thumb, so slot 1 uses UPGRADE_THUMB2. An image
            // that is not found leaves the picture as it was.
            const std::string image =
                upgrade->image == "WHATEVER" ? "UPGRADE_THUMB" + std::to_string(slot + 1) : upgrade->image;
            if (QZ2::Image* found = upgradeImage(image))
                picture->setImage(found);
        }
    }
    daydialog::setLabel(*this, "UPGRADE_DESC", defaultDescription());
    if (QZ2::Sprite* description = findComponent("UPGRADE_DESC"))
        description->setVisible(true);
    // The kind is changed only once the cursor is inactive; onMouseMove() then activates it over a
    // slot.
    cursor.setActive(false);
    cursor.kind = QZ2::MouseCursorCounter::Link;
    return shown;
}

int DialogUpgrade::slotAt(float x, float y)
{
    // Bounded by the offer as well as the slots, so a returned index is valid in offeredUpgrades.
    // Where pictures overlap, the lowest slot wins.
    for (int slot = 0; slot < std::min<int>(kSlots, offeredUpgrades.count); ++slot) {
        QZ2::Sprite* picture = findComponent(slotName(slot));
        if (picture && picture->visible && picture->hitTest(x, y))
            return slot;
    }
    return -1;
}

bool DialogUpgrade::onMouseMove(QZ2::MouseMessageData* data)
{
    if (!data)
        return true;
    const int slot = slotAt(data->x, data->y);
    if (slot >= 0) {
        if (QZ2::Sprite* description = findComponent("UPGRADE_DESC"))
            description->setVisible(true);
        daydialog::setLabel(*this, "UPGRADE_DESC", offeredUpgrades[slot]->description.text);
    } else {
        daydialog::setLabel(*this, "UPGRADE_DESC", defaultDescription());
    }
    cursor.setActive(slot >= 0);
    return true;
}

bool DialogUpgrade::onMouseUp(QZ2::MouseMessageData* data)
{
    if (takeStrayRelease())
        return true;
    const int slot = data ? slotAt(data->x, data->y) : -1;
    if (slot < 0 || closing)
        return false;
    // A reference of its own keeps the upgrade alive while choose() closes the dialog and then
    // uses it.
    QZ2::SmartPtr<KavrinUpgrade> chosen = offeredUpgrades[slot];
    choose(chosen.get());
    return true;
}

void DialogUpgrade::choose(QZ2::BaseObject* upgrade)
{
    musicBack();
    playGameSound("SOUND_UI_RESUME", "scenegame");
    setAllSoundMuted(false);
    cursor.setActive(false);
    setCloseCallback(this, &shell::onActiveLevelScene<&SceneGame::onUpgradeDialogClosed>);
    close();
    // The null of an empty offer stops here: the dialog is told to close and nothing is achieved.
    if (!upgrade || !upgrade->isKindOf(kv::types::KavrinUpgrade))
        return;
    // Through achieve, so the list is known to be the current player's and is saved.
    KVUpgradeHandler::get().achieve(static_cast<KavrinUpgrade*>(upgrade), currentDay, currentWorld);
    // Comes after achieve(), so the refresh runs with the upgrade already applied.
    if (SceneGame* scene = shell::activeLevelScene())
        scene->refreshAfterUpgrade();
}
