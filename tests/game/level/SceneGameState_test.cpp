// The level's day: entry actions, the menu requests, the scene's own mouse, show,
// resume and hide, the day's dialogs, leaving the level,
// the waits for resource sections, and a level torn down in the middle of a day.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "LevelTestSupport.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/platform/Message.h"
#include "framework/render/Image.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "framework/resources/ResourceSection.h"
#include "framework/resources/ResourceSound.h"
#include "framework/sound/SoundManager.h"
#include "game/common/KavrinUpgrade.h"
#include "host/audio/AudioSystem.h"
#include "tests/framework/render/RenderTestSupport.h"
#include "tests/framework/scenes/ScenesTestSupport.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TestEnvironment.h"

namespace {

using QZ2::SmartPtr;

// Runs the test inside a fresh temporary folder (resource files are read relative).
class InTempDir {
public:
    InTempDir() : previous(std::filesystem::current_path()) { std::filesystem::current_path(kv::test::makeTempDir("level")); }
    ~InTempDir() { std::filesystem::current_path(previous); }
    InTempDir(const InTempDir&) = delete;
    InTempDir& operator=(const InTempDir&) = delete;

private:
    std::filesystem::path previous;
};

// A picture of one grey in `file`, 16 x 16 unless told.
void writeSmallPicture(const char* file, int width = 16, int height = 16, uint8_t grey = 200)
{
    kv::test::PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = PNG_COLOR_TYPE_RGBA;
    spec.pixels.assign(size_t(width) * size_t(height) * 4, grey);
    kv::test::writeFile(file, kv::test::encodePng(spec));
}

// An image resource declared over `file`.
QZ2::ResourceImage* pictureResource(const char* id, const char* file)
{
    const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode(id, "Image"));
    node->add(new QZ2::PropertyValue("file", "", file));
    return new QZ2::ResourceImage(node.get());
}

class LevelState : public kv::test::LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        for (const char* id : {"DIALOG_MENU", "DIALOG_UPGRADE", "DIALOG_STAGESTART", "DIALOG_STAGEEND",
                               "DIALOG_MINIGAME_1", "DIALOG_MINIGAME_2"})
            blueprints.dialog(id);
    }

    static bool send(SceneGame& scene, int kind, QZ2::MessageData* data)
    {
        const SmartPtr<QZ2::Message> message(new QZ2::Message(data, kind));
        return scene.handleMessage(message.get());
    }

    scenestest::Blueprints blueprints;
};

TEST_F(LevelState, EntryActions)
{
    struct Entry {
        int state;
        const char* dialog; // shown by the entry, or null
    };
    for (const Entry& e : {Entry{2, nullptr}, Entry{5, nullptr}, Entry{9, nullptr}, Entry{10, nullptr},
                           Entry{13, "DIALOG_MINIGAME_1"}, Entry{16, "DIALOG_STAGEEND"}, Entry{17, nullptr}}) {
        SCOPED_TRACE(e.state);
        const SmartPtr<SceneGame> level = makeLevel();
        level->workersArrived = 2;
        level->setState(e.state);
        EXPECT_EQ(level->state, e.state);
        EXPECT_EQ(level->workersArrived, 2);
        EXPECT_EQ(level->shownDialogs.count, e.dialog ? 1 : 0);
        if (e.dialog) {
            EXPECT_TRUE(level->isDialogShown(e.dialog));
        }
    }
    // The crew's walk counts its arrivals afresh; a level without a crew has no
    // arrival to wait for and opens the day-start dialog at once.
    const SmartPtr<SceneGame> level = makeLevel();
    level->workersArrived = 2;
    level->recallWorkers(LevelSite::StateCrewWalksIn);
    EXPECT_EQ(level->workersArrived, 0);
    EXPECT_EQ(level->state, LevelSite::StateDayStartDialog);
    EXPECT_TRUE(level->isDialogShown("DIALOG_STAGESTART"));
    level->recallWorkers(-1);
    EXPECT_EQ(level->state, LevelSite::StateDayStartDialog);
}

TEST_F(LevelState, NoMenuRequestWhileTheMenuIsUp)
{
    for (int state : {6, 7, 15, 16, 17}) {
        SCOPED_TRACE(state);
        const SmartPtr<SceneGame> level = makeLevel();
        level->state = state;
        level->showDialog(level->getDialog("DIALOG_MENU"));
        send(*level, QZ2::MessageType::Focus, new QZ2::BoolMessageData(false));
        send(*level, QZ2::MessageType::Pause, nullptr);
        EXPECT_FALSE(level->menuRequested);
    }
}

TEST_F(LevelState, TwoRequestsOpenOneMenu)
{
    const SmartPtr<SceneGame> level = makeLevel();
    send(*level, QZ2::MessageType::Focus, new QZ2::BoolMessageData(false));
    level->onMenuButton();
    level->update(16);
    level->update(16);
    EXPECT_TRUE(level->isDialogShown("DIALOG_MENU"));
    EXPECT_EQ(level->shownDialogs.count, 1);
    EXPECT_TRUE(level->paused);

    // The menu's close resumes the day.
    level->closeDialog("DIALOG_MENU");
    level->onDialogClosedResume();
    EXPECT_FALSE(level->paused);
    EXPECT_FALSE(level->getContainer()->paused);
}

// The day's end dialog is a day's last word: a menu asked for by the Menu button,
// a lost focus or the pause key just before it opens, or while it shows, never opens
// over it nor pauses the day under it, and the request does not wait for later.
TEST_F(LevelState, NoMenuOverTheDayEndDialog)
{
    struct Case {
        const char* name;
        bool askedBefore;
        int kind; // 0 the Menu button, else a message kind
    };
    const Case cases[] = {
        {"the Menu button, as the dialog opens", true, 0},
        {"the Menu button, while it shows", false, 0},
        {"the pause key, as the dialog opens", true, QZ2::MessageType::Pause},
        {"the focus lost, while it shows", false, QZ2::MessageType::Focus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmartPtr<SceneGame> level = makeLevel();
        level->state = LevelSite::StateWinLose;
        const auto ask = [&] {
            if (c.kind == 0)
                level->onMenuButton();
            else
                send(*level, c.kind, c.kind == QZ2::MessageType::Focus ? new QZ2::BoolMessageData(false) : nullptr);
        };
        if (c.askedBefore)
            ask();
        level->setState(LevelSite::StateDayEndDialog);
        if (!c.askedBefore)
            ask();
        level->update(16);
        level->update(16);
        EXPECT_FALSE(level->isDialogShown("DIALOG_MENU"));
        EXPECT_TRUE(level->isDialogShown("DIALOG_STAGEEND"));
        EXPECT_FALSE(level->paused);
        EXPECT_FALSE(level->getContainer()->paused);
        EXPECT_FALSE(level->menuRequested);
    }
}

TEST_F(LevelState, AReleaseOnEmptyGroundSoundsAFailure)
{
    InTempDir folder;
    kv::test::writeBytes("fail.wav", kv::test::makeWav(kv::test::sineWave(441, 44100, 4410), 1, 44100));
    kv::audio::selectOutput(kv::audio::Output::Null);
    QZ2::SoundManager::createInstance();
    kv::audio::Mixer* mixer = kv::audio::mixer();
    QZ2::ResourceManagerWin32* resources = QZ2::ResourceManagerWin32::createInstance();
    auto* section = new QZ2::ResourceSection("kavrin", false);
    const SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("SOUND_CHOOSE_FAIL", "Sound"));
    node->add(new QZ2::PropertyValue("file", "", "fail.wav"));
    section->addResource("SOUND_CHOOSE_FAIL", new QZ2::ResourceSound(node.get()));
    resources->registerSection(section);

    const SmartPtr<SceneGame> level = makeLevel();
    mixer->startRecording();
    EXPECT_FALSE(level->onMouseUp(nullptr));
    int plays = 0;
    for (const std::string& call : mixer->takeRecording())
        plays += call.rfind("play", 0) == 0 ? 1 : 0;
    EXPECT_EQ(plays, 1);

    QZ2::ResourceManagerWin32::destroyInstance();
    QZ2::SoundManager::instance->release();
    kv::audio::selectOutput(kv::audio::Output::Device);
}

TEST_F(LevelState, ResumeOnAnUpgradeDay)
{
    struct Day {
        int world;
        int day;
        bool upgradeTaken;
        int state;
    };
    // These levels have no crew, so its walk-in ends at once in the day-start dialog.
    for (const Day& d : {Day{1, 2, false, 2}, Day{1, 2, true, 5}, Day{1, 1, false, 5}, Day{2, 4, false, 2}}) {
        SCOPED_TRACE(d.world * 100 + d.day);
        currentWorld = d.world;
        currentDay = d.day;
        KVUpgradeHandler& upgrades = KVUpgradeHandler::get();
        upgrades.clearAchieved();
        if (d.upgradeTaken) {
            SmartPtr<KavrinUpgrade> upgrade(new KavrinUpgrade(nullptr));
            upgrade->achievedCountry = d.world;
            upgrade->achievedDay = d.day;
            upgrades.achievedUpgrades.pushBack(upgrade);
        }
        const SmartPtr<SceneGame> level = makeLevel();
        level->state = LevelSite::StateDayReset;
        level->resume();
        EXPECT_EQ(level->state, d.state);
        EXPECT_EQ(level->isDialogShown("DIALOG_UPGRADE"), d.state == 2);
        EXPECT_TRUE(level->visible);
        EXPECT_FALSE(level->getContainer()->paused);

        if (d.state == 2) {
            level->paused = true;
            level->onUpgradeDialogClosed();
            EXPECT_FALSE(level->isDialogShown("DIALOG_UPGRADE"));
            EXPECT_FALSE(level->paused);
            EXPECT_EQ(level->state, LevelSite::StateDayStartDialog);
        }
    }
}

TEST_F(LevelState, ShowListensAndHideStops)
{
    kv::test::FakeWindow window;
    window.addRef();
    QZ2::GameWindow::instance = &window;
    const SmartPtr<SceneGame> level = makeLevel();
    const int before = window.messageHandler.listenerCount();
    level->paused = true;
    level->show();
    EXPECT_EQ(window.messageHandler.listenerCount(), before + 1);
    EXPECT_FALSE(level->paused);
    EXPECT_FALSE(level->enabled); // input waits for the resume
    level->resume();
    EXPECT_TRUE(level->enabled);

    level->state = LevelSite::StatePlaying;
    level->showDialog(level->getDialog("DIALOG_MENU"));
    level->cursorRequest.active = true;
    level->setHoverCursor(true);
    level->hide();
    EXPECT_EQ(window.messageHandler.listenerCount(), before);
    EXPECT_FALSE(level->isDialogShown("DIALOG_MENU"));
    EXPECT_FALSE(level->cursorRequest.isActive());
    EXPECT_FALSE(level->enabled);
    EXPECT_TRUE(level->suspended);
    QZ2::GameWindow::instance = nullptr;
}

TEST_F(LevelState, LeavingGoesToTheReturnSceneOrThePlayerSelection)
{
    const SmartPtr<QZ2::Scene> map(new QZ2::Scene(nullptr));
    const SmartPtr<QZ2::Scene> selection(new QZ2::Scene(nullptr));
    manager->addScene("SCENE_MAP", map);
    manager->addScene("SCENE_SELECTION", selection);
    struct Leave {
        const char* returnName;
        QZ2::Scene* next;
    };
    for (const Leave& l : {Leave{"SCENE_MAP", map.get()}, Leave{"", selection.get()}, Leave{"NOWHERE", selection.get()}}) {
        SCOPED_TRACE(l.returnName);
        currentWorld = 3;
        currentDay = 7;
        pendingWorld = -1;
        pendingDay = -1;
        returnSceneName = l.returnName;
        manager->nextScene = nullptr;
        const SmartPtr<SceneGame> level = makeLevel("LEVEL3_7");
        level->resume();
        level->leaveLevel();
        EXPECT_EQ(pendingWorld, 3);
        EXPECT_EQ(pendingDay, 7);
        EXPECT_TRUE(level->suspended);
        EXPECT_TRUE(level->paused);
        EXPECT_TRUE(level->getContainer()->paused);
        EXPECT_EQ(manager->nextScene.get(), l.next);
    }
}

TEST_F(LevelState, ASectionWaitEndsWhileTheLoaderWorks)
{
    InTempDir folder;
    kv::test::RenderServices services(true);
    writeSmallPicture("card.png");
    QZ2::ResourceManagerWin32* resources = QZ2::ResourceManagerWin32::createInstance();
    resources->setIndexLoaded();
    QZ2::ResourceObject* cards[3] = {};
    int n = 0;
    // The mini-game's cards show the backs of the world's own section.
    for (const char* sectionName : {"upgrades", "minigame", "minigame_egypt"}) {
        auto* section = new QZ2::ResourceSection(sectionName, false);
        cards[n++] = pictureResource("CARD", "card.png");
        section->addResource("MINIGAME_CARD_BACK_EGYPT", cards[n - 1]);
        resources->registerSection(section);
    }

    currentWorld = 2;
    const SmartPtr<SceneGame> level = makeLevel("LEVEL2_1");
    level->openUpgradeDialog();
    EXPECT_TRUE(cards[0]->isLoaded());
    EXPECT_EQ(level->state, LevelSite::StateUpgradeChoice);
    EXPECT_TRUE(level->isDialogShown("DIALOG_UPGRADE"));
    level->setState(LevelSite::StateMiniGame);
    EXPECT_TRUE(cards[1]->isLoaded());
    EXPECT_TRUE(cards[2]->isLoaded());
    EXPECT_TRUE(level->isDialogShown("DIALOG_MINIGAME_2"));
    level->onMiniGameClosed();
    EXPECT_FALSE(level->isDialogShown("DIALOG_MINIGAME_2"));
    EXPECT_EQ(level->state, LevelSite::StateWinLose);
    QZ2::ResourceManagerWin32::destroyInstance();
}

// The shell's pictures nothing holds go while a day is played, and so does the last day's
// result; leaving the day queues the screens it goes back to, so their pictures are
// loaded again before they show, while the result loads again only when asked for.
TEST_F(LevelState, ADayLetsTheShellsUnheldPicturesGoAndLeavingLoadsThemAgain)
{
    InTempDir folder;
    kv::test::RenderServices services(true);
    writeSmallPicture("picture.png");
    QZ2::ResourceManagerWin32* resources = QZ2::ResourceManagerWin32::createInstance();
    resources->setIndexLoaded();
    struct Declared {
        const char* section;
        const char* id;
    };
    const Declared declared[] = {{"scenemap", "MAP_BACKGROUND"}, {"scenemap", "GLOBE_SPOT"},
                                 {"sceneselection", "MENU_BACKGROUND"}, {"story_3", "STORY_PHOTO"},
                                 {"kavrin", "CAMP_PROP"}, {"day_result", "BLING_WON_GAME"}};
    for (const char* name : {"scenemap", "sceneselection", "story_3", "kavrin", "day_result"})
        resources->registerSection(new QZ2::ResourceSection(name, false));
    for (const Declared& d : declared)
        resources->getSection(d.section)->addResource(d.id, pictureResource(d.id, "picture.png"));
    for (const char* name : {"scenemap", "sceneselection", "story_3", "kavrin"})
        resources->queueSection(name);
    resources->waitForSections();
    auto loaded = [&](const Declared& d) { return resources->getSection(d.section)->findResource(d.id)->isLoaded(); };
    // The hidden map keeps the sprite of its background.
    const SmartPtr<QZ2::Image> heldByTheMap = resources->getImage("MAP_BACKGROUND", "scenemap");
    ASSERT_NE(heldByTheMap, nullptr);
    // The last day's result, shown and let go of again.
    ASSERT_NE(resources->getImage("BLING_WON_GAME", "day_result"), nullptr);
    EXPECT_TRUE(loaded(declared[5]));

    const SmartPtr<QZ2::Scene> map(new QZ2::Scene(nullptr));
    manager->addScene("SCENE_MAP", map);
    returnSceneName = "SCENE_MAP";
    const SmartPtr<SceneGame> level = makeLevel("LEVEL3_1");
    level->show();
    EXPECT_TRUE(loaded(declared[0])); // held: stays, no second copy later
    EXPECT_FALSE(loaded(declared[1]));
    EXPECT_FALSE(loaded(declared[2]));
    EXPECT_FALSE(loaded(declared[3]));
    EXPECT_TRUE(loaded(declared[4])); // the day's own
    EXPECT_FALSE(loaded(declared[5]));

    level->resume();
    level->leaveLevel();
    EXPECT_EQ(manager->nextScene.get(), map.get());
    resources->waitForSections();
    EXPECT_TRUE(loaded(declared[1]));
    EXPECT_TRUE(loaded(declared[2]));
    EXPECT_FALSE(loaded(declared[3])); // a story queues its own section when it comes
    EXPECT_FALSE(loaded(declared[5]));
    EXPECT_NE(resources->getImage("BLING_WON_GAME", "day_result"), nullptr) << "loaded again when asked for";
    EXPECT_TRUE(loaded(declared[5]));
    EXPECT_EQ(resources->getImage("MAP_BACKGROUND", "scenemap"), heldByTheMap.get());
    level->hide();
    QZ2::ResourceManagerWin32::destroyInstance();
}

TEST_F(LevelState, CampPicturesThatOnlySomeDaysShowKnowTheirFamily)
{
    const struct {
        const char* name;
        const char* family;
    } cases[] = {
        {"DIGGER_MALE1_WAIT", "DIGGER_MALE1_"},     {"DIGGER_FEMALE3_WALK_SIDE", "DIGGER_FEMALE3_"},
        {"PICKER2_PICK", "PICKER2_"},               {"PICKER12_WIN", "PICKER12_"},
        {"GNEAUGOOD_HYPNO_SPIRAL", "GNEAUGOOD_"},   {"TUTORIAL_ARROW_NE", "TUTORIAL_"},
        {"DIGGER_SHOVEL", ""},                      {"DIGGER_MALE_WAIT", ""},
        {"PICKER1", ""},                            {"SOUND_GNEAUGOOD_LAUGH", ""},
        {"HANNAH_WALK_SIDE", ""},                   {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SceneGame::campPictureFamily(c.name), c.family) << c.name;
}

// A day's start lets the camp's pictures of crew looks, thief and tutorial that the day
// does not show go, keeps its own crew's and every other picture, and a picture that
// went still shows, from its own file, when the day asks for it.
TEST_F(LevelState, ADayKeepsOnlyTheCampPicturesItShowsAndLoadsTheOthersWhenAsked)
{
    InTempDir folder;
    kv::test::RenderServices services(true);
    writeSmallPicture("picture.png");
    writeSmallPicture("wide.png", 24, 8, 90);
    QZ2::ResourceManagerWin32* resources = QZ2::ResourceManagerWin32::createInstance();
    resources->setIndexLoaded();
    auto* camp = new QZ2::ResourceSection("kavrin", false);
    resources->registerSection(camp);
    struct Declared {
        const char* id;
        bool kept;
    };
    // The crew below: one male and one female digger of colour 1, one picker of type 1.
    const Declared declared[] = {
        {"DIGGER_MALE1_WAIT", true},   {"DIGGER_MALE1_DIG", true},      {"DIGGER_FEMALE1_EAT", true},
        {"PICKER1_PICK", true},        {"DIGGER_SHOVEL", true},         {"HANNAH_WALK_SIDE", true},
        {"TUTORIAL_BACKGROUND", true}, {"DIGGER_MALE2_WAIT", false},    {"DIGGER_FEMALE3_DIG", false},
        {"PICKER2_PICK", false},       {"GNEAUGOOD_DEFAULT", false},    {"GNEAUGOOD_HYPNO_SPIRAL", false},
    };
    for (const Declared& d : declared)
        camp->addResource(d.id, pictureResource(d.id, d.kept ? "picture.png" : "wide.png"));
    resources->queueSection("kavrin");
    resources->waitForSections();
    // What a hidden screen or a sprite holds stays whatever its family.
    const SmartPtr<QZ2::Image> held = resources->getImage("PICKER2_PICK", "kavrin");

    // A day with one male and one female digger and one picker, the thief or not.
    const auto day = [this](const char* name, bool thief) {
        SmartPtr<SceneGame> level = makeLevel(name);
        level->numDiggersMale = 1;
        level->numDiggersFemale = 1;
        level->numPickers = 1;
        level->hasGneaugood = thief;
        level->show();
        return level;
    };
    const SmartPtr<SceneGame> level = day("LEVEL3_1", false);
    ASSERT_EQ(level->workers.size(), 3);
    for (const Declared& d : declared) {
        const bool stays = d.kept || std::string(d.id) == "PICKER2_PICK";
        EXPECT_EQ(camp->findResource(d.id)->isLoaded(), stays) << d.id;
    }

    // The thief comes after all, and a digger changes colour: their pictures load when
    // shown, from their own files.
    for (const char* id : {"GNEAUGOOD_DEFAULT", "DIGGER_MALE2_WAIT"}) {
        const QZ2::Image* image = resources->getImage(id, "kavrin");
        ASSERT_NE(image, nullptr) << id;
        const QZ2::ImageFrame* frame = image->getFirstFrame();
        ASSERT_NE(frame, nullptr) << id;
        EXPECT_EQ(frame->width, 24) << id;
        EXPECT_EQ(frame->height, 8) << id;
        EXPECT_TRUE(camp->findResource(id)->isLoaded()) << id;
    }
    EXPECT_FALSE(camp->findResource("DIGGER_FEMALE3_DIG")->isLoaded()) << "only what is asked for";
    level->hide();

    // The way into the next day queues the camp again: what the day set aside stays
    // out, so a day played again decodes none of it.
    EXPECT_FALSE(resources->queueSection("kavrin"));
    EXPECT_FALSE(camp->findResource("GNEAUGOOD_HYPNO_SPIRAL")->isLoaded());
    // A day with the thief takes all of his pictures back at its start, before any
    // event asks for them; the families it leaves out stay aside.
    const SmartPtr<SceneGame> next = day("LEVEL3_2", true);
    EXPECT_TRUE(camp->findResource("GNEAUGOOD_HYPNO_SPIRAL")->isLoaded());
    EXPECT_FALSE(camp->findResource("DIGGER_FEMALE3_DIG")->isLoaded());
    EXPECT_FALSE(resources->queueSection("kavrin"));
    next->hide();
    QZ2::ResourceManagerWin32::destroyInstance();
}

TEST_F(LevelState, TheDayShadeSitsRightBehindItsDialog)
{
    const SmartPtr<SceneGame> level = makeLevel();
    QZ2::Dialog* start = level->getDialog("DIALOG_STAGESTART");
    level->showDialog(start);
    level->showDialogShade(start, true);
    ASSERT_NE(level->dialogShade, nullptr);
    EXPECT_EQ(level->dialogShade->nextSibling, start);
    EXPECT_EQ(level->dialogShade->alpha, 128);
    EXPECT_EQ(level->dialogShade->getWidth(), 800.0f);
    EXPECT_TRUE(level->dialogShade->visible);
    level->showDialogShade(nullptr, false);
    EXPECT_FALSE(level->dialogShade->visible);
    level->showDialogShade(nullptr, true);
    EXPECT_EQ(level->lastChild, level->dialogShade.get());
}

TEST_F(LevelState, TheDayEndTotalsAreCheckedFormats)
{
    QZ2::BasicProperties& constants = *QZ2::BasicProperties::instance;
    constants.setString("TEXT_TOTAL_EARNED", "Earned: %d %s %n");
    constants.setString("TEXT_TOTAL_ARTIFACTS_FOUND", "%05d found");
    QZ2::UTF8String earned;
    QZ2::UTF8String found;
    formatTotalEarnedText(earned);
    formatTotalArtifactsText(found);
    // Without a player both totals are 0; the stray conversions stay as text.
    EXPECT_EQ(earned.text, "Earned: 0 %s %n");
    EXPECT_EQ(found.text, "00000 found");
    EXPECT_EQ(found.length(), 11);
}

// A day played part of the way and the level dropped in the middle of it: the
// warning cycle and the hourglass flight still running, dialogs up.
TEST_F(LevelState, TornDownInTheMiddleOfADay)
{
    kv::test::FakeWindow window;
    window.addRef();
    QZ2::GameWindow::instance = &window;
    QZ2::BasicProperties::instance->setInt("TIME_HOURGLASS_ACTIVATE", 500);
    QZ2::BasicProperties::instance->setInt("TIME_HOURGLASS_ROTATE", 300);
    QZ2::BasicProperties::instance->setInt("TIME_IDLE_ANIMATION_MIN", 2000);
    QZ2::BasicProperties::instance->setInt("TIME_IDLE_ANIMATION_MAX", 4000);
    {
        SmartPtr<KavrinUpgrade> hourglass(new KavrinUpgrade(nullptr));
        hourglass->type = KavrinUpgrade::TYPE_HOURGLASS;
        hourglass->effect = 30000;
        KVUpgradeHandler::get().achievedUpgrades.pushBack(hourglass);

        const SmartPtr<SceneGame> level = makeLevel();
        level->show();
        level->resume();
        SmartPtr<KavrinClock> clock = makeClock();
        level->addComponent(clock, false);
        level->clock = clock.get();
        clock->startDay(20);

        auto* table = new QZ2::Sprite(nullptr);
        table->name = "TABLE_LUCY";
        level->addComponent(table, false);
        const SmartPtr<QZ2::PropertyNode> buttonNode(new QZ2::PropertyNode("ITEM_HOURGLASS", "Button"));
        buttonNode->add(new QZ2::PropertyValue("name", "", "ITEM_HOURGLASS"));
        QZ2::GameNode::addChild(new QZ2::Button(buttonNode.get()), table);
        level->setupHourglassButton();
        ASSERT_NE(level->hourglassButton, nullptr);

        level->setState(LevelSite::StateDayStartDialog);
        level->showDialogShade(level->getDialog("DIALOG_STAGESTART"), true);
        level->setState(LevelSite::StatePlaying);
        clock->elapsedTime = 10016;
        clock->update(16);
        ASSERT_TRUE(clock->warningActive);
        level->onHourglassClicked();
        ASSERT_NE(level->hourglassAnimation, nullptr);
        play(*level, 100);
        level->menuRequested = true;
        level->update(16);
    }
    QZ2::GameWindow::instance = nullptr;
}

} // namespace
