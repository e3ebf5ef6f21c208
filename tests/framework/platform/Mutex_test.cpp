/*
 * Checks that a thread can take a mutex it already holds, that other threads stay out until the
 * last hold ends, and that the log keeps the settings of its first request. Holds are scoped
 * objects, so the nested blocks decide when the mutex comes free.
 */
#include "framework/platform/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "framework/platform/Log.h"

namespace {

TEST(Mutex, LockIsReentrantOnOneThread)
{
    std::unique_ptr<QZ2::MutexWin32> mutex(QZ2::MutexWin32::create("INPUTHANDLER_Test"));
    ASSERT_TRUE(mutex);
    EXPECT_EQ(mutex->getName(), "INPUTHANDLER_Test");
    QZ2::MutexLock outer(mutex.get());
    QZ2::MutexLock inner(mutex.get()); // would deadlock if not re-entrant
    QZ2::MutexLock none(static_cast<QZ2::Mutex*>(nullptr)); // no-op
}

TEST(Mutex, LockExcludesOtherThreadsUntilLastUnlock)
{
    QZ2::MutexWin32 mutex("x");
    std::atomic<bool> acquired{false};
    std::thread other;
    {
        QZ2::MutexLock outer(mutex);
        {
            QZ2::MutexLock inner(mutex);
        }
        other = std::thread([&] {
            QZ2::MutexLock lock(mutex);
            acquired = true;
        });
        // The other thread cannot pass while one of our two holds remains.
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        EXPECT_FALSE(acquired);
    }
    // The join has to wait until the outer block has closed; inside it, both threads would wait
    // for each other for ever.
    other.join();
    EXPECT_TRUE(acquired);
}

TEST(Log, FirstCallFixesTheSettings)
{
    // The log is one shared instance, so this has to be the first request for it in the process.
    QZ2::Log* log = QZ2::Log::getInstance(QZ2::Log::OUTPUT_FILE, QZ2::Log::PRIORITY_ERROR, "log");
    EXPECT_EQ(log->getOutput(), 2);
    EXPECT_EQ(log->getPriority(), 2);
    EXPECT_EQ(log->getLock().getName(), "_LOGGING_MUTEXNAMElog");
    QZ2::Log* again = QZ2::Log::getInstance(1, 0, "other");
    EXPECT_EQ(again, log);
    EXPECT_EQ(again->getOutput(), 2);
}

} // namespace
