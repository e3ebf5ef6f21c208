/*
 * Turns digging time into depth and redraws the strip from that depth. update gathers frame time
 * and, once a slice is over, adds what the digging diggers earned and calls rebuildStrip, which
 * lays out the hole's coming letters afresh: D for dirt, R for a rock, B, S and G for artifacts.
 * Sprites are kept between rebuilds, in two pools and in eight marker slots that the stars on the
 * strip share with the extra stars. setHole must come first, as it makes the dirt strips and the
 * arrow before which the others are inserted. The arrow pulse and the sparkles restart themselves
 * through call-backs until switched off.
 */
#include "game/objects/KavrinMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/Sprite.h"
#include "framework/scenes/Scene.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"

namespace {
const QZ2::CreatorRegistration kCreator("KavrinMeter", &QZ2::createFromNode<KavrinMeter>);

// The visible strip is this wide; a dirt letter takes 4 pixels.
constexpr int kStripWidth = KavrinMeter::StripWidth;
constexpr int kLetterWidth = 4;
// The dig sequence shows at most this many letters ahead.
constexpr int kLettersShown = 40;

// The word completes an image name, so 'G' leads to METER_ARTIFACT_GOLD. Anything but 'G' and 'S'
// counts as bronze, so callers check isArtifact first or pass a letter known to be an artifact.
const char* artifactKind(char letter)
{
    switch (letter) {
    case 'G':
        return "GOLD";
    case 'S':
        return "SILVER";
    default:
        return "BRONZE";
    }
}

bool isArtifact(char letter) { return letter == 'B' || letter == 'S' || letter == 'G'; }

} // namespace

KavrinMeter::KavrinMeter(const QZ2::PropertyNode* node) : ClickObject(node)
{
    sliceLength = siteInt("TIME_SLICE_METER_UPDATE");
}

KavrinMeter::KavrinMeter(float x, float y, QZ2::Image* image) : ClickObject(x, y, image)
{
    sliceLength = siteInt("TIME_SLICE_METER_UPDATE");
}

// The pulse and the twinkle end in call-backs that point at this meter, so both have to be stopped
// before it goes.
KavrinMeter::~KavrinMeter()
{
    retireSprite(arrow);
    retireSprite(extraBack);
    endHeldAnimation(arrowPulse);
    endHeldAnimation(sparkleAnimation);
    for (QZ2::SmartPtr<QZ2::Sprite>& sparkle : sparkleSprites)
        retireSprite(sparkle);
}

void KavrinMeter::update(int32_t elapsedMs)
{
    ClickObject::update(elapsedMs);
    LevelSite* level = activeLevel();
    auto* scene = dynamic_cast<QZ2::Scene*>(level);
    // Time is gathered only while dirt can be dug. On a rock, an artifact, a pause or a tutorial
    // hold the method leaves early and keeps the part of a slice already gathered.
    if (!level || level->paused || level->state != LevelSite::StatePlaying || !hole || !scene ||
        !scene->getContainer() || scene->getContainer()->paused || hole->holeState <= KavrinHole::Survey ||
        !hole->isDirtLayer() || tutorialHoldsBack())
        return;
    sliceTime += elapsedMs;
    if (sliceTime <= sliceLength)
        return;
    float divisor = 0.0f;
    float gain = 0.0f;
    for (const QZ2::SmartPtr<KavrinWorker>& worker : hole->workerPlaces) {
        if (!worker || worker->getTypeRecord()->name != "KavrinDigger" ||
            worker->activity != KavrinWorker::ActivityDigging)
            continue;
        // Upgrades can bring the frame time to 0 or below: at least 1 ms.
        const int pace = std::max(static_cast<KavrinDigger*>(worker.get())->effectiveDigFrameTime(), 1);
        // A digger needs 16 frames for one letter of 4 pixels. At 50 ms a frame the divisor is
        // 800, so a slice of 200 ms gives 200 / 800 * 4 = 1 pixel. The divisor runs on from digger
        // to digger: a second one at the same pace divides by 1600 and adds 0.5.
        divisor += 16.0f * static_cast<float>(pace);
        gain += static_cast<float>(sliceTime) / divisor * 4.0f;
    }
    // With no digger at work the depth stays as it is and a hidden meter stays hidden; the first
    // real gain brings it into view.
    if (gain > 0.0f) {
        depth += gain;
        rebuildStrip();
        setVisible(true);
    }
    // The gain was reckoned from the whole gathered time, not from the slice length, so nothing is
    // carried over.
    sliceTime = 0;
}

bool KavrinMeter::isMeter() { return true; }

ClickObject* KavrinMeter::getOwner() { return hole; }

// Can be called again for the same meter: strips and arrow are made only when lacking. The strips
// are added before the arrow, which keeps the arrow last among them. The meter then stays hidden
// until update digs something.
void KavrinMeter::setHole(KavrinHole* owner)
{
    hole = owner;
    for (QZ2::SmartPtr<QZ2::Sprite>& strip : dirtStrips) {
        if (strip)
            continue;
        strip = new QZ2::Sprite(static_cast<float>(siteInt("METER_DIRT_X")), static_cast<float>(siteInt("METER_DIRT_Y")),
                                siteImage("METER_DIRT"));
        QZ2::GameNode::addChild(strip.get(), this);
    }
    if (!arrow) {
        const float ox = static_cast<float>(siteInt("METER_ARROW_ORIGIN_X"));
        const float oy = static_cast<float>(siteInt("METER_ARROW_ORIGIN_Y"));
        arrow = new QZ2::Sprite(ox, oy, siteImage("METER_ARROW"));
        arrow->setAnchor(kAnchorCentre);
        // Centred on its middle, its top-left corner stays at the origin.
        arrow->setPosition(ox + arrow->getWidth() * 0.5f, oy + arrow->getHeight() * 0.5f);
        QZ2::GameNode::addChild(arrow.get(), this);
    }
    setVisible(false);
    for (QZ2::SmartPtr<QZ2::Sprite>& sparkle : sparkleSprites)
        retireSprite(sparkle);
}

QZ2::Sprite* KavrinMeter::poolSprite(QZ2::QZVector<QZ2::SmartPtr<QZ2::Sprite>>& pool, int& used)
{
    // `used` is both the index to hand out and the count so far. With two sprites in the pool and
    // `used` at 2, a third is made and returned, and `used` becomes 3. A new sprite has no image
    // and no parent; the caller gives it both.
    if (used >= pool.size()) {
        pool.pushBack(QZ2::SmartPtr<QZ2::Sprite>(new QZ2::Sprite(0.0f, 0.0f, nullptr)));
    }
    return pool[used++].get();
}

void KavrinMeter::trimPool(QZ2::QZVector<QZ2::SmartPtr<QZ2::Sprite>>& pool, int used)
{
    // Works from the back, so the sprites handed out in this rebuild keep their places. Each is
    // retired before the resize drops the pool's hold on it.
    while (pool.size() > used) {
        retireSprite(pool.back());
        pool.resize(pool.size() - 1);
    }
}

void KavrinMeter::rebuildStrip()
{
    setPosition(static_cast<float>(siteInt("HOLE_METER_X")), static_cast<float>(siteInt("HOLE_METER_Y")));
    if (!hole)
        return;
    // Depth is in pixels and a dirt letter is 4 wide: a depth of 10 means 2 letters dug through
    // and 2 pixels into the third. The fraction counts only while the current letter is dirt,
    // since rocks and artifacts do not slide as they are worked.
    const int dug = static_cast<int>(std::trunc(depth * 0.25f));
    std::string letters;
    hole->upcomingLayers(letters, dug);
    const int current = hole->stepIndex + dug;
    float frac = hole->layerAt(current) == 'D' ? depth - 4.0f * static_cast<float>(dug) : 0.0f;
    frac = std::floor(frac);

    const int dirtX = siteInt("METER_DIRT_X");
    const int dirtY = siteInt("METER_DIRT_Y");
    const int rockWidth = siteInt("METER_ROCK_WIDTH");
    const int starWidth = siteInt("METER_STAR_WIDTH");

    int ahead = 0;
    bool allFit = true;
    // Measures how much of the strip the letters fill. Dirt may run over the right edge, but a
    // rock or star has to fit whole: after 39 dirt letters, 156 pixels, a 20-pixel rock would end
    // the count and clear allFit.
    for (size_t i = 0; i < letters.size(); ++i) {
        if (ahead >= kStripWidth) {
            allFit = false;
            break;
        }
        const char letter = letters[i];
        const int width = letter == 'R' ? rockWidth : isArtifact(letter) ? starWidth : kLetterWidth;
        if (letter != 'D' && ahead + width > kStripWidth) {
            allFit = false;
            break;
        }
        ahead += width;
    }

    // The texture scrolls by the dug distance; every other tile is mirrored so that
    // consecutive tiles join.
    const float scrolled = static_cast<float>(current * kLetterWidth) + frac;
    // Letter 45 with 2 pixels dug gives 45 * 4 + 2 = 182, which is tile 1 with an offset of 22.
    // The first strip then starts 22 pixels left of the window, mirrored because its tile is odd.
    const int tile = static_cast<int>(std::trunc(scrolled / kStripWidth));
    const float offset = scrolled - static_cast<float>(kStripWidth * tile);
    // Fewer letters than the look-ahead limit, all of them fitting, means the dig sequence ends
    // within the window, so the dirt is clipped short there.
    const bool endsOnStrip = static_cast<int>(letters.size()) < kLettersShown && allFit;
    const float clipWidth = endsOnStrip ? static_cast<float>(ahead) - frac - static_cast<float>(dirtX) : kStripWidth;
    const float clipHeight = static_cast<float>(siteInt("METER_DIRT_HEIGHT"));
    QZ2::Sprite* first = dirtStrips[0].get();
    QZ2::Sprite* second = dirtStrips[1].get();
    if (first) {
        first->setPosition(static_cast<float>(dirtX) - offset, static_cast<float>(dirtY));
        first->setClipRect(static_cast<float>(dirtX), static_cast<float>(dirtY), clipWidth, clipHeight);
        first->setFlipHorizontal(tile % 2 == 1);
        first->setVisible(true);
    }
    if (second) {
        const float firstWidth = first ? first->getWidth() : 0.0f;
        // The second strip is needed only when the shifted first one leaves a gap on the right. At
        // 160 wide and an offset of 22 the gap is 22; at offset 0 there is none. It takes the
        // opposite mirroring, being the next tile.
        if (first && static_cast<float>(kStripWidth) - (firstWidth - offset) > 0.0f) {
            second->setPosition(first->getX() + kStripWidth, static_cast<float>(dirtY));
            second->setClipRect(static_cast<float>(dirtX), static_cast<float>(dirtY), clipWidth, clipHeight);
            second->setFlipHorizontal(tile % 2 == 0);
            second->setVisible(true);
        } else {
            second->setVisible(false);
        }
    }

    // Starts left of the window by the pixels already dug from the current letter, so the row
    // slides smoothly between letters.
    float px = -frac;
    int rock = hole->rockIndex;
    int marker = 0;
    int rocksUsed = 0;
    int shadowsUsed = 0;
    int looked = 0;
    for (const char letter : letters) {
        if (px >= kStripWidth)
            break;
        if (letter == 'R') {
            if (px + static_cast<float>(rockWidth) > kStripWidth)
                break;
            QZ2::Sprite* sprite = poolSprite(rockPool, rocksUsed);
            sprite->setImage(siteImage("METER_ROCK"));
            if (!sprite->parent)
                QZ2::GameNode::insertBefore(sprite, arrow.get());
            // An index outside rockPicks gives 0, which leaves the rock at its first frame and
            // keeps the division below from running on zero.
            const int needed = rock >= 0 && rock < static_cast<int>(hole->rockPicks.size())
                                   ? static_cast<unsigned char>(hole->rockPicks[static_cast<size_t>(rock)])
                                   : 0;
            const int frames = sprite->getFrameCount();
            int frame = 0;
            // Only the current rock shows damage, and only after its first pick. With 4 picks
            // needed, 5 frames and 2 picks left, 2 / 4 * 5 = 2.5 is cut to 2, and 5 - 1 - 2 gives
            // frame 2; with none left it is the last frame, 4.
            if (rock == hole->rockIndex && needed > 0 && hole->picksLeft < needed)
                frame = frames - 1 - static_cast<int>(std::trunc(static_cast<float>(hole->picksLeft) / needed * frames));
            frame = std::clamp(frame, 0, std::max(frames - 1, 0));
            sprite->setFrame(frame);
            sprite->setPosition(static_cast<float>(dirtX) + px, 0.0f);
            sprite->setVisible(true);
            QZ2::Sprite* shadow = poolSprite(shadowPool, shadowsUsed);
            shadow->setImage(siteImage("METER_SHADOW_ROCK"));
            shadow->setFrame(frame);
            // A pooled shadow may have served another rock or star in the last rebuild, so it is
            // put behind its present sprite each time.
            QZ2::GameNode::insertBefore(shadow, sprite);
            shadow->setPosition(static_cast<float>(dirtX) + px + 1.0f, 1.0f);
            shadow->setVisible(true);
            px += static_cast<float>(rockWidth);
            ++rock;
        } else if (isArtifact(letter)) {
            if (px + static_cast<float>(starWidth) > kStripWidth || marker >= 8)
                break;
            QZ2::Sprite* star = artifactMarker(marker);
            star->setPosition(static_cast<float>(dirtX) + px, 0.0f);
            star->setVisible(true);
            setMarkerKind(star, letter);
            QZ2::Sprite* shadow = poolSprite(shadowPool, shadowsUsed);
            shadow->setImage(siteImage(std::string("METER_SHADOW_ARTIFACT_") + artifactKind(letter)));
            QZ2::GameNode::insertBefore(shadow, star);
            shadow->setPosition(static_cast<float>(dirtX) + px + 1.0f, 1.0f);
            shadow->setVisible(true);
            px += static_cast<float>(starWidth);
            ++marker;
        } else {
            px += kLetterWidth;
        }
        // Reached only by letters that were placed. A rock or star that did not fit breaks out
        // before it, so the search for extra stars below begins with that very letter.
        ++looked;
    }
    trimPool(rockPool, rocksUsed);

    // Artifacts beyond the strip show as extra stars.
    int extra = 0;
    float ex = static_cast<float>(siteInt("METER_EXTRA_STARS_ORIGIN_X"));
    const float ey = static_cast<float>(siteInt("METER_EXTRA_STARS_ORIGIN_Y"));
    QZ2::Sprite* firstExtra = nullptr;
    QZ2::Sprite* lastExtra = nullptr;
    char letter = 0;
    // With the current letter at 12 and 30 letters placed, the search starts after 41, so letter
    // 42 is the first candidate. It ends when the hole has no more artifacts or the eight markers
    // are used up.
    for (int index = hole->nextArtifactAfter(current + looked - 1, letter); index >= 0 && marker < 8;
         index = hole->nextArtifactAfter(index, letter)) {
        QZ2::Sprite* star = artifactMarker(marker);
        // Each further star goes before the one to its left, so the first extra star comes last in
        // the sibling order.
        if (lastExtra)
            QZ2::GameNode::insertBefore(star, lastExtra);
        star->setPosition(ex, ey);
        star->setVisible(true);
        setMarkerKind(star, letter);
        if (!firstExtra)
            firstExtra = star;
        lastExtra = star;
        ex += static_cast<float>(siteInt("METER_EXTRA_STARS_DELTA_X"));
        ++marker;
        ++extra;
    }
    // Markers left from a longer row would otherwise keep showing artifacts that are no longer
    // ahead.
    for (int n = marker; n < 8; ++n) {
        if (markers[n]) {
            markers[n]->setVisible(false);
            markers[n]->setObsolete(true);
        }
    }
    if (extra > 0) {
        if (!extraBack)
            extraBack = new QZ2::Sprite(0.0f, 0.0f, siteImage("METER_SHADOW_ARTIFACT_BACK"));
        // Placed before the last extra star, the backing comes ahead of all extra stars in the
        // sibling order.
        QZ2::GameNode::insertBefore(extraBack.get(), lastExtra);
        extraBack->setPosition(firstExtra->getX(), firstExtra->getY());
        extraBack->setVisible(true);
        // Stretches the single backing over the row. Three extra stars and a backing 20 wide give
        // 1 + 0.5 + 2 / 20 = 1.6; one star leaves it at 1.
        float scale = 1.0f + 0.25f * static_cast<float>(extra - 1);
        const float width = extraBack->getWidth();
        if (extra > 1 && width > 0.0f)
            scale += static_cast<float>(extra - 1) / width;
        extraBack->setScaleX(scale);
    } else if (extraBack) {
        extraBack->setVisible(false);
    }
    // Trimmed only now because stars draw from the shadow pool too, unlike the rock pool, which
    // was finished with the letters.
    trimPool(shadowPool, shadowsUsed);
}

// Returns null outside 0 to 7. A marker is made on first use with the bronze image, which
// setMarkerKind then replaces, and each call puts it before the arrow again, so markers line up in
// the order they are asked for.
QZ2::Sprite* KavrinMeter::artifactMarker(int n)
{
    if (n < 0 || n >= 8)
        return nullptr;
    if (!markers[n])
        markers[n] = new QZ2::Sprite(0.0f, 0.0f, siteImage("METER_ARTIFACT_BRONZE"));
    if (arrow)
        QZ2::GameNode::insertBefore(markers[n].get(), arrow.get());
    else
        QZ2::GameNode::addChild(markers[n].get(), this);
    return markers[n].get();
}

void KavrinMeter::setMarkerKind(QZ2::Sprite* marker, char letter)
{
    if (marker)
        marker->setImage(siteImage(std::string("METER_ARTIFACT_") + artifactKind(letter)));
}

// Switching on while a pulse is held changes nothing. Switching off also resets the scale, since
// the pulse may be cut at any size between 1 and 2.
void KavrinMeter::pulseArrow(bool on)
{
    if (!on) {
        endHeldAnimation(arrowPulse);
        if (arrow)
            arrow->setScale(1.0f);
        return;
    }
    // A pulse of no length would end and restart within one frame, for ever.
    const int time = siteInt("TIME_METER_ARROW_PULSE");
    if (arrowPulse || !arrow || time <= 0)
        return;
    QZ2::ModifierContainer* container = newSiteContainer();
    if (!container)
        return;
    arrowPulse = container;
    // A pulse restarted from its own end must outlast the frame it starts in.
    auto* grow = new QZ2::ModifierScale(time + QZ2::walkElapsedMs(), 1.0f, 2.0f, false);
    grow->setClient(arrow.get());
    QZ2::Modifier::addChild(grow, container);
    auto* shrink = new QZ2::ModifierScale(time, 2.0f, 1.0f, false);
    shrink->setClient(arrow.get());
    QZ2::Modifier::addChild(shrink, grow);
    auto* again = new QZ2::ModifierMethod<KavrinMeter>(this, &KavrinMeter::onPulseDone);
    again->setClient(this);
    QZ2::Modifier::addChild(again, shrink);
}

void KavrinMeter::onPulseDone()
{
    // pulseArrow does nothing while a pulse is held, so the finished one must be let go before the
    // next can start.
    endHeldAnimation(arrowPulse);
    pulseArrow(true);
}

// Each round picks one of the three sparkles and a random delay, plays it once on the first marker
// and ends in onSparkleDone, which starts the next round. Any round still running is ended first,
// so two never overlap.
void KavrinMeter::showSparkles(bool on)
{
    endHeldAnimation(sparkleAnimation);
    if (!on) {
        for (QZ2::SmartPtr<QZ2::Sprite>& sparkle : sparkleSprites) {
            if (sparkle && sparkle->visible)
                sparkle->setVisible(false);
        }
        return;
    }
    createSparkles();
    QZ2::ModifierContainer* container = newSiteContainer();
    if (!container)
        return;
    sparkleAnimation = container;
    const int delay = siteRandomInt(siteInt("TIME_HOLE_SPARKLE_DELAY_MIN"), siteInt("TIME_HOLE_SPARKLE_DELAY_MAX"));
    const int s = siteRandomInt(0, 3);
    QZ2::Sprite* star = markers[0].get();
    QZ2::Sprite* sparkle = sparkleSprites[s].get();
    if (!star || !sparkle)
        return;
    // The sparkle becomes a child of the star, so this position is the star's own centre and the
    // sparkle moves along with it.
    sparkle->setPosition(star->getWidth() * 0.5f, star->getHeight() * 0.5f);
    sparkle->setFrame(0);
    QZ2::GameNode::addChild(sparkle, star);
    QZ2::Modifier* twinkle = queueTwinkle(container, this, sparkle, delay, QZ2::ModifierFrame::Forward);
    auto* again = new QZ2::ModifierMethod<KavrinMeter>(this, &KavrinMeter::onSparkleDone);
    again->setClient(this);
    QZ2::Modifier::addChild(again, twinkle);
}

void KavrinMeter::onSparkleDone()
{
    for (QZ2::SmartPtr<QZ2::Sprite>& sparkle : sparkleSprites) {
        if (sparkle)
            sparkle->setVisible(false);
    }
    showSparkles(true);
}

void KavrinMeter::createSparkles()
{
    for (int i = 0; i < 3; ++i) {
        if (sparkleSprites[i])
            continue;
        char name[32];
        // Image names count from 1: index 0 loads METER_SPARKLE_01.
        std::snprintf(name, sizeof name, "METER_SPARKLE_%02d", i + 1);
        sparkleSprites[i] = new QZ2::Sprite(-50.0f, -50.0f, siteImage(name));
        sparkleSprites[i]->setVisible(false);
        sparkleSprites[i]->setAnchor(kAnchorCentre);
        if (!markers[0] || !QZ2::GameNode::insertAfter(sparkleSprites[i].get(), markers[0].get()))
            QZ2::GameNode::addChild(sparkleSprites[i].get(), this);
    }
}

// Stops the digging just short of the end of a dirt run until the tutorial has come far enough.
// Only HOLE3 and HOLE4 are held, and only while the level's tutorial is gating.
bool KavrinMeter::tutorialHoldsBack()
{
    LevelSite* level = activeLevel();
    if (!hole || !level || !level->isTutorialGating())
        return false;
    int run = 0;
    // Counts the dirt letters left in the run, the current one included: a depth of 10 skips two
    // dug letters first. The loop relies on layerAt giving something other than 'D' past the end
    // of the sequence.
    for (int i = hole->stepIndex + static_cast<int>(std::trunc(depth * 0.25f)); hole->layerAt(i) == 'D'; ++i)
        ++run;
    const int pending = level->pendingTutorialStep();
    if (hole->name == "HOLE3")
        return run <= 3 && pending < 8;
    if (hole->name == "HOLE4")
        return run <= 5 && hole->workerCount() < 2 && pending < 15;
    return false;
}
