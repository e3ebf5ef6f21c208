// Every day's tutorial notes as a new player meets them, day after day: the game's
// own application and the built data set, headless on a manual clock, a new player
// made, and the days that have notes in the data played in turn by one player (the
// first day with the tutorial taken; the notes answered as their texts ask, the day
// played by the good player, each note read and clicked away). Whenever a note comes
// up, what it says must hold in the day's camp at that moment, and once it stands
// its arrow's tip must lie on what its text names. Once the day's play is over no
// note stays up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/core/BasicProperties.h"
#include "framework/files/DataManager.h"
#include "framework/platform/TaskManager.h"
#include "framework/platform/iTask.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scenes/SceneManager.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/WorldTables.h"
#include "game/level/SceneGame.h"
#include "game/level/Tutorial.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinDigger.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinMeter.h"
#include "game/objects/KavrinPicker.h"
#include "game/objects/Lucy.h"
#include "host/Clock.h"
#include "host/gpu/RecordingDevice.h"
#include "tests/support/FreshHome.h"
#include "tools/common/GameRun.h"
#include "tools/common/GoodPlayer.h"
#include "tools/daybot/TutorialPlayer.h"

namespace {

using namespace QZ2;
using kvtools::liveScene;

bool shows(GameNode* node) { return node && node->visible && !node->obsolete; }

RectF screenBox(Sprite& sprite)
{
    const auto a = sprite.localToGlobal(0, 0);
    const auto b = sprite.localToGlobal(sprite.getWidth(), sprite.getHeight());
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

std::string boxText(const RectF& r)
{
    return "(" + std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " + std::to_string(int(r.width)) + "x" +
           std::to_string(int(r.height)) + ")";
}

std::vector<KavrinHole*> holes(SceneGame& day, const std::function<bool(KavrinHole&)>& test)
{
    std::vector<KavrinHole*> found;
    for (int n = 1; n <= 8; ++n)
        if (KavrinHole* hole = day.getHole(n, false); hole && test(*hole))
            found.push_back(hole);
    return found;
}

bool rockAhead(const KavrinHole& hole)
{
    for (int i = hole.stepIndex; i < hole.sequenceLength; ++i)
        if (hole.layerAt(i) == 'R')
            return true;
    return false;
}

// The diggers of the day whose hat band another digger wears too.
std::vector<KavrinDigger*> bandPairs(SceneGame& day)
{
    std::vector<KavrinDigger*> paired;
    for (KavrinWorker* a : day.workers)
        for (KavrinWorker* b : day.workers) {
            auto* one = dynamic_cast<KavrinDigger*>(a);
            auto* other = dynamic_cast<KavrinDigger*>(b);
            if (one && other && one != other && one->colour == other->colour) {
                paired.push_back(one);
                break;
            }
        }
    return paired;
}

std::vector<RectF> tableItems(SceneGame& day, const char* table, std::initializer_list<const char*> prefixes)
{
    std::vector<RectF> boxes;
    Sprite* found = day.findComponent(table);
    for (GameNode* child = found ? found->firstChild : nullptr; child; child = child->nextSibling)
        for (const char* prefix : prefixes)
            if (shows(child) && child->name.rfind(prefix, 0) == 0)
                if (auto* sprite = dynamic_cast<Sprite*>(child))
                    boxes.push_back(screenBox(*sprite));
    return boxes;
}

std::vector<RectF> holeBoxes(const std::vector<KavrinHole*>& found)
{
    std::vector<RectF> boxes;
    for (KavrinHole* hole : found)
        boxes.push_back(hole->hitRect());
    return boxes;
}

// What a note's text says of the camp, as the camp shows it now; empty when it holds.
std::string untrue(SceneGame& day, int step)
{
    const auto none = [](const std::vector<KavrinHole*>& found, const char* what) {
        return found.empty() ? std::string("no ") + what : std::string();
    };
    Hannah* hannah = day.hannah;
    switch (step) {
    case 16: { // "Give Hannah a second job before she leaves: she carries two."
        if (!hannah || hannah->getCarriedItemCount() != 1)
            return "Hannah carries " + std::to_string(hannah ? hannah->getCarriedItemCount() : 0) + " things";
        for (ClickObject* next : hannah->taskQueue)
            if (next && next->isItem())
                return "Hannah has a second thing to fetch already";
        return {};
    }
    case 17: // "Two deliveries in one trip earn a bonus!"
        return hannah ? std::string() : "no Hannah";
    case 18: // "A bigger day: plan Hannah's trips between the two tables."
        return shows(day.findComponent("TABLE_HANNAH")) && shows(day.findComponent("TABLE_COOKIE"))
                   ? std::string()
                   : "not both tables";
    case 19: // "Two diggers with the same hat band at one hole earn a bonus."
        if (day.numDiggerColors <= 1)
            return "a day of one band, where no pair earns a bonus";
        return bandPairs(day).empty() ? "no two diggers wear the same band" : std::string();
    case 20: { // "Rocks! Only a picker breaks them: send him to a hole with a rock."
        const bool picker = std::any_of(day.workers.begin(), day.workers.end(),
                                        [](KavrinWorker* w) { return dynamic_cast<KavrinPicker*>(w) != nullptr; });
        if (!picker)
            return "no picker";
        return none(holes(day, rockAhead), "hole with a rock");
    }
    case 21: // "New holes need a survey first: send Lucy before the diggers."
        return none(holes(day, [](KavrinHole& h) { return h.holeState == KavrinHole::Survey; }), "hole to survey");
    default: { // the introduction: the first day, the tutorial taken
        const KavrinPlayer* player = KavrinPlayer::current();
        if (day.world != 1 || day.day != 1 || !player || !player->tutorialOn)
            return "an introduction note outside the first day's tutorial";
        return {};
    }
    }
}

// What a note's arrow points at, by its text.
std::vector<RectF> targets(SceneGame& day, int step)
{
    switch (step) {
    case 1: // "The flagged one waits for Lucy's survey."
    case 4: // "Now click the flagged hole"
    case 21: // "New holes need a survey first"
        return holeBoxes(holes(day, [](KavrinHole& h) { return h.holeState == KavrinHole::Survey; }));
    case 3: // "then this glowing hole"
        return holeBoxes(holes(day, [](KavrinHole& h) { return h.name == "HOLE3"; }));
    case 5: // "Surveyed! Click another waiting digger, then this hole."
        return holeBoxes(
            holes(day, [](KavrinHole& h) { return h.holeState == KavrinHole::Active && h.workerCount() == 0; }));
    case 6: // "Click an apple on the food table"
        return tableItems(day, "TABLE_COOKIE", {"ITEM_APPLE"});
    case 7: // "Now click the hole of the hungry digger"
        return holeBoxes(holes(day, [](KavrinHole& h) {
            return h.workerCount() == 1 && std::any_of(std::begin(h.workerPlaces), std::end(h.workerPlaces),
                                                       [](const auto& w) { return w && w->requestDetail == 100; });
        }));
    case 8: { // "The bar under a hole shows the layers still to dig."
        std::vector<RectF> bars;
        for (KavrinHole* hole : holes(day, [](KavrinHole& h) { return shows(h.meter.get()); }))
            bars.push_back(screenBox(*hole->meter));
        return bars;
    }
    case 9: // "A find! Click the hole with the artifact"
        return holeBoxes(holes(day, [](KavrinHole& h) { return h.isAtArtifact(); }));
    case 10: // "Click the brush and the sifter on the tool table"
        return tableItems(day, "TABLE_HANNAH", {"ITEM_SIFTER", "ITEM_BRUSH"});
    case 11: // "Now click Lucy's hole"
        return holeBoxes(holes(day, [&day](KavrinHole& h) { return day.lucy && day.lucy->currentHole.get() == &h; }));
    case 12: // "packs it into a crate"
        return tableItems(day, "TABLE_LUCY", {"BG_ARTIFACT_CRATE"});
    case 14: // "then a hole with one digger"
        return holeBoxes(holes(day, [](KavrinHole& h) { return h.workerCount() == 1; }));
    case 17: // "Two deliveries in one trip earn a bonus!"
        return shows(day.hannah) ? std::vector<RectF>{screenBox(*day.hannah)} : std::vector<RectF>{};
    case 16: // "Give Hannah a second job": a thing on a table
    case 18: {
        std::vector<RectF> tables;
        for (const char* table : {"TABLE_HANNAH", "TABLE_COOKIE"})
            if (Sprite* found = day.findComponent(table); shows(found))
                tables.push_back(screenBox(*found));
        return tables;
    }
    case 19: {
        std::vector<RectF> diggers;
        for (KavrinDigger* digger : bandPairs(day))
            diggers.push_back(screenBox(*digger));
        return diggers;
    }
    case 20:
        return holeBoxes(holes(day, rockAhead));
    default:
        return {};
    }
}

// The tip of the note's arrow: the picture's edge on the side it points to.
PointF arrowTip(Tutorial& note)
{
    const RectF cell = screenBox(note);
    const std::string& way = note.arrowDirection;
    const float across = way.find('E') != std::string::npos ? 1.0f : way.find('W') != std::string::npos ? 0.0f : 0.5f;
    const float down = way.find('S') != std::string::npos ? 1.0f : way.find('N') != std::string::npos ? 0.0f : 0.5f;
    return {cell.x + cell.width * across, cell.y + cell.height * down};
}

struct Report {
    std::vector<std::string> problems;
    std::vector<std::string> daysPlayed;
    std::vector<std::string> daysEnded;
    std::map<std::string, std::vector<int>> notesShown; // by day
};

// The days with notes in the data, and the next one (a note whose day could not make
// it true comes later), played in order by one player.
const std::vector<std::string> kDays{"LEVEL1_1", "LEVEL1_2", "LEVEL1_3", "LEVEL1_4", "LEVEL2_1", "LEVEL2_2"};

class Driver : public iTask {
public:
    void update(int elapsedMs) override
    {
        if (inner && (playFrames % 4 == 0 || phase != Phase::Playing))
            inner->update(elapsedMs);
        if (auto* device = recorded ? recorded->get() : nullptr)
            device->clearLog();
        if (TaskManager::instance)
            TaskManager::instance->period = 20;
        ++waited;
        switch (phase) {
        case Phase::Boot:
            if (kvtools::sceneIs("SCENE_SELECTION") && kv::daybot::readyDialog(liveScene(), "DIALOG_NEWPLAYER")) {
                kv::daybot::typeAndConfirm(kv::daybot::TutorialPlayer::window(), "Hints");
                moveTo(Phase::Menu);
            }
            break;
        case Phase::Menu:
            if (waited > 10 && kvtools::sceneIs("SCENE_SELECTION") && !liveScene()->isDialogShown("DIALOG_NEWPLAYER"))
                startNext();
            break;
        case Phase::Entering:
            if (liveScene() == day.get()) {
                kvtools::letGoOfScene(previous, day.get());
                moveTo(Phase::Playing);
            }
            break;
        case Phase::Playing: play(); break;
        case Phase::Done: break;
        }
        // Loading runs on its own thread in wall time, however fast the frames go: a
        // phase runs out of patience only when both its frames and a wall time are gone.
        if (phase != Phase::Done && waited > kPatienceFrames &&
            std::chrono::steady_clock::now() - movedAt > kWallPatience) {
            report.problems.push_back("stuck in phase " + std::to_string(int(phase)) + " of " +
                                      (next > 0 ? kDays[next - 1] : std::string("the start")));
            finish();
        }
    }

    SmartPtr<iTask> inner;
    std::shared_ptr<kv::gpu::RecordingDevice>* recorded = nullptr;
    Report report;

private:
    enum class Phase { Boot, Menu, Entering, Playing, Done };
    static constexpr int kPatienceFrames = 50 * 60 * 12; // twelve minutes of game time
    static constexpr std::chrono::seconds kWallPatience{300};

    void moveTo(Phase p)
    {
        phase = p;
        waited = 0;
        movedAt = std::chrono::steady_clock::now();
    }

    void finish()
    {
        if (previous)
            previous->setObsolete(true);
        phase = Phase::Done;
        Application::running = false;
    }

    // The days before won, as the map would have them; the tutorial as the player left it.
    void startNext()
    {
        if (next >= kDays.size()) {
            finish();
            return;
        }
        const std::string& level = kDays[next++];
        int world = 0;
        int dayNumber = 0;
        ASSERT_TRUE(parseLevelName(level, world, dayNumber)) << level;
        if (KavrinPlayer* profile = KavrinPlayer::current())
            for (int w = 1; w <= world; ++w)
                for (int d = 1; d <= (w < world ? daysInWorld(w) : dayNumber); ++d) {
                    auto& record = profile->levels[size_t(w - 1)][size_t(d - 1)];
                    if (w == world && d == dayNumber)
                        record = {0, 10000, 0};
                    else if (record.total <= 0)
                        record = {150, 10000, 1};
                }
        currentWorld = world;
        currentDay = dayNumber;
        queueDaySections(world);
        ResourceManager::instance->waitForSections();
        previous = day.get();
        const SmartPtr<BaseObject> built(DataManager::instance->createFromBlueprint(level));
        ASSERT_TRUE(built && built->isKindOf(kv::types::SceneGame)) << level;
        day = static_cast<SceneGame*>(built.get());
        SceneManager::instance->addScene(level, day.get());
        switchToScene(level);
        player.reset();
        tutorialPlayer = kv::daybot::TutorialPlayer();
        lastStep = -1;
        lastStatus = Tutorial::Hidden;
        readFrames = 0;
        playFrames = 0;
        report.daysPlayed.push_back(level);
        moveTo(Phase::Entering);
    }

    // Each note as it comes up and once it stands; the day's end without a note.
    void watchNotes(SceneGame& level)
    {
        Tutorial* note = level.tutorial;
        const int step = note ? note->step : -1;
        const int status = note ? note->popupStatus : Tutorial::Hidden;
        const std::string where = level.name + ", note " + std::to_string(step) + " (\"" +
                                  (note && note->textLabel ? note->textLabel->getText() : std::string()) + "\")";
        const bool comesUp = status != Tutorial::Hidden && (step != lastStep || lastStatus == Tutorial::Hidden ||
                                                            lastStatus == Tutorial::FadingOut);
        if (comesUp && status != Tutorial::FadingOut) {
            report.notesShown[level.name].push_back(step);
            if (const std::string why = untrue(level, step); !why.empty())
                tell(where + " came up when it is not true: " + why);
        }
        if (status == Tutorial::Shown && (lastStatus != Tutorial::Shown || step != lastStep) && shows(note->arrow.get())) {
            const PointF tip = arrowTip(*note);
            const std::vector<RectF> aims = targets(level, step);
            std::string boxes;
            bool hit = false;
            for (const RectF& box : aims) {
                hit = hit || (tip.x >= box.x && tip.x <= box.x + box.width && tip.y >= box.y && tip.y <= box.y + box.height);
                boxes += " " + boxText(box);
            }
            if (!hit)
                tell(where + ": its arrow (" + note->arrowDirection + ") ends at (" +
                                          std::to_string(int(tip.x)) + "," + std::to_string(int(tip.y)) +
                                          "), on none of its targets:" + (aims.empty() ? " (none in the camp)" : boxes));
        }
        if (level.state >= LevelSite::StateWinLose && note && shows(note) && status != Tutorial::FadingOut)
            tell(where + " is still up at the day's end (state " + std::to_string(level.state) + ")");
        lastStep = step;
        lastStatus = status;
    }

    void tell(const std::string& problem)
    {
        if (std::find(report.problems.begin(), report.problems.end(), problem) == report.problems.end())
            report.problems.push_back(problem);
    }

    void play()
    {
        SceneGame* level = day.get();
        if (liveScene() != level)
            return;
        ++playFrames;
        watchNotes(*level);
        if (level->state >= LevelSite::StateDayEndDialog) {
            report.daysEnded.push_back(level->name + " after " + std::to_string(playFrames) + " frames, funds " +
                                       std::to_string(level->funds));
            if (!report.problems.empty() && report.problems.size() > 20) {
                finish();
                return;
            }
            moveTo(Phase::Menu);
            waited = 11;
            startNext();
            return;
        }
        if (Dialog* question = kv::daybot::readyDialog(level, "TEXT_SHOW_TUTORIAL")) {
            if (playFrames % 10 == 0)
                if (Sprite* yes = question->findComponent("BUTTON_YES")) {
                    const PointF p = kv::daybot::centreOf(yes);
                    kv::daybot::clickAt(kv::daybot::TutorialPlayer::window(), p.x, p.y);
                }
            return;
        }
        // The introduction answered as its notes ask, but for the last: the day is
        // simply played on (that note must leave by itself).
        Tutorial* note = level->tutorial;
        const bool lastNote = note && note->step == Tutorial::kLastIntroStep;
        if (note && note->gating && Tutorial::isIntroStep(note->step) && !lastNote) {
            tutorialPlayer.play(*level);
            return;
        }
        if (note && shows(note) && note->popupStatus == Tutorial::Shown && Tutorial::isContextStep(note->step)) {
            // Read for a moment, then clicked away.
            if (++readFrames > 25) {
                readFrames = 0;
                kv::daybot::TutorialPlayer::clickSprite(note);
            }
            return;
        }
        if (player.handBusy() || !note || note->popupStatus == Tutorial::Hidden || !note->gating || lastNote)
            player.act(level);
    }

    Phase phase = Phase::Boot;
    std::chrono::steady_clock::time_point movedAt = std::chrono::steady_clock::now();
    size_t next = 0;
    int waited = 0;
    int playFrames = 0;
    int readFrames = 0;
    int lastStep = -1;
    int lastStatus = Tutorial::Hidden;
    SmartPtr<SceneGame> day;
    SmartPtr<Scene> previous;
    kvtools::GoodPlayer player;
    kv::daybot::TutorialPlayer tutorialPlayer;
};

SmartPtr<Driver> g_driver;

iTask* makeDriver()
{
    g_driver->inner = kvtools::makeGameRenderTask();
    return g_driver.get();
}

TEST(EveryDayHints, EachNoteIsTrueWhenItComesUpAndPointsAtWhatItNames)
{
    const std::filesystem::path data = kvtools::builtDataFolder();
    ASSERT_TRUE(std::filesystem::exists(data / "properties" / "application.xml"));
    const kv::test::FreshHome home;
    std::shared_ptr<kv::gpu::RecordingDevice> device;
    kv::gpu::installRecordingLibrary(kv::gpu::RecordingOptions{}, &device);
    kv::host::ManualClock clock;
    g_driver = new Driver();
    g_driver->recorded = &device;
    kvtools::runGame(clock, {data.string()}, &makeDriver);
    kv::gpu::setLibraryLoader({});
    const Report report = g_driver->report;
    g_driver = nullptr;

    std::string shown;
    for (const auto& [level, steps] : report.notesShown) {
        shown += "\n  " + level + ":";
        for (int step : steps)
            shown += " " + std::to_string(step);
    }
    std::cout << "notes shown:" << shown << "\n";
    for (const std::string& ended : report.daysEnded)
        std::cout << "  " << ended << "\n";
    std::string problems;
    for (const std::string& p : report.problems)
        problems += "\n  " + p;
    EXPECT_EQ(report.daysPlayed, kDays);
    EXPECT_EQ(problems, "") << "notes shown:" << shown;
    // Each day's notes came: the whole introduction on the first day, and every note
    // of the days' starts on a day that makes it true.
    std::set<int> every;
    for (const auto& [level, steps] : report.notesShown)
        every.insert(steps.begin(), steps.end());
    for (int step : {0, 8, 15, 18, 19, 21})
        EXPECT_TRUE(every.count(step)) << "note " << step << " never came; notes shown:" << shown;
}

} // namespace
