#include "framework/files/DataPrefetch.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/files/StoreReadAhead.h"

namespace QZ2::DataPrefetch {

namespace {

// One run of the worker, shared with stop() and the taker.
struct Run {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> files;
    std::vector<StoreReadAhead> read; // the first files, in order; guarded by lock
    bool stopping = false;            // guarded by lock
    bool finished = false;            // the worker is through; guarded by lock
    std::thread worker;
};

std::mutex g_lock; // guards g_run and g_taken
std::shared_ptr<Run> g_run;
int g_taken = 0;

void work(Run& run)
{
    for (const std::string& file : run.files) {
        {
            const std::lock_guard hold(run.lock);
            if (run.stopping)
                break;
        }
        StoreReadAhead entry = StoreReadAhead::read(file, false);
        {
            const std::lock_guard hold(run.lock);
            run.read.push_back(std::move(entry));
        }
        run.changed.notify_all();
    }
    {
        const std::lock_guard hold(run.lock);
        run.finished = true;
    }
    run.changed.notify_all();
}

std::shared_ptr<Run> currentRun()
{
    const std::lock_guard hold(g_lock);
    return g_run;
}

} // namespace

void start(std::vector<std::string> files)
{
    stop();
    auto run = std::make_shared<Run>();
    run->files = std::move(files);
    run->read.reserve(run->files.size());
    run->worker = std::thread([raw = run.get()] { work(*raw); });
    const std::lock_guard hold(g_lock);
    g_run = std::move(run);
}

void stop()
{
    std::shared_ptr<Run> run;
    {
        const std::lock_guard hold(g_lock);
        run = std::move(g_run);
    }
    if (!run)
        return;
    {
        const std::lock_guard hold(run->lock);
        run->stopping = true;
    }
    if (run->worker.joinable())
        run->worker.join();
}

SmartPtr<PropertyStore> take(const std::string& file)
{
    const std::shared_ptr<Run> run = currentRun();
    if (!run)
        return nullptr;
    std::unique_lock hold(run->lock);
    for (size_t i = 0; i < run->files.size(); ++i) {
        if (run->files[i] != file)
            continue;
        run->changed.wait(hold, [&] { return run->read.size() > i || run->finished; });
        if (run->read.size() <= i || !run->read[i].store)
            return nullptr;
        StoreReadAhead entry{file, std::move(run->read[i].store), run->read[i].stamp};
        hold.unlock();
        SmartPtr<PropertyStore> store = entry.take();
        if (store) {
            const std::lock_guard counting(g_lock);
            ++g_taken;
        }
        return store;
    }
    return nullptr;
}

void waitForWorker()
{
    const std::shared_ptr<Run> run = currentRun();
    if (!run)
        return;
    std::unique_lock hold(run->lock);
    run->changed.wait(hold, [&] { return run->finished; });
}

int taken()
{
    const std::lock_guard hold(g_lock);
    return g_taken;
}

} // namespace QZ2::DataPrefetch
