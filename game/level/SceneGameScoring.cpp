// The day's funds: every reward or loss goes through addScore, which prices the
// kind, shows a rising pop-up, applies the floor rule (a passed goal or expert mark
// is never lost again, funds never drop below 0), refreshes the funds labels and
// celebrates a newly passed mark. Also the funds, artifact, goal and expert texts
// of the day dialogs, all through the checked formatter (the formats are data).
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include "framework/core/BasicProperties.h"
#include "framework/gui/Label.h"
#include "framework/gui/StyleParser.h"
#include "framework/render/GraphicsSettings.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierLocation.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/Sprite.h"
#include "game/common/DataTextFormat.h"
#include "game/common/DialogKavrin.h"
#include "game/common/ExpertMark.h"
#include "game/common/GoalMark.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/SceneGame.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinGenerator.h"
#include "game/level/Tutorial.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinRequest.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "game/objects/SiteAssets.h"
#include "game/objects/SiteSupport.h"

namespace {

constexpr int kGuideUpgradeType = 14;
constexpr int kHoleCount = 8;
constexpr int kTwoItemTutorialStep = 17;
// The level's shared effect sprite of the thief's cloud.
constexpr int kThiefCloud = 2;
constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;
constexpr float kPopupLineHeight = 25.0f;
constexpr float kPopupCharWidth = 25.0f;
constexpr int kPopupMs = SceneGame::kScorePopupMs;
constexpr int kPopupHoldMs = 1000;
constexpr float kPopupRise = 100.0f;
// Where the full rise finds no room (between two rows of holes, a full rise runs into
// the meters above) a pop-up rises this much: still rising, and over its own deed.
constexpr float kPopupShortRise = 40.0f;
// Pop-ups side by side keep this much between them: touching, two captions read as one line.
constexpr float kPopupSideGap = 16.0f;
// And one above the other this much: stacked without room, "Tool delivered" over "$15"
// and "Two items, one trip!" read as one sentence.
constexpr float kPopupStackGap = 15.0f;
// And from the screen's sides this much: flush with an edge, its words look cut off.
constexpr float kPopupSideMargin = 4.0f;
// Where a pop-up shows on the screen: its lines, top-centre anchored, as wide as
// their area or their text, whichever is wider.
struct PopupBox {
    float left = 0, top = 0, right = 0, bottom = 0;
    [[nodiscard]] bool meets(const PopupBox& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    [[nodiscard]] PopupBox moved(float dx, float dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    // The room another pop-up keeps from this one.
    [[nodiscard]] PopupBox spaced() const
    {
        return {left - kPopupSideGap, top - kPopupStackGap, right + kPopupSideGap, bottom + kPopupStackGap};
    }
    // The box and all it passes through while it rises `rise` pixels.
    [[nodiscard]] PopupBox risen(float rise) const { return {left, top - rise, right, bottom}; }
};

PopupBox boxOf(const QZ2::RectF& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

// A label's box on the screen.
PopupBox shownBox(QZ2::Label& label)
{
    const float width = std::max(label.getWidth(), label.measureText(QZ2::UTF8String(label.getText()), -1));
    const PopupBox local{label.getX() - width / 2, label.getY(), label.getX() + width / 2, label.getY() + label.getHeight()};
    if (!label.parent)
        return local;
    const auto a = label.parent->localToGlobal(local.left, local.top);
    const auto b = label.parent->localToGlobal(local.right, local.bottom);
    return {a.x, a.y, b.x, b.y};
}

// The HUD's signs, which funds pop-ups rise towards.
constexpr const char* kHudSigns[] = {"HUD_PLATE", "CLOCK", "DAY_TEXT", "FUNDS_GOAL_TEXT", "FUNDS_EARNED_TEXT", "Menu_Button"};

bool shows(const QZ2::GameNode* node) { return node && node->visible && !node->obsolete; }

PopupBox spriteBox(QZ2::Sprite& sprite)
{
    const auto a = sprite.localToGlobal(0, 0);
    const auto b = sprite.localToGlobal(sprite.getWidth(), sprite.getHeight());
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// A place on the screen, in whole moves from where a pop-up was meant to start.
struct PopupMove {
    float dx = 0, dy = 0;
};

// How far a move takes a box from where it was meant to stand: an aside costs twice
// its length, so what is placed stays over what it belongs to, and up a hair more
// than down, so a tie goes down.
float moveCost(const PopupMove& m) { return std::abs(m.dy) + 2 * std::abs(m.dx) + (m.dy < 0 ? 0.5f : 0.0f); }

// The moves of a box, in whole steps, nearest first (by moveCost).
const std::vector<PopupMove>& movesNearestFirst()
{
    constexpr float kStep = 5;
    constexpr int kReach = 60;
    static const std::vector<PopupMove> nearestFirst = [] {
        std::vector<std::pair<float, PopupMove>> moves;
        for (int v = -kReach; v <= kReach; ++v)
            for (int h = -kReach; h <= kReach; ++h) {
                const PopupMove m{float(h) * kStep, float(v) * kStep};
                moves.push_back({moveCost(m), m});
            }
        std::stable_sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<PopupMove> sorted;
        for (const auto& move : moves)
            sorted.push_back(move.second);
        return sorted;
    }();
    return nearestFirst;
}

// The nearest move of `box` for which `clear` holds, if any.
template <class Clear>
std::optional<PopupMove> nearestClearMove(const PopupBox& box, const Clear& clear)
{
    for (const PopupMove& m : movesNearestFirst())
        if (clear(box.moved(m.dx, m.dy)))
            return m;
    return std::nullopt;
}

// A live pop-up's line on the screen: where it stands, its whole rise and the rest of it.
struct LivePopup {
    PopupBox box;
    float rise = kPopupRise;
    float left = 0;
};

// A clear place for a pop-up: its move from where it was asked for, and its rise.
struct PopupPlace {
    PopupMove move;
    float rise = kPopupRise;
};

// How far the placing goes for the figures' faces: never over them, nor rising past
// them; off them where it starts, rising past them; at last without them.
enum class Faces { OnItsWay, AtItsStart, Aside };

// The nearest move of a pop-up `box` (on the screen, where it starts) that keeps it
// clear of the `live` pop-ups (where they are now for those rising alike, else their
// ways) and, over its whole rise, of `covers` and `faces`, on the screen. Down before
// up, up and down before aside; a rise of `fullRise` before `shortRise` (none where it
// is 0).
// Where the camp is too crowded for that, it starts off the faces and may rise past
// them, or at last leaves the faces aside (what the player reads comes first), as far
// as `lastTier` allows; none when that finds no place. Clear of a live one means with
// room between their words: beside it kPopupSideGap, above or below it kPopupStackGap.
std::optional<PopupPlace> clearPopupPlace(PopupBox box, const std::vector<LivePopup>& live,
                                          const std::vector<PopupBox>& covers, const std::vector<PopupBox>& faces,
                                          Faces lastTier, float fullRise, float shortRise)
{
    // A move keeps it a margin in from the sides, never takes it further past the
    // bottom than it was meant to stand, and keeps its rise on the screen: one rising
    // past the top edge shows cut off there.
    const auto onScreen = [&box](const PopupBox& b, float rise) {
        return b.left >= kPopupSideMargin && b.right <= kScreenWidth - kPopupSideMargin &&
               b.bottom <= std::max(kScreenHeight, box.bottom) && b.top - rise >= std::min(0.0f, box.top);
    };
    const auto clearOf = [&](const PopupBox& b, Faces kept, float rise) {
        if (!onScreen(b, rise))
            return false;
        const PopupBox path = b.risen(rise);
        // One rising alike keeps its distance; one rising more or less than this one
        // closes in on it, so their ways stay apart.
        for (const LivePopup& other : live) {
            const bool alike = std::abs(other.rise - rise) < 0.5f;
            if ((alike ? b : path).meets((alike ? other.box : other.box.risen(other.left)).spaced()))
                return false;
        }
        for (const PopupBox& cover : covers)
            if (path.meets(cover))
                return false;
        for (const PopupBox& face : faces)
            if (kept != Faces::Aside && (kept == Faces::OnItsWay ? path : b).meets(face))
                return false;
        return true;
    };
    for (const Faces kept : {Faces::OnItsWay, Faces::AtItsStart, Faces::Aside}) {
        if (kept > lastTier)
            break;
        std::optional<PopupPlace> best;
        for (const float rise : {fullRise, shortRise}) {
            if (rise <= 0)
                continue;
            const auto clear = [&](const PopupBox& b) { return clearOf(b, kept, rise); };
            const std::optional<PopupMove> m = nearestClearMove(box, clear);
            // The full rise unless it lies further off than the short one by more
            // than the rise it gains: over its deed, rising shorter, reads better
            // than a full rise over the next row of holes.
            if (m && (!best || moveCost(*m) + (fullRise - rise) < moveCost(best->move)))
                best = PopupPlace{*m, rise};
        }
        if (best)
            return best;
    }
    return std::nullopt;
}

// Where a pop-up goes without a clear place (a dialog's crowded panel, the card
// table): clear of the live pop-ups only, below them, or above them when below would
// leave the screen.
PopupMove crowdedPopupPlace(PopupBox box, const std::vector<PopupBox>& live)
{
    const float height = box.bottom - box.top;
    for (const bool below : {true, false}) {
        PopupBox tried = box;
        // Each move passes one live pop-up, so the count bounds the moves.
        for (size_t moves = 0; moves <= live.size(); ++moves) {
            bool moved = false;
            for (const PopupBox& other : live) {
                // Only one it overlaps is passed: one merely beside it is apart enough
                // for a place this crowded (on the card table's baize, below it is off).
                if (!tried.meets(other))
                    continue;
                tried.top = below ? other.bottom + kPopupStackGap : other.top - kPopupStackGap - height;
                tried.bottom = tried.top + height;
                moved = true;
            }
            if (!moved)
                break;
        }
        if (!below || tried.bottom <= kScreenHeight)
            return {std::min(std::max(0.0f, kPopupSideMargin - box.left), kScreenWidth - kPopupSideMargin - box.right),
                    tried.top - box.top};
    }
    return {};
}

// Byte limits of the texts: a pop-up caption and a formatted funds text.
constexpr std::size_t kCaptionBytes = 83;
constexpr std::size_t kFundsTextBytes = 31;

std::string localText(const char* key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString(key) : std::string();
}

// Whether the worker fed (the object of a food score) was brought a drink: drinks
// score as meals do but are captioned as drinks.
bool deliveredDrink(const QZ2::Sprite* object)
{
    const auto* worker = dynamic_cast<const KavrinWorker*>(object);
    return worker && worker->request == RequestDrink;
}

// The pop-up point above an object: centred, `gap` pixels over its top.
void above(QZ2::Sprite* object, float gap, float& x, float& y)
{
    if (!object)
        return;
    x = object->getX() + object->getWidth() / 2;
    y = object->getY() - object->getHeight() - gap;
}

const char* cratePair(int kind)
{
    switch (kind) {
    case SceneGame::ARTIFACT_IN_CRATE_BRONZE:
        return "BRONZE";
    case SceneGame::ARTIFACT_IN_CRATE_SILVER:
        return "SILVER";
    case SceneGame::ARTIFACT_IN_CRATE_GOLD:
        return "GOLD";
    default:
        return nullptr;
    }
}

bool isCrateKind(int kind) { return cratePair(kind) != nullptr; }

QZ2::Label* labelNamed(QZ2::Sprite* found)
{
    return found && found->isKindOf(QZ2::types::Label) ? static_cast<QZ2::Label*>(found) : nullptr;
}

// What a pop-up keeps clear of over its rise: the banner of a day's holes all done;
// with a dialog open, its text and what else it keeps clear (a board under its
// words; the camp lies under its shade); else a shown tutorial note and its arrow,
// the holes' balloons and meters and the HUD's signs.
std::vector<PopupBox> popupCovers(SceneGame& level)
{
    std::vector<PopupBox> covers;
    const auto isPopup = [&level](const QZ2::GameNode* node) {
        for (const QZ2::SmartPtr<QZ2::Label>& label : level.scorePopupLabels)
            if (label.get() == node)
                return true;
        return false;
    };
    // The day's "every hole finished" banner and its shimmer, drawn over all.
    // ... and the funds' pass ("Expert!") under the funds.
    for (const QZ2::SmartPtr<QZ2::Sprite>& banner : {level.finishText, level.finishShimmer, level.thresholdBling})
        if (shows(banner.get()))
            covers.push_back(spriteBox(*banner));
    bool dialogOpen = false;
    for (const auto& [name, dialog] : level.dialogCache) {
        if (!dialog || !level.isDialogShown(name))
            continue;
        dialogOpen = true;
        if (dialog->isKindOf(kv::types::DialogKavrin))
            for (const QZ2::RectF& part : static_cast<DialogKavrin*>(dialog.get())->popupKeepOuts())
                covers.push_back(boxOf(part));
        // Its text, also a message still fading in.
        std::vector<QZ2::GameNode*> open{dialog.get()};
        while (!open.empty()) {
            QZ2::GameNode* node = open.back();
            open.pop_back();
            if (!shows(node) || isPopup(node))
                continue;
            if (node->isKindOf(QZ2::types::Label) && !static_cast<QZ2::Label*>(node)->getText().empty())
                covers.push_back(shownBox(*static_cast<QZ2::Label*>(node)));
            for (QZ2::GameNode* child = node->firstChild; child; child = child->nextSibling)
                open.push_back(child);
        }
    }
    if (dialogOpen)
        return covers;
    if (level.tutorial)
        for (const QZ2::RectF& part : level.tutorial->coveredArea())
            covers.push_back(boxOf(part));
    for (int n = 1; n <= kHoleCount; ++n) {
        KavrinHole* hole = level.getHole(n, false);
        if (!hole)
            continue;
        if (shows(hole->balloon.get()))
            covers.push_back(spriteBox(*hole->balloon));
        if (shows(hole->meter.get()))
            covers.push_back(spriteBox(*hole->meter));
    }
    for (const QZ2::RectF& sign : level.hudSignBoxes())
        covers.push_back(boxOf(sign));
    return covers;
}

// The faces of the figures, walkers too, which a pop-up keeps off, unless a dialog
// lies over the camp.
bool dialogOverCamp(SceneGame& level)
{
    for (const auto& [name, dialog] : level.dialogCache)
        if (dialog && level.isDialogShown(name))
            return true;
    return false;
}

std::vector<PopupBox> popupFaces(SceneGame& level)
{
    std::vector<PopupBox> faces;
    if (dialogOverCamp(level))
        return faces;
    // With a few pixels of air: a walker moves on after the pop-ups are placed in a
    // frame, and so does a rising pop-up, so one placed flush touches his face.
    constexpr float kAir = 4.0f;
    for (const auto& face : site::figureFaces(level)) {
        const PopupBox b = boxOf(face.second);
        faces.push_back({b.left - kAir, b.top - kAir, b.right + kAir, b.bottom + kAir});
    }
    for (const auto& thing : level.popupWatchedThings()) {
        const PopupBox b = boxOf(thing.second);
        faces.push_back({b.left - kAir, b.top - kAir, b.right + kAir, b.bottom + kAir});
    }
    return faces;
}

// Where a label's words stand on the screen as the next frame draws them: laid out
// first (a new text or face resizes an autowidth label only then, and with it the
// place its anchor gives), at least as wide as its measured text about its middle.
PopupBox drawnBox(QZ2::Label& label)
{
    label.updateLayout();
    PopupBox box = spriteBox(label);
    const float middle = (box.left + box.right) / 2;
    const float half = std::max(box.right - box.left, label.measureText(QZ2::UTF8String(label.getText()), -1)) / 2;
    box.left = middle - half;
    box.right = middle + half;
    return box;
}

// A shown sprite's box and those of its shown sprite children, all the way down; a
// label by its drawn words, kept even without a size (a text may come at any frame).
void addShownBoxes(QZ2::GameNode* node, std::vector<PopupBox>& boxes)
{
    if (!shows(node) || !node->isKindOf(QZ2::types::Sprite))
        return;
    auto* sprite = static_cast<QZ2::Sprite*>(node);
    if (sprite->isKindOf(QZ2::types::Label))
        boxes.push_back(drawnBox(*static_cast<QZ2::Label*>(sprite)));
    else if (sprite->getWidth() > 0 && sprite->getHeight() > 0)
        boxes.push_back(spriteBox(*sprite));
    for (QZ2::GameNode* child = node->firstChild; child; child = child->nextSibling)
        addShownBoxes(child, boxes);
}

// What the mark's celebration keeps clear of: the tables with all they hold (and the
// cook beside his), the holes with their balloons and meters, and the HUD's signs.
std::vector<PopupBox> celebrationCovers(SceneGame& level)
{
    std::vector<PopupBox> covers;
    for (const char* table : {"TABLE_LUCY", "TABLE_COOKIE", "TABLE_HANNAH", "COOKIE"})
        addShownBoxes(level.findComponent(table), covers);
    for (int n = 1; n <= kHoleCount; ++n)
        if (KavrinHole* hole = level.getHole(n, false)) {
            addShownBoxes(hole, covers); // the meter is the hole's own
            addShownBoxes(hole->balloon.get(), covers);
        }
    for (const QZ2::RectF& sign : level.hudSignBoxes())
        covers.push_back(boxOf(sign));
    return covers;
}

// The rise of a pop-up label, among the scene's animations.
QZ2::ModifierLocationLine* riseOf(SceneGame& level, const QZ2::Label* label)
{
    QZ2::ModifierContainer* root = level.getContainer();
    for (QZ2::Modifier* group = root ? root->firstChild : nullptr; group; group = group->nextSibling)
        for (QZ2::Modifier* m = group->firstChild; m; m = m->nextSibling)
            if (m->client == label && m->isKindOf(QZ2::types::ModifierLocationLine))
                return static_cast<QZ2::ModifierLocationLine*>(m);
    return nullptr;
}

// The live pop-ups' lines, two each, but for the pop-up that holds `skipped`.
std::vector<LivePopup> livePopups(SceneGame& level, const QZ2::Label* skipped = nullptr)
{
    std::vector<LivePopup> live;
    const auto& labels = level.scorePopupLabels;
    for (int n = 0; n < static_cast<int>(labels.size()); ++n) {
        QZ2::Label* label = labels[n].get();
        if (!shows(label) || label == skipped || (n % 2 == 0 && n + 1 < static_cast<int>(labels.size()) &&
                                                  labels[n + 1].get() == skipped) ||
            (n % 2 == 1 && labels[n - 1].get() == skipped))
            continue;
        LivePopup line{shownBox(*label)};
        if (const QZ2::ModifierLocationLine* way = riseOf(level, label); way && label->parent) {
            const float start = label->parent->localToGlobal(0, way->startY).y;
            const float target = label->parent->localToGlobal(0, way->targetY).y;
            line.rise = start - target;
            line.left = std::max(0.0f, label->parent->localToGlobal(0, label->getY()).y - target);
        }
        live.push_back(line);
    }
    return live;
}

// The boxes of the live pop-ups' lines where they stand now.
std::vector<PopupBox> boxesOf(const std::vector<LivePopup>& live)
{
    std::vector<PopupBox> boxes;
    for (const LivePopup& line : live)
        boxes.push_back(line.box);
    return boxes;
}

} // namespace

int SceneGame::scoreAmount(int kind, bool penalty)
{
    if (kind < 0 || kind >= kScoreKinds)
        return 0;
    if (isCrateKind(kind)) {
        const long long guide = KVUpgradeHandler::get().totalEffect(kGuideUpgradeType);
        // The range's ends are data: the sum is kept in the int range.
        const long long amount = crateScoreAmount(kind) + guide * (kind - ARTIFACT_IN_CRATE_BRONZE + 1);
        return static_cast<int>(std::clamp<long long>(amount, INT_MIN, INT_MAX));
    }
    return penalty ? penaltyAmounts[kind] : scoreAmounts[kind];
}

int SceneGame::crateScoreAmount(int kind)
{
    const char* pair = cratePair(kind);
    if (!pair)
        return 0;
    const std::string base = std::string("SCORE_ARTIFACT_IN_CRATE_") + pair;
    const int low = siteInt(base + "_MIN");
    const int high = siteInt(base + "_MAX");
    // Both ends can occur; the top of the int range has no end past it.
    return siteRandomInt(low, high == INT_MAX ? high : high + 1);
}

int SceneGame::addScore(int kind, bool penalty, ClickObject* object, int crateIndex)
{
    return addSpriteScore(kind, penalty, object, crateIndex);
}

int SceneGame::addSpriteScore(int kind, bool penalty, QZ2::Sprite* object, int crateIndex)
{
    const int amount = scoreAmount(kind, penalty);
    if (isCrateKind(kind)) {
        lastCrateAmount = amount;
        lastCrateGrade = cratePair(kind);
    }
    const bool twoItems =
        (kind == HANNAH_GIVES_TOOL || kind == COOKIE_GIVES_FOOD) && hannah && hannah->tripDeliveries == 1;
    const int bonusKind = kind == HANNAH_GIVES_TOOL ? HANNAH_GIVES_TWO_TOOLS : COOKIE_GIVES_TWO_MEALS;
    const int bonus = twoItems ? scoreAmounts[bonusKind] : 0;

    const int old = funds;
    const long long wanted = static_cast<long long>(old) + amount + bonus;
    const int raised = wanted > INT_MAX ? INT_MAX : wanted < INT_MIN ? INT_MIN : static_cast<int>(wanted);
    funds = raised;
    // A mark once reached stays reached: a loss holds the funds at it.
    if (!expertMarkReached(raised, expertMark) && expertMarkReached(old, expertMark))
        funds = expertMark;
    else if (!goalReached(raised, goal) && goalReached(old, goal))
        funds = goal;
    else if (raised < 0)
        funds = 0;

    // The pop-up tells what the funds really gained or lost: a loss held back by the
    // floor shows only the part that was taken.
    const long long heldBack = static_cast<long long>(funds) - raised;
    const int shown = static_cast<int>(std::clamp<long long>(amount + heldBack, INT_MIN, INT_MAX));
    showScorePopup(shown, kind, penalty, object, crateIndex);
    if (shown > 0)
        playSiteSound("SOUND_INGAME_EARN_FUNDS");
    if (twoItems) {
        showScorePopup(bonus, bonusKind, false, nullptr, -1);
        const KavrinPlayer* player = KavrinPlayer::current();
        if (player && !player->tutorialSeen[kTwoItemTutorialStep])
            showTutorial(kTwoItemTutorialStep, true);
    }

    refreshFundsLabels();
    if ((!goalReached(old, goal) && goalReached(funds, goal)) ||
        (!expertMarkReached(old, expertMark) && expertMarkReached(funds, expertMark)))
        onScoreThresholdPassed();
    return amount;
}

void SceneGame::showScorePopup(int amount, int kind, bool penalty, QZ2::Sprite* object, int crateIndex)
{
    if (kind < 0 || kind >= kScoreKinds)
        return;
    float x = 0;
    float y = 0;
    std::string caption = scoreTexts[kind].c_str();
    switch (kind) {
    case PLACE_DIGGER:
    case MATCH_DIGGER_COLOR:
        above(object, 15, x, y);
        if (kind == PLACE_DIGGER && penalty)
            caption = localText("TEXT_SCORE_PENALTY_PLACE_DIGGER");
        break;
    case DIGGER_LOVE_MATCH:
        above(object, 35, x, y);
        if (amount == 0)
            caption = localText("TEXT_LOVE_MATCH");
        break;
    case LUCY_SURVEYS_HOLE:
    case LUCY_DOCUMENT_ARTIFACT:
    case LUCY_HELPS_DIGGER:
        above(lucy, 15, x, y);
        break;
    case HIT_GNEAUGOOD:
    case GNEAUGOOD_STEALS_ITEM:
    case GNEAUGOOD_STEALS_ARTIFACT:
        above(gneaugood, 15, x, y);
        break;
    case MINIGAME_MATCH:
        above(object, 15, x, y);
        break;
    case HANNAH_GIVES_TOOL:
    case COOKIE_GIVES_FOOD:
    case HANNAH_GIVES_TWO_TOOLS:
    case COOKIE_GIVES_TWO_MEALS:
        if (hannah)
            hannah->takePopupPlace(x, y);
        if (penalty && kind == HANNAH_GIVES_TOOL)
            caption = localText("TEXT_SCORE_PENALTY_HANNAH_GIVES_TOOL");
        else if (kind == COOKIE_GIVES_FOOD && deliveredDrink(object))
            caption = localText(penalty ? "TEXT_SCORE_PENALTY_COOKIE_GIVES_DRINK" : "TEXT_SCORE_COOKIE_GIVES_DRINK");
        else if (penalty && kind == COOKIE_GIVES_FOOD)
            caption = localText("TEXT_SCORE_PENALTY_COOKIE_GIVES_FOOD");
        break;
    case ARTIFACT_IN_CRATE_BRONZE:
    case ARTIFACT_IN_CRATE_SILVER:
    case ARTIFACT_IN_CRATE_GOLD: {
        int px = 0;
        int py = 0;
        getCratePoint(crateIndex, px, py);
        x = static_cast<float>(px);
        y = static_cast<float>(py);
        break;
    }
    case FINISHED_ALL_HOLES:
    case MINIGAME_WIN:
        x = kScreenWidth / 2;
        y = 300;
        break;
    default:
        break;
    }

    std::string line;
    std::string font = "FONT_MONEY_EARNED";
    if (amount < 0) {
        line = "-$" + std::to_string(-static_cast<long long>(amount));
        font = "FONT_MONEY_LOST";
        playSiteSound("SOUND_FUNDING_LOST");
    } else if (amount > 0) {
        line = "$" + std::to_string(amount);
    }
    const float width = kPopupCharWidth * static_cast<float>(line.size());
    // The line starts at the pop-up point, or ends there when it would leave the screen.
    const float left = x + width > kScreenWidth ? x - width / 2 : x + width / 2;
    const QZ2::UTF8String captionLine(formatDataText("%s", caption, kCaptionBytes));
    QZ2::Font* captionFont = QZ2::findFontResource("FONT_SCORELABEL", "default");
    // The caption starts under the amount's letters: the money face is taller than a
    // caption's line, and its letters ran into the caption under them.
    QZ2::Font* amountFont = QZ2::findFontResource(font, kKavrinSection);
    const float amountLine =
        amountFont && captionFont
            ? std::max(kPopupLineHeight, std::ceil(amountFont->getLineHeight() - amountFont->getMaxPadding() -
                                                   captionFont->getMaxPadding()))
            : kPopupLineHeight;
    const float shown =
        std::max(width, captionFont ? captionFont->measure(captionLine, 0.0f, QZ2::Font::MeasureRight, 0, -1) : 0.0f);
    // Clear of the other pop-ups and, all the way up, of what the player reads: a
    // tutorial note and its arrow, the balloons and meters, the HUD, a dialog's
    // text. The point is in the space of the node the labels are linked under.
    QZ2::GameNode* space = popupLink(object);
    space = space && space->parent ? space->parent : this;
    const auto start = space->localToGlobal(left - shown / 2, y);
    const WaitingPopup popup{start.x, start.y, shown, width, amountLine, line, font, captionLine, 0};
    // In the camp a pop-up with no clear place waits for one, and those after it wait
    // their turn; over a dialog or the card table it stands where it can at once.
    const bool inCamp = state != StateMiniGame && !dialogOverCamp(*this);
    if (inCamp && !waitingPopups.empty())
        waitingPopups.push_back(popup);
    else if (!showPopupAt(popup, object, !inCamp))
        waitingPopups.push_back(popup);
}

bool SceneGame::showPopupAt(const WaitingPopup& popup, QZ2::Sprite* anchor, bool crowded)
{
    const PopupBox box{popup.left, popup.top, popup.left + popup.width, popup.top + popup.amountLine + kPopupLineHeight};
    const std::vector<LivePopup> live = livePopups(*this);
    const Faces lastTier = crowded || popup.waitedMs > kPopupMs ? Faces::Aside : Faces::AtItsStart;
    std::optional<PopupPlace> found =
        clearPopupPlace(box, live, popupCovers(*this), popupFaces(*this), lastTier, kPopupRise, kPopupShortRise);
    if (!found && !crowded)
        return false;
    const PopupPlace place = found.value_or(PopupPlace{crowdedPopupPlace(box, boxesOf(live))});
    // The point is in the space of the node the labels are linked under.
    QZ2::GameNode* space = popupLink(anchor);
    space = space && space->parent ? space->parent : this;
    const auto moved = space->globalToLocal(box.left + place.move.dx, box.top + place.move.dy);
    const float placedLeft = moved.x + popup.width / 2;
    addScorePopupLabel(placedLeft, moved.y, popup.lineWidth, kPopupLineHeight, popup.font, kKavrinSection,
                       QZ2::UTF8String(popup.line), anchor, place.rise);
    addScorePopupLabel(placedLeft, moved.y + popup.amountLine, popup.lineWidth, kPopupLineHeight, "FONT_SCORELABEL",
                       "default", popup.caption, anchor, place.rise);
    return true;
}

void SceneGame::showWaitingPopups(int elapsedMs)
{
    // One that has waited a whole rise has seen every pop-up then live go, and may
    // stand by a face; one that finds no place even after twice that stays unshown
    // rather than print over what the player reads: the funds have it.
    if (!waitingPopups.empty())
        waitingPopups.front().waitedMs += elapsedMs;
    while (!waitingPopups.empty()) {
        if (!showPopupAt(waitingPopups.front(), nullptr, false) && waitingPopups.front().waitedMs <= 2 * kPopupMs)
            return;
        waitingPopups.erase(waitingPopups.begin());
    }
}

QZ2::GameNode* SceneGame::popupLink(QZ2::GameNode* anchor)
{
    // In the mini-game the pop-up goes right after its card, into the dialog's own
    // list and space, so it is drawn over the cards; else right after the artifacts'
    // mark among the camp's components: over the camp and its HUD, under a
    // tutorial note and the menu button.
    if (state == StateMiniGame)
        return anchor;
    QZ2::GameNode* mark = artifactMarker ? artifactMarker.get() : findComponent("ARTIFACT_Z_ORDER_START");
    return mark && !mark->obsolete ? mark : nullptr;
}

std::vector<std::pair<std::string, QZ2::RectF>> SceneGame::popupWatchedThings()
{
    std::vector<std::pair<std::string, QZ2::RectF>> things;
    const auto add = [&things](QZ2::GameNode* node, const std::string& what) {
        std::vector<PopupBox> boxes;
        addShownBoxes(node, boxes);
        for (const PopupBox& b : boxes)
            if (b.right > b.left && b.bottom > b.top)
                things.emplace_back(what, QZ2::RectF{b.left, b.top, b.right - b.left, b.bottom - b.top});
    };
    for (int n = 1; n <= kHoleCount; ++n)
        if (KavrinHole* hole = getHole(n, false))
            for (QZ2::Sprite* find : {hole->artifactSprite.get(), hole->artifactDirtSprite.get(), hole->toolSprite.get()})
                add(find, "the find at " + hole->name);
    if (clickHandler)
        for (const QZ2::SmartPtr<QZ2::Sprite>& badge : clickHandler->checkmarks)
            add(badge.get(), "a badge at a hole");
    // The tables' items, not the tables: the strip over a table's front is the room
    // a pop-up by the tables rises in. The toolmaker behind his has a face of his own.
    for (const char* table : {"TABLE_LUCY", "TABLE_COOKIE", "TABLE_HANNAH"})
        if (QZ2::Sprite* sprite = findComponent(table); shows(sprite))
            for (QZ2::GameNode* item = sprite->firstChild; item; item = item->nextSibling)
                if (item != static_cast<QZ2::GameNode*>(toolmaker))
                    add(item, std::string("an item on ") + table);
    add(findComponent("ITEM_BIN_COOKIE"), "the bin");
    if (hannah && shows(hannah))
        for (const QZ2::SmartPtr<ClickObject>& item : hannah->carriedItems)
            add(item.get(), "what Hannah carries");
    // The cloud is on show only once a poof has put it among the site's figures.
    if (QZ2::Sprite* cloud = puffSprites[kThiefCloud].get(); cloud && cloud->parent)
        add(cloud, "the thief's cloud");
    return things;
}

bool SceneGame::scorePopupOnAFace()
{
    const std::vector<PopupBox> faces = popupFaces(*this);
    for (const PopupBox& popup : boxesOf(livePopups(*this)))
        for (const PopupBox& face : faces)
            if (popup.meets(face))
                return true;
    return false;
}

void SceneGame::keepScorePopupsClear()
{
    const std::vector<PopupBox> covers = popupCovers(*this);
    const std::vector<PopupBox> faces = popupFaces(*this);
    // Pop-ups are two labels in a row: the amount, then the caption.
    for (int n = 0; n + 1 < static_cast<int>(scorePopupLabels.size()); n += 2) {
        QZ2::Label* amount = scorePopupLabels[n].get();
        QZ2::Label* caption = scorePopupLabels[n + 1].get();
        QZ2::ModifierLocationLine* amountRise = riseOf(*this, amount);
        QZ2::ModifierLocationLine* captionRise = riseOf(*this, caption);
        if (!shows(amount) || !shows(caption) || !amountRise || !captionRise || !amount->parent)
            continue;
        const PopupBox a = shownBox(*amount);
        const PopupBox c = shownBox(*caption);
        const PopupBox both{std::min(a.left, c.left), a.top, std::max(a.right, c.right), c.bottom};
        // Only the rest of its rise counts: what it has passed is behind it.
        const float left = amount->getY() - amountRise->targetY;
        bool crosses = false;
        for (const PopupBox& cover : covers)
            crosses = crosses || both.risen(left).meets(cover);
        for (const PopupBox& face : faces)
            crosses = crosses || both.meets(face);
        if (!crosses)
            continue;
        // Placed as a new one would be, from where it stands now, with its whole own
        // rise counted (a little more room than it needs; a short one too). Where the
        // camp has no such place it stays: moved beside the live ones only, it landed
        // on a meter.
        const std::vector<LivePopup> others = livePopups(*this, amount);
        const float rise = std::max(amountRise->startY - amountRise->targetY, 1.0f);
        const std::optional<PopupPlace> found = clearPopupPlace(both, others, covers, faces, Faces::Aside, rise, 0);
        if (!found && state != StateMiniGame && !dialogOverCamp(*this))
            continue;
        const PopupMove move = found ? found->move : crowdedPopupPlace(both, boxesOf(others));
        const auto from = amount->parent->globalToLocal(both.left, both.top);
        const auto to = amount->parent->globalToLocal(both.left + move.dx, both.top + move.dy);
        const float dx = to.x - from.x;
        const float dy = to.y - from.y;
        for (auto [label, rise] : {std::pair{amount, amountRise}, std::pair{caption, captionRise}}) {
            label->setPosition(label->getX() + dx, label->getY() + dy);
            rise->startX += dx;
            rise->startY += dy;
            rise->targetX += dx;
            rise->targetY += dy;
            rise->x += dx;
            rise->y += dy;
        }
    }
}

void SceneGame::addScorePopupLabel(float x, float y, float width, float height, const std::string& fontName,
                                   const std::string& sectionName, const QZ2::UTF8String& text,
                                   QZ2::GameNode* anchor, float rising)
{
    QZ2::SmartPtr<QZ2::Label> label(new QZ2::Label(QZ2::findFontResource(fontName, sectionName), x, y, width,
                                                   height, QZ2::Label::AutoWidth));
    label->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Top));
    label->setAlignH(QZ2::Label::AlignCenter);
    label->setText(text.c_str());
    QZ2::GameNode* after = popupLink(anchor);
    if (!after || !after->parent || !QZ2::GameNode::insertAfter(label.get(), after))
        QZ2::GameNode::addChild(label.get(), this);
    scorePopupLabels.pushBack(label);

    QZ2::ModifierContainer* root = getContainer();
    if (!root)
        return;
    auto* popup = new QZ2::ModifierContainer(true);
    QZ2::Modifier::addChild(popup, root);
    auto* rise = new QZ2::ModifierLocationLine(kPopupMs, x, y, x, y - rising, nullptr);
    rise->setClient(label.get());
    QZ2::Modifier::addChild(rise, popup);
    // Full strength for most of the rise, fading only at its top: a pop-up that
    // faded all the way up was pale half-way, where pale stones swallowed it.
    auto* hold = new QZ2::ModifierDelay(kPopupHoldMs);
    QZ2::Modifier::addChild(hold, popup);
    auto* fade = new QZ2::ModifierAlpha(kPopupMs - kPopupHoldMs, 255, 0);
    fade->setClient(label.get());
    QZ2::Modifier::addChild(fade, hold);
    auto* done = new QZ2::ModifierMethodParam<SceneGame, QZ2::Label*>(this, &SceneGame::removeScorePopupLabel, 0,
                                                                     label.get());
    QZ2::Modifier::addChild(done, fade);
}

void SceneGame::removeScorePopupLabel(QZ2::Label* label)
{
    for (int n = 0; n < static_cast<int>(scorePopupLabels.size()); ++n) {
        if (scorePopupLabels[n].get() != label)
            continue;
        const QZ2::SmartPtr<QZ2::Label> held = scorePopupLabels[n];
        scorePopupLabels.remove(n);
        held->setVisible(false);
        held->setObsolete(true);
        return;
    }
}

void SceneGame::onScoreThresholdPassed()
{
    const bool expert = expertMarkReached(funds, expertMark);
    playSiteSound(expert ? "SOUND_INGAME_PASS_EXPERT" : "SOUND_INGAME_PASS_GOAL");
    QZ2::Label* label = labelNamed(findComponent(expert ? "FUNDS_EARNED_TEXT" : "FUNDS_GOAL_TEXT"));
    // The goal line and the large funds label each take a reward face of their
    // own size; one face for both would shrink the funds to the goal line's size.
    // A missing font keeps the label's own rather than blanking it. First, so that
    // the celebration is placed by the words as they will be drawn.
    const char* reward = expert ? "FONT_MONEY_EXPERT" : "Font_UI_2";
    if (QZ2::Font* font = QZ2::findFontResource(reward, kKavrinSection); label && font)
        label->setFont(font);

    QZ2::Image* picture = siteImage("BLING_EXPERT_GOAL");
    QZ2::SmartPtr<QZ2::Sprite> bling(picture ? new QZ2::Sprite(455, 544, picture)
                                             : new QZ2::Sprite(455, 544, 0.0f, 0.0f));
    thresholdBling = bling;
    // The funds label lies among the HUD's parts, not among the scene's own children.
    QZ2::Sprite* fundsLabel = findComponent("FUNDS_EARNED_TEXT");
    // Passed with the day's finishing bonus, it belongs to that moment: over the shade
    // the camp dims under, not dimmed with the camp.
    QZ2::GameNode* after = shows(finishShade.get()) ? static_cast<QZ2::GameNode*>(finishShade.get()) : fundsLabel;
    if (!after || !after->parent || !QZ2::GameNode::insertAfter(bling.get(), after))
        QZ2::GameNode::addChild(bling.get(), this);
    // Celebrated where the player reads the funds: centred under their label (the
    // fixed corner of the bottom-right lies far from our funds at the top), or, as
    // the tables stand right under it, at the nearest place from there that hides
    // no table, hole or sign of the HUD.
    if (fundsLabel && bling->parent) {
        const PopupBox words = fundsLabel->isKindOf(QZ2::types::Label) ? drawnBox(*static_cast<QZ2::Label*>(fundsLabel))
                                                                        : spriteBox(*fundsLabel);
        const float middle = (words.left + words.right) / 2;
        const float width = bling->getWidth();
        const PopupBox box{middle - width / 2, words.bottom, middle + width / 2, words.bottom + bling->getHeight()};
        std::vector<PopupBox> covers = celebrationCovers(*this);
        // Off the rest of the live pop-ups' ways too: the pass came with one of them.
        for (const LivePopup& line : livePopups(*this))
            covers.push_back(line.box.risen(line.left).spaced());
        const auto clear = [&covers](const PopupBox& b) {
            if (b.left < 0 || b.top < 0 || b.right > kScreenWidth || b.bottom > kScreenHeight)
                return false;
            return std::none_of(covers.begin(), covers.end(), [&b](const PopupBox& c) { return b.meets(c); });
        };
        const PopupMove move = nearestClearMove(box, clear).value_or(PopupMove{});
        const auto local = bling->parent->globalToLocal(box.left + move.dx, box.top + move.dy);
        bling->setPosition(local.x, local.y);
    }
    if (QZ2::ModifierContainer* root = getContainer()) {
        auto* show = new QZ2::ModifierContainer(true);
        QZ2::Modifier::addChild(show, root);
        QZ2::ModifierFrame* frames =
            newDataFrameAnimation(1, siteInt("TIME_PASSED_GOAL_FRAMERATE"), QZ2::ModifierFrame::Forward);
        frames->setClient(bling.get());
        QZ2::Modifier::addChild(frames, show);
        // This chain holds its own bling: a later pass replaces thresholdBling only.
        auto* done = new QZ2::ModifierMethodParam<SceneGame, QZ2::SmartPtr<QZ2::Sprite>>(
            this, &SceneGame::releaseThresholdBling, 0, bling);
        QZ2::Modifier::addChild(done, frames);
    }
}

std::vector<QZ2::RectF> SceneGame::hudSignBoxes()
{
    std::vector<PopupBox> boxes;
    for (const char* sign : kHudSigns)
        addShownBoxes(findComponent(sign), boxes);
    std::vector<QZ2::RectF> rects;
    for (const PopupBox& b : boxes)
        rects.push_back({b.left, b.top, b.right - b.left, b.bottom - b.top});
    return rects;
}

void SceneGame::releaseThresholdBling(QZ2::SmartPtr<QZ2::Sprite> bling)
{
    if (!bling)
        return;
    bling->setObsolete(true);
    if (thresholdBling == bling)
        thresholdBling = nullptr;
}

void SceneGame::refreshFundsLabels()
{
    QZ2::UTF8String text;
    if (QZ2::Label* earned = labelNamed(findComponent("FUNDS_EARNED_TEXT"))) {
        formatEarnedText(text);
        earned->setText(text.c_str());
    }
    // Until the goal is reached the goal label keeps the goal text of the day start.
    if (goalReached(funds, goal))
        if (QZ2::Label* target = labelNamed(findComponent("FUNDS_GOAL_TEXT"))) {
            formatExpertText(text);
            target->setText(text.c_str());
        }
}

void SceneGame::formatGoalText(QZ2::UTF8String& out) { out = formatConstant("TEXT_GOAL", goal, kFundsTextBytes); }

void SceneGame::formatExpertText(QZ2::UTF8String& out)
{
    out = formatConstant("TEXT_EXPERT", expertMark, kFundsTextBytes);
}

void SceneGame::formatEarnedText(QZ2::UTF8String& out) { out = formatConstant("TEXT_EARNED", funds, kFundsTextBytes); }

void SceneGame::formatArtifactsFoundText(QZ2::UTF8String& out)
{
    out = formatConstant("TEXT_ARTIFACTS_FOUND", artifactsFoundToday, kFundsTextBytes);
}
