// Both transitions driven frame by frame through the scene manager, with a
// resource loader whose "done" flag the test sets.
#include <gtest/gtest.h>

#include "framework/core/PropertyVector.h"
#include "framework/gui/Label.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/Sprite.h"
#include "framework/scenes/SceneTransitionAlpha.h"
#include "framework/scenes/SceneTransitionFadeBlack.h"
#include "host/Clock.h"
#include "tests/framework/scenes/ScenesTestSupport.h"

namespace {

using namespace QZ2;
using scenestest::Blueprints;
using scenestest::LogScene;

// A loader that never runs: loading is done when the test says so.
class FakeLoader : public ResourceManager {
public:
    // The three thread controls are empty, so no loader thread is started or stopped here and the
    // done flag changes through setDone alone.
    void stopLoaderThread() override {}
    void suspendLoaderThread() override {}
    void resumeLoaderThread() override {}
    void setDone(bool done) { indexLoaded = done; }
};

// Begins a test with A current, B added but not shown, the loader done and the log empty. A test
// then adds a blueprint, starts the transition and steps it with frame. The tests hold the
// transition in a SmartPtr because the manager lets go of it when it ends, and its state is still
// read after that.
class TransitionTest : public scenestest::ManagerFixture {
protected:
    TransitionTest()
    {
        ResourceManager::instance = loader.get();
        loader->setDone(true);
        a = addLogScene("A");
        b = addLogScene("B");
        manager->activateScene("A");
        // activateScene only asks for the switch; the manager's next update carries it out.
        // Without this frame A would still be pending when a test asks for B.
        frame();
        log.clear();
    }
    // The body runs before the members are destroyed, so the global instance is cleared while the
    // loader still exists.
    ~TransitionTest() override { ResourceManager::instance = nullptr; }

    // The "scenes" blueprint "TRANSITION" of the class with the keys.
    PropertyNode* blueprint(const std::string& type, std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        PropertyNode* node = data.scene("TRANSITION", type);
        for (const auto& [key, value] : keys)
            Blueprints::set(node, key, value);
        return node;
    }
    // setTransition with that blueprint, then the switch to B.
    template <class T>
    T* startTransition()
    {
        // The transition is built from the blueprint here, so the blueprint and its components
        // must have been added before this call.
        manager->setTransition("TRANSITION");
        EXPECT_NE(manager->transition, nullptr);
        manager->activateScene("B");
        // The cast is unchecked: T has to be the class that the blueprint's type string names.
        return static_cast<T*>(manager->transition.get());
    }
    template <class T>
    T* startTransition(const std::string& type, std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        blueprint(type, keys);
        return startTransition<T>();
    }
    // The same for a fade-black transition with a "LOADING_LABEL" component.
    SceneTransitionFadeBlack* fadeBlackWithLabel(std::initializer_list<std::pair<const char*, const char*>> keys,
                                                 const char* text)
    {
        PropertyNode* node = blueprint("FadeBlackTransition", keys);
        auto* components = new PropertyVector("components");
        auto* label = new PropertyNode("", "Label");
        Blueprints::set(label, "name", "LOADING_LABEL");
        Blueprints::set(label, "text", text);
        components->add(label);
        // The vector has to hang on the blueprint before startTransition, which builds the
        // transition and with it the label.
        node->add(components);
        return startTransition<SceneTransitionFadeBlack>();
    }

    Blueprints data;
    SmartPtr<FakeLoader> loader{new FakeLoader()};
    kv::host::ManualClock clock;
    // Declared after the clock it points to, so it is destroyed first and the time source never
    // refers to a dead clock.
    kv::host::ScopedTimeSource useClock{&clock};
    LogScene* a = nullptr;
    LogScene* b = nullptr;
};

TEST_F(TransitionTest, AlphaWaitsForTheLoaderThenFadesThePictureOfTheOldSceneOut)
{
    loader->setDone(false);
    SmartPtr<SceneTransitionAlpha> t(startTransition<SceneTransitionAlpha>("AlphaTransition", {{"time", "300"}}));
    EXPECT_EQ(t->time, 300);
    EXPECT_TRUE(t->wait);
    // These 500 ms are longer than the 300 ms fade, yet nothing moves: the fade time does not run
    // while the loader is unfinished. A stays visible and Active although the transition is
    // already the current scene.
    for (int i = 0; i < 5; ++i)
        frame(100);
    EXPECT_EQ(manager->currentScene, t.get());
    EXPECT_EQ(t->snapshot, nullptr);
    EXPECT_TRUE(a->visible);
    EXPECT_EQ(a->sceneState, Scene::Active);

    loader->setDone(true);
    // One update takes the picture, swaps the scenes and already spends its 100 ms on the fade:
    // 255 * (1 - 100/300) = 170. The next 100 ms bring it to 85.
    frame(100);
    ASSERT_NE(t->snapshot, nullptr);
    EXPECT_EQ(t->snapshot->parent, t.get());
    EXPECT_EQ(t->snapshot->nextSibling, nullptr); // above the transition's components
    EXPECT_FALSE(a->visible);
    EXPECT_EQ(a->sceneState, Scene::Inactive);
    EXPECT_TRUE(b->visible);
    EXPECT_EQ(b->sceneState, Scene::Inactive); // shown, not yet current
    EXPECT_NEAR(t->snapshot->alpha, 170, 1);

    frame(100);
    EXPECT_NEAR(t->snapshot->alpha, 85, 1);
    frame(100); // the fade ends and hands B to the manager
    // The end of the fade sets nextScene; B becomes current and Active one update later, which is
    // why another frame follows.
    EXPECT_EQ(manager->nextScene, b);
    frame(100);
    EXPECT_EQ(manager->currentScene, b);
    EXPECT_EQ(b->sceneState, Scene::Active);
    EXPECT_EQ(manager->transition, nullptr);
    EXPECT_EQ(t->parent, nullptr);
}

TEST_F(TransitionTest, AlphaKeys)
{
    // Of these values just "false" and the empty string turn waiting off. "0" and "no" leave it
    // on, so the key is not read as a general boolean.
    const struct {
        const char* wait;
        bool expected;
    } cases[] = {{"false", false}, {"", false}, {"0", true}, {"true", true}, {"no", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.wait);
        SmartPtr<PropertyNode> node(new PropertyNode("T", "AlphaTransition"));
        Blueprints::set(node, "wait", k.wait);
        // Numbers may be written in hexadecimal: 0x10 is read as 16.
        Blueprints::set(node, "time", "0x10");
        SceneTransitionAlpha t(node);
        EXPECT_EQ(t.wait, k.expected);
        EXPECT_EQ(t.time, 16);
    }
    // Without a blueprint the defaults hold: 1000 ms, and waiting for the loader.
    SceneTransitionAlpha plain(nullptr);
    EXPECT_EQ(plain.time, 1000);
    EXPECT_TRUE(plain.wait);
}

TEST_F(TransitionTest, AlphaWithoutWaitingAndWithoutTime)
{
    // The loader stays unfinished to the end, so the switch can go on only because wait is
    // "false".
    loader->setDone(false);
    SmartPtr<SceneTransitionAlpha> t(
        startTransition<SceneTransitionAlpha>("AlphaTransition", {{"wait", "false"}, {"time", "0"}}));
    frame(16); // switch, snapshot, swap and the whole fade in one frame
    EXPECT_NE(t->snapshot, nullptr);
    EXPECT_FALSE(a->visible);
    EXPECT_EQ(manager->nextScene, b);
    frame(16);
    EXPECT_EQ(manager->currentScene, b);
}

// The incoming scene may discard the one it replaces as soon as it is shown (the
// loading screen goes once the menu is up); the transition still ends cleanly.
TEST_F(TransitionTest, AnOutgoingSceneDiscardedMidwayIsNotTouchedAfterItIsFreed)
{
    SmartPtr<SceneTransitionAlpha> t(
        startTransition<SceneTransitionAlpha>("AlphaTransition", {{"wait", "false"}, {"time", "200"}}));
    frame(16); // swapped: A hidden, B shown
    ASSERT_FALSE(a->visible);
    a->setObsolete(true);
    // The fixture's pointer does not keep A alive, and the purge in a coming frame may free the
    // scene, so it is cleared first.
    a = nullptr;
    // Forty frames of 16 ms make 640 ms, well past the 200 ms fade. The bound ends the loop if B
    // never becomes current.
    for (int i = 0; i < 40 && manager->currentScene.get() != b; ++i)
        frame(16);
    EXPECT_EQ(manager->currentScene, b);
    EXPECT_EQ(manager->getScene("A"), nullptr);
}

TEST_F(TransitionTest, FadeBlackWithLoadingDoneFadesBackInItsFirstHoldingUpdate)
{
    SmartPtr<SceneTransitionFadeBlack> t(
        startTransition<SceneTransitionFadeBlack>("FadeBlackTransition", {{"color", "#102030"}}));
    EXPECT_EQ(t->colour, 0x102030u);
    EXPECT_TRUE(t->solidFill);
    EXPECT_EQ(t->alpha, 0);
    EXPECT_EQ(t->label, nullptr);

    // No time is given, and the colour fills over ten frames of 100 ms, so the default is 1000 ms.
    // The alpha is about 25 after the first frame and 127 after the fifth; A stays visible
    // underneath throughout.
    for (int i = 0; i < 10; ++i) {
        frame(100);
        EXPECT_TRUE(a->visible) << i;
        EXPECT_NEAR(t->alpha, 255 * (i + 1) / 10, 1) << i;
    }
    EXPECT_EQ(t->phase, SceneTransitionFadeBlack::Holding);
    // With loading done, this update swaps the scenes and starts the fade back at once, spending
    // its own 100 ms: 255 - 25 = 230. Nine more frames reach 0.
    frame(100);
    EXPECT_EQ(t->phase, SceneTransitionFadeBlack::FadingOut);
    EXPECT_FALSE(a->visible);
    EXPECT_TRUE(b->visible);
    EXPECT_NEAR(t->alpha, 255 - 255 / 10, 1);
    for (int i = 0; i < 9; ++i)
        frame(100);
    EXPECT_EQ(t->alpha, 0);
    EXPECT_EQ(manager->nextScene, b);
    frame(100);
    EXPECT_EQ(manager->currentScene, b);
    EXPECT_TRUE(clock.sleeps.empty()); // it never waited for the loader
}

// A scene that shows nothing but one colour over the whole screen.
class ColourScene : public LogScene {
public:
    ColourScene(uint32_t rgb, scenestest::Log* log) : LogScene("C", log), shown(rgb) {}
    // The transition can ask this of the outgoing scene; a match with its own colour makes the
    // fade in needless.
    bool showsOnlyColour(uint32_t rgb) const override { return rgb == shown; }
    uint32_t shown;
};

TEST_F(TransitionTest, FadeBlackFromAScreenOfItsOwnColourStartsAtTheFadeBack)
{
    struct Case {
        uint32_t shown;
        const char* colour;
        int framesToSwap; // frames of 100 ms until the incoming scene shows
    };
    // On a matching colour the first frame already swaps. Otherwise ten frames of 100 ms fill the
    // 1000 ms fade in and the eleventh, the first holding update, swaps.
    const Case cases[] = {{0x000000, "#000000", 1}, {0x102030, "#102030", 1}, {0x000000, "#102030", 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        auto* covered = new ColourScene(c.shown, &log);
        manager->addScene("C", covered);
        manager->activateScene("C");
        // Making C current also hides B again after the previous round, so the count below starts
        // with B invisible.
        frame();
        blueprint("FadeBlackTransition", {{"color", c.colour}, {"time", "1000"}, {"wait", "false"}});
        SmartPtr<SceneTransitionFadeBlack> t(startTransition<SceneTransitionFadeBlack>());
        int frames = 0;
        while (!b->visible && frames < 20) {
            frame(100);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesToSwap);
        EXPECT_EQ(t->phase, SceneTransitionFadeBlack::FadingOut);
        EXPECT_FALSE(covered->visible);
        // The swap frame has used 100 of the 1000 ms. Nine frames finish the fade back and a tenth
        // makes B current, which leaves two to spare.
        for (int i = 0; i < 12; ++i)
            frame(100);
        EXPECT_EQ(manager->currentScene, b) << "the fade back takes its whole time either way";
        manager->eraseScene("C");
    }
}

TEST_F(TransitionTest, FadeBlackShowsItsLoadingLabelWithCyclingDotsWhileLoadingTakesLong)
{
    SmartPtr<SceneTransitionFadeBlack> t(
        fadeBlackWithLabel({{"time", "500"}, {"showdelay", "1000"}, {"showtime", "600"}}, "Loading"));
    loader->setDone(false);

    frame(100); // the switch: the label moves on top of the colour, transparent
    ASSERT_NE(t->label, nullptr);
    EXPECT_EQ(t->label->parent, t.get());
    EXPECT_EQ(t->label->alpha, 0);
    EXPECT_EQ(t->labelText, "Loading");
    for (int i = 1; i < 5; ++i)
        frame(100);
    ASSERT_EQ(t->phase, SceneTransitionFadeBlack::Holding);

    // Holding: the label is due once 1000 ms have passed.
    for (int i = 0; i < 10; ++i)
        frame(100);
    EXPECT_EQ(t->showDelay, 0);
    EXPECT_TRUE(t->label->modifierQueue.empty());
    frame(100);
    EXPECT_FALSE(t->label->modifierQueue.empty()); // its fade in
    EXPECT_EQ(t->label->getText(), "Loading");

    // A dot count lasts three frames of 100 ms. The frame above was the first without dots, so two
    // more follow here, then one, two and three dots for 300 ms each, and the cycle begins again.
    const char* dots[] = {"", "", ".", ".", ".", "..", "..", "..", "...", "...", "...", "", ""};
    for (const char* expected : dots) {
        frame(100);
        EXPECT_EQ(t->label->getText(), std::string("Loading") + expected);
    }
    EXPECT_EQ(t->phase, SceneTransitionFadeBlack::Holding);
    EXPECT_FALSE(clock.sleeps.empty());
    EXPECT_EQ(clock.sleeps.front(), 10u);

    // The label has been up far longer than its 600 ms showtime by now, so the finished loader
    // ends the holding in the very next update.
    loader->setDone(true);
    frame(100);
    EXPECT_EQ(t->phase, SceneTransitionFadeBlack::FadingOut);
    EXPECT_TRUE(b->visible);
    for (int i = 0; i < 5; ++i)
        frame(100);
    EXPECT_EQ(t->label->alpha, 0);
    frame(100);
    EXPECT_EQ(manager->currentScene, b);
}

TEST_F(TransitionTest, FadeBlackHoldsTheLabelUpForItsMinimumTime)
{
    SmartPtr<SceneTransitionFadeBlack> t(
        fadeBlackWithLabel({{"time", "100"}, {"showdelay", "0"}, {"showtime", "500"}}, ""));
    loader->setDone(false);
    frame(100); // fades in within the frame
    ASSERT_EQ(t->phase, SceneTransitionFadeBlack::Holding);
    frame(100); // the label comes up
    loader->setDone(true);
    int holding = 0;
    // The frame that brought the label up does not count towards its showtime: five further frames
    // of 100 ms use up the 500 ms, and the fifth leaves Holding. The limit of 20 stops a phase
    // that never ends.
    while (t->phase == SceneTransitionFadeBlack::Holding && holding < 20) {
        frame(100);
        ++holding;
    }
    EXPECT_EQ(holding, 5); // 500 ms of label, loading long done
}

} // namespace
