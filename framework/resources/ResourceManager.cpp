/*
 * Reads the resource indexes into named sections, feeds those sections to a loader loop and hands
 * resources out by name, loading on the calling thread when the loader has not got there yet. Two
 * name queues link the sides: one counts towards progress, the other is served when the first has
 * nothing pending, and runLoader works through them one resource per round. Methods call each
 * other with locks held, so both mutexes must let one thread take them again. Pointers handed out
 * are borrowed; removing or replacing a section can end them.
 */
#include "framework/resources/ResourceManager.h"

#include <chrono>

#include "framework/core/BasicProperties.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/DataFaults.h"
#include "framework/files/StoreFault.h"
#include "framework/files/PropertyStore.h"
#include "framework/core/PropertyVector.h"
#include "framework/resources/ResourceFont.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourcePrefetch.h"

namespace QZ2 {

namespace {

// Longest single wait in waitForSections. loadResourceNow does not raise m_loads, so a section
// finished that way wakes nobody and is noticed at the next timed test.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

} // namespace

ResourceManager::ResourceManager() : managerLock("4BD625E8-Z16F-4836-9F62-60D151CCE3EC" + BasicProperties::getGameName())
{
}

ResourceManager::~ResourceManager() = default;

void ResourceManager::loadIndex()
{
    readIndexFiles();
}

void ResourceManager::readIndexFiles()
{
    // Both locks are held over the whole read, so no look-up or loader round sees half of the
    // sections.
    MutexLock global(globalLock);
    MutexLock lock(managerLock);
    QZVector<SmartPtr<PropertyStore>> stores;
    for (const std::string& file : indexFiles) {
        // Parsed ahead only as a loose file, which it then must be here too.
        SmartPtr<PropertyStore> store =
            resolveFileMode(FILEMODE_DEFAULT) == FILEMODE_FILE ? ResourcePrefetch::takeIndex(file) : nullptr;
        if (!store) {
            store = new PropertyStore(file);
            store->setCondenseWhiteSpace(false);
            // Without its index no picture, sound or font of the game can be found.
            if (!store->loadAll())
                DataFaults::report(file, QZ2::describeFault(*store), DataFaults::Need::Essential);
        }
        stores.pushBack(store);
    }
    // Registered in the order of indexFiles: when two files hold a section of the same name, the
    // later file's replaces the earlier one.
    for (const auto& store : stores) {
        for (const auto& item : store->getVector("Sections")->items())
            registerSection(new ResourceSection(*item->nodeOrEmpty()));
    }
}

void ResourceManager::registerSection(ResourceSection* section)
{
    SmartPtr<ResourceSection> held(section);
    if (!section)
        return;
    // A section replaced by name is freed here: never while the loader loads from it.
    MutexLock global(globalLock);
    MutexLock lock(managerLock);
    sections.set(section->name, held);
    if (section->autoLoad && !section->isLoaded())
        pushBehind(*section);
}

void ResourceManager::pushBehind(ResourceSection& section)
{
    // The wake may come before the push: the caller holds the manager lock, which the loader needs
    // before it looks at a queue.
    resumeLoaderThread();
    autoLoadQueue.pushBack(section.name);
    section.started = true;
}

// Searches the given queue alone. A section waiting in autoLoadQueue is still fresh for loadQueue,
// which is how queueSection puts it ahead; its leftover name is dropped once it has loaded.
bool ResourceManager::needsQueueing(const std::string& name, const QZVector<std::string>& queue,
                                    ResourceSection*& fresh)
{
    fresh = nullptr;
    ResourceSection* section = getSection(name);
    if (!section || section->isLoaded())
        return false;
    for (const std::string& queued : queue) {
        if (queued == name)
            return true;
    }
    fresh = section;
    return true;
}

// Adds nothing to totalWeight, so a section queued only this way never shows in getLoadProgress.
bool ResourceManager::queueSectionBehind(const std::string& name)
{
    MutexLock lock(managerLock);
    ResourceSection* section = nullptr;
    if (!needsQueueing(name, autoLoadQueue, section))
        return false;
    if (section)
        pushBehind(*section);
    return true;
}

void ResourceManager::queueLaterSections()
{
    for (const std::string& name : laterSections) {
        MutexLock lock(managerLock); // the loader reads the mark under it
        // The mark counts only when the loader takes the section from autoLoadQueue; one that
        // queueSection asked for as well loads from loadQueue without packing.
        if (ResourceSection* section = getSection(name))
            section->packBehind = true;
        queueSectionBehind(name);
    }
}

// The lock covers the search, not the use of the answer: a caller whose pointer must outlast a
// possible removal holds a lock of its own.
ResourceSection* ResourceManager::getSection(const std::string& name)
{
    MutexLock lock(managerLock);
    SmartPtr<ResourceSection>* found = sections.find(name);
    return found ? found->get() : nullptr;
}

ResourceObject* ResourceManager::findResource(const std::string& resourceName, const std::string& sectionName)
{
    ResourceSection* section = getSection(sectionName);
    ResourceObject* found = section ? section->findResource(resourceName) : nullptr;
    if (!found && reportMissing)
        Platform::debugLog("", "Error: no resource \"" + resourceName + "\" in section \"" + sectionName + "\"\n");
    return found;
}

void ResourceManager::setIndexLoaded()
{
    // Set before the wake: a loader woken first could still read false and go back to sleep.
    indexLoaded = true;
    resumeLoaderThread();
}

bool ResourceManager::queueSection(const std::string& name)
{
    MutexLock lock(managerLock);
    ResourceSection* section = nullptr;
    if (!needsQueueing(name, loadQueue, section))
        return false;
    if (!section)
        return true; // queued already
    section->started = true;
    resumeLoaderThread();
    loadQueue.pushBack(name);
    // Added once per queued name, since a name already in the queue has returned above.
    // nextPendingSection later adds the same weight to finishedWeight.
    totalWeight += section->getTotalWeight();
    return true;
}

// Walks the whole queue, not just up to the first pending section, so finished ones further back
// are counted too. With A loaded (weight 5), B pending, C unknown and D loaded (weight 3), the
// queue shrinks to B, finishedWeight grows by 8 and B is returned.
ResourceSection* ResourceManager::nextPendingSection(QZVector<std::string>& queue, bool countFinished)
{
    MutexLock lock(managerLock);
    int i = 0;
    while (i < queue.count) {
        ResourceSection* section = getSection(queue.items[i]);
        if (section && !section->isLoaded()) {
            ++i;
            continue;
        }
        if (section && countFinished)
            finishedWeight += section->getTotalWeight();
        // The next name moves into place i, so i is not advanced.
        queue.erase(i, i + 1);
    }
    return queue.count > 0 ? getSection(queue.items[0]) : nullptr;
}

bool ResourceManager::isLoadingDone()
{
    resumeLoaderThread();
    MutexLock lock(managerLock);
    // The index test comes first: walking the queue before the sections are registered would drop
    // their names as unknown.
    return indexLoaded && !nextPendingSection(loadQueue, true);
}

void ResourceManager::waitForSections()
{
    for (;;) {
        uint64_t seen = 0;
        {
            std::lock_guard lock(m_loadsMutex);
            seen = m_loads;
        }
        // A load that ends after the count was read wakes the wait below at once.
        if (isLoadingDone())
            return;
        std::unique_lock lock(m_loadsMutex);
        m_loadDone.wait_for(lock, kPollInterval, [&] { return m_loads != seen; });
    }
}

void ResourceManager::noteResourceLoaded()
{
    {
        std::lock_guard lock(m_loadsMutex);
        ++m_loads;
    }
    m_loadDone.notify_all();
}

float ResourceManager::getLoadProgress()
{
    const int32_t finished = finishedWeight;
    MutexLock lock(managerLock);
    if (totalWeight == 0)
        return 1.0f; // nothing queued since the last clear: nothing left to wait for
    // Sections already dropped from the queue are in `finished`; those still in it add what they
    // have so far. With a total of 20, 5 finished and a queued section with 10 loaded, the answer
    // is 15 / 20 = 0.75.
    int32_t loaded = 0;
    for (const std::string& name : loadQueue) {
        if (ResourceSection* section = getSection(name))
            loaded += section->getLoadedWeight();
    }
    return static_cast<float>(finished + loaded) / static_cast<float>(totalWeight);
}

void ResourceManager::clearLoadQueue()
{
    MutexLock lock(managerLock);
    loadQueue.clear();
    totalWeight = 0;
    finishedWeight = 0;
}

BaseObject* ResourceManager::loadResourceNow(const std::string& resourceName, const std::string& sectionName)
{
    // The loader's order: a load the loader is busy with finishes first, and is
    // then seen as done here.
    MutexLock global(globalLock);
    MutexLock lock(managerLock);
    ResourceObject* resource = findResource(resourceName, sectionName);
    if (!resource)
        return nullptr;
    resource->setAside.store(false, std::memory_order_relaxed);
    if (!resource->isLoaded())
        resource->load();
    return resource->getData();
}

// The first look-up takes no global lock, so a loaded resource is returned even while the loader
// is busy with another. After a load the look-up is repeated, because loadResourceNow answers the
// payload and the section may have been replaced before it got its locks.
ResourceObject* ResourceManager::getResource(const std::string& resourceName, const std::string& sectionName)
{
    ResourceObject* resource = findResource(resourceName, sectionName);
    if (!resource)
        return nullptr;
    if (!resource->isLoaded()) {
        loadResourceNow(resourceName, sectionName);
        resource = findResource(resourceName, sectionName);
        if (!resource || !resource->isLoaded())
            return nullptr;
    }
    // A resource can be marked loaded and still carry an error; it then answers null, and asking
    // again does not retry the load.
    return resource->errorCode == ResourceObject::kErrorNone ? resource : nullptr;
}

Image* ResourceManager::getImage(const std::string& resourceName, const std::string& sectionName)
{
    ResourceObject* resource = getResource(resourceName, sectionName);
    // The kind test is what makes the cast below valid; the name of a sound, for example, answers
    // null.
    if (!resource || !resource->isKindOf(types::ResourceImage))
        return nullptr;
    return static_cast<ResourceImage*>(resource)->getFirstImage();
}

// Leaves out the test for outside holders, so resources in use elsewhere are unloaded too.
void ResourceManager::unloadSection(const std::string& name) { unloadResources(name, false); }

void ResourceManager::unloadUnheldResources(const std::string& name) { unloadResources(name, true); }

void ResourceManager::setAsideUnheldResources(const std::string& name,
                                              const std::function<bool(const std::string&)>& pick)
{
    unloadResources(name, true, pick, true);
}

int ResourceManager::takeBackResources(const std::string& name, const std::function<bool(const std::string&)>& pick)
{
    MutexLock global(globalLock);
    MutexLock lock(managerLock);
    ResourceSection* section = getSection(name);
    if (!section)
        return 0;
    int loads = 0;
    // `pick` is called without a test for an empty function, so the caller must pass a real one. A
    // load that fails is counted like one that succeeds.
    for (auto& [id, resource] : section->resources) {
        if (!resource->setAside.load(std::memory_order_relaxed) || !pick(id))
            continue;
        resource->setAside.store(false, std::memory_order_relaxed);
        if (!resource->isLoaded()) {
            resource->load();
            ++loads;
        }
    }
    return loads;
}

void ResourceManager::unloadResources(const std::string& name, bool onlyUnheld,
                                      const std::function<bool(const std::string&)>& pick, bool setAside)
{
    MutexLock global(globalLock);
    MutexLock lock(managerLock);
    ResourceSection* section = getSection(name);
    if (!section)
        return;
    for (auto& [id, resource] : section->resources) {
        // Outside holders matter only for a loaded resource. One that is not loaded goes on, skips
        // the unload and can still be marked set aside. An empty `pick` selects every name.
        if ((resource->isLoaded() && onlyUnheld && resource->isHeldOutside()) || (pick && !pick(id)))
            continue;
        if (resource->isLoaded())
            resource->unload();
        // ResourceObject::unload wakes the loader, but no round can begin until the global lock is
        // released, so the loader finds the mark already set.
        if (setAside)
            resource->setAside.store(true, std::memory_order_relaxed);
    }
}

void ResourceManager::shareFontPictures()
{
    // The global lock keeps the loader from loading or holding a font meanwhile.
    MutexLock global(globalLock);
    MutexLock lock(managerLock);
    ResourceFont::SharedPictures shared;
    for (auto& [name, section] : sections) {
        for (auto& [id, resource] : section->resources) {
            if (resource->isLoaded() && resource->isKindOf(types::ResourceFont))
                static_cast<ResourceFont*>(resource.get())->shareLayerPictures(shared);
        }
    }
}

void ResourceManager::removeSection(const std::string& name, bool unloadResources)
{
    MutexLock global(globalLock);
    MutexLock lock(managerLock);
    for (QZVector<std::string>* queue : {&loadQueue, &autoLoadQueue}) {
        // Walked from the back, so an erase shifts only names already tested. The names go even
        // when no such section is registered.
        for (int i = queue->count - 1; i >= 0; --i) {
            if (queue->items[i] == name)
                queue->erase(i, i + 1);
        }
    }
    if (!getSection(name))
        return;
    if (unloadResources)
        unloadSection(name);
    sections.erase(name);
}

bool ResourceManager::runLoaderRound(bool& idle)
{
    idle = false;
    MutexLock global(globalLock);
    if (!running || !instance)
        return false;
    managerLock.lock();
    ResourceSection* section = nullptr;
    bool behind = false;
    if (loadQueue.count > 0)
        section = nextPendingSection(loadQueue, true);
    if (!section && autoLoadQueue.count > 0) {
        // Not counted as finished: these weights were never added to totalWeight, and counting
        // them could push the progress above 1.
        section = nextPendingSection(autoLoadQueue, false);
        behind = true;
    }
    if (section) {
        // Nothing can remove the section or the resource meanwhile: that takes the global lock.
        if (ResourceObject* resource = section->firstUnloadedResource()) {
            const bool pack = behind && section->packBehind;
            // Released for the length of the load, or queueSection and isLoadingDone would block
            // the main thread until the resource is in.
            managerLock.unlock();
            resource->load();
            if (pack)
                resource->packPicturesUntilDrawn();
            managerLock.lock();
        }
    } else {
        idle = true;
    }
    managerLock.unlock();
    if (!idle)
        noteResourceLoaded();
    return true;
}

void ResourceManager::runLoader()
{
    while (running) {
        if (!indexLoaded) {
            suspendLoaderThread(); // woken when the index has been read
            continue;
        }
        bool idle = false;
        if (!runLoaderRound(idle))
            return;
        // Sleeps outside the round, after the global lock is released; sleeping with it held would
        // block every load the main thread does itself.
        if (idle)
            suspendLoaderThread();
    }
}

} // namespace QZ2
