/*
 * Lights trophies under the pointer and fades a newly earned one in. A mouse move goes through
 * hitTrophy() to setHighlighted(), which picks one of four frames from the player's record and the
 * highlight. The fade works on a copy laid over the trophy and switches the trophy itself to its
 * earned frame at the end.
 */
#include "game/shell/KavrinTrophy.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PolygonF.h"
#include "framework/platform/Message.h"
#include "game/common/GameSound.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/TrophyRules.h"
#include "game/shell/SceneTrophy.h"

namespace {

const QZ2::CreatorRegistration kCreator("KavrinTrophy", &QZ2::createFromNode<KavrinTrophy>);

} // namespace

KavrinTrophy::KavrinTrophy(const QZ2::PropertyNode* node) : ClickObject(node)
{
    // ClickObject has already read the node, so without this property its threshold stays as it
    // was set there.
    if (node && node->hasProperty("hitmaskthreshold"))
        threshold = node->getValue("hitmaskthreshold")->getInt();
}

bool KavrinTrophy::isEarned() const
{
    const KavrinPlayer* player = KavrinPlayer::current();
    return player && isTrophyEarned(*player, trophyNumber);
}

bool KavrinTrophy::isHoverable() { return ownerRoom ? ownerRoom->interactive : true; }

void KavrinTrophy::setHighlighted(bool on)
{
    if (!isHoverable())
        return;
    const bool earned = isEarned();
    // Every move over the picture comes through here, so the sound is kept for the change from
    // unlit to lit. An earned trophy at frame 2 plays it and goes to 3; on the next move it is at
    // 3 already and the frame is merely set again.
    if (!on || frameIndex == kFrameNotEarnedLit || frameIndex == kFrameEarnedLit) {
        setFrame(on ? (earned ? kFrameEarnedLit : kFrameNotEarnedLit) : (earned ? kFrameEarned : kFrameNotEarned));
    } else {
        playGameSound(earned ? "SOUND_TROPHY_ROLLOVER_EARNED" : "SOUND_TROPHY_ROLLOVER_NOT_EARNED", "trophy_room");
        setFrame(earned ? kFrameEarnedLit : kFrameNotEarnedLit);
    }
    if (trophyNumber == kFinalTrophy && ownerRoom)
        ownerRoom->showTrophy12Text(earned);
}

bool KavrinTrophy::hitTrophy(float x, float y)
{
    if (!shape || !hitTest(x, y))
        return false;
    const QZ2::Point_t<float> local = globalToLocal(x, y);
    return shape->contains(QZ2::PointF(local.x, local.y)) && hitTestMask(QZ2::PointF(local.x, local.y));
}

bool KavrinTrophy::onMouseMove(QZ2::MouseMessageData* data)
{
    if (!data || (ownerRoom && !ownerRoom->interactive))
        return false;
    if (hitTrophy(data->x, data->y)) {
        setHighlighted(true);
        if (ownerRoom)
            ownerRoom->showRollover(true, trophyNumber);
    } else {
        setHighlighted(false);
    }
    return false;
}

// --- the presenting fade ------------------------------------------------------------

ModifierFadeTrophy::ModifierFadeTrophy(KavrinTrophy* trophy, int durationMs) : remaining(durationMs), duration(durationMs)
{
    setClient(trophy);
    earnedCopy = new QZ2::Sprite(0.0f, 0.0f, trophy ? trophy->getImage() : nullptr);
    earnedCopy->setAlpha(0);
    earnedCopy->setFrame(KavrinTrophy::kFrameEarned);
    earnedCopy->setVisible(true);
    if (trophy)
        QZ2::GameNode::addChild(earnedCopy.get(), trophy);
}

ModifierFadeTrophy::~ModifierFadeTrophy()
{
    // The trophy is found through the copy's parent, so no second pointer to it is kept; a copy
    // that was given no trophy has nothing to switch.
    if (QZ2::GameNode* trophy = earnedCopy->parent; trophy && trophy->isKindOf(QZ2::types::Sprite))
        static_cast<QZ2::Sprite*>(trophy)->setFrame(KavrinTrophy::kFrameEarned);
    earnedCopy->setObsolete(true);
}

void ModifierFadeTrophy::update(int elapsedMs)
{
    remaining -= elapsedMs;
    if (remaining > 0) {
        // With a duration of 1000 and 750 left this gives 255 - 191 = 64. A duration of 0 does not
        // reach the division, as nothing remains after the first update.
        earnedCopy->setAlpha(255 - int(float(remaining) / float(duration) * 255.0f));
        return;
    }
    finish();
}
