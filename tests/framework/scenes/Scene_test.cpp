// A scene on its own: construction, show, resume and hide, the dialog cache and
// the start-up re-layout of its labels.
#include <gtest/gtest.h>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyVector.h"
#include "framework/gui/Label.h"
#include "framework/scene/Modifier.h"
#include "framework/scene/Sprite.h"
#include "tests/framework/scenes/ScenesTestSupport.h"

namespace {

using namespace QZ2;
using scenestest::Blueprints;

// Builds a scene through the object factory, as a blueprint would. The cast is unchecked, so the
// node's type has to name a scene class.
SmartPtr<Scene> sceneFrom(PropertyNode* node)
{
    return SmartPtr<Scene>(static_cast<Scene*>(ObjectFactory::get().createObject(node)));
}

TEST(Scene, ANewSceneIsHiddenSuspendedPausedAndDeaf)
{
    SmartPtr<PropertyNode> node(new PropertyNode("SCENE_MENU", "Scene"));
    SmartPtr<Scene> scene = sceneFrom(node);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->isKindOf(types::Dialog));
    EXPECT_EQ(scene->name, "SCENE_MENU");
    EXPECT_EQ(scene->container->name, "SCENE_MENU");
    EXPECT_FALSE(scene->container->removeWhenEmpty);
    // These flags match what hide leaves behind, except that the state is NotBuilt: the components
    // do not exist before the first show.
    EXPECT_FALSE(scene->visible);
    EXPECT_TRUE(scene->suspended);
    EXPECT_TRUE(scene->container->paused);
    EXPECT_FALSE(scene->enabled);
    EXPECT_FALSE(scene->exclusive);
    EXPECT_EQ(scene->sceneState, Scene::NotBuilt);
    EXPECT_FALSE(scene->handleQuitRequest());

    SmartPtr<Scene> unnamed(new Scene(nullptr));
    // Without a blueprint to take a name from, the modifier container is called "Scene".
    EXPECT_EQ(unnamed->container->name, "Scene");
}

TEST(Scene, TheFirstShowBuildsTheComponentsOnceAndInputWaitsForResume)
{
    SmartPtr<PropertyNode> node(new PropertyNode("SCENE_A", "Scene"));
    auto* components = new PropertyVector("scenecomponents");
    auto* sprite = new PropertyNode("", "Sprite");
    sprite->add(new PropertyValue("name", "LOGO", true));
    components->add(sprite);
    node->add(components);
    SmartPtr<Scene> scene = sceneFrom(node);

    // The first show builds the components and moves the state from NotBuilt to Inactive. Input
    // stays off until resume, so a scene can be visible while a transition still runs.
    EXPECT_TRUE(scene->show());
    EXPECT_EQ(scene->sceneState, Scene::Inactive);
    ASSERT_NE(scene->findComponent("LOGO"), nullptr);
    EXPECT_FALSE(scene->enabled);
    // A second show must not build again, or the container would hold two LOGO sprites. The loop
    // below counts them by adding each comparison as 0 or 1.
    scene->show();
    int logos = 0;
    for (GameNode* c = scene->componentContainer->firstChild; c; c = c->nextSibling)
        logos += c->name == "LOGO";
    EXPECT_EQ(logos, 1);

    scene->resume();
    EXPECT_TRUE(scene->visible);
    EXPECT_FALSE(scene->suspended);
    EXPECT_FALSE(scene->container->paused);
    EXPECT_TRUE(scene->enabled);
    EXPECT_TRUE(scene->recurseChildren);

    // No manager runs here, so the test sets Active by hand to see that hide takes the state back
    // to Inactive.
    scene->sceneState = Scene::Active;
    scene->hide();
    EXPECT_FALSE(scene->visible);
    EXPECT_TRUE(scene->suspended);
    EXPECT_TRUE(scene->container->paused);
    EXPECT_FALSE(scene->enabled);
    EXPECT_FALSE(scene->recurseChildren);
    EXPECT_EQ(scene->sceneState, Scene::Inactive);
}

TEST(Scene, LabelsAreLaidOutAgainOnceShortlyAfterTheFirstResume)
{
    SmartPtr<Scene> scene(new Scene(nullptr));
    auto* label = new Label(nullptr, 0, 0, 50, 10, 0);
    scene->addComponent(label, false);
    auto* gone = new Label(nullptr, 0, 0, 50, 10, 0);
    scene->addComponent(gone, false);
    // An obsolete label is still among the components when the re-layout comes, and has to be
    // passed over.
    gone->setObsolete(true);
    // Both flags are cleared by hand so that a true seen later can come only from the re-layout.
    label->changed = false;
    gone->changed = false;

    // Nothing happens after 60 ms, and at 110 ms in total the re-layout has run, so the countdown
    // ends somewhere between the two.
    scene->update(60);
    EXPECT_FALSE(label->changed);
    scene->update(50);
    EXPECT_TRUE(label->changed);
    EXPECT_FALSE(gone->changed);
    EXPECT_FALSE(scene->startupPending);

    label->changed = false;
    const int countdown = scene->startupCountdown;
    scene->update(1000);
    EXPECT_FALSE(label->changed);
    EXPECT_EQ(scene->startupCountdown, countdown); // stops counting once it fired
}

TEST(Scene, ReleasingTheSceneRemovesItsModifiers)
{
    SmartPtr<AnimTree> anim(new AnimTree());
    auto* scene = new Scene(nullptr);
    // The raw pointer needs a reference of its own, which the release below gives up again.
    scene->addRef();
    Modifier::addChild(scene->container, anim);
    auto* child = new ModifierContainer(false, "child");
    Modifier::addChild(child, scene->container);
    // This reference keeps the container alive beyond the scene, so its removed flag can still be
    // read after the release. The child hangs below it and is flagged along with it.
    SmartPtr<ModifierContainer> container = scene->container;
    scene->release();
    EXPECT_TRUE(container->removed);
    EXPECT_TRUE(child->removed);
}

// Has one blueprint that builds a dialog and one, DLG_PLAIN, whose class is a Sprite and so no
// dialog. The blueprints are declared before the scene and therefore outlive it.
class DialogCache : public ::testing::Test {
protected:
    DialogCache()
    {
        data.dialog("DLG_YESNO");
        data.dialog("DLG_PLAIN", "Sprite");
        scene->resume();
    }

    Blueprints data;
    SmartPtr<Scene> scene{new Scene(nullptr)};
};

TEST_F(DialogCache, GetMakesOncePerKeyAndDoesNotShow)
{
    Dialog* first = scene->getDialog("DLG_YESNO");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "DLG_YESNO");
    // A missing or empty key falls back to the blueprint's id, so all three calls find the same
    // cache entry.
    EXPECT_EQ(scene->getDialog("DLG_YESNO", "DLG_YESNO"), first);
    EXPECT_EQ(scene->getDialog("DLG_YESNO", ""), first);
    // The key, not the blueprint, decides identity: another key makes a second dialog from the
    // same blueprint and gives it that name.
    Dialog* other = scene->getDialog("DLG_YESNO", "MSG_SAVE");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->name, "MSG_SAVE");
    EXPECT_FALSE(scene->isDialogShown("DLG_YESNO"));
    EXPECT_EQ(first->parent, nullptr);

    // No blueprint, or one that builds no dialog: nothing, and nothing cached.
    EXPECT_EQ(scene->getDialog("DLG_MISSING"), nullptr);
    EXPECT_EQ(scene->getDialog("DLG_PLAIN"), nullptr);
    // The two entries are DLG_YESNO and MSG_SAVE; the failed requests left none behind.
    EXPECT_EQ(scene->dialogCache.size(), 2u);
}

TEST_F(DialogCache, ShowPutsTheDialogOnTopAndFirstInTheList)
{
    Dialog* a = scene->getDialog("DLG_YESNO", "A");
    Dialog* b = scene->getDialog("DLG_YESNO", "B");
    scene->showDialog(a);
    scene->showDialog(b);
    EXPECT_EQ(scene->shownDialogs.count, 2);
    // The list runs from the newest to the oldest, while among the scene's children the newest
    // comes last, so B has no next sibling.
    EXPECT_EQ(scene->shownDialogs.items[0].get(), b);
    EXPECT_EQ(b->parent, scene.get());
    EXPECT_EQ(b->nextSibling, nullptr);
    EXPECT_TRUE(b->recurseChildren); // the dialog's show gave its components input
    EXPECT_TRUE(scene->isDialogShown("A"));

    // Getting a shown dialog hides it; showing it again brings it back on top.
    EXPECT_EQ(scene->getDialog("DLG_YESNO", "A"), a);
    EXPECT_FALSE(scene->isDialogShown("A"));
    // Hiding marks the dialog obsolete and showing clears the mark. The cache still holds the
    // dialog, so the same object can come back.
    EXPECT_TRUE(a->obsolete);
    EXPECT_FALSE(a->recurseChildren);
    scene->showDialog(a);
    EXPECT_FALSE(a->obsolete);
    EXPECT_EQ(scene->shownDialogs.items[0].get(), a);
    EXPECT_EQ(b->nextSibling, a);
}

TEST_F(DialogCache, ShowingAShownDialogAgainKeepsOneEntrySoOneHideTakesItDown)
{
    Dialog* a = scene->getDialog("DLG_YESNO", "A");
    Dialog* b = scene->getDialog("DLG_YESNO", "B");
    scene->showDialog(a);
    scene->showDialog(b);
    scene->showDialog(a); // asked twice, as a second click on an opener would
    // The old entry for A is removed before the new one goes in front. With two entries, a single
    // hide would leave A listed as shown.
    EXPECT_EQ(scene->shownDialogs.count, 2);
    EXPECT_EQ(scene->shownDialogs.items[0].get(), a);
    EXPECT_EQ(b->nextSibling, a); // on top again

    scene->hideDialog(a);
    EXPECT_FALSE(scene->isDialogShown("A"));
    EXPECT_EQ(scene->shownDialogs.count, 1);
    EXPECT_TRUE(scene->isDialogShown("B"));
}

TEST_F(DialogCache, HidingOrClosingADialogThatIsNotShownLeavesTheOthers)
{
    Dialog* shown = scene->getDialog("DLG_YESNO", "SHOWN");
    Dialog* idle = scene->getDialog("DLG_YESNO", "IDLE");
    scene->showDialog(shown);

    // A dialog that is not in the list must not cost another one its entry.
    scene->hideDialog(idle);
    EXPECT_EQ(scene->shownDialogs.count, 1);
    EXPECT_TRUE(scene->isDialogShown("SHOWN"));

    // Closing a cached dialog that is not shown just drops it from the cache; an unknown key
    // changes nothing.
    scene->closeDialog("IDLE");
    scene->closeDialog("NEVER_CACHED");
    EXPECT_EQ(scene->shownDialogs.count, 1);
    EXPECT_TRUE(scene->isDialogShown("SHOWN"));
    EXPECT_EQ(scene->dialogCache.count("IDLE"), 0u);
}

TEST_F(DialogCache, CloseHidesAndForgetsSoTheNextGetBuildsAFreshDialog)
{
    // Held here so that the closed dialog stays alive. That lets its flag be read, and it keeps
    // the fresh dialog from landing at the same address, which would spoil the comparison below.
    SmartPtr<Dialog> first(scene->getDialog("DLG_YESNO"));
    scene->showDialog(first);
    scene->closeDialog("DLG_YESNO");
    EXPECT_FALSE(scene->isDialogShown("DLG_YESNO"));
    EXPECT_TRUE(first->obsolete);
    EXPECT_EQ(scene->shownDialogs.count, 0);
    Dialog* fresh = scene->getDialog("DLG_YESNO");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, first.get());
}

} // namespace
