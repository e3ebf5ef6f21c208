/*
 * Runs a room of twelve trophies from the current player's artifact total and finished-game state.
 * Showing the scene binds the trophy components, sets each picture, and then either opens the room
 * to the pointer or builds a chain of sounds, fades and pauses for what has not been presented
 * yet. The last link of that chain writes the progress to the player and sets the interactive
 * flag, which pointer handling waits for. Hiding the scene removes the chain, so a presentation
 * cut short is not recorded and plays again on the next visit.
 */
#include "game/shell/SceneTrophy.h"

#include <algorithm>

#include "framework/app/PlayerManager.h"
#include "framework/core/ObjectFactory.h"
#include "framework/platform/Message.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/ModifierSound.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/DataTextFormat.h"
#include "game/common/GameResources.h"
#include "game/common/KavrinPlayer.h"

namespace {

const QZ2::CreatorRegistration kCreator("SceneTrophy", &QZ2::createFromNode<SceneTrophy>);

SceneTrophy* roomOf(void* object) { return static_cast<SceneTrophy*>(object); }

void goToMainMenu(void*, void*)
{
    // The transition is set before the scene is activated, so that it is in place for this switch.
    if (QZ2::SceneManager* manager = QZ2::SceneManager::instance) {
        manager->setTransition("TRANSITION_DEFAULT");
        manager->activateScene("SCENE_SELECTION");
    }
}

// Appends the new modifier under `after`; the tree holds it.
QZ2::Modifier* chain(QZ2::Modifier* modifier, QZ2::Modifier* after)
{
    // Returning the added modifier lets the caller pass it as the next parent, which is how a
    // sequence grows link by link.
    QZ2::Modifier::addChild(modifier, after);
    return modifier;
}

QZ2::Modifier* delayFor(int ms, QZ2::GameNode* client, QZ2::Modifier* after)
{
    auto* delay = new QZ2::ModifierDelay(ms);
    delay->setClient(client);
    return chain(delay, after);
}

int playerArtifacts()
{
    // Without a current player the total is 0, so the room still opens, with nothing to present.
    const KavrinPlayer* player = KavrinPlayer::current();
    return player ? player->totalArtifacts() : 0;
}

} // namespace

SceneTrophy::SceneTrophy(const QZ2::PropertyNode* node) : SceneKavrin(node) {}

SceneTrophy::~SceneTrophy()
{
    // Covers a room destroyed while its presentation still runs: the chain's modifiers hold the
    // room as client and must not call back into it.
    if (appearContainer)
        appearContainer->setRemoved(true);
    releaseTrophies();
}

void SceneTrophy::releaseTrophies()
{
    for (QZ2::SmartPtr<KavrinTrophy>& trophy : trophies) {
        if (!trophy)
            continue;
        // The back pointer is cleared before the reference is dropped, so a trophy still held
        // elsewhere does not point at a destroyed room.
        trophy->ownerRoom = nullptr;
        trophy->setObsolete(true);
        trophy = nullptr;
    }
}

void SceneTrophy::buildComponents()
{
    Scene::buildComponents();
    okButton = setComponentCallback("BUTTON_OK", this, &goToMainMenu);
    interactive = false;
}

QZ2::Label* SceneTrophy::findLabel(const std::string& labelName)
{
    QZ2::Sprite* found = findComponent(labelName);
    // The kind is checked before the cast; a component of another kind under this name counts as
    // missing, and callers handle null.
    return found && found->isKindOf(QZ2::types::Label) ? static_cast<QZ2::Label*>(found) : nullptr;
}

bool SceneTrophy::show()
{
    const bool shown = Scene::show();
    interactive = false;
    // Must come before the refresh and the count below: it fills both the trophy slots and
    // totalArtifactsShown.
    setupTrophies();
    for (const QZ2::SmartPtr<KavrinTrophy>& trophy : trophies)
        refreshTrophy(trophy);
    const KavrinPlayer* player = KavrinPlayer::current();
    const int earned = trophiesEarned(totalArtifactsShown);
    const bool finalPending = player && hasFinishedGame(*player) && !player->sawFinalTrophy;
    // The record is read from the player's file: below 0 it presents from trophy 1.
    const int presented = player ? std::max(player->lastTrophy, 0) : 0;
    // With 3 presented and 5 earned, trophies 4 and 5 are played. With 5 of 5 and only the final
    // one pending, the range is 6 to 5, so the loop is empty and just trophy 12 appears.
    if (presented < earned || finalPending)
        playAppear(presented + 1, earned, finalPending);
    else
        interactive = true;
    return shown;
}

void SceneTrophy::setupTrophies()
{
    totalArtifactsShown = playerArtifacts();
    for (int n = 1; n <= kTrophyCount; ++n) {
        QZ2::Sprite* found = findComponent("TROPHY_" + std::to_string(n));
        KavrinTrophy* trophy =
            found && found->isKindOf(kv::types::KavrinTrophy) ? static_cast<KavrinTrophy*>(found) : nullptr;
        // The slot is overwritten even with null, so every later use of a slot has to check it.
        trophies[n - 1] = trophy;
        if (!trophy)
            continue;
        // Set again on each visit, because hide() clears it.
        trophy->ownerRoom = this;
        trophy->trophyNumber = n;
        trophy->setHighlighted(false);
    }
    if (!trophy12Text) {
        trophy12Text = findLabel("TROPHY12_TEXT");
        if (trophy12Text)
            trophy12Text->setVisible(false);
    }
    if (!rolloverText)
        rolloverText = findLabel("ROLLOVER_TEXT");
    // Each visit starts undescribed: no trophy is lit until the pointer moves.
    if (rolloverText)
        rolloverText->setVisible(false);
}

void SceneTrophy::refreshTrophy(KavrinTrophy* trophy)
{
    if (!trophy)
        return;
    const KavrinPlayer* player = KavrinPlayer::current();
    // Both tests are needed: a trophy earned but not yet presented keeps the unearned picture
    // until its fade-in plays.
    const bool shown = player && isTrophyEarned(*player, trophy->trophyNumber) &&
                       isTrophyPresented(*player, trophy->trophyNumber);
    trophy->setFrame(shown ? KavrinTrophy::kFrameEarned : KavrinTrophy::kFrameNotEarned);
    if (trophy->trophyNumber == kFinalTrophy)
        showTrophy12Text(shown);
}

void SceneTrophy::showTrophy12Text(bool shown)
{
    if (!trophy12Text)
        return;
    trophy12Text->setVisible(shown);
    // The total in words: a bare number at the room's foot read as nothing.
    if (shown) {
        const std::string words = formatConstant("TEXT_TROPHY_FINAL_COUNT", totalArtifactsShown);
        // An empty formatted text falls back to the bare number, so the total is still shown.
        trophy12Text->setText(words.empty() ? std::to_string(totalArtifactsShown) : words);
    }
}

void SceneTrophy::playAppear(int from, int to, bool withFinal)
{
    // A presentation still running is removed first; otherwise two chains would play at once and
    // both would end in finishAppear().
    if (appearContainer)
        appearContainer->setRemoved(true);
    appearContainer = new QZ2::ModifierContainer(true);
    QZ2::Modifier::addChild(appearContainer.get(), container.get());
    // One constant paces everything: at 1000 ms the chain waits 1000, gives each fade 1000 and
    // pauses 500 after it.
    const int delay = gameConstant("TIME_TROPHY_ROOM_DELAY");
    QZ2::Modifier* step = delayFor(delay, this, appearContainer.get());
    for (int n = from; n <= to; ++n) {
        // A number out of range or an empty slot gives null; the sound and pause are still
        // chained, only the fade is left out.
        KavrinTrophy* trophy = n >= 1 && n <= kTrophyCount ? trophies[n - 1].get() : nullptr;
        step = chain(new QZ2::ModifierSound("SOUND_TROPHY_APPEARS", "trophy_room", true), step);
        if (trophy)
            step = chain(new ModifierFadeTrophy(trophy, delay), step);
        step = delayFor(delay / 2, this, step);
    }
    if (withFinal) {
        KavrinTrophy* trophy = trophies[kFinalTrophy - 1];
        // This fills in the text and makes it visible; the alpha of 0 set next keeps it unseen
        // until its own fade starts.
        showTrophy12Text(true);
        if (trophy12Text)
            trophy12Text->setAlpha(0);
        QZ2::Modifier* sound = chain(new QZ2::ModifierSound("SOUND_TROPHY_APPEARS", "trophy_room", true), step);
        step = trophy ? chain(new ModifierFadeTrophy(trophy, delay), sound) : sound;
        if (trophy12Text) {
            auto* fadeText = new QZ2::ModifierAlpha(delay, 0, 255);
            fadeText->setClient(trophy12Text);
            // Hung under the sound, like the trophy's fade, so picture and text fade side by side.
            // The chain itself goes on from the trophy's fade.
            chain(fadeText, sound);
        }
        step = delayFor(delay / 2, this, step);
    }
    // The closing link, and the only way to finishAppear() here; it is reached even if no trophy
    // component was found.
    chain(new QZ2::ModifierFunction(this, [](void* object, void*) { roomOf(object)->finishAppear(); }), step);
}

void SceneTrophy::finishAppear()
{
    if (KavrinPlayer* player = KavrinPlayer::current()) {
        const int earned = trophiesEarned(player->totalArtifacts());
        bool changed = false;
        // The record is only ever raised, so a lower count never causes trophies to be presented
        // twice.
        if (player->lastTrophy < earned) {
            player->lastTrophy = earned;
            changed = true;
        }
        if (hasFinishedGame(*player) && !player->sawFinalTrophy) {
            player->sawFinalTrophy = true;
            changed = true;
        }
        // Saved at once: the next save may be a day away, and a game closed or killed
        // before it would present these trophies again.
        if (QZ2::PlayerManager* players = QZ2::PlayerManager::instance; changed && players)
            players->savePlayers();
    }
    // Set even without a player, or the room would stay deaf to the pointer.
    interactive = true;
}

bool SceneTrophy::onMouseMove(QZ2::MouseMessageData* data)
{
    if (data && interactive) {
        bool over = false;
        // The search stops at the first hit, so where trophies overlap the lowest number is
        // described.
        for (int n = 1; n <= kTrophyCount && !over; ++n) {
            if (trophies[n - 1] && trophies[n - 1]->hitTrophy(data->x, data->y)) {
                showRollover(true, n);
                over = true;
            }
        }
        if (!over && rolloverText)
            rolloverText->setVisible(false);
    }
    // The base scene gets every move, also while the presentation keeps the trophies from
    // answering.
    return Scene::onMouseMove(data);
}

void SceneTrophy::showRollover(bool on, int trophy)
{
    if (!rolloverText)
        return;
    if (!on) {
        rolloverText->setVisible(false);
        return;
    }
    // Whether the trophy was presented is not asked here: pointer handling calls this only once
    // the presentation is over.
    const KavrinPlayer* player = KavrinPlayer::current();
    const bool earned = player && isTrophyEarned(*player, trophy);
    std::string text;
    if (trophy == kFinalTrophy)
        text = gameText(earned ? "TEXT_TROPHY_ROLLOVER_LAST_EARNED" : "TEXT_TROPHY_ROLLOVER_LAST");
    else
        text = formatConstant(earned ? "TEXT_TROPHY_ROLLOVER_EARNED" : "TEXT_TROPHY_ROLLOVER", trophyThreshold(trophy));
    rolloverText->setText(text);
    rolloverText->setVisible(true);
}

void SceneTrophy::hide()
{
    Scene::hide();
    if (appearContainer) {
        // Removing the container drops the closing link too, so the player's record stays as it
        // was.
        appearContainer->setRemoved(true);
        appearContainer = nullptr;
    }
    for (const QZ2::SmartPtr<KavrinTrophy>& trophy : trophies) {
        if (trophy)
            trophy->ownerRoom = nullptr;
    }
}
