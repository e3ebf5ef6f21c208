#pragma once
// Vectors whose new elements of plain types are left unset: for buffers that are
// written whole right after they are sized (pictures, decoded rows), where zeroing
// them first is one more pass over fresh memory. `assign` and the sized
// constructor with a value still fill. Any thread.
#include <memory>
#include <utility>
#include <vector>

namespace kv::host {

template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    explicit UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* place) noexcept
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

template <class T>
using UnsetVector = std::vector<T, UnsetAllocator<T>>;

} // namespace kv::host
