// The end of a day as a player meets it: the game's own application from the built
// data set, headless on a manual clock, a day's clock run out with its goal passed;
// the board of the day's finds read back from the screen, then the cards played
// through the window's pointer events: clicks in the deal, on one card twice, on
// three cards in one frame, while a pair is up, under the in-game menu, and the day
// left from that menu while a card turns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/PropertyNode.h"
#include "framework/gui/Label.h"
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
        if (onFinds && level->state == LevelSite::StateFoundArtifacts) {
            if (onFinds(*level)) {
                onFinds = nullptr;
                Application::running = false;
            }
            patience.reset();
            return false;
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
        // The day's finds as Lucy crates them, each with what it earned.
        // Ten kinds a country: a longer day finds some of them again. The grades take turns.
        static const char* const grades[] = {"BRONZE", "SILVER", "GOLD"};
        for (int n = 1; n <= finds; ++n) {
            level->lastCrateAmount = 30 + 7 * n;
            level->lastCrateGrade = grades[n % 3];
            level->addFoundArtifact((n - 1) % 10 + 1);
        }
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
    int finds = 0;
    std::function<bool(SceneGame&)> onFinds;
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

// The game run into (world, day) by a driver that `setUp` prepares; answers it once
// the game has ended.
SmartPtr<Driver> runDay(int world, int day, const std::function<void(Driver&)>& setUp)
{
    const kv::test::FreshHome home;
    kv::host::ManualClock clock;
    g_driver = new Driver();
    g_driver->world = world;
    g_driver->day = day;
    setUp(*g_driver);
    const fs::path bin = kvtools::builtDataFolder().parent_path() / "bin";
    kvtools::runGame(clock, {bin.string(), "../data", "../../data"}, &makeDriver);
    EXPECT_FALSE(g_driver->stuck);
    return std::exchange(g_driver, nullptr);
}

void runCards(int world, int day, std::function<bool(SceneGame&, DialogMiniGame&)> onCards)
{
    const SmartPtr<Driver> ran = runDay(world, day, [&](Driver& driver) { driver.onCards = std::move(onCards); });
    EXPECT_EQ(ran->onCards, nullptr) << "the card game was played";
}

// The board of a day's finds once the last has landed, read back from the screen:
// a compartment for each find with the find standing in it and its name under it,
// little bare board round them, centred under the clock.
void lookAtTheFindsBoard(int finds)
{
    SCOPED_TRACE(std::to_string(finds) + " finds");
    bool looked = false;
    const SmartPtr<Driver> ran = runDay(1, 2, [&](Driver& driver) {
        driver.finds = finds;
        driver.onFinds = [&, finds](SceneGame& level) {
            if (int(level.foundArtifacts.size()) != finds)
                return false;
            Sprite* last = level.foundArtifacts.back().get();
            auto* lastName = dynamic_cast<Label*>(last->firstChild);
            if (!last->visible || last->scaleX < level.foundArtifactScale || !lastName || lastName->alpha < 255)
                return false;
            kvtools::Picture shot;
            if (!kvtools::grabScreen(g_driver->inner.get(), shot))
                return false;
            looked = true;
            save("found_board_" + std::to_string(finds));
            const auto rgb = [&](int x, int y) {
                const std::uint8_t* p = shot.at(x, y);
                return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            };
            const auto near = [](uint32_t a, uint32_t b) {
                for (int shift = 0; shift <= 16; shift += 8)
                    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 6)
                        return false;
                return true;
            };
            constexpr uint32_t kRim = 0xC08A3E;
            constexpr uint32_t kWood = 0x4A2E14;
            constexpr uint32_t kVelvet = 0x6E2A26;
            constexpr uint32_t kShadow = 0x2E120E;
            // The board by its rim.
            int left = shot.width, right = -1, top = shot.height, bottom = -1;
            for (int y = 0; y < shot.height; ++y)
                for (int x = 0; x < shot.width; ++x)
                    if (near(rgb(x, y), kRim)) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            EXPECT_NEAR((left + right) / 2.0, 400, 3) << "centred";
            EXPECT_GT(left, 0) << "the board whole on the screen";
            EXPECT_LT(right, shot.width - 1);
            EXPECT_LT(bottom, shot.height - 1);
            if (level.clock) {
                EXPECT_GE(top, level.clock->localToGlobal(0, level.clock->getHeight()).y) << "under the clock";
            }
            // The compartments as the scene has them, each read on the screen.
            std::vector<Sprite*> trays;
            for (GameNode* node = level.firstChild; node; node = node->nextSibling)
                if (node->name == "FOUND_ARTIFACTS_TRAY" && node->visible)
                    trays.push_back(static_cast<Sprite*>(node));
            EXPECT_EQ(int(trays.size()), 2 * finds) << "a compartment (its shadow and velvet) for each find";
            EXPECT_EQ(size_t(level.foundArtifacts.size()), trays.size() / 2);
            if (size_t(level.foundArtifacts.size()) != trays.size() / 2)
                return true;
            int gridTop = bottom;
            for (size_t t = 1; t < trays.size(); t += 2) {
                const Sprite& tray = *trays[t];
                const int x0 = int(tray.getX()), y0 = int(tray.getY());
                const int x1 = int(tray.getX() + tray.getWidth()), y1 = int(tray.getY() + tray.getHeight());
                gridTop = std::min(gridTop, y0);
                // Its find (the finds land in the compartments' order) and where its lines start.
                Sprite* shown = level.foundArtifacts[int(t / 2)].get();
                const int feet = int(shown->localToGlobal(0, shown->getHeight()).y);
                EXPECT_TRUE(shown->visible);
                EXPECT_GE(shown->localToGlobal(0, 0).y, y0) << "the find inside its compartment";
                EXPECT_LE(feet, y1);
                int velvet = 0, find = 0, words = 0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) {
                        const uint32_t c = rgb(x, y);
                        const bool ground = near(c, kVelvet) || near(c, kShadow);
                        velvet += ground ? 1 : 0;
                        if (!ground && y < feet)
                            ++find;
                        // The name's light letters under the find.
                        if (y >= feet && (c >> 16) > 0xE0 && ((c >> 8) & 0xFF) > 0xD0 && (c & 0xFF) > 0xB0)
                            ++words;
                    }
                const int area = (x1 - x0) * (y1 - y0);
                SCOPED_TRACE("compartment at " + std::to_string(x0) + "," + std::to_string(y0));
                EXPECT_GT(velvet, area / 3) << "its velvet shows";
                const float shownWidth = shown->localToGlobal(shown->getWidth(), 0).x - shown->localToGlobal(0, 0).x;
                EXPECT_GT(float(find), shownWidth * shownWidth / 6) << "a find stands in it";
                EXPECT_GT(words, 40) << "its name under it";
            }
            // Bare wood between the rim and the compartments (and beside a short last
            // row): a frame round them, not a field they stand in.
            int wood = 0, inside = 0;
            for (int y = gridTop; y < bottom - 4; ++y)
                for (int x = left + 4; x < right - 4; ++x) {
                    ++inside;
                    wood += near(rgb(x, y), kWood) ? 1 : 0;
                }
            EXPECT_LT(wood, inside * 2 / 5) << wood << " of " << inside << " pixels bare board";
            // The title's gold letters over the compartments.
            int gold = 0;
            for (int y = top; y < gridTop; ++y)
                for (int x = left; x < right; ++x) {
                    const uint32_t c = rgb(x, y);
                    gold += (c >> 16) > 0xE0 && ((c >> 8) & 0xFF) > 0xB0 && (c & 0xFF) < 0x90 ? 1 : 0;
                }
            EXPECT_GT(gold, 150) << "the board's title";
            return true;
        };
    });
    EXPECT_TRUE(looked) << "the board of finds was seen";
    EXPECT_EQ(ran->onFinds, nullptr);
}

TEST(CardTable, TheDaysFindsStandInACompartmentEachOnABoardSizedToThem)
{
    for (const int finds : {1, 3, 5})
        lookAtTheFindsBoard(finds);
}

// The most finds one day of the data set can bring: its holes' artifact counts (a day
// that counts none gives each open hole three).
int mostFindsOfADay()
{
    std::ifstream in(kvtools::builtDataFolder() / "properties" / "levels.xml");
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::regex start(R"re(<SceneGame id="LEVEL\d+_\d+")re");
    static const std::regex hole(R"re(<KavrinHole [^>]*startstate="(active|survey)")re");
    std::vector<size_t> starts;
    for (std::sregex_iterator it(file.begin(), file.end(), start), end; it != end; ++it)
        starts.push_back(size_t(it->position()));
    int most = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t to = i + 1 < starts.size() ? starts[i + 1] : file.size();
        const std::string day = file.substr(starts[i], to - starts[i]);
        int finds = 0;
        for (int k = 1; k <= 8; ++k) {
            const std::regex count("id=\"num_holes_with_" + std::to_string(k) + "_artifacts\" value=\"(\\d+)\"");
            std::smatch found;
            if (std::regex_search(day, found, count))
                finds += k * std::stoi(found[1]);
        }
        if (finds == 0)
            finds = 3 * int(std::distance(std::sregex_iterator(day.begin(), day.end(), hole), std::sregex_iterator()));
        most = std::max(most, finds);
    }
    return most;
}

// A long day's finds all stay on the board, none scrolled away, up to the most a day
// of the game can bring.
TEST(CardTable, EveryFindOfALongDayStaysOnTheBoard)
{
    const int most = mostFindsOfADay();
    ASSERT_GE(most, 11) << "the data set's longest day";
    for (const int finds : {11, 15, most})
        lookAtTheFindsBoard(finds);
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
