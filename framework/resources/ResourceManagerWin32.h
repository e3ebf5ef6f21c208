#pragma once
// The resource manager with its loader thread.
//
// createInstance makes the manager, its global lock and the loader thread;
// destroyInstance stops the loader, wakes it, waits for it to end and only then
// frees the manager and the lock. The loader sleeps on a condition variable when
// nothing is pending; every resume sets a wake flag, so a resume that arrives
// just before the loader goes to sleep is never lost. Main thread only, apart
// from the loader's own suspend.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/resources/ResourceManager.h"

namespace QZ2 {

class AbstractProperty;

class ResourceManagerWin32 : public ResourceManager {
    QZ2_OBJECT(types::ResourceManagerWin32)
public:
    ResourceManagerWin32() = default;
    ~ResourceManagerWin32() override;

    void stopLoaderThread() override;
    void suspendLoaderThread() override;
    void resumeLoaderThread() override;

    // Starts the loader thread on this manager (once).
    void startLoaderThread();

    // The manager becomes the instance (held once) with a new global lock and a
    // running loader thread. Nothing happens when an instance exists.
    static ResourceManagerWin32* createInstance();
    static void destroyInstance();

    // The "resourcemanager" command: the manager, its index files ("files"), the
    // index, the preload sections loaded before it returns, then the background
    // sections ("loadsections"), and notes the sections queued behind later
    // ("latersections"). `isEntryEnabled` filters every entry.
    static void runCommand(const PropertyNode& entry, const std::function<bool(AbstractProperty*)>& isEntryEnabled);

private:
    std::thread loaderThread;
    std::mutex wakeMutex;
    std::condition_variable wakeCondition;
    bool wakeFlag = false;
};

} // namespace QZ2
