// The main menu: what each show forgets and discards, the new-player question on a
// first start, the more-games switch and address check, the trophy room built
// anew after each visit, play, and the seeded draws of the shine and the sparkles.
#include "game/shell/SceneSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/GameSettings.h"
#include "framework/app/SettingsManager.h"
#include "framework/gui/Label.h"
#include "framework/scene/InputHandler.h"
#include "framework/scene/ModifierDelay.h"
#include "game/shell/KavrinGameSettings.h"
#include "tests/framework/scenes/ScenesTestSupport.h"
#include "tests/game/shell/ShellTestSupport.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/PlayerNotices.h"

namespace {

using QZ2::SmartPtr;

// The game's settings with the more-games switch and address a distributor set.
class MenuSettings : public KavrinGameSettings {
public:
    // Both fields belong to the base class, so they are assigned in the body: a member initialiser
    // list can name only a class's own members and bases.
    MenuSettings(bool link, const std::string& address)
    {
        showLink = link;
        visitUrl = address;
    }
};

// The buttons share x 10 to 110 and stand 40 apart, each 30 high, so Help spans y 50 to 80 and
// Trophies y 210 to 240. The click and dialog tests below rely on these numbers, so moving a
// button here means changing their coordinates too. The sparkles carry no position because the
// menu places them itself.
const char* const kMenuBlueprint = R"(<SceneSelection id="SCENE_SELECTION"><Vector id="scenecomponents">
  <Button name="BUTTON_PLAY" x="10" y="10" width="100" height="30"/>
  <Button name="BUTTON_HELP" x="10" y="50" width="100" height="30"/>
  <Button name="BUTTON_SETTINGS" x="10" y="90" width="100" height="30"/>
  <Button name="BUTTON_HIGHSCORES" x="10" y="130" width="100" height="30"/>
  <Button name="BUTTON_QUIT" x="10" y="170" width="100" height="30"/>
  <Button name="BUTTON_TROPHIES" x="10" y="210" width="100" height="30"/>
  <Button name="BUTTON_CHANGENAME" x="10" y="250" width="100" height="30"/>
  <Button name="BUTTON_MOREGAMES" x="10" y="290" width="100" height="30"/>
  <Sprite name="LOGO_MM" x="300" y="20" width="200" height="100"/>
  <Sprite name="START_SPARKLE01" width="10" height="10"/>
  <Sprite name="START_SPARKLE02" width="10" height="10"/>
  <Sprite name="START_SPARKLE03" width="10" height="10"/>
  <Label name="LABEL_PLAYERNAME" x="10" y="400" width="200" height="20"/>
</Vector></SceneSelection>)";

class MenuTest : public shelltest::ShellFixture {
protected:
    // The base fixture is set up first, since the steps after it use its manager and helpers. The
    // loading scene and the map are logging scenes registered under the ids the menu looks for,
    // which lets a test see one discarded and the other reached.
    void SetUp() override
    {
        ShellFixture::SetUp();
        setConstant("TIME_SELECTION_SHINE_FRAMERATE", 40);
        // The bounds 3000 and 6000 come back as literals in the shine draw test, which repeats the
        // same draw. Change them in both places.
        setConstant("TIME_SELECTION_SHINE_DELAY_MIN", 3000);
        setConstant("TIME_SELECTION_SHINE_DELAY_MAX", 6000);
        dialogBlueprint(R"(<Dialog id="DIALOG_NEWPLAYER" width="200" height="100"/>)");
        dialogBlueprint(R"(<Dialog id="DIALOG_PLAYERSELECT" width="200" height="100"/>)");
        sceneBlueprint(R"(<Scene id="SCENE_TROPHY"/>)");
        node = guitest::parseNode(kMenuBlueprint);
        loadScene = new scenestest::LogScene("load", &log);
        manager->addScene("SCENE_LOAD", loadScene);
        mapLog = new scenestest::LogScene("map", &log);
        manager->addScene("SCENE_MAP", mapLog);
    }
    // The test's own handle on the menu and the settings it installed go before the base fixture
    // takes down the rest.
    void TearDown() override
    {
        menu = nullptr;
        QZ2::releaseInstance<QZ2::SettingsManager>();
        ShellFixture::TearDown();
    }

    // Replaces the settings singleton, letting go of the old instance before the new one is
    // installed. The tests that use it call it ahead of their first showMenu, so the menu is built
    // with the wanted switch in place.
    void useSettings(bool showLink, const std::string& address = "https://example.org/games")
    {
        QZ2::releaseInstance<QZ2::SettingsManager>();
        QZ2::SettingsManager::createInstance(new MenuSettings(showLink, address));
    }
    // Builds the menu only while the handle is null, so a second call is a return visit to the
    // same object. A test that wants a fresh menu must both clear the handle and erase the scene
    // from the manager. The frame at the end carries out the switch that activateScene asked for.
    SceneSelection* showMenu()
    {
        if (!menu) {
            menu = new SceneSelection(node.get());
            manager->addScene("SCENE_SELECTION", menu);
        }
        manager->activateScene("SCENE_SELECTION");
        frame();
        return menu;
    }
    // Reads through the menu handle and casts without a check, so showMenu must have run and the
    // blueprint must keep a Label under this name.
    std::string nameLabel() { return static_cast<QZ2::Label*>(menu->findComponent("LABEL_PLAYERNAME"))->getText(); }

    // Declared ahead of the scene handles because the logging scenes are given its address:
    // members are destroyed in reverse order, so the log outlasts these handles.
    scenestest::Log log;
    SmartPtr<QZ2::PropertyNode> node;
    SmartPtr<QZ2::Scene> loadScene;
    SmartPtr<QZ2::Scene> mapLog;
    SmartPtr<SceneSelection> menu;
};

TEST_F(MenuTest, FirstStartDiscardsTheLoadingSceneAndAsksForAName)
{
    useSettings(true);
    // World 4 and day 7 differ from the expected 1 and 1, so the checks below prove a reset and
    // not merely a starting value. No player is added, which is what brings up the new-player
    // question.
    currentWorld = 4;
    currentDay = 7;
    showMenu();
    EXPECT_EQ(manager->getScene("SCENE_LOAD"), nullptr);
    EXPECT_TRUE(menu->isDialogShown("DIALOG_NEWPLAYER"));
    EXPECT_EQ(nameLabel(), "");
    EXPECT_FALSE(menu->firstShow);
    EXPECT_EQ(currentWorld, 1);
    EXPECT_EQ(currentDay, 1);
    EXPECT_EQ(pendingWorld, -1);
    EXPECT_EQ(pendingDay, -1);
}

TEST_F(MenuTest, ComingBackFromADayDiscardsItsLevelAndShowsThePlayer)
{
    useSettings(true);
    addPlayer("Ann");
    showMenu();
    EXPECT_FALSE(menu->isDialogShown("DIALOG_NEWPLAYER")) << "a player exists";
    EXPECT_EQ(nameLabel(), "Ann");
    // Leaving for the map first makes the next showMenu a real return to the menu, not a request
    // for the scene that is already current.
    manager->activateScene("SCENE_MAP");
    frame();

    // This handle keeps the level alive after the manager has dropped it, so its parent can still
    // be read below.
    SmartPtr<QZ2::Scene> level(new scenestest::LogScene("level", &log));
    manager->addScene("LEVEL3_5", level);
    // The pending pair names the level to discard: 3 and 5 give LEVEL3_5. The current day is set
    // to 6 on purpose, because a menu that went by the current pair would look for LEVEL3_6 and
    // leave this level registered.
    pendingWorld = 3;
    pendingDay = 5;
    currentWorld = 3;
    currentDay = 6;
    showMenu();
    EXPECT_EQ(manager->getScene("LEVEL3_5"), nullptr);
    EXPECT_EQ(level->parent, nullptr) << "out of the display tree";
    EXPECT_EQ(currentWorld, 1);
    EXPECT_EQ(currentDay, 1);
    EXPECT_EQ(pendingWorld, -1);
    EXPECT_EQ(pendingDay, -1);
}

TEST_F(MenuTest, MoreGamesFollowsTheSwitch)
{
    useSettings(false);
    showMenu();
    QZ2::Sprite* moreGames = menu->findComponent("BUTTON_MOREGAMES");
    ASSERT_NE(moreGames, nullptr);
    EXPECT_FALSE(moreGames->visible);
    // The call-back pointer is compared as well as the visibility, since a hidden button could
    // still have an action attached.
    EXPECT_EQ(static_cast<QZ2::Button*>(moreGames)->function, &QZ2::Dialog::defaultComponentCallback)
        << "no call-back of its own without the switch";

    // Both steps are needed for a rebuild: with the handle still set, showMenu would reuse the old
    // menu, and without the erase the manager would still hold the old scene under this id.
    menu = nullptr;
    manager->eraseScene("SCENE_SELECTION");
    useSettings(true);
    showMenu();
    moreGames = menu->findComponent("BUTTON_MOREGAMES");
    EXPECT_TRUE(moreGames->visible);
    EXPECT_NE(static_cast<QZ2::Button*>(moreGames)->function, &QZ2::Dialog::defaultComponentCallback);
}

// SHOWLINK and VISITURL as a distributor leaves them in the registry, read by the
// game's settings; the framework's own switch and address say the opposite.
TEST_F(MenuTest, MoreGamesFollowsTheGameSettingsInTheRegistry)
{
    struct Case {
        const char* showLink;
        const char* visitUrl;
        bool shown;
        const char* opened;
    };
    // An address that is no web address leads nowhere: the button is not shown.
    const Case cases[] = {{"false", "https://example.org/more", false, ""},
                          {"true", "https://example.org/more", true, "https://example.org/more"},
                          {"true", "file:///etc/passwd", false, ""},
                          {"true", "", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.showLink) + " " + c.visitUrl);
        wipe();
        {
            auto key = kv::host::RegistryKey::create(QZ2::getGameRegistryKey());
            ASSERT_TRUE(key);
            ASSERT_TRUE(key->setString("SHOWLINK", c.showLink));
            ASSERT_TRUE(key->setString("VISITURL", c.visitUrl));
            // The framework's switch is written as the reverse of the expected result, with an
            // address of its own. Settings that read these keys in place of the game's would fail
            // in each case.
            ASSERT_TRUE(key->setString("showmoregames", c.shown ? "false" : "true"));
            ASSERT_TRUE(key->setString("moregamesurl", "https://example.org/framework"));
        }
        // The settings are created only after the registry values are written and the key has gone
        // out of scope, and the menu is rebuilt after that, so no case sees the values of the one
        // before.
        QZ2::releaseInstance<QZ2::SettingsManager>();
        QZ2::SettingsManager::createInstance(new KavrinGameSettings());
        menu = nullptr;
        manager->eraseScene("SCENE_SELECTION");
        showMenu();
        QZ2::Sprite* moreGames = menu->findComponent("BUTTON_MOREGAMES");
        ASSERT_NE(moreGames, nullptr);
        EXPECT_EQ(moreGames->visible, c.shown);
        EXPECT_EQ(static_cast<QZ2::Button*>(moreGames)->function != &QZ2::Dialog::defaultComponentCallback, c.shown);

        const kv::test::FakeOpener opener;
        click(moreGames);
        // The argument says whether this case expects an address to be opened. Only the second
        // case does, and its address must arrive unchanged.
        EXPECT_EQ(opener.seen(*c.opened != 0), c.opened);
    }
}

// No program to show web pages: the click says so and names the address.
TEST_F(MenuTest, MoreGamesSaysSoWhenNoBrowserStarts)
{
    useSettings(true);
    addPlayer("Ann");
    showMenu();
    // The call hands back the previous opener. It is put back right after the click and ahead of
    // the ASSERT, which would leave the function on failure and let the broken opener reach later
    // tests.
    const std::string opener = kv::host::setShellOpener("/nonexistent/opener-of-pages");
    const kv::test::PlayerNotices notices;
    click(menu->findComponent("BUTTON_MOREGAMES"));
    kv::host::setShellOpener(opener);
    ASSERT_EQ(notices.boxes.size(), 1u);
    EXPECT_NE(notices.boxes[0].find("More Games: No web browser could be started to show https://"), std::string::npos)
        << notices.boxes[0];
}

TEST(MenuAddress, OnlyWebAddressesReachTheOpener)
{
    struct Case {
        const char* address;
        bool web;
    };
    // The last entry starts with the letters of a web scheme without being one, so a check of the
    // leading letters alone would not pass.
    const Case cases[] = {{"https://example.org/games", true}, {"http://example.org", true}, {"", false},
                          {"file:///etc/passwd", false},          {"/usr/bin/xterm", false},   {"javascript:alert(1)", false},
                          {"HTTPS-ish://x", false}};
    for (const Case& c : cases)
        EXPECT_EQ(isWebAddress(c.address), c.web) << c.address;
}

TEST_F(MenuTest, TheTrophyRoomIsBuiltAnewAfterEachVisit)
{
    useSettings(true);
    addPlayer("Ann");
    showMenu();
    frame();
    menu->openTrophyRoom();
    // The room is registered as soon as it is opened, but becomes the current scene only in the
    // next frame, hence the two separate checks.
    QZ2::Scene* first = manager->getScene("SCENE_TROPHY");
    ASSERT_NE(first, nullptr);
    frame();
    EXPECT_EQ(manager->currentScene.get(), first);
    // Holding the first room keeps its memory in use. Without this the second room could be
    // allocated at the same address, and the comparison of pointers at the end would fail although
    // the room was new.
    SmartPtr<QZ2::Scene> keep(first);

    showMenu();
    frame();
    EXPECT_EQ(manager->getScene("SCENE_TROPHY"), nullptr) << "the menu's resume discards it";
    menu->openTrophyRoom();
    QZ2::Scene* second = manager->getScene("SCENE_TROPHY");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
}

// Like every other button, Trophies opens on a press and a release on it: a press
// on Help slid over Trophies and let go there is a change of mind, not a click.
TEST_F(MenuTest, OnlyAClickOnTheTrophiesOpensTheTrophyRoom)
{
    struct Case {
        const char* title;
        float pressY;
        bool opens;
    };
    // All points use x 60, the middle of the buttons. A press at y 65 is the middle of Help and y
    // 225 the middle of Trophies. Both cases let go at 225, so only the place of the press decides
    // the result.
    for (const Case& c : {Case{"pressed on Help, let go on Trophies", 65, false},
                          Case{"pressed and let go on Trophies", 225, true}}) {
        SCOPED_TRACE(c.title);
        useSettings(true);
        // The fixture lives through both passes, so the player is still there on the second one.
        if (!QZ2::PlayerManager::instance->hasPlayer("Ann"))
            addPlayer("Ann");
        showMenu();
        frames(3);
        SmartPtr<QZ2::InputHandler> input(new QZ2::InputHandler(root.get()));
        const auto send = [&input](float x, float y, int kind, int buttons) {
            QZ2::Message message(new QZ2::MouseMessageData(x, y, buttons, false), kind);
            input->handleMessage(&message);
            input->update(10);
        };
        send(60, c.pressY, QZ2::MessageType::LeftDown, QZ2::MouseMessageData::LeftHeld);
        send(60, 225, QZ2::MessageType::MouseMove, QZ2::MouseMessageData::LeftHeld);
        send(60, 225, QZ2::MessageType::LeftUp, 0);
        frame();
        EXPECT_EQ(manager->getScene("SCENE_TROPHY") != nullptr, c.opens);
        // The handler is dropped and the menu shown again, which also discards a trophy room this
        // pass opened.
        input = nullptr;
        showMenu();
        frame();
    }
}

// A dialog over the menu does not leave cut-off words beside it: the buttons and
// the player's name it partly covers are hidden while it is up and come back
// when it closes; those clear of it stay. A button the menu hides for its own
// reasons (More Games without its switch) stays hidden.
TEST_F(MenuTest, ADialogHidesTheMenuWordsItWouldCutOff)
{
    useSettings(false);
    addPlayer("Ann");
    // The dialog covers x 60 to 260 and y 40 to 420. The listed buttons start at x 10 and so stick
    // out on its left, as does the name label at y 400 to 420. Play ends at y 40, exactly where
    // the dialog begins, and shared edges do not count as covered.
    dialogBlueprint(R"(<Dialog id="DIALOG_OVER" x="60" y="40" width="200" height="380"/>)");
    showMenu();
    const std::vector<std::string> under{"BUTTON_HELP",       "BUTTON_SETTINGS",   "BUTTON_HIGHSCORES", "BUTTON_QUIT",
                                         "BUTTON_TROPHIES",   "BUTTON_CHANGENAME", "LABEL_PLAYERNAME"};
    auto visible = [&](const std::string& name) { return menu->findComponent(name)->visible; };
    for (const std::string& name : under)
        EXPECT_TRUE(visible(name)) << name << " before";
    QZ2::Dialog* over = menu->getDialog("DIALOG_OVER");
    ASSERT_NE(over, nullptr);
    menu->showDialog(over);
    frame();
    for (const std::string& name : under)
        EXPECT_FALSE(visible(name)) << name << " partly under the dialog";
    EXPECT_TRUE(visible("BUTTON_PLAY")) << "clear of it (its edge only touches the dialog's)";
    EXPECT_FALSE(visible("BUTTON_MOREGAMES"));
    menu->closeDialog("DIALOG_OVER");
    frame();
    for (const std::string& name : under)
        EXPECT_TRUE(visible(name)) << name << " after";
    EXPECT_FALSE(visible("BUTTON_MOREGAMES")) << "still off by its switch";
}

TEST_F(MenuTest, PlayGoesToTheMapWhenTheIntroductionWasSeen)
{
    useSettings(true);
    // The flag is set before the menu is shown; with it Play leads straight to the map.
    addPlayer("Ann")->vignetteSeen[0] = true;
    showMenu();
    frame();
    click(menu->findComponent("BUTTON_PLAY"));
    frame();
    EXPECT_EQ(manager->currentScene.get(), mapLog.get());
}

TEST_F(MenuTest, ShineAndSparkleDrawInOrderFromTheSharedGenerator)
{
    useSettings(true);
    addPlayer("Ann");
    showMenu();
    // A second generator with the same seed repeats the menu's draws, so the order of these four
    // lines is part of the test: an added or moved draw in the menu shifts all the later values.
    // The upper bound is exclusive, so nextInt(0, 3) gives 0, 1 or 2, one for each sparkle.
    QZ2::Random expected(kSeed);
    const int shineDelay = expected.nextInt(3000, 6000);
    const int sparkleDelay = expected.nextInt(700, 2800);
    const int which = expected.nextInt(0, 3);
    const int point = expected.nextInt(0, 15);

    // The scene went live in the frame that showed it: its modifiers ran 10 ms.
    ASSERT_TRUE(menu->shineContainer);
    auto* shineWait = static_cast<QZ2::ModifierDelay*>(menu->shineContainer->firstChild);
    ASSERT_TRUE(shineWait && shineWait->isKindOf(QZ2::types::ModifierDelay));
    EXPECT_EQ(shineWait->remaining, shineDelay - 10);

    ASSERT_TRUE(menu->sparkleContainer);
    auto* sparkleWait = static_cast<QZ2::ModifierDelay*>(menu->sparkleContainer->firstChild);
    ASSERT_TRUE(sparkleWait && sparkleWait->isKindOf(QZ2::types::ModifierDelay));
    EXPECT_EQ(sparkleWait->remaining, sparkleDelay - 10);
    EXPECT_GE(sparkleDelay, 700);
    EXPECT_LT(sparkleDelay, 2800);
    QZ2::Sprite* sparkle = menu->sparkles[size_t(which)];
    EXPECT_FLOAT_EQ(sparkle->getX(), SceneSelection::kSparklePoints[size_t(point)][0]);
    EXPECT_FLOAT_EQ(sparkle->getY(), SceneSelection::kSparklePoints[size_t(point)][1]);
    EXPECT_FALSE(sparkle->visible);

    menu->hide();
    EXPECT_FALSE(menu->shineContainer);
    EXPECT_FALSE(menu->sparkleContainer);
}

// Data without the shine's times (or with times of 0 or below) once made the first
// frame of the menu run the shine again and again without end. Each falls back to a
// sensible time, said once in a warning naming the key and the data files.
TEST_F(MenuTest, ShineTimesMissingFromTheDataFallBackWithAWarning)
{
    struct Case {
        const char* title;
        int frameTime, minimum, maximum;
    };
    // Gives the data manager a file name, which the warnings are then expected to mention.
    QZ2::DataManager::instance->addFileName("properties/tuning.xml");
    useSettings(true);
    addPlayer("Ann");
    const std::vector<std::string> keys = {"TIME_SELECTION_SHINE_FRAMERATE", "TIME_SELECTION_SHINE_DELAY_MIN",
                                           "TIME_SELECTION_SHINE_DELAY_MAX"};
    for (const Case& c : {Case{"missing", 0, 0, 0}, Case{"below zero", -40, -3000, -1}}) {
        SCOPED_TRACE(c.title);
        setConstant(keys[0], c.frameTime);
        setConstant(keys[1], c.minimum);
        setConstant(keys[2], c.maximum);
        menu = nullptr;
        manager->eraseScene("SCENE_SELECTION");
        // The menu is built by hand because showMenu would run a frame, and the first wait has to
        // be examined before that.
        menu = new SceneSelection(node.get());
        manager->addScene("SCENE_SELECTION", menu);
        // A new capture for each pass, so the count at the end covers this menu's warnings alone.
        // Inside the loop it hides the fixture's scene log of the same name.
        kv::test::DebugCapture log;

        // Before any frame runs it: the wait it would start with.
        menu->scheduleShine(true);
        ASSERT_TRUE(menu->shineContainer);
        auto* wait = static_cast<QZ2::ModifierDelay*>(menu->shineContainer->firstChild);
        ASSERT_TRUE(wait && wait->isKindOf(QZ2::types::ModifierDelay));
        ASSERT_GT(wait->remaining, 100) << "longer than the longest frame step";
        for (const std::string& key : keys)
            EXPECT_TRUE(log.said({"Warning", "\"" + key + "\"", "properties/tuning.xml"})) << key << "\n" << log.text();

        // Twenty seconds of menu: every frame returns, the shine comes round again,
        // and the warnings are not repeated.
        showMenu();
        const QZ2::ModifierContainer* first = menu->shineContainer.get();
        frames(2000);
        EXPECT_NE(menu->shineContainer.get(), first) << "a shine ran and the next is waiting";
        const std::string told = log.text();
        size_t warnings = 0;
        // Counts the prefix the three keys share, moving on one character after each hit. Each key
        // was found at least once above, so a total of three means that none was repeated.
        for (size_t at = told.find("TIME_SELECTION_SHINE_"); at != std::string::npos;
             at = told.find("TIME_SELECTION_SHINE_", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, keys.size()) << told;
    }
}

} // namespace
