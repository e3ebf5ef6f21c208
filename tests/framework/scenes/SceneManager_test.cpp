// Scene switching at frame boundaries, directly and through a transition.
#include <gtest/gtest.h>

#include "framework/gui/Dialog.h"
#include "tests/framework/scenes/ScenesTestSupport.h"

namespace {

using namespace QZ2;
using scenestest::Log;
using scenestest::LogScene;
using scenestest::LogTransition;

class SceneManagerTest : public scenestest::ManagerFixture {
protected:
    // A logging transition linked for the next switch, as setTransition links one.
    SmartPtr<LogTransition> pendingTransition()
    {
        SmartPtr<LogTransition> t(new LogTransition("T", &log));
        manager->transition = t.get();
        GameNode::addChild(t, manager->scenesNode);
        Modifier::addChild(t->container, manager->container);
        return t;
    }
};

TEST_F(SceneManagerTest, BuildsItsNodeAndContainerUnderTheTrees)
{
    EXPECT_EQ(manager->scenesNode->name, "ScenesNode");
    EXPECT_EQ(manager->scenesNode->parent, root.get());
    EXPECT_EQ(manager->container->name, "Scene Manager");
    EXPECT_FALSE(manager->container->removeWhenEmpty);
    EXPECT_EQ(manager->container->parent, anim.get());

    LogScene* a = addLogScene("A");
    EXPECT_EQ(manager->getScene("A"), a);
    EXPECT_EQ(manager->getScene("B"), nullptr);
    EXPECT_EQ(a->parent, manager->scenesNode.get());
    EXPECT_EQ(a->container->parent, manager->container.get());
}

TEST_F(SceneManagerTest, SwitchesAtTheNextFrameShowingResumingAndHidingInOrder)
{
    LogScene* a = addLogScene("A");
    LogScene* b = addLogScene("B");
    auto* button = new scenestest::ListenerNode("buttonA", &log);
    GameNode::addChild(button, a);

    manager->activateScene("A");
    EXPECT_EQ(manager->currentScene, nullptr);
    EXPECT_TRUE(log.empty());
    frame();
    EXPECT_EQ(log, (Log{"A:show", "A:build", "A:resume"}));
    EXPECT_EQ(manager->currentScene, a);
    EXPECT_EQ(a->sceneState, Scene::Active);
    EXPECT_TRUE(a->visible);
    EXPECT_FALSE(a->suspended);
    EXPECT_FALSE(a->container->paused);
    EXPECT_TRUE(a->enabled);

    log.clear();
    manager->activateScene("B");
    frame();
    EXPECT_EQ(log, (Log{"B:show", "B:build", "B:resume", "buttonA:reset", "A:hide"}));
    EXPECT_EQ(manager->currentScene, b);
    EXPECT_EQ(manager->previousScene, nullptr);
    EXPECT_EQ(a->sceneState, Scene::Inactive);
    EXPECT_FALSE(a->visible);
    EXPECT_TRUE(a->suspended);
    EXPECT_TRUE(a->container->paused);
    EXPECT_FALSE(a->enabled);
    EXPECT_EQ(manager->getScene("A"), a); // left scenes stay registered

    log.clear();
    manager->activateScene("A"); // built once: shown again without a build
    frame();
    EXPECT_EQ(log, (Log{"A:show", "A:resume", "B:hide"}));
}

TEST_F(SceneManagerTest, TheLastRequestOfAFrameWinsAndAnUnknownNameClearsIt)
{
    addLogScene("A");
    LogScene* b = addLogScene("B");
    manager->activateScene("A");
    manager->activateScene("B");
    frame();
    EXPECT_EQ(manager->currentScene, b);
    EXPECT_EQ(log, (Log{"B:show", "B:build", "B:resume"}));

    manager->activateScene("A");
    manager->activateScene("nowhere");
    EXPECT_EQ(manager->nextScene, nullptr);
    log.clear();
    frame();
    EXPECT_EQ(manager->currentScene, b);
    EXPECT_TRUE(log.empty());
}

TEST_F(SceneManagerTest, AskingForTheCurrentSceneChangesNothing)
{
    LogScene* a = addLogScene("A");
    LogScene* b = addLogScene("B");
    manager->activateScene("A");
    frame();
    log.clear();
    manager->activateScene("A");
    frame();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a->sceneState, Scene::Active);
    EXPECT_TRUE(a->visible);

    manager->activateScene("B"); // and the manager still switches afterwards
    frame();
    EXPECT_EQ(manager->currentScene, b);
}

TEST_F(SceneManagerTest, DiscardedScenesLeaveTheMapOnceTheyAreNotActive)
{
    int destroyed = 0;
    struct Counted : Scene {
        explicit Counted(int* count) : Scene(nullptr), m_count(count) {}
        ~Counted() override { ++*m_count; }
        int* m_count;
    };
    LogScene* a = addLogScene("A");
    manager->addScene("old", new Counted(&destroyed));
    manager->activateScene("A");
    frame();

    // Marked obsolete before the manager runs (during input): erased in its next update.
    manager->getScene("old")->setObsolete(true);
    manager->update(16);
    EXPECT_EQ(manager->getScene("old"), nullptr);
    frame(); // the purge drops it from the display tree
    EXPECT_EQ(destroyed, 1);

    // Marked during the tick: the purge unlinks it first and clears the mark.
    manager->addScene("late", new Counted(&destroyed));
    manager->getScene("late")->setObsolete(true);
    GameNode::purgeObsolete(root);
    frame();
    EXPECT_EQ(manager->getScene("late"), nullptr);
    EXPECT_EQ(destroyed, 2);

    // The current scene stays registered while it is active.
    a->setObsolete(true);
    manager->update(16);
    EXPECT_EQ(manager->getScene("A"), a);

    // eraseScene drops the map's reference at once; the purge then frees it (while
    // the counter it writes to is still there).
    manager->addScene("gone", new Counted(&destroyed));
    manager->getScene("gone")->setObsolete(true);
    manager->eraseScene("gone");
    EXPECT_EQ(manager->getScene("gone"), nullptr);
    frame();
    EXPECT_EQ(destroyed, 3);
}

TEST_F(SceneManagerTest, ASceneStoredAgainUnderANameReplacesTheMapEntryOnly)
{
    LogScene* first = addLogScene("A");
    LogScene* second = addLogScene("A");
    EXPECT_EQ(manager->getScene("A"), second);
    EXPECT_EQ(first->parent, manager->scenesNode.get());
    EXPECT_EQ(manager->scenes.size(), 1u);
}

TEST_F(SceneManagerTest, SwitchThroughATransition)
{
    LogScene* a = addLogScene("A");
    LogScene* b = addLogScene("B");
    manager->activateScene("A");
    frame();
    log.clear();

    SmartPtr<LogTransition> t = pendingTransition();
    manager->activateScene("B");
    frame();
    // Frame 1: the transition is current; A stays on screen with its input off.
    EXPECT_EQ(log, (Log{"T:show", "T:build", "T:resume"}));
    EXPECT_EQ(manager->currentScene, t.get());
    EXPECT_EQ(t->outgoing, a);
    EXPECT_EQ(t->incoming, b);
    EXPECT_TRUE(a->visible);
    EXPECT_FALSE(a->enabled);

    log.clear();
    t->swapScenes();
    EXPECT_EQ(log, (Log{"A:hide", "B:show", "B:build"}));
    t->finishTransition();
    EXPECT_EQ(manager->nextScene, b);

    log.clear();
    frame();
    // The transition ends: B is resumed without a second show, T hidden and dropped.
    EXPECT_EQ(log, (Log{"B:resume", "T:hide"}));
    EXPECT_EQ(manager->currentScene, b);
    EXPECT_EQ(manager->transition, nullptr);
    EXPECT_TRUE(t->container->removed);
    EXPECT_EQ(t->parent, nullptr); // purged from the display tree
    EXPECT_EQ(b->sceneState, Scene::Active);
    EXPECT_EQ(a->sceneState, Scene::Inactive);
}

TEST_F(SceneManagerTest, AskingForAnotherSceneDuringATransitionEndsItAtOnce)
{
    LogScene* a = addLogScene("A");
    addLogScene("B");
    LogScene* c = addLogScene("C");
    manager->activateScene("C"); // C built and left once
    frame();
    manager->activateScene("A");
    frame();

    SmartPtr<LogTransition> t = pendingTransition();
    manager->activateScene("B");
    frame();
    log.clear();

    manager->activateScene("C");
    frame();
    // A, which the transition never reached to hide, goes too.
    EXPECT_EQ(log, (Log{"A:hide", "C:resume", "T:hide"}));
    EXPECT_EQ(manager->currentScene, c);
    EXPECT_TRUE(t->container->removed);
    EXPECT_FALSE(a->visible);
}

// A switch asked for while a transition runs, after the transition swapped the
// scenes or not, with the running transition still pending, with no transition
// pending any more, or with another one set for the switch.
enum class Pending { Same, None, Another };

struct CutShortCase {
    const char* name;
    bool swapped;
    Pending pending;
};

class TransitionCutShort : public SceneManagerTest, public ::testing::WithParamInterface<CutShortCase> {};

TEST_P(TransitionCutShort, LeavesOnlyTheRequestedSceneOnScreen)
{
    const CutShortCase& c = GetParam();
    LogScene* a = addLogScene("A");
    LogScene* b = addLogScene("B");
    LogScene* next = addLogScene("C");
    manager->activateScene("A");
    frame();

    SmartPtr<LogTransition> first = pendingTransition();
    manager->activateScene("B");
    frame();
    ASSERT_EQ(manager->currentScene, first.get());
    if (c.swapped) {
        first->swapScenes();
        b->setVisible(true); // as the fading transitions show the incoming scene
    }

    SmartPtr<LogTransition> second;
    if (c.pending == Pending::None) {
        manager->transition = nullptr;
    } else if (c.pending == Pending::Another) {
        second = new LogTransition("T2", &log);
        manager->transition = second.get();
        GameNode::addChild(second, manager->scenesNode);
        Modifier::addChild(second->container, manager->container);
    }
    manager->activateScene("C");
    frame();

    // The running transition goes, its timers with it, so its end cannot ask
    // for its own incoming scene any more.
    EXPECT_TRUE(first->container->removed);
    EXPECT_EQ(first->parent, nullptr);
    if (c.pending == Pending::Another) {
        EXPECT_EQ(manager->currentScene, second.get());
        Scene* onScreen = c.swapped ? static_cast<Scene*>(b) : static_cast<Scene*>(a);
        EXPECT_EQ(second->outgoing, onScreen);
        EXPECT_EQ(second->incoming, next);
        EXPECT_TRUE(onScreen->visible);
        EXPECT_FALSE((c.swapped ? static_cast<Scene*>(a) : static_cast<Scene*>(b))->visible);
        second->swapScenes();
        second->finishTransition();
        frame();
    }
    EXPECT_EQ(manager->currentScene, next);
    EXPECT_EQ(next->sceneState, Scene::Active);
    EXPECT_TRUE(next->visible);
    EXPECT_FALSE(a->visible);
    EXPECT_FALSE(b->visible);
    EXPECT_NE(a->sceneState, Scene::Active);
}

INSTANTIATE_TEST_SUITE_P(Table, TransitionCutShort,
                         ::testing::Values(CutShortCase{"SamePending", false, Pending::Same},
                                           CutShortCase{"SamePendingAfterTheSwap", true, Pending::Same},
                                           CutShortCase{"NonePending", false, Pending::None},
                                           CutShortCase{"NonePendingAfterTheSwap", true, Pending::None},
                                           CutShortCase{"AnotherPending", false, Pending::Another},
                                           CutShortCase{"AnotherPendingAfterTheSwap", true, Pending::Another}),
                         [](const ::testing::TestParamInfo<CutShortCase>& info) { return std::string(info.param.name); });

TEST_F(SceneManagerTest, TransitionBlueprints)
{
    scenestest::Blueprints data;
    data.scene("TRANSITION_PLAIN", "SceneTransition");
    data.scene("NOT_A_TRANSITION", "Scene");
    addLogScene("A");
    LogScene* b = addLogScene("B");
    manager->activateScene("A");
    frame();

    manager->setTransition("TRANSITION_PLAIN");
    ASSERT_NE(manager->transition, nullptr);
    EXPECT_TRUE(manager->transition->isKindOf(types::SceneTransition));
    EXPECT_EQ(manager->transition->parent, manager->scenesNode.get());
    EXPECT_EQ(manager->transition->container->parent, manager->container.get());
    SmartPtr<Scene> replaced = manager->transition;

    // A blueprint of another class, or none, leaves the next switch direct.
    for (const char* name : {"NOT_A_TRANSITION", "MISSING"}) {
        SCOPED_TRACE(name);
        manager->setTransition(name);
        EXPECT_EQ(manager->transition, nullptr);
    }
    EXPECT_TRUE(replaced->obsolete); // the unused transition leaves the tree
    manager->activateScene("B");
    frame();
    EXPECT_EQ(manager->currentScene, b);
}

TEST_F(SceneManagerTest, TheFirstSceneComesInDirectlyEvenWithATransitionSet)
{
    SmartPtr<LogTransition> t(new LogTransition("T", &log));
    manager->transition = t.get();
    LogScene* a = addLogScene("A");
    manager->activateScene("A");
    frame();
    EXPECT_EQ(manager->currentScene, a);
    EXPECT_EQ(manager->transition, t.get()); // kept for the next switch
}

TEST_F(SceneManagerTest, ReleasingTheManagerTakesItsNodeAndModifiersOut)
{
    LogScene* a = addLogScene("A");
    SmartPtr<Scene> keep(a);
    manager->activateScene("A");
    frame();
    SmartPtr<GameNode> node = manager->scenesNode;
    SmartPtr<ModifierContainer> container = manager->container;
    SceneManager::instance = nullptr;
    manager = nullptr;
    EXPECT_TRUE(node->obsolete);
    EXPECT_TRUE(container->removed);
    EXPECT_TRUE(a->container->removed);
}

TEST_F(SceneManagerTest, TheCloseCallbackClosesTheCurrentScenesDialog)
{
    scenestest::Blueprints data;
    data.dialog("DLG_HELP");
    LogScene* a = addLogScene("A");
    manager->activateScene("A");
    frame();
    Dialog* help = a->getDialog("DLG_HELP");
    ASSERT_NE(help, nullptr);
    a->showDialog(help);
    ASSERT_TRUE(a->isDialogShown("DLG_HELP"));

    closeDialogCallback(help, nullptr);
    EXPECT_FALSE(a->isDialogShown("DLG_HELP"));
    EXPECT_EQ(a->dialogCache.count("DLG_HELP"), 0u);
    closeDialogCallback(nullptr, nullptr); // nothing to close
}

} // namespace

namespace {

// A scene registered after the transition was set (the next scene built late)
// is still covered by the transition: the fade is drawn above every scene, and
// the new scene does not cut in over the dark.
TEST_F(SceneManagerTest, ATransitionIsDrawnAboveASceneAddedAfterItWasSet)
{
    addLogScene("A");
    manager->activateScene("A");
    frame();
    SmartPtr<LogTransition> t = pendingTransition();
    addLogScene("LATE");
    manager->activateScene("LATE");
    frame();
    ASSERT_EQ(manager->currentScene, t.get());
    EXPECT_EQ(manager->scenesNode->lastChild, t.get());
}

} // namespace
