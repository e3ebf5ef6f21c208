// Day bot: plays whole days of the game as a good player would and writes what each
// day gave: won or lost, the funds against the day's goal and expert marks, the time
// used of the day's clock, the artifacts found and the thief's deeds. It runs the
// real application from the built data folder, headless on a manual clock in 20 ms
// frames, on the recording graphics device (nothing is rasterised; the bot reads the
// game's objects, not pixels). Every action is mouse input pushed through the game
// window at the objects' screen places: workers dragged to holes, items and holes
// clicked for the carrier and the surveyor, the thief clicked, the cards turned.
//
//   kv_daybot [--seeds N] [--first-seed S] [--check] [--draw-every N] [--pictures DIR] [LEVELw_d ...]
//   (default: every day of every country, three seeds each)
//
// Each day starts from a fresh profile state: the days before it won, the tutorial
// off, no upgrades from earlier days (the day's own upgrade choice takes the first
// offer), so a measured day is never easier than a real player's. --check makes
// the exit status 1 when a day is lost or ends under its goal. --pictures draws on
// the real device and saves a picture of the day every 20 s of play.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/MissingNames.h"
#include "framework/core/Rand.h"
#include "framework/files/DataManager.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/TaskManager.h"
#include "framework/platform/iTask.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scenes/SceneManager.h"
#include "framework/scenes/SceneTransition.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/WorldTables.h"
#include "game/objects/Gneaugood.h"
#include "game/objects/Hannah.h"
#include "game/objects/Lucy.h"
#include "game/shell/DialogMiniGame.h"
#include "game/shell/KavrinMain.h"
#include "host/Clock.h"
#include "host/DebugOutput.h"
#include "host/Keyboard.h"
#include "host/gpu/RecordingDevice.h"
#include "tools/common/GameRun.h"
#include "tools/common/ScreenShot.h"
#include "tools/common/StrictNames.h"
#include "tools/daybot/DayPlayer.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;
using namespace kv::daybot;

constexpr int kFrameMs = 20;
// Frames a good player takes between two looks at the camp.
constexpr int kThinkFrames = 12;

kv::host::Window& window() { return static_cast<GameWindowWin32*>(GameWindow::instance)->hostWindow(); }

Scene* liveScene()
{
    SceneManager* scenes = SceneManager::instance;
    Scene* scene = scenes ? scenes->currentScene.get() : nullptr;
    return scene && !scene->isKindOf(types::SceneTransition) ? scene : nullptr;
}

void clickComponent(Panel* panel, const std::string& name)
{
    if (Sprite* found = panel ? panel->findComponent(name) : nullptr) {
        const PointF p = centreOf(found);
        clickAt(window(), p.x, p.y);
    }
}

// --- the player -----------------------------------------------------------------------

// One look at the camp every few frames and at most one answer, as a player works:
// the day's dialogs, the thief, Hannah's hands and errands, Lucy's holes, then the
// waiting workers.
class Player {
public:
    void reset()
    {
        *this = Player();
    }

    void act(SceneGame* day)
    {
        kv::host::Window& w = window();
        ++frames;
        if (releasePending) {
            releaseAt(w, release.x, release.y);
            releasePending = false;
            pause = kThinkFrames;
            return;
        }
        if (pause > 0) {
            --pause;
            return;
        }
        pause = kThinkFrames;
        if (Dialog* upgrade = readyDialog(day, "DIALOG_UPGRADE")) {
            clickComponent(upgrade, "UPGRADE_ITEM1");
            return;
        }
        if (Dialog* start = readyDialog(day, "DIALOG_STAGESTART")) {
            clickComponent(start, "BUTTON_PLAY");
            return;
        }
        // A stray click that opened the in-game menu: back to the day.
        if (Dialog* menu = readyDialog(day, "DIALOG_MENU")) {
            clickComponent(menu, "BUTTON_RESUME");
            return;
        }
        if (Dialog* question = readyDialog(day, "TEXT_SHOW_TUTORIAL")) {
            clickComponent(question, "BUTTON_NO");
            return;
        }
        if (Dialog* cards = readyDialog(day, "DIALOG_MINIGAME_" + std::to_string(day->world))) {
            playCards(day, cards);
            return;
        }
        if (day->state < LevelSite::StatePlaying || day->state > LevelSite::StateAllHolesFinished) {
            pause = 0;
            return;
        }
        if (chaseThief(day) || emptyHands(day) || fetchForHoles(day) || sendLucy(day) || placeWorkers(day))
            return;
        pause = 2; // nothing to do: look again soon
    }

private:
    bool chaseThief(SceneGame* day)
    {
        Gneaugood* thief = day->hasGneaugood ? day->gneaugood : nullptr;
        if (!thief || !thief->isStunnable()) {
            thiefSeenAt = -1;
            return false;
        }
        // A player needs a moment to see him (about 0.6 s), then clicks as fast as
        // a hand does (about six clicks a second).
        if (thiefSeenAt < 0)
            thiefSeenAt = frames;
        if (frames - thiefSeenAt < 30)
            return false;
        const PointF p = centreOf(thief);
        clickAt(window(), p.x, p.y);
        pause = 8;
        return true;
    }

    // Lucy's wanted tools and the workers' food, drink and medicine: once Hannah stands
    // free, the items a hole would take now (Lucy's hole first: her tools open the
    // artifacts), clicked on their tables, then the hole, in one go.
    bool fetchForHoles(SceneGame* day)
    {
        Hannah* hannah = day->hannah;
        if (!hannah || hannah->state == KavrinCharacter::StateWalking || hannah->getCarriedItemCount() > 0 ||
            hannah->taskQueue.size() > 0 || hannah->currentTarget)
            return false;
        std::vector<KavrinItem*> items = tableItems(day, "TABLE_HANNAH");
        for (KavrinItem* item : tableItems(day, "TABLE_COOKIE"))
            items.push_back(item);
        std::vector<KavrinHole*> holes;
        for (int n = 1; n <= 8; ++n)
            if (KavrinHole* hole = day->getHole(n, false))
                holes.push_back(hole);
        std::stable_sort(holes.begin(), holes.end(), [day](KavrinHole* a, KavrinHole* b) {
            return (day->lucy && day->lucy->currentHole.get() == a) > (day->lucy && day->lucy->currentHole.get() == b);
        });
        for (KavrinHole* hole : holes) {
            std::vector<KavrinItem*> chosen;
            for (KavrinItem* item : items) {
                int which = -1;
                if (item->isBinItem() || !item->visible || !item->isShown() || !hole->acceptsDelivery(item, which))
                    continue;
                const bool sameKind = std::any_of(chosen.begin(), chosen.end(), [item](KavrinItem* other) {
                    return KavrinItem::kindFromName(other->name) == KavrinItem::kindFromName(item->name);
                });
                if (!sameKind && int(chosen.size()) < hannah->getMaxCarriedItems())
                    chosen.push_back(item);
            }
            if (chosen.empty())
                continue;
            for (KavrinItem* item : chosen) {
                const PointF p = centreOf(item);
                clickAt(window(), p.x, p.y);
            }
            const PointF p = holePoint(hole);
            clickAt(window(), p.x, p.y);
            return true;
        }
        return false;
    }

    // Surveys and artifacts: the hole clicked for Lucy once, then left to her queue.
    bool sendLucy(SceneGame* day)
    {
        Lucy* lucy = day->lucy;
        if (!lucy)
            return false;
        for (int n = 1; n <= 8; ++n) {
            KavrinHole* hole = day->getHole(n, false);
            if (!hole || !hole->waitsForLucy() || lucy->currentHole.get() == hole || lucy->currentTarget.get() == hole ||
                lucy->hasHoleQueued(hole))
                continue;
            const PointF p = holePoint(hole);
            clickAt(window(), p.x, p.y);
            return true;
        }
        return false;
    }

    // Waiting diggers to holes with dirt, waiting pickers to rocks: empty holes first,
    // then a second digger beside a first.
    bool placeWorkers(SceneGame* day)
    {
        for (int pass = 0; pass < 2; ++pass) {
            for (int n = 1; n <= 8; ++n) {
                KavrinHole* hole = day->getHole(n, false);
                if (!hole || hole->holeState != KavrinHole::Active || hole->workerCount() != pass)
                    continue;
                const char kind = hole->needsPicker() ? 'P' : hole->needsDigger() ? 'O' : 0;
                KavrinWorker* worker = kind ? waitingWorker(day, kind) : nullptr;
                if (!worker || !day->holeAcceptsWorker(hole, worker))
                    continue;
                const PointF from = centreOf(worker);
                pressAt(window(), from.x, from.y);
                release = holePoint(hole);
                releasePending = true;
                return true;
            }
        }
        return false;
    }

    // Hannah standing idle with items in her hands: to a hole that takes one (an item
    // clicked on a table to give her the order, then the hole), else into the bin
    // after a while.
    bool emptyHands(SceneGame* day)
    {
        Hannah* hannah = day->hannah;
        const bool idle = hannah && hannah->getCarriedItemCount() > 0 && hannah->state != KavrinCharacter::StateWalking &&
                          !hannah->currentTarget && hannah->taskQueue.size() == 0;
        idleCarrying = idle ? idleCarrying + 1 : 0;
        if (!idle)
            return false;
        for (int n = 1; n <= 8; ++n) {
            KavrinHole* hole = day->getHole(n, false);
            for (const auto& carried : hannah->carriedItems) {
                int which = -1;
                if (!hole || !carried || !hole->acceptsDelivery(carried.get(), which))
                    continue;
                for (KavrinItem* item : tableItems(day, carried->getItemCategory() == KavrinBoss::StationToolTable
                                                                ? "TABLE_HANNAH"
                                                                : "TABLE_COOKIE")) {
                    if (!item->visible)
                        continue;
                    const PointF from = centreOf(item);
                    clickAt(window(), from.x, from.y);
                    const PointF to = holePoint(hole);
                    clickAt(window(), to.x, to.y);
                    return true;
                }
            }
        }
        if (idleCarrying < 10)
            return false;
        Sprite* bin = day->findComponent("ITEM_BIN_COOKIE");
        if (!bin || !bin->visible)
            return false;
        const PointF p = centreOf(bin);
        clickAt(window(), p.x, p.y);
        idleCarrying = 0;
        return true;
    }

    // The cards as the preview showed them: a pair at a time, each card turned once
    // the board has settled from the turn before.
    void playCards(SceneGame* day, Dialog* dialog)
    {
        auto* game = dynamic_cast<DialogMiniGame*>(dialog);
        if (!game || game->mode != DialogMiniGame::Playing || game->animating) {
            pause = 5;
            return;
        }
        const std::vector<Sprite*> cards = miniGameCards(dialog);
        const int columns =
            BasicProperties::instance->getInt("MINIGAME_" + worldNameUpper(day->world) + "_NUM_CARDS_X");
        const int first = game->picks[0];
        for (const auto& [face, cells] : cardsByFace(cards, day->world, columns)) {
            const bool hasFirst = std::find(cells.begin(), cells.end(), first) != cells.end();
            if (cells.size() < 2 || (first >= 0 && !hasFirst))
                continue;
            const int pick = first < 0 ? cells[0] : (cells[0] == first ? cells[1] : cells[0]);
            const PointF p = centreOf(cards[size_t(pick)]);
            clickAt(window(), p.x, p.y);
            pause = 10;
            return;
        }
        // No pair left on the board: two odd cards turned to use up the tries.
        for (int k = 0; k < int(cards.size()); ++k) {
            if (!cards[size_t(k)]->visible || k == first)
                continue;
            const PointF p = centreOf(cards[size_t(k)]);
            clickAt(window(), p.x, p.y);
            pause = 10;
            return;
        }
        pause = 5;
    }

    static std::string worldNameUpper(int world)
    {
        std::string name;
        getWorldName(world, name);
        for (char& c : name)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }

    int pause = 0;
    bool releasePending = false;
    PointF release{0, 0};
    int idleCarrying = 0;
    int frames = 0;
    int thiefSeenAt = -1;
};

// --- the runs -------------------------------------------------------------------------

struct Result {
    std::string level;
    unsigned seed = 0;
    bool finished = false; // every hole finished
    bool ended = false;    // the day-end dialog came
    int funds = 0;
    int goal = 0;
    int expert = 0;
    int usedMs = 0;
    int limitMs = 0;
    int artifacts = 0;
    int deeds = 0;
    int bonks = 0;
    [[nodiscard]] bool won() const { return ended && finished && funds >= goal; }
};

struct Options {
    std::vector<std::string> levels;
    std::vector<unsigned> seeds;
    bool check = false;
    std::string pictures;
};

void printRow(const Result& r)
{
    std::printf("%-10s %6u  %-4s %6d %6d %6d  %5.0f%%  %4d/%4d s  %2d  %d/%d\n", r.level.c_str(), r.seed,
                !r.ended ? "STUCK" : r.won() ? "won" : "lost", r.funds, r.goal, r.expert,
                r.expert > 0 ? 100.0 * r.funds / r.expert : 0.0, (r.usedMs + 500) / 1000, (r.limitMs + 500) / 1000,
                r.artifacts, r.deeds, r.bonks);
    std::fflush(stdout);
}

class Bot : public iTask {
public:
    explicit Bot(Options o) : options(std::move(o))
    {
        for (const std::string& level : options.levels)
            for (unsigned seed : options.seeds)
                runs.push_back({level, seed});
    }

    void update(int elapsedMs) override
    {
        if (inner && (drawEvery <= 1 || frame % drawEvery == 0))
            inner->update(elapsedMs);
        ++frame;
        if (auto* device = recorded ? recorded->get() : nullptr)
            device->clearLog();
        if (TaskManager::instance)
            TaskManager::instance->period = kFrameMs;
        switch (phase) {
        case Phase::Boot: boot(); break;
        case Phase::Menu:
            if (++waited > 10 && liveScene() && liveScene()->name == "SCENE_SELECTION" &&
                !liveScene()->isDialogShown("DIALOG_NEWPLAYER"))
                startNext();
            break;
        case Phase::Entering: enter(); break;
        case Phase::Playing: play(); break;
        case Phase::Done: break;
        }
        if (phase != Phase::Done && ++waited > kPatienceFrames) {
            std::cerr << "stuck in phase " << int(phase) << "\n";
            failed = true;
            Application::running = false;
            phase = Phase::Done;
        }
    }

    SmartPtr<iTask> inner;
    std::shared_ptr<kv::gpu::RecordingDevice>* recorded = nullptr;
    int drawEvery = 1;
    std::vector<Result> results;
    bool failed = false;

private:
    enum class Phase { Boot, Menu, Entering, Playing, Done };
    static constexpr int kPatienceFrames = 60 * 50 * 15; // a quarter of an hour of game time

    void boot()
    {
        Scene* scene = liveScene();
        if (!scene || scene->name != "SCENE_SELECTION")
            return;
        // A home that already has a player goes straight to the menu.
        if (!readyDialog(scene, "DIALOG_NEWPLAYER")) {
            if (++menuFrames > 100) {
                phase = Phase::Menu;
                waited = 0;
            }
            return;
        }
        typeAndConfirm(window(), "Bot");
        phase = Phase::Menu;
        waited = 0;
    }

    // The profile as a player who won every earlier day, then the day built the way
    // the map builds it, on its own seed.
    void startNext()
    {
        if (next >= runs.size()) {
            // The application releases its own generator at shutdown.
            if (savedRandom)
                Random::instance = std::exchange(savedRandom, nullptr);
            phase = Phase::Done;
            Application::running = false;
            return;
        }
        const auto& [level, seed] = runs[next];
        int world = 0;
        int dayNumber = 0;
        if (!parseLevelName(level, world, dayNumber)) {
            std::cerr << "not a level name: " << level << "\n";
            ++next;
            return;
        }
        if (KavrinPlayer* profile = KavrinPlayer::current()) {
            for (int w = 1; w <= world; ++w)
                for (int d = 1; d <= (w < world ? daysInWorld(w) : dayNumber); ++d) {
                    const bool today = w == world && d == dayNumber;
                    profile->levels[size_t(w - 1)][size_t(d - 1)] = {today ? 0 : 150, 10000, today ? 0 : 1};
                }
            profile->tutorialAsked = true;
            profile->tutorialOn = false;
            profile->tutorialSeen.fill(true);
        }
        KVUpgradeHandler::get().clearAchieved();
        random = new Random(seed, unsigned(world * 100 + dayNumber));
        if (!savedRandom)
            savedRandom = Random::instance;
        Random::instance = random.get();
        currentWorld = world;
        currentDay = dayNumber;
        std::string section;
        getWorldSection(section, world);
        ResourceManager::instance->queueSection(section);
        ResourceManager::instance->waitForSections();
        previous = liveScene();
        const SmartPtr<BaseObject> built(DataManager::instance->createFromBlueprint(level));
        if (!built || !built->isKindOf(kv::types::SceneGame)) {
            std::cerr << "no level " << level << "\n";
            failed = true;
            ++next;
            return;
        }
        day = static_cast<SceneGame*>(built.get());
        SceneManager::instance->addScene(level, day.get());
        switchToScene(level);
        player.reset();
        current = Result{level, seed};
        clockSeen = false;
        phase = Phase::Entering;
        waited = 0;
    }

    void enter()
    {
        if (liveScene() != day.get())
            return;
        // The day before is let go once the new one shows.
        if (previous && previous.get() != day.get()) {
            const std::string name = previous->name;
            previous->setObsolete(true);
            if (SceneManager::instance->getScene(name) == previous.get())
                SceneManager::instance->eraseScene(name);
        }
        previous = nullptr;
        phase = Phase::Playing;
        waited = 0;
        playFrame = 0;
    }

    void play()
    {
        SceneGame* level = day.get();
        int elapsed = 0;
        int limit = 0;
        if (level->state >= LevelSite::StatePlaying && level->state <= LevelSite::StateAllHolesFinished &&
            level->readClock(elapsed, limit)) {
            if (!clockSeen || level->state == LevelSite::StatePlaying) {
                current.usedMs = elapsed;
                current.limitMs = limit;
            }
            clockSeen = true;
        }
        if (level->hasGneaugood && level->gneaugood) {
            current.deeds = level->gneaugood->deedsToday;
            current.bonks = level->gneaugood->bonkCount;
        }
        if (level->state >= LevelSite::StatePlaying && level->state <= LevelSite::StateAllHolesFinished)
            current.finished = level->allHolesFinished();
        if (!options.pictures.empty() && level->state == LevelSite::StatePlaying && ++playFrame % 1000 == 1)
            savePicture();
        if (readyDialog(level, "DIALOG_STAGEEND")) {
            current.ended = true;
            current.funds = level->funds;
            current.goal = level->goal;
            current.expert = level->expertMark;
            current.artifacts = level->artifactsFoundToday;
            results.push_back(current);
            printRow(current);
            ++next;
            startNext();
            return;
        }
        if (waited > 50 * 60 * 12) {
            // Twelve minutes of game time without the day's end: stuck.
            results.push_back(current);
            printRow(current);
            ++next;
            startNext();
            return;
        }
        if (trace && waited % 250 == 0)
            traceLine(level);
        player.act(level);
    }

    // DAYBOT_TRACE=1: a line every five seconds of play, where a day stands.
    void traceLine(SceneGame* level)
    {
        std::string line = current.level + " t=" + std::to_string(waited / 50) + " state " +
                           std::to_string(level->state) + " funds " + std::to_string(level->funds);
        for (int n = 1; n <= 8; ++n)
            if (KavrinHole* hole = level->getHole(n, false))
                line += " h" + std::to_string(n) + ":" + std::to_string(hole->holeState) + "/" +
                        std::to_string(hole->stepIndex) + "/" + std::to_string(hole->sequenceLength) + "/r" +
                        std::to_string(hole->currentRequest()) + "/w" + std::to_string(hole->workerCount());
        if (level->lucy)
            line += " lucy " + std::to_string(level->lucy->activity);
        const auto holeNumber = [level](const ClickObject* object) {
            for (int n = 1; n <= 8; ++n)
                if (object && level->getHole(n, false) == object)
                    return n;
            return 0;
        };
        if (level->lucy)
            line += " at h" + std::to_string(holeNumber(level->lucy->currentHole.get())) + " wants " +
                    std::to_string(level->lucy->wantedRequests[0]) + "," + std::to_string(level->lucy->wantedRequests[1]);
        if (Hannah* hannah = level->hannah) {
            line += " hannah s" + std::to_string(hannah->state) + " m" + std::to_string(hannah->getMode()) + " to h" +
                    std::to_string(holeNumber(hannah->currentTarget.get())) + " holds";
            for (const auto& item : hannah->carriedItems)
                if (item)
                    line += " " + item->name;
            line += " queue " + std::to_string(hannah->taskQueue.size());
        }
        for (const auto& [name, dialog] : level->dialogCache)
            if (level->isDialogShown(name))
                line += " [" + name + (readyDialog(level, name) ? "" : " fading") + "]";
        std::cerr << line << "\n";
    }

    void savePicture()
    {
        std::string name = current.level + "_s" + std::to_string(current.seed) + "_" +
                           std::to_string(playFrame / 50) + "s";
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const std::string file = (fs::path(options.pictures) / (name + ".png")).string();
        if (kvtools::saveScreen(inner.get(), file))
            std::cout << file << "\n";
    }

    Options options;
    std::vector<std::pair<std::string, unsigned>> runs;
    size_t next = 0;
    Phase phase = Phase::Boot;
    int waited = 0;
    int menuFrames = 0;
    long frame = 0;
    int playFrame = 0;
    SmartPtr<SceneGame> day;
    SmartPtr<Scene> previous;
    SmartPtr<Random> random;
    Random* savedRandom = nullptr;
    Player player;
    Result current;
    bool clockSeen = false;
    const bool trace = std::getenv("DAYBOT_TRACE") != nullptr;

public:
    ~Bot() override
    {
        if (savedRandom)
            Random::instance = savedRandom;
    }
};

SmartPtr<Bot> g_bot;

iTask* makeBot()
{
    g_bot->inner = kvtools::makeGameRenderTask();
    return g_bot.get();
}

std::vector<std::string> allLevels()
{
    std::vector<std::string> levels;
    for (int w = 1; w <= 7; ++w)
        for (int d = 1; d <= daysInWorld(w); ++d)
            levels.push_back("LEVEL" + std::to_string(w) + "_" + std::to_string(d));
    return levels;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    int seedCount = 3;
    unsigned firstSeed = 1;
    // The game's state does not depend on drawing: the bot draws one frame in ten.
    int drawEvery = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seeds" && i + 1 < argc)
            seedCount = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--first-seed" && i + 1 < argc)
            firstSeed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--draw-every" && i + 1 < argc)
            drawEvery = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--check")
            options.check = true;
        else if (arg == "--pictures" && i + 1 < argc)
            options.pictures = argv[++i];
        else if (arg.rfind("LEVEL", 0) == 0)
            options.levels.push_back(arg);
        else {
            std::cerr << "usage: kv_daybot [--seeds N] [--first-seed S] [--check] [--pictures DIR] [LEVELw_d ...]\n";
            return 2;
        }
    }
    if (options.levels.empty())
        options.levels = allLevels();
    for (int s = 0; s < seedCount; ++s)
        options.seeds.push_back(firstSeed + unsigned(s));
    if (!options.pictures.empty())
        fs::create_directories(options.pictures);
    std::shared_ptr<kv::gpu::RecordingDevice> device;
    if (options.pictures.empty())
        kv::gpu::installRecordingLibrary(kv::gpu::RecordingOptions{}, &device);
    // A name the game asks of the data set and does not find fails the run.
    kvtools::StrictNames strict;
    kv::host::ManualClock clock;
    g_bot = new Bot(options);
    if (options.pictures.empty()) {
        g_bot->recorded = &device;
        g_bot->drawEvery = drawEvery;
    }
    std::printf("%-10s %6s  %-4s %6s %6s %6s  %6s  %11s  %2s  %s\n", "day", "seed", "end", "funds", "goal", "expert",
                "expert", "time/clock", "ar", "deeds/chased");
    kvtools::runGame(clock, {kvtools::builtDataFolder().string()}, &makeBot);
    if (options.pictures.empty())
        kv::gpu::setLibraryLoader({});
    const std::vector<Result> results = g_bot->results;
    const bool failed = g_bot->failed;
    g_bot = nullptr;

    // The summary: per day the worst and the best seed.
    int won = 0;
    int underGoal = 0;
    for (const Result& r : results) {
        won += r.won() ? 1 : 0;
        underGoal += r.ended && r.funds < r.goal ? 1 : 0;
    }
    std::printf("%d of %zu runs won, %d under the goal\n", won, results.size(), underGoal);
    const size_t expected = options.levels.size() * options.seeds.size();
    const size_t missingNames = strict.missingCount();
    if (missingNames > 0)
        std::printf("%zu names missing from the data set\n", missingNames);
    if (failed || results.size() != expected || missingNames > 0)
        return 1;
    return options.check && won != int(results.size()) ? 1 : 0;
}
