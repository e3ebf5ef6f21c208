// The end of a day: the whistle when time runs out and the wait for the camp to come
// to rest, the celebration when every hole is finished, the show of the day's
// artifacts, the camp's win or lose animation, the trophy the day earned, and the
// day's result in the player's progress and in the high-score table.
//
// Each sequence runs in its own container under the scene's modifier container and
// ends by moving the day's state on; the sprites it shows are held by the scene
// until its end call releases them (the scene's teardown drops the rest).
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/app/HighScoreManager.h"
#include "framework/app/HighScoreTable.h"
#include "framework/app/PlayerManager.h"
#include "framework/core/BasicProperties.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/gui/StyleParser.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierLocation.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/ModifierSound.h"
#include "framework/scene/ModifierVisible.h"
#include "framework/scene/Sprite.h"
#include "game/common/DataTextFormat.h"
#include "game/common/GoalMark.h"
#include "game/common/GameResources.h"
#include "game/common/GameSound.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/KavrinScoreEntry.h"
#include "game/common/TrophyRules.h"
#include "game/common/WorldTables.h"
#include "game/level/KavrinClock.h"
#include "game/level/ModifierGodRays.h"
#include "game/level/ModifierShimmer.h"
#include "game/level/SceneGame.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "game/objects/SiteAssets.h"

namespace {

using QZ2::Modifier;
using QZ2::SmartPtr;
using QZ2::Sprite;

constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;
constexpr int kShadeAlpha = 128;
constexpr int kWhistleFrameMs = 70;
constexpr int kBubbleFrameMs = 80;
// Where an artifact waits below the screen until its turn.
constexpr float kParkedY = 900.0f;
// The artifact grid wraps to a new row past this x.
constexpr float kGridRight = 600.0f;
// A found artifact's name and value, under it in its grid cell, in screen pixels.
constexpr float kFoundNameWidth = 120.0f;
constexpr float kFoundNameHeight = 40.0f;
constexpr float kFoundValueHeight = 20.0f;
constexpr float kFoundNameGap = 4.0f;
// The board the day's finds are shown on after the whistle: a wooden tray with its
// title over a compartment for each find.
constexpr const char* kFoundBoardName = "FOUND_ARTIFACTS_BOARD";
constexpr const char* kFoundTrayName = "FOUND_ARTIFACTS_TRAY";
constexpr float kFoundBoardMargin = 12.0f;
constexpr float kFoundBoardRim = 4.0f;
constexpr float kFoundTitleHeight = 40.0f;
constexpr int kFoundBoardColour = 0x4A2E14;
constexpr int kFoundBoardRimColour = 0xC08A3E;
constexpr int kFoundBoardAlpha = 255;
// A compartment: velvet sunk into the board, its shadow along the top and left.
constexpr float kFoundTrayGap = 8.0f;
constexpr float kFoundTrayShadow = 3.0f;
constexpr int kFoundTrayColour = 0x6E2A26;
constexpr int kFoundTrayShadowColour = 0x2E120E;
// Between a compartment's top and the find standing in it.
constexpr float kFoundTrayPad = 8.0f;
// A long day's board keeps all its rows in view: its compartments shrink (never
// narrower than a find's name reads in, the finds never smaller than this scale) and
// the board may spread from one screen edge to the other, but stays under the clock.
constexpr float kFoundScreenEdge = 8.0f;
constexpr float kFoundMinCellWidth = 92.0f;
constexpr float kFoundMinScale = 0.5f;
constexpr float kFoundTightPad = 4.0f;
// The line under the compartments that tells what a find's price follows.
constexpr float kFoundCaptionHeight = 24.0f;
// A find's grade: the dig meter's star before its price.
constexpr const char* kFoundGradeName = "FOUND_GRADE";
constexpr float kFoundStarGap = 3.0f;
constexpr int kFoundLinesFadeMs = 200;
// Between a new trophy's foot and its caption.
constexpr float kTrophyCaptionGap = 4.0f;
constexpr int kAllHolesEndWait = 500;
constexpr int kLastWorld = 7;
constexpr int kLastDay = 10;
// The high-score text's buffer.
constexpr std::size_t kScoreTextBytes = 150;
constexpr const char* kTrophySection = "trophy_ingame";
// The new trophy's caption panel: its name and the room round the words.
constexpr const char* kTrophyPanelName = "TROPHY_CAPTION_PANEL";
constexpr float kTrophyPanelPadX = 18.0f;
constexpr float kTrophyPanelPadY = 2.0f;
// The ribbon's top above the top of the new-trophy words it carries.
constexpr float kBannerAboveWords = -12.0f;
constexpr const char* kHighScoreTable = "default";

// A sprite of the first image of the resource; without it an empty one, so a
// sequence without its picture still takes its time.
SmartPtr<Sprite> newPicture(const std::string& name, float x, float y, const std::string& section = kKavrinSection)
{
    QZ2::Image* picture = siteImage(name, section);
    return SmartPtr<Sprite>(picture ? new Sprite(x, y, picture) : new Sprite(x, y, 0.0f, 0.0f));
}

// Hidden, marked obsolete (the purge takes it out of the tree) and released.
template <class T>
void retire(SmartPtr<T>& sprite)
{
    if (!sprite)
        return;
    sprite->setVisible(false);
    sprite->setObsolete(true);
    sprite = nullptr;
}

// Appends `modifier` for `client` under `parent`; answers the modifier.
template <class M>
M* attach(M* modifier, Modifier* parent, QZ2::GameNode* client = nullptr)
{
    if (client)
        modifier->setClient(client);
    Modifier::addChild(modifier, parent);
    return modifier;
}

QZ2::ModifierAlpha* fade(int ms, int from, int to, QZ2::GameNode* client, Modifier* parent)
{
    return attach(new QZ2::ModifierAlpha(ms, from, to), parent, client);
}

Modifier* delayed(int ms, Modifier* parent) { return attach(new QZ2::ModifierDelay(ms), parent); }

QZ2::ModifierLocationLine* move(int ms, float sx, float sy, float ex, float ey, QZ2::GameNode* client,
                                Modifier* parent)
{
    return attach(new QZ2::ModifierLocationLine(ms, sx, sy, ex, ey, nullptr), parent, client);
}

std::string localText(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString(key) : std::string();
}

SmartPtr<QZ2::Label> newTrophyLabel(const char* font, float x, float y, float width, const std::string& text)
{
    SmartPtr<QZ2::Label> label(
        new QZ2::Label(QZ2::findFontResource(font, kTrophySection), x, y, width, 50.0f, QZ2::Label::AutoWidth));
    label->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Top));
    label->setAlignH(QZ2::Label::AlignCenter);
    label->setText(text);
    label->setAlpha(0);
    return label;
}

// Takes the node out of its parent's children, dropping the tree's reference.
void detach(QZ2::GameNode* node)
{
    if (!node || !node->parent)
        return;
    QZ2::GameNode::removeFromParent(node);
    node->release();
}

QZ2::HighScoreTable* highScoreTable()
{
    QZ2::HighScoreManager* manager = QZ2::HighScoreManager::instance;
    if (!manager)
        return nullptr;
    if (QZ2::HighScoreTable* table = manager->tables.find(kHighScoreTable))
        return table;
    SmartPtr<QZ2::HighScoreTable> fresh(new QZ2::HighScoreTable(true, QZ2::HighScoreTable::DEFAULT_MAX_ENTRIES));
    fresh->lastScore = -1;
    manager->tables.set(kHighScoreTable, fresh.get());
    return fresh.get();
}

// Lays a find's lines (its name, what it earned) under its picture, centred, `width`
// wide and at their own size on the screen whatever scale the picture is shown at;
// answers the height they take on the screen. With `apply` false only measures.
float layFoundLines(Sprite& artifact, float scale, float width, bool apply)
{
    float height = kFoundNameGap;
    for (QZ2::GameNode* node = artifact.firstChild; node; node = node->nextSibling) {
        auto* line = dynamic_cast<QZ2::Label*>(node);
        if (!line)
            continue;
        // The grade's star follows the line it stands before.
        QZ2::GameNode* next = line->nextSibling;
        auto* star = next && next->name == kFoundGradeName ? static_cast<Sprite*>(next) : nullptr;
        const float textWidth = line->measureText(QZ2::UTF8String(line->getText()), -1);
        const float spacing = line->getLineSpacing(); // none without a font
        // The lines the text wraps to at this width (a long name takes two, a name
        // with a word wider than the width three).
        line->setAreaWidth(width);
        line->layoutLines();
        const int lines = std::max(1, int(line->textBlock.lines.count));
        const float lineHeight = spacing > 0 ? float(lines) * spacing : line->getAreaHeight();
        if (apply) {
            // The star and the line side by side, centred together.
            const float beside = star ? star->getWidth() + kFoundStarGap : 0.0f;
            line->setAreaHeight(std::max(line->getAreaHeight(), lineHeight));
            line->setScaleX(1.0f / scale);
            line->setScaleY(1.0f / scale);
            line->setPosition(artifact.getWidth() / 2 + beside / 2 / scale, artifact.getHeight() + height / scale);
            if (star) {
                star->setScaleX(1.0f / scale);
                star->setScaleY(1.0f / scale);
                star->setPosition(artifact.getWidth() / 2 - (beside + std::min(textWidth, width)) / 2 / scale,
                                  artifact.getHeight() + (height + (lineHeight / float(lines) - star->getHeight()) / 2) / scale);
            }
        }
        height += lineHeight;
    }
    return height;
}

} // namespace

// ---- found artifacts ----------------------------------------------------------

void SceneGame::addFoundArtifact(int artifactNumber)
{
    std::string worldName;
    levelWorldName(worldName);
    std::string section;
    getWorldSection(section, world);
    char name[64];
    std::snprintf(name, sizeof name, "ARTIFACT_%s%d", worldName.c_str(), artifactNumber);
    SmartPtr<Sprite> artifact = newPicture(name, float(siteInt("ANIMATION_END_DEST_X")),
                                           float(siteInt("ANIMATION_END_DEST_Y")), section);
    artifact->setVisible(false);
    // Its name and what it earned under it: the day's finds read as a list.
    const auto addLine = [&](const char* font, float height, const std::string& text) {
        SmartPtr<QZ2::Label> line(new QZ2::Label(QZ2::findFontResource(font, kKavrinSection), 0.0f, 0.0f,
                                                 kFoundNameWidth, height, QZ2::Label::WordWrap));
        // Centred by its top anchor: a label shrinks to its text when drawn.
        line->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Top));
        line->setAlignH(QZ2::Label::AlignCenter);
        line->setText(text);
        QZ2::GameNode::addChild(line.get(), artifact.get());
    };
    char key[96];
    std::snprintf(key, sizeof key, "TEXT_ARTIFACT_%s_%02d", worldName.c_str(), artifactNumber);
    if (QZ2::BasicProperties* texts = QZ2::BasicProperties::instance; texts && texts->hasString(key))
        addLine("FONT_Artifacts", kFoundNameHeight, texts->getString(key));
    if (lastCrateAmount > 0) {
        // The same find pays differently by its grade: the star it had on the dig meter
        // stands before its price, so that one kind at three prices reads as three
        // grades, not as chance.
        addLine("Font_UI_2", kFoundValueHeight, "$" + std::to_string(lastCrateAmount));
        if (lastCrateGrade) {
            SmartPtr<Sprite> star = newPicture(std::string("METER_ARTIFACT_") + lastCrateGrade, 0.0f, 0.0f);
            star->name = kFoundGradeName;
            QZ2::GameNode::addChild(star.get(), artifact.get());
        }
    }
    layFoundLines(*artifact, SceneGame::kFoundArtifactScale, kFoundNameWidth, true);
    lastCrateAmount = 0;
    lastCrateGrade = nullptr;
    QZ2::GameNode::addChild(artifact.get(), this);
    foundArtifacts.pushBack(artifact);
    foundArtifactNumbers.push_back(artifactNumber);
    ++artifactsFoundToday;
}

// ---- time up and the whistle -------------------------------------------------------

bool SceneGame::isLucyIdleAtHome() { return lucy && lucy->activity == Lucy::ActivityNone && lucy->isAtHome(); }

bool SceneGame::allWorkersWaiting()
{
    for (KavrinWorker* worker : workers) {
        if (worker && (!worker->isInWaitArea() || worker->state == KavrinCharacter::StateWalking))
            return false;
    }
    return true;
}

void SceneGame::checkEndOfDay()
{
    if (hourglassButton)
        hourglassButton->setEnabled(false);
    if (state >= StateAllHolesFinished || !clock || !clock->isTimeUp())
        return;
    if (state == StatePlaying)
        setState(StateTimeUp);
    // At rest: the crew waiting, Lucy idle at home, no puff of the thief's still showing.
    const bool thiefGone = !gneaugood || gneaugood->isOffStage();
    if (state == StateAfterWhistle && allWorkersWaiting() && isLucyIdleAtHome() && thiefGone) {
        const bool hannahRests = hannah && hannah->isAtHome() && hannah->state == KavrinCharacter::StateIdle;
        setState(hannahRests ? StateFoundArtifacts : StateHannahClearsHands);
    }
}

void SceneGame::blowWhistle()
{
    removeWhistle();
    SmartPtr<Sprite>& whistle = whistleSprites[0];
    SmartPtr<Sprite>& steam = whistleSprites[1];
    SmartPtr<Sprite>& bubble = whistleSprites[2];
    SmartPtr<Sprite>& text = whistleSprites[3];
    whistle = newPicture("WHISTLE_ANIM", 4, 30);
    steam = newPicture("WHISTLE_STEAM_ANIM", 24, 0);
    steam->setVisible(false);
    bubble = newPicture("WHISTLE_STEAM_TEXT_BUBBLE", 36, 0);
    bubble->setVisible(false);
    const bool noTasks = isLucyIdleAtHome();
    text = newPicture(noTasks ? "END_GAME_TEXT_NOTASKS" : "END_GAME_TEXT", 0, 0);
    text->setVisible(false);
    for (Sprite* sprite : {whistle.get(), steam.get(), bubble.get()})
        QZ2::GameNode::addChild(sprite, this);
    QZ2::GameNode::addChild(text.get(), bubble.get());

    QZ2::ModifierContainer* root = getContainer();
    if (!root)
        return;
    auto* sequence = new QZ2::ModifierContainer(false, "Whistle");
    whistleAnimation = sequence;
    Modifier::addChild(sequence, root);
    Modifier* step = attach(new QZ2::ModifierFrame(kWhistleFrameMs, 0, 4, QZ2::ModifierFrame::Forward), sequence,
                            whistle.get());
    step = attach(new QZ2::ModifierSound("SOUND_WHISTLE", kKavrinSection, true), step);
    step = attach(new QZ2::ModifierFrame(kWhistleFrameMs, 4, 10, QZ2::ModifierFrame::Forward), step, whistle.get());
    step = attach(new QZ2::ModifierVisible(true), step, steam.get());
    step = attach(newDataFrameAnimation(1, kWhistleFrameMs, QZ2::ModifierFrame::Forward), step, steam.get());
    step = fade(400, 255, 0, whistle.get(), step);
    attach(new QZ2::ModifierVisible(false), step, steam.get());
    attach(new QZ2::ModifierVisible(true), step, bubble.get());
    attach(new QZ2::ModifierVisible(true), step, text.get());
    attach(newEndlessFrameAnimation(kBubbleFrameMs, QZ2::ModifierFrame::Switch), step, bubble.get());
    if (noTasks)
        step = delayed(siteInt("TIME_FINISH_UP_NOTASKS_STALL"), step);
    attach(new QZ2::ModifierMethod<SceneGame>(this, &SceneGame::onWhistleDone), step);
}

void SceneGame::onWhistleDone()
{
    if (state == StateTimeUp && dialogShade)
        dialogShade->setVisible(false);
    retire(whistleSprites[0]);
    KavrinHole* first = getHole(1, false);
    if (first && whistleSprites[2] && first->parent) {
        QZ2::GameNode::insertBefore(whistleSprites[2].get(), first);
        if (whistleSprites[3])
            QZ2::GameNode::addChild(whistleSprites[3].get(), whistleSprites[2].get());
    }
    // The bubble's loop runs on in the sequence's container until the bubble goes.
    if (state == StateTimeUp)
        setState(StateAfterWhistle);
}

void SceneGame::removeWhistle()
{
    for (SmartPtr<Sprite>& sprite : whistleSprites)
        retire(sprite);
    if (whistleAnimation)
        whistleAnimation->setRemoved(true);
    whistleAnimation = nullptr;
}

void SceneGame::sendHannahToBin()
{
    QZ2::Sprite* bin = findComponent("ITEM_BIN_COOKIE");
    if (bin && bin->isKindOf(kv::types::KavrinItem))
        static_cast<KavrinItem*>(bin)->sendHolderToBin();
}

// ---- every hole finished ----------------------------------------------------------

bool SceneGame::allHolesFinished()
{
    for (int n = 1; n <= 8; ++n) {
        const KavrinHole* hole = getHole(n, false);
        if (hole && hole->holeState != KavrinHole::Finished)
            return false;
    }
    return true;
}

void SceneGame::checkAllHolesFinished()
{
    // Celebrated once a day: a later finish (Lucy still collecting) scores nothing more.
    if (state >= StateAllHolesFinished || !allHolesFinished())
        return;
    removeWhistle();

    finishText = newPicture("FINISH_HOLE_TEXT", float(siteInt("FINISH_HOLES_TEXT_X")),
                            float(siteInt("FINISH_HOLES_TEXT_Y")));
    finishText->setAlpha(0);
    finishShimmer = newPicture("FINISH_HOLE_SHIMMER_1", float(siteInt("FINISH_HOLES_SHIMMER_OFFSET_X")),
                               float(siteInt("FINISH_HOLES_SHIMMER_OFFSET_Y")));
    finishShimmer->setAlpha(0);
    // Drawn above the whole scene; a scene outside a tree takes them as its last children.
    if (!parent || !QZ2::GameNode::insertAfter(finishText.get(), this))
        QZ2::GameNode::addChild(finishText.get(), this);
    QZ2::GameNode::insertBefore(finishShimmer.get(), finishText.get());
    // The camp dims under the banner, as it stays for the finds after it: the day's
    // work is done, and the banner reads as the moment's title over the camp, not as
    // a sign dropped on the holes and the crew. The pop-ups still rising, the day's
    // own among them, stay bright over the shade.
    finishShade = new Sprite(0.0f, 0.0f, kScreenWidth, kScreenHeight);
    finishShade->setColor(0x000000);
    finishShade->setSolidFill(true);
    finishShade->setAlpha(0);
    QZ2::GameNode* mark = artifactMarker ? artifactMarker.get() : findComponent("ARTIFACT_Z_ORDER_START");
    if (!mark || mark->obsolete || !mark->parent || !QZ2::GameNode::insertBefore(finishShade.get(), mark))
        QZ2::GameNode::insertBefore(finishShade.get(), finishShimmer.get());

    if (QZ2::ModifierContainer* root = getContainer()) {
        auto* show = new QZ2::ModifierContainer(true, "AllHolesFinished");
        Modifier::addChild(show, root);
        const int fadeMs = siteInt("TIME_ALL_HOLES_ANIM_FADE");
        const int stayMs = siteInt("TIME_ALL_HOLES_ANIM_VISIBLE_DELAY");
        fade(fadeMs, 255, 0, finishText.get(), delayed(stayMs, fade(fadeMs, 0, 255, finishText.get(), show)));
        Modifier* out = fade(fadeMs, 255, 0, finishShimmer.get(),
                             delayed(stayMs, fade(fadeMs, 0, 255, finishShimmer.get(), show)));
        attach(new QZ2::ModifierMethod<SceneGame>(this, &SceneGame::onAllHolesShown), delayed(kAllHolesEndWait, out));
        attach(new ModifierShimmer(siteInt("TIME_ALL_HOLES_ANIM_SHIMMER_FRAME_RATE"), finishShimmer.get()), show);
        fade(fadeMs, 0, kShadeAlpha, finishShade.get(), show);
    }

    // The pop-ups still rising step aside for the banner; the day's own starts clear of it.
    keepScorePopupsClear();
    addScore(FINISHED_ALL_HOLES, false, nullptr, -1);
    setState(StateAllHolesFinished);
    playSiteSound("SOUND_HOLES_ALL_FINISHED");
}

void SceneGame::onAllHolesShown()
{
    retire(finishText);
    retire(finishShimmer);
    retire(finishShade);
    setState(StateFoundArtifacts);
}

// ---- the artifacts of the day ---------------------------------------------------------

void SceneGame::showFoundArtifacts()
{
    removeWhistle();
    QZ2::ModifierContainer* root = getContainer();
    if (foundArtifacts.empty() || !root) {
        onFoundArtifactsShown();
        return;
    }
    const float firstX = float(siteInt("ANIMATION_END_INITIAL_X"));
    const float firstY = float(siteInt("ANIMATION_END_INITIAL_Y"));
    const float deltaX = float(siteInt("ANIMATION_END_DELTA_X"));
    const float deltaY = float(siteInt("ANIMATION_END_DELTA_Y"));
    const int flightMs = siteInt("ANIMATION_END_TIME");
    const int scrollMs = siteInt("TIME_ANIMATION_END_SCROLL");
    const float startScale = siteFloat("HOLE_ARTIFACT_SCALE");

    if (!dialogShade)
        dialogShade = new Sprite(0.0f, 0.0f, kScreenWidth, kScreenHeight);
    dialogShade->setSize(kScreenWidth, kScreenHeight);
    dialogShade->setColor(0x000000);
    dialogShade->setSolidFill(true);
    dialogShade->setAlpha(kShadeAlpha);
    dialogShade->setVisible(true);
    QZ2::GameNode::addChild(dialogShade.get(), this);
    // The finds stand on a board of their own over the dimmed camp, not among its
    // holes and figures. The board takes as many compartments as the day brought
    // finds (rows as even as they go, a short last row centred under the others),
    // centred where the full grid would stand, so a day of one find shows one filled
    // compartment, not a large empty board.
    const int count = int(foundArtifacts.size());
    const int perRow = std::max(1, int((kGridRight - firstX) / deltaX) + 1);
    int rowsShown = std::max(1, int((kScreenHeight - firstY) / deltaY));
    const int rowsNeeded = (count + perRow - 1) / perRow;
    SmartPtr<QZ2::Label> title;
    float titleWidth = 0.0f;
    if (const std::string words = localText("TEXT_FOUND_ARTIFACTS"); !words.empty()) {
        title = new QZ2::Label(QZ2::findFontResource("FONT_FOUND_TITLE", kKavrinSection), 0.0f, 0.0f,
                               kScreenWidth, kFoundTitleHeight, QZ2::Label::AutoWidth);
        title->name = kFoundBoardName;
        title->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Top));
        title->setAlignH(QZ2::Label::AlignCenter);
        title->setText(words);
        titleWidth = title->measureText(QZ2::UTF8String(words), -1);
    }
    // What a find's price follows, under the compartments.
    SmartPtr<QZ2::Label> caption;
    if (const std::string words = localText("TEXT_FOUND_PRICES"); !words.empty()) {
        caption = new QZ2::Label(QZ2::findFontResource("FONT_Artifacts", kKavrinSection), 0.0f, 0.0f,
                                 kScreenWidth - 2 * kFoundScreenEdge, kFoundCaptionHeight, QZ2::Label::AutoWidth);
        caption->name = kFoundBoardName;
        caption->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Top));
        caption->setAlignH(QZ2::Label::AlignCenter);
        caption->setText(words);
        titleWidth = std::max(titleWidth, caption->measureText(QZ2::UTF8String(words), -1));
    }
    const float captionHeight = caption ? kFoundCaptionHeight : 0.0f;
    // The largest find picture of the day and the lines under the finds, as the
    // compartments must hold them.
    float findWidth = 1.0f;
    float findHeight = 1.0f;
    for (const SmartPtr<Sprite>& artifact : foundArtifacts) {
        findWidth = std::max(findWidth, artifact->getWidth());
        findHeight = std::max(findHeight, artifact->getHeight());
    }
    const auto linesHeight = [&](float width) {
        float most = 0.0f;
        for (const SmartPtr<Sprite>& artifact : foundArtifacts)
            most = std::max(most, layFoundLines(*artifact, 1.0f, width, false));
        return most;
    };
    int rows = std::min(rowsNeeded, rowsShown);
    int columns = std::min(perRow, (count + rowsNeeded - 1) / rowsNeeded);
    // A narrow board's compartments widen to hold its title over them.
    float cellWidth = std::max(deltaX, (titleWidth + 2 * kFoundBoardMargin) / float(columns));
    float rowStep = deltaY;
    float findScale = SceneGame::kFoundArtifactScale;
    float lineWidth = kFoundNameWidth;
    float trayPad = kFoundTrayPad;
    if (rowsNeeded > rowsShown) {
        // More rows than the grid shows: rather than scroll the first finds away, the
        // compartments shrink so that every row stays in view, in the column count
        // that shows the finds largest (then the least squeezed rows, then the fewest
        // columns).
        const float widest = kScreenWidth - 2 * (kFoundScreenEdge + kFoundBoardRim + kFoundBoardMargin);
        const float tallest =
            kScreenHeight - firstY - kFoundScreenEdge - kFoundBoardRim - kFoundBoardMargin - captionHeight;
        float best = 0.0f;
        for (int c = 1; c <= count && float(c) * kFoundMinCellWidth <= widest; ++c) {
            const int r = (count + c - 1) / c;
            const float width = std::min(std::max(deltaX, (titleWidth + 2 * kFoundBoardMargin) / float(c)), widest / float(c));
            const float height = std::min(deltaY, tallest / float(r));
            const float inner = width - kFoundTrayGap;
            const float text = std::min(kFoundNameWidth, inner);
            const float scale =
                std::min({SceneGame::kFoundArtifactScale, (inner - 2 * kFoundTightPad) / findWidth,
                          (height - kFoundTrayGap - 2 * kFoundTightPad - linesHeight(text)) / findHeight});
            const bool better = scale > best + 0.01f || (scale > best - 0.01f && height > rowStep + 0.5f);
            if (scale >= kFoundMinScale && better) {
                best = scale;
                columns = std::min(c, count);
                rows = r;
                cellWidth = width;
                rowStep = height;
                findScale = scale;
                lineWidth = text;
            }
        }
        if (best > 0.0f) {
            rowsShown = rows;
            trayPad = kFoundTightPad;
        }
    }
    for (const SmartPtr<Sprite>& artifact : foundArtifacts)
        layFoundLines(*artifact, findScale, lineWidth, true);
    foundArtifactScale = findScale;
    const float gridWidth = float(columns) * cellWidth;
    const float gridX = firstX + float(perRow) * deltaX / 2 - gridWidth / 2;
    const float gridY = firstY + float(rowsShown - rows) * rowStep / 2;
    // Where the k-th find's compartment starts; a short last row is centred.
    const auto cellX = [&](int k) {
        const int inRow = std::min(columns, count - k / columns * columns);
        return gridX + (gridWidth - float(inRow) * cellWidth) / 2 + float(k % columns) * cellWidth;
    };
    std::vector<SmartPtr<Sprite>> board;
    const auto addPart = [&](const char* name, float x, float y, float width, float height, int colour) {
        SmartPtr<Sprite> part(new Sprite(x, y, width, height));
        part->name = name;
        part->setColor(colour);
        part->setSolidFill(true);
        part->setAlpha(kFoundBoardAlpha);
        QZ2::GameNode::addChild(part.get(), this);
        board.push_back(part);
    };
    const float boardX = gridX - kFoundBoardMargin;
    const float boardY = gridY - kFoundBoardMargin - kFoundTitleHeight;
    const float boardWidth = gridWidth + 2 * kFoundBoardMargin;
    const float boardHeight = float(rows) * rowStep + 2 * kFoundBoardMargin + kFoundTitleHeight + captionHeight;
    addPart(kFoundBoardName, boardX - kFoundBoardRim, boardY - kFoundBoardRim, boardWidth + 2 * kFoundBoardRim,
            boardHeight + 2 * kFoundBoardRim, kFoundBoardRimColour);
    addPart(kFoundBoardName, boardX, boardY, boardWidth, boardHeight, kFoundBoardColour);
    // A compartment for each find: its shadow and its velvet. A longer day's later
    // rows wait hidden in the board's last row until the rows above scroll up, and
    // scroll on with their finds, so no compartment ever stands empty at the end.
    std::vector<std::array<Sprite*, 2>> trays;
    for (int k = 0; k < count; ++k) {
        const float x = cellX(k) + kFoundTrayGap / 2;
        const float y = gridY + float(std::min(k / columns, rows - 1)) * rowStep + kFoundTrayGap / 2;
        const float width = cellWidth - kFoundTrayGap;
        const float height = rowStep - kFoundTrayGap;
        addPart(kFoundTrayName, x, y, width, height, kFoundTrayShadowColour);
        addPart(kFoundTrayName, x + kFoundTrayShadow, y + kFoundTrayShadow, width - kFoundTrayShadow,
                height - kFoundTrayShadow, kFoundTrayColour);
        trays.push_back({board[board.size() - 2].get(), board.back().get()});
        for (Sprite* part : trays.back())
            part->setVisible(k / columns < rows);
    }
    if (title) {
        title->setPosition(boardX + boardWidth / 2, boardY + kFoundBoardMargin / 2);
        QZ2::GameNode::addChild(title.get(), this);
    }
    if (caption) {
        caption->setPosition(boardX + boardWidth / 2, gridY + float(rows) * rowStep + kFoundBoardMargin / 2);
        QZ2::GameNode::addChild(caption.get(), this);
    }

    auto* show = new QZ2::ModifierContainer(true, "FoundArtifacts");
    Modifier::addChild(show, root);
    Modifier* step = show;
    int column = 0;
    int placed = 0; // the compartment the next find lands in
    std::vector<int> traysRisen(size_t(count), 0); // rows each compartment has scrolled up
    float cy = gridY;
    const float bottom = gridY + float(rows) * rowStep;
    // Where each placed artifact ends, as the scrolls move it.
    QZ2::QZVector<float> placedX;
    QZ2::QZVector<float> placedY;
    for (int i = 0; i < foundArtifacts.size(); ++i) {
        if (cy + rowStep > bottom) {
            Modifier* lastMove = nullptr;
            for (int j = 0; j < i; ++j) {
                if (placedY[j] < gridY)
                    continue;
                lastMove = move(scrollMs, placedX[j], placedY[j], placedX[j], placedY[j] - rowStep,
                                foundArtifacts[j].get(), step);
                int& risen = traysRisen[size_t(j)];
                for (Sprite* part : trays[size_t(j)])
                    move(scrollMs, part->getX(), part->getY() - float(risen) * rowStep, part->getX(),
                         part->getY() - float(risen + 1) * rowStep, part, step);
                ++risen;
                placedY[j] -= rowStep;
            }
            if (lastMove)
                step = attach(new QZ2::ModifierMethod<SceneGame>(this, &SceneGame::hideRisenArtifacts), lastMove);
            // The new row's compartments show in the row the scroll freed.
            for (int k = i; k < std::min(count, i + columns); ++k)
                for (Sprite* part : trays[size_t(k)])
                    attach(new QZ2::ModifierVisible(true), step, part);
            cy -= rowStep;
        }
        Sprite* artifact = foundArtifacts[i].get();
        const float fromX = artifact->getX();
        const float fromY = artifact->getY();
        // Standing in the middle of its compartment, its lines under it.
        const float toX = cellX(placed) + (cellWidth - artifact->getWidth() * findScale) / 2;
        const float toY = cy + kFoundTrayGap / 2 + trayPad;
        artifact->setVisible(true);
        artifact->setY(kParkedY);
        QZ2::GameNode::addChild(artifact, this);
        attach(new QZ2::ModifierSound("SOUND_LEVEL_DONE_SHOW_ARTIFACTS", kKavrinSection, true), step);
        Modifier* flight = move(flightMs, fromX, fromY, toX, toY, artifact, step);
        attach(new QZ2::ModifierScale(flightMs, startScale, findScale, false), step, artifact);
        // Its lines (and the grade's star) shrink with it in flight, too small to read:
        // they show once it lands.
        for (QZ2::GameNode* line = artifact->firstChild; line; line = line->nextSibling)
            if (auto* caption = dynamic_cast<Sprite*>(line)) {
                caption->setAlpha(0);
                fade(kFoundLinesFadeMs, 0, 255, caption, flight);
            }
        placedX.pushBack(toX);
        placedY.pushBack(toY);
        step = flight;
        ++placed;
        if (++column == columns) {
            column = 0;
            cy += rowStep;
        }
    }
    Modifier* out = nullptr;
    Modifier* shown = delayed(siteInt("ANIMATION_END_DELAY"), step);
    for (const SmartPtr<Sprite>& part : board)
        fade(flightMs, kFoundBoardAlpha, 0, part.get(), shown);
    for (const SmartPtr<QZ2::Label>& words : {title, caption})
        if (words)
            fade(flightMs, 255, 0, words.get(), shown);
    for (const SmartPtr<Sprite>& artifact : foundArtifacts) {
        out = fade(flightMs, 255, 0, artifact.get(), shown);
        for (QZ2::GameNode* line = artifact->firstChild; line; line = line->nextSibling)
            if (auto* caption = dynamic_cast<Sprite*>(line))
                fade(flightMs, 255, 0, caption, shown);
    }
    attach(new QZ2::ModifierMethod<SceneGame>(this, &SceneGame::onFoundArtifactsShown), out);
}

void SceneGame::hideRisenArtifacts()
{
    const float firstY = float(siteInt("ANIMATION_END_INITIAL_Y"));
    for (const SmartPtr<Sprite>& artifact : foundArtifacts) {
        if (artifact->visible && artifact->getY() < firstY)
            artifact->setVisible(false);
    }
    for (QZ2::GameNode* node = firstChild; node; node = node->nextSibling)
        if (node->name == kFoundTrayName && node->visible && static_cast<Sprite*>(node)->getY() < firstY)
            node->setVisible(false);
}

void SceneGame::onFoundArtifactsShown()
{
    for (SmartPtr<Sprite>& artifact : foundArtifacts) {
        detach(artifact.get());
        artifact->setObsolete(true);
    }
    foundArtifacts.clear();
    for (const char* name : {kFoundBoardName, kFoundTrayName})
        while (QZ2::GameNode* part = findChild(name, false)) {
            part->setObsolete(true);
            detach(part);
        }
    if (dialogShade) {
        dialogShade->setVisible(false);
        detach(dialogShade.get());
    }
    setState(StateMiniGame);
}

// ---- win or lose ------------------------------------------------------------------

void SceneGame::playWinLoseAnimation()
{
    const bool won = dayWon();
    QZ2::ModifierContainer* root = getContainer();
    QZ2::ModifierContainer* show = root ? new QZ2::ModifierContainer(true, "WinLose") : nullptr;
    if (show)
        Modifier::addChild(show, root);
    playSiteSound(won ? "SOUND_LEVEL_TEAM_WINS" : "SOUND_LEVEL_TEAM_LOSES");
    for (KavrinWorker* worker : workers)
        if (worker)
            worker->playWinLoseAnimation(show, won);
    // She may still hold things (back from a hole that no longer wanted them, or out
    // when every hole was finished): the result shows her with empty hands, not with
    // icons stuck at a corner of the hop, which has no place for them.
    if (hannah && hannah->getCarriedItemCount() > 0)
        hannah->dropAllItems();
    for (ClickObject* figure : {static_cast<ClickObject*>(lucy), static_cast<ClickObject*>(hannah),
                                static_cast<ClickObject*>(cook)})
        if (figure)
            figure->playWinLoseAnimation(show, won);

    retire(resultBling);
    const char* blingName = dayWonAsExpert() ? "BLING_WON_EXPERT" : won ? "BLING_WON_GAME" : "BLING_LOST_GAME";
    resultBling = newPicture(blingName, kScreenWidth / 2, kScreenHeight / 2, kDayResultSection);
    resultBling->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Center));
    QZ2::GameNode::addChild(resultBling.get(), this);
    if (!show)
        return;

    Modifier* step = nullptr;
    if (won) {
        step = attach(newDataFrameAnimation(1, siteInt("TIME_WIN_ANIMATION_FRAMERATE"), QZ2::ModifierFrame::Forward),
                      show, resultBling.get());
        step = delayed(siteInt("TIME_WIN_ANIMATION_PAUSE"), step);
    } else {
        const int total = siteInt("TIME_LOSE_ANIMATION");
        resultBling->setAlpha(0);
        step = delayed(total - total / 2, fade(total / 2, 0, 255, resultBling.get(), show));
    }
    step = attach(new QZ2::ModifierMethod<SceneGame>(this, &SceneGame::endWinLoseAnimations), step);
    if (!won)
        step = fade(siteInt("TIME_WINLOSE_ANIMATION_PAUSE_AT_END"), 255, 0, resultBling.get(), step);
    attach(new QZ2::ModifierMethod<SceneGame>(this, &SceneGame::onWinLoseShown), step);
}

void SceneGame::endWinLoseAnimations()
{
    for (KavrinWorker* worker : workers)
        if (worker)
            worker->endWinLoseAnimation();
    for (ClickObject* figure : {static_cast<ClickObject*>(lucy), static_cast<ClickObject*>(hannah),
                                static_cast<ClickObject*>(cook)})
        if (figure)
            figure->endWinLoseAnimation();
}

void SceneGame::onWinLoseShown()
{
    // Its picture is let go with the day's end dialog, before the purge takes the sprite.
    if (resultBling)
        resultBling->setImage(nullptr);
    retire(resultBling);
    const int trophy = checkNewTrophy();
    if (trophy > 0) {
        newTrophy = trophy;
        setState(StateNewTrophy);
    } else {
        setState(StateDayEndDialog);
    }
}

// ---- the trophy --------------------------------------------------------------------

int SceneGame::checkNewTrophy()
{
    if (artifactsAtDayStart == -1 || state <= StateAfterWhistle || !goalReached(funds, goal))
        return 0;
    const KavrinPlayer* player = KavrinPlayer::current();
    if (!player)
        return 0;
    const int now = trophiesEarned(player->totalArtifacts());
    if (now != trophiesEarned(artifactsAtDayStart))
        return now;
    // The final trophy shows in the level only once the trophy room has presented it,
    // and never in place of an artifact trophy the day has newly earned.
    if (world == kLastWorld && day == kLastDay)
        return player->sawFinalTrophy ? kFinalTrophy : 0;
    return 0;
}

void SceneGame::showTrophy()
{
    const int n = newTrophy;
    queueSectionAndWait(kTrophySection);
    char name[32];
    std::snprintf(name, sizeof name, "TROPHY_GAME_%d", n);
    SmartPtr<Sprite>& trophy = trophySprites[0];
    for (SmartPtr<Sprite>& sprite : trophySprites)
        retire(sprite);
    // The camp dims behind the trophy: the day's end stops for it.
    SmartPtr<Sprite>& shade = trophySprites[kTrophyShade];
    shade = new Sprite(0.0f, 0.0f, kScreenWidth, kScreenHeight);
    shade->setColor(0x000000);
    shade->setSolidFill(true);
    shade->setAlpha(0);
    QZ2::GameNode::addChild(shade.get(), this);
    trophy = newPicture(name, 400, 200, kTrophySection);
    trophy->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Center));
    trophy->setAlpha(0);
    QZ2::GameNode::addChild(trophy.get(), this);
    playGameSound("SOUND_TROPHY_APPEARS", kTrophySection);

    const float endY = float(int(siteFloat("TROPHY_END_Y")));
    const float h = trophy->getHeight();
    // The caption stands right under the trophy, read with the count on its plate.
    const float textY = h / 2 + endY + kTrophyCaptionGap + 50;
    if (n != kFinalTrophy) {
        SmartPtr<QZ2::Label> count =
            newTrophyLabel("FONT_TROPHY_NUM", 400, h * 0.5f + endY - 35 + 50, 150, std::to_string(trophyThreshold(n)));
        trophySprites[1] = count.get();
        trophySprites[3] = newTrophyLabel("FONT_TROPHY_TEXT", 400, -35, 150, localText("TEXT_TROPHY_EARNED")).get();
    }
    trophySprites[2] = newTrophyLabel("FONT_TROPHY_CAPTION", 400, textY, 300,
                                      localText(n == kFinalTrophy ? "TEXT_TROPHY_WON" : "TEXT_TROPHY_ARTIFACTS"))
                           .get();
    for (int k = 3; k >= 1; --k)
        if (trophySprites[k])
            QZ2::GameNode::insertAfter(trophySprites[k].get(), trophy.get());
    // The caption reads on a panel of the finds board's wood and rim, not bare over
    // the dimmed camp; the panel travels and fades with it.
    if (auto* words = dynamic_cast<QZ2::Label*>(trophySprites[2].get())) {
        const float textWidth = words->measureText(QZ2::UTF8String(words->getText()), -1);
        const float spacing = words->getLineSpacing();
        const float width = std::max(textWidth, 1.0f) + 2 * kTrophyPanelPadX;
        const float height = (spacing > 0 ? spacing : words->getAreaHeight()) + 2 * kTrophyPanelPadY;
        const float top = words->getY() - kTrophyPanelPadY;
        const auto part = [&](int slot, float grow, int colour) {
            SmartPtr<Sprite>& sprite = trophySprites[slot];
            sprite = new Sprite(400 - width / 2 - grow, top - grow, width + 2 * grow, height + 2 * grow);
            sprite->name = kTrophyPanelName;
            sprite->setColor(colour);
            sprite->setSolidFill(true);
            sprite->setAlpha(0);
            QZ2::GameNode::insertBefore(sprite.get(), words);
        };
        part(kTrophyPanelRim, kFoundBoardRim, kFoundBoardRimColour);
        part(kTrophyPanel, 0.0f, kFoundBoardColour);
    }
    // The ribbon lies under the earned words and travels with them.
    if (trophySprites[3]) {
        SmartPtr<Sprite>& banner = trophySprites[kTrophyBanner];
        banner = newPicture("TROPHY_BANNER", 400, -35 + kBannerAboveWords, kTrophySection);
        banner->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::Top));
        banner->setAlpha(0);
        QZ2::GameNode::insertBefore(banner.get(), trophySprites[3].get());
    }

    QZ2::ModifierContainer* root = getContainer();
    if (!root)
        return;
    const int up = siteInt("TIME_TROPHY_FADE_UP");
    const int down = siteInt("TIME_TROPHY_FADE_DOWN");
    const float ix = siteFloat("TROPHY_INITIAL_X");
    const float iy = siteFloat("TROPHY_INITIAL_Y");
    const float mx = siteFloat("TROPHY_INTERMEDIATE_X");
    const float my = siteFloat("TROPHY_INTERMEDIATE_Y");
    const float ex = siteFloat("TROPHY_END_X");
    const float ey = siteFloat("TROPHY_END_Y");
    const int rise = up * 3 / 4;

    auto* show = new QZ2::ModifierContainer(true, "Trophy");
    Modifier::addChild(show, root);
    Modifier* arrived = move(up - rise, mx, my, ex, ey, trophy.get(), move(rise, ix, iy, mx, my, trophy.get(), show));
    attach(new QZ2::ModifierMethod<SceneGame>(this, &SceneGame::startGodRays), arrived);
    fade(up, 0, 255, trophy.get(), show);
    attach(new QZ2::ModifierScale(up, 0.25f, 1.0f, false), show, trophy.get());

    Modifier* labels = delayed(rise, show);
    if (Sprite* count = trophySprites[1].get()) {
        move(up, count->getX(), count->getY(), count->getX(), count->getY() - 50, count, labels);
        fade(up, 0, 255, count, labels);
    }
    for (const int k : {2, kTrophyPanelRim, kTrophyPanel})
        if (Sprite* text = trophySprites[k].get()) {
            move(up, text->getX(), text->getY() + 40, text->getX(), text->getY() - 50, text, labels);
            fade(up, 0, 255, text, labels);
        }
    // The ribbon comes to rest with its foot on the trophy's top, so a tall trophy
    // is not cut off under it; the words keep their place on the ribbon.
    const float ribbonH = trophySprites[kTrophyBanner] ? trophySprites[kTrophyBanner]->getHeight() : 0.0f;
    const float ribbonY = ey - trophy->getHeight() / 2 - ribbonH;
    if (Sprite* earned = trophySprites[3].get()) {
        move(up, earned->getX(), -35, earned->getX(), ribbonY - kBannerAboveWords, earned, labels);
        fade(up, 0, 255, earned, labels);
    }
    if (Sprite* banner = trophySprites[kTrophyBanner].get()) {
        move(up, banner->getX(), banner->getY(), banner->getX(), ribbonY, banner, labels);
        fade(up, 0, 255, banner, labels);
    }
    fade(up, 0, kShadeAlpha, shade.get(), show);
    Modifier* step = delayed(siteInt("TIME_TROPHY_VISIBLE_DELAY"), delayed(up, labels));
    step = attach(new QZ2::ModifierMethod<SceneGame>(this, &SceneGame::removeGodRays), step);
    for (const SmartPtr<Sprite>& sprite : trophySprites)
        if (sprite)
            fade(down, sprite == shade ? kShadeAlpha : 255, 0, sprite.get(), step);
    attach(new QZ2::ModifierMethod<SceneGame>(this, &SceneGame::onTrophiesShown), delayed(down + 5, step));
}

void SceneGame::startGodRays()
{
    removeGodRays();
    QZ2::ModifierContainer* root = getContainer();
    if (!root || !trophySprites[0])
        return;
    godRays = new ModifierGodRays(siteInt("TIME_TROPHIES_ANIM_SHIMMER_FRAME_RATE"), trophySprites[0].get());
    Modifier::addChild(godRays.get(), root);
}

void SceneGame::removeGodRays()
{
    if (godRays)
        godRays->setRemoved(true);
    godRays = nullptr;
}

void SceneGame::onTrophiesShown()
{
    for (SmartPtr<Sprite>& sprite : trophySprites)
        retire(sprite);
    setState(StateDayEndDialog);
}

// ---- the day's result ------------------------------------------------------------------

void SceneGame::recordDayResult()
{
    KavrinPlayer* player = KavrinPlayer::current();
    if (!dayWon() || !player)
        return;
    const int old = player->level(world, day).total;
    player->storeDayResult(world, day, funds, expertMark, artifactsFoundToday);
    if (old < funds)
        addHighScoreEntry();

    int nextWorld = world;
    int nextDay = day + 1;
    if (nextDay > daysInWorld(world)) {
        ++nextWorld;
        nextDay = 1;
    }
    if (nextWorld <= kLastWorld) {
        if (KavrinPlayer::LevelRecord* next = player->findLevel(nextWorld, nextDay)) {
            const bool unplayed = next->total <= 0;
            if (next->total < 0)
                next->total = 0;
            if (unplayed)
                next->expert = KavrinPlayer::kExpertWhenUnlocked;
            if (next->artifacts < 0)
                next->artifacts = 0;
        }
    }
    if (QZ2::PlayerManager* players = QZ2::PlayerManager::instance)
        players->savePlayers();
    // The day's row is kept with the day's result: a crash or a killed window
    // before the clean exit must not lose it.
    if (QZ2::HighScoreManager* scores = QZ2::HighScoreManager::instance)
        scores->save();
}

void SceneGame::addHighScoreEntry()
{
    const KavrinPlayer* player = KavrinPlayer::current();
    QZ2::HighScoreTable* table = highScoreTable();
    if (!player || !table)
        return;
    int reachedWorld = -1;
    int reachedDay = -1;
    player->lastReachedDay(reachedWorld, reachedDay);
    char countryKey[32];
    std::snprintf(countryKey, sizeof countryKey, "TEXT_COUNTRY%d", reachedWorld);
    // Both parts are data: the day goes through the checked formatter, the join is ours.
    const std::string text = truncateUtf8(
        localText(countryKey) + " " + formatConstant("TEXT_DAY_2", reachedDay, kScoreTextBytes), kScoreTextBytes);
    if (dayScoreRow)
        table->entries.removeValue(dayScoreRow);
    dayScoreRow = new KavrinScoreEntry(player->totalEarned(), text);
    table->insert(dayScoreRow);
}
