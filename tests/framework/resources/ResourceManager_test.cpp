/*
 * Exercises a resource manager that loads named sections of resources on a background thread, on
 * demand for a caller, or both at once. The usual path through a test is to register sections,
 * call setIndexLoaded, queue or ask for something, and then check load counts and progress. A
 * resource with a gate in its load lets a test stop the loader at a known point, so the checks in
 * between do not depend on timing. The fixture gives its tests a new manager and destroys it
 * afterwards, while the command and shutdown tests handle the manager's lifetime themselves
 * because that is part of what they check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/DebugCapture.h"

#include <fstream>

namespace {

using QZ2::ResourceManager;
using QZ2::ResourceManagerWin32;
using QZ2::ResourceObject;
using QZ2::ResourceSection;

// A resource whose load can be held open, and that notices two loads at once.
class TestResource : public ResourceObject {
public:
    // With the default the load succeeds; with another code the load still completes, but carries
    // that error.
    explicit TestResource(int error = kErrorNone) : failWith(error) {}

    // Runs on whichever thread the manager loads from. The order matters: mark the load active,
    // announce it, wait at the gate, count it, and report it loaded last.
    void load() override
    {
        // fetch_add returns the value before the addition, so a lone load sees 0. A second thread
        // coming in while the first is held at the gate sees 1 and records the overlap for good.
        if (active.fetch_add(1) != 0)
            overlapped = true;
        {
            std::unique_lock lock(gateMutex);
            // Announced before the wait and under the gate's mutex, so waitUntilEntered can return
            // while this load is still held.
            entered = true;
            gateChanged.notify_all();
            gateChanged.wait(lock, [this] { return open; });
        }
        // Counted after the gate, so a held load does not show in the count yet.
        ++loads;
        // An error does not stop the load from being marked loaded below; a section with a failed
        // resource can therefore still complete.
        if (failWith != kErrorNone)
            setError(failWith);
        // Lowered before setLoaded, because a thread that sees the loaded state may unload and
        // load again at once, and a count still at 1 would then look like an overlap.
        active.fetch_sub(1);
        setLoaded();
    }
    QZ2::BaseObject* getData() override { return this; }
    // The answer comes from a plain bool, so tests change it after waitForSections, when the
    // loader is no longer working on the section.
    bool isHeldOutside() const override { return heldOutside; }
    // Does no packing and just counts the calls, so a test can tell which way of loading asked for
    // it.
    void packPicturesUntilDrawn() override { ++packs; }

    // Call this before the section is queued; a load that has already passed the gate is not
    // stopped. It leaves entered as it is.
    void hold()
    {
        std::lock_guard lock(gateMutex);
        open = false;
    }
    // The load and waitUntilEntered wait on the same condition variable with different conditions,
    // hence notify_all.
    void openGate()
    {
        std::lock_guard lock(gateMutex);
        open = true;
        gateChanged.notify_all();
    }
    // Returns once a load has reached the gate. The flag is never cleared, so this tells something
    // about the first load and not about later ones.
    void waitUntilEntered()
    {
        std::unique_lock lock(gateMutex);
        gateChanged.wait(lock, [this] { return entered; });
    }

    int failWith;
    bool heldOutside = false;
    // These are atomic because loads change them on the loader's thread while the test reads them
    // from its own.
    std::atomic<int> loads{0};
    std::atomic<int> packs{0};
    std::atomic<int> active{0};
    std::atomic<bool> overlapped{false};
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    // Both flags are guarded by gateMutex. The gate starts open, so a resource that nobody holds
    // loads without waiting.
    bool open = true;
    bool entered = false;
};

// Declared resources of the kind "TestKind" remember their "file".
QZ2::BaseObject* createTestResource(QZ2::AbstractProperty* property)
{
    auto* resource = new TestResource();
    resource->fileName = property->nodeOrEmpty()->getString("file");
    return resource;
}
// Registered during static initialization, so the kind is known before a test parses its first
// declaration.
const QZ2::CreatorRegistration testKind("TestKind", &createTestResource);

// The constructor takes the id first and the type second, the reverse of this function's
// parameters. The node is returned raw, for the caller to add to a parent.
QZ2::PropertyNode* resourceNode(const char* type, const char* id, const char* file)
{
    auto* node = new QZ2::PropertyNode(id, type);
    node->add(new QZ2::PropertyValue("file", "", file));
    return node;
}

class ResourceManagerTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        manager = ResourceManagerWin32::createInstance();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override { ResourceManagerWin32::destroyInstance(); }

    // A registered section of `count` test resources named r0, r1, ...
    ResourceSection* addSection(const std::string& name, int count, bool autoLoad = false)
    {
        auto* section = new ResourceSection(name, autoLoad);
        for (int i = 0; i < count; ++i)
            section->addResource("r" + std::to_string(i), new TestResource());
        // Registered after it is filled, since registering an automatic section starts it and the
        // loader should find all of its resources there.
        manager->registerSection(section);
        return section;
    }
    // Looks the resource up with findResource, which does not load it, unlike the manager's
    // getResource. The section must be registered, as the result of getSection is not checked for
    // null.
    TestResource* resource(const std::string& section, int i)
    {
        return static_cast<TestResource*>(manager->getSection(section)->findResource("r" + std::to_string(i)));
    }

    ResourceManagerWin32* manager = nullptr;
};

// Weights count resources, and a section that is already waiting can be queued again without being
// counted or loaded twice.
TEST_F(ResourceManagerTest, QueuedSectionsLoadInTheBackground)
{
    addSection("level", 3);
    addSection("menu", 2);
    manager->setIndexLoaded();
    resource("level", 2)->hold(); // the section cannot finish before it is queued again
    EXPECT_TRUE(manager->queueSection("level"));
    EXPECT_TRUE(manager->queueSection("level")); // once
    EXPECT_TRUE(manager->queueSection("menu"));
    // 3 from "level" and 2 from "menu"; the second request for "level" added nothing.
    EXPECT_EQ(manager->totalWeight, 5);
    resource("level", 2)->openGate();
    manager->waitForSections();
    EXPECT_TRUE(manager->isLoadingDone());
    EXPECT_FLOAT_EQ(manager->getLoadProgress(), 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(resource("level", i)->loads, 1);
    EXPECT_FALSE(manager->queueSection("level")); // loaded already: nothing changes
    EXPECT_EQ(manager->totalWeight, 5);
}

// A section queued behind loads while nobody waits for it; asked for, it is waited
// for; a cleared load queue leaves it loading.
TEST_F(ResourceManagerTest, SectionsQueuedBehindLoadUnwaitedUntilAsked)
{
    addSection("camp", 3);
    addSection("spare", 2);
    manager->setIndexLoaded();
    // With r1 held, "camp" cannot finish and "spare" stays behind it, so the queue below has a
    // known length.
    resource("camp", 1)->hold();
    EXPECT_TRUE(manager->queueSectionBehind("camp"));
    EXPECT_TRUE(manager->queueSectionBehind("camp")); // once
    EXPECT_TRUE(manager->queueSectionBehind("spare"));
    EXPECT_FALSE(manager->queueSectionBehind("nowhere"));
    EXPECT_EQ(manager->autoLoadQueue.count, 2);
    // Shows that the loader is really at work while the checks below report nothing to wait for.
    resource("camp", 1)->waitUntilEntered();
    EXPECT_TRUE(manager->isLoadingDone());
    EXPECT_EQ(manager->totalWeight, 0);
    // With a total weight of 0 the progress is 1, not a division by zero.
    EXPECT_FLOAT_EQ(manager->getLoadProgress(), 1.0f);

    // The section is already being loaded behind; asking for it now turns it into one that is
    // waited for.
    EXPECT_TRUE(manager->queueSection("camp"));
    EXPECT_FALSE(manager->isLoadingDone()); // asked for now, and one picture still held
    manager->clearLoadQueue();
    EXPECT_TRUE(manager->isLoadingDone());
    resource("camp", 1)->openGate();
    // Sections loaded behind are not waited for, so the test polls, for at most 500 times 10 ms,
    // about 5 seconds. If time runs out, the checks after the loop fail.
    for (int i = 0; i < 500 && !manager->getSection("spare")->isLoaded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(manager->getSection("camp")->isLoaded());
    EXPECT_TRUE(manager->getSection("spare")->isLoaded());
    // Queued behind twice and asked for once, yet each resource was loaded a single time.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(resource("camp", i)->loads, 1);
    EXPECT_FALSE(manager->queueSectionBehind("camp")); // loaded: nothing to queue
    // What finished loading after the queue was cleared adds nothing to the progress.
    EXPECT_EQ(manager->finishedWeight, 0);
}

// The later sections, which nothing shows yet, pack their pictures as they load
// behind; loaded because something asks for them, or queued behind otherwise, they
// do not.
TEST_F(ResourceManagerTest, LaterSectionsLoadedBehindPackTheirPictures)
{
    addSection("camp", 2);
    addSection("map", 2);
    // The list holds section names, and it must be filled before queueLaterSections reads it.
    manager->laterSections.pushBack("camp");
    manager->setIndexLoaded();
    manager->queueLaterSections();
    EXPECT_TRUE(manager->queueSectionBehind("map"));
    for (int i = 0; i < 500 && !(manager->getSection("camp")->isLoaded() && manager->getSection("map")->isLoaded()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(manager->getSection("camp")->isLoaded());
    ASSERT_TRUE(manager->getSection("map")->isLoaded());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(resource("camp", i)->packs, 1) << i;
        EXPECT_EQ(resource("map", i)->packs, 0) << i;
    }

    // Unloaded so that the next request really loads it again: loads goes to 2 while packs stays
    // at 1.
    manager->unloadSection("camp");
    EXPECT_TRUE(manager->queueSection("camp"));
    manager->waitForSections();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(resource("camp", i)->loads, 2) << i;
        EXPECT_EQ(resource("camp", i)->packs, 1) << "asked for, it is about to be drawn";
    }
}

// Progress is finished weight over total weight, with one unit for each resource here.
TEST_F(ResourceManagerTest, ProgressCountsResourcesAndClearsToOne)
{
    addSection("big", 4);
    manager->setIndexLoaded();
    TestResource* last = nullptr;
    last = static_cast<TestResource*>(manager->getSection("big")->findResource("r3"));
    last->hold();
    manager->queueSection("big");
    // Resources load in the order they were added, so once r3 is at the gate, r0 to r2 are done: 3
    // of 4 gives 0.75.
    last->waitUntilEntered();
    EXPECT_FLOAT_EQ(manager->getLoadProgress(), 0.75f);
    EXPECT_FALSE(manager->isLoadingDone());
    last->openGate();
    manager->waitForSections();
    EXPECT_FLOAT_EQ(manager->getLoadProgress(), 1.0f);
    manager->clearLoadQueue();
    // Clearing drops the total as well, and an empty queue again reads as complete.
    EXPECT_EQ(manager->totalWeight, 0);
    EXPECT_FLOAT_EQ(manager->getLoadProgress(), 1.0f);
}

// An automatic section without resources is not even put in the automatic queue, and an unknown
// name gives false or null.
TEST_F(ResourceManagerTest, EmptyAndUnknownSectionsHaveNothingToLoad)
{
    addSection("empty", 0, true);
    manager->setIndexLoaded();
    EXPECT_FALSE(manager->queueSection("empty"));
    EXPECT_EQ(manager->autoLoadQueue.count, 0);
    EXPECT_FALSE(manager->queueSection("nowhere"));
    EXPECT_EQ(manager->getResource("r0", "nowhere"), nullptr);
    EXPECT_EQ(manager->getResource("missing", "empty"), nullptr);
    EXPECT_TRUE(manager->isLoadingDone());
    // These have no result to check; the test passes by getting through them with an unknown name.
    manager->unloadSection("nowhere");
    manager->removeSection("nowhere", true);
}

TEST_F(ResourceManagerTest, AutoSectionsLoadWithoutBeingAsked)
{
    addSection("auto", 2, true);
    // Registering is enough to queue an automatic section, even before the index is marked loaded.
    EXPECT_EQ(manager->autoLoadQueue.count, 1);
    manager->setIndexLoaded();
    // Poll as game code does; auto sections count for no progress.
    for (int i = 0; i < 500 && !manager->getSection("auto")->isLoaded(); ++i) {
        manager->resumeLoaderThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(manager->getSection("auto")->isLoaded());
    EXPECT_EQ(manager->finishedWeight, 0);
}

TEST_F(ResourceManagerTest, OnDemandLoadOfAnUnqueuedSection)
{
    addSection("later", 2);
    manager->setIndexLoaded();
    // The section was never queued, so this call has to see to the load itself and returns with
    // the resource loaded.
    ResourceObject* found = manager->getResource("r1", "later");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->isLoaded());
    EXPECT_FALSE(resource("later", 0)->isLoaded()); // only what was asked for
}

// Only when asked: a name the index lacks is logged with its section (tools that
// play the game headless fail on it); a name it holds and the default stay quiet.
TEST_F(ResourceManagerTest, MissingNamesAreLoggedWhenAsked)
{
    addSection("later", 2);
    manager->setIndexLoaded();
    kv::test::DebugCapture debug;
    EXPECT_EQ(manager->getResource("nothing", "later"), nullptr);
    EXPECT_EQ(debug.text(), "");
    // The switch is static and outlives this manager, so it is put back below. The checks in
    // between are EXPECT and not ASSERT, so that a failure cannot leave the test before that.
    ResourceManager::reportMissing = true;
    EXPECT_EQ(manager->getResource("nothing", "later"), nullptr);
    EXPECT_EQ(manager->getResource("r1", "nowhere"), nullptr);
    // Found, so it adds no line to the expected text.
    EXPECT_NE(manager->getResource("r1", "later"), nullptr);
    ResourceManager::reportMissing = false;
    debug.end();
    EXPECT_EQ(debug.text(), "Error: no resource \"nothing\" in section \"later\"\n"
                            "Error: no resource \"r1\" in section \"nowhere\"\n");
}

TEST_F(ResourceManagerTest, FailedResourceCompletesItsSectionButIsNotHandedOut)
{
    // Built by hand because addSection makes only resources that load without error.
    auto* section = new ResourceSection("broken", false);
    section->addResource("bad", new TestResource(ResourceObject::kErrorFileNotFound));
    section->addResource("good", new TestResource());
    manager->registerSection(section);
    manager->setIndexLoaded();
    manager->queueSection("broken");
    manager->waitForSections();
    // The failed resource counts as finished; otherwise the progress would stop at 0.5 and the
    // wait would have no end.
    EXPECT_FLOAT_EQ(manager->getLoadProgress(), 1.0f);
    // Loaded with an error is treated like missing: the caller gets null, while its neighbour is
    // handed out as usual.
    EXPECT_EQ(manager->getResource("bad", "broken"), nullptr);
    EXPECT_NE(manager->getResource("good", "broken"), nullptr);
}

TEST_F(ResourceManagerTest, AskingForTheResourceTheLoaderIsLoadingLoadsItOnce)
{
    addSection("shared", 1);
    manager->setIndexLoaded();
    TestResource* r = resource("shared", 0);
    r->hold();
    manager->queueSection("shared");
    // From here on the load is certainly running, so the request below meets it halfway.
    r->waitUntilEntered();
    // This thread is about to block in getResource, so another one has to open the gate. The delay
    // gives the request time to start waiting; if it came too late, the checks would still hold.
    std::thread opener([r] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r->openGate();
    });
    ResourceObject* found = manager->getResource("r0", "shared"); // waits for the loader's load
    opener.join();
    EXPECT_EQ(found, r);
    EXPECT_EQ(r->loads, 1);
    EXPECT_FALSE(r->overlapped);
}

// Registering a section under the name of one the loader is loading from waits
// for that load: the old section and its resources are freed only after it.
TEST_F(ResourceManagerTest, ReplacingASectionWaitsForItsLoad)
{
    addSection("level", 1);
    manager->setIndexLoaded();
    TestResource* r = resource("level", 0);
    r->hold();
    manager->queueSection("level");
    r->waitUntilEntered();
    std::atomic<bool> replaced{false};
    // registerSection blocks while the load is held, so it runs on its own thread and leaves this
    // one free to open the gate.
    std::thread replacer([this, &replaced] {
        manager->registerSection(new ResourceSection("level", false));
        replaced = true;
    });
    // Gives a replacement that does not wait the time to show itself. A slow machine cannot make
    // the check below fail, because the gate is still shut.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(replaced); // still waiting for the load
    // The last use of r: once its load ends, the old section may be freed together with it.
    r->openGate();
    replacer.join();
    EXPECT_TRUE(replaced);
    // The new section was registered empty, so a size of 0 shows that the old one was replaced and
    // not merged.
    EXPECT_EQ(manager->getSection("level")->resources.size(), 0u);
    manager->waitForSections();
}

// The loader and the caller work through the same 32 resources at once, and still each must be
// loaded once and never by two threads together.
TEST_F(ResourceManagerTest, MainThreadAsksWhileSectionsLoad)
{
    for (int s = 0; s < 4; ++s)
        addSection("s" + std::to_string(s), 8);
    manager->setIndexLoaded();
    for (int s = 0; s < 4; ++s)
        manager->queueSection("s" + std::to_string(s));
    // Asks from the last section and resource back to the first, against the loader's order, so
    // the two sides meet somewhere in the middle.
    for (int s = 3; s >= 0; --s) {
        for (int i = 7; i >= 0; --i)
            EXPECT_NE(manager->getResource("r" + std::to_string(i), "s" + std::to_string(s)), nullptr);
    }
    manager->waitForSections();
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(resource("s" + std::to_string(s), i)->loads, 1);
            EXPECT_FALSE(resource("s" + std::to_string(s), i)->overlapped);
        }
    }
}

TEST_F(ResourceManagerTest, UnloadAndRemoveSections)
{
    addSection("scene", 2);
    manager->setIndexLoaded();
    manager->queueSection("scene");
    manager->waitForSections();
    manager->unloadSection("scene");
    // Unloading drops the loaded state but keeps the section and its resources registered, which
    // is why it can be queued again below.
    EXPECT_FALSE(resource("scene", 0)->isLoaded());
    EXPECT_NE(manager->getSection("scene"), nullptr);
    EXPECT_TRUE(manager->queueSection("scene")); // loads again when queued again
    manager->waitForSections();
    EXPECT_EQ(resource("scene", 1)->loads, 2);

    // This reference keeps the resource alive after its section is gone; without it the check of
    // the loaded state could read freed memory.
    QZ2::SmartPtr<ResourceObject> kept = resource("scene", 0);
    manager->queueSection("scene");
    manager->removeSection("scene", false);
    EXPECT_EQ(manager->getSection("scene"), nullptr);
    EXPECT_TRUE(kept->isLoaded()); // removed without unloading; a holder keeps it alive
    EXPECT_EQ(manager->loadQueue.count, 0);
}

TEST_F(ResourceManagerTest, UnloadingWhatIsNotHeldKeepsWhatIsAndReloadsOnlyWhatWent)
{
    addSection("map", 3);
    manager->setIndexLoaded();
    manager->queueSection("map");
    manager->waitForSections();
    // Set while the loader has nothing left to do, and it makes r1 the one resource that
    // unloadUnheldResources must leave alone.
    resource("map", 1)->heldOutside = true;
    manager->unloadUnheldResources("map");
    manager->unloadUnheldResources("nowhere"); // unknown: nothing happens
    EXPECT_FALSE(resource("map", 0)->isLoaded());
    EXPECT_TRUE(resource("map", 1)->isLoaded());
    EXPECT_FALSE(resource("map", 2)->isLoaded());
    EXPECT_NE(manager->getSection("map"), nullptr);

    // With r0 and r2 gone the section is no longer whole, so queueing it succeeds and loads just
    // those two.
    EXPECT_TRUE(manager->queueSection("map"));
    manager->waitForSections();
    EXPECT_TRUE(manager->getSection("map")->isLoaded());
    EXPECT_EQ(resource("map", 0)->loads, 2);
    EXPECT_EQ(resource("map", 1)->loads, 1); // never a second copy of what is held
    EXPECT_EQ(resource("map", 2)->loads, 2);
}

// Only the picked names go, and of them only what nothing holds. Set aside, they leave
// the section whole, so queueing it again loads none of them; asking for one loads it on
// the spot, and taking some back loads those, each making it part of the section again.
TEST_F(ResourceManagerTest, SettingPickedNamesAsideKeepsTheRestAndWhatIsHeld)
{
    addSection("camp", 5);
    manager->setIndexLoaded();
    manager->queueSection("camp");
    manager->waitForSections();
    resource("camp", 2)->heldOutside = true;
    // The function picks r1 to r4. Of these r2 is held, so r1, r3 and r4 are set aside.
    manager->setAsideUnheldResources("camp", [](const std::string& name) { return name != "r0"; });
    manager->setAsideUnheldResources("nowhere", [](const std::string&) { return true; }); // unknown: nothing
    const bool expected[] = {true, false, true, false, false}; // r0 not picked, r2 held
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(resource("camp", i)->isLoaded(), expected[i]) << "r" << i;
    EXPECT_TRUE(manager->getSection("camp")->isLoaded());
    EXPECT_FALSE(manager->queueSection("camp")) << "whole without what was set aside";
    EXPECT_EQ(manager->getLoadProgress(), 1.0f);

    EXPECT_NE(manager->getResource("r1", "camp"), nullptr);
    EXPECT_EQ(resource("camp", 1)->loads, 2);
    // The result is the number of resources brought back. r0 to r3 are picked, but r0 and r2 never
    // went and r1 returned when it was asked for, which leaves r3.
    EXPECT_EQ(manager->takeBackResources("camp", [](const std::string& name) { return name != "r4"; }), 1);
    EXPECT_EQ(resource("camp", 3)->loads, 2);
    EXPECT_FALSE(resource("camp", 4)->isLoaded()) << "not picked: still aside";
    EXPECT_EQ(manager->takeBackResources("camp", [](const std::string& name) { return name != "r4"; }), 0);

    // Unloaded whole and queued again, the section loads what was taken back or asked
    // for, and still not what stayed aside; r2 was never set aside.
    manager->unloadSection("camp");
    EXPECT_TRUE(manager->queueSection("camp"));
    manager->waitForSections();
    // r0 and r2 loaded at first and after the unload, 2 each, since unloadSection spares nothing
    // that is held. r1 and r3 had one more load in between, making 3. r4 stayed aside after its
    // first load.
    const int loads[] = {2, 3, 2, 3, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(resource("camp", i)->loads, loads[i]) << "r" << i;
}

TEST_F(ResourceManagerTest, SectionDescription)
{
    auto* section = new ResourceSection("hud", true);
    manager->registerSection(section);
    std::string text;
    section->describe(text);
    // The section is automatic and registered, but with no resources there is nothing to start,
    // hence the N and the empty object list.
    EXPECT_EQ(text, "Name: hud; Auto Load: Y; Has Started: N;\n  Objects:\n");
}

TEST_F(ResourceManagerTest, SectionsFromDeclarations)
{
    QZ2::SmartPtr<QZ2::PropertyNode> node = new QZ2::PropertyNode("", "Section");
    node->add(new QZ2::PropertyValue("name", "", "intro"));
    node->add(new QZ2::PropertyValue("auto", "", "false"));
    node->add(new QZ2::PropertyValue("ignored", "", "x"));
    node->add(resourceNode("TestKind", "b", "first.png"));
    node->add(resourceNode("TestKind", "a", "second.png"));
    // No creator is registered for this kind, so the entry is left out and the rest of the section
    // is still read.
    node->add(resourceNode("NoSuchKind", "c", "third.png"));
    QZ2::SmartPtr<ResourceSection> section = new ResourceSection(*node);
    EXPECT_EQ(section->name, "intro");
    EXPECT_FALSE(section->autoLoad);
    ASSERT_EQ(section->resources.size(), 2u);
    // "b" comes before "a", so the resources are not sorted by name; the loader's order depends on
    // this.
    EXPECT_EQ(section->resources.begin()->first, "b"); // declaration order
    EXPECT_EQ(section->findResource("a")->fileName, "second.png");
    EXPECT_EQ(section->findResource("c"), nullptr);
    EXPECT_EQ(section->firstUnloadedResource(), nullptr); // not started

    // The node now has been given "auto" twice, and the later value counts. "yes" is accepted as
    // true.
    node->add(new QZ2::PropertyValue("auto", "", "yes"));
    QZ2::SmartPtr<ResourceSection> automatic = new ResourceSection(*node);
    EXPECT_TRUE(automatic->autoLoad);
    manager->registerSection(automatic);
    // Registering starts an automatic section, and from then on firstUnloadedResource has
    // something to return.
    EXPECT_TRUE(automatic->started);
    EXPECT_EQ(automatic->firstUnloadedResource(), automatic->findResource("b"));
    // This section was read before the second "auto" was added, so it is still not automatic.
    manager->registerSection(section); // a later section of one name replaces the earlier
    EXPECT_EQ(manager->getSection("intro"), section.get());
}

// Runs the whole command on index files on disk. It does not use the fixture because the command
// creates the manager itself.
TEST(ResourceManagerCommand, IndexFilesPreloadAndBackgroundSections)
{
    const auto folder = kv::test::makeTempDir("index");
    std::ofstream(folder / "first.xml") << R"(<root><Vector id="Sections">
  <Section><String id="name" value="boot"/><TestKind id="LOGO" file="a.png"/></Section>
  <Section><String id="name" value="menu"/><TestKind id="BUTTON" file="b.png"/></Section>
  <String id="stray" value="not a section"/>
</Vector></root>)";
    // Declares "menu" a second time with other contents, to show which of two files counts.
    std::ofstream(folder / "second.xml") << R"(<root><Vector id="Sections">
  <Section><String id="name" value="menu"/><TestKind id="BUTTON" file="c.png"/><TestKind id="BACK" file="d.png"/></Section>
  <Section><String id="name" value="editor"/><TestKind id="GRID" file="e.png"/></Section>
</Vector></root>)";
    QZ2::SmartPtr<QZ2::PropertyNode> command = new QZ2::PropertyNode("", "Command");
    auto* files = new QZ2::PropertyVector("files");
    // editor.xml is never written to the folder; its entry is there to be filtered out before a
    // file is opened.
    for (const char* name : {"first.xml", "second.xml", "editor.xml"}) {
        auto* entry = new QZ2::PropertyNode("", "File");
        entry->add(new QZ2::PropertyValue("file", "", (folder / name).string()));
        if (std::string(name) == "editor.xml")
            entry->add(new QZ2::PropertyValue("onlyeditor", "", "true"));
        files->add(entry);
    }
    command->add(files);
    auto sectionList = [](const char* key, std::initializer_list<const char*> names) {
        auto* list = new QZ2::PropertyVector(key);
        for (const char* name : names) {
            auto* entry = new QZ2::PropertyNode("", "Section");
            entry->add(new QZ2::PropertyValue("section", "", name));
            list->add(entry);
        }
        return list;
    };
    command->add(sectionList("preloadsections", {"boot"}));
    command->add(sectionList("loadsections", {"menu"}));
    command->add(sectionList("latersections", {"editor"}));
    // Returns true for entries to keep. Only the one for editor.xml has a non-empty "onlyeditor",
    // so two of the three files are read.
    const auto notForEditor = [](QZ2::AbstractProperty* entry) {
        return entry->nodeOrEmpty()->getString("onlyeditor").empty();
    };

    ResourceManagerWin32::runCommand(*command, notForEditor);
    ResourceManager* manager = ResourceManager::instance;
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->indexFiles.count, 2);
    EXPECT_TRUE(manager->indexLoaded);
    EXPECT_TRUE(manager->getSection("boot")->isLoaded()); // preloaded before the command returned
    EXPECT_EQ(manager->getSection("menu")->findResource("BUTTON")->fileName, "c.png"); // the later section wins
    EXPECT_NE(manager->getSection("menu")->findResource("BACK"), nullptr);
    EXPECT_NE(manager->getSection("editor"), nullptr);
    EXPECT_NE(manager->getSection(""), nullptr); // the stray element: an empty section
    // Covers "menu", which was queued by the command, but not "editor", which has not been
    // started.
    manager->waitForSections();
    EXPECT_TRUE(manager->getSection("menu")->isLoaded());
    // The later sections are only noted until the game asks for them.
    ASSERT_EQ(manager->laterSections.count, 1);
    EXPECT_FALSE(manager->getSection("editor")->started);
    manager->queueLaterSections();
    EXPECT_TRUE(manager->isLoadingDone()); // nobody waits for them
    for (int i = 0; i < 500 && !manager->getSection("editor")->isLoaded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(manager->getSection("editor")->isLoaded());
    // Without the fixture's TearDown, the test has to destroy the instance itself so that later
    // tests can create their own.
    ResourceManagerWin32::destroyInstance();
}

// Shutdown must work at whatever point it finds the loader, so it is repeated 20 times to vary the
// timing.
TEST(ResourceManagerShutdown, StopsAndJoinsASleepingOrWorkingLoader)
{
    for (int round = 0; round < 20; ++round) {
        ResourceManagerWin32* manager = ResourceManagerWin32::createInstance();
        auto* section = new ResourceSection("s", false);
        for (int i = 0; i < 4; ++i)
            section->addResource(std::to_string(i), new TestResource());
        manager->registerSection(section);
        manager->setIndexLoaded();
        // Odd rounds destroy the manager right after queueing, with the loader possibly
        // mid-section; even rounds destroy it with nothing queued.
        if (round % 2)
            manager->queueSection("s");
        ResourceManagerWin32::destroyInstance();
        // Both statics must be null again, or the next round would start from a manager that is
        // gone.
        EXPECT_EQ(ResourceManager::instance, nullptr);
        EXPECT_EQ(ResourceManager::globalLock, nullptr);
    }
}

// Offsets that are not given read as 0, and values may be decimal or hexadecimal: 0x10 gives 16.
TEST(ResourceObjectTest, BorderOffsets)
{
    QZ2::SmartPtr<QZ2::PropertyNode> node = new QZ2::PropertyNode("", "Painter");
    node->add(new QZ2::PropertyValue("offsetleft", "", "12"));
    node->add(new QZ2::PropertyValue("offsetbottom", "", "0x10"));
    const QZ2::BorderOffsets offsets = QZ2::readBorderOffsets(*node);
    EXPECT_EQ(offsets.left, 12);
    EXPECT_EQ(offsets.right, 0);
    EXPECT_EQ(offsets.top, 0);
    EXPECT_EQ(offsets.bottom, 16);
}

TEST(ResourceObjectTest, StatusTextAndErrorTexts)
{
    TestResource r(ResourceObject::kErrorFileNotFound);
    r.fileName = "gfx/a.png";
    EXPECT_EQ(r.getStatusText(), "\"gfx/a.png\"");
    // Called directly on this thread; the gate is open by default, so it does not wait.
    r.load();
    // The number in brackets is the error code, here 1 for a file that was not found.
    EXPECT_EQ(r.getStatusText(), "\"gfx/a.png\" Loaded. Error: File not found. [1]");
    const struct {
        int code;
        const char* text;
    } cases[] = {{-1, "None."}, {0, "Unspecified."}, {1, "File not found."}, {2, "Filename is empty."},
                 {3, "Invalid format."}, {4, "A sub-resource didn't load."},
                 {5, "The file or the dimensions is too big."}, {6, "Unknown."}};
    for (const auto& c : cases)
        EXPECT_STREQ(ResourceObject::getErrorText(c.code), c.text);
    // Unloading also clears the error, back to -1, the code whose text is "None.", so a later load
    // starts without the old failure.
    r.unload();
    EXPECT_FALSE(r.isLoaded());
    EXPECT_EQ(r.errorCode, -1);
}

} // namespace
