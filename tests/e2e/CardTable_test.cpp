// The card game after a day as a player meets it: the game's own application from
// the built data set, headless on a manual clock, a day's clock run out with its goal
// passed, then the cards played through the window's pointer events: clicks in the
// deal, on one card twice, on three cards in one frame, while a pair is up, under
// the in-game menu, and the day left from that menu while a card turns.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/PropertyNode.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/iTask.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/WorldTables.h"
#include "game/level/KavrinClock.h"
#include "game/level/SceneGame.h"
#include "game/shell/DialogMiniGame.h"
#include "host/Clock.h"
#include "host/Event.h"
#include "tests/support/FreshHome.h"
#include "tests/support/Patience.h"
#include "tools/common/GameRun.h"
#include "tools/common/ScreenShot.h"
#include "tools/daybot/DayPlayer.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

kv::host::Window& window() { return static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow(); }

bool dialogReady(Scene* scene, const std::string& name) { return kv::daybot::readyDialog(scene, name) != nullptr; }

void clickComponent(Panel* panel, const std::string& name)
{
    Sprite* found = panel ? panel->findComponent(name) : nullptr;
    if (!found)
        return;
    const PointF centre = kv::daybot::centreOf(found);
    kv::daybot::clickAt(window(), centre.x, centre.y);
}

// The player's progress as one who won every day before (world, day), which is open.
void stageProgressBefore(int world, int day)
{
    KavrinPlayer* player = KavrinPlayer::current();
    for (int w = 1; w <= world; ++w)
        for (int d = 1; d <= (w < world ? daysInWorld(w) : day); ++d)
            player->levels[size_t(w - 1)][size_t(d - 1)] = {w == world && d == day ? 0 : 150, 10000, 0};
    for (int story = 0; story < kStoryCount; ++story)
        player->vignetteSeen[size_t(story)] = story < 2 * world - 1 || story == 2 * world - 1;
    player->tutorialAsked = true;
    player->tutorialOn = false;
    player->tutorialSeen.fill(true);
}

// Drives the game from the menu into (world, day), runs the day out past its goal and
// hands each frame with the card game up to `onCards` until it answers true.
class Driver : public iTask {
public:
    void update(int elapsedMs) override
    {
        if (inner)
            inner->update(elapsedMs);
        ++frame;
        if (patience.runOut()) {
            stuck = true;
            Application::running = false;
            return;
        }
        if (pause > 0) {
            --pause;
            return;
        }
        if (act()) {
            pause = 4;
            patience.reset();
        }
    }

    bool act()
    {
        Scene* scene = kvtools::liveScene();
        if (!scene)
            return false;
        if (dialogReady(scene, "DIALOG_NEWPLAYER")) {
            kv::daybot::typeAndConfirm(window(), "Fin");
            return true;
        }
        if (scene->name == "SCENE_SELECTION") {
            if (scene->isDialogShown("DIALOG_NEWPLAYER") || !KavrinPlayer::current())
                return false;
            if (!staged) {
                stageProgressBefore(world, day);
                staged = true;
            }
            clickComponent(scene, "BUTTON_PLAY");
            return true;
        }
        if (scene->name.rfind("STORY", 0) == 0) {
            clickComponent(scene, "BUTTON_SKIP");
            return true;
        }
        if (scene->name == "SCENE_MAP") {
            clickComponent(scene, "BUTTON_PLAY");
            return true;
        }
        auto* level = dynamic_cast<SceneGame*>(scene);
        if (!level)
            return false;
        for (const auto& [dialog, button] : {std::pair<const char*, const char*>{"DIALOG_UPGRADE", "UPGRADE_ITEM1"},
                                             {"DIALOG_STAGESTART", "BUTTON_PLAY"},
                                             {"TEXT_SHOW_TUTORIAL", "BUTTON_NO"}})
            if (Dialog* shown = kv::daybot::readyDialog(level, dialog)) {
                clickComponent(shown, button);
                return true;
            }
        const std::string name = "DIALOG_MINIGAME_" + std::to_string(level->world);
        if (level->isDialogShown(name)) {
            auto* cards = dynamic_cast<DialogMiniGame*>(level->dialogCache[name].get());
            if (cards && onCards && onCards(*level, *cards)) {
                onCards = nullptr;
                Application::running = false;
            }
            patience.reset();
            return false;
        }
        KavrinClock* clock = level->clock;
        if (level->state != LevelSite::StatePlaying || !clock || clock->timeLimit <= 0 ||
            clock->elapsedTime >= clock->timeLimit - 200)
            return false;
        level->funds = level->goal + 10;
        level->refreshFundsLabels();
        level->onScoreThresholdPassed();
        clock->elapsedTime = clock->timeLimit - 200;
        return true;
    }

    kv::test::Patience patience{6000};
    SmartPtr<iTask> inner;
    int world = 1;
    int day = 1;
    bool staged = false;
    bool stuck = false;
    int pause = 0;
    int frame = 0;
    std::function<bool(SceneGame&, DialogMiniGame&)> onCards;
};

SmartPtr<Driver> g_driver;

iTask* makeDriver()
{
    g_driver->inner = kvtools::makeGameRenderTask();
    return g_driver.get();
}

fs::path picturesFolder()
{
    const fs::path folder = kvtools::builtDataFolder().parent_path() / "e2e-pictures" / "cards";
    fs::create_directories(folder);
    return folder;
}

// Saved for review beside the build's other e2e pictures.
void save(const std::string& name) { kvtools::saveScreen(g_driver->inner.get(), (picturesFolder() / (name + ".png")).string()); }

PointF cardCentre(DialogMiniGame& cards, int index)
{
    return kv::daybot::centreOf(cards.cardSprites[size_t(index / cards.numCardsX)][size_t(index % cards.numCardsX)]);
}

void runCards(int world, int day, std::function<bool(SceneGame&, DialogMiniGame&)> onCards)
{
    const kv::test::FreshHome home;
    kv::host::ManualClock clock;
    g_driver = new Driver();
    g_driver->world = world;
    g_driver->day = day;
    g_driver->onCards = std::move(onCards);
    const fs::path bin = kvtools::builtDataFolder().parent_path() / "bin";
    kvtools::runGame(clock, {bin.string(), "../data", "../../data"}, &makeDriver);
    EXPECT_FALSE(g_driver->stuck);
    EXPECT_EQ(g_driver->onCards, nullptr) << "the card game was played";
    g_driver = nullptr;
}

// Clicks on the cards as an impatient player makes them; each taken only when the
// table can take it.
TEST(CardTable, ClicksInTheDealTwiceOnACardAndOnAThirdCardAreNotTaken)
{
    int phase = 0;
    int second = -1;
    int third = -1;
    std::vector<std::string> seen;
    const auto picks = [](DialogMiniGame& cards) {
        return std::to_string(cards.picks[0]) + "," + std::to_string(cards.picks[1]);
    };
    runCards(1, 2, [&](SceneGame&, DialogMiniGame& cards) {
        switch (phase) {
        case 0: { // in the deal
            const PointF c = cardCentre(cards, 0);
            kv::daybot::clickAt(window(), c.x, c.y);
            phase = 1;
            return false;
        }
        case 1:
            if (cards.mode != DialogMiniGame::Playing || cards.animating)
                return false;
            seen.push_back("after the deal " + picks(cards));
            {
                // One card clicked twice in one frame.
                const PointF a = cardCentre(cards, 0);
                kv::daybot::clickAt(window(), a.x, a.y);
                kv::daybot::clickAt(window(), a.x, a.y);
            }
            phase = 2;
            return false;
        case 2:
            seen.push_back("one card twice " + picks(cards));
            for (int k = 1; k < cards.numCardsX * cards.numCardsY && second < 0; ++k)
                if (cards.faceAt(k) != cards.faceAt(0))
                    second = k;
            for (int k = 1; k < cards.numCardsX * cards.numCardsY && third < 0; ++k)
                if (k != second)
                    third = k;
            {
                // Two more cards in one frame, while the first still turns.
                const PointF b = cardCentre(cards, second);
                const PointF c = cardCentre(cards, third);
                kv::daybot::clickAt(window(), b.x, b.y);
                kv::daybot::clickAt(window(), c.x, c.y);
            }
            phase = 3;
            return false;
        case 3:
            seen.push_back("two more " + picks(cards));
            phase = 4;
            return false;
        default:
            // A third card clicked every few frames while the pair is up and turns back.
            if (cards.shownPicks == 2 && cards.picks[0] >= 0) {
                if (++phase % 3 == 0) {
                    const PointF c = cardCentre(cards, third);
                    kv::daybot::clickAt(window(), c.x, c.y);
                }
                if (phase == 12)
                    save("pair_up");
                return false;
            }
            if (cards.picks[0] >= 0 || cards.animating)
                return false;
            seen.push_back("turned back " + picks(cards) + " tries " + std::to_string(cards.triesLeft));
            return true;
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"after the deal -1,-1", "one card twice 0,-1",
                                              "two more 0," + std::to_string(second), "turned back -1,-1 tries 3"}));
}

// Phases 0 and 1 of a test: the first card clicked once the table takes clicks, then,
// while it turns, the window's event `type`; phase 2 follows.
void turnACardThen(DialogMiniGame& cards, int& phase, kv::host::EventType type)
{
    if (phase == 0 && cards.mode == DialogMiniGame::Playing && !cards.animating) {
        const PointF a = cardCentre(cards, 0);
        kv::daybot::clickAt(window(), a.x, a.y);
        phase = 1;
    } else if (phase == 1 && cards.animating) {
        kv::host::Event event;
        event.type = type;
        window().pushEvent(event);
        phase = 2;
    }
}

// The window loses its focus while a card turns: the in-game menu holds the cards and
// a click on a card under it turns nothing. Left from that menu, the won day is kept;
// played again, the day's cards come fresh.
TEST(CardTable, TheDayLeftFromTheMenuWhileACardTurnsIsKeptAndItsCardsComeFresh)
{
    int phase = 0;
    int funds = 0;
    int kept = -1;
    std::vector<std::string> seen;
    runCards(1, 2, [&](SceneGame& level, DialogMiniGame& cards) {
        switch (phase) {
        case 0:
        case 1:
            turnACardThen(cards, phase, kv::host::EventType::FocusLost);
            return false;
        case 2:
            if (!dialogReady(&level, "DIALOG_MENU"))
                return false;
            {
                const PointF b = cardCentre(cards, cards.numCardsX * cards.numCardsY - 1);
                kv::daybot::clickAt(window(), b.x, b.y);
            }
            phase = 3;
            return false;
        case 3:
            seen.push_back("under the menu " + std::to_string(cards.picks[0]) + "," + std::to_string(cards.picks[1]));
            funds = level.funds;
            {
                // What a start after a kill now would read.
                SmartPtr<KavrinPlayer> saved(new KavrinPlayer("Fin"));
                SmartPtr<PropertyNode> entry(new PropertyNode("player", "Player"));
                saved->readFromNode(*entry);
                kept = saved->level(1, 2).total;
            }
            clickComponent(level.dialogCache["DIALOG_MENU"], "BUTTON_MAPSCREEN");
            phase = 4;
            return false;
        case 4:
            if (!dialogReady(&level, "TEXT_MENU_STOP_CARDS"))
                return false;
            save("leave_the_cards");
            clickComponent(level.dialogCache["TEXT_MENU_STOP_CARDS"], "BUTTON_YES");
            phase = 5;
            return false;
        default:
            // The day again, its cards dealt afresh.
            if (cards.step != 0 || cards.mode != DialogMiniGame::Preview)
                return false;
            seen.push_back("again: picks " + std::to_string(cards.picks[0]) + "," + std::to_string(cards.picks[1]) +
                           " tries " + std::to_string(cards.triesLeft) + " on the table " +
                           std::to_string(cards.dealtCards() - cards.countRemovedCards()));
            return true;
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"under the menu 0,-1", "again: picks -1,-1 tries 4 on the table 12"}));
    EXPECT_GT(funds, 0);
    EXPECT_EQ(kept, funds) << "the won day is saved while its cards are on the table";
}

} // namespace

namespace {

// The window closed while a card turns: the quit question holds the cards, a card
// clicked under it is not turned, and after "No" the game goes on to its end board,
// where clicks are not taken either.
TEST(CardTable, TheQuitQuestionHoldsTheCardsAndNoGoesOn)
{
    int phase = 0;
    int step = -1;
    std::string question;
    std::vector<std::string> seen;
    runCards(1, 2, [&](SceneGame& level, DialogMiniGame& cards) {
        switch (phase) {
        case 0:
        case 1:
            turnACardThen(cards, phase, kv::host::EventType::Close);
            return false;
        case 2:
            if (!dialogReady(&level, "CTEXT_QUESTION_QUIT"))
                return false;
            save("quit_over_cards");
            if (Sprite* message = level.dialogCache["CTEXT_QUESTION_QUIT"]->findComponent("MESSAGE"))
                if (message->isKindOf(types::Label))
                    question = static_cast<Label*>(message)->getText();
            step = cards.step;
            {
                const PointF b = cardCentre(cards, cards.numCardsX * cards.numCardsY - 1);
                kv::daybot::clickAt(window(), b.x, b.y);
            }
            phase = 3;
            return false;
        case 3:
        case 4:
        case 5:
        case 6:
            ++phase; // a few frames under the question
            return false;
        case 7:
            seen.push_back("under the question: step " + std::to_string(cards.step) + " of " + std::to_string(step) +
                           ", picks " + std::to_string(cards.picks[0]) + "," + std::to_string(cards.picks[1]));
            clickComponent(level.dialogCache["CTEXT_QUESTION_QUIT"], "BUTTON_NO");
            phase = 8;
            return false;
        case 8: {
            // On to the end: every pair found, the first card's twin first.
            if (cards.mode == DialogMiniGame::Over && cards.messageLabel && cards.messageLabel->alpha > 0) {
                const PointF c = cardCentre(cards, 0);
                kv::daybot::clickAt(window(), c.x, c.y);
                save("end_board");
                seen.push_back("end board: " + cards.messageLabel->getText());
                phase = 9;
                return false;
            }
            if (cards.mode != DialogMiniGame::Playing || cards.animating || level.isDialogShown("CTEXT_QUESTION_QUIT"))
                return false;
            const auto byFace = kv::daybot::cardsByFace(kv::daybot::miniGameCards(&cards), 1, cards.numCardsX);
            int next = -1;
            if (cards.picks[0] >= 0) {
                for (int k : byFace.at(cards.faceAt(cards.picks[0])))
                    if (k != cards.picks[0])
                        next = k;
            } else if (!byFace.empty()) {
                next = byFace.begin()->second[0];
            }
            if (next >= 0) {
                const PointF c = cardCentre(cards, next);
                kv::daybot::clickAt(window(), c.x, c.y);
            }
            return false;
        }
        default:
            seen.push_back("after a click on the board: mode " + std::to_string(cards.mode) + " picks " +
                           std::to_string(cards.picks[0]));
            return true;
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"under the question: step 1 of 1, picks 0,-1",
                                              "end board: You earned $220\nEvery pair found!",
                                              "after a click on the board: mode 3 picks -1"}));
    EXPECT_NE(question.find("the pairs of the card game"), std::string::npos) << question;
}

} // namespace
