#pragma once
// A whole file in memory: an owned array of T and its length. Readers make one
// empty (usually on the stack), QZ2::readFile fills it, the destructor frees it.
// Reference counted like every framework object, but normally used as a value.
// One thread at a time.
#include <cstdint>
#include <memory>
#include <new>

#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

template <class T>
class MemoryBuffer_t : public BaseObject {
    QZ2_OBJECT(types::MemoryBuffer_t)
public:
    MemoryBuffer_t() = default;
    MemoryBuffer_t(const MemoryBuffer_t&) = delete;
    MemoryBuffer_t& operator=(const MemoryBuffer_t&) = delete;

    // Drops the contents and makes room for `count` uninitialised elements (none
    // for 0 or less). False, with the buffer empty, when memory runs out.
    [[nodiscard]] bool allocate(int32_t count)
    {
        free();
        if (count <= 0)
            return true;
        m_data.reset(new (std::nothrow) T[static_cast<size_t>(count)]);
        if (!m_data)
            return false;
        m_size = count;
        return true;
    }
    void free()
    {
        m_data.reset();
        m_size = 0;
    }

    [[nodiscard]] T* data() { return m_data.get(); }
    [[nodiscard]] const T* data() const { return m_data.get(); }
    [[nodiscard]] int32_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    T* begin() { return m_data.get(); }
    T* end() { return m_data.get() + m_size; }
    const T* begin() const { return m_data.get(); }
    const T* end() const { return m_data.get() + m_size; }

private:
    std::unique_ptr<T[]> m_data; // null when empty
    int32_t m_size = 0;
};

} // namespace QZ2
