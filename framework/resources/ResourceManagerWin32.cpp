/*
 * Runs the shared loader loop on a thread of its own and brings the manager up and down around it.
 * Start-up reads the index on the calling thread, lets the loader go, blocks until the preloads
 * are in and then leaves the rest to the background. Sleeping and waking go through one flag, so
 * several wakes before a sleep count as one; that is enough because the loader runs rounds until
 * nothing is pending.
 */
#include "framework/resources/ResourceManagerWin32.h"

#include "framework/core/BasicProperties.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyVector.h"
#include "framework/resources/ResourcePrefetch.h"

namespace QZ2 {

ResourceManagerWin32::~ResourceManagerWin32()
{
    // Stopped here and not in the base class, because the loop calls this class's overrides and
    // uses its members. After destroyInstance the thread is already joined and this does nothing
    // more.
    stopLoaderThread();
}

void ResourceManagerWin32::startLoaderThread()
{
    if (!loaderThread.joinable())
        loaderThread = std::thread([this] { runLoader(); });
}

void ResourceManagerWin32::stopLoaderThread()
{
    // Cleared before the wake, so the woken loader sees the stop. The thread test below keeps the
    // loader from joining itself.
    running = false;
    resumeLoaderThread();
    if (loaderThread.joinable() && loaderThread.get_id() != std::this_thread::get_id())
        loaderThread.join();
}

void ResourceManagerWin32::suspendLoaderThread()
{
    std::unique_lock lock(wakeMutex);
    wakeCondition.wait(lock, [this] { return wakeFlag || !running; });
    wakeFlag = false;
}

void ResourceManagerWin32::resumeLoaderThread()
{
    {
        std::lock_guard lock(wakeMutex);
        wakeFlag = true;
    }
    wakeCondition.notify_one();
}

ResourceManagerWin32* ResourceManagerWin32::createInstance()
{
    if (instance)
        return nullptr;
    auto* manager = new ResourceManagerWin32();
    manager->addRef();
    instance = manager;
    // Must exist before the thread starts, since every loader round begins by taking it.
    globalLock = new MutexWin32("4BD625E8-Z16F-4836-9F62-60D151CCE3ED" + BasicProperties::getGameName());
    manager->startLoaderThread();
    return manager;
}

void ResourceManagerWin32::destroyInstance()
{
    if (!instance)
        return;
    auto* manager = static_cast<ResourceManagerWin32*>(instance);
    // Joined without the global lock: the loader may be waiting for it.
    manager->stopLoaderThread();
    {
        MutexLock lock(globalLock);
        instance = nullptr;
    }
    manager->release();
    delete globalLock;
    globalLock = nullptr;
}

void ResourceManagerWin32::runCommand(const PropertyNode& entry,
                                      const std::function<bool(AbstractProperty*)>& isEntryEnabled)
{
    createInstance();
    ResourceManager* manager = instance;
    if (!manager)
        return;
    // An empty filter accepts every entry.
    const auto accepted = [&](AbstractProperty* item) { return !isEntryEnabled || isEntryEnabled(item); };
    for (const auto& item : entry.getVector("files")->items()) {
        if (accepted(item.get()))
            manager->indexFiles.pushBack(item->nodeOrEmpty()->getString("file"));
    }
    manager->loadIndex();
    manager->setIndexLoaded();
    for (const auto& item : entry.getVector("preloadsections")->items()) {
        if (accepted(item.get()))
            manager->queueSection(item->nodeOrEmpty()->getString("section"));
    }
    manager->waitForSections();
    // The preloads have taken what was read ahead for them; the rest is dropped.
    ResourcePrefetch::stop();
    // Resets the weights as well, so progress covers the background sections alone: after preloads
    // of weight 30, background sections of weight 70 would otherwise start at 0.3 instead of 0.
    manager->clearLoadQueue();
    for (const auto& item : entry.getVector("loadsections")->items()) {
        if (accepted(item.get()))
            manager->queueSection(item->nodeOrEmpty()->getString("section"));
    }
    for (const auto& item : entry.getVector("latersections")->items()) {
        if (accepted(item.get()))
            manager->laterSections.pushBack(item->nodeOrEmpty()->getString("section"));
    }
}

} // namespace QZ2
