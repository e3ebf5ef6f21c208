// Input while a scene change fades through black, played through a real window's
// events: the scene that leaves hears nothing once the fade starts, and what the
// player does while the next scene fades in reaches that scene, not the void.
#include <gtest/gtest.h>

#include <string>

#include "framework/gui/Button.h"
#include "framework/platform/Message.h"
#include "framework/scene/InputHandler.h"
#include "framework/scenes/SceneTransitionFadeBlack.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/gui/WindowEvents.h"
#include "tests/framework/scene/SceneTestSupport.h"
#include "tests/framework/scenes/ScenesTestSupport.h"

namespace {

using namespace QZ2;
using scenestest::Blueprints;

// Logs "<name>:<what>" for the mouse moves and keys that reach it.
class Probe : public GameNode, public iInputListener {
public:
    Probe(const std::string& label, scenestest::Log* log) : GameNode(label), m_log(log) {}
    void* queryInterface(const TypeRecord* record) override
    {
        if (record == iInputListener::staticTypeRecord())
            return static_cast<iInputListener*>(this);
        return GameNode::queryInterface(record);
    }
    BaseObject* getObject() override { return this; }
    const TypeRecord* getTypeRecord() const override { return GameNode::getTypeRecord(); }
    bool onMouseMove(MouseMessageData*) override { return note("move"); }
    bool onKeyDown(KeyboardMessageData*) override { return note("key"); }

private:
    bool note(const char* what)
    {
        m_log->push_back(name + ":" + what);
        return false;
    }
    scenestest::Log* m_log;
};

// Scenes A and B on an 800 x 600 window, each with a 40 x 20 button at (100, 100)
// counting its clicks and a probe; A on screen, the game's usual fade set up.
class TransitionInput : public scenestest::ManagerFixture {
protected:
    void SetUp() override
    {
        if (!window.open())
            GTEST_SKIP() << "no window here";
        InputHandler::instance = handler.get();
        a = sceneWithButton("A", clicksA);
        b = sceneWithButton("B", clicksB);
        manager->activateScene("A");
        step();
        PropertyNode* fade = data.scene("TRANSITION_DEFAULT", "FadeBlackTransition");
        Blueprints::set(fade, "time", "500");
        Blueprints::set(fade, "wait", "true");
    }
    void TearDown() override { InputHandler::instance = nullptr; }

    Scene* sceneWithButton(const std::string& name, int& clicks)
    {
        Scene* scene = addLogScene(name);
        auto* button = new Button(guitest::parseNode(R"(<Button name="BUTTON" x="100" y="100"/>)").get());
        button->setImage(scenetest::imageOf(40, 20, 4).get());
        button->object = &clicks;
        button->function = [](void* count, void*) { ++*static_cast<int*>(count); };
        scene->addComponent(button, false);
        GameNode::addChild(new Probe(name, &heard), scene);
        return scene;
    }
    // Input first, then the scene manager and the trees, as the frame's tasks run.
    void step(int elapsedMs = 16)
    {
        window.pump();
        handler->update(elapsedMs);
        frame(elapsedMs);
    }
    SceneTransitionFadeBlack* changeToB()
    {
        manager->setTransition("TRANSITION_DEFAULT");
        manager->activateScene("B");
        auto* fade = static_cast<SceneTransitionFadeBlack*>(manager->transition.get());
        step();
        EXPECT_EQ(manager->currentScene, fade);
        return fade;
    }
    void click(int x, int y)
    {
        guitest::pushMouseButton(window.id, SDL_MOUSEBUTTONDOWN, x, y);
        guitest::pushMouseButton(window.id, SDL_MOUSEBUTTONUP, x, y);
    }
    void poke()
    {
        guitest::pushMouseMotion(window.id, 105, 105, false);
        guitest::pushKey(window.id, SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A);
        guitest::pushKey(window.id, SDL_KEYUP, SDLK_a, SDL_SCANCODE_A);
        click(110, 110);
    }

    guitest::PlayWindow window{"transition input"};
    SmartPtr<InputHandler> handler{new InputHandler(root.get())};
    Blueprints data;
    Scene* a = nullptr;
    Scene* b = nullptr;
    int clicksA = 0;
    int clicksB = 0;
    scenestest::Log heard; // what the probes took
};

// The player clicks again, moves and types while the screen darkens: the scene
// that is leaving takes none of it (no second press of its button, no hover, no key).
TEST_F(TransitionInput, TheSceneThatLeavesHearsNothingOnceTheFadeStarts)
{
    SceneTransitionFadeBlack* fade = changeToB();
    heard.clear();
    for (int phase : {SceneTransitionFadeBlack::FadingIn, SceneTransitionFadeBlack::Holding}) {
        SCOPED_TRACE(phase);
        while (fade->phase != phase)
            step();
        poke();
        step();
    }
    EXPECT_EQ(clicksA, 0);
    EXPECT_EQ(clicksB, 0);
    EXPECT_EQ(heard, scenestest::Log{}) << "neither scene hears the input of the dark part";
}

// The player clicks B's button while B fades in: the click is not lost, and B
// takes it once it is the live scene (its hover and keys too, in their order).
TEST_F(TransitionInput, WhatThePlayerDoesWhileTheNextSceneFadesInReachesIt)
{
    SceneTransitionFadeBlack* fade = changeToB();
    while (fade->phase != SceneTransitionFadeBlack::FadingOut)
        step();
    step(100);
    heard.clear();
    poke();
    step();
    EXPECT_EQ(clicksB, 0) << "not while B is still frozen behind the fade";
    for (int i = 0; i < 40 && manager->currentScene != b; ++i)
        step();
    ASSERT_EQ(manager->currentScene, b);
    step();
    EXPECT_EQ(clicksB, 1);
    EXPECT_EQ(clicksA, 0);
    EXPECT_EQ(heard, (scenestest::Log{"B:move", "B:key"}));
}

// Another scene asked for while B fades in: what was meant for B is dropped.
TEST_F(TransitionInput, InputMeantForASceneCutShortIsDropped)
{
    Scene* c = sceneWithButton("C", clicksA);
    SceneTransitionFadeBlack* fade = changeToB();
    while (fade->phase != SceneTransitionFadeBlack::FadingOut)
        step();
    heard.clear();
    poke();
    step();
    manager->activateScene("C");
    step();
    ASSERT_EQ(manager->currentScene, c);
    step();
    step();
    EXPECT_EQ(clicksA, 0) << "C's button at the same place takes no click meant for B";
    EXPECT_EQ(clicksB, 0);
    EXPECT_EQ(heard, scenestest::Log{});
}

} // namespace

namespace {

// The player presses on B while it fades in and switches to another program
// (whose release B never gets): B comes up with no button stuck pressed.
TEST_F(TransitionInput, APressKeptForTheNextSceneGoesWithTheFocus)
{
    SceneTransitionFadeBlack* fade = changeToB();
    while (fade->phase != SceneTransitionFadeBlack::FadingOut)
        step();
    guitest::pushMouseButton(window.id, SDL_MOUSEBUTTONDOWN, 110, 110);
    step();
    guitest::pushWindowEvent(window.id, SDL_WINDOWEVENT_FOCUS_LOST);
    step();
    for (int i = 0; i < 40 && manager->currentScene != b; ++i)
        step();
    ASSERT_EQ(manager->currentScene, b);
    step();
    auto* button = static_cast<Button*>(b->findComponent("BUTTON"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isPressed());
}

} // namespace
