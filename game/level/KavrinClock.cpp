/*
 * Runs the day's time and the hourglass bonus from one update, which lets at most one of the two
 * advance. The day's time turns the hand and, near its end, starts warning cycles; each cycle is a
 * chain of modifiers in the level's container whose last step calls endWarning, so that a later
 * update can start the next. The bonus drains the sand by drawing into the shared sand picture,
 * which is why a pixel copy is kept from makeSand until releaseSand. startDay has to set the limit
 * before time counts at all.
 */
#include "game/level/KavrinClock.h"

#include <algorithm>
#include <limits>

#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"
#include "framework/render/ImageFrame.h"
#include "framework/render/Renderer.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/ModifierSound.h"
#include "game/common/SectionNames.h"
#include "game/level/SceneGame.h"

namespace {

const QZ2::CreatorRegistration kCreator("KavrinClock", &KavrinClock::create);

QZ2::Image* kavrinImage(const char* name)
{
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    return resources ? resources->getImage(name, kKavrinSection) : nullptr;
}

int constantInt(const char* key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getInt(key) : 0;
}

// Marks the sprite obsolete before letting it go, because the scene's tree refers to it as well
// and dropping this reference alone would not take it off the screen.
void discard(QZ2::SmartPtr<QZ2::Sprite>& sprite)
{
    if (sprite)
        sprite->setObsolete(true);
    sprite = nullptr;
}

// Hangs `step` (client set first, so the node knows it) under `parent`; answers the step.
QZ2::Modifier* chain(QZ2::Modifier* parent, QZ2::Modifier* step, QZ2::GameNode* client)
{
    step->setClient(client);
    QZ2::Modifier::addChild(step, parent);
    return step;
}

} // namespace

QZ2::BaseObject* KavrinClock::create(QZ2::AbstractProperty* property)
{
    return QZ2::createFromNode<KavrinClock>(property);
}

KavrinClock::KavrinClock(const QZ2::PropertyNode* node) : Sprite(node)
{
    attachParts();
}

KavrinClock::~KavrinClock()
{
    // The running cycle ends with a call to endWarning on this clock, so it is marked removed
    // before the clock is gone.
    if (warningContainer)
        warningContainer->setRemoved(true);
    warningContainer = nullptr;
    hand = nullptr;
    warningFrame = nullptr;
    releaseSand();
}

// The casts matter: each interface base lies at its own address inside the object, and a void
// pointer can no longer be adjusted by the caller.
void* KavrinClock::queryInterface(const QZ2::TypeRecord* record)
{
    if (record == QZ2::iInputListener::staticTypeRecord())
        return static_cast<QZ2::iInputListener*>(this);
    if (record == QZ2::iGuiMethod::staticTypeRecord())
        return static_cast<QZ2::iGuiMethod*>(this);
    return Sprite::queryInterface(record);
}

void KavrinClock::attachParts()
{
    hand = nullptr;
    warningFrame = nullptr;
    // Without a sprite as first child the clock has neither hand nor warning frame; the code using
    // them tests for null, and the time still runs.
    if (!firstChild || !firstChild->isKindOf(QZ2::types::Sprite))
        return;
    hand = static_cast<QZ2::Sprite*>(firstChild);
    for (QZ2::GameNode* sibling = firstChild->nextSibling; sibling; sibling = sibling->nextSibling) {
        if (sibling->name == "CLOCK_FRAME" && sibling->isKindOf(QZ2::types::Sprite)) {
            warningFrame = static_cast<QZ2::Sprite*>(sibling);
            warningFrame->setVisible(false);
            break;
        }
    }
}

int KavrinClock::limitFromSeconds(int totalSeconds)
{
    if (totalSeconds <= 0)
        return 0;
    // The largest whole number of seconds that survives the multiplication, 2147483; anything
    // above it becomes the largest int instead of overflowing.
    constexpr int kMaxSeconds = std::numeric_limits<int>::max() / 1000;
    return totalSeconds > kMaxSeconds ? std::numeric_limits<int>::max() : totalSeconds * 1000;
}

void KavrinClock::startDay(int totalSeconds)
{
    timeLimit = limitFromSeconds(totalSeconds);
    elapsedTime = 0;
    if (hand)
        hand->setRotation(0.0f);
}

void KavrinClock::setFrameIfChanged(int index)
{
    // shownFrame follows only the calls made through here, so a direct setFrame leaves it behind.
    if (index == shownFrame)
        return;
    shownFrame = index;
    setFrame(index);
}

SceneGame* KavrinClock::level()
{
    // The level site is only ever the level scene itself.
    return static_cast<SceneGame*>(activeLevel());
}

void KavrinClock::update(int32_t elapsedMs)
{
    Sprite::update(elapsedMs);
    SceneGame* scene = level();
    if (!scene)
        return;
    const bool dayRuns = !scene->paused && scene->state == LevelSite::StatePlaying && !scene->isTutorialGating();
    // bonusMode alone stops the day's time, while the bonus runs down only once bonusCountdown is
    // set too; between the two, both stand still.
    if (!isTimeUp() && dayRuns && !bonusMode) {
        // Without a limit the hand stays put and nothing warns.
        if (timeLimit > 0) {
            // The test subtracts instead of adding, so the sum is formed only when it fits;
            // otherwise the time stays at the largest int, which still counts as up.
            elapsedTime = elapsedTime > std::numeric_limits<int>::max() - elapsedMs ? std::numeric_limits<int>::max()
                                                                                      : elapsedTime + elapsedMs;
            // With 90000 of 180000 ms gone the factor is 0.5, so the hand stands at a quarter
            // turn.
            if (hand)
                hand->setRotation(float(elapsedTime) / float(timeLimit) * kHalfTurn);
            // With a limit of 60000 the first cycle starts at 50000 elapsed. warningActive keeps a
            // second cycle from starting over a running one.
            if (timeLimit - elapsedTime <= kWarningTimeMs && !warningActive)
                startWarning();
        }
    } else if (bonusMode && bonusCountdown && bonusRemaining > 0 && dayRuns) {
        bonusRemaining -= elapsedMs;
        updateSand();
    }
    // Stands outside the branches above, so the level is asked on every update while the time is
    // up, even when it is paused.
    if (isTimeUp())
        scene->checkEndOfDay();
}

void KavrinClock::startWarning()
{
    // A cycle lasts a second: none starts in the last one, nor once the time is up.
    if (timeLimit - elapsedTime < 1000)
        return;
    SceneGame* scene = level();
    warningActive = true;
    if (warningFrame) {
        if (QZ2::Image* red = kavrinImage("TIMER_FRAME_RED"))
            warningFrame->setImage(red);
        warningFrame->setFrame(0);
        warningFrame->setAlpha(0);
        warningFrame->setVisible(true);
    }
    if (scene)
        scene->updateHourglassButton();

    // A cycle still held here is marked removed, or its endWarning would cut the new one short.
    if (warningContainer)
        warningContainer->setRemoved(true);
    auto* container = new QZ2::ModifierContainer(true);
    warningContainer = container;
    QZ2::Modifier* root = scene ? static_cast<QZ2::Modifier*>(scene->getContainer()) : nullptr;
    if (!root) {
        // Nowhere to run the cycle: it ends at once.
        warningContainer = nullptr;
        endWarning();
        return;
    }
    QZ2::Modifier::addChild(container, root);
    QZ2::GameNode* frame = warningFrame.get();
    // Without a warning frame a delay of the same 300 ms takes the place of the fade, so the tick
    // keeps its rhythm: 100 + 300 + 200 + 300 + 100 makes the full second.
    const auto fade = [frame](int from, int to) -> QZ2::Modifier* {
        if (frame)
            return new QZ2::ModifierAlpha(300, from, to);
        return new QZ2::ModifierDelay(300);
    };
    QZ2::Modifier* step = chain(container, new QZ2::ModifierSound("SOUND_TIMER_TICK", kKavrinSection, true), this);
    step = chain(step, new QZ2::ModifierDelay(100), this);
    step = chain(step, fade(0, 255), frame ? frame : this);
    step = chain(step, new QZ2::ModifierDelay(200), this);
    step = chain(step, fade(255, 0), frame ? frame : this);
    step = chain(step, new QZ2::ModifierDelay(100), this);
    // This last step clears warningActive, which allows the next update to start another cycle.
    chain(step, new QZ2::ModifierMethod<KavrinClock>(this, &KavrinClock::endWarning), this);
}

void KavrinClock::endWarning()
{
    warningActive = false;
    warningContainer = nullptr;
    if (warningFrame)
        warningFrame->setVisible(false);
}

void KavrinClock::makeSand()
{
    if (QZ2::Image* sparkleImage = kavrinImage("TIMER_SAND_SPARKLES")) {
        sparkles = new QZ2::Sprite(0.0f, 0.0f, sparkleImage);
        QZ2::GameNode::addChild(sparkles, this);
        GameNode::queueModifier(sparkles, new QZ2::ModifierFrame(0, constantInt("TIME_HOURGLASS_SAND_SPARKLES_FRAMERATE"),
                                                                 QZ2::ModifierFrame::Forward));
    }
    QZ2::Image* sandImage = kavrinImage("TIMER_SAND");
    if (!sandImage)
        return;
    sand = new QZ2::Sprite(0.0f, 0.0f, sandImage);
    // The sand goes in before the clock's back frame among the children; when that node is missing
    // or the insertion fails, it is simply added as a child.
    QZ2::GameNode* back = findChild("CLOCK_FRAME_BACK", false);
    if (!back || !QZ2::GameNode::insertBefore(sand, back))
        QZ2::GameNode::addChild(sand, this);

    QZ2::ImageFrame* sandFrame = sandImage->getFirstFrame();
    const int width = int(sand->getWidth());
    const int height = int(sand->getHeight());
    if (QZ2::Renderer::instance && sandFrame && width > 0 && height > 0) {
        // Keeps the full pixels before anything is masked away. If the copy can't be made,
        // sandCopy stays null and updateSand only moves the sand without masking it.
        sandCopy = QZ2::Renderer::instance->createRenderTargetImage(width, height, true);
        if (sandCopy && sandCopy->getFirstFrame())
            QZ2::copyFramePixels(sandFrame, width, height, sandCopy->getFirstFrame());
        else
            sandCopy = nullptr;
    }
    if (QZ2::Image* maskImage = kavrinImage("TIMER_SAND_MASK")) {
        QZ2::ImageFrame* maskFrame = maskImage->getFirstFrame();
        if (maskFrame && maskFrame->imageData)
            sandMask = new QZ2::Image(maskFrame->imageData, 1, 1);
    }
}

void KavrinClock::releaseSand()
{
    // The sand's picture is the shared resource's: give it back its full pixels
    // so the next hourglass starts from a full glass.
    if (sand && sandCopy && sand->getImage())
        QZ2::copyFramePixels(sandCopy->getFirstFrame(), int(sand->getWidth()), int(sand->getHeight()),
                             sand->getImage()->getFirstFrame());
    // Comes after the copy back, which reaches the shared picture through this sprite.
    discard(sand);
    sandCopy = nullptr;
    sandMask = nullptr;
    discard(sparkles);
}

void KavrinClock::updateSand()
{
    // Clearing bonusMode lets the day's time run again from the next update.
    if (bonusRemaining < 1) {
        bonusRemaining = 0;
        bonusCountdown = false;
        bonusMode = false;
        releaseSand();
        if (SceneGame* scene = level())
            scene->updateHourglassButton();
        return;
    }
    // The sprites are made on the first update of a bonus, and looked for again on later ones if
    // neither picture was found.
    if (!sand && !sparkles)
        makeSand();

    // The share still left, held to 1 in case more remains than the total; a total of 0 counts as
    // full and avoids the division.
    const float left = bonusTotal > 0 ? std::min(1.0f, float(bonusRemaining) / float(bonusTotal)) : 1.0f;
    QZ2::ImageFrame* maskFrame = sandMask ? sandMask->getFirstFrame() : nullptr;
    const int maskHeight = maskFrame ? maskFrame->height : (sand ? int(sand->getHeight()) : 0);
    // With 15000 of 20000 ms left and a mask 40 high, left is 0.75 and top is 10: the sand moves
    // down by 10 and the mask is applied from row 10 with 30 rows.
    const float top = float(maskHeight) * (1.0f - left);
    if (sand) {
        QZ2::ImageFrame* sandFrame = sand->getImage() ? sand->getImage()->getFirstFrame() : nullptr;
        if (sandCopy && maskFrame && sandFrame) {
            // Starts from the full pixels each time, so that the masking of earlier updates does
            // not add up.
            QZ2::copyFramePixels(sandCopy->getFirstFrame(), int(sand->getWidth()), int(sand->getHeight()), sandFrame);
            const int drained = std::clamp(int(top), 0, maskHeight);
            QZ2::maskFrameAlpha(maskFrame, drained, maskFrame->width, maskHeight - drained, sandFrame);
            sand->needsRedraw = true;
        }
        sand->setPosition(0.0f, top);
    }
    if (sparkles) {
        sparkles->setPosition(0.0f, top);
        QZ2::GameNode::addChild(sparkles, this);
        sparkles->setVisible(true);
    }
}
