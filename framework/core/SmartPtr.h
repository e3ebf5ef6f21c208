#pragma once
// A reference-counting pointer to a BaseObject subclass: holding a non-null
// pointer means holding one reference on the object.
#include <cstddef>
#include <utility>

namespace QZ2 {

template <class T>
class SmartPtr {
public:
    SmartPtr() = default;
    SmartPtr(T* object) : m_ptr(object) // NOLINT: implicit by design, like a raw pointer
    {
        if (m_ptr)
            m_ptr->addRef();
    }
    SmartPtr(std::nullptr_t) {}
    SmartPtr(const SmartPtr& other) : SmartPtr(other.m_ptr) {}
    SmartPtr(SmartPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    template <class U>
    SmartPtr(const SmartPtr<U>& other) : SmartPtr(other.get()) {}
    virtual ~SmartPtr()
    {
        if (m_ptr)
            m_ptr->release();
    }

    // The new object is retained before the old one is released, so assigning
    // the object already held never destroys it.
    SmartPtr& operator=(T* object)
    {
        if (object)
            object->addRef();
        T* old = m_ptr;
        m_ptr = object;
        if (old)
            old->release();
        return *this;
    }
    SmartPtr& operator=(const SmartPtr& other) { return *this = other.m_ptr; }
    SmartPtr& operator=(SmartPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = m_ptr;
            m_ptr = std::exchange(other.m_ptr, nullptr);
            if (old)
                old->release();
        }
        return *this;
    }

    void reset() { *this = nullptr; }

    [[nodiscard]] T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    operator T*() const { return m_ptr; } // NOLINT: the framework passes held objects as raw pointers

    // Templates, so that neither side is converted to get here: with the implicit
    // conversions both ways, plain overloads and their C++20 reversed forms would
    // each win on one side of `held == raw` and the call would be ambiguous.
    template <class U>
    friend bool operator==(const SmartPtr& a, const SmartPtr<U>& b) { return a.m_ptr == b.get(); }
    template <class U>
    friend bool operator==(const SmartPtr& a, U* b) { return a.m_ptr == b; }
    friend bool operator==(const SmartPtr& a, std::nullptr_t) { return a.m_ptr == nullptr; }

private:
    T* m_ptr = nullptr;
};

} // namespace QZ2
