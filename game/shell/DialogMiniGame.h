#pragma once
// The card mini-game at the end of a day: a modal dialog with a grid of face-down
// cards, optionally turned up for a preview and back; the player turns two at a
// time, a matching pair shrinks away and scores, a wrong pair turns back and
// costs a try. All cards gone wins, no tries left loses; a message with the money
// earned fades in and out, the dialog closes into the level's continuation and
// the level records the day. The faces dealt live in the player's card grid of
// the world and are read back from there.
//
// Built by the factory ("DialogMiniGame") from the "dialogs" data and shown by
// the level scene ("DIALOG_MINIGAME_<world>"), which caches it. Holds its card
// and face sprites, labels and the two pick containers; every animation chain
// runs in those containers under the level scene's modifier container and is
// stopped when the dialog goes, so no chain outlives it. Main thread only.
#include <array>
#include <vector>
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/gui/Label.h"
#include "framework/platform/MouseCursorCounter.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/Sprite.h"
#include "game/common/DialogKavrin.h"

class SceneGame;

class DialogMiniGame : public DialogKavrin {
    QZ2_OBJECT(kv::types::DialogMiniGame)

public:
    enum Mode : int { Preview = 0, Playing = 1, Lost = 2, Over = 3 };
    static constexpr int kMaxColumns = 8;
    static constexpr int kMaxRows = 5;
    static constexpr int kMinCardsOfEachType = 2;
    // The cursor kind shown over a card that can be picked.
    static constexpr int kHandCursor = 2;

    explicit DialogMiniGame(const QZ2::PropertyNode* node);
    ~DialogMiniGame() override;

    bool show() override;
    bool onMouseMove(QZ2::MouseMessageData* data) override;
    bool onMouseUp(QZ2::MouseMessageData* data) override;
    // Outside the baize under the cards (or the game's frame), and the end message's
    // board with a margin while it shows.
    [[nodiscard]] std::vector<QZ2::RectF> popupKeepOuts() override;

    void cardBackName(bool animated, std::string& name, std::string& section) const;
    // The face picture of a face id; empty for an empty cell.
    static void faceImageName(int world, int face, std::string& name, std::string& section);
    void advance();
    void layoutCards();
    void keepBoardClearOfHud();
    void dealCards();
    void finish();

    // The face id of the cell in the player's grid; -1 empty or without a player.
    [[nodiscard]] int faceAt(int index) const;
    [[nodiscard]] bool isPairMatch() const;
    [[nodiscard]] bool allCardsRemoved() const;
    [[nodiscard]] int countRemovedCards() const;
    [[nodiscard]] bool noCardRemoved() const { return countRemovedCards() == 0; }
    [[nodiscard]] std::string moneyEarnedText();
    // What the game paid, as the end board itemises it: the pairs removed, each pair's
    // amount and the cleared table's bonus (0 unless every card is gone).
    struct Earnings {
        int pairs = 0;
        int perPair = 0;
        int bonus = 0;
    };
    [[nodiscard]] Earnings earnings();
    // The end board's line under its message that adds the pop-ups up; empty
    // without a pair.
    [[nodiscard]] std::string tallyText();
    // Dealt cells (not empty).
    [[nodiscard]] int dealtCards() const;

    std::array<std::array<QZ2::SmartPtr<QZ2::Sprite>, kMaxColumns>, kMaxRows> cardSprites;
    std::array<std::array<QZ2::SmartPtr<QZ2::Sprite>, kMaxColumns>, kMaxRows> faceSprites;
    QZ2::SmartPtr<QZ2::Label> missesLabel;
    QZ2::SmartPtr<QZ2::Label> messageLabel;
    // The board under the end message, sized to its longest line, fading with it.
    QZ2::SmartPtr<QZ2::Sprite> messagePlate;
    // The sum itemised on the board, under the message, in the running text's face.
    QZ2::SmartPtr<QZ2::Label> tallyLabel;
    // A cleared table's pairs laid out face up again under the end board (a card's
    // front and its face each).
    std::vector<QZ2::SmartPtr<QZ2::Sprite>> tableFaces;
    int numCardsX = kMaxColumns;
    int numCardsY = kMaxRows;
    int cardWidth = 68;
    int cardHeight = 68;
    int cardDeltaX = 15;
    int cardDeltaY = 15;
    int triesLeft = 3;
    int world = 0;
    int mode = Preview;
    std::array<int, 2> picks{-1, -1};
    int shownPicks = 0;
    bool animating = false;
    int step = 0;
    int finishedTurns = 0;
    std::array<QZ2::SmartPtr<QZ2::ModifierContainer>, 2> pickAnimations;
    QZ2::MouseCursorCounter cursorCounter{kHandCursor, false};

private:
    [[nodiscard]] SceneGame* level();
    [[nodiscard]] QZ2::Sprite* card(int index) const;
    // Whether a click on a card would be taken now, and the card it would take at
    // (x, y) (-1 for none).
    [[nodiscard]] bool takesClicks() const;
    [[nodiscard]] int cardTakenAt(float x, float y) const;
    [[nodiscard]] bool onTable(int index) const;
    void slotOf(int index, float& x, float& y) const;
    float frameWidth() const;
    float frameHeight() const;
    void onShown();
    void updateMissesLabel();
    void releaseCards();
    void stopAnimations();
    QZ2::ModifierContainer* newContainer(int slot);
    void pickCard(int index);
    void clearPicks();
    [[nodiscard]] int currentPick() const;
    // Chains; each returns the last modifier it appended.
    QZ2::Modifier* turnCardUp(int index, QZ2::Modifier* after, bool callback);
    QZ2::Modifier* turnCardDown(int index, QZ2::Modifier* after, bool callback);
    QZ2::Modifier* turnAllCards(QZ2::Modifier* after, bool up);
    QZ2::Modifier* addAdvance(QZ2::Modifier* after);
    void startPreview();
    void missChain();
    void removePair();
    void showWin();
    void showLoss();
    void showEndMessage(float y, const std::string& text);
    // Lays the removed cards face up at their places, fading in after `after`.
    void layFoundPairs(int ms, QZ2::Modifier* after);
    void dropEndMessage();
    // Fades the end message and its board together after `after`; answers the label's fade.
    QZ2::Modifier* fadeEndMessage(int ms, int from, int to, QZ2::Modifier* after);
    // Card looks.
    void showTurnedUp(int index);
    void showFace(int index);
    void showTurnedBack(int index);
    void showBack(int index);
    QZ2::Sprite* attachFace(int index);
    void setLevelCursor(bool hand);
};
