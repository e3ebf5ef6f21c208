#include "game/level/Tutorial.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/gui/Label.h"
#include "framework/gui/StyleParser.h"
#include "framework/platform/Message.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/ModifierVisible.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/SceneGame.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "game/objects/SiteAssets.h"
#include "game/objects/SiteSupport.h"

namespace {

constexpr float kHomeX = 796.0f;
constexpr float kHomeY = 224.0f;
constexpr float kTextWidth = 300.0f;
constexpr float kTextHeight = 100.0f;
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string stepTextKey(Tutorial::Step s)
{
    return Tutorial::isIntroStep(s) ? "TEXT_TUTORIAL_INTRO_" + std::to_string(s + 1)
                                    : "TEXT_TUTORIAL_CONTEXT_" + std::to_string(s - Tutorial::kLastIntroStep);
}

std::string constantText(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString(key) : std::string();
}

KavrinHole* asHole(ClickObject* object)
{
    return object && object->isKindOf(kv::types::KavrinHole) ? static_cast<KavrinHole*>(object) : nullptr;
}

KavrinWorker* heldWorker(SceneGame& level) { return level.heldWorker; }

bool holeAcceptsHeld(SceneGame& level, KavrinHole* hole)
{
    KavrinWorker* held = heldWorker(level);
    return hole && held && hole->acceptsWorker(held);
}

// The one worker at the hole, or null when it has none or two.
KavrinWorker* singleWorker(KavrinHole* hole)
{
    if (!hole || hole->workerCount() != 1)
        return nullptr;
    return hole->workerPlaces[0] ? hole->workerPlaces[0].get() : hole->workerPlaces[1].get();
}

bool atUncoveredArtifact(KavrinHole* hole) { return hole && hole->isAtArtifact(); }

// Whether `cover` lies over more than one of `parts` equal parts of `piece`.
bool hidesMuchOf(const QZ2::RectF& cover, const QZ2::RectF& piece, int parts = 4)
{
    const float across = std::min(cover.x + cover.width, piece.x + piece.width) - std::max(cover.x, piece.x);
    const float down = std::min(cover.y + cover.height, piece.y + piece.height) - std::max(cover.y, piece.y);
    return across > 0 && down > 0 && across * down * float(parts) > piece.width * piece.height;
}

} // namespace

std::string Tutorial::stepBase(Step s)
{
    return isIntroStep(s) ? "TUTORIAL_INTRO_" + std::to_string(s + 1)
                          : "TUTORIAL_CONTEXT_" + std::to_string(s - kLastIntroStep);
}

int Tutorial::initialAction(Step s)
{
    if (s < 0 || s >= kSteps)
        return 0;
    return s <= 10 ? s + 1 : s + 2;
}

Tutorial::Tutorial(SceneGame* owner) : ClickObject(kHomeX, kHomeY, siteImage("TUTORIAL_BACKGROUND")), level(owner)
{
    setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::TopLeft));
    textLabel = new QZ2::Label(QZ2::findFontResource("FONT_TUTORIAL", kKavrinSection), getWidth() / 2,
                               getHeight() / 2, kTextWidth, kTextHeight, QZ2::Label::WordWrap);
    textLabel->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Center));
    textLabel->setAlignH(QZ2::Label::AlignCenter);
    QZ2::GameNode::addChild(textLabel.get(), this);
    QZ2::Image* arrowPicture = siteImage("TUTORIAL_ARROW_N");
    arrow = arrowPicture ? new QZ2::Sprite(0.0f, 0.0f, arrowPicture) : new QZ2::Sprite(0.0f, 0.0f, 0.0f, 0.0f);
    QZ2::GameNode::addChild(arrow.get(), this);
    if (level) {
        QZ2::Sprite* menu = level->findComponent("Menu_Button");
        if (!menu || !menu->parent || !QZ2::GameNode::insertBefore(this, menu))
            QZ2::GameNode::addChild(this, level);
    }
    setVisible(false);
}

Tutorial::~Tutorial()
{
    unmark();
    if (fadeContainer)
        fadeContainer->setRemoved(true);
    fadeContainer = nullptr;
    if (arrow)
        arrow->setObsolete(true);
    arrow = nullptr;
    if (textLabel)
        textLabel->setObsolete(true);
    textLabel = nullptr;
}

bool Tutorial::show(Step s)
{
    KavrinPlayer* player = KavrinPlayer::current();
    if (!player || !level || s < 0 || s >= kSteps || s == step)
        return false;
    if ((isIntroStep(s) && !player->tutorialOn) || player->tutorialSeen[s] || popupStatus != Hidden)
        return false;
    // Once the day's play is over no note comes up (nor an introduction step's successor).
    if (level->state > LevelSite::StatePlaying)
        return false;
    // A context step never interrupts the introduction.
    if (isContextStep(s) && isIntroStep(step) && gating)
        return false;
    popupStatus = FadingIn;
    gating = true;
    QZ2::Sprite* menu = level->findComponent("Menu_Button");
    if (menu && menu->parent && menu != this)
        QZ2::GameNode::insertBefore(this, menu);
    prepareStep(s);
    // Pop-ups on their way up through the note's place step aside.
    level->keepScorePopupsClear();
    playSiteSound("SOUND_TUTORIAL_POPUP");
    startFade("ShowTutorial", 0, 255);
    return true;
}

void Tutorial::prepareStep(Step s)
{
    unmark();
    step = s;
    expectedAction = initialAction(s);
    KavrinPlayer* player = KavrinPlayer::current();
    if (player && isContextStep(s))
        player->tutorialSeen[s] = true;
    if (player && s == kLastIntroStep) {
        for (int n = 0; n < kIntroSteps; ++n)
            player->tutorialSeen[n] = true;
        player->tutorialAsked = true;
    }
    prepareArrow(s);
    const std::string base = stepBase(s);
    textLabel->setText(constantText(stepTextKey(s)));
    setPosition(float(siteInt(base + "_X")), float(siteInt(base + "_Y")));
    keepMarginFromEdges();
    aimArrow(s);
    setVisible(true);
}

void Tutorial::prepareArrow(Step s)
{
    const std::string kind = constantText(stepBase(s) + "_ARROW");
    if (kind == "X") {
        arrowDirection = kind;
        arrow->setVisible(false);
        return;
    }
    setArrowDirection(kind);
    arrow->setVisible(true);
    arrowShown = true;
}

void Tutorial::setArrowDirection(const std::string& direction)
{
    arrowDirection = direction;
    if (QZ2::Image* picture = siteImage("TUTORIAL_ARROW_" + direction))
        arrow->setImage(picture);
}

std::optional<QZ2::PointF> Tutorial::arrowTipShare(const std::string& direction)
{
    // Each arrow stands in the margin on the side it points to: its tip at the
    // picture's edge there, in the middle of a side or at a corner.
    static const struct {
        const char* direction;
        float across;
        float down;
    } kTips[] = {{"N", 0.5f, 0.0f}, {"NE", 1.0f, 0.0f}, {"E", 1.0f, 0.5f}, {"SE", 1.0f, 1.0f},
                 {"S", 0.5f, 1.0f}, {"SW", 0.0f, 1.0f}, {"W", 0.0f, 0.5f}, {"NW", 0.0f, 0.0f}};
    for (const auto& tip : kTips)
        if (direction == tip.direction)
            return QZ2::PointF{tip.across, tip.down};
    return std::nullopt;
}

std::optional<QZ2::PointF> Tutorial::arrowTip()
{
    const auto share = arrowTipShare(arrowDirection);
    if (!share || !arrow || !arrow->visible)
        return std::nullopt;
    const auto corner = localToGlobal(0, 0);
    return QZ2::PointF{corner.x + getWidth() * share->x, corner.y + getHeight() * share->y};
}

void Tutorial::aimArrow(Step s)
{
    if (!level)
        return;
    const bool pointing = arrow->visible;
    std::vector<QZ2::RectF> ownBalloons;
    const std::vector<QZ2::RectF> targets = pointing ? level->tutorialTargets(s, &ownBalloons) : std::vector<QZ2::RectF>{};
    if (pointing && targets.empty())
        return;
    const auto onTarget = [&targets](QZ2::PointF tip) {
        for (const QZ2::RectF& target : targets)
            if (target.contains(tip.x, tip.y))
                return true;
        return false;
    };
    // The note is read first, but what lies under it stays hidden while it shows, so
    // it goes where it hides least: never what it points at if it can help it, nor a
    // head under its arrow; then neither the HUD, a dig meter nor a balloon under its
    // paper or arrow; then the fewest faces, holes, then the bin, under its paper.
    // The camp is held still under it, so a walker's face counts as a standing one's.
    const std::vector<QZ2::RectF> meters = level->meterBoxes();
    const std::vector<QZ2::RectF> balloons = level->balloonBoxes();
    const std::vector<QZ2::RectF> hud = level->hudSignBoxes();
    const std::vector<QZ2::RectF> ground = level->groundBoxes();
    const std::vector<QZ2::RectF> bin = level->binBoxes();
    // What the arrow may lie on: what it points at (a meter, a figure's body), and a
    // little of the balloon of a hole it points at, which says the same.
    const auto among = [](const QZ2::RectF& box, const std::vector<QZ2::RectF>& boxes) {
        return std::any_of(boxes.begin(), boxes.end(), [&box](const QZ2::RectF& other) {
            return box.x == other.x && box.y == other.y && box.width == other.width && box.height == other.height;
        });
    };
    std::vector<QZ2::RectF> otherMeters;
    std::copy_if(meters.begin(), meters.end(), std::back_inserter(otherMeters),
                 [&](const QZ2::RectF& meter) { return !among(meter, targets); });
    std::vector<QZ2::RectF> faces;
    for (const auto& [name, face] : site::figureFaces(*level))
        faces.push_back(face);
    const auto meets = [](const QZ2::RectF& box, const std::vector<QZ2::RectF>& boxes) {
        return int(std::count_if(boxes.begin(), boxes.end(), [&box](const QZ2::RectF& other) { return box.intersects(other); }));
    };
    constexpr int kTargetHidden = 1000;
    constexpr int kHeadUnderArrow = 300;
    constexpr int kSignHidden = 100;
    constexpr int kFaceHidden = 10;
    constexpr int kGroundHidden = 5;
    constexpr int kBinHidden = 2;
    // How much a place hides: 0 nothing, more the worse.
    const auto hidden = [&](float left, float top, const std::string& way) {
        const QZ2::RectF paper{left + kPaperMargin, top + kPaperMargin, getWidth() - 2 * kPaperMargin,
                               getHeight() - 2 * kPaperMargin};
        int cost = kTargetHidden * meets(paper, targets) +
                   kSignHidden * (meets(paper, hud) + meets(paper, meters) + meets(paper, balloons)) +
                   kFaceHidden * meets(paper, faces);
        // A sliver of a hole's ground under the paper's edge hides nothing of it.
        for (const QZ2::RectF& piece : ground)
            if (hidesMuchOf(paper, piece, 10))
                cost += kGroundHidden;
        cost += kBinHidden * meets(paper, bin);
        if (const auto share = arrowTipShare(way); share && pointing) {
            const QZ2::RectF arrowSquare{left + (getWidth() - kPaperMargin) * share->x,
                                         top + (getHeight() - kPaperMargin) * share->y, kPaperMargin, kPaperMargin};
            cost += kHeadUnderArrow * meets(arrowSquare, faces) +
                    kSignHidden * (meets(arrowSquare, hud) + meets(arrowSquare, otherMeters));
            for (const QZ2::RectF& balloon : balloons)
                if (balloon.intersects(arrowSquare))
                    cost += among(balloon, ownBalloons) && !hidesMuchOf(arrowSquare, balloon) ? kFaceHidden : kSignHidden;
        }
        return cost;
    };
    const auto corner = localToGlobal(0, 0);
    if (!pointing) {
        keepOff(corner, [&](float left, float top) { return hidden(left, top, arrowDirection); });
        return;
    }
    const auto tip = arrowTip();
    if (!tip)
        return;
    const bool tipOnTarget = onTarget(*tip);
    const int hiddenHere = tipOnTarget ? hidden(corner.x, corner.y, arrowDirection) : 0;
    if (tipOnTarget && hiddenHere == 0)
        return;
    // The note moves as little as it can: the tip to the nearest of a grid of points
    // of the targets (a little inside them; a figure is pointed at by his body as
    // well as his head), the arrow turned the data's way if the note then stays on
    // the screen and hides least, else the first other way that does. A tip off its
    // target takes the place that hides least of all those that reach one.
    constexpr float kInside = 6.0f;
    constexpr int kGrid = 8;
    std::vector<std::pair<float, QZ2::PointF>> aims;
    for (const QZ2::RectF& target : targets) {
        const float insetX = std::min(kInside, target.width / 2);
        const float insetY = std::min(kInside, target.height / 2);
        const float left = target.x + insetX;
        const float right = target.x + target.width - insetX;
        const float top = target.y + insetY;
        const float bottom = target.y + target.height - insetY;
        std::vector<QZ2::PointF> points{{std::clamp(tip->x, left, right), std::clamp(tip->y, top, bottom)}};
        for (int row = 0; row <= kGrid; ++row)
            for (int column = 0; column <= kGrid; ++column)
                points.push_back({left + (right - left) * float(column) / kGrid, top + (bottom - top) * float(row) / kGrid});
        for (const QZ2::PointF& point : points) {
            const float distance = (point.x - tip->x) * (point.x - tip->x) + (point.y - tip->y) * (point.y - tip->y);
            aims.emplace_back(distance, point);
        }
    }
    std::stable_sort(aims.begin(), aims.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const float width = getWidth();
    const float height = getHeight();
    std::vector<std::string> ways{arrowDirection};
    for (const char* other : {"S", "N", "SW", "SE", "NW", "NE", "W", "E"})
        if (arrowDirection != other)
            ways.emplace_back(other);
    std::optional<std::pair<QZ2::PointF, std::string>> best;
    int hiddenThere = tipOnTarget ? hiddenHere : kTargetHidden * int(targets.size() + 1);
    for (const auto& [distance, aim] : aims) {
        for (const std::string& way : ways) {
            const QZ2::PointF share = *arrowTipShare(way);
            const float left = aim.x - width * share.x;
            const float top = aim.y - height * share.y;
            // The paper and the arrow's square keep their margin from the screen's edges.
            if (!keepsMargin(coveredBox(left, top, way)))
                continue;
            if (const int there = hidden(left, top, way); there < hiddenThere || (!best && !tipOnTarget)) {
                best.emplace(QZ2::PointF{left, top}, way);
                hiddenThere = there;
            }
            if (hiddenThere == 0)
                break;
        }
        if (hiddenThere == 0)
            break;
    }
    if (best) {
        setPosition(getX() + best->first.x - corner.x, getY() + best->first.y - corner.y);
        setArrowDirection(best->second);
    }
    // Every way of pointing hides something (a row of figures packed under dig
    // meters at the screen's foot): what the note talks about glows instead.
    if (hiddenThere > 0)
        markInsteadOfArrow(s, [&](float left, float top) { return hidden(left, top, "X"); });
}

bool Tutorial::markInsteadOfArrow(Step s, const std::function<int(float, float)>& hidden)
{
    const std::vector<ClickObject*> marks = level ? level->tutorialMarkables(s) : std::vector<ClickObject*>{};
    if (marks.empty())
        return false;
    for (ClickObject* mark : marks) {
        mark->marked = true;
        markedTargets.emplace_back(mark);
    }
    arrow->setVisible(false);
    arrowShown = false;
    keepOff(localToGlobal(0, 0), hidden);
    return true;
}

void Tutorial::unmark()
{
    for (const QZ2::SmartPtr<ClickObject>& mark : markedTargets)
        mark->marked = false;
    markedTargets.clear();
}

void Tutorial::keepOff(QZ2::PointF corner, const std::function<int(float, float)>& hidden)
{
    int hiddenThere = hidden(corner.x, corner.y);
    if (hiddenThere == 0)
        return;
    // It points at nothing, so any place near its own serves: the nearest one, in
    // steps, that keeps the screen's margin and hides least.
    constexpr float kStep = 8.0f;
    constexpr int kReach = 75;
    static const std::vector<QZ2::PointF> nearestFirst = [] {
        std::vector<std::pair<float, QZ2::PointF>> moves;
        for (int v = -kReach; v <= kReach; ++v)
            for (int h = -kReach; h <= kReach; ++h)
                moves.emplace_back(float(h * h + v * v), QZ2::PointF{float(h) * kStep, float(v) * kStep});
        std::stable_sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<QZ2::PointF> sorted;
        for (const auto& move : moves)
            sorted.push_back(move.second);
        return sorted;
    }();
    std::optional<QZ2::PointF> best;
    for (const QZ2::PointF& move : nearestFirst) {
        const float left = corner.x + move.x;
        const float top = corner.y + move.y;
        if (!keepsMargin(coveredBox(left, top, arrowDirection)))
            continue;
        if (const int there = hidden(left, top); there < hiddenThere) {
            best = move;
            hiddenThere = there;
            if (there == 0)
                break;
        }
    }
    if (best)
        setPosition(getX() + best->x, getY() + best->y);
}

QZ2::RectF Tutorial::coveredBox(float left, float top, const std::string& way)
{
    const float width = getWidth();
    const float height = getHeight();
    float right = left + width - kPaperMargin;
    float bottom = top + height - kPaperMargin;
    left += kPaperMargin;
    top += kPaperMargin;
    if (const auto share = arrowTipShare(way); share && arrow && arrow->visible) {
        const float arrowLeft = left - kPaperMargin + (width - kPaperMargin) * share->x;
        const float arrowTop = top - kPaperMargin + (height - kPaperMargin) * share->y;
        right = std::max(right, arrowLeft + kPaperMargin);
        bottom = std::max(bottom, arrowTop + kPaperMargin);
        left = std::min(left, arrowLeft);
        top = std::min(top, arrowTop);
    }
    return {left, top, right - left, bottom - top};
}

bool Tutorial::keepsMargin(const QZ2::RectF& box)
{
    return box.x >= kScreenMargin && box.y >= kScreenMargin && box.x + box.width <= float(kScreenWidth) - kScreenMargin &&
           box.y + box.height <= float(kScreenHeight) - kScreenMargin;
}

void Tutorial::keepMarginFromEdges()
{
    // A note without paper (no picture yet) has nothing to keep in.
    if (getWidth() <= 2 * kPaperMargin || getHeight() <= 2 * kPaperMargin)
        return;
    const auto corner = localToGlobal(0, 0);
    const QZ2::RectF box = coveredBox(corner.x, corner.y, arrowDirection);
    const auto shift = [](float low, float high, float limit) {
        if (low < kScreenMargin)
            return kScreenMargin - low;
        if (high > limit - kScreenMargin)
            return std::max(limit - kScreenMargin - high, kScreenMargin - low);
        return 0.0f;
    };
    setPosition(getX() + shift(box.x, box.x + box.width, float(kScreenWidth)),
                getY() + shift(box.y, box.y + box.height, float(kScreenHeight)));
}

std::vector<QZ2::RectF> Tutorial::coveredArea()
{
    std::vector<QZ2::RectF> area;
    if (!visible || obsolete || popupStatus == Hidden)
        return area;
    const auto corner = localToGlobal(0, 0);
    const float width = getWidth();
    const float height = getHeight();
    area.push_back({corner.x + kPaperMargin, corner.y + kPaperMargin, width - 2 * kPaperMargin, height - 2 * kPaperMargin});
    if (!arrow || !arrow->visible)
        return area;
    // The arrow's square stands on the side of the note's cell it points to.
    const auto share = arrowTipShare(arrowDirection);
    if (!share)
        return area;
    area.push_back({corner.x + (width - kPaperMargin) * share->x, corner.y + (height - kPaperMargin) * share->y,
                    kPaperMargin, kPaperMargin});
    return area;
}

void Tutorial::startFade(const char* containerName, int from, int to)
{
    // A close while the popup still fades in ends that fade: one end call per fade.
    if (fadeContainer)
        fadeContainer->setRemoved(true);
    fadeContainer = nullptr;
    QZ2::ModifierContainer* root = level ? level->getContainer() : nullptr;
    if (!root) {
        if (to == 0)
            setVisible(false);
        onFadeDone();
        return;
    }
    auto* fades = new QZ2::ModifierContainer(true, containerName);
    fadeContainer = fades;
    QZ2::Modifier::addChild(fades, root);
    const int ms = siteInt("TUTORIAL_TIME_FADE");
    auto* popupFade = new QZ2::ModifierAlpha(ms, from, to);
    popupFade->setClient(this);
    QZ2::Modifier::addChild(popupFade, fades);
    for (QZ2::Sprite* part : {static_cast<QZ2::Sprite*>(textLabel.get()), arrowShown ? arrow.get() : nullptr}) {
        if (!part)
            continue;
        auto* partFade = new QZ2::ModifierAlpha(ms, from, to);
        partFade->setClient(part);
        QZ2::Modifier::addChild(partFade, fades);
    }
    QZ2::Modifier* after = popupFade;
    if (to == 0) {
        auto* hidden = new QZ2::ModifierVisible(false);
        hidden->setClient(this);
        QZ2::Modifier::addChild(hidden, popupFade);
        after = hidden;
    }
    QZ2::Modifier::addChild(new QZ2::ModifierMethod<Tutorial>(this, &Tutorial::onFadeDone), after);
}

void Tutorial::hide()
{
    if (popupStatus != FadingIn && popupStatus != Shown)
        return;
    playSiteSound("SOUND_TUTORIAL_CLOSE");
    popupStatus = FadingOut;
    startFade("HideTutorial", 255, 0);
}

void Tutorial::onFadeDone()
{
    fadeContainer = nullptr;
    if (popupStatus == FadingIn) {
        popupStatus = Shown;
        // A context step holds every animation of the scene until the player's click.
        if (isContextStep(step) && level && level->getContainer())
            level->getContainer()->paused = true;
        return;
    }
    if (popupStatus != FadingOut)
        return;
    popupStatus = Hidden;
    unmark();
    switch (step) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 10:
    case 12:
    case 13:
    case 14:
        show(step + 1);
        break;
    case 8:
        if (level && level->anyHoleAtArtifact())
            show(9);
        break;
    default:
        if (isContextStep(step))
            gating = false;
        // A day's start shows each of its notes in turn.
        if (level && SceneGame::isDayStartTutorialStep(step))
            level->offerDayStartTutorial();
        break;
    }
}

void Tutorial::resumeScene()
{
    if (level && level->getContainer())
        level->getContainer()->paused = false;
}

ClickObject* Tutorial::mapTarget(ClickObject* object)
{
    if (!object)
        return nullptr;
    if (object->isRequestBalloon() || object->isMeter())
        return object->getOwner();
    if (object->isKindOf(kv::types::Lucy)) {
        Lucy* lucy = static_cast<Lucy*>(object);
        return lucy->currentHole ? lucy->currentHole.get() : object;
    }
    if (object->isKindOf(kv::types::KavrinDigger)) {
        auto* digger = static_cast<KavrinWorker*>(object);
        return digger->hole ? digger->hole.get() : object;
    }
    return object;
}

bool Tutorial::passes(ClickObject* target, bool& closes)
{
    closes = false;
    SceneGame& scene = *level;
    KavrinHole* hole = asHole(target);
    const bool holding = heldWorker(scene) != nullptr;
    switch (expectedAction) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 14:
    case 15:
        return true;
    case 4:
        return holeAcceptsHeld(scene, hole);
    case 5:
        return hole && hole->holeState == KavrinHole::Survey && !holding;
    case 6:
        return hole && hole->workerCount() == 0 && holeAcceptsHeld(scene, hole);
    case 7:
        closes = true;
        return target && target->isItem() && startsWith(target->name, "ITEM_APPLE") && scene.hannah &&
               scene.hannah->getCarriedItemCount() == 0;
    case 8: {
        closes = true;
        KavrinWorker* worker = singleWorker(hole);
        return worker && worker->requestDetail == RequestApple;
    }
    case 10:
        closes = true;
        return atUncoveredArtifact(hole) && !holding;
    case 11:
    case 12: {
        closes = expectedAction == 12;
        if (!target || !target->isItem())
            return false;
        const char* word = startsWith(target->name, "ITEM_SIFTER")  ? "ITEM_SIFTER"
                           : startsWith(target->name, "ITEM_BRUSH") ? "ITEM_BRUSH"
                                                                    : nullptr;
        return word && !startsWith(scene.hannahsSingleItemName(), word);
    }
    case 13:
        closes = true;
        return atUncoveredArtifact(hole) && scene.isLucysCurrentHole(hole) && !holding;
    case 16:
        closes = true;
        return singleWorker(hole) && holeAcceptsHeld(scene, hole);
    default:
        return false;
    }
}

bool Tutorial::allowsClick(ClickObject* object)
{
    if (!gating)
        return true;
    if (popupStatus != Shown || !level)
        return false;
    if (expectedAction == 17) {
        // The last note asks for nothing more: the click that lets the day run
        // takes it away too, so that it does not stay up all day.
        gating = false;
        hide();
        return true;
    }
    if (expectedAction >= 18 && expectedAction <= 23) {
        // Any click lets the camp run on. The action stays: however often the camp
        // was clicked first, the popup's own click still closes it.
        resumeScene();
        return true;
    }
    bool closes = false;
    if (!passes(mapTarget(object), closes))
        return false;
    // A note of the introduction waits for its own click and takes no click on the
    // camp meanwhile: let through, the camp would do a later step's action ahead of
    // it (the flagged hole the second note points at, surveyed before the step that
    // asks for it) and leave that step waiting for an action that can no longer come.
    const bool waitsForOwnClick = expectedAction == 1 || expectedAction == 2 || expectedAction == 3 ||
                                  expectedAction == 9 || expectedAction == 14 || expectedAction == 15;
    if (object && waitsForOwnClick)
        return false;
    ++expectedAction;
    if (closes)
        hide();
    return true;
}

bool Tutorial::onMouseUp(QZ2::MouseMessageData* data)
{
    QZ2::SceneManager* manager = QZ2::SceneManager::instance;
    QZ2::Scene* scene = manager ? manager->currentScene.get() : nullptr;
    if (!data || !scene || scene != level || level->paused || !visible || !hitTest(data->x, data->y))
        return false;
    // Taken while fading: nothing happens.
    if (popupStatus == FadingIn || popupStatus == FadingOut)
        return true;
    return onClicked();
}

bool Tutorial::onClicked()
{
    if (!visible || popupStatus == Hidden)
        return gating;
    if (!allowsClick(nullptr))
        return false;
    hide();
    return true;
}
