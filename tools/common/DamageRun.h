#pragma once
// A new player's start on a damaged copy of the data folder: one file of the built
// data set missing, empty, cut short or with its bytes spoilt, and the game itself run
// headless on a manual clock with a player who answers every notice with its OK,
// makes a player, plays into the first day (or, for a file only a later world or the
// card game reads, into that world's first day and its card game) and then closes the
// window and confirms the quit question, all through the window's events. What came of it is one of:
// the game went on and told nothing, went on and told the file in its window, ended
// with the notice of a damaged file shown, or got stuck (nothing moved on for a long
// while, a screen that ignores clicks) or ended without a word.
//
// The e2e test and tools/damage (scripts/damage-data.sh) use it. Main thread only.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/DataFaultScreen.h"
#include "framework/core/DataFaults.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/platform/GameWindowWin32.h"
#include "framework/platform/iTask.h"
#include "framework/app/PlayerManager.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceSection.h"
#include "framework/resources/ResourceStream.h"
#include "framework/sound/SoundManager.h"
#include "game/common/DialogYesNo.h"
#include "game/common/NoticeBoard.h"
#include "host/Clock.h"
#include "host/MessageBox.h"
#include "game/common/KavrinPlayer.h"
#include "game/common/WorldTables.h"
#include "tools/common/GameRun.h"
#include "tools/common/GoodPlayer.h"
#include "tools/common/ScreenShot.h"
#include "tools/daybot/DayPlayer.h"

namespace kvtools {

enum class Damage { Missing, Empty, CutShort, Corrupt };

inline const char* damageName(Damage damage)
{
    switch (damage) {
    case Damage::Missing: return "missing";
    case Damage::Empty: return "empty";
    case Damage::CutShort: return "cut-short";
    case Damage::Corrupt: return "corrupt";
    }
    return "?";
}

// Copies the data folder whole (`to` must not exist yet).
inline bool copyDataFolder(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, error);
    return !error;
}

// Spoils one file as the damage says: gone, zero bytes, its first third only, or
// every 7th byte from its middle on inverted (and the first 16 bytes, so that no
// format's header survives).
inline bool damageFile(const std::filesystem::path& file, Damage damage)
{
    std::error_code error;
    if (damage == Damage::Missing)
        return std::filesystem::remove(file, error);
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    switch (damage) {
    case Damage::Empty: bytes.clear(); break;
    case Damage::CutShort: bytes.resize(bytes.size() / 3); break;
    case Damage::Corrupt:
        for (size_t i = 0; i < bytes.size() && i < 16; ++i)
            bytes[i] = char(~bytes[i]);
        for (size_t i = bytes.size() / 2; i < bytes.size(); i += 7)
            bytes[i] = char(~bytes[i]);
        break;
    case Damage::Missing: break;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

struct DamageOutcome {
    enum Kind { WentOn, WentOnTold, EndedWithNotice, Stuck, EndedUntold };
    Kind kind = Stuck;
    std::vector<std::string> told; // the damaged-data notices seen in the window
    std::string endNotice;         // the text of the notice the game ended with
    int noticeInk = 0;             // the end notice's dark text pixels on screen
    Picture noticeShot;            // the screen with the end notice
    std::string lastStep;          // how far the player got
    std::string reached;           // the farthest place: the day (and its card game) played
    std::string endedAfter;        // the player's last step before the end notice
};

inline const char* outcomeName(DamageOutcome::Kind kind)
{
    switch (kind) {
    case DamageOutcome::WentOn: return "went-on";
    case DamageOutcome::WentOnTold: return "went-on-told";
    case DamageOutcome::EndedWithNotice: return "ended-with-notice";
    case DamageOutcome::Stuck: return "STUCK";
    case DamageOutcome::EndedUntold: return "ENDED-UNTOLD";
    }
    return "?";
}

namespace detail {

// Nothing moved on for `frames` frames and `wall` of wall time (the loader decodes
// in wall time, the game's animations in frames).
class Patience {
public:
    using Clock = std::chrono::steady_clock;
    Patience(int frames, Clock::duration wall) : m_frames(frames), m_wall(wall) {}
    void reset()
    {
        m_waited = 0;
        m_since = Clock::now();
    }
    bool runOut() { return ++m_waited > m_frames && Clock::now() - m_since > m_wall; }

private:
    int m_frames;
    Clock::duration m_wall;
    int m_waited = 0;
    Clock::time_point m_since = Clock::now();
};

inline kv::host::Window& window()
{
    return static_cast<QZ2::GameWindowWin32*>(QZ2::GameWindow::instance)->hostWindow();
}

inline bool clickComponent(QZ2::Panel* panel, const std::string& name)
{
    QZ2::Sprite* found = panel ? panel->findComponent(name) : nullptr;
    if (!found || !found->visible)
        return false;
    const QZ2::PointF at = kv::daybot::centreOf(found);
    kv::daybot::clickAt(window(), at.x, at.y);
    return true;
}

// Pixels near the notice's text colour in the middle of the screen.
inline int darkInk(const Picture& shot)
{
    int ink = 0;
    for (int y = shot.height / 4; y < shot.height * 3 / 4; ++y)
        for (int x = shot.width / 5; x < shot.width * 4 / 5; ++x) {
            const std::uint8_t* p = shot.at(x, y);
            if (p[0] < 0x50 && p[1] < 0x40 && p[2] < 0x30)
                ++ink;
        }
    return ink;
}

// The eager player: OK on every notice, a name, Play, Skip, the day's start, a few
// seconds of the day, then the window's close and Yes.
class DamagePlayer : public QZ2::iTask {
public:
    void update(int elapsedMs) override
    {
        if (inner)
            inner->update(elapsedMs);
        if (patience.runOut()) {
            outcome.kind = DamageOutcome::Stuck;
            stuck = true;
            QZ2::Application::running = false;
            return;
        }
        if (--pause > 0)
            return;
        QZ2::Scene* scene = liveScene();
        if (!scene)
            return;
        if (scene->name == QZ2::DataFaultScreen::kSceneName) {
            if (outcome.endNotice.empty()) {
                outcome.endedAfter = outcome.lastStep;
                outcome.endNotice = QZ2::DataFaultScreen::shownText();
                if (grabScreen(inner.get(), outcome.noticeShot))
                    outcome.noticeInk = darkInk(outcome.noticeShot);
                step("the end notice");
            }
            if (clickComponent(scene, QZ2::DataFaultScreen::kOkName))
                act("OK on the end notice");
            return;
        }
        if (QZ2::Dialog* notice = kv::daybot::readyDialog(scene, NoticeBoard::DIALOG_KEY); notice && !quitting) {
            auto* box = static_cast<DialogYesNo*>(notice);
            const std::string header = box->headerLabel ? box->headerLabel->getText() : "";
            if (header == QZ2::DataFaults::kDamagedDataCaption)
                outcome.told.push_back(box->messageLabel ? box->messageLabel->getText() : "");
            if (closeAtFirstNotice) {
                // The player leaves with the notice still on screen, never confirmed.
                closeWindow("the window closed under a notice");
                return;
            }
            const QZ2::PointF ok = kv::daybot::centreOf(box->yesButton.get());
            kv::daybot::clickAt(window(), ok.x, ok.y);
            act("OK on a notice");
            return;
        }
        if (quitting) {
            if (QZ2::Dialog* question = kv::daybot::readyDialog(scene, "CTEXT_QUESTION_QUIT")) {
                const QZ2::PointF yes = kv::daybot::centreOf(static_cast<DialogYesNo*>(question)->yesButton.get());
                kv::daybot::clickAt(window(), yes.x, yes.y);
                act("Yes to the quit question");
            }
            return;
        }
        if (kv::daybot::readyDialog(scene, "DIALOG_NEWPLAYER")) {
            kv::daybot::typeAndConfirm(window(), "Ana");
            act("a name typed");
            return;
        }
        if (SceneGame* day = liveLevel()) {
            playDay(day);
            return;
        }
        const std::string& name = scene->name;
        if (name == "SCENE_SELECTION" && scene->shownDialogs.count == 0 && QZ2::PlayerManager::instance &&
            QZ2::PlayerManager::instance->hasPlayer("Ana") && !everySectionLoaded()) {
            return;
        }
        if (name == "SCENE_SELECTION" && scene->shownDialogs.count == 0 && QZ2::PlayerManager::instance &&
            QZ2::PlayerManager::instance->hasPlayer("Ana")) {
            reachTargetWorld();
            if (clickComponent(scene, "BUTTON_PLAY"))
                act("Play in the menu");
        } else if (name.rfind("STORY", 0) == 0 && scene->shownDialogs.count == 0) {
            if (clickComponent(scene, "BUTTON_SKIP"))
                act("a story skipped");
        } else if (name == "SCENE_MAP" && scene->shownDialogs.count == 0 && sceneIs("SCENE_MAP")) {
            if (clickComponent(scene, "BUTTON_PLAY"))
                act("Play on the map");
        }
    }

    // With loadEverySection: every section of the resource index asked for at the main
    // menu, as the later days, worlds and the card game would ask for them, so that
    // every declared file is read in one run; true once all are in.
    bool everySectionLoaded()
    {
        QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
        if (!loadEverySection || !resources)
            return true;
        if (!sectionsAsked) {
            // The sections that name the damaged file; else those that hold a file of
            // its folder (a font's pictures sit beside its description, a sheet's
            // beside its list); every section when none does.
            const std::string folder = std::filesystem::path(damagedFile).parent_path().string();
            std::vector<std::string> naming;
            std::vector<std::string> names;
            std::vector<std::string> all;
            for (const auto& [section, held] : resources->sections) {
                all.push_back(section);
                bool inFolder = false;
                bool named = false;
                for (const auto& [id, resource] : held->resources) {
                    std::string file = resource->fileName;
                    if (resource->isKindOf(QZ2::types::ResourceImage) && file.empty())
                        file = static_cast<QZ2::ResourceImage*>(resource.get())->sheetFile;
                    named = named || (!damagedFile.empty() && file == damagedFile);
                    inFolder = inFolder || (!damagedFile.empty() && std::filesystem::path(file).parent_path().string() == folder);
                }
                if (named)
                    naming.push_back(section);
                if (inFolder)
                    names.push_back(section);
            }
            if (!naming.empty())
                names = naming;
            if (names.empty())
                names = all;
            // A file of a later world's days, its story or its card game is met where
            // the game reads it: in that world's first day and its card game.
            for (const std::string& section : naming)
                aimAt(section);
            if (targetWorld == 0)
                for (const std::string& section : names)
                    resources->queueSection(section);
            sectionsAsked = true;
            step(targetWorld == 0 ? "every section asked for" : "bound for world " + std::to_string(targetWorld) +
                                                                     (cardGame ? " and its card game" : ""));
        }
        if (!resources->isLoadingDone())
            return false;
        if (targetWorld == 0)
            playDamagedTune();
        return true;
    }

    // The sections a file is read in that only a later world or the card game asks
    // for: the world (and card game) the player goes to.
    void aimAt(const std::string& section)
    {
        for (int world = 1; world <= kWorldCount; ++world) {
            std::string own;
            getWorldSection(own, world);
            if (section == own || section == sectionOfStory(2 * world - 1))
                targetWorld = std::max(targetWorld, world);
            if (section == "minigame_" + worldLowerName(world)) {
                targetWorld = std::max(targetWorld, world);
                cardGame = true;
            }
        }
        if (section == "minigame") {
            targetWorld = std::max(targetWorld, 1);
            cardGame = true;
        }
    }

    // The profile of a player who won every day of the worlds before the target one:
    // the map then offers that world's first day (and its story first).
    void reachTargetWorld()
    {
        KavrinPlayer* profile = KavrinPlayer::current();
        if (progressSet || targetWorld <= 1 || !profile)
            return;
        progressSet = true;
        for (int w = 1; w < targetWorld; ++w)
            for (int d = 1; d <= daysInWorld(w); ++d)
                profile->levels[size_t(w - 1)][size_t(d - 1)] = {150, 10000, 1};
        profile->levels[size_t(targetWorld - 1)][0] = {0, 10000, 0};
        profile->tutorialAsked = true;
        profile->tutorialOn = false;
        profile->tutorialSeen.fill(true);
        step("progress up to world " + std::to_string(targetWorld));
    }

    // The day: played by a good player for a moment (the card game opened in it when
    // the file is the card game's), then the window's close.
    void playDay(SceneGame* day)
    {
        if (!dayEntered) {
            dayEntered = true;
            outcome.reached = day->name;
            step("in the day " + day->name);
        }
        good.act(day);
        const bool inPlay = day->state == LevelSite::StatePlaying;
        if (cardGame && !cardsOpened) {
            if (inPlay && day->shownDialogs.count == 0 && ++dayFrames > 60) {
                // The day's end would open it after a whole day's play: opened here
                // as the day's end opens it.
                day->setState(LevelSite::StateMiniGame);
                cardsOpened = true;
                outcome.reached = day->name + " and its card game";
                dayFrames = 0;
                act("the card game opened");
            }
            return;
        }
        if (cardsOpened) {
            // A few turns of the cards (the good player turns them), then the close.
            if (++dayFrames > 400)
                closeWindow("the window closed in the card game");
            return;
        }
        if (inPlay && day->shownDialogs.count == 0 && ++dayFrames > 120) {
            playDamagedTune();
            closeWindow("the window closed in the day");
        }
    }

    void closeWindow(const std::string& what)
    {
        kv::host::Event close;
        close.type = kv::host::EventType::Close;
        window().pushEvent(close);
        quitting = true;
        act(what);
    }

    void playDamagedTune()
    {
        QZ2::ResourceManager* resources = QZ2::ResourceManager::instance;
        if (!tunePlayed && resources) {
            // A tune is read only when it plays: the damaged one is played as its
            // world's days or story would play it.
            tunePlayed = true;
            for (const auto& [section, held] : resources->sections)
                for (const auto& [id, resource] : held->resources)
                    if (resource->isKindOf(QZ2::types::ResourceStream) && resource->fileName == damagedFile &&
                        QZ2::SoundManager::instance) {
                        QZ2::BaseObject* stream = resource->getData();
                        if (stream && stream->isKindOf(QZ2::types::SoundStream))
                            QZ2::SoundManager::instance->playMusic(static_cast<QZ2::SoundStream*>(stream));
                        step("the damaged tune played");
                    }
        }
    }

    void act(const std::string& what)
    {
        step(what);
        pause = 30; // a player's pause; fading dialogs take no clicks anyway
    }
    void step(const std::string& what)
    {
        outcome.lastStep = what + " (" + (liveScene() ? liveScene()->name : std::string("-")) + ")";
        patience.reset();
    }

    QZ2::SmartPtr<QZ2::iTask> inner;
    Patience patience{3000, std::chrono::seconds(20)};
    DamageOutcome outcome;
    bool stuck = false;
    bool quitting = false;
    bool loadEverySection = false;
    bool closeAtFirstNotice = false;
    std::string damagedFile; // relative to the data folder
    bool sectionsAsked = false;
    bool tunePlayed = false;
    int targetWorld = 0; // 0: the first day met, the file's sections loaded at the menu
    bool cardGame = false;
    bool progressSet = false;
    bool dayEntered = false;
    bool cardsOpened = false;
    GoodPlayer good;
    int dayFrames = 0;
    int pause = 0;
};

inline QZ2::SmartPtr<DamagePlayer>& player()
{
    static QZ2::SmartPtr<DamagePlayer> instance;
    return instance;
}

inline QZ2::iTask* makePlayer()
{
    player()->inner = makeGameRenderTask();
    return player().get();
}

} // namespace detail

// Runs the game on `dataFolder` (in the caller's home, which should be a scratch one).
// With `loadEverySection` the sections of the resource index that hold files of the
// damaged file's folder (all of them when none does, or no file is named) are loaded
// at the main menu, so that a file the first day does not read is met too.
// With `closeAtFirstNotice` the player closes the window at the first notice instead
// of confirming it.
inline DamageOutcome playDamagedData(const std::filesystem::path& dataFolder, bool loadEverySection = false,
                                     const std::string& damagedFile = std::string(), bool closeAtFirstNotice = false)
{
    // Every box goes to the game's window, as on a desktop without a dialog program.
    const kv::host::MessageBoxSink previous =
        kv::host::setMessageBoxSink([](const std::string&, const std::string&) { return kv::host::MessageBoxResult::Failed; });
    kv::host::ManualClock clock;
    detail::player() = new detail::DamagePlayer();
    detail::player()->loadEverySection = loadEverySection;
    detail::player()->closeAtFirstNotice = closeAtFirstNotice;
    detail::player()->damagedFile = damagedFile;
    runGame(clock, {dataFolder.string()}, &detail::makePlayer);
    kv::host::setMessageBoxSink(previous);
    DamageOutcome outcome = detail::player()->outcome;
    const bool stuck = detail::player()->stuck;
    const bool quitAsked = detail::player()->quitting;
    detail::player() = nullptr;
    if (stuck)
        outcome.kind = DamageOutcome::Stuck;
    else if (!outcome.endNotice.empty() || QZ2::DataFaultScreen::shown())
        outcome.kind = DamageOutcome::EndedWithNotice;
    else if (!quitAsked)
        outcome.kind = DamageOutcome::EndedUntold;
    else
        outcome.kind = outcome.told.empty() ? DamageOutcome::WentOn : DamageOutcome::WentOnTold;
    if (outcome.endNotice.empty() && QZ2::DataFaultScreen::shown())
        outcome.endNotice = QZ2::DataFaultScreen::shownText();
    return outcome;
}

} // namespace kvtools
