#pragma once
// The thread of a read-ahead and the slot that holds its current run, shared by
// the worker, the takers and stop(), so that a taker still waiting when stop()
// lets go is never left with freed state. A read-ahead's run derives from
// ReadAheadRun and adds what its worker fills (guarded by `lock`); the worker
// calls finish() when through and checks stopRequested() between its pieces.
// start and stop are for the main thread; current and waitForWorker any thread.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace QZ2 {

struct ReadAheadRun {
    std::mutex lock;
    std::condition_variable changed;
    bool stopping = false; // guarded by lock
    bool finished = false; // the worker is through; guarded by lock
    std::thread worker;

    [[nodiscard]] bool stopRequested()
    {
        const std::lock_guard hold(lock);
        return stopping;
    }
    void finish()
    {
        {
            const std::lock_guard hold(lock);
            finished = true;
        }
        changed.notify_all();
    }
};

template <class Run>
class ReadAheadSlot {
public:
    // Stops a run still going, then starts `work` on the new one's worker.
    void start(std::shared_ptr<Run> run, void (*work)(Run&))
    {
        stop();
        run->worker = std::thread([work, raw = run.get()] { work(*raw); });
        const std::lock_guard hold(m_lock);
        m_run = std::move(run);
    }
    // Asks the worker to stop, joins it and lets the run go. Nothing when idle.
    void stop()
    {
        std::shared_ptr<Run> run;
        {
            const std::lock_guard hold(m_lock);
            run = std::move(m_run);
        }
        if (!run)
            return;
        {
            const std::lock_guard hold(run->lock);
            run->stopping = true;
        }
        if (run->worker.joinable())
            run->worker.join();
        // A taker still waiting sees the end of the run and gives up.
        run->changed.notify_all();
    }
    [[nodiscard]] std::shared_ptr<Run> current() const
    {
        const std::lock_guard hold(m_lock);
        return m_run;
    }
    // Waits until the current run's worker is through (for tests).
    void waitForWorker() const
    {
        const std::shared_ptr<Run> run = current();
        if (!run)
            return;
        std::unique_lock hold(run->lock);
        run->changed.wait(hold, [&] { return run->finished; });
    }

private:
    mutable std::mutex m_lock;
    std::shared_ptr<Run> m_run;
};

} // namespace QZ2
