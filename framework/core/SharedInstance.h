#pragma once
// Mix-in of a service that exists once and that other threads (the loader
// thread) read as well: like iInstance, but the instance pointer is published
// with release and read with acquire, so a thread that sees the pointer sees the
// object it points to. Whoever creates the instance stores it there.
#include <atomic>

namespace QZ2 {

template <class T>
class iSharedInstance {
public:
    class Pointer {
    public:
        Pointer& operator=(T* value)
        {
            m_value.store(value, std::memory_order_release);
            return *this;
        }
        operator T*() const { return m_value.load(std::memory_order_acquire); }
        T* operator->() const { return *this; }

    private:
        std::atomic<T*> m_value{nullptr};
    };

    virtual ~iSharedInstance() = default;
    static inline Pointer instance;
};

} // namespace QZ2
