// The day's funds: every reward or loss goes through addScore, which prices the
// kind, shows a rising pop-up, applies the floor rule (a passed goal or expert mark
// is never lost again, funds never drop below 0), refreshes the funds labels and
// celebrates a newly passed mark. Also the funds, artifact, goal and expert texts
// of the day dialogs, all through the checked formatter (the formats are data).
#include <algorithm>
#include <climits>
#include <string>

#include "framework/core/BasicProperties.h"
#include "framework/gui/Label.h"
#include "framework/gui/StyleParser.h"
#include "framework/render/GraphicsSettings.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierLocation.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/Sprite.h"
#include "game/common/DataTextFormat.h"
#include "game/common/ExpertMark.h"
#include "game/common/GoalMark.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/SceneGame.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinRequest.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "game/objects/SiteAssets.h"

namespace {

constexpr int kGuideUpgradeType = 14;
constexpr int kTwoItemTutorialStep = 17;
constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;
constexpr float kPopupLineHeight = 25.0f;
constexpr float kPopupCharWidth = 25.0f;
constexpr int kPopupMs = 1500;
constexpr float kPopupRise = 100.0f;
// Where a pop-up shows on the screen: its lines, top-centre anchored, as wide as
// their area or their text, whichever is wider.
struct PopupBox {
    float left = 0, top = 0, right = 0, bottom = 0;
    [[nodiscard]] bool meets(const PopupBox& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

PopupBox shownBox(const QZ2::Label& label)
{
    const float width = std::max(label.getWidth(), label.measureText(QZ2::UTF8String(label.getText()), -1));
    return {label.getX() - width / 2, label.getY(), label.getX() + width / 2, label.getY() + label.getHeight()};
}

// The top of a new pop-up `box` clear of the live ones it would print over:
// below them (all rise alike, so they stay apart), or above them when below
// would leave the screen.
float clearPopupTop(PopupBox box, const QZ2::QZVector<QZ2::SmartPtr<QZ2::Label>>& live)
{
    const float height = box.bottom - box.top;
    for (const bool below : {true, false}) {
        PopupBox tried = box;
        // Each move passes one live label, so the count bounds the moves.
        for (int moves = 0; moves <= static_cast<int>(live.size()); ++moves) {
            bool moved = false;
            for (const QZ2::SmartPtr<QZ2::Label>& label : live) {
                if (!label || label->obsolete || !label->visible)
                    continue;
                const PopupBox other = shownBox(*label);
                if (!tried.meets(other))
                    continue;
                tried.top = below ? other.bottom : other.top - height;
                tried.bottom = tried.top + height;
                moved = true;
            }
            if (!moved)
                break;
        }
        if (!below || tried.bottom <= kScreenHeight)
            return tried.top;
    }
    return box.top;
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
    if (isCrateKind(kind))
        lastCrateAmount = amount;
    showScorePopup(amount, kind, penalty, object, crateIndex);
    if (amount > 0)
        playSiteSound("SOUND_INGAME_EARN_FUNDS");

    int bonus = 0;
    if ((kind == HANNAH_GIVES_TOOL || kind == COOKIE_GIVES_FOOD) && hannah && hannah->tripDeliveries == 1) {
        const int bonusKind = kind == HANNAH_GIVES_TOOL ? HANNAH_GIVES_TWO_TOOLS : COOKIE_GIVES_TWO_MEALS;
        bonus = scoreAmounts[bonusKind];
        showScorePopup(bonus, bonusKind, false, nullptr, -1);
        const KavrinPlayer* player = KavrinPlayer::current();
        if (player && !player->tutorialSeen[kTwoItemTutorialStep])
            showTutorial(kTwoItemTutorialStep, true);
    }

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
    const float shown =
        std::max(width, captionFont ? captionFont->measure(captionLine, 0.0f, QZ2::Font::MeasureRight, 0, -1) : 0.0f);
    // In the mini-game a pop-up stands in the dialog's space, not among the camp's.
    if (state != StateMiniGame)
        y = clearPopupTop({left - shown / 2, y, left + shown / 2, y + 2 * kPopupLineHeight}, scorePopupLabels);
    addScorePopupLabel(left, y, width, kPopupLineHeight, font, kKavrinSection, QZ2::UTF8String(line), object);
    addScorePopupLabel(left, y + kPopupLineHeight, width, kPopupLineHeight, "FONT_SCORELABEL", "default", captionLine,
                       object);
}

void SceneGame::addScorePopupLabel(float x, float y, float width, float height, const std::string& fontName,
                                   const std::string& sectionName, const QZ2::UTF8String& text,
                                   QZ2::GameNode* anchor)
{
    QZ2::SmartPtr<QZ2::Label> label(new QZ2::Label(QZ2::findFontResource(fontName, sectionName), x, y, width,
                                                   height, QZ2::Label::AutoWidth));
    label->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Top));
    label->setAlignH(QZ2::Label::AlignCenter);
    label->setText(text.c_str());
    // In the mini-game the pop-up goes right after its card, into the dialog's own
    // list and space, so it is drawn over the cards; else under the artifacts.
    QZ2::GameNode* after = state == StateMiniGame ? anchor : findChild("ARTIFACT_Z_ORDER_START", false);
    if (!after || !after->parent || !QZ2::GameNode::insertAfter(label.get(), after))
        QZ2::GameNode::addChild(label.get(), this);
    scorePopupLabels.pushBack(label);

    QZ2::ModifierContainer* root = getContainer();
    if (!root)
        return;
    auto* popup = new QZ2::ModifierContainer(true);
    QZ2::Modifier::addChild(popup, root);
    auto* rise = new QZ2::ModifierLocationLine(kPopupMs, x, y, x, y - kPopupRise, nullptr);
    rise->setClient(label.get());
    QZ2::Modifier::addChild(rise, popup);
    auto* fade = new QZ2::ModifierAlpha(kPopupMs, 255, 0);
    fade->setClient(label.get());
    QZ2::Modifier::addChild(fade, popup);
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
    QZ2::Image* picture = siteImage("BLING_EXPERT_GOAL");
    QZ2::SmartPtr<QZ2::Sprite> bling(picture ? new QZ2::Sprite(455, 544, picture)
                                             : new QZ2::Sprite(455, 544, 0.0f, 0.0f));
    thresholdBling = bling;
    QZ2::GameNode* earned = findChild("FUNDS_EARNED_TEXT", false);
    if (!earned || !QZ2::GameNode::insertAfter(bling.get(), earned))
        QZ2::GameNode::addChild(bling.get(), this);
    // Celebrated where the player reads the funds: centred under their label. The
    // fixed corner of the bottom-right lies far from our funds at the top.
    if (QZ2::Sprite* fundsLabel = findComponent("FUNDS_EARNED_TEXT"); fundsLabel && bling->parent) {
        const auto under = fundsLabel->localToGlobal(fundsLabel->getWidth() / 2, fundsLabel->getHeight());
        const auto local = bling->parent->globalToLocal(under.x, under.y);
        bling->setPosition(local.x - bling->getWidth() / 2, local.y);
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

    const bool expert = expertMarkReached(funds, expertMark);
    playSiteSound(expert ? "SOUND_INGAME_PASS_EXPERT" : "SOUND_INGAME_PASS_GOAL");
    QZ2::Label* label = labelNamed(findComponent(expert ? "FUNDS_EARNED_TEXT" : "FUNDS_GOAL_TEXT"));
    // The goal line and the large funds label each take a reward face of their
    // own size; one face for both would shrink the funds to the goal line's size.
    // A missing font keeps the label's own rather than blanking it.
    const char* reward = expert ? "FONT_MONEY_EXPERT" : "Font_UI_2";
    if (QZ2::Font* font = QZ2::findFontResource(reward, kKavrinSection); label && font)
        label->setFont(font);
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
