#pragma once
// The framework's locks.
//
// QZ2::Mutex is the lock interface; QZ2::MutexWin32 its one implementation, a
// re-entrant lock (the thread that holds it may take it again, and must unlock
// it as often) with a text label that names nothing outside the process - it
// only tells locks apart when debugging. QZ2::MutexLock takes a mutex for one
// scope. The input handler, the log and the resource manager with its loader
// thread own their locks; any thread may lock them.
#include <mutex>
#include <string>

namespace QZ2 {

class Mutex {
public:
    virtual ~Mutex() = default;
    virtual void unlock() = 0;
    virtual void lock() = 0;
};

class MutexWin32 : public Mutex {
public:
    explicit MutexWin32(std::string name) : name(std::move(name)) {}
    MutexWin32(const MutexWin32&) = delete;
    MutexWin32& operator=(const MutexWin32&) = delete;

    // A new mutex with the label; the caller owns it and deletes it.
    [[nodiscard]] static MutexWin32* create(const std::string& name);

    void unlock() override { criticalSection.unlock(); }
    void lock() override { criticalSection.lock(); }

    [[nodiscard]] const std::string& getName() const { return name; }

private:
    std::recursive_mutex criticalSection;
    std::string name;
};

// Holds `mutex` from construction to destruction; a null mutex makes both a no-op.
class MutexLock {
public:
    explicit MutexLock(Mutex* mutex) : mutex(mutex)
    {
        if (mutex)
            mutex->lock();
    }
    explicit MutexLock(Mutex& mutex) : MutexLock(&mutex) {}
    ~MutexLock()
    {
        if (mutex)
            mutex->unlock();
        mutex = nullptr;
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex* mutex;
};

} // namespace QZ2
