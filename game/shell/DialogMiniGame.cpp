/*
 * Runs a game of turning up matching cards in a dialog. show() lays and deals the table, onShown
 * starts the preview or play, and from there clicks and animation chains drive one step machine: a
 * chain ends its stages with a call to advance(), which reads mode and step to decide what the
 * stage's end means. A chain and the step set beside it therefore belong together. The cards'
 * faces live in the current player's grid, and a card is taken as removed once its sprite is
 * invisible. finish() hands back to the level.
 */
#include "game/shell/DialogMiniGame.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "framework/core/ObjectFactory.h"
#include "framework/core/Rand.h"
#include "framework/platform/Message.h"
#include "framework/render/Font.h"
#include "framework/render/Image.h"
#include "framework/render/ImageFrame.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceObject.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/ModifierSound.h"
#include "framework/scenes/Scene.h"
#include "game/common/DataTextFormat.h"
#include "game/common/GameResources.h"
#include "game/common/GameSound.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/WorldTables.h"
#include "game/level/SceneGame.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogMiniGame", &QZ2::createFromNode<DialogMiniGame>);

constexpr int kMusicFadeMs = 200;
constexpr int kShownDelayMs = 100;
// A turned card rises: its turn animation stands this far up and left of the slot.
constexpr float kLiftX = 6.0f;
constexpr float kLiftY = 26.0f;
constexpr float kMessageWidth = 250.0f;
constexpr float kMessageHeight = 50.0f;
// The end message stands this far above the board's middle, won or lost: under its
// board a pop-up has a lane of its full rise, and a few px to spare, above the
// misses line.
constexpr float kEndMessageRise = 35.0f;
// The board reaches this far past the end message's longest line, both sides together.
constexpr float kPlateMargin = 56.0f;
// Score pop-ups stay this far off the board all round.
constexpr float kPopupBoardMargin = 8.0f;
// ... and this far inside the game's frame (its painted border).
constexpr float kPopupFrameInset = 12.0f;
// ... and this far inside the baize's edge: its wooden rim (10 px) is a frame of its
// own, and words pressed against it read as cut off.
constexpr float kPopupBaizeInset = 14.0f;
// The board reaches this far over and under its words, the tally's line included.
constexpr float kPlateMarginY = 18.0f;
// Between the message and the tally under it.
constexpr float kTallyGap = 4.0f;
constexpr const char* kTallyFont = "FONT_TEXT_LIGHT";
constexpr int kWorldFaces = 10;
// The ten numbered generic faces and the world's own one.
constexpr int kGenericFaces = 11;
constexpr int kShuffleRounds = 3;

// The world's own generic face (50 + world) shows, from the second world on, the
// pictogram of one of the first camp faces on the world's disc: that face, or -1.
int worldDiscTwin(int world) { return world >= 2 && world <= 7 ? world - 2 : -1; }

DialogMiniGame* gameOf(void* object) { return static_cast<DialogMiniGame*>(object); }

void advanceCallback(void* object, void*) { gameOf(object)->advance(); }

QZ2::Image* imageOf(const std::string& name, const std::string& section)
{
    // An empty name, which faceImageName gives for a code without a picture, yields null instead
    // of a request to the manager.
    return QZ2::ResourceManager::instance && !name.empty() ? QZ2::ResourceManager::instance->getImage(name, section)
                                                           : nullptr;
}

QZ2::Font* fontOf(const std::string& name, const std::string& section)
{
    QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
    QZ2::ResourceObject* resource = resources ? resources->getResource(name, section) : nullptr;
    QZ2::BaseObject* data = resource ? resource->getData() : nullptr;
    return data && data->isKindOf(QZ2::types::Font) ? static_cast<QZ2::Font*>(data) : nullptr;
}

int randomBelow(int n)
{
    // Without a generator it answers 0; the shuffles then swap with the first place and still keep
    // the deck's cards intact.
    return QZ2::Random::instance ? QZ2::Random::instance->nextInt(0, n) : 0;
}

// Hangs a modifier under another, to run when its turn in the chain comes, and answers it so that
// calls can be strung together. Takes over the modifier: on failure it is released and null comes
// back, which makes the following links drop theirs as well.
QZ2::Modifier* chain(QZ2::Modifier* modifier, QZ2::Modifier* after)
{
    if (!after || !QZ2::Modifier::addChild(modifier, after)) {
        // Nothing to hang it on: it never runs.
        QZ2::SmartPtr<QZ2::Modifier> drop(modifier);
        return nullptr;
    }
    return modifier;
}

QZ2::Modifier* withClient(QZ2::Modifier* modifier, QZ2::GameNode* client)
{
    modifier->setClient(client);
    return modifier;
}


} // namespace

DialogMiniGame::DialogMiniGame(const QZ2::PropertyNode* node) : DialogKavrin(node) { playSounds = false; }

DialogMiniGame::~DialogMiniGame()
{
    // The chains hang in the scene's tree, outside this dialog, and call back into it, so they
    // must be taken out before it goes.
    stopAnimations();
    dropEndMessage();
    releaseCards();
    cursorCounter.setActive(false);
}

SceneGame* DialogMiniGame::level()
{
    QZ2::Scene* scene = owningScene();
    return scene && scene->isKindOf(kv::types::SceneGame) ? static_cast<SceneGame*>(scene) : nullptr;
}

// --- opening -------------------------------------------------------------------------

bool DialogMiniGame::show()
{
    const bool shown = DialogKavrin::show();
    fadeIn();
    playGameSound("SOUND_UI_PAUSE", "scenegame");
    fadeMusicStream(0.0f, kMusicFadeMs);
    auto* wait = new QZ2::ModifierDelay(kShownDelayMs);
    QZ2::GameNode::queueModifier(this, wait);
    QZ2::GameNode::queueModifier(
        this, new QZ2::ModifierFunction(this, [](void* object, void*) { gameOf(object)->onShown(); }));

    // The same dialog can be shown again, so what the last game left is cleared before the new
    // deal.
    stopAnimations();
    dropEndMessage();
    picks = {-1, -1};
    shownPicks = 0;
    finishedTurns = 0;
    animating = false;
    step = 0;
    QZ2::Sprite* misses = findComponent("MISSES");
    missesLabel = misses && misses->isKindOf(QZ2::types::Label) ? static_cast<QZ2::Label*>(misses) : nullptr;
    SceneGame* scene = level();
    triesLeft = scene ? scene->minigameNumTries : triesLeft;
    updateMissesLabel();
    layoutCards();
    keepBoardClearOfHud();
    // Preview refuses clicks (takesClicks wants Playing), so nothing can be picked before onShown
    // decides how to go on.
    mode = Preview;
    cursorCounter.setActive(false);
    cursorCounter.kind = kHandCursor;
    return shown;
}

void DialogMiniGame::onShown()
{
    // No cell has a face when there is no current player or the world number is invalid, since
    // faceAt then answers -1 throughout. allCardsRemoved would be true at 0 of 0, so this is
    // caught before play.
    if (dealtCards() == 0) {
        // Nothing was dealt: the game is over before it began, without a score.
        mode = Over;
        finish();
        return;
    }
    // A preview time of 0 means no preview: the cards stay face down and play begins.
    SceneGame* scene = level();
    if (scene && scene->minigamePreviewTime != 0)
        startPreview();
    else
        mode = Playing;
}

void DialogMiniGame::updateMissesLabel()
{
    if (missesLabel)
        missesLabel->setText(formatConstant("TEXT_MINIGAME_MISSES", triesLeft));
}

void DialogMiniGame::cardBackName(bool animated, std::string& name, std::string& section) const
{
    minigameCardBackName(world, animated, name, section);
}

void DialogMiniGame::faceImageName(int faceWorld, int face, std::string& name, std::string& section)
{
    name.clear();
    section.clear();
    // Codes 100 to 109 are the world's own faces and give suffixes 1 to 10 (103 gives _FACE_4); 0
    // to 57 are generic and give 1 to 58, so world 3's own code 53 gives _FACE_54. A code outside
    // both, such as -1 for an empty cell, leaves both strings empty.
    if (face >= 100 && face < 100 + kWorldFaces) {
        std::string upper;
        getWorldName(faceWorld, upper);
        if (upper.empty())
            return;
        name = "MINIGAME_" + upper + "_FACE_" + std::to_string(face - 99);
        section = "minigame_" + worldLowerName(faceWorld);
    } else if (face >= 0 && face < 58) {
        name = "MINIGAME_GENERIC_FACE_" + std::to_string(face + 1);
        section = "minigame";
    }
}

// --- the table ---------------------------------------------------------------------------

void DialogMiniGame::releaseCards()
{
    for (int r = 0; r < kMaxRows; ++r) {
        for (int c = 0; c < kMaxColumns; ++c) {
            for (QZ2::SmartPtr<QZ2::Sprite>* held : {&cardSprites[r][c], &faceSprites[r][c]}) {
                // The tree holds these sprites too, so letting go of the reference is not enough:
                // the mark has them taken out.
                if (*held)
                    (*held)->setObsolete(true);
                *held = nullptr;
            }
        }
    }
}

void DialogMiniGame::layoutCards()
{
    releaseCards();
    world = currentWorld;
    std::string upper;
    getWorldName(world, upper);
    // The sprites and the player's grid hold at most 8 x 5 cards, and a table has one.
    numCardsX = std::clamp(gameConstant("MINIGAME_" + upper + "_NUM_CARDS_X"), 1, kMaxColumns);
    numCardsY = std::clamp(gameConstant("MINIGAME_" + upper + "_NUM_CARDS_Y"), 1, kMaxRows);
    cardWidth = gameConstant("MINIGAME_CARD_WIDTH");
    cardHeight = gameConstant("MINIGAME_CARD_HEIGHT");
    cardDeltaX = gameConstant("MINIGAME_CARD_DELTA_X");
    cardDeltaY = gameConstant("MINIGAME_CARD_DELTA_Y");
    std::string backName;
    std::string backSection;
    cardBackName(false, backName, backSection);
    QZ2::Image* back = imageOf(backName, backSection);
    for (int r = 0; r < numCardsY; ++r) {
        for (int c = 0; c < numCardsX; ++c) {
            auto* sprite = new QZ2::Sprite(0.0f, 0.0f, back);
            cardSprites[r][c] = sprite;
            float x = 0.0f;
            float y = 0.0f;
            slotOf(r * numCardsX + c, x, y);
            sprite->setPosition(x, y);
            addComponent(sprite, true);
            sprite->setVisible(true);
        }
    }
    // After the sprites exist, since dealing hides the cards of empty cells.
    dealCards();
}

// Centred on the screen, a board as tall as four rows of cards reaches up to the
// HUD's lowest words: it goes down, as far as the screen lets it, until it clears them.
void DialogMiniGame::keepBoardClearOfHud()
{
    SceneGame* scene = level();
    QZ2::GameNode* board = frameImage && componentContainer ? componentContainer : this;
    if (!scene || !board->parent)
        return;
    const auto top = board->parent->localToGlobal(board->getX(), board->getY());
    const float width = frameWidth();
    const float height = frameHeight();
    float down = 0.0f;
    for (const QZ2::RectF& sign : scene->hudSignBoxes())
        if (sign.x < top.x + width && top.x < sign.x + sign.width && sign.y < top.y + height &&
            top.y < sign.y + sign.height)
            down = std::max(down, sign.y + sign.height - top.y);
    // The move stops at the screen's foot: with 40 left below the board, a sign reaching 50 into
    // it moves it 40, and with no room it stays.
    down = std::min(down, std::max(0.0f, kScreenHeight - (top.y + height)));
    if (down > 0.0f)
        board->setY(board->getY() + down);
}

// Turns a cell number into the card's corner, row by row, centred in the frame and 10 lower than
// the middle. With 8 columns of 60 and gaps of 10 in a frame 640 wide, left is (640 - 480 - 70) /
// 2 = 45; index 10 is row 1, column 2, so x = 45 + 2 * 70 - 0.5 = 184.5.
void DialogMiniGame::slotOf(int index, float& x, float& y) const
{
    const int width = int(frameWidth());
    const int height = int(frameHeight());
    const int left = (width - numCardsX * cardWidth - (numCardsX - 1) * cardDeltaX) / 2;
    const int top = (height - numCardsY * cardHeight - (numCardsY - 1) * cardDeltaY) / 2 + 10;
    // layoutCards clamps numCardsX to at least 1, so this cannot divide by zero.
    const int r = index / numCardsX;
    const int c = index % numCardsX;
    x = float(left + c * (cardWidth + cardDeltaX)) - 0.5f;
    y = float(top + r * (cardHeight + cardDeltaY)) - 0.5f;
}

// On a darkened screen the dialog's own picture covers the screen from (0, 0) while
// the components keep the frame's place: the cards and messages centre in the frame.
float DialogMiniGame::frameWidth() const { return frameOnScreen().width; }

float DialogMiniGame::frameHeight() const { return frameOnScreen().height; }

void DialogMiniGame::dealCards()
{
    const int count = numCardsX * numCardsY;
    SceneGame* scene = level();
    // A level that sets fewer cards per face is raised to the minimum; without a level the
    // starting value is 4.
    const int per = std::max(scene ? scene->minigameCardsOfEachType : 4, kMinCardsOfEachType);
    std::vector<int> deck(size_t(count), -1);
    // Whole groups are dealt: 7 x 3 cells at 4 a face give 5 faces and 20 cards, and the cell left
    // over keeps -1. At 8 x 5 and 2 a face there are 20 faces, 10 of them from the world and the
    // rest generic.
    const int types = count / per;
    const int worldTypes = std::min(types, kWorldFaces);

    std::array<int, kWorldFaces> worldFaces{};
    for (int k = 0; k < kWorldFaces; ++k)
        worldFaces[k] = 100 + k;
    // Shuffling decides which faces are used when fewer than ten are needed, as the first
    // worldTypes are taken.
    for (int round = 0; round < kShuffleRounds; ++round)
        for (int k = 0; k < kWorldFaces; ++k)
            std::swap(worldFaces[k], worldFaces[randomBelow(kWorldFaces)]);
    int place = 0;
    for (int t = 0; t < worldTypes; ++t)
        for (int n = 0; n < per; ++n)
            deck[size_t(place++)] = worldFaces[t];

    if (worldTypes * per < count) {
        std::array<int, kGenericFaces> genericFaces{};
        for (int k = 0; k < kGenericFaces - 1; ++k)
            genericFaces[k] = k;
        genericFaces[kGenericFaces - 1] = 50 + world;
        for (int round = 0; round < kShuffleRounds; ++round)
            for (int k = 0; k < kGenericFaces; ++k)
                std::swap(genericFaces[k], genericFaces[randomBelow(kGenericFaces)]);
        // Dealt beside the world's own disc, the camp face with the same pictogram
        // would be a pair told from it by colour alone: it stays out.
        const int twin = worldDiscTwin(world);
        // remove() moves the kept faces to the front in their shuffled order; what lies past
        // dealable is unspecified and is not read. One face less still leaves ten.
        const auto dealable = std::remove(genericFaces.begin(), genericFaces.end(), twin);
        const int genericTypes = std::min(types - worldTypes, int(dealable - genericFaces.begin()));
        for (int t = 0; t < genericTypes; ++t)
            for (int n = 0; n < per; ++n)
                deck[size_t(place++)] = genericFaces[size_t(t)];
    }
    // The deck was filled in groups of equal faces, so the places are shuffled now; swaps leave
    // the number of cards of a face unchanged.
    for (int round = 0; round < kShuffleRounds; ++round)
        for (int k = 0; k < count; ++k)
            std::swap(deck[size_t(k)], deck[size_t(randomBelow(count))]);

    KavrinPlayer* player = KavrinPlayer::current();
    if (player && isWorldNumber(world)) {
        // The player's grid is what faceAt reads from here on. The whole of it is emptied first,
        // so that cells beyond a smaller table keep nothing of a larger one.
        auto& grid = player->cardGrids[size_t(world - 1)];
        for (auto& row : grid)
            row.fill(-1);
        for (int k = 0; k < count; ++k)
            grid[size_t(k / numCardsX)][size_t(k % numCardsX)] = deck[size_t(k)];
    }
    // An empty cell has no card.
    for (int k = 0; k < count; ++k) {
        if (faceAt(k) < 0)
            card(k)->setVisible(false);
    }
}

int DialogMiniGame::faceAt(int index) const
{
    const KavrinPlayer* player = KavrinPlayer::current();
    if (!player || !isWorldNumber(world) || index < 0 || index >= numCardsX * numCardsY)
        return -1;
    // Cells are numbered row by row: with 8 columns index 19 is row 2, column 3, the same split
    // dealCards writes with.
    return player->cardGrids[size_t(world - 1)][size_t(index / numCardsX)][size_t(index % numCardsX)];
}

QZ2::Sprite* DialogMiniGame::card(int index) const
{
    if (index < 0 || index >= numCardsX * numCardsY)
        return nullptr;
    return cardSprites[size_t(index / numCardsX)][size_t(index % numCardsX)];
}

// The sprite stays in place after a pair is found, merely invisible, while the face stays in the
// grid: together they tell a removed card from an empty cell.
bool DialogMiniGame::onTable(int index) const
{
    const QZ2::Sprite* sprite = card(index);
    return sprite && sprite->visible && faceAt(index) >= 0;
}

int DialogMiniGame::dealtCards() const
{
    int dealt = 0;
    for (int k = 0; k < numCardsX * numCardsY; ++k)
        dealt += faceAt(k) >= 0 ? 1 : 0;
    return dealt;
}

int DialogMiniGame::countRemovedCards() const
{
    int removed = 0;
    for (int k = 0; k < numCardsX * numCardsY; ++k)
        removed += faceAt(k) >= 0 && card(k) && !card(k)->visible ? 1 : 0;
    return removed;
}

// Empty cells count on neither side, so a table with a cell left over can still be cleared.
bool DialogMiniGame::allCardsRemoved() const { return countRemovedCards() == dealtCards(); }

// Faces are compared, not cells: with four cards of a face, any two of them match. The check for a
// face keeps two empty cells, both -1, from passing.
bool DialogMiniGame::isPairMatch() const
{
    return picks[0] >= 0 && picks[1] >= 0 && faceAt(picks[0]) >= 0 && faceAt(picks[0]) == faceAt(picks[1]);
}

// Derived from the table as it stands, not from what was paid so far: pairs are the invisible
// cards halved, and the bonus is there once the last card has gone. Ten pairs at 50 with a bonus
// of 200 make moneyEarnedText show 700.
DialogMiniGame::Earnings DialogMiniGame::earnings()
{
    Earnings paid;
    if (SceneGame* scene = level()) {
        paid.pairs = countRemovedCards() / 2;
        paid.perPair = scene->scoreAmount(SceneGame::MINIGAME_MATCH, false);
        paid.bonus = allCardsRemoved() ? scene->scoreAmount(SceneGame::MINIGAME_WIN, false) : 0;
    }
    return paid;
}

std::string DialogMiniGame::moneyEarnedText()
{
    // The amounts are data: summed in 64 bits and shown within the int range.
    const Earnings paid = earnings();
    const long long money = paid.pairs * static_cast<long long>(paid.perPair) + paid.bonus;
    return formatConstant("TEXT_MINIGAME_MONEYEARNED",
                          static_cast<int>(std::clamp<long long>(money, std::numeric_limits<int>::min(),
                                                                 std::numeric_limits<int>::max())));
}

// The pop-ups showed one pair's amount and the bonus; the board's total counts every
// pair, so it says how the total is made.
std::string DialogMiniGame::tallyText()
{
    const Earnings paid = earnings();
    // No pairs, no tally: showEndMessage then leaves its line out and keeps the board's plain
    // height.
    if (paid.pairs <= 0)
        return {};
    if (paid.bonus != 0)
        return formatDataText(gameText("TEXT_MINIGAME_TALLY_SWEEP"), {paid.pairs, paid.perPair, paid.bonus},
                              kNoByteLimit, "TEXT_MINIGAME_TALLY_SWEEP");
    return formatDataText(gameText("TEXT_MINIGAME_TALLY_PAIRS"), {paid.pairs, paid.perPair}, kNoByteLimit,
                          "TEXT_MINIGAME_TALLY_PAIRS");
}

// --- picks ---------------------------------------------------------------------------------

void DialogMiniGame::pickCard(int index)
{
    // turnAllCards goes through turnCardUp for the preview and after a loss, which would otherwise
    // fill the picks.
    if (mode == Preview || mode == Lost)
        return;
    if (picks[0] < 0)
        picks[0] = index;
    else if (picks[1] < 0)
        picks[1] = index;
}

void DialogMiniGame::clearPicks()
{
    if (mode != Preview)
        picks = {-1, -1};
}

// Relies on turns ending in the order they began: the number of cards already face up tells which
// pick has just finished.
int DialogMiniGame::currentPick() const { return shownPicks == 0 ? picks[0] : picks[1]; }

// --- card looks -----------------------------------------------------------------------------

void DialogMiniGame::showTurnedUp(int index)
{
    QZ2::Sprite* sprite = card(index);
    if (!sprite)
        return;
    std::string name;
    std::string section;
    cardBackName(true, name, section);
    // The turn animation's first frame, raised by the lift; the pass added by turnCardUp plays on
    // from here.
    sprite->setImage(imageOf(name, section));
    sprite->setFrame(0);
    float x = 0.0f;
    float y = 0.0f;
    slotOf(index, x, y);
    sprite->setPosition(x - kLiftX, y - kLiftY);
}

QZ2::Sprite* DialogMiniGame::attachFace(int index)
{
    QZ2::SmartPtr<QZ2::Sprite>& face = faceSprites[size_t(index / numCardsX)][size_t(index % numCardsX)];
    // The face sprite is created on first use and kept for later turns; below it is linked as the
    // card's child.
    if (!face)
        face = new QZ2::Sprite(0.0f, 0.0f, nullptr);
    QZ2::Sprite* sprite = card(index);
    if (sprite && face->parent != sprite)
        QZ2::GameNode::addChild(face.get(), sprite);
    return face;
}

void DialogMiniGame::showFace(int index)
{
    QZ2::Sprite* sprite = card(index);
    if (!sprite)
        return;
    // A blank front carries the picture, which is a separate sprite on it; the card returns to its
    // slot from the lifted place of the turn.
    sprite->setImage(imageOf("MINIGAME_GENERIC_FACE_BLANK", "minigame"));
    sprite->setFrame(0);
    float x = 0.0f;
    float y = 0.0f;
    slotOf(index, x, y);
    sprite->setPosition(x, y);
    QZ2::Sprite* face = attachFace(index);
    std::string name;
    std::string section;
    faceImageName(world, faceAt(index), name, section);
    face->setImage(imageOf(name, section));
    face->setVisible(true);
}

void DialogMiniGame::showTurnedBack(int index)
{
    QZ2::Sprite* sprite = card(index);
    if (!sprite)
        return;
    std::string name;
    std::string section;
    cardBackName(true, name, section);
    QZ2::Image* turn = imageOf(name, section);
    sprite->setImage(turn);
    // The backward pass runs down to frame 0, so an animation of 8 frames starts at frame 7;
    // without frames it is 0.
    sprite->setFrame(turn && turn->frames.count > 0 ? turn->frames.count - 1 : 0);
    float x = 0.0f;
    float y = 0.0f;
    slotOf(index, x, y);
    sprite->setPosition(x - kLiftX, y - kLiftY);
    if (QZ2::Sprite* face = faceSprites[size_t(index / numCardsX)][size_t(index % numCardsX)]) {
        // Hidden before the turn back, or the face would stand on the moving animation.
        face->setVisible(false);
        face->setAnchor(QZ2::AnchorPoint::TopLeft);
    }
}

void DialogMiniGame::showBack(int index)
{
    QZ2::Sprite* sprite = card(index);
    if (!sprite)
        return;
    std::string name;
    std::string section;
    cardBackName(false, name, section);
    sprite->setImage(imageOf(name, section));
    sprite->setFrame(0);
    float x = 0.0f;
    float y = 0.0f;
    slotOf(index, x, y);
    sprite->setPosition(x, y);
}

// --- chains --------------------------------------------------------------------------------

void DialogMiniGame::stopAnimations()
{
    // Removal is marked on the container, which takes the pending steps with it: an advance() left
    // over from an old chain would act on the next stage's step.
    for (QZ2::SmartPtr<QZ2::ModifierContainer>& held : pickAnimations) {
        if (held)
            held->setRemoved(true);
        held = nullptr;
    }
}

// One container per pick lets a quick second card turn without cutting off the first. The chains
// for a finished pair and for the end of the game stop both slots and then use slot 0.
QZ2::ModifierContainer* DialogMiniGame::newContainer(int slot)
{
    if (pickAnimations[size_t(slot)])
        pickAnimations[size_t(slot)]->setRemoved(true);
    pickAnimations[size_t(slot)] = nullptr;
    QZ2::Scene* scene = owningScene();
    QZ2::Modifier* root = scene ? static_cast<QZ2::Modifier*>(scene->getContainer()) : nullptr;
    if (!root)
        root = QZ2::AnimTree::instance;
    // Without a root the chain has nothing to hang on, and chain() drops what follows.
    if (!root)
        return nullptr;
    auto* made = new QZ2::ModifierContainer(true);
    QZ2::Modifier::addChild(made, root);
    pickAnimations[size_t(slot)] = made;
    return made;
}

QZ2::Modifier* DialogMiniGame::addAdvance(QZ2::Modifier* after)
{
    return chain(new QZ2::ModifierFunction(this, &advanceCallback), after);
}

namespace {

// One pass of the card's turn animation; with nothing to step (no frames or no
// frame time) a pass that ends at once, so that the chain goes on.
QZ2::Modifier* turnPass(QZ2::Sprite* sprite, bool forward)
{
    const int frameTime = gameConstant("TIME_MINIGAME_CARD_FLIP_FRAMESPEED");
    QZ2::Image* image = sprite ? sprite->getImage() : nullptr;
    const int frames = image ? image->frames.count : 0;
    QZ2::Modifier* pass = nullptr;
    if (frames > 0 && frameTime > 0)
        pass = new QZ2::ModifierFrame(frameTime, 0, frames - 1,
                                      forward ? QZ2::ModifierFrame::Forward : QZ2::ModifierFrame::Backward);
    else
        pass = new QZ2::ModifierDelay(0);
    return withClient(pass, sprite);
}

} // namespace

// Picks the card and changes its look at once, while the chain is still being built; just the
// turning waits for the modifier it hangs on. Setting step to 1 makes the turn's advance() reveal
// the face. Without the callback the caller adds one advance() for a whole group.
QZ2::Modifier* DialogMiniGame::turnCardUp(int index, QZ2::Modifier* after, bool callback)
{
    animating = true;
    pickCard(index);
    step = 1;
    showTurnedUp(index);
    QZ2::Modifier* last = chain(turnPass(card(index), true), after);
    if (callback)
        last = addAdvance(last);
    return last;
}

// Leaves the card's look alone, unlike turnCardUp: the advance() before it in the chain has to put
// up the last frame first, through showTurnedBack. finishedTurns starts at 0 here because step 6
// counts the ends of the two turns.
QZ2::Modifier* DialogMiniGame::turnCardDown(int index, QZ2::Modifier* after, bool callback)
{
    animating = true;
    finishedTurns = 0;
    QZ2::Modifier* last = chain(turnPass(card(index), false), after);
    if (callback)
        last = addAdvance(last);
    return last;
}

// The cards hang on the same modifier as the sound and so turn together. The last card's pass is
// returned for the one advance() that serves the whole table; with no card left it is the sound.
QZ2::Modifier* DialogMiniGame::turnAllCards(QZ2::Modifier* after, bool up)
{
    QZ2::Modifier* last = chain(new QZ2::ModifierSound("SOUND_MINIGAME_REVEAL_CARDS", "minigame", true), after);
    for (int k = 0; k < numCardsX * numCardsY; ++k) {
        if (!onTable(k))
            continue;
        last = up ? turnCardUp(k, after, false) : turnCardDown(k, after, false);
    }
    return last;
}

// Three calls to advance() carry the preview: step 1 puts the faces up, step 5 starts the turn
// back, step 6 shows the backs and opens play.
void DialogMiniGame::startPreview()
{
    QZ2::Modifier* at = newContainer(0);
    step = 1;
    at = chain(new QZ2::ModifierDelay(gameConstant("TIME_MINIGAME_BEFORE_PREVIEW_DELAY")), at);
    at = addAdvance(turnAllCards(at, true));
    SceneGame* scene = level();
    at = chain(new QZ2::ModifierDelay(scene ? scene->minigamePreviewTime : 0), at);
    at = addAdvance(at);
    addAdvance(turnAllCards(at, false));
}

// The delay leaves both faces up to be seen. The advance() after it runs step 5, which swaps in
// the turn animation, and the two turns then report separately to step 6.
void DialogMiniGame::missChain()
{
    const int first = picks[0];
    const int second = picks[1];
    stopAnimations();
    QZ2::Modifier* at = newContainer(0);
    animating = true;
    step = 5;
    at = chain(withClient(new QZ2::ModifierDelay(gameConstant("TIME_MINIGAME_CARD_FLIP_DELAY")), this), at);
    at = addAdvance(at);
    at = chain(new QZ2::ModifierSound("SOUND_MINIGAME_MATCH_FAIL", "minigame", true), at);
    turnCardDown(first, at, true);
    turnCardDown(second, at, true);
}

// Calls advance() three times: once in step 3 before the shrinking, to move the anchors, and then
// at the end of either card's shrinking in step 4, which acts on the second.
void DialogMiniGame::removePair()
{
    stopAnimations();
    QZ2::Modifier* at = newContainer(0);
    animating = true;
    step = 3;
    finishedTurns = 0;
    at = chain(new QZ2::ModifierDelay(gameConstant("TIME_MINIGAME_CARD_FLIP_DELAY")), at);
    at = chain(new QZ2::ModifierSound("SOUND_MINIGAME_MATCH", "minigame", true), at);
    at = addAdvance(at);
    const int duration = gameConstant("TIME_MINIGAME_MATCH_REMOVE");
    for (int pick : picks) {
        QZ2::Modifier* shrink = chain(withClient(new QZ2::ModifierScale(duration, 1.0f, 0.1f, false), card(pick)), at);
        addAdvance(shrink);
    }
}

void DialogMiniGame::dropEndMessage()
{
    for (QZ2::Sprite* part : {static_cast<QZ2::Sprite*>(messageLabel.get()), messagePlate.get(),
                              static_cast<QZ2::Sprite*>(tallyLabel.get())})
        if (part)
            part->setObsolete(true);
    messageLabel = nullptr;
    messagePlate = nullptr;
    tallyLabel = nullptr;
    for (QZ2::SmartPtr<QZ2::Sprite>& laid : tableFaces)
        laid->setObsolete(true);
    tableFaces.clear();
}

void DialogMiniGame::showEndMessage(float y, const std::string& text)
{
    dropEndMessage();
    if (QZ2::Image* board = QZ2::ResourceManager::instance
                                ? QZ2::ResourceManager::instance->getImage("MINIGAME_MESSAGE_PLATE", "minigame")
                                : nullptr) {
        messagePlate = new QZ2::Sprite(frameWidth() / 2, y, board);
        messagePlate->name = "MESSAGE_PLATE"; // a board, not a card
        addComponent(messagePlate, false);
        messagePlate->setAnchor(QZ2::AnchorPoint::Center);
        messagePlate->setAlpha(0);
    }
    messageLabel = new QZ2::Label(fontOf("FONT_MINIGAME_MESSAGE", "minigame"), frameWidth() / 2, y, kMessageWidth,
                                  kMessageHeight, 0);
    addComponent(messageLabel, false);
    messageLabel->setAnchor(QZ2::AnchorPoint::Center);
    messageLabel->setAlignH(1);
    messageLabel->setVisible(true);
    messageLabel->setAlpha(0);
    messageLabel->setText(text);
    // The board is fitted to the widest line, so the text is measured line by line: for two
    // letters, a break and two letters the pieces start at 0 and 3, and start 6 ends the loop. An
    // empty text is measured once.
    const auto longestLine = [](const QZ2::Label& label, const std::string& words) {
        float longest = 0;
        for (size_t start = 0; start <= words.size();) {
            const size_t end = std::min(words.find('\n', start), words.size());
            longest = std::max(longest, label.measureText(QZ2::UTF8String(words.substr(start, end - start)), -1));
            start = end + 1;
        }
        return longest;
    };
    float longest = longestLine(*messageLabel, text);
    const std::string tally = tallyText();
    QZ2::Font* tallyFont = tally.empty() ? nullptr : fontOf(kTallyFont, "default");
    if (tallyFont) {
        // The message and the tally stand as one block in the board's middle.
        const float messageHeight =
            messageLabel->getLineSpacing() * float(1 + std::count(text.begin(), text.end(), '\n'));
        tallyLabel = new QZ2::Label(tallyFont, frameWidth() / 2, y, kMessageWidth, kMessageHeight / 2, 0);
        const float tallyHeight = tallyLabel->getLineSpacing();
        // With y 200, a message 40 high and a tally of 16 the block is 60: the message centres at
        // 190 and the tally at 222, filling 170 to 230 with the gap of 4 between.
        const float block = messageHeight + kTallyGap + tallyHeight;
        messageLabel->setY(y - block / 2 + messageHeight / 2);
        tallyLabel->setY(y + block / 2 - tallyHeight / 2);
        addComponent(tallyLabel, false);
        tallyLabel->setAnchor(QZ2::AnchorPoint::Center);
        tallyLabel->setAlignH(1);
        tallyLabel->setVisible(true);
        tallyLabel->setAlpha(0);
        tallyLabel->setText(tally);
        longest = std::max(longest, longestLine(*tallyLabel, tally));
        if (messagePlate && messagePlate->getHeight() > 0) {
            // A taller board grows upwards: its foot stays where the pop-ups' lane under it begins.
            const float scaleY = std::max(1.0f, (block + 2 * kPlateMarginY) / messagePlate->getHeight());
            // For a block of 60 a board 72 high needs 60 + 36 = 96, a scale of 1.33. It would grow
            // 12 both ways about its centre, so the three parts go up by 12 and a foot at 236
            // stays there.
            const float up = messagePlate->getHeight() * (scaleY - 1.0f) / 2;
            messagePlate->setScaleY(scaleY);
            for (QZ2::Sprite* part : {messagePlate.get(), static_cast<QZ2::Sprite*>(messageLabel.get()),
                                      static_cast<QZ2::Sprite*>(tallyLabel.get())})
                part->setY(part->getY() - up);
        }
    }
    // Widened, not narrowed: a longest line of 194 plus 56 on a board 200 wide gives 1.25.
    if (messagePlate)
        messagePlate->setScaleX(std::max(1.0f, (longest + kPlateMargin) / messagePlate->getWidth()));
}

void DialogMiniGame::layFoundPairs(int ms, QZ2::Modifier* after)
{
    // Under everything else on the table: right after the first card, the pop-ups
    // linked after the cards stay over them.
    QZ2::GameNode* below = card(0);
    if (!below || !below->parent)
        return;
    for (int k = 0; k < numCardsX * numCardsY; ++k) {
        if (faceAt(k) < 0 || onTable(k))
            continue;
        float x = 0.0f;
        float y = 0.0f;
        slotOf(k, x, y);
        std::string name;
        std::string section;
        faceImageName(world, faceAt(k), name, section);
        QZ2::SmartPtr<QZ2::Sprite> front(new QZ2::Sprite(x, y, imageOf("MINIGAME_GENERIC_FACE_BLANK", "minigame")));
        QZ2::SmartPtr<QZ2::Sprite> face(new QZ2::Sprite(0.0f, 0.0f, imageOf(name, section)));
        front->name = "LAID_CARD"; // a picture, not a card to pick
        QZ2::GameNode::addChild(face.get(), front.get());
        for (QZ2::Sprite* laid : {front.get(), face.get()}) {
            laid->setVisible(true);
            laid->setAlpha(0);
            chain(withClient(new QZ2::ModifierAlpha(ms, 0, 255), laid), after);
        }
        QZ2::GameNode::insertAfter(front.get(), below);
        below = front.get();
        // Held so that dropEndMessage can take them away; they do not fade out with the board.
        tableFaces.push_back(front);
        tableFaces.push_back(face);
    }
}

std::vector<QZ2::RectF> DialogMiniGame::popupKeepOuts()
{
    // Above and beside the baize under the cards (without one, the game's frame, its
    // border within) and below the frame's border: the pairs' pop-ups rise over the
    // table, not in white on the cream margin, over the frame or over the dimmed camp's
    // signs beside it. Below, the misses line keeps them off the foot: the lane under
    // the end board needs all the height down to it.
    std::vector<QZ2::RectF> keepOuts;
    QZ2::Sprite* table = findComponent("CARD_TABLE");
    const bool onBaize = table && table->visible && table->getWidth() > 0 && table->getHeight() > 0;
    // On a darkened screen the dialog is the whole screen; its frame is where the
    // components stand.
    QZ2::GameNode* frame = frameImage && componentContainer ? componentContainer : this;
    const auto d = onBaize ? table->localToGlobal(0, 0) : frame->localToGlobal(0, 0);
    const auto e = onBaize ? table->localToGlobal(table->getWidth(), table->getHeight())
                           : frame->localToGlobal(frameWidth(), frameHeight());
    const float inset = onBaize ? kPopupBaizeInset : kPopupFrameInset;
    const float left = std::min(d.x, e.x) + inset;
    const float top = std::min(d.y, e.y) + inset;
    const float right = std::max(d.x, e.x) - inset;
    const auto foot = frame->localToGlobal(frameWidth(), frameHeight());
    const float bottom = std::max(frame->localToGlobal(0, 0).y, foot.y) - kPopupFrameInset;
    // Four bands leave the inner rectangle free: a baize from 100 to 700 across gives left 114 and
    // right 686. An inset that leaves no room adds no bands, as they would then shut out the whole
    // screen.
    if (left < right && top < bottom) {
        constexpr float kFar = 4096.0f;
        keepOuts.push_back({-kFar, -kFar, 2 * kFar, top + kFar});         // above
        keepOuts.push_back({-kFar, bottom, 2 * kFar, kFar});               // below
        keepOuts.push_back({-kFar, top, left + kFar, bottom - top});       // left
        keepOuts.push_back({right, top, kFar, bottom - top});              // right
    }
    // The board's alpha is not looked at, so it counts while still transparent; showWin and
    // showLoss ask the level to clear the pop-ups after making it.
    if (!messagePlate || !messagePlate->visible || messagePlate->obsolete)
        return keepOuts;
    const auto a = messagePlate->localToGlobal(0, 0);
    const auto z = messagePlate->localToGlobal(messagePlate->getWidth(), messagePlate->getHeight());
    const float boardLeft = std::min(a.x, z.x) - kPopupBoardMargin;
    const float boardTop = std::min(a.y, z.y) - kPopupBoardMargin;
    keepOuts.push_back({boardLeft, boardTop, std::max(a.x, z.x) + kPopupBoardMargin - boardLeft,
                        std::max(a.y, z.y) + kPopupBoardMargin - boardTop});
    return keepOuts;
}

// The parts fade side by side for the same time, so the message's own fade, the one returned, is
// enough to hang the next stage on.
QZ2::Modifier* DialogMiniGame::fadeEndMessage(int ms, int from, int to, QZ2::Modifier* after)
{
    for (QZ2::Sprite* part : {messagePlate.get(), static_cast<QZ2::Sprite*>(tallyLabel.get())})
        if (part)
            chain(withClient(new QZ2::ModifierAlpha(ms, from, to), part), after);
    return chain(withClient(new QZ2::ModifierAlpha(ms, from, to), messageLabel), after);
}

void DialogMiniGame::showWin()
{
    stopAnimations();
    animating = true;
    // The one advance() at the end of this chain comes with mode Over and step 7, which calls
    // finish().
    step = 7;
    QZ2::Modifier* at = newContainer(0);
    showEndMessage(frameHeight() / 2 - kEndMessageRise, moneyEarnedText() + "\n" + gameText("TEXT_MINIGAME_YOUWIN"));
    // The cleared table's pop-up takes the lane under the board first; the last
    // pairs' pop-ups, still rising, then step aside for the board.
    if (SceneGame* scene = level()) {
        scene->addSpriteScore(SceneGame::MINIGAME_WIN, false, this, -1);
        scene->keepScorePopupsClear();
    }
    const int fade = gameConstant("TIME_MINIGAME_END_GAME_FADE");
    at = chain(new QZ2::ModifierSound("SOUND_MINIGAME_BOARD_CLEARED", "minigame", true), at);
    // The cleared table shows what it held: its pairs face up under the board, once
    // the last pairs' and the bonus's pop-ups have risen over the bare baize (laid at
    // once, the cards' pictures lay under their words), and still while the board stays.
    const int stay = gameConstant("TIME_MINIGAME_END_GAME_DELAY");
    // A side branch that does not lengthen the main chain. The wait is cut to the board's stay, so
    // the pairs begin to show before the board begins to go.
    layFoundPairs(fade, chain(withClient(new QZ2::ModifierDelay(std::min(SceneGame::kScorePopupMs, stay)), this), at));
    at = fadeEndMessage(fade, 0, 255, at);
    at = chain(withClient(new QZ2::ModifierDelay(stay), this), at);
    at = fadeEndMessage(fade, 255, 0, at);
    addAdvance(at);
}

void DialogMiniGame::showLoss()
{
    stopAnimations();
    animating = true;
    step = 8;
    QZ2::Modifier* at = newContainer(0);
    const bool blank = noCardRemoved();
    showEndMessage(frameHeight() / 2 - kEndMessageRise,
                   moneyEarnedText() + "\n" + gameText(blank ? "TEXT_MINIGAME_YOUBLANKED" : "TEXT_MINIGAME_YOULOSE"));
    // The last pair's pop-up, still rising, steps aside for the board.
    if (SceneGame* scene = level())
        scene->keepScorePopupsClear();
    const int fade = gameConstant("TIME_MINIGAME_END_GAME_FADE");
    at = chain(new QZ2::ModifierSound(blank ? "SOUND_MINIGAME_NO_MATCHES" : "SOUND_MINIGAME_GAME_OVER", "minigame", true),
               at);
    at = fadeEndMessage(fade, 0, 255, at);
    at = chain(withClient(new QZ2::ModifierDelay(gameConstant("TIME_MINIGAME_LOSE_GAME_PRE_FLIP_DELAY")), this), at);
    // Turning the cards up sets step back to 1 while the chain is built. In mode Lost that
    // advance() shows the faces and sets mode Over and step 8, and the advance() after the last
    // fade then calls finish().
    at = addAdvance(turnAllCards(at, true));
    at = chain(new QZ2::ModifierDelay(gameConstant("TIME_MINIGAME_LOSE_GAME_POST_FLIP_DELAY")), at);
    at = fadeEndMessage(fade, 255, 0, at);
    addAdvance(at);
}

// --- the step machine -------------------------------------------------------------------------

void DialogMiniGame::advance()
{
    const int cards = numCardsX * numCardsY;
    if (mode == Preview || mode == Lost) {
        if (mode == Preview && step == 1) {
            for (int k = 0; k < cards; ++k)
                if (onTable(k))
                    showFace(k);
            step = 5;
        } else if (mode == Preview && step == 5) {
            for (int k = 0; k < cards; ++k)
                if (onTable(k))
                    showTurnedBack(k);
            step = 6;
        } else if (mode == Preview && step == 6) {
            for (int k = 0; k < cards; ++k)
                if (onTable(k))
                    showBack(k);
            mode = Playing;
            step = 0;
            animating = false; // waits for the first click
        } else if (mode == Lost && step == 1) {
            for (int k = 0; k < cards; ++k)
                if (onTable(k))
                    showFace(k);
            mode = Over;
            step = 8;
        } else {
            ++step;
        }
        return;
    }

    switch (step) {
    case 1:
        showFace(currentPick());
        ++shownPicks;
        [[fallthrough]];
    case 2:
        // One card up: wait. Two up: match or miss. A second card clicked while the first was
        // turning is already picked and reports here itself.
        if (shownPicks < 2) {
            animating = false; // waits for the second click
        } else if (isPairMatch()) {
            removePair();
        } else {
            missChain();
        }
        break;
    case 3:
        for (int pick : picks) {
            if (QZ2::Sprite* sprite = card(pick)) {
                // The shrinking then closes on the card's middle instead of its corner, and the
                // card does not jump as the anchor moves.
                sprite->setAnchorKeepPosition(QZ2::AnchorPoint::Center);
                if (QZ2::Sprite* face = faceSprites[size_t(pick / numCardsX)][size_t(pick % numCardsX)])
                    face->setAnchorKeepPosition(QZ2::AnchorPoint::Center);
            }
        }
        step = 4;
        break;
    case 4:
        // Both shrinkings report; the pair is taken off on the second.
        if (++finishedTurns < 2)
            break;
        // Hiding the cards is what removes them, so it has to come before allCardsRemoved; the
        // pop-up needs the second pick and so comes before clearPicks.
        for (int pick : picks) {
            if (QZ2::Sprite* sprite = card(pick))
                sprite->setVisible(false);
            if (QZ2::Sprite* face = faceSprites[size_t(pick / numCardsX)][size_t(pick % numCardsX)])
                face->setAnchor(QZ2::AnchorPoint::TopLeft);
        }
        if (SceneGame* scene = level())
            scene->addSpriteScore(SceneGame::MINIGAME_MATCH, false, card(picks[1]), -1);
        clearPicks();
        if (allCardsRemoved()) {
            mode = Over;
            showWin();
        } else {
            animating = false;
        }
        break;
    case 5:
        showTurnedBack(picks[0]);
        showTurnedBack(picks[1]);
        step = 6;
        break;
    case 6:
        ++finishedTurns;
        showBack(finishedTurns == 1 ? picks[0] : picks[1]);
        if (finishedTurns < 2)
            break;
        // A miss costs one try after both cards lie face down again; at 0 the game is lost, so 3
        // tries allow two misses and end on the third.
        --triesLeft;
        updateMissesLabel();
        clearPicks();
        if (triesLeft <= 0) {
            mode = Lost;
            showLoss();
        } else {
            animating = false;
        }
        break;
    case 7:
    case 8:
        finish();
        break;
    default:
        ++step;
        break;
    }
}

// --- input ------------------------------------------------------------------------------------

bool DialogMiniGame::onMouseUp(QZ2::MouseMessageData* data)
{
    if (takeStrayRelease())
        return true;
    if (!data || !takesClicks())
        return false;
    // A new pair begins: the count of faces up starts over here, as clearPicks leaves it.
    if (picks[0] < 0)
        shownPicks = 0;
    // The first pick uses slot 0, the second slot 1. animating is not asked: a second card may be
    // clicked while the first still turns.
    const int slot = picks[0] < 0 ? 0 : 1;
    if (pickAnimations[size_t(slot)]) {
        pickAnimations[size_t(slot)]->setRemoved(true);
        pickAnimations[size_t(slot)] = nullptr;
    }
    const int k = cardTakenAt(data->x, data->y);
    if (k < 0)
        return false;
    QZ2::Modifier* at = newContainer(slot);
    at = chain(new QZ2::ModifierSound("SOUND_MINIGAME_FLIP_CARD", "minigame", true), at);
    turnCardUp(k, at, true);
    return true;
}

bool DialogMiniGame::takesClicks() const
{
    // Both picks stay set until clearPicks, so clicks are refused through the whole of a match or
    // miss.
    return mode == Playing && !(picks[0] >= 0 && picks[1] >= 0);
}

int DialogMiniGame::cardTakenAt(float x, float y) const
{
    if (!takesClicks())
        return -1;
    // Leaving out the first pick stops a card from being paired with itself. Where cards overlap,
    // the lowest cell number wins.
    for (int k = 0; k < numCardsX * numCardsY; ++k)
        if (onTable(k) && k != picks[0] && card(k)->hitTest(x, y))
            return k;
    return -1;
}

bool DialogMiniGame::onMouseMove(QZ2::MouseMessageData* data)
{
    if (!data)
        return false;
    // The first card's turn may end while a quick second one still turns, which
    // clears `animating`: the pair in hand refuses clicks, so no hand then either.
    if (animating || !takesClicks()) {
        setLevelCursor(false);
        return false;
    }
    setLevelCursor(cardTakenAt(data->x, data->y) >= 0);
    return true;
}

void DialogMiniGame::setLevelCursor(bool hand)
{
    SceneGame* scene = level();
    if (!scene)
        return;
    QZ2::MouseCursorCounter& cursor = scene->cursorRequest;
    // Mouse moves come in quick succession; an active hand is left as it is rather than withdrawn
    // and asked for again.
    if (hand && cursor.isActive() && cursor.kind == kHandCursor)
        return;
    // The request is withdrawn before its kind is changed, then made anew for a hand; for an arrow
    // it stays withdrawn.
    cursor.setActive(false);
    cursor.kind = hand ? kHandCursor : QZ2::MouseCursorCounter::Arrow;
    if (hand)
        cursor.setActive(true);
}

// --- the end ----------------------------------------------------------------------------------

void DialogMiniGame::finish()
{
    musicBack();
    playGameSound("SOUND_UI_RESUME", "scenegame");
    setAllSoundMuted(false);
    setLevelCursor(false);
    // The level is looked up and the call-back set before close(); the day's result is recorded
    // last, after a win, a loss or an empty deal alike.
    SceneGame* scene = level();
    if (scene) {
        setCloseCallback(scene, [](void* levelScene, void*) { static_cast<SceneGame*>(levelScene)->onMiniGameClosed(); });
    }
    close();
    if (scene)
        scene->recordDayResult();
}
