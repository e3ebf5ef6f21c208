// The card mini-game: dealing, clamps, a game played by clicks to a win and to a
// blank loss, refused clicks, and a dialog dropped in the middle of a turn.
#include "game/shell/DialogMiniGame.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/app/HighScoreManager.h"
#include "framework/core/Rand.h"
#include "framework/platform/Message.h"
#include "framework/platform/MouseCursorCounter.h"
#include "framework/render/Image.h"
#include "framework/render/ImageFrame.h"
#include "framework/resources/ResourceFont.h"
#include "framework/resources/ResourceImage.h"
#include "tests/support/MemoryFont.h"
#include "game/common/KavrinScoreEntry.h"
#include "game/common/WorldTables.h"
#include "game/level/SceneGame.h"
#include "game/shell/DialogMenu.h"
#include "tests/framework/scene/SceneTestSupport.h"
#include "tests/game/shell/MusicTestSupport.h"
#include "tests/game/shell/StoryTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tools/daybot/DayPlayer.h"

namespace {

constexpr int kFrame = 10;

// Where the words of the score pop-up made of `labels` n and n + 1 (amount, then
// caption) stand on the screen: centred on the first line's point, as wide as the
// wider line, from the first line's top to the second's foot.
struct PopupWords {
    float left, right, top, bottom;
    std::string text;
};

PopupWords popupWords(const QZ2::QZVector<QZ2::SmartPtr<QZ2::Label>>& labels, int n)
{
    QZ2::Label& a = *labels[n];
    QZ2::Label& c = *labels[n + 1];
    const auto from = a.parent->localToGlobal(a.getX(), a.getY());
    const auto to = c.parent->localToGlobal(c.getX(), c.getY() + c.getHeight());
    const float half = std::max(a.measureText(QZ2::UTF8String(a.getText()), -1),
                                c.measureText(QZ2::UTF8String(c.getText()), -1)) / 2;
    return {from.x - half, from.x + half, from.y, to.y, a.getText() + " " + c.getText()};
}

class DialogMiniGameTest : public kv::test::StoryFixture {
protected:
    void SetUp() override
    {
        StoryFixture::SetUp();
        currentWorld = 1;
        const std::pair<const char*, int> constants[] = {
            {"MINIGAME_GREECE_NUM_CARDS_X", 4},   {"MINIGAME_GREECE_NUM_CARDS_Y", 2},
            {"MINIGAME_CARD_WIDTH", 68},          {"MINIGAME_CARD_HEIGHT", 68},
            {"MINIGAME_CARD_DELTA_X", 15},        {"MINIGAME_CARD_DELTA_Y", 15},
            {"TIME_MINIGAME_BEFORE_PREVIEW_DELAY", 100}, {"TIME_MINIGAME_CARD_FLIP_FRAMESPEED", 20},
            {"TIME_MINIGAME_CARD_FLIP_DELAY", 100}, {"TIME_MINIGAME_MATCH_REMOVE", 100},
            {"TIME_MINIGAME_END_GAME_FADE", 100}, {"TIME_MINIGAME_END_GAME_DELAY", 200},
            {"TIME_MINIGAME_LOSE_GAME_PRE_FLIP_DELAY", 100}, {"TIME_MINIGAME_LOSE_GAME_POST_FLIP_DELAY", 100},
            {"DIALOG_FADE_TIME", 100},
            {"SCORE_MINIGAME_MATCH", 40},         {"SCORE_MINIGAME_WIN", 150},
        };
        for (const auto& [key, value] : constants)
            setConstant(key, value);
        setText("TEXT_MINIGAME_MISSES", "Misses left: %d");
        setText("TEXT_MINIGAME_MONEYEARNED", "Earned $%d");
        setText("TEXT_MINIGAME_YOUWIN", "You win");
        setText("TEXT_MINIGAME_YOULOSE", "You lose");
        setText("TEXT_MINIGAME_YOUBLANKED", "No pairs");
        addImage("minigame_greece", "MINIGAME_CARD_BACK_GREECE", 1);
        addImage("minigame_greece", "MINIGAME_CARD_BACK_ANI_GREECE", 4);
        addImage("minigame", "MINIGAME_GENERIC_FACE_BLANK", 1);
        addLoggedSounds("minigame", {"SOUND_MINIGAME_FLIP_CARD", "SOUND_MINIGAME_REVEAL_CARDS", "SOUND_MINIGAME_MATCH",
                                     "SOUND_MINIGAME_MATCH_FAIL", "SOUND_MINIGAME_BOARD_CLEARED",
                                     "SOUND_MINIGAME_GAME_OVER", "SOUND_MINIGAME_NO_MATCHES"});
        addLoggedSounds("scenegame", {"SOUND_UI_PAUSE", "SOUND_UI_RESUME"});
        dialogBlueprint(R"(<DialogMiniGame id="DIALOG_MINIGAME_1" width="600" height="400">)"
                        R"(<Vector id="components"><Label name="MISSES"/></Vector></DialogMiniGame>)");
        level = new SceneGame(kv::test::xmlNode(R"(<SceneGame id="LEVEL1_1"/>)").get());
        manager->addScene("LEVEL1_1", level);
        level->QZ2::Scene::resume();
        level->state = LevelSite::StateMiniGame;
        level->minigamePreviewTime = 200;
        level->minigameCardsOfEachType = 2;
    }

    // An opaque picture of `frames` frames, each 68 x 68 unless told, as an image resource.
    void addImage(const std::string& sectionName, const std::string& name, int frames, int width = 68, int height = 68)
    {
        QZ2::ResourceSection* section = resources->getSection(sectionName);
        if (!section) {
            section = new QZ2::ResourceSection(sectionName, false);
            resources->registerSection(section);
        }
        auto* data = new scenetest::MemoryImageData(width * frames, height);
        for (uint32_t& pixel : data->pixels)
            pixel = 0xFF336699u;
        auto* resource = new QZ2::ResourceImage("", "", frames);
        resource->images.set("", QZ2::SmartPtr<QZ2::Image>(new QZ2::Image(data, frames, frames)));
        resource->setLoaded();
        section->addResource(name, resource);
    }

    // The shared generator again from the fixture's seed.
    static void reseed()
    {
        QZ2::releaseInstance<QZ2::Random>();
        QZ2::Random::instance = new QZ2::Random(kSeed);
        QZ2::Random::instance->addRef();
    }
    // The pointer over the middle of the first card.
    static QZ2::MouseMessageData overFirstCard(DialogMiniGame* game)
    {
        QZ2::Sprite* card = game->cardSprites[0][0];
        const auto centre = card->localToGlobal(card->getWidth() / 2, card->getHeight() / 2);
        return QZ2::MouseMessageData(centre.x, centre.y, 0, false);
    }

    // A card game in a painted frame of that size at that place, on a darkened screen,
    // shown on the scene.
    static DialogMiniGame* showFramed(SceneGame& scene, const std::string& id, int x, int y, int width, int height)
    {
        QZ2::SmartPtr<QZ2::PropertyNode> node = kv::test::xmlNode(
            R"(<DialogMiniGame id=")" + id + R"(" x=")" + std::to_string(x) + R"(" y=")" + std::to_string(y) +
            R"(" minwidth=")" + std::to_string(width) + R"(" minheight=")" + std::to_string(height) +
            R"(" dodarkenbackground="true">)"
            R"(<DialogPainter id="painter" name="painter" centercolor="0" centeralpha="255"/>)"
            R"(<Vector id="components"><Label name="MISSES"/></Vector></DialogMiniGame>)");
        auto* game = new DialogMiniGame(node.get());
        game->name = id;
        scene.dialogCache[id] = game;
        scene.showDialog(game);
        return game;
    }

    // The game's own board as the data lays it out on a darkened screen: its frame at
    // (x, y), the header at its top and the misses line at its foot, both centred.
    struct Board {
        int x, y, width, height;
        int headerY, headerHeight, missesY, textWidth;
        std::string table = {}; // the baize under the cards, at (tableX, tableY); none when empty
        int tableX = 0, tableY = 0;
    };
    DialogMiniGame* showBoard(const Board& b)
    {
        const auto attr = [](const char* name, int value) { return std::string(" ") + name + "=\"" + std::to_string(value) + "\""; };
        QZ2::SmartPtr<QZ2::PropertyNode> node = kv::test::xmlNode(
            R"(<DialogMiniGame id="DIALOG_MINIGAME_1")" + attr("x", b.x) + attr("y", b.y) + attr("minwidth", b.width) +
            attr("minheight", b.height) + R"( dodarkenbackground="true">)" +
            R"(<DialogPainter id="painter" name="painter" centercolor="0" centeralpha="255"/><Vector id="components">)" +
            (b.table.empty() ? std::string()
                             : R"(<Sprite name="CARD_TABLE" section="minigame" image=")" + b.table + "\"" +
                                   attr("x", b.tableX) + attr("y", b.tableY) + "/>") +
            R"(<Label name="HEADER" anchorpoint="top" text="Match the finds!")" + attr("x", b.width / 2) +
            attr("y", b.headerY) + attr("width", b.textWidth) + attr("height", b.headerHeight) + "/>" +
            R"(<Label name="MISSES" anchorpoint="top" height="24")" + attr("x", b.width / 2) + attr("y", b.missesY) +
            attr("width", b.textWidth) + "/></Vector></DialogMiniGame>");
        auto* game = new DialogMiniGame(node.get());
        game->name = "DIALOG_MINIGAME_1";
        level->dialogCache["DIALOG_MINIGAME_1"] = game;
        level->showDialog(game);
        return game;
    }

    DialogMiniGame* open()
    {
        auto* dialog = static_cast<DialogMiniGame*>(level->getDialog("DIALOG_MINIGAME_1"));
        EXPECT_NE(dialog, nullptr);
        level->showDialog(dialog);
        return dialog;
    }
    // Runs frames until the condition holds (at most 20 s of game time).
    template <class Condition>
    bool runUntil(Condition condition)
    {
        for (int t = 0; t < 20000; t += kFrame) {
            if (condition())
                return true;
            frame(kFrame);
        }
        return condition();
    }
    bool clickCard(DialogMiniGame* game, int index)
    {
        QZ2::Sprite* card = game->cardSprites[size_t(index / game->numCardsX)][size_t(index % game->numCardsX)];
        const auto centre = card->localToGlobal(card->getWidth() / 2, card->getHeight() / 2);
        QZ2::MouseMessageData up(centre.x, centre.y, 0, false);
        return game->onMouseUp(&up);
    }
    // Waits until the dialog takes clicks again.
    void settle(DialogMiniGame* game)
    {
        ASSERT_TRUE(runUntil([&] { return !game->animating || game->mode != DialogMiniGame::Playing; }));
    }
    // Greece's table with its end board and faces, played from the start to a clear
    // table; null when play never starts.
    DialogMiniGame* openAndClearGreecesTable()
    {
        addImage("minigame", "MINIGAME_MESSAGE_PLATE", 1, 400, 112);
        for (int n = 1; n <= 10; ++n)
            addImage("minigame_greece", "MINIGAME_GREECE_FACE_" + std::to_string(n), 1, 60, 60);
        level->minigamePreviewTime = 0;
        DialogMiniGame* game = open();
        if (!runUntil([&] { return game->mode == DialogMiniGame::Playing; }))
            return nullptr;
        clearTheTable(game);
        return game;
    }
    // Clears the table pair by pair, each pair once the dialog takes clicks again.
    void clearTheTable(DialogMiniGame* game)
    {
        for (const auto& [face, where] : cellsByFace(game)) {
            settle(game);
            ASSERT_TRUE(clickCard(game, where[0])) << face;
            ASSERT_TRUE(clickCard(game, where[1])) << face;
        }
    }
    // Turns one pair, then two cards that do not match: with one try the loss
    // after a pair.
    void pairThenMiss(DialogMiniGame* game)
    {
        const auto cells = cellsByFace(game);
        auto face = cells.begin();
        ASSERT_TRUE(clickCard(game, face->second[0]));
        ASSERT_TRUE(clickCard(game, face->second[1]));
        settle(game);
        ++face;
        ASSERT_TRUE(clickCard(game, face->second[0]));
        ASSERT_TRUE(clickCard(game, std::next(face)->second[0]));
    }
    // The cells of each face.
    static std::map<int, std::vector<int>> cellsByFace(const DialogMiniGame* game)
    {
        std::map<int, std::vector<int>> cells;
        for (int k = 0; k < game->numCardsX * game->numCardsY; ++k)
            if (game->faceAt(k) >= 0)
                cells[game->faceAt(k)].push_back(k);
        return cells;
    }
    bool played(const std::string& name) const { return std::find(playedList().begin(), playedList().end(), name) != playedList().end(); }
    const std::vector<std::string>& playedList() const { return StoryFixture::played; }

    // The money pop-ups the level shows, oldest first, with the node each is drawn in.
    std::vector<std::pair<std::string, QZ2::GameNode*>> moneyPopups() const
    {
        std::vector<std::pair<std::string, QZ2::GameNode*>> popups;
        for (const auto& label : level->scorePopupLabels)
            if (label->getText().starts_with("$"))
                popups.emplace_back(label->getText(), label->parent);
        return popups;
    }

    // The pop-up labels whose rise of 100 px comes within `margin` px of the end
    // message's board, each told with its place and the board's.
    std::vector<std::string> popupsNearTheBoard(DialogMiniGame& game, float margin) const
    {
        std::vector<std::string> near;
        QZ2::Sprite& plate = *game.messagePlate;
        const auto a = plate.localToGlobal(0, 0);
        const auto z = plate.localToGlobal(plate.getWidth(), plate.getHeight());
        const float left = std::min(a.x, z.x) - margin, right = std::max(a.x, z.x) + margin;
        const float top = std::min(a.y, z.y) - margin, bottom = std::max(a.y, z.y) + margin;
        for (const auto& label : level->scorePopupLabels) {
            const float width = std::max(label->getWidth(), label->measureText(QZ2::UTF8String(label->getText()), -1));
            const auto at = label->parent->localToGlobal(label->getX(), label->getY());
            if (at.x - width / 2 < right && left < at.x + width / 2 && at.y - 100 < bottom && top < at.y + label->getHeight())
                near.push_back("\"" + label->getText() + "\" at " + std::to_string(at.x) + "," + std::to_string(at.y) +
                               " and the board from " + std::to_string(left) + "," + std::to_string(top) + " to " +
                               std::to_string(right) + "," + std::to_string(bottom));
        }
        return near;
    }

    SceneGame* level = nullptr;
};

TEST_F(DialogMiniGameTest, DecksForAFullTableDealEveryFaceAsOftenAsAsked)
{
    setConstant("MINIGAME_GREECE_NUM_CARDS_X", 8);
    setConstant("MINIGAME_GREECE_NUM_CARDS_Y", 5);
    const struct {
        int per;
        int worldFaces, genericFaces, empty;
    } cases[] = {{4, 10, 0, 0}, {3, 10, 3, 1}};
    for (const auto& k : cases) {
        level->minigameCardsOfEachType = k.per;
        reseed();
        DialogMiniGame* game = open();
        const auto cells = cellsByFace(game);
        int world = 0, generic = 0, empty = 0;
        for (const auto& [face, where] : cells) {
            EXPECT_EQ(int(where.size()), k.per) << face;
            (face >= 100 ? world : generic) += 1;
            EXPECT_TRUE((face >= 100 && face <= 109) || (face >= 0 && face <= 9) || face == 51) << face;
        }
        for (int cell = 0; cell < 40; ++cell)
            empty += game->faceAt(cell) < 0;
        EXPECT_EQ(world, k.worldFaces);
        EXPECT_EQ(generic, k.genericFaces);
        EXPECT_EQ(empty, k.empty);

        // The deal drew three rounds of ten, then (only with generic faces) three
        // of eleven, then three rounds over the 40 places: the generator stands
        // where a fresh one of the same seed stands after as many draws.
        QZ2::Random reference(kSeed);
        const int draws = 30 + (k.genericFaces ? 33 : 0) + 120;
        for (int i = 0; i < draws; ++i)
            (void)reference.nextInt(0, 1000);
        EXPECT_EQ(QZ2::Random::instance->nextInt(0, 1 << 30), reference.nextInt(0, 1 << 30)) << k.per;

        // The same seed deals the same deck.
        const auto first = player->cardGrids[0];
        reseed();
        open();
        EXPECT_EQ(player->cardGrids[0], first);
        level->closeDialog("DIALOG_MINIGAME_1");
    }
}

// The camp pictogram each generic face shows, from the faces' own drawing recipes.
static std::map<int, std::string> genericFaceIcons()
{
    std::ifstream recipes(kv::test::sourceDir() / "data/sources/pictures/cards/cards.pic");
    std::map<int, std::string> icons;
    const std::string output = "output cards/minigame_generic_face_";
    const std::string frameOf = "frame ../camp/icon.svg ";
    int face = -1;
    for (std::string line; std::getline(recipes, line);) {
        if (line.starts_with(output)) {
            const std::string number = line.substr(output.size());
            face = !number.empty() && std::isdigit(static_cast<unsigned char>(number[0])) ? std::stoi(number) - 1 : -1;
        } else if (face >= 0 && line.starts_with(frameOf)) {
            const std::string rest = line.substr(frameOf.size());
            icons[face] = rest.substr(0, rest.find('='));
            face = -1;
        }
    }
    return icons;
}

// Each pair differs from every other by its picture, not by its disc's colour alone:
// every world's own board and a full table, over many deals.
TEST_F(DialogMiniGameTest, NoTwoPairsOfABoardShowTheSamePictogram)
{
    const auto icons = genericFaceIcons();
    ASSERT_GE(icons.size(), 58u);
    const struct {
        int world, columns, rows;
    } boards[] = {{1, 4, 3}, {2, 4, 3}, {3, 6, 3}, {4, 6, 3}, {5, 6, 3}, {6, 6, 3}, {7, 8, 3},
                  {1, 8, 5}, {2, 8, 5}, {3, 8, 5}, {4, 8, 5}, {5, 8, 5}, {6, 8, 5}, {7, 8, 5}};
    for (const auto& b : boards) {
        currentWorld = b.world;
        std::string upper;
        getWorldName(b.world, upper);
        setConstant("MINIGAME_" + upper + "_NUM_CARDS_X", b.columns);
        setConstant("MINIGAME_" + upper + "_NUM_CARDS_Y", b.rows);
        for (int seed = 1; seed <= 60; ++seed) {
            QZ2::releaseInstance<QZ2::Random>();
            QZ2::Random::instance = new QZ2::Random(seed);
            QZ2::Random::instance->addRef();
            DialogMiniGame* game = open();
            std::map<std::string, int> faceOfIcon;
            for (const auto& [face, where] : cellsByFace(game)) {
                if (face >= 100)
                    continue; // the world's own finds, each its own drawing
                ASSERT_TRUE(icons.contains(face)) << face;
                const auto [at, fresh] = faceOfIcon.emplace(icons.at(face), face);
                EXPECT_TRUE(fresh) << "world " << b.world << ", " << b.columns << " x " << b.rows << ", seed " << seed
                                   << ": faces " << at->second << " and " << face << " both show the "
                                   << icons.at(face);
            }
            level->closeDialog("DIALOG_MINIGAME_1");
        }
    }
}

TEST_F(DialogMiniGameTest, GridSizesAndCardsPerTypeAreClamped)
{
    const struct {
        int x, y, per;
        int columns, rows, dealt;
    } cases[] = {
        {20, 9, 4, 8, 5, 40}, {0, 0, 2, 1, 1, 0}, {-3, 2, 2, 1, 2, 2}, {3, 1, 1, 3, 1, 2}, {3, 1, 0, 3, 1, 2},
        {4, 2, 3, 4, 2, 6},
    };
    for (const auto& k : cases) {
        setConstant("MINIGAME_GREECE_NUM_CARDS_X", k.x);
        setConstant("MINIGAME_GREECE_NUM_CARDS_Y", k.y);
        level->minigameCardsOfEachType = k.per;
        DialogMiniGame* game = open();
        EXPECT_EQ(game->numCardsX, k.columns) << k.x;
        EXPECT_EQ(game->numCardsY, k.rows) << k.y;
        EXPECT_EQ(game->dealtCards(), k.dealt) << k.x << "x" << k.y << " per " << k.per;
        for (int cell = 0; cell < game->numCardsX * game->numCardsY; ++cell) {
            const QZ2::Sprite* card = game->cardSprites[size_t(cell / game->numCardsX)][size_t(cell % game->numCardsX)];
            EXPECT_EQ(card->visible, game->faceAt(cell) >= 0) << cell; // empty cells hold no card
        }
        level->closeDialog("DIALOG_MINIGAME_1");
    }
}

// The bots and the journey tests turn cards through the cards the player sees: the
// table the blueprint lays under them is a picture of its own, never one of them.
TEST_F(DialogMiniGameTest, ThePlayersEyesSeeTheDealtCardsInGridOrderNotTheTableUnderThem)
{
    addImage("minigame", "MINIGAME_TABLE_4", 1, 364, 320);
    addImage("minigame", "MINIGAME_MESSAGE_PLATE", 1, 400, 112);
    level->minigamePreviewTime = 0;
    dialogBlueprint(R"(<DialogMiniGame id="DIALOG_MINIGAME_1" width="600" height="400"><Vector id="components">)"
                    R"(<Sprite name="CARD_TABLE" image="MINIGAME_TABLE_4" section="minigame" x="37" y="72"/>)"
                    R"(<Label name="MISSES"/></Vector></DialogMiniGame>)");
    DialogMiniGame* game = open();
    ASSERT_NE(game->findComponent("CARD_TABLE"), nullptr);
    std::vector<QZ2::Sprite*> dealt;
    for (int cell = 0; cell < game->numCardsX * game->numCardsY; ++cell)
        dealt.push_back(game->cardSprites[size_t(cell / game->numCardsX)][size_t(cell % game->numCardsX)]);
    EXPECT_EQ(kv::daybot::miniGameCards(game), dealt);
    // Nor is the board the end message stands on.
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    clearTheTable(game);
    ASSERT_TRUE(runUntil([&] { return game->messagePlate != nullptr; }));
    EXPECT_EQ(kv::daybot::miniGameCards(game), dealt);
    level->closeDialog("DIALOG_MINIGAME_1");
}

TEST_F(DialogMiniGameTest, OnADarkenedScreenTheCardsCentreInTheFrame)
{
    // The darkening makes the dialog a screen-sized picture at (0, 0); the cards still
    // belong in the 520 x 470 frame at (100, 50).
    setConstant("DIALOG_BACKGROUND_ALPHA", 128);
    DialogMiniGame* game = showFramed(*level, "DIALOG_MINIGAME_1", 100, 50, 520, 470);
    ASSERT_NE(game->frameImage, nullptr);
    ASSERT_EQ(game->getWidth(), 800.0f);
    QZ2::Sprite* first = game->cardSprites[0][0];
    QZ2::Sprite* last = game->cardSprites[1][3];
    // left = (520 - 4 x 68 - 3 x 15) / 2 = 101, top = (470 - 2 x 68 - 15) / 2 + 10 = 169
    EXPECT_EQ(first->getX(), 100.5f);
    EXPECT_EQ(first->getY(), 168.5f);
    const auto leftEdge = first->localToGlobal(0, 0);
    const auto rightEdge = last->localToGlobal(last->getWidth(), last->getHeight());
    EXPECT_NEAR(leftEdge.x - 100.0f, 620.0f - rightEdge.x, 2.5f) << "as much room left and right of the cards";
    level->closeDialog("DIALOG_MINIGAME_1");
}

// Atlantis's four rows on a board centred on the screen as the game shows it, over a
// camp whose HUD stands as the game lays it out: the board keeps clear of the HUD's
// words (the goal line turned "Expert: ..." reached down to its top edge).
TEST_F(DialogMiniGameTest, TheTallestBoardKeepsClearOfTheHudsWords)
{
    currentWorld = 7;
    for (const auto& [key, value] : {std::pair<const char*, int>{"MINIGAME_ATLANTIS_NUM_CARDS_X", 6},
                                     {"MINIGAME_ATLANTIS_NUM_CARDS_Y", 4}, {"MINIGAME_CARD_WIDTH", 64},
                                     {"MINIGAME_CARD_HEIGHT", 84}, {"MINIGAME_CARD_DELTA_X", 10},
                                     {"MINIGAME_CARD_DELTA_Y", 10}, {"DIALOG_BACKGROUND_ALPHA", 128}})
        setConstant(key, value);
    addImage("minigame_atlantis", "MINIGAME_CARD_BACK_ATLANTIS", 1);
    struct Sign {
        const char* name;
        float x, y, width, height;
        const char* anchor;
    };
    std::string hud;
    for (const Sign& sign : {Sign{"DAY_TEXT", 96, 8, 220, 34, "topleft"}, Sign{"FUNDS_GOAL_TEXT", 96, 46, 220, 22, "topleft"},
                             Sign{"FUNDS_EARNED_TEXT", 410, 16, 240, 40, "top"}})
        hud += std::string(R"(<Label name=")") + sign.name + R"(" x=")" + std::to_string(sign.x) + R"(" y=")" +
               std::to_string(sign.y) + R"(" width=")" + std::to_string(sign.width) + R"(" height=")" +
               std::to_string(sign.height) + R"(" anchorpoint=")" + sign.anchor + R"("/>)";
    QZ2::SmartPtr<SceneGame> camp(new SceneGame(
        kv::test::xmlNode(R"(<SceneGame id="LEVEL7_1"><Vector id="scenecomponents">)" + hud + "</Vector></SceneGame>").get()));
    manager->addScene("LEVEL7_1", camp);
    camp->QZ2::Scene::resume();
    camp->state = LevelSite::StateMiniGame;
    camp->minigameCardsOfEachType = 2;
    camp->show();
    // Where centring puts a 544 x 470 board on the 800 x 600 screen.
    DialogMiniGame* game = showFramed(*camp, "DIALOG_MINIGAME_7", 128, 65, 544, 470);
    ASSERT_NE(game->frameImage, nullptr);
    ASSERT_EQ(game->dealtCards(), 24);
    const auto boardTop = game->componentContainer->localToGlobal(0, 0);
    const QZ2::ImageFrame* frame = game->frameImage->getFirstFrame();
    ASSERT_NE(frame, nullptr);
    const QZ2::RectF board{boardTop.x, boardTop.y, float(frame->width), float(frame->height)};
    int signs = 0;
    for (const char* name : {"DAY_TEXT", "FUNDS_GOAL_TEXT", "FUNDS_EARNED_TEXT"}) {
        QZ2::Sprite* sign = camp->findComponent(name);
        ASSERT_NE(sign, nullptr) << name;
        ++signs;
        const auto a = sign->localToGlobal(0, 0);
        const auto z = sign->localToGlobal(sign->getWidth(), sign->getHeight());
        EXPECT_FALSE(board.intersects(a.x, a.y, z.x - a.x, z.y - a.y))
            << "the board from y " << board.y << " meets " << name << " down to y " << z.y;
    }
    EXPECT_EQ(signs, 3);
    // Still on the screen, with every card on the board.
    EXPECT_LE(board.y + board.height, 600.0f);
    QZ2::Sprite* lastCard = game->cardSprites[3][5];
    const auto cardEnd = lastCard->localToGlobal(lastCard->getWidth(), lastCard->getHeight());
    EXPECT_LE(cardEnd.y, board.y + board.height);
    camp->closeDialog("DIALOG_MINIGAME_7");
}

TEST_F(DialogMiniGameTest, ADealWithoutCardsEndsAtOnceWithoutScore)
{
    setConstant("MINIGAME_GREECE_NUM_CARDS_X", 1);
    setConstant("MINIGAME_GREECE_NUM_CARDS_Y", 1);
    DialogMiniGame* game = open();
    ASSERT_TRUE(runUntil([&] { return game->closing; }));
    EXPECT_EQ(level->funds, 0);
    EXPECT_TRUE(moneyPopups().empty());
    EXPECT_TRUE(played("SOUND_UI_RESUME"));
}

TEST_F(DialogMiniGameTest, AGameWonByClicks)
{
    DialogMiniGame* game = open();
    EXPECT_EQ(game->missesLabel->getText(), "Misses left: 3");
    EXPECT_TRUE(played("SOUND_UI_PAUSE"));
    // The preview: clicks are refused until the cards lie face down again.
    run(200);
    EXPECT_EQ(game->mode, DialogMiniGame::Preview);
    EXPECT_FALSE(clickCard(game, 0));
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    EXPECT_FALSE(game->animating);

    const auto cells = cellsByFace(game);
    ASSERT_EQ(cells.size(), 4u); // 8 cards, 2 of each
    int pairs = 0;
    int lastRemoved = -1;
    for (const auto& [face, where] : cells) {
        ASSERT_TRUE(clickCard(game, where[0]));
        EXPECT_FALSE(clickCard(game, where[0])) << "a picked card is not taken again";
        ASSERT_TRUE(clickCard(game, where[1]));
        EXPECT_FALSE(clickCard(game, (where[1] + 1) % 8)) << "a third card is not taken";
        ++pairs;
        if (pairs < 4) {
            settle(game);
            EXPECT_EQ(level->funds, 40 * pairs);
            // The pair's pop-up is drawn among the cards, right after the one that completed it.
            QZ2::GameNode* second = game->cardSprites[size_t(where[1] / 4)][size_t(where[1] % 4)];
            EXPECT_EQ(moneyPopups().back(), std::make_pair(std::string("$40"), second->parent));
            EXPECT_TRUE(second->nextSibling && second->nextSibling->isKindOf(QZ2::types::Label));
            const QZ2::Label* money = nullptr;
            for (const auto& label : level->scorePopupLabels)
                money = label->getText() == "$40" ? label.get() : money;
            ASSERT_NE(money, nullptr);
            const auto* card = static_cast<QZ2::Sprite*>(second);
            EXPECT_LT(money->getY(), card->getY()) << "it rises above its card";
            EXPECT_NEAR(money->getX(), card->getX(), 68.0f);
            EXPECT_FALSE(clickCard(game, where[0])) << "the place of a removed card is empty";
            lastRemoved = where[1];
        }
    }
    EXPECT_NE(lastRemoved, -1);
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Over; }));
    // The last pair pays, then at once the cleared board, its pop-up drawn over the dialog.
    EXPECT_EQ(level->funds, 4 * 40 + 150);
    const auto popups = moneyPopups();
    ASSERT_GE(popups.size(), 2u);
    EXPECT_EQ(popups[popups.size() - 2], std::make_pair(std::string("$40"), game->cardSprites[0][0]->parent));
    EXPECT_EQ(popups.back(), std::make_pair(std::string("$150"), static_cast<QZ2::GameNode*>(level)));
    ASSERT_NE(game->messageLabel, nullptr);
    // The level's own score table: four pairs at 40 and the cleared board's 150.
    EXPECT_EQ(level->scoreAmount(SceneGame::MINIGAME_MATCH, false), 40);
    EXPECT_EQ(game->messageLabel->getText(), "Earned $310\nYou win");
    EXPECT_TRUE(played("SOUND_MINIGAME_BOARD_CLEARED"));
    ASSERT_TRUE(runUntil([&] { return game->closing; }));
    EXPECT_TRUE(played("SOUND_UI_RESUME"));
    EXPECT_FALSE(level->cursorRequest.isActive());
}

// The table cleared: the end words come up on their dark board, and the board's
// bonus pop-up, and the last pair's still rising, keep a margin clear of the whole
// board over their rise, not only of its words.
TEST_F(DialogMiniGameTest, ThePopupsOfAClearedTableKeepClearOfTheEndBoard)
{
    addImage("minigame", "MINIGAME_MESSAGE_PLATE", 1, 400, 112);
    level->minigamePreviewTime = 0;
    DialogMiniGame* game = open();
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    clearTheTable(game);
    ASSERT_TRUE(runUntil([&] { return game->messagePlate != nullptr; }));
    ASSERT_GE(game->messagePlate->getWidth(), 400.0f);
    const auto popups = moneyPopups();
    ASSERT_GE(popups.size(), 2u);
    EXPECT_EQ(popups.back().first, "$150");
    for (const std::string& near : popupsNearTheBoard(*game, 4))
        ADD_FAILURE() << near;
}

// The cleared table's pop-up on the game's own board (544 x 480 where the game
// shows it on a darkened screen, its header at the top and the misses line at the
// foot): it rises
// in the lane between the end board and the misses line, over the dialog, clear of
// both, rather than above the header and off the top of the screen.
TEST_F(DialogMiniGameTest, TheClearedTablesPopupRisesUnderTheEndBoard)
{
    setConstant("DIALOG_BACKGROUND_ALPHA", 128);
    addImage("minigame", "MINIGAME_MESSAGE_PLATE", 1, 400, 112);
    level->minigamePreviewTime = 0;
    DialogMiniGame* game = showBoard({128, 74, 544, 480, 14, 40, 430, 460});
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    clearTheTable(game);
    ASSERT_TRUE(runUntil([&] { return game->messagePlate != nullptr; }));
    const auto screenBox = [](QZ2::Sprite& sprite) {
        const auto a = sprite.localToGlobal(0, 0);
        const auto z = sprite.localToGlobal(sprite.getWidth(), sprite.getHeight());
        return std::array<float, 4>{std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
    };
    const auto board = screenBox(*game->messagePlate);
    QZ2::Sprite* misses = game->findComponent("MISSES");
    ASSERT_NE(misses, nullptr);
    const float missesTop = screenBox(*misses)[1];
    const auto frameTop = game->componentContainer->localToGlobal(0, 0);
    ASSERT_EQ(level->scorePopupLabels.size() % 2, 0u);
    const size_t last = level->scorePopupLabels.size() - 2;
    QZ2::Label& amount = *level->scorePopupLabels[last];
    QZ2::Label& caption = *level->scorePopupLabels[last + 1];
    ASSERT_EQ(amount.getText(), "$150");
    const auto top = amount.parent->localToGlobal(amount.getX(), amount.getY());
    const auto bottom = caption.parent->localToGlobal(caption.getX(), caption.getY() + caption.getHeight());
    EXPECT_GE(top.y - 100, board[3]) << "its rise stays under the board";
    EXPECT_LE(bottom.y, missesTop) << "and over the misses line";
    EXPECT_GT(top.x, frameTop.x);
    EXPECT_LT(top.x, frameTop.x + 544);
    // Every pop-up of the game, the last pairs' that stepped aside for the board too,
    // rises inside the game's frame: none over its border or the dimmed camp's signs.
    for (int n = 0; n + 1 < level->scorePopupLabels.size(); n += 2) {
        const PopupWords words = popupWords(level->scorePopupLabels, n);
        EXPECT_GE(words.left, frameTop.x) << words.text;
        EXPECT_LE(words.right, frameTop.x + 544) << words.text;
        EXPECT_GE(words.top, frameTop.y) << words.text;
        EXPECT_LE(words.bottom, frameTop.y + 480) << words.text;
    }
}

// Greece's table as the data lays it out (4 x 3 cards of 80 x 104 on a 374 x 356
// baize in a 448 x 480 frame centred on the screen, the header above, the misses line
// below, the pop-ups' faces about as wide as the game's): whichever card completes
// the last pair, every pop-up rises on the baize (down to the misses line) while the
// end board shows, none over the cream margin (white words on cream), the frame's
// border or the dimmed camp.
TEST_F(DialogMiniGameTest, OnGreecesTableEveryPopupRisesOnTheBaizeWhateverPairIsLast)
{
    for (const auto& [key, value] : {std::pair<const char*, int>{"MINIGAME_GREECE_NUM_CARDS_Y", 3},
                                     {"MINIGAME_CARD_WIDTH", 80}, {"MINIGAME_CARD_HEIGHT", 104},
                                     {"MINIGAME_CARD_DELTA_X", 10}, {"MINIGAME_CARD_DELTA_Y", 10},
                                     {"DIALOG_BACKGROUND_ALPHA", 128}, {"TIME_MINIGAME_END_GAME_FADE", 500},
                                     {"TIME_MINIGAME_END_GAME_DELAY", 1500}})
        setConstant(key, value);
    setText("TEXT_MINIGAME_MONEYEARNED", "You earned $%d");
    setText("TEXT_MINIGAME_YOUWIN", "Every pair found!");
    setText("TEXT_SCORE_MINIGAME_MATCH", "Pair found");
    setText("TEXT_SCORE_MINIGAME_WIN", "Clean sweep bonus");
    addImage("minigame", "MINIGAME_MESSAGE_PLATE", 1, 400, 112);
    addImage("minigame", "MINIGAME_TABLE_4", 1, 374, 356);
    QZ2::ResourceSection* fallback = resources->getSection("default");
    if (!fallback) {
        fallback = new QZ2::ResourceSection("default", false);
        resources->registerSection(fallback);
    }
    QZ2::ResourceSection* site = resources->getSection("kavrin");
    if (!site) {
        site = new QZ2::ResourceSection("kavrin", false);
        resources->registerSection(site);
    }
    const struct {
        QZ2::ResourceSection* section;
        const char* name;
        int width, height;
    } faces[] = {{site, "FONT_MONEY_EARNED", 18, 30}, {fallback, "FONT_SCORELABEL", 9, 20},
                 {fallback, "FONT_TEXT_LIGHT", 8, 20},
                 {resources->getSection("minigame"), "FONT_MINIGAME_MESSAGE", 16, 36}};
    setText("TEXT_MINIGAME_TALLY_SWEEP", "Pairs: %d x $%d + bonus $%d");
    for (const auto& face : faces) {
        const QZ2::SmartPtr<QZ2::PropertyNode> declaration(new QZ2::PropertyNode(face.name, "Font"));
        auto* font = new QZ2::ResourceFont(declaration.get());
        font->font = kv::test::monospaceFont(face.width, face.height, false);
        font->setLoaded();
        face.section->addResource(face.name, font);
    }
    level->minigamePreviewTime = 0;
    for (const int lastCard : {0, 3, 4, 7, 8, 11}) {
        SCOPED_TRACE(lastCard);
        DialogMiniGame* game = showBoard({176, 60, 448, 480, 12, 36, 434, 368, "MINIGAME_TABLE_4", 37, 72});
        ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
        // Every pair but the last card's, then that one, its last card last.
        auto cells = cellsByFace(game);
        const int lastFace = game->faceAt(lastCard);
        std::vector<int> order;
        for (const auto& [face, where] : cells)
            if (face != lastFace)
                order.insert(order.end(), where.begin(), where.end());
        const std::vector<int>& twins = cells[lastFace];
        order.push_back(twins[0] == lastCard ? twins[1] : twins[0]);
        order.push_back(lastCard);
        for (size_t n = 0; n < order.size(); n += 2) {
            settle(game);
            ASSERT_TRUE(clickCard(game, order[n]));
            ASSERT_TRUE(clickCard(game, order[n + 1]));
        }
        ASSERT_TRUE(runUntil([&] { return game->messagePlate != nullptr; }));
        ASSERT_NE(game->tallyLabel, nullptr) << "the board with its tally line";
        QZ2::Sprite* table = game->findComponent("CARD_TABLE");
        ASSERT_NE(table, nullptr);
        const auto baize = table->localToGlobal(0, 0);
        QZ2::Sprite* misses = game->findComponent("MISSES");
        ASSERT_NE(misses, nullptr);
        const float missesTop = misses->localToGlobal(0, 0).y;
        // Over the pop-ups' rise: the words of each on the baize, none on the cream
        // margin round it, the frame's border or the camp.
        for (int t = 0; t < 1500 && !game->closing; t += 100) {
            for (int n = 0; n + 1 < level->scorePopupLabels.size(); n += 2) {
                const PopupWords words = popupWords(level->scorePopupLabels, n);
                const std::string what = words.text + " at " + std::to_string(words.left) + "," +
                                         std::to_string(words.top) + " " + std::to_string(t) + " ms into the end";
                EXPECT_GE(words.left, baize.x) << what;
                EXPECT_LE(words.right, baize.x + 374) << what;
                // Clear of the baize's rim, not pressed against it.
                EXPECT_GE(words.left, baize.x + 8) << what;
                EXPECT_LE(words.right, baize.x + 374 - 8) << what;
                EXPECT_GE(words.top, baize.y) << what;
                EXPECT_LE(words.bottom, missesTop) << what;
            }
            run(100);
        }
        level->closeDialog("DIALOG_MINIGAME_1");
        level->scorePopupLabels.clear();
    }
}

// The baize's rim is a frame of its own: the pairs' pop-ups keep off it as they
// keep off the game's frame, so "Pair found" over the last column does not end
// pressed against its edge.
TEST_F(DialogMiniGameTest, ThePopupsKeepOffTheBaizesRim)
{
    addImage("minigame", "MINIGAME_TABLE_8", 1, 734, 356);
    DialogMiniGame* game = showBoard({24, 60, 752, 480, 12, 36, 434, 600, "MINIGAME_TABLE_8", 9, 72});
    QZ2::Sprite* table = game->findComponent("CARD_TABLE");
    ASSERT_NE(table, nullptr);
    const auto baize = table->localToGlobal(0, 0);
    const std::vector<QZ2::RectF> keepOuts = game->popupKeepOuts();
    ASSERT_GE(keepOuts.size(), 4u);
    // Its rim is 10 px of wood: a point within 4 px of it lies in a keep-out (the
    // pop-ups keep a few px more off every keep-out); the baize's middle in none.
    const auto kept = [&](float x, float y) {
        return std::any_of(keepOuts.begin(), keepOuts.end(), [&](const QZ2::RectF& r) {
            return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        });
    };
    const float middleX = baize.x + 367, middleY = baize.y + 178;
    EXPECT_FALSE(kept(middleX, middleY));
    EXPECT_TRUE(kept(baize.x + 734 - 13, middleY)) << "the right rim";
    EXPECT_TRUE(kept(baize.x + 13, middleY)) << "the left rim";
    EXPECT_TRUE(kept(middleX, baize.y + 13)) << "the top rim";
    EXPECT_FALSE(kept(baize.x + 734 - 15, middleY));
    EXPECT_FALSE(kept(baize.x + 15, middleY));
}

// A loss after a pair: the end board is stretched to its words' width, and the
// pair's pop-up, still rising, steps aside for the board as wide as it is drawn.
TEST_F(DialogMiniGameTest, APopupStepsAsideForTheEndBoardAsWideAsItsWords)
{
    addImage("minigame", "MINIGAME_MESSAGE_PLATE", 1);
    // 20 px a character: "Earned $40" makes the 68 px board 256 wide.
    const QZ2::SmartPtr<QZ2::PropertyNode> declaration(new QZ2::PropertyNode("FONT_MINIGAME_MESSAGE", "Font"));
    auto* face = new QZ2::ResourceFont(declaration.get());
    face->font = kv::test::monospaceFont(20, 30, false);
    face->setLoaded();
    resources->getSection("minigame")->addResource("FONT_MINIGAME_MESSAGE", face);
    level->minigameNumTries = 1;
    level->minigamePreviewTime = 0;
    DialogMiniGame* game = open();
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    const auto cells = cellsByFace(game);
    // The pair completed on the lower row's first card: its pop-up rises past the
    // board's left end as stretched, clear of the picture's own 68 px.
    const auto pair = cells.find(game->faceAt(4));
    ASSERT_NE(pair, cells.end());
    ASSERT_TRUE(clickCard(game, pair->second[0] == 4 ? pair->second[1] : pair->second[0]));
    ASSERT_TRUE(clickCard(game, 4));
    settle(game);
    auto other = cells.begin() == pair ? std::next(cells.begin()) : cells.begin();
    auto third = std::next(other) == pair ? std::next(pair) : std::next(other);
    ASSERT_TRUE(clickCard(game, other->second[0]));
    ASSERT_TRUE(clickCard(game, third->second[0]));
    ASSERT_TRUE(runUntil([&] { return game->messagePlate != nullptr; }));
    const auto a = game->messagePlate->localToGlobal(0, 0);
    const auto z = game->messagePlate->localToGlobal(game->messagePlate->getWidth(), 0);
    ASSERT_GE(z.x - a.x, 256.0f);
    ASSERT_FALSE(level->scorePopupLabels.empty());
    for (const std::string& near : popupsNearTheBoard(*game, 4))
        ADD_FAILURE() << near;
}

TEST_F(DialogMiniGameTest, AMissWithTriesLeftShowsBothFacesThenTurnsThemBackForATry)
{
    for (int k = 1; k <= 10; ++k)
        addImage("minigame_greece", "MINIGAME_GREECE_FACE_" + std::to_string(k), 1);
    const auto image = [&](const std::string& name, const std::string& section) {
        return resources->getImage(name, section);
    };
    QZ2::Image* back = image("MINIGAME_CARD_BACK_GREECE", "minigame_greece");
    QZ2::Image* turn = image("MINIGAME_CARD_BACK_ANI_GREECE", "minigame_greece");
    QZ2::Image* blank = image("MINIGAME_GENERIC_FACE_BLANK", "minigame");
    level->minigamePreviewTime = 0;
    DialogMiniGame* game = open();
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    const auto cells = cellsByFace(game);
    const int picked[2] = {cells.begin()->second[0], std::next(cells.begin())->second[0]};
    QZ2::Sprite* cards[2] = {};
    float slotX[2] = {}, slotY[2] = {};
    for (int i = 0; i < 2; ++i) {
        cards[i] = game->cardSprites[size_t(picked[i] / 4)][size_t(picked[i] % 4)];
        slotX[i] = cards[i]->getX();
        slotY[i] = cards[i]->getY();
        EXPECT_EQ(cards[i]->getImage(), back);
    }

    // Turning up: the turn frames, lifted by (6, 26); then the blank face back in
    // its slot with the face's own picture on it.
    ASSERT_TRUE(clickCard(game, picked[0]));
    EXPECT_EQ(cards[0]->getImage(), turn);
    EXPECT_EQ(cards[0]->getX(), slotX[0] - 6);
    EXPECT_EQ(cards[0]->getY(), slotY[0] - 26);
    settle(game);
    EXPECT_EQ(cards[0]->getImage(), blank);
    EXPECT_EQ(cards[0]->getX(), slotX[0]);
    EXPECT_EQ(cards[0]->getY(), slotY[0]);
    QZ2::Sprite* face = game->faceSprites[size_t(picked[0] / 4)][size_t(picked[0] % 4)];
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->parent, cards[0]);
    EXPECT_TRUE(face->visible);
    EXPECT_EQ(face->getImage(),
              image("MINIGAME_GREECE_FACE_" + std::to_string(game->faceAt(picked[0]) - 99), "minigame_greece"));

    // The second card misses: both turn back to their backs and a try is gone.
    ASSERT_TRUE(clickCard(game, picked[1]));
    ASSERT_TRUE(runUntil([&] { return game->triesLeft == 2; }));
    settle(game);
    EXPECT_EQ(game->mode, DialogMiniGame::Playing);
    EXPECT_EQ(game->missesLabel->getText(), "Misses left: 2");
    EXPECT_TRUE(played("SOUND_MINIGAME_MATCH_FAIL"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(cards[i]->getImage(), back) << i;
        EXPECT_EQ(cards[i]->getX(), slotX[i]) << i;
        EXPECT_EQ(cards[i]->getY(), slotY[i]) << i;
        EXPECT_TRUE(cards[i]->visible) << i;
    }
    EXPECT_FALSE(face->visible);
    EXPECT_EQ(game->picks, (std::array<int, 2>{-1, -1}));
    EXPECT_EQ(level->funds, 0);
    EXPECT_TRUE(clickCard(game, picked[0])) << "the cards are back in play";
}

TEST_F(DialogMiniGameTest, AMissOnTheLastTryWithNoPairEndsInTheBlankLoss)
{
    level->minigameNumTries = 1;
    level->minigamePreviewTime = 0;
    DialogMiniGame* game = open();
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    const auto cells = cellsByFace(game);
    const int a = cells.begin()->second[0];
    const int b = std::next(cells.begin())->second[0];
    ASSERT_TRUE(clickCard(game, a));
    ASSERT_TRUE(clickCard(game, b));
    ASSERT_TRUE(runUntil([&] { return game->mode != DialogMiniGame::Playing; }));
    EXPECT_EQ(game->triesLeft, 0);
    EXPECT_EQ(game->missesLabel->getText(), "Misses left: 0");
    EXPECT_TRUE(played("SOUND_MINIGAME_MATCH_FAIL"));
    ASSERT_NE(game->messageLabel, nullptr);
    EXPECT_EQ(game->messageLabel->getText(), "Earned $0\nNo pairs");
    EXPECT_TRUE(played("SOUND_MINIGAME_NO_MATCHES"));
    EXPECT_FALSE(played("SOUND_MINIGAME_GAME_OVER"));
    ASSERT_TRUE(runUntil([&] { return game->closing; }));
    EXPECT_EQ(level->funds, 0);
}

TEST_F(DialogMiniGameTest, ALossAfterAPairEarnsThatPairWithoutTheBoardBonus)
{
    level->minigameNumTries = 1;
    level->minigamePreviewTime = 0;
    DialogMiniGame* game = open();
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    ASSERT_NO_FATAL_FAILURE(pairThenMiss(game));
    ASSERT_TRUE(runUntil([&] { return game->mode != DialogMiniGame::Playing; }));
    ASSERT_NE(game->messageLabel, nullptr);
    EXPECT_EQ(game->messageLabel->getText(), "Earned $40\nYou lose");
    EXPECT_TRUE(played("SOUND_MINIGAME_GAME_OVER"));
    ASSERT_TRUE(runUntil([&] { return game->closing; }));
    EXPECT_EQ(level->funds, 40) << "the pair only, no board bonus";
}

// The pop-ups of a cleared table show one pair's amount and the bonus while the
// board's total counts every pair: under its message the board adds them up, in
// the running text's face, inside the board; a loss after a pair tallies the pair
// alone, a blank loss nothing.
TEST_F(DialogMiniGameTest, TheEndBoardAddsUpWhatThePopupsPaid)
{
    setText("TEXT_MINIGAME_TALLY_PAIRS", "Pairs: %d x $%d");
    setText("TEXT_MINIGAME_TALLY_SWEEP", "Pairs: %d x $%d + bonus $%d");
    addImage("minigame", "MINIGAME_MESSAGE_PLATE", 1, 400, 112);
    QZ2::ResourceSection* fallback = resources->getSection("default");
    if (!fallback) {
        fallback = new QZ2::ResourceSection("default", false);
        resources->registerSection(fallback);
    }
    for (const auto& [section, name, width, height] :
         {std::tuple{fallback, "FONT_TEXT_LIGHT", 9, 20}, std::tuple{resources->getSection("minigame"), "FONT_MINIGAME_MESSAGE", 16, 36}}) {
        const QZ2::SmartPtr<QZ2::PropertyNode> declaration(new QZ2::PropertyNode(name, "Font"));
        auto* font = new QZ2::ResourceFont(declaration.get());
        font->font = kv::test::monospaceFont(float(width), float(height), false);
        font->setLoaded();
        section->addResource(name, font);
    }
    level->minigamePreviewTime = 0;
    // Won: four pairs at 40 and the bonus of 150 make the 310 the message says.
    DialogMiniGame* game = open();
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    clearTheTable(game);
    ASSERT_TRUE(runUntil([&] { return game->tallyLabel != nullptr; }));
    EXPECT_EQ(game->messageLabel->getText(), "Earned $310\nYou win");
    EXPECT_EQ(game->tallyLabel->getText(), "Pairs: 4 x $40 + bonus $150");
    const auto box = [](QZ2::Sprite& sprite, float width, float height) {
        const auto a = sprite.localToGlobal(0, 0);
        const auto z = sprite.localToGlobal(width, height);
        return std::array<float, 4>{std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
    };
    QZ2::Sprite& plate = *game->messagePlate;
    const auto board = box(plate, plate.getWidth(), plate.getHeight());
    QZ2::Label& tally = *game->tallyLabel;
    const float tallyWidth = tally.measureText(QZ2::UTF8String(tally.getText()), -1);
    ASSERT_GT(tallyWidth, 0.0f);
    const auto centre = tally.parent->localToGlobal(tally.getX(), tally.getY());
    const float half = tally.getLineSpacing() / 2;
    EXPECT_GE(centre.x - tallyWidth / 2, board[0]);
    EXPECT_LE(centre.x + tallyWidth / 2, board[2]);
    EXPECT_GE(centre.y - half, board[1]);
    EXPECT_LE(centre.y + half, board[3]);
    QZ2::Label& message = *game->messageLabel;
    const auto words = message.parent->localToGlobal(message.getX(), message.getY());
    EXPECT_LE(words.y + message.getLineSpacing(), centre.y - half + 1) << "the tally stands under the message's two lines";
    EXPECT_GE(words.y - message.getLineSpacing(), board[1]);
    ASSERT_TRUE(runUntil([&] { return game->closing; }));
    level->closeDialog("DIALOG_MINIGAME_1");

    // Lost after one pair: that pair alone.
    level->minigameNumTries = 1;
    game = open();
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    ASSERT_NO_FATAL_FAILURE(pairThenMiss(game));
    ASSERT_TRUE(runUntil([&] { return game->messageLabel != nullptr; }));
    ASSERT_NE(game->tallyLabel, nullptr);
    EXPECT_EQ(game->tallyLabel->getText(), "Pairs: 1 x $40");
    EXPECT_TRUE(game->tableFaces.empty()) << "a lost table shows its own cards";
    ASSERT_TRUE(runUntil([&] { return game->closing; }));
    level->closeDialog("DIALOG_MINIGAME_1");

    // Blank: nothing to add up.
    game = open();
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    const auto blank = cellsByFace(game);
    ASSERT_TRUE(clickCard(game, blank.begin()->second[0]));
    ASSERT_TRUE(clickCard(game, std::next(blank.begin())->second[0]));
    ASSERT_TRUE(runUntil([&] { return game->messageLabel != nullptr; }));
    EXPECT_EQ(game->tallyLabel, nullptr);
}

// A cleared table does not end as an empty baize under the board: its pairs lie
// face up again at their places, each card's own face, under the board and under
// every pop-up, and fade in with the board.
TEST_F(DialogMiniGameTest, AClearedTableShowsItsPairsFaceUpUnderTheEndBoard)
{
    DialogMiniGame* game = openAndClearGreecesTable();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(runUntil([&] { return game->messagePlate != nullptr; }));
    ASSERT_EQ(game->tableFaces.size(), 16u) << "a front and a face for each of the eight cards";
    const QZ2::Image* blankFront = QZ2::ResourceManager::instance->getImage("MINIGAME_GENERIC_FACE_BLANK", "minigame");
    std::vector<int> slotsShown;
    for (size_t n = 0; n < game->tableFaces.size(); n += 2) {
        QZ2::Sprite& front = *game->tableFaces[n];
        QZ2::Sprite& face = *game->tableFaces[n + 1];
        EXPECT_EQ(front.getImage(), blankFront);
        EXPECT_EQ(face.parent, &front);
        for (int k = 0; k < 8; ++k) {
            QZ2::Sprite& card = *game->cardSprites[size_t(k / 4)][size_t(k % 4)];
            EXPECT_FALSE(card.visible) << "every card was removed";
            std::string name, section;
            DialogMiniGame::faceImageName(1, game->faceAt(k), name, section);
            const float slotX = float((600 - 4 * 68 - 3 * 15) / 2 + (k % 4) * 83) - 0.5f;
            const float slotY = float((400 - 2 * 68 - 15) / 2 + 10 + (k / 4) * 83) - 0.5f;
            if (front.getX() == slotX && front.getY() == slotY) {
                slotsShown.push_back(k);
                EXPECT_EQ(face.getImage(), QZ2::ResourceManager::instance->getImage(name, section)) << k;
            }
        }
        // Drawn before the board, and before every pop-up drawn in the dialog.
        bool beforeBoard = false;
        for (QZ2::GameNode* next = front.nextSibling; next; next = next->nextSibling)
            beforeBoard = beforeBoard || next == game->messagePlate.get();
        EXPECT_TRUE(beforeBoard);
        for (const auto& popup : level->scorePopupLabels) {
            if (popup->parent != front.parent)
                continue;
            for (QZ2::GameNode* next = popup->nextSibling; next; next = next->nextSibling)
                EXPECT_NE(next, &front) << "drawn over the pop-up \"" << popup->getText() << "\"";
        }
    }
    std::sort(slotsShown.begin(), slotsShown.end());
    EXPECT_EQ(slotsShown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_TRUE(runUntil([&] { return game->tableFaces[0]->alpha == 255; }));
    EXPECT_EQ(game->tableFaces[1]->alpha, 255);
    ASSERT_TRUE(runUntil([&] { return game->closing; }));
}

// The cleared table's pairs come back face up under the end board, and the last
// pair's and the bonus's pop-ups rise at that moment: never over a card's picture.
TEST_F(DialogMiniGameTest, NoPopupRisesOverTheClearedTablesPairs)
{
    // Three rows, as the camps' tables have: the pop-ups' lane under the board crosses
    // the last; the board stays as long as the game's data keeps it.
    setConstant("MINIGAME_GREECE_NUM_CARDS_Y", 3);
    setConstant("TIME_MINIGAME_END_GAME_FADE", 500);
    setConstant("TIME_MINIGAME_END_GAME_DELAY", 1500);
    addImage("minigame", "MINIGAME_GENERIC_FACE_BLANK", 1, 68, 68);
    DialogMiniGame* game = openAndClearGreecesTable();
    ASSERT_NE(game, nullptr);
    const auto screenBox = [](QZ2::Sprite& sprite, float width) {
        const auto a = sprite.localToGlobal(0, 0);
        const auto z = sprite.localToGlobal(width, sprite.getHeight());
        return std::array<float, 4>{std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
    };
    int over = 0;
    int laidSeen = 0;
    ASSERT_TRUE(runUntil([&] {
        for (size_t n = 0; n < game->tableFaces.size(); n += 2) {
            QZ2::Sprite& front = *game->tableFaces[n];
            if (!front.visible || front.alpha == 0)
                continue;
            ++laidSeen;
            const auto card = screenBox(front, front.getWidth());
            for (const auto& popup : level->scorePopupLabels) {
                if (!popup->visible || popup->obsolete || popup->alpha == 0 || popup->getText().empty())
                    continue;
                popup->updateLayout();
                const auto words = screenBox(*popup, popup->getWidth());
                if (words[0] < card[2] && card[0] < words[2] && words[1] < card[3] && card[1] < words[3]) {
                    ++over;
                    ADD_FAILURE() << "\"" << popup->getText() << "\" over the laid card at " << card[0] << ","
                                  << card[1];
                }
            }
        }
        return game->closing;
    }));
    EXPECT_GT(laidSeen, 0) << "the pairs were laid";
    EXPECT_EQ(over, 0);
}

// The amounts are data: the money text of a board's pairs and bonus stays in the
// int range however large they are.
TEST_F(DialogMiniGameTest, TheMoneyTextStaysInTheIntRange)
{
    DialogMiniGame* game = open();
    for (int row = 0; row < game->numCardsY; ++row)
        for (int column = 0; column < game->numCardsX; ++column)
            game->cardSprites[size_t(row)][size_t(column)]->setVisible(false);
    ASSERT_EQ(game->countRemovedCards(), 8);
    struct MoneyCase {
        int match;
        int win;
        const char* text;
    };
    for (const MoneyCase& c : {MoneyCase{40, 150, "Earned $310"}, MoneyCase{2147483647, 0, "Earned $2147483647"},
                               MoneyCase{1000000000, 2147483647, "Earned $2147483647"},
                               MoneyCase{-2147483647 - 1, 0, "Earned $-2147483648"}}) {
        SCOPED_TRACE(c.text);
        level->scoreAmounts[SceneGame::MINIGAME_MATCH] = c.match;
        level->scoreAmounts[SceneGame::MINIGAME_WIN] = c.win;
        EXPECT_EQ(game->moneyEarnedText(), c.text);
    }
}

TEST_F(DialogMiniGameTest, TheHandShowsOverACardOnlyWhileAClickIsTaken)
{
    level->minigamePreviewTime = 0;
    DialogMiniGame* game = open();
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    QZ2::MouseMessageData over = overFirstCard(game);
    QZ2::MouseMessageData away(1.0f, 1.0f, 0, false);
    EXPECT_TRUE(game->onMouseMove(&over));
    EXPECT_TRUE(level->cursorRequest.isActive());
    EXPECT_TRUE(game->onMouseMove(&away));
    EXPECT_FALSE(level->cursorRequest.isActive());
    ASSERT_TRUE(clickCard(game, 0));
    EXPECT_FALSE(game->onMouseMove(&over)); // turning
    EXPECT_FALSE(level->cursorRequest.isActive());
    settle(game);
    EXPECT_TRUE(game->onMouseMove(&over)); // the hand is back once the turn has ended
}

// A second click right after the first: the first card's turn ends while the second
// still turns, and no click is taken until the pair is settled, so no hand either.
TEST_F(DialogMiniGameTest, NoHandWhileTheSecondCardTurnsAfterAQuickClick)
{
    level->minigamePreviewTime = 0;
    DialogMiniGame* game = open();
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    const auto cells = cellsByFace(game);
    ASSERT_GE(cells.size(), 3u);
    auto face = cells.begin();
    const int first = face->second[0];
    const int second = (++face)->second[0];
    const int other = (++face)->second[0]; // left lying
    QZ2::Sprite* card = game->cardSprites[size_t(other / game->numCardsX)][size_t(other % game->numCardsX)];
    const auto centre = card->localToGlobal(card->getWidth() / 2, card->getHeight() / 2);
    QZ2::MouseMessageData over(centre.x, centre.y, 0, false);

    ASSERT_TRUE(clickCard(game, first));
    frame(kFrame);
    ASSERT_TRUE(clickCard(game, second));
    int checks = 0;
    // Every frame until a click is taken again: the pointer over a lying card is no hand.
    for (int t = 0; t < 20000; t += kFrame) {
        QZ2::MouseMessageData probe = over;
        game->onMouseMove(&probe);
        const bool handShown = level->cursorRequest.isActive() && level->cursorRequest.kind == DialogMiniGame::kHandCursor;
        if (!(game->picks[0] >= 0 && game->picks[1] >= 0))
            break;
        ++checks;
        EXPECT_FALSE(handShown) << "at " << t << " ms the pair is not settled and a click is refused";
        frame(kFrame);
    }
    EXPECT_GT(checks, 3);
    settle(game);
    EXPECT_TRUE(game->onMouseMove(&over));
    EXPECT_TRUE(level->cursorRequest.isActive()) << "the hand is back once clicks are taken";
}

// A day leaves the level's request on, for the plain arrow; the hand over a card
// after it is counted once, and moving away withdraws exactly that.
TEST_F(DialogMiniGameTest, AfterADayTheHandOverACardIsCountedAndWithdrawn)
{
    level->minigamePreviewTime = 0;
    level->resetDay();
    ASSERT_TRUE(level->cursorRequest.isActive());
    ASSERT_EQ(level->cursorRequest.kind, int(QZ2::MouseCursorCounter::Arrow));
    const int hands = QZ2::MouseCursorCounter::requestCount(DialogMiniGame::kHandCursor);
    DialogMiniGame* game = open();
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    QZ2::MouseMessageData over = overFirstCard(game);
    QZ2::MouseMessageData away(1.0f, 1.0f, 0, false);
    EXPECT_TRUE(game->onMouseMove(&over));
    EXPECT_EQ(QZ2::MouseCursorCounter::requestCount(DialogMiniGame::kHandCursor), hands + 1);
    EXPECT_TRUE(game->onMouseMove(&away));
    EXPECT_EQ(QZ2::MouseCursorCounter::requestCount(DialogMiniGame::kHandCursor), hands);
}

TEST_F(DialogMiniGameTest, DroppingTheDialogMidTurnStopsItsChains)
{
    level->minigamePreviewTime = 0;
    DialogMiniGame* game = open();
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    ASSERT_TRUE(clickCard(game, 0));
    run(30);
    QZ2::SmartPtr<QZ2::ModifierContainer> turn = game->pickAnimations[0];
    ASSERT_NE(turn, nullptr);
    level->closeDialog("DIALOG_MINIGAME_1");
    game = nullptr;
    run(1000); // a chain reaching the freed dialog would show under the sanitizer
    EXPECT_TRUE(turn->removed);
}

// A day of Greece whose end opens the mini-game, with the level's music playing
// on the null output and a high-score table to receive the day.
class MiniGameInLevelTest : public DialogMiniGameTest {
protected:
    void SetUp() override
    {
        DialogMiniGameTest::SetUp();
        music = std::make_unique<shelltest::NullOutputMusic>(*resources);
        tune = music->addStream("music", "MUSIC_LEVEL_GREECE", 440);
        ASSERT_NE(tune, nullptr);
        QZ2::SoundManager::instance->playMusic(tune);
        QZ2::createInstance<QZ2::HighScoreManager>();
        setConstant("TIME_WIN_ANIMATION_PAUSE", 500);
        setConstant("TIME_LOSE_ANIMATION", 500);
    }
    void TearDown() override
    {
        manager->eraseScene("LEVEL1_3");
        day = nullptr;
        music.reset();
        DialogMiniGameTest::TearDown();
    }

    // Day 3 at the end of its found artifacts, entering the mini-game; the dialog it shows.
    DialogMiniGame* endTheDay(int goal, int funds, int tries)
    {
        day = new SceneGame(kv::test::xmlNode(R"(<SceneGame id="LEVEL1_3"/>)").get());
        manager->addScene("LEVEL1_3", day.get());
        day->QZ2::Scene::resume();
        day->minigamePreviewTime = 0;
        day->minigameCardsOfEachType = 2;
        day->minigameNumTries = tries;
        day->goal = goal;
        day->expertMark = 1000;
        day->funds = funds;
        day->artifactsFoundToday = 2;
        day->state = LevelSite::StateFoundArtifacts;
        day->setState(LevelSite::StateMiniGame);
        EXPECT_TRUE(day->isDialogShown("DIALOG_MINIGAME_1"));
        // The shown dialog as the level holds it (asking the scene for it again would hide it).
        QZ2::GameNode* shown = day->findChild("DIALOG_MINIGAME_1", false);
        EXPECT_TRUE(shown && shown->isKindOf(kv::types::DialogMiniGame));
        return shown && shown->isKindOf(kv::types::DialogMiniGame) ? static_cast<DialogMiniGame*>(shown) : nullptr;
    }
    // The dialog fades away, the level goes on to its win or lose show, the music
    // comes back, and the day ends in its day-end state.
    void expectTheLevelGoesOnWithItsMusic()
    {
        ASSERT_TRUE(runUntil([&] { return day->state != LevelSite::StateMiniGame; }));
        EXPECT_EQ(day->state, LevelSite::StateWinLose);
        EXPECT_FALSE(day->isDialogShown("DIALOG_MINIGAME_1"));
        run(200);
        EXPECT_EQ(QZ2::SoundManager::instance->currentMusic, tune);
        EXPECT_EQ(tune->fadeVolume, 1.0f);
        EXPECT_EQ(shelltest::NullOutputMusic::level(tune), 255);
        EXPECT_TRUE(runUntil([&] { return day->state == LevelSite::StateDayEndDialog; }));
    }
    static size_t highScoreRows()
    {
        const QZ2::HighScoreTable* table = QZ2::HighScoreManager::instance->tables.find("default");
        return table ? table->entries.size() : 0;
    }

    std::unique_ptr<shelltest::NullOutputMusic> music;
    QZ2::SoundStream* tune = nullptr;
    QZ2::SmartPtr<SceneGame> day;
};

TEST_F(MiniGameInLevelTest, AWonGamePaysTheLevelWhichRecordsTheDayAndGoesOn)
{
    DialogMiniGame* game = endTheDay(300, 320, 3);
    ASSERT_NE(game, nullptr);
    EXPECT_NE(game->cardSprites[0][0]->getImage(), nullptr) << "the back from the world's card section";

    // The level music falls silent while the cards are on the table.
    run(300);
    EXPECT_EQ(tune->fadeVolume, 0.0f);
    EXPECT_EQ(shelltest::NullOutputMusic::level(tune), 0);

    clearTheTable(game);
    ASSERT_TRUE(runUntil([&] { return game->closing; }));
    EXPECT_EQ(day->funds, 320 + 4 * 40 + 150) << "the pairs and the cleared board are paid to the level";
    // The day is recorded at the close, with the money the cards brought.
    EXPECT_EQ(player->level(1, 3), (KavrinPlayer::LevelRecord{630, 1000, 2}));
    EXPECT_EQ(player->level(1, 4), (KavrinPlayer::LevelRecord{0, KavrinPlayer::kExpertWhenUnlocked, 0}));
    ASSERT_EQ(highScoreRows(), 1u);
    const auto* row = QZ2::HighScoreManager::instance->tables.find("default")->entries[0].get();
    EXPECT_EQ(static_cast<const KavrinScoreEntry*>(row)->score, player->totalEarned());
    expectTheLevelGoesOnWithItsMusic();
}

// The cards are a bonus on a day already won: a kill, a closed window or a leave
// while they are on the table loses at most their pairs. The day is kept (and saved)
// as they open; their pairs are added to it at the close, the day keeping one
// high-score row.
TEST_F(MiniGameInLevelTest, AWonDayIsKeptAsTheCardsOpenAndTheirPairsAreAddedAtTheClose)
{
    for (int day = 1; day <= 3; ++day) // days 1 and 2 won, day 3 open
        *player->findLevel(1, day) = {day < 3 ? 150 : 0, 1000, 0};
    DialogMiniGame* game = endTheDay(300, 320, 3);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(player->level(1, 3), (KavrinPlayer::LevelRecord{320, 1000, 2}));
    EXPECT_EQ(player->level(1, 4), (KavrinPlayer::LevelRecord{0, KavrinPlayer::kExpertWhenUnlocked, 0}));
    {
        // What a restart after a kill now would read.
        QZ2::SmartPtr<KavrinPlayer> saved(new KavrinPlayer(player->name));
        QZ2::SmartPtr<QZ2::PropertyNode> entry(new QZ2::PropertyNode("player", "Player"));
        saved->readFromNode(*entry); // the progress comes from the player's save file
        EXPECT_EQ(saved->level(1, 3), (KavrinPlayer::LevelRecord{320, 1000, 2}));
    }
    ASSERT_EQ(highScoreRows(), 1u);

    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    clearTheTable(game);
    ASSERT_TRUE(runUntil([&] { return game->closing; }));
    EXPECT_EQ(player->level(1, 3), (KavrinPlayer::LevelRecord{630, 1000, 2}));
    ASSERT_EQ(highScoreRows(), 1u) << "one row for the day, with the cards' pairs in it";
    const auto* row = QZ2::HighScoreManager::instance->tables.find("default")->entries[0].get();
    EXPECT_EQ(static_cast<const KavrinScoreEntry*>(row)->score, player->totalEarned());
    expectTheLevelGoesOnWithItsMusic();
}

// Leaving while the cards are on the table is told as losing the cards' pairs: on a
// won day not the day itself, which is kept; on a day short of its goal the pairs
// that could still lift it past the goal.
TEST_F(MiniGameInLevelTest, LeavingDuringTheCardsSaysThePairsAreLost)
{
    setText("CTEXT_QUIT_LOSES_DAY", "today's dig");
    setText("CTEXT_QUIT_LOSES_CARDS", "the card game's pairs");
    dialogBlueprint(R"(<DialogYesNo id="DIALOG_YESNO" x="10" y="10" width="52" height="36"><Vector id="components">)"
                    R"(<Label name="HEADER"/><Label name="MESSAGE"/></Vector></DialogYesNo>)");
    dialogBlueprint(R"(<DialogMenu id="DIALOG_MENU" x="0" y="0" width="64" height="48"/>)");
    const struct {
        int funds;
        const char* losesOnQuit;
        const char* question;
    } cases[] = {{320, "the card game's pairs", "TEXT_MENU_STOP_CARDS"}, {100, "the card game's pairs", "TEXT_MENU_STOP"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.funds);
        ASSERT_NE(endTheDay(300, k.funds, 3), nullptr);
        manager->currentScene = day.get();
        EXPECT_EQ(day->unsavedWork(), k.losesOnQuit);
        auto* menu = static_cast<DialogMenu*>(day->getDialog("DIALOG_MENU"));
        ASSERT_NE(menu, nullptr);
        day->showDialog(menu);
        DialogMenu::onMapScreen(menu, nullptr);
        EXPECT_TRUE(day->isDialogShown(k.question));
        manager->currentScene = nullptr;
        manager->eraseScene("LEVEL1_3");
        day = nullptr;
    }
}

TEST_F(MiniGameInLevelTest, ALostGameOnADayShortOfItsGoalRecordsNothingAndTheLevelGoesOn)
{
    const KavrinPlayer::LevelRecord before[] = {player->level(1, 3), player->level(1, 4)};
    DialogMiniGame* game = endTheDay(300, 100, 1);
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    const auto cells = cellsByFace(game);
    ASSERT_TRUE(clickCard(game, cells.begin()->second[0]));
    ASSERT_TRUE(clickCard(game, std::next(cells.begin())->second[0]));
    ASSERT_TRUE(runUntil([&] { return game->closing; }));
    EXPECT_EQ(day->funds, 100);
    EXPECT_EQ(player->level(1, 3), before[0]);
    EXPECT_EQ(player->level(1, 4), before[1]);
    EXPECT_EQ(highScoreRows(), 0u);
    expectTheLevelGoesOnWithItsMusic();
}

// The window loses its focus mid-turn: the in-game menu comes over the cards and
// holds them still, and after Resume the game goes on to its end as before.
TEST_F(MiniGameInLevelTest, TheMenuOverTheCardsHoldsThemAndResumeGoesOn)
{
    dialogBlueprint(R"(<DialogMenu id="DIALOG_MENU" x="0" y="0" width="64" height="48"/>)");
    DialogMiniGame* game = endTheDay(300, 320, 3);
    ASSERT_NE(game, nullptr);
    manager->currentScene = day.get(); // the menu's resume reaches the scene on screen
    ASSERT_TRUE(runUntil([&] { return game->mode == DialogMiniGame::Playing; }));
    const auto cells = cellsByFace(game);
    ASSERT_TRUE(clickCard(game, cells.begin()->second[0]));
    const QZ2::SmartPtr<QZ2::Message> away(
        new QZ2::Message(new QZ2::BoolMessageData(false), QZ2::MessageType::Focus));
    day->handleMessage(away.get());
    frame(kFrame);
    ASSERT_TRUE(day->isDialogShown("DIALOG_MENU"));
    const int step = game->step;
    const int shown = game->shownPicks;
    run(2000);
    EXPECT_EQ(game->step, step) << "the turn waits under the menu";
    EXPECT_EQ(game->shownPicks, shown);
    EXPECT_EQ(day->state, LevelSite::StateMiniGame);
    DialogMenu::onResume(day->dialogCache["DIALOG_MENU"].get(), nullptr);
    run(400);
    EXPECT_FALSE(day->isDialogShown("DIALOG_MENU"));
    EXPECT_FALSE(day->paused);
    settle(game);
    ASSERT_TRUE(clickCard(game, cells.begin()->second[1]));
    for (auto it = std::next(cells.begin()); it != cells.end(); ++it) {
        settle(game);
        ASSERT_TRUE(clickCard(game, it->second[0]));
        ASSERT_TRUE(clickCard(game, it->second[1]));
    }
    ASSERT_TRUE(runUntil([&] { return game->closing; }));
    EXPECT_EQ(day->funds, 320 + 4 * 40 + 150) << "every pair and the cleared board paid";
    expectTheLevelGoesOnWithItsMusic();
}

} // namespace
