#pragma once
// A whole working day played by a script, as a player would: the level "LEVEL2_3"
// of the fixture tests/game/level/wholeday/LEVEL2_3.xml (its blueprint, the day's
// dialogs and prices), built as the world map builds a level, on the real renderer
// with the mixer's null output, a fixed seed and 20 ms frames. The script reads
// what is on screen (the holes' balloon icons, the cards of the mini-game, the
// dialogs) and answers with mouse events pushed through the game window at the
// objects' positions. Each frame is logged (state, funds, where every character
// stands) so that two runs can be compared.
//
// The benchmark of a full camp uses the same driver (bench/game/level).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/HighScoreManager.h"
#include "framework/app/HighScoreTable.h"
#include "framework/core/Rand.h"
#include "framework/files/DataManager.h"
#include "framework/files/PropertyStore.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/render/Image.h"
#include "framework/resources/ResourceImage.h"
#include "framework/scene/InputHandler.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/WorldTables.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "game/level/SceneGame.h"
#include "host/Event.h"
#include "tests/game/level/CampFixture.h"
#include "tests/game/level/LevelDialogSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tools/daybot/DayPlayer.h"

namespace kv::test {

// A level that writes down every score it adds: the kind and what the funds gained.
class ScoreLogLevel : public SceneGame {
public:
    using SceneGame::SceneGame;
    int addSpriteScore(int kind, bool penalty, QZ2::Sprite* object, int crateIndex) override
    {
        const int before = funds;
        const int result = SceneGame::addSpriteScore(kind, penalty, object, crateIndex);
        scores.push_back({kind, funds - before});
        return result;
    }
    void setState(int newState) override
    {
        states.push_back(newState);
        SceneGame::setState(newState);
    }
    struct Score {
        int kind;
        int gained;
    };
    std::vector<Score> scores;
    std::vector<int> states;
};

// What the script does on its day.
enum class DayPlan {
    // Every hole finished: the day is won.
    FinishEverything,
    // The picker is sent to work and Hannah fetches a tool nobody takes: time runs out.
    LeaveItUnfinished,
};

class WholeDayTest : public LevelDialogTest {
protected:
    static constexpr int kSeed = 20240603;
    static constexpr int kFrame = 20;

    void SetUp() override
    {
        // The script starts with a fresh look (a test may set the world up twice).
        states.clear();
        frameLog.clear();
        cardClicks.clear();
        cardsPlanned = false;
        deliverTo = nullptr;
        givenUp = false;
        releasePending = false;
        pause = 0;
        frameCount = 0;
        LevelDialogTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        loadFixture(sourceDir() / fixtureFile);
        addPictures();
        setConstants();
        // The game window the events come through; the input handler listens to it.
        window = new QZ2::GameWindowWin32("whole day", 0, nullptr);
        window->width = 800;
        window->height = 600;
        QZ2::GameWindow::instance = window.get();
        input = new QZ2::InputHandler(root.get());
        QZ2::InputHandler::instance = input.get();
        QZ2::createInstance<QZ2::HighScoreManager>();
        for (const char* name : {"SCENE_MAP", "SCENE_SELECTION"})
            manager->addScene(name, new SceneKavrin(xmlNode("<SceneKavrin/>").get()));
        reseed();
    }

    void TearDown() override
    {
        logged = nullptr;
        day = nullptr;
        if (window)
            window->messageHandler.removeListenerNow(input.get());
        QZ2::InputHandler::instance = nullptr;
        input = nullptr;
        QZ2::GameWindow::instance = nullptr;
        window = nullptr;
        QZ2::releaseInstance<QZ2::HighScoreManager>();
        QZ2::Random::instance = nullptr;
        random = nullptr;
        LevelDialogTest::TearDown();
    }

    void reseed()
    {
        random = new QZ2::Random(kSeed, 7u);
        QZ2::Random::instance = random.get();
    }

    // --- the fixture -------------------------------------------------------------------

    void loadFixture(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        std::stringstream text;
        text << in.rdbuf();
        QZ2::SmartPtr<QZ2::PropertyStore> store(new QZ2::PropertyStore());
        ASSERT_TRUE(store->loadFromMemory(text.str())) << file;
        for (int i = 0; i < store->children().count; ++i) {
            QZ2::PropertyNode* node = store->children()[i]->nodeOrEmpty();
            const std::string& type = node->typeName();
            if (type == "SceneGame")
                QZ2::DataManager::instance->getScenes()->add(node);
            else if (type.rfind("Dialog", 0) == 0)
                QZ2::DataManager::instance->getDialogs()->add(node);
            else if (node->name() == "constants")
                constants = node;
        }
        ASSERT_TRUE(constants) << "the fixture's prices";
    }

    // A picture of `frames` frames side by side in a section (made when missing).
    void addPicture(const std::string& section, const std::string& name, int frames, int width, int height)
    {
        QZ2::ResourceSection* into = resources->getSection(section);
        if (!into) {
            into = new QZ2::ResourceSection(section, false);
            resources->registerSection(into);
        }
        std::string file = name + ".png";
        for (char& c : file)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        PngSpec spec;
        spec.width = frames * width;
        spec.height = height;
        spec.colorType = 6;
        spec.pixels.assign(size_t(spec.width) * size_t(height) * 4, 255);
        writeFile(dir / file, encodePng(spec));
        into->addResource(name, new QZ2::ResourceImage(xmlNode("<Image file=\"" + file + "\" columncount=\"" +
                                                               std::to_string(frames) + "\"/>")
                                                           .get()));
    }

    void addPictures()
    {
        for (const CampPicture& p : campPictures())
            addPicture(p.section, p.name, p.frames, p.width, p.height);
        const char* const workerLooks[] = {"WAIT",   "ASK",   "WALK_BACK", "WALK_FRONT", "WALK_SIDE",
                                           "DIG",    "PICK",  "DIZZY",     "EAT",        "DRINK",
                                           "HYPNO",  "PANIC", "ACTIVITY",  "IMPATIENT",  "CELEBRATE",
                                           "WIN",    "LOSE"};
        for (int colour = 1; colour <= 4; ++colour) {
            for (const char* look : workerLooks) {
                addPicture("kavrin", "DIGGER_MALE" + std::to_string(colour) + "_" + look, 4, 20, 40);
                addPicture("kavrin", "DIGGER_FEMALE" + std::to_string(colour) + "_" + look, 4, 20, 40);
                addPicture("kavrin", "PICKER" + std::to_string(colour) + "_" + look, 4, 20, 40);
            }
        }
        addPicture("kavrin", "DIGGER_SHOVEL", 1, 6, 12);
        addPicture("kavrin", "OBJ_CHECKMARK_LUCY", 1, 6, 6);
        addPicture("kavrin", "OBJ_CHECKMARK_HANNAH", 1, 6, 6);
        const std::string cards = "minigame_" + worldName(false);
        addPicture(cards, "MINIGAME_CARD_BACK_" + worldName(true), 1, 68, 68);
        addPicture(cards, "MINIGAME_CARD_BACK_ANI_" + worldName(true), 4, 68, 68);
        for (int face = 1; face <= 10; ++face)
            addPicture(cards, "MINIGAME_" + worldName(true) + "_FACE_" + std::to_string(face), 1, 60, 60);
        for (const char* look : {"GNEAUGOOD_HYPNO", "GNEAUGOOD_HYPNO_HEAD_SNICKER", "GNEAUGOOD_HYPNO_HEAD_STATIC",
                                 "GNEAUGOOD_STEAL_ARTIFACT", "GNEAUGOOD_STEAL_ITEM", "GNEAUGOOD_STUNNED",
                                 "GNEAUGOOD_HYPNO_SPIRAL"})
            addPicture("kavrin", look, 4, 24, 40);
        addPicture("minigame", "MINIGAME_GENERIC_FACE_BLANK", 1, 68, 68);
    }

    void setConstants()
    {
        QZ2::BasicProperties& c = properties();
        for (const auto& [key, value] : campConstants())
            c.setInt(key, value);
        // Short animations at the day's end, so that the day is mostly play.
        for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{
                 {"TIME_PASSED_GOAL_FRAMERATE", 50},       {"TIME_ALL_HOLES_ANIM_FADE", 200},
                 {"TIME_ALL_HOLES_ANIM_VISIBLE_DELAY", 300}, {"TIME_ALL_HOLES_ANIM_SHIMMER_FRAME_RATE", 50},
                 {"TIME_ANIMATION_END_SCROLL", 100},       {"ANIMATION_END_TIME", 300},
                 {"ANIMATION_END_DELAY", 100},             {"TIME_WIN_ANIMATION_FRAMERATE", 50},
                 {"TIME_WIN_ANIMATION_PAUSE", 100},        {"TIME_LOSE_ANIMATION", 200},
                 {"TIME_WINLOSE_ANIMATION_PAUSE_AT_END", 100}, {"TIME_TROPHY_FADE_UP", 200},
                 {"TIME_TROPHY_FADE_DOWN", 100},           {"TIME_TROPHY_VISIBLE_DELAY", 100},
                 {"TIME_TROPHIES_ANIM_SHIMMER_FRAME_RATE", 100}, {"TIME_FINISH_UP_NOTASKS_STALL", 100},
                 {"TUTORIAL_TIME_FADE", 100},              {"TIME_HOLE_FLAG_FLAP_FRAMERATE", 80},
                 {"DIGGER_MALE_DIG_FRAMESPEED", 60},       {"DIGGER_FEMALE_DIG_FRAMESPEED", 60},
                 {"PICKER_PICK_FRAMESPEED", 60},           {"PICKER_WALKSPEED", 100},
                 {"PICKER_WALK_PIXELS_PER_FRAME", 20},     {"DIGGER_WALK_PIXELS_PER_FRAME", 20},
                 {"DIGGER_CELEBRATE_FRAMESPEED", 60},      {"TIME_DIGGER_WORK_BREAK", 200},
                 {"TIME_SIFTING_ONEP", 1000},              {"TIME_BRUSHING_ONEP", 1000},
                 {"TIME_BRUSHING_PERFRAME", 100},          {"TIME_HOLE_SPARKLE_DELAY_MIN", 500},
                 {"TIME_HOLE_SPARKLE_DELAY_MAX", 900},     {"TIME_UNTIL_DIGGER_IMPATIENT", 60000},
                 {"DIGGER_MIN_FORCE_HUNGER_THRESHOLD", 100}, {"WORKER_MIN_HUNGER_AFTER_PLACEMENT", 100000},
                 {"DIGGER_MALE_HUNGER_BASE", 100000},      {"DIGGER_MALE_THIRST_BASE", 100000},
                 {"PICKER_HUNGER_BASE", 100000},           {"PICKER_THIRST_BASE", 100000},
                 {"TIME_SURVEY_FRAME", 100},               {"TIME_NOTES", 1000},
                 {"TIME_NOTES_FRAME", 100},                {"LUCY_ACTIVITY_FRAMESPEED", 100},
                 {"TIME_PHOTO_ZOOM_UP", 200},              {"TIME_PHOTO_PAUSE_BEFORE_PIC", 100},
                 {"TIME_PHOTO_PAUSE_DURING_PIC", 100},     {"TIME_PHOTO_PAUSE_AFTER_PIC", 100},
                 {"TIME_PHOTO_LOWER_CAMERA_FRAMERATE", 50}, {"TIME_ARTIFACT_LID_FRAMERATE", 50},
                 {"TIME_ARTIFACT_TO_CRATE_BRIEF_DELAY", 100}, {"TIME_ITEM_ZOOM_TO_BIN", 200},
                 {"TIME_IDLE_MAP_READ_FRAMERATE", 100},    {"TIME_LUCY_IDLE_FRAMESPEED_READ_MAP", 100},
                 {"LUCY_IDLE_MAP_READ_NUM_LOOPS", 1},      {"DIGGER_MALE_WALKSPEED", 100},
                 {"DIGGER_FEMALE_WALKSPEED", 100},      {"TIME_METER_ARROW_PULSE", 200},
             })
            c.setInt(key, value);
        c.setFloat("HANNAH_ITEM_SCALE", 0.5f);
        c.setFloat("HOLE_ARTIFACT_SCALE", 0.5f);
        c.setFloat("TROPHY_END_X", 400.0f);
        c.setFloat("TROPHY_END_Y", 250.0f);
        c.setString("TEXT_DAY", "Day %d");
        c.setString("TEXT_DAY_2", "Day %d");
        c.setString("TEXT_COUNTRY2", "Egypt");
        c.setString("TEXT_GOAL", "Goal $%d");
        c.setString("TEXT_EXPERT", "Expert $%d");
        c.setString("TEXT_EARNED", "$%d");
        for (int i = 0; i < constants->children().count; ++i) {
            const auto* value = dynamic_cast<const QZ2::PropertyValue*>(constants->children()[i].get());
            if (value)
                c.setInt(value->name(), std::stoi(value->text()));
        }
    }

    // The profile: every day before the day played won, every tutorial step seen.
    KavrinPlayer* makeProfile()
    {
        KavrinPlayer* player = selectPlayer("Vig");
        for (int w = 1; w <= dayWorld; ++w) {
            for (int d = 1; d <= (w < dayWorld ? daysInWorld(w) : dayNumber); ++d) {
                const bool today = w == dayWorld && d == dayNumber;
                player->levels[size_t(w - 1)][size_t(d - 1)] = {today ? 0 : 150, 10000, today ? 0 : 1};
            }
        }
        player->tutorialAsked = true;
        player->tutorialOn = false;
        player->tutorialSeen.fill(true);
        return player;
    }

    // --- the day -----------------------------------------------------------------------

    // The day's scene as the world map makes it (from the blueprint), or the scoring
    // level that logs its scores, switched to by the scene manager.
    void startDay(bool logScores)
    {
        currentWorld = dayWorld;
        currentDay = dayNumber;
        if (logScores) {
            QZ2::SmartPtr<QZ2::PropertyNode> blueprint =
                QZ2::DataManager::instance->getScenes()->getNode(levelName);
            logged = new ScoreLogLevel(blueprint.get());
            day = logged.get();
        } else {
            QZ2::SmartPtr<QZ2::BaseObject> made(QZ2::DataManager::instance->createFromBlueprint(levelName));
            ASSERT_TRUE(made && made->isKindOf(kv::types::SceneGame));
            day = static_cast<SceneGame*>(made.get());
        }
        manager->addScene(levelName, day.get());
        manager->activateScene(levelName);
    }

    // --- input through the window ------------------------------------------------------

    void push(kv::host::EventType type, float x, float y)
    {
        kv::host::Event e;
        e.type = type;
        e.button = kv::host::MouseButton::Left;
        e.x = x;
        e.y = y;
        window->hostWindow().pushEvent(e);
    }
    void clickAt(float x, float y) { kv::daybot::clickAt(window->hostWindow(), x, y); }
    // A press on one point, the pointer moved over to another and released there.
    void dragTo(float fromX, float fromY, float toX, float toY)
    {
        kv::daybot::pressAt(window->hostWindow(), fromX, fromY);
        pendingRelease = {toX, toY};
        releasePending = true;
    }
    static QZ2::PointF centreOf(QZ2::Sprite* sprite) { return kv::daybot::centreOf(sprite); }
    // A hole is clicked inside the ground it shows (its hit rectangle).
    static QZ2::PointF holePoint(KavrinHole* hole) { return kv::daybot::holePoint(hole); }
    void clickHole(KavrinHole* hole)
    {
        const QZ2::PointF p = holePoint(hole);
        clickAt(p.x, p.y);
    }
    void clickSprite(QZ2::Sprite* sprite)
    {
        const QZ2::PointF p = centreOf(sprite);
        clickAt(p.x, p.y);
    }

    // --- one frame ---------------------------------------------------------------------

    void tick()
    {
        while (window->dispatchPendingEvent()) {
        }
        frame(kFrame);
        draw(0xFF203040u);
        ++frameCount;
        if (day)
            logFrame();
        // WHOLEDAY_TRACE=1 prints a line every five seconds of play: where a stuck day stands.
        if (std::getenv("WHOLEDAY_TRACE") && frameCount % 250 == 0 && day) {
            std::string holes;
            for (int n = 1; n <= 8; ++n)
                if (KavrinHole* hole = day->getHole(n, false)) {
                    holes += " h" + std::to_string(n) + ":" + std::to_string(hole->holeState) + "/" +
                             std::to_string(hole->stepIndex) + "/" + hole->digSequence.c_str() + "/r" +
                             std::to_string(hole->currentRequest()) + "/b" +
                             std::to_string(hole->balloon && hole->balloon->visible) + "/w" +
                             std::to_string(hole->workerCount());
                    for (const std::string& icon : balloonIcons(hole))
                        holes += "," + icon;
                }
            std::fprintf(stderr, "%s lucy %d%s\n", frameLog.back().c_str(), day->lucy ? day->lucy->activity : -1,
                         holes.c_str());
        }
    }

    void logFrame()
    {
        if (states.empty() || states.back() != day->state)
            states.push_back(day->state);
        std::ostringstream line;
        line << frameCount << " " << day->state << " " << day->funds;
        const auto where = [&line](QZ2::GameNode* node) {
            if (node)
                line << " " << node->getX() << "," << node->getY();
        };
        where(day->lucy);
        where(day->hannah);
        for (KavrinWorker* worker : day->workers)
            where(worker);
        frameLog.push_back(line.str());
    }

    // --- what the player sees ----------------------------------------------------------

    bool dialogReady(const std::string& name) { return kv::daybot::readyDialog(day.get(), name) != nullptr; }

    // The request icons the hole's balloon shows, by picture name.
    std::vector<std::string> balloonIcons(KavrinHole* hole) { return kv::daybot::balloonIcons(hole, *resources); }

    KavrinWorker* waitingWorker(char kind) { return kv::daybot::waitingWorker(day.get(), kind); }

    KavrinItem* tableItem(const std::string& name) { return kv::daybot::tableItem(day.get(), name); }

    // --- the script --------------------------------------------------------------------

    // One look at the screen and at most one answer; a player takes a moment between
    // answers, and the script waits as long for its last one to show.
    void act(DayPlan plan)
    {
        if (releasePending) {
            push(kv::host::EventType::MouseMove, pendingRelease.x, pendingRelease.y);
            push(kv::host::EventType::MouseUp, pendingRelease.x, pendingRelease.y);
            releasePending = false;
            pause = 10;
            return;
        }
        if (pause > 0) {
            --pause;
            return;
        }
        pause = 10;
        if (dialogReady("DIALOG_STAGESTART")) {
            clickSprite(day->dialogCache["DIALOG_STAGESTART"]->findComponent("BUTTON_PLAY"));
            return;
        }
        if (dialogReady(miniGameName())) {
            playCards(plan);
            return;
        }
        if (day->state < LevelSite::StatePlaying || day->state > LevelSite::StateAllHolesFinished)
            return;
        if (deliverTo) {
            clickHole(std::exchange(deliverTo, nullptr));
            return;
        }
        if (plan == DayPlan::LeaveItUnfinished) {
            if (givenUp)
                return;
            // Once the picker is at work, Hannah fetches a tool and the player looks away.
            for (KavrinWorker* worker : day->workers) {
                if (worker->getKindLetter() == 'P' && worker->isWorking()) {
                    clickSprite(tableItem("ITEM_SIFTER"));
                    givenUp = true;
                    return;
                }
            }
        }
        for (int n = 1; n <= 8; ++n) {
            KavrinHole* hole = day->getHole(n, false);
            if (hole && answerHole(hole))
                return;
        }
    }

    bool answerHole(KavrinHole* hole)
    {
        if (hole->holeState == KavrinHole::Survey) {
            // Clicked again only when Lucy neither works there nor is on her way.
            Lucy* lucy = day->lucy;
            if (!lucy || lucy->currentHole.get() == hole || lucy->currentTarget.get() == hole ||
                lucy->hasHoleQueued(hole))
                return false;
            clickHole(hole);
            return true;
        }
        // An idle hole shows what it needs by its look: dirt, a rock, an artifact.
        std::vector<std::string> asks = balloonIcons(hole);
        if (asks.empty() && hole->workerCount() == 0 && hole->holeState == KavrinHole::Active) {
            const int request = hole->currentRequest();
            if (request == RequestDigger)
                asks.push_back("REQ_SHOVEL");
            else if (request == RequestPicker)
                asks.push_back("REQ_PICK");
            else if (request == RequestLucy && day->lucy && day->lucy->currentHole.get() != hole &&
                     day->lucy->currentTarget.get() != hole && !day->lucy->hasHoleQueued(hole))
                asks.push_back("REQ_LUCY");
        }
        for (const std::string& icon : asks) {
            if (icon == "REQ_SHOVEL" || icon == "REQ_PICK") {
                KavrinWorker* worker = waitingWorker(icon == "REQ_SHOVEL" ? 'O' : 'P');
                if (!worker)
                    continue;
                const QZ2::PointF from = centreOf(worker);
                const QZ2::PointF to = holePoint(hole);
                dragTo(from.x, from.y, to.x, to.y);
                return true;
            }
            if (icon == "REQ_LUCY") {
                clickHole(hole);
                return true;
            }
            if (icon == "REQ_SIFTER" || icon == "REQ_BRUSH") {
                KavrinItem* tool = tableItem(icon == "REQ_SIFTER" ? "ITEM_SIFTER" : "ITEM_BRUSH");
                if (!tool)
                    continue;
                clickSprite(tool);
                deliverTo = hole;
                return true;
            }
        }
        return false;
    }

    // The cards as the deal laid them (the player's card grid of the world): each
    // pair in turn, or, to lose, two cards that differ on every try.
    void playCards(DayPlan plan)
    {
        QZ2::Dialog* dialog = day->dialogCache[miniGameName()].get();
        // The cards, laid out row by row.
        const std::vector<QZ2::Sprite*> cards = kv::daybot::miniGameCards(dialog);
        const int columns = properties().getInt("MINIGAME_" + worldName(true) + "_NUM_CARDS_X");
        if (!cardsPlanned) {
            // The first look: the cards are being dealt and laid out.
            cardsPlanned = true;
            pause = 30;
            return;
        }
        if (cardClicks.empty()) {
            // The cards still on the table, by face; a new plan once the last one is used.
            const std::map<int, std::vector<int>> byFace = kv::daybot::cardsByFace(cards, dayWorld, columns);
            if (plan == DayPlan::FinishEverything || byFace.size() < 2) {
                for (const auto& [face, cells] : byFace)
                    cardClicks.insert(cardClicks.end(), cells.begin(), cells.end());
            } else {
                cardClicks = {byFace.begin()->second[0], std::next(byFace.begin())->second[0]};
            }
        }
        if (cardClicks.empty() || size_t(cardClicks.front()) >= cards.size())
            return;
        clickSprite(cards[size_t(cardClicks.front())]);
        cardClicks.erase(cardClicks.begin());
        pause = 40;
    }

    // The world's name in capitals ("EGYPT") or in lower case.
    std::string worldName(bool upper) const
    {
        std::string name;
        getWorldName(dayWorld, name);
        if (!upper)
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }
    std::string miniGameName() const { return "DIALOG_MINIGAME_" + std::to_string(dayWorld); }

    // The day played: its fixture file (below the source folder) and its level.
    std::filesystem::path fixtureFile = "tests/game/level/wholeday/LEVEL2_3.xml";
    std::string levelName = "LEVEL2_3";
    int dayWorld = 2;
    int dayNumber = 3;

    QZ2::SmartPtr<QZ2::GameWindowWin32> window;
    QZ2::SmartPtr<QZ2::PropertyNode> constants;
    QZ2::SmartPtr<QZ2::Random> random;
    QZ2::SmartPtr<ScoreLogLevel> logged;
    QZ2::SmartPtr<SceneGame> day;
    std::vector<int> states;
    std::vector<std::string> frameLog;
    std::vector<int> cardClicks;
    bool cardsPlanned = false;
    KavrinHole* deliverTo = nullptr;
    bool givenUp = false;
    QZ2::PointF pendingRelease{0, 0};
    bool releasePending = false;
    int pause = 0;
    int frameCount = 0;
};

} // namespace kv::test
