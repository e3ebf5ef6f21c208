#pragma once
// Holds one reference on an object for the length of a scope, so that game code
// called from a walk cannot destroy the object the walk stands on.
//
// An object nobody owns (count 0) is left alone: taking and dropping a
// reference would destroy it, and nothing else can.
namespace QZ2 {

template <class T>
class KeepAlive {
public:
    explicit KeepAlive(T* object) : m_object(object && object->refCount() > 0 ? object : nullptr)
    {
        if (m_object)
            m_object->addRef();
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;
    ~KeepAlive() { reset(); }

    // Trades the held objects, references and all.
    void swap(KeepAlive& other)
    {
        T* object = m_object;
        m_object = other.m_object;
        other.m_object = object;
    }

    // Drops the reference now.
    void reset()
    {
        if (T* object = m_object) {
            m_object = nullptr;
            object->release();
        }
    }

private:
    T* m_object;
};

} // namespace QZ2
