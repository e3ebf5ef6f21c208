/*
 * Pairs two lists by index: `read[i]` is the outcome for `files[i]`, failures included, so the
 * length of `read` tells how far the worker has got. work() appends under the run's lock and
 * signals; take() waits for its index and moves the store out.
 */
#include "framework/files/DataPrefetch.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "framework/files/ReadAheadRun.h"
#include "framework/files/StoreReadAhead.h"

namespace QZ2::DataPrefetch {

namespace {

// One run of the worker.
struct Run : ReadAheadRun {
    std::vector<std::string> files;
    std::vector<StoreReadAhead> read; // the first files, in order; guarded by lock
};

ReadAheadSlot<Run> g_slot;
std::atomic<int> g_taken{0};

void work(Run& run)
{
    for (const std::string& file : run.files) {
        if (run.stopRequested())
            break;
        // Read without the lock, so take() can fetch an earlier store while this file is parsed.
        StoreReadAhead entry = StoreReadAhead::read(file, false);
        {
            const std::lock_guard hold(run.lock);
            run.read.push_back(std::move(entry));
        }
        run.changed.notify_all();
    }
    run.finish();
}

} // namespace

void start(std::vector<std::string> files)
{
    auto run = std::make_shared<Run>();
    run->files = std::move(files);
    run->read.reserve(run->files.size());
    g_slot.start(std::move(run), &work);
}

void stop() { g_slot.stop(); }

SmartPtr<PropertyStore> take(const std::string& file)
{
    const std::shared_ptr<Run> run = g_slot.current();
    if (!run)
        return nullptr;
    std::unique_lock hold(run->lock);
    for (size_t i = 0; i < run->files.size(); ++i) {
        if (run->files[i] != file)
            continue;
        // `finished` covers a worker that stopped before reaching file i; without it the wait
        // would not end.
        run->changed.wait(hold, [&] { return run->read.size() > i || run->finished; });
        // The store is null when the read failed or an earlier take() moved it out.
        if (run->read.size() <= i || !run->read[i].store)
            return nullptr;
        StoreReadAhead entry{file, std::move(run->read[i].store), run->read[i].stamp};
        hold.unlock();
        SmartPtr<PropertyStore> store = entry.take();
        if (store)
            ++g_taken;
        return store;
    }
    return nullptr;
}

void waitForWorker() { g_slot.waitForWorker(); }

int taken() { return g_taken; }

} // namespace QZ2::DataPrefetch
