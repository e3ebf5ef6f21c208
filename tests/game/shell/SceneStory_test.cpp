// Stories: turning pages, skipping, typing texts, leaving into the next scene.
#include "game/shell/SceneStory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/PlayerManager.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/sound/SoundManager.h"
#include "host/audio/Mixer.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/resources/ResourceSection.h"
#include "framework/resources/ResourceSound.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/WorldTables.h"
#include "game/shell/ModifierTypeText.h"
#include "game/shell/StoryPage.h"
#include "tests/game/shell/MusicTestSupport.h"
#include "tests/support/MemoryFont.h"
#include "tests/game/shell/StoryTestSupport.h"

namespace {

constexpr int kStoryDelay = 100;
constexpr int kLetterTime = 20;

// "STORY3_10", three pages, the first and the third with a typing text, leading
// to `next`.
std::string storyXml(const std::string& id, const std::string& next, bool skip = true)
{
    std::string xml = "<SceneStory id=\"" + id + "\">";
    if (!next.empty())
        xml += "<String id=\"next_scene\">" + next + "</String>";
    xml += "<Vector id=\"scenecomponents\">"
           "<Button name=\"BUTTON_NEXT\" x=\"700\" y=\"540\" width=\"80\" height=\"40\" firekey=\"13\"/>";
    if (skip)
        xml += "<Button name=\"BUTTON_SKIP\" x=\"20\" y=\"540\" width=\"80\" height=\"40\"/>";
    xml += "<StoryPage name=\"SCENE_PAGE_1\" width=\"800\" height=\"500\"><Vector id=\"children\">"
           "<StoryText name=\"TYPED\" displaytype=\"typing\" text=\"Aé b\"/>"
           "<StoryText name=\"STILL\" text=\"Title\"/></Vector></StoryPage>"
           "<StoryPage name=\"SCENE_PAGE_2\" width=\"800\" height=\"500\"/>"
           "<StoryPage name=\"SCENE_PAGE_3\" width=\"800\" height=\"500\"><Vector id=\"children\">"
           "<StoryText name=\"TYPED3\" displaytype=\"typing\" text=\"End\"/></Vector></StoryPage>"
           "</Vector></SceneStory>";
    return xml;
}

class SceneStoryTest : public kv::test::StoryFixture {
protected:
    void SetUp() override
    {
        StoryFixture::SetUp();
        setConstant("TIME_STORY_DELAY", kStoryDelay);
        setConstant("TIME_TYPING_RATE_PER_LETTER_VIGNETTE", kLetterTime);
        addBlueprints(storyXml("STORY3_10", "SCENE_NEXT") + "<SceneKavrin id=\"SCENE_NEXT\"/>" +
                      "<SceneKavrin id=\"SCENE_MAP\"/><SceneKavrin id=\"LEVEL2_1\"/>");
        story = buildScene<SceneStory>("STORY3_10");
        map = buildScene<QZ2::Scene>("SCENE_MAP");
    }

    // Which of the three pages are visible, as "1..", ".2.", "..3".
    std::string pagesShown()
    {
        std::string shown;
        for (int i = 1; i <= 3; ++i) {
            QZ2::Sprite* page = story->findComponent("SCENE_PAGE_" + std::to_string(i));
            shown += page && page->visible ? char('0' + i) : '.';
        }
        return shown;
    }
    QZ2::Label* label(const std::string& name)
    {
        auto* found = static_cast<QZ2::Label*>(story->findChild(name, true));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Lets the page's typing end, then turns the page with "BUTTON_NEXT".
    void readAndTurn()
    {
        run(kStoryDelay + 10 * kLetterTime);
        click(story->nextButton);
    }

    SceneStory* story = nullptr;
    QZ2::Scene* map = nullptr;
};

TEST_F(SceneStoryTest, NextTurnsThePagesAndLeavesAfterTheLast)
{
    enter(story);
    EXPECT_EQ(story->pageCount, 3);
    EXPECT_EQ(pagesShown(), "1..");
    readAndTurn();
    EXPECT_EQ(pagesShown(), ".2.");
    EXPECT_EQ(nextSceneName(), "");
    readAndTurn();
    EXPECT_EQ(pagesShown(), "..3");
    EXPECT_EQ(nextSceneName(), "");
    readAndTurn();
    EXPECT_EQ(nextSceneName(), "SCENE_NEXT"); // built on the way out
    EXPECT_NE(manager->getScene("SCENE_NEXT"), nullptr);
}

TEST_F(SceneStoryTest, SkipLeavesFromAnyPageAndMarksTheStorySeen)
{
    for (int page = 1; page <= 3; ++page) {
        player->vignetteSeen.fill(false);
        manager->activateScene("");
        enter(story);
        for (int turn = 1; turn < page; ++turn)
            readAndTurn();
        EXPECT_EQ(story->currentPage, page);
        click(story->skipButton);
        EXPECT_EQ(nextSceneName(), "SCENE_NEXT") << "page " << page;
        for (int n = 0; n < kStoryCount; ++n)
            EXPECT_EQ(player->vignetteSeen[n], n == 6) << n; // STORY3_10
    }
    std::string name;
    EXPECT_FALSE(player->prepareStory(name, 6));
}

// A story finished or skipped is saved as seen at once: a game killed at the scene after
// it (the world map after a closing story) must not show it as unseen at the next start.
TEST_F(SceneStoryTest, TheSeenMarkIsSavedWhenTheStoryEnds)
{
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipped" : "read to its end");
        player->vignetteSeen.fill(false);
        QZ2::PlayerManager::instance->savePlayers(); // the progress as the last day's end left it
        manager->activateScene("");
        enter(story);
        if (skip)
            click(story->skipButton);
        else
            for (int page = 1; page <= 3; ++page)
                readAndTurn();
        ASSERT_EQ(nextSceneName(), "SCENE_NEXT");
        // Killed here: a fresh start reads the list and the player's file.
        QZ2::releaseInstance<QZ2::PlayerManager>();
        QZ2::PlayerManager::createInstance("1.0")->loadPlayers();
        const KavrinPlayer* reread = KavrinPlayer::current();
        ASSERT_NE(reread, nullptr);
        for (int n = 0; n < kStoryCount; ++n)
            EXPECT_EQ(reread->vignetteSeen[size_t(n)], n == 6) << n; // STORY3_10
        player = KavrinPlayer::current();
    }
}

TEST_F(SceneStoryTest, ATypingTextWaitsThenAddsOneWholeCharacterPerLetterTime)
{
    enter(story);
    QZ2::Label* typed = label("TYPED");
    EXPECT_EQ(typed->getText(), "");
    EXPECT_EQ(label("STILL")->getText(), "Title");
    // Shown text after 10 ms frames: nothing for the delay, then a character every
    // 20 ms; the frame that ends the delay already counts towards the first letter.
    // "é" comes whole.
    const std::pair<int, std::string> expected[] = {
        {100, ""}, {110, "A"}, {120, "A"}, {130, "Aé"}, {140, "Aé"}, {150, "Aé "}, {170, "Aé b"}, {300, "Aé b"},
    };
    int now = 0;
    for (const auto& [at, text] : expected) {
        run(at - now);
        now = at;
        EXPECT_EQ(typed->getText(), text) << "at " << at << " ms";
    }
}

// Next, clicked or by its key, while a page's text is still to come (in the delay
// before it or halfway through it) shows the whole text at once and leaves the page
// where it is; the next one turns it. The last page closes the same way.
TEST_F(SceneStoryTest, NextDuringTheTypingShowsTheWholeTextThenTurnsThePage)
{
    struct Case {
        const char* input;
        int waitMs;
        std::string shownBefore;
    };
    const Case cases[] = {
        {"click", kStoryDelay / 2, ""},
        {"click", kStoryDelay + 2 * kLetterTime, "Aé"},
        {"key", kStoryDelay / 2, ""},
        {"key", kStoryDelay + 2 * kLetterTime, "Aé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " after " + std::to_string(c.waitMs) + " ms");
        manager->activateScene("");
        enter(story);
        const auto next = [&] {
            if (std::string(c.input) == "click") {
                click(story->nextButton);
                return;
            }
            auto* button = static_cast<QZ2::Button*>(story->nextButton.get());
            auto down = guitest::key(13);
            auto up = guitest::key(13);
            EXPECT_TRUE(button->onKeyDown(&down));
            EXPECT_TRUE(button->onKeyUp(&up));
        };
        const float buttonX = story->nextButton->getX();
        const float buttonY = story->nextButton->getY();
        run(c.waitMs);
        ASSERT_EQ(label("TYPED")->getText(), c.shownBefore);
        EXPECT_TRUE(story->isTyping());
        next();
        EXPECT_EQ(pagesShown(), "1..");
        EXPECT_EQ(label("TYPED")->getText(), "Aé b");
        EXPECT_FALSE(story->isTyping());
        EXPECT_EQ(story->nextButton->getX(), buttonX);
        EXPECT_EQ(story->nextButton->getY(), buttonY);
        EXPECT_TRUE(story->nextButton->visible);
        run(kStoryDelay + 10 * kLetterTime);
        EXPECT_EQ(label("TYPED")->getText(), "Aé b") << "stays whole";
        next();
        EXPECT_EQ(pagesShown(), ".2.");
        next(); // nothing types on the second page: it turns at once
        EXPECT_EQ(pagesShown(), "..3");
        EXPECT_EQ(label("TYPED3")->getText(), "");
        run(c.waitMs);
        next();
        EXPECT_EQ(label("TYPED3")->getText(), "End");
        EXPECT_EQ(nextSceneName(), "") << "the last page stays until the next Next";
        next();
        EXPECT_EQ(nextSceneName(), "SCENE_NEXT");
    }
    EXPECT_TRUE(generatorUntouched());
}

TEST_F(SceneStoryTest, OfTwoTypingTextsOnAPageOnlyTheLastTypes)
{
    addBlueprints("<SceneStory id=\"STORY4_1\"><Vector id=\"scenecomponents\"><Button name=\"BUTTON_NEXT\"/>"
                  "<StoryPage name=\"SCENE_PAGE_1\"><Vector id=\"children\">"
                  "<StoryText name=\"FIRST\" displaytype=\"typing\" text=\"ab\"/>"
                  "<StoryText name=\"SECOND\" displaytype=\"typing\" text=\"cd\"/>"
                  "</Vector></StoryPage></Vector></SceneStory>");
    auto* two = buildScene<SceneStory>("STORY4_1");
    enter(two);
    run(kStoryDelay + 10 * kLetterTime);
    EXPECT_EQ(static_cast<QZ2::Label*>(two->findChild("FIRST", true))->getText(), "");
    EXPECT_EQ(static_cast<QZ2::Label*>(two->findChild("SECOND", true))->getText(), "cd");
}

TEST_F(SceneStoryTest, ALevelAsNextSceneMakesItsWorldAndDayCurrent)
{
    story->nextScene = "LEVEL2_1";
    currentWorld = 5;
    currentDay = 3;
    enter(story);
    click(story->skipButton);
    EXPECT_EQ(currentWorld, 2);
    EXPECT_EQ(currentDay, 1);
    EXPECT_EQ(currentSceneName, "LEVEL2_1");
    EXPECT_EQ(nextSceneName(), "LEVEL2_1");
}

TEST_F(SceneStoryTest, LeavingQueuesTheSectionsTheNextSceneNeeds)
{
    addBlueprints("<SceneKavrin id=\"SCENE_ANCIENT_MAP\"/><SceneKavrin id=\"SCENE_TROPHY\"/>");
    std::string egypt;
    getWorldSection(egypt, 2);
    const std::vector<std::string> sections = {"kavrin", egypt, "sceneancientmap", "trophy_room"};
    // With the loader stopped, a queued section stays queued and unloaded.
    resources->stopLoaderThread();
    const QZ2::SmartPtr<QZ2::PropertyNode> sound(new QZ2::PropertyNode("SOUND", "Sound"));
    sound->add(new QZ2::PropertyValue("file", "", "never_loaded.wav"));
    for (const std::string& name : sections) {
        auto* section = new QZ2::ResourceSection(name, false);
        section->addResource("SOUND", new QZ2::ResourceSound(sound.get()));
        resources->registerSection(section);
    }
    // Which of the sections above were queued, as "k..." for "kavrin" alone.
    const auto queued = [&] {
        std::string started;
        for (const std::string& name : sections)
            started += resources->loadQueue.contains(name) ? name[0] : '.';
        resources->loadQueue.clear();
        return started;
    };
    const std::pair<const char*, const char*> cases[] = {
        {"LEVEL2_1", "kl.."}, {"SCENE_ANCIENT_MAP", "k.s."}, {"SCENE_TROPHY", "k..t"}, {"SCENE_NEXT", "k..."}};
    for (const auto& [next, expected] : cases) {
        story->nextScene = next;
        manager->activateScene("");
        enter(story);
        click(story->skipButton);
        EXPECT_EQ(queued(), expected) << next;
    }
}

TEST_F(SceneStoryTest, AMissingNextSceneGoesToTheWorldMap)
{
    for (const char* next : {"", "NO_SUCH_SCENE"}) {
        story->nextScene = next;
        manager->activateScene("");
        enter(story);
        click(story->skipButton);
        EXPECT_EQ(nextSceneName(), "SCENE_MAP") << next;
    }
}

TEST_F(SceneStoryTest, DiscardingTheStoryMidTypingLeavesNothingRunning)
{
    enter(story);
    run(kStoryDelay + kLetterTime);
    QZ2::SmartPtr<QZ2::ModifierContainer> typing = story->typingContainer;
    story->setObsolete(true);
    manager->eraseScene("STORY3_10");
    story = nullptr;
    run(100);
    EXPECT_TRUE(typing->removed);
}

TEST_F(SceneStoryTest, TheGodRaysCrossFadeBackAndForthWhileShown)
{
    constexpr int kFade = 100;
    setConstant("TIME_VIGNETTE_GOD_RAYS_FRAMERATE", kFade);
    addBlueprints("<SceneStory id=\"STORY2_1\"><Vector id=\"scenecomponents\">"
                  "<Button name=\"BUTTON_NEXT\"/><Sprite name=\"GOD_RAYS1\"/><Sprite name=\"GOD_RAYS2\"/>"
                  "<StoryPage name=\"SCENE_PAGE_1\"/></Vector></SceneStory>");
    auto* rays = buildScene<SceneStory>("STORY2_1");
    enter(rays);
    auto alphas = [&] { return std::pair(rays->godRays[0]->alpha, rays->godRays[1]->alpha); };
    EXPECT_EQ(alphas(), std::pair(0, 255));
    run(kFade / 2);
    EXPECT_GT(rays->godRays[0]->alpha, 0);
    EXPECT_LT(rays->godRays[0]->alpha, 255);
    // The frame that ends one cross-fade already moves the next one back.
    run(kFade / 2);
    EXPECT_EQ(rays->godRayIndex, 1);
    EXPECT_GT(rays->godRays[0]->alpha, 200);
    EXPECT_LT(rays->godRays[1]->alpha, 55);
    run(kFade / 2);
    EXPECT_LT(rays->godRays[0]->alpha, 128);
    EXPECT_GT(rays->godRays[1]->alpha, 128);
    run(kFade / 2);
    EXPECT_EQ(rays->godRayIndex, 0);

    rays->hide();
    EXPECT_EQ(rays->godRayContainer, nullptr);
    run(3 * kFade);
    EXPECT_EQ(rays->godRayIndex, 0);
    EXPECT_TRUE(generatorUntouched());
}

TEST_F(SceneStoryTest, WithoutAFadeTimeTheGodRaysStandStill)
{
    addBlueprints("<SceneStory id=\"STORY2_1\"><Vector id=\"scenecomponents\">"
                  "<Button name=\"BUTTON_NEXT\"/><Sprite name=\"GOD_RAYS1\"/><Sprite name=\"GOD_RAYS2\"/>"
                  "</Vector></SceneStory>");
    auto* rays = buildScene<SceneStory>("STORY2_1");
    enter(rays);
    run(100); // would never end its first frame if each cross-fade started the next
    EXPECT_EQ(rays->godRayContainer, nullptr);
    EXPECT_EQ(rays->godRays[0]->alpha, 0);
    EXPECT_EQ(rays->godRays[1]->alpha, 255);
}

TEST_F(SceneStoryTest, DiscardingTheStoryMidCrossFadeLeavesNothingRunning)
{
    setConstant("TIME_VIGNETTE_GOD_RAYS_FRAMERATE", 100);
    addBlueprints("<SceneStory id=\"STORY2_1\"><Vector id=\"scenecomponents\">"
                  "<Button name=\"BUTTON_NEXT\"/><Sprite name=\"GOD_RAYS1\"/><Sprite name=\"GOD_RAYS2\"/>"
                  "</Vector></SceneStory>");
    auto* rays = buildScene<SceneStory>("STORY2_1");
    enter(rays);
    run(150); // into the second cross-fade
    QZ2::SmartPtr<QZ2::ModifierContainer> fading = rays->godRayContainer;
    ASSERT_NE(fading, nullptr);
    rays->setObsolete(true);
    manager->eraseScene("STORY2_1");
    rays = nullptr;
    run(300); // a cross-fade ending into the freed story would show under the sanitizer
    EXPECT_TRUE(fading->removed);
}

TEST(ModifierTypeText, AnEmptyTextFinishesAtItsFirstLetter)
{
    QZ2::SmartPtr<QZ2::Label> text(new QZ2::Label(nullptr));
    QZ2::SmartPtr<ModifierTypeText> typing(new ModifierTypeText(text));
    EXPECT_TRUE(typing->hasOption(QZ2::Modifier::Blocking));
    typing->update(1);
    EXPECT_TRUE(typing->isFinished());
    EXPECT_EQ(text->getText(), "");
}

} // namespace

TEST_F(SceneStoryTest, TheClosingStoryFadesTheMusicOutPlaysTheWinTuneThenBringsTheMapMusicBack)
{
    shelltest::NullOutputMusic music(*resources);
    QZ2::SoundStream* map = music.addMapMusic();
    music.addSound("level_atlantis", "MUSIC_WIN_GAME", 660, 100);
    QZ2::SoundManager* sound = QZ2::SoundManager::instance;
    ASSERT_TRUE(QZ2::SoundManager::soundAvailable);
    ASSERT_NE(map, nullptr);
    sound->playMusic(map);
    ASSERT_EQ(sound->currentMusic, map);
    addBlueprints("<SceneStory id=\"STORY_FINISH\"><Vector id=\"scenecomponents\">"
                  "<Button name=\"BUTTON_NEXT\"/><StoryPage name=\"SCENE_PAGE_1\"/></Vector></SceneStory>");
    auto* story = buildScene<SceneStory>("STORY_FINISH");
    kv::audio::Mixer* mixer = kv::audio::mixer();
    mixer->startRecording();
    const auto tunesStarted = [&] {
        int plays = 0;
        for (const std::string& call : mixer->takeRecording())
            plays += call.rfind("play", 0) == 0 ? 1 : 0;
        return plays;
    };
    enter(story);
    run(250);
    EXPECT_GT(map->fadeVolume, 0.0f);
    EXPECT_LT(map->fadeVolume, 1.0f) << "the music fades out over half a second";
    EXPECT_EQ(tunesStarted(), 0);
    run(300);
    EXPECT_FLOAT_EQ(map->fadeVolume, 0.0f);
    EXPECT_EQ(tunesStarted(), 1) << "the win tune follows the fade";
    // The tune's tenth of a second and the two-second pause, then the map music
    // comes back to 0.7 over its own fade.
    run(100 + 2000 + 2000);
    EXPECT_EQ(sound->currentMusic, map);
    EXPECT_NEAR(map->fadeVolume, 0.7f, 0.01f);
    story->hide();
}

// Read in a blink, the closing story still plays its tune and brings the map music
// back in the room it leads to, as when it is read: its leaving must not leave the
// game silent.
TEST_F(SceneStoryTest, TheClosingStoryLeftEarlyStillPlaysItsTuneAndBringsTheMusicBack)
{
    shelltest::NullOutputMusic music(*resources);
    QZ2::SoundStream* map = music.addMapMusic();
    music.addSound("level_atlantis", "MUSIC_WIN_GAME", 660, 100);
    QZ2::SoundManager* sound = QZ2::SoundManager::instance;
    ASSERT_NE(map, nullptr);
    sound->playMusic(map);
    addBlueprints("<SceneStory id=\"STORY_FINISH\"><Vector id=\"scenecomponents\">"
                  "<Button name=\"BUTTON_NEXT\"/><StoryPage name=\"SCENE_PAGE_1\"/></Vector></SceneStory>");
    auto* story = buildScene<SceneStory>("STORY_FINISH");
    kv::audio::Mixer* mixer = kv::audio::mixer();
    for (const int readMs : {100, 1000}) {
        SCOPED_TRACE(readMs);
        sound->playMusic(map);
        mixer->startRecording();
        enter(story);
        run(readMs);
        click(story->nextButton); // the last page: the story leaves
        story->hide();           // as the switch's end leaves it
        run(5000);
        int tunes = 0;
        for (const std::string& call : mixer->takeRecording())
            tunes += call.rfind("play", 0) == 0 && call.rfind("play stream", 0) != 0 ? 1 : 0;
        EXPECT_EQ(tunes, 1) << "the win tune, once";
        EXPECT_EQ(sound->currentMusic, map);
        EXPECT_NEAR(map->fadeVolume, 0.7f, 0.01f) << "the map music is back";
    }
}

TEST_F(SceneStoryTest, GodRaysCrossFadeTheMusicIntoTheVignetteTuneWhileOtherStoriesKeepIt)
{
    using shelltest::NullOutputMusic;
    NullOutputMusic music(*resources);
    QZ2::SoundStream* map = music.addMapMusic();
    QZ2::SoundStream* vignette = music.addVignetteTune();
    ASSERT_TRUE(map && vignette);
    QZ2::SoundManager* sound = QZ2::SoundManager::instance;
    sound->playMusic(map);
    ASSERT_EQ(NullOutputMusic::level(map), 255);

    // A story without god rays leaves the music as it is.
    enter(story);
    run(600);
    EXPECT_EQ(sound->currentMusic, map);
    EXPECT_FALSE(sound->crossFading);
    EXPECT_EQ(NullOutputMusic::level(map), 255);
    story->hide();

    setConstant("TIME_VIGNETTE_GOD_RAYS_FRAMERATE", 100);
    addBlueprints("<SceneStory id=\"STORY2_1\"><Vector id=\"scenecomponents\">"
                  "<Button name=\"BUTTON_NEXT\"/><Sprite name=\"GOD_RAYS1\"/><Sprite name=\"GOD_RAYS2\"/>"
                  "<StoryPage name=\"SCENE_PAGE_1\"/></Vector></SceneStory>");
    auto* rays = buildScene<SceneStory>("STORY2_1");
    kv::audio::Mixer* mixer = kv::audio::mixer();
    enter(rays);
    EXPECT_EQ(sound->incomingMusic, vignette);
    mixer->startRecording();

    // For 200 ms the vignette tune stays silent while the map music fades out over 500 ms.
    run(100);
    EXPECT_EQ(NullOutputMusic::level(vignette), 0);
    EXPECT_NEAR(NullOutputMusic::level(map), 204, 1);
    EXPECT_NEAR(NullOutputMusic::peakOfNextBlock(), 0.8 * 16384, 1200) << "only the map music is heard";
    run(100);
    const std::vector<std::string> calls = mixer->takeRecording();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "stream position 0"), calls.end())
        << "the vignette tune starts over from its beginning once the delay is over";

    // It then comes in over 100 ms; asked for 3.0, it plays at full level.
    run(100);
    EXPECT_FLOAT_EQ(vignette->fadeVolume, 1.0f);
    EXPECT_EQ(NullOutputMusic::level(vignette), 255);
    EXPECT_TRUE(sound->crossFading);

    // The fade-out of the map music ends the cross-fade (a frame later than 500 ms:
    // fifty float steps of 0.02 stop just short of 0): the vignette tune is the music.
    run(210);
    EXPECT_FALSE(sound->crossFading);
    EXPECT_EQ(sound->currentMusic, vignette);
    EXPECT_EQ(NullOutputMusic::level(map), -1);
    EXPECT_EQ(NullOutputMusic::level(vignette), 255);
    EXPECT_NEAR(NullOutputMusic::peakOfNextBlock(), 16384, 1200);

    // The god rays go on cross-fading; the music stays.
    run(1000);
    EXPECT_EQ(sound->currentMusic, vignette);
    EXPECT_EQ(NullOutputMusic::level(vignette), 255);
    rays->hide();
}

// A page's sketch fills its text's area under the text's last line: at its own size
// where there is room, smaller under a long text (centred across the area), hidden
// when the text takes the whole area. Laid out when its page is shown, before the
// text types itself (the typing empties the label).
TEST_F(SceneStoryTest, APagesSketchFillsTheTextsAreaUnderItsLastLine)
{
    struct Case {
        int words; // of nine letters, three to a 300 px line of a 10 px font
        int sketchWidth, sketchHeight;
        bool shown;
        float x, y, scale;
    };
    // The area: (440, 84), 300 x 360, lines 36 px apart; the sketch 6 px under the text.
    const Case cases[] = {
        {6, 300, 260, true, 440.0f, 162.0f, 1.0f},                     // 2 lines, room for all of it
        {15, 300, 260, true, 440.0f + 150.0f * (1.0f - 174.0f / 260.0f), 270.0f, 174.0f / 260.0f}, // 5 lines
        {3, 400, 100, true, 440.0f, 126.0f, 0.75f},                    // too wide: the area's width
        {30, 300, 260, false, 0, 0, 0},                                // 10 lines: no room
    };
    const QZ2::SmartPtr<QZ2::FontBitmap> font = kv::test::monospaceFont(10, 20, false);
    for (const Case& c : cases) {
        std::string words;
        for (int i = 0; i < c.words; ++i)
            words += std::string(i ? " " : "") + "aaaaaaaaa";
        const std::string id = "PAGES_" + std::to_string(c.words) + "_" + std::to_string(c.sketchWidth);
        addBlueprints("<SceneStory id=\"" + id + "\"><Vector id=\"scenecomponents\">"
                      "<Button name=\"BUTTON_NEXT\" x=\"700\" y=\"540\" width=\"80\" height=\"40\"/>"
                      "<StoryPage name=\"SCENE_PAGE_1\" width=\"800\" height=\"600\"/>"
                      "<StoryPage name=\"SCENE_PAGE_2\" width=\"800\" height=\"600\"><Vector id=\"children\">"
                      "<StoryText name=\"TEXT\" x=\"440\" y=\"84\" width=\"300\" height=\"360\" wrapstyle=\"wordwrap\""
                      " lineheight=\"36\" displaytype=\"typing\" text=\"" + words + "\"/>"
                      "<Sprite name=\"SKETCH\" x=\"0\" y=\"0\" width=\"" + std::to_string(c.sketchWidth) +
                      "\" height=\"" + std::to_string(c.sketchHeight) + "\"/></Vector></StoryPage>"
                      "</Vector></SceneStory>");
        SceneStory* pages = buildScene<SceneStory>(id);
        ASSERT_NE(pages, nullptr);
        enter(pages);
        auto* text = static_cast<StoryText*>(pages->findChild("TEXT", true));
        auto* sketch = static_cast<QZ2::Sprite*>(pages->findChild("SKETCH", true));
        ASSERT_TRUE(text && sketch);
        text->setFont(font.get());
        click(pages->nextButton);
        EXPECT_EQ(sketch->visible, c.shown) << c.words << " words";
        if (c.shown) {
            EXPECT_NEAR(sketch->getX(), c.x, 0.01f) << c.words << " words";
            EXPECT_NEAR(sketch->getY(), c.y, 0.01f) << c.words << " words";
            EXPECT_NEAR(sketch->scaleX, c.scale, 0.001f) << c.words << " words";
            EXPECT_NEAR(sketch->scaleY, c.scale, 0.001f) << c.words << " words";
        }
        run(kStoryDelay + kLetterTime * 2);
        EXPECT_EQ(text->getText(), words.substr(0, 2)) << "the text still types itself after the layout";
        manager->activateScene("");
    }
}
