#pragma once
// The resource manager: the resource index read at start-up, its sections by
// name, the queues of sections to load in the background, and the look-up of
// resources by (resource name, section name).
//
// One instance (ResourceManager::instance, made by ResourceManagerWin32::
// createInstance for the "resourcemanager" command). The main thread queues
// sections, polls for them and asks for resources; the loader thread loads one
// resource per round. Locks, always taken in this order: the global lock (held
// by the loader for a whole round, load included, and by the main thread for
// every load or unload it does itself), then the manager lock (the tables and
// queues). So a resource is never loaded twice at once, and the two threads
// never wait for each other the other way round.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"
#include "framework/platform/Mutex.h"
#include "framework/resources/OrderedMap.h"
#include "framework/resources/ResourceSection.h"

namespace QZ2 {

class Image;

class ResourceManager : public BaseObject, public iInstance<ResourceManager> {
    QZ2_OBJECT(types::ResourceManager)
public:
    ResourceManager();
    ~ResourceManager() override;

    // Loader-thread control, implemented by the platform's manager.
    virtual void stopLoaderThread() = 0;
    virtual void suspendLoaderThread() = 0;
    virtual void resumeLoaderThread() = 0;
    // Reads every index file and registers its sections.
    virtual void loadIndex();

    // False when the section is loaded already; else queues it once, wakes the
    // loader and answers true. An unknown name is a section with nothing to load.
    bool queueSection(const std::string& name);
    // Queues the section behind everything asked for (with the auto sections): the
    // loader takes it when idle and nobody waits for it; queueSection still puts it
    // first. False when it is loaded or unknown.
    bool queueSectionBehind(const std::string& name);
    // Queues the manifest's "latersections" behind (once the first screens are up).
    void queueLaterSections();
    // Wakes the loader; true when the index is read and no queued section is pending.
    bool isLoadingDone();
    // Blocks until isLoadingDone, waking the loader and testing again as soon as the
    // loader has loaded a resource (at the latest after 10 ms).
    void waitForSections();
    // Finished plus loaded weight of the queued sections over the total queued;
    // 1 when nothing is queued.
    float getLoadProgress();
    void clearLoadQueue();
    // Walks `queue` in order, dropping finished (or unknown) sections and, when
    // `countFinished`, adding their weight to the finished weight; answers the
    // first section left, or null. Caller holds the manager lock.
    ResourceSection* nextPendingSection(QZVector<std::string>& queue, bool countFinished);

    // The resource, loaded on this thread when it is not loaded yet; null when
    // the section or the resource is unknown or the resource failed to load.
    // Not an extra reference: the section keeps it alive.
    ResourceObject* getResource(const std::string& resourceName, const std::string& sectionName);
    // The first image of an image resource; null when there is none.
    Image* getImage(const std::string& resourceName, const std::string& sectionName);
    void unloadSection(const std::string& name);
    // Unloads the section's loaded resources that nothing outside it holds, so their
    // memory goes while what is on show (or kept by a hidden scene) stays, and queueing
    // the section again reloads only what went. Unknown names do nothing.
    void unloadUnheldResources(const std::string& name);
    // For a section whose pictures only some screens show: the resources whose names
    // `pick` answers true for and that nothing outside holds go and are set aside, so
    // the section counts as loaded and queueing it again loads none of them. One asked
    // for later loads on the spot; takeBackResources loads them with their section again.
    void setAsideUnheldResources(const std::string& name, const std::function<bool(const std::string&)>& pick);
    // Loads on this thread the set-aside resources whose names `pick` answers true for,
    // and makes them part of their section again. Answers how many it loaded.
    int takeBackResources(const std::string& name, const std::function<bool(const std::string&)>& pick);
    void removeSection(const std::string& name, bool unloadResources);
    // Loaded fonts that name the same layer pictures draw from one copy of each
    // (see ResourceFont::shareLayerPictures); the copies nothing else holds go.
    // Main thread only.
    void shareFontPictures();

    ResourceSection* getSection(const std::string& name);
    void registerSection(ResourceSection* section);
    void readIndexFiles();
    // One loader round; false when the loader should end. Sets `idle` when
    // nothing was pending, so the loader sleeps until woken.
    bool runLoaderRound(bool& idle);
    // The loader thread's body: rounds until the manager stops.
    void runLoader();
    // Loads the resource under both locks when it is not loaded; answers its payload.
    BaseObject* loadResourceNow(const std::string& resourceName, const std::string& sectionName);
    // Marks the index read and wakes the loader.
    void setIndexLoaded();

    OrderedMap<SmartPtr<ResourceSection>> sections;
    QZVector<std::string> indexFiles;
    QZVector<std::string> loadQueue;
    QZVector<std::string> autoLoadQueue;
    // Sections no early screen draws: queued behind on queueLaterSections.
    QZVector<std::string> laterSections;
    std::atomic<bool> running{true};
    std::atomic<bool> indexLoaded{false};
    int32_t totalWeight = 0;
    std::atomic<int32_t> finishedWeight{0};
    MutexWin32 managerLock;

    static inline MutexWin32* globalLock = nullptr;
    // When set, every look-up of a name the index does not hold is logged with
    // its section: tools that play the game headless treat such a line as a fault.
    static inline std::atomic<bool> reportMissing{false};

private:
    // False when the section is unknown or loaded; else true, with `fresh` the section
    // when `queue` does not hold it yet (else null). Caller holds the manager lock.
    bool needsQueueing(const std::string& name, const QZVector<std::string>& queue, ResourceSection*& fresh);
    // Puts the section on the background queue and wakes the loader. Caller holds the manager lock.
    void pushBehind(ResourceSection& section);
    void unloadResources(const std::string& name, bool onlyUnheld,
                         const std::function<bool(const std::string&)>& pick = nullptr, bool setAside = false);
    // Counts the loader's loads, so that a waiter wakes when one ends.
    void noteResourceLoaded();

    std::mutex m_loadsMutex;
    std::condition_variable m_loadDone;
    uint64_t m_loads = 0; // guarded by m_loadsMutex

    ResourceObject* findResource(const std::string& resourceName, const std::string& sectionName);
};

} // namespace QZ2
