#pragma once
// The framework's growable array.
//
// Fields are read directly by users: `items`, `count`, `capacity`. The buffer is
// raw memory from malloc. Capacity grows from 16 by doubling; clear() and resize()
// keep the buffer so per-frame lists reuse their memory; a copy allocates exactly
// the source's count. Elements that are trivially copyable move between buffers
// by their bytes; all others (strings, smart pointers, values with a virtual
// destructor) are relocated by move construction, so no element ever sees its
// own bytes copied behind its back. No operation checks an index.
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace QZ2 {

template <class T>
class QZVector {
public:
    T* items = nullptr;
    int count = 0;
    int capacity = 0;

    QZVector() = default;

    // `n` default-constructed elements in a buffer of exactly `n`.
    explicit QZVector(int n)
    {
        if (n > 0) {
            allocateExactly(n);
            for (int i = 0; i < n; ++i)
                new (items + i) T();
            count = n;
        }
    }

    struct Reserve { int n; };
    // An empty vector with a buffer of exactly `n` elements.
    explicit QZVector(Reserve reserve)
    {
        if (reserve.n > 0)
            allocateExactly(reserve.n);
    }

    QZVector(const QZVector& other)
    {
        if (other.count > 0) {
            allocateExactly(other.count);
            for (int i = 0; i < other.count; ++i)
                new (items + i) T(other.items[i]);
            count = other.count;
        }
    }

    QZVector(QZVector&& other) noexcept
        : items(std::exchange(other.items, nullptr)),
          count(std::exchange(other.count, 0)),
          capacity(std::exchange(other.capacity, 0))
    {
    }

    QZVector& operator=(const QZVector& other)
    {
        if (this == &other)
            return *this;
        destroyRange(0, count);
        count = 0;
        if (capacity < other.count) {
            std::free(items);
            items = nullptr;
            capacity = 0;
            allocateExactly(other.count);
        }
        for (int i = 0; i < other.count; ++i)
            new (items + i) T(other.items[i]);
        count = other.count;
        return *this;
    }

    QZVector& operator=(QZVector&& other) noexcept
    {
        if (this != &other) {
            destroyRange(0, count);
            std::free(items);
            items = std::exchange(other.items, nullptr);
            count = std::exchange(other.count, 0);
            capacity = std::exchange(other.capacity, 0);
        }
        return *this;
    }

    virtual ~QZVector()
    {
        destroyRange(0, count);
        std::free(items);
    }

    // The capacity that holds `needed` elements: from max(16, capacity), doubling.
    [[nodiscard]] int grownCapacity(int needed) const
    {
        int result = capacity >= 16 ? capacity : 16;
        while (result < needed)
            result *= 2;
        return result;
    }

    // Moves the elements into a new buffer of `newCapacity`; callers make sure it covers `count`.
    void reallocate(int newCapacity)
    {
        T* fresh = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(newCapacity)));
        if (!fresh)
            std::abort();
        relocate(fresh, items, count);
        std::free(items);
        items = fresh;
        capacity = newCapacity;
    }

    T* pushBack(const T& element)
    {
        if (capacity < count + 1) {
            if (isInside(element)) { // the element would move away under our feet
                T copy(element);
                return pushBack(std::move(copy));
            }
            reallocate(grownCapacity(count + 1));
        }
        T* slot = new (items + count) T(element);
        ++count;
        return slot;
    }

    T* pushBack(T&& element)
    {
        if (capacity < count + 1) {
            if (isInside(element)) {
                T moved(std::move(element));
                return pushBack(std::move(moved));
            }
            reallocate(grownCapacity(count + 1));
        }
        T* slot = new (items + count) T(std::move(element));
        ++count;
        return slot;
    }

    void resize(int n)
    {
        if (n == count)
            return;
        if (n > count) {
            if (capacity < n)
                reallocate(grownCapacity(n));
            for (int i = count; i < n; ++i)
                new (items + i) T();
        } else {
            destroyRange(n, count);
        }
        count = n;
    }

    void clear() { resize(0); }

    // Erases [first, last) and returns `first`. Erasing from the front into a
    // buffer where more elements stay than go re-buffers, so every position and
    // pointer into the vector is invalid after an erase.
    int erase(int first, int last)
    {
        if (first >= last)
            return first;
        const int removed = last - first;
        const int behind = count - last;
        destroyRange(first, last);
        if (first == 0 && behind > removed) {
            const int newCapacity = grownCapacity(count - removed);
            T* fresh = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(newCapacity)));
            if (!fresh)
                std::abort();
            relocate(fresh, items + last, behind);
            std::free(items);
            items = fresh;
            capacity = newCapacity;
        } else {
            relocate(items + first, items + last, behind);
        }
        count -= removed;
        return first;
    }

    // Erases the first element in [first, last) equal to `value`; returns its
    // position, or `last` when there is none.
    int remove(int first, int last, const T& value)
    {
        for (int i = first; i < last; ++i) {
            if (items[i] == value) {
                erase(i, i + 1);
                return i;
            }
        }
        return last;
    }

    // Erases the element at `position`.
    int remove(int position) { return erase(position, position + 1); }

    // Erases the first element equal to `value`; true when one was found.
    bool removeValue(const T& value)
    {
        const int before = count;
        return remove(0, before, value) != before;
    }

    // Opens a gap of `n` at `position` and copies `source[0..n)` into it.
    int insert(int position, const T* source, int n)
    {
        if (n <= 0)
            return position;
        if (capacity < count + n) {
            QZVector copy;
            if (source >= items && source < items + count) { // inserting from ourselves
                copy.allocateExactly(n);
                for (int i = 0; i < n; ++i)
                    new (copy.items + i) T(source[i]);
                copy.count = n;
                source = copy.items;
            }
            reallocate(grownCapacity(count + n));
            return insertWithRoom(position, source, n);
        }
        if (source >= items && source < items + count) {
            QZVector copy(Reserve{n});
            for (int i = 0; i < n; ++i)
                new (copy.items + i) T(source[i]);
            copy.count = n;
            return insertWithRoom(position, copy.items, n);
        }
        return insertWithRoom(position, source, n);
    }

    int insert(int position, const T& element) { return insert(position, &element, 1); }

    T& operator[](int index) { return items[index]; }
    const T& operator[](int index) const { return items[index]; }
    [[nodiscard]] int size() const { return count; }
    [[nodiscard]] bool empty() const { return count == 0; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }
    T& back() { return items[count - 1]; }
    const T& back() const { return items[count - 1]; }
    [[nodiscard]] int indexOf(const T& value) const
    {
        for (int i = 0; i < count; ++i)
            if (items[i] == value)
                return i;
        return -1;
    }
    [[nodiscard]] bool contains(const T& value) const { return indexOf(value) >= 0; }

private:
    void allocateExactly(int n)
    {
        items = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(n)));
        if (!items)
            std::abort();
        capacity = n;
    }

    bool isInside(const T& element) const { return &element >= items && &element < items + count; }

    void destroyRange(int first, int last)
    {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (int i = first; i < last; ++i)
                items[i].~T();
        }
    }

    // Moves `n` elements from `from` to `to` (ranges may overlap) and ends the
    // lives of the sources that are not overwritten.
    static void relocate(T* to, T* from, int n)
    {
        if (n <= 0 || to == from)
            return;
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memmove(static_cast<void*>(to), static_cast<const void*>(from), sizeof(T) * static_cast<size_t>(n));
        } else if (to < from) {
            for (int i = 0; i < n; ++i) {
                new (to + i) T(std::move(from[i]));
                from[i].~T();
            }
        } else {
            for (int i = n - 1; i >= 0; --i) {
                new (to + i) T(std::move(from[i]));
                from[i].~T();
            }
        }
    }

    int insertWithRoom(int position, const T* source, int n)
    {
        if (position > count)
            position = count;
        relocate(items + position + n, items + position, count - position);
        for (int i = 0; i < n; ++i)
            new (items + position + i) T(source[i]);
        count += n;
        return position;
    }
};

} // namespace QZ2

using QZ2::QZVector;
