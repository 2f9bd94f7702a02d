// The system's growable array: count, capacity, grow step and one C-heap buffer of plain elements.
// Elements are bytes to the array: it never constructs, copies through constructors or destroys
// them. The operations that delete or release elements exist only for pointer arrays.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// Every buffer of every array is had through this one function (realloc semantics), so tests can
// make memory run out.
inline void* (*g_DynArrayRealloc)(void* block, size_t bytes) = std::realloc;

template <typename T>
class DynArray {
    static_assert(std::is_trivially_copyable_v<T>, "DynArray moves its elements as bytes");

public:
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t growStep = 1;
    T* items = nullptr;

    DynArray() = default;

    // Starts empty; when the buffer cannot be had the copy stays empty rather than half-made.
    DynArray(const DynArray& other)
    {
        if (other.count > 0 && Reserve(static_cast<uint32_t>(other.count))) {
            std::memcpy(static_cast<void*>(items), other.items, sizeof(T) * static_cast<size_t>(other.count));
            count = other.count;
        }
    }

    DynArray(DynArray&& other) noexcept
        : count(other.count), capacity(other.capacity), growStep(other.growStep), items(other.items)
    {
        other.count = 0;
        other.capacity = 0;
        other.items = nullptr;
    }

    // Keeps the old contents when the new buffer cannot be had; assigning an array to itself keeps it.
    DynArray& operator=(const DynArray& other)
    {
        if (this == &other)
            return *this;
        if (other.count == 0) {
            count = 0;
            return *this;
        }
        T* copy = static_cast<T*>(g_DynArrayRealloc(nullptr, sizeof(T) * static_cast<size_t>(other.count)));
        if (!copy)
            return *this;
        std::memcpy(static_cast<void*>(copy), other.items, sizeof(T) * static_cast<size_t>(other.count));
        std::free(items);
        items = copy;
        capacity = count = other.count;
        return *this;
    }

    DynArray& operator=(DynArray&& other) noexcept
    {
        if (this != &other) {
            std::free(items);
            count = other.count;
            capacity = other.capacity;
            growStep = other.growStep;
            items = other.items;
            other.count = 0;
            other.capacity = 0;
            other.items = nullptr;
        }
        return *this;
    }

    virtual ~DynArray() { RemoveAll(); }

    T& operator[](uint32_t i) { return items[i]; }
    const T& operator[](uint32_t i) const { return items[i]; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    // 0 frees the buffer; a request within the capacity does nothing; else the capacity grows to at
    // least n and by at least growStep. Returns 0, with the array unchanged, when memory runs out.
    int Reserve(uint32_t n)
    {
        if (n == 0) {
            RemoveAll();
            return 1;
        }
        if (n <= static_cast<uint32_t>(capacity))
            return 1;
        int64_t wanted = static_cast<int64_t>(capacity) + (growStep > 0 ? growStep : 0);
        if (wanted < static_cast<int64_t>(n))
            wanted = n;
        if (wanted > INT32_MAX || static_cast<uint64_t>(wanted) > SIZE_MAX / sizeof(T))
            return 0;
        void* grown = g_DynArrayRealloc(static_cast<void*>(items), sizeof(T) * static_cast<size_t>(wanted));
        if (!grown)
            return 0;
        items = static_cast<T*>(grown);
        capacity = static_cast<int32_t>(wanted);
        return 1;
    }

    int Add(const T& element)
    {
        // The element may live in this array's own buffer, which Reserve can move.
        T copy = element;
        if (!Reserve(static_cast<uint32_t>(count) + 1))
            return 0;
        items[count++] = copy;
        return 1;
    }

    // Inserts n elements from source at position at (clamped to the count), keeping order.
    int InsertAt(uint32_t at, const T* source, uint32_t n)
    {
        if (n == 0)
            return 1;
        if (!source)
            return 0;
        if (at > static_cast<uint32_t>(count))
            at = static_cast<uint32_t>(count);
        if (static_cast<uint64_t>(count) + n > INT32_MAX)
            return 0;
        // A source inside this buffer would move with Reserve and with the gap below: copy it first.
        T* own = nullptr;
        if (source + n > items && source < items + count) {
            own = static_cast<T*>(g_DynArrayRealloc(nullptr, sizeof(T) * n));
            if (!own)
                return 0;
            std::memcpy(static_cast<void*>(own), source, sizeof(T) * n);
            source = own;
        }
        int ok = Reserve(static_cast<uint32_t>(count) + n);
        if (ok) {
            std::memmove(static_cast<void*>(items + at + n), items + at, sizeof(T) * (count - at));
            std::memcpy(static_cast<void*>(items + at), source, sizeof(T) * n);
            count += static_cast<int32_t>(n);
        }
        std::free(own);
        return ok;
    }

    // n = 0 removes one element by moving the last into its place (order not kept); n > 0 removes the
    // run [index, index + n) clipped to the count and closes the gap keeping order.
    void RemoveAt(uint32_t index, uint32_t n)
    {
        if (index >= static_cast<uint32_t>(count))
            return;
        if (n == 0) {
            items[index] = items[count - 1];
            --count;
            return;
        }
        uint32_t end = static_cast<uint32_t>(count) - index < n ? static_cast<uint32_t>(count) : index + n;
        std::memmove(static_cast<void*>(items + index), items + end, sizeof(T) * (count - end));
        count -= static_cast<int32_t>(end - index);
    }

    // The first position in [start, start + n) clipped to the count whose element equals value; -1 if none.
    int Find(const T& value, uint32_t start, uint32_t n) const
        requires std::equality_comparable<T>
    {
        if (start >= static_cast<uint32_t>(count))
            return -1;
        uint32_t end = static_cast<uint32_t>(count) - start < n ? static_cast<uint32_t>(count) : start + n;
        for (uint32_t i = start; i < end; ++i)
            if (items[i] == value)
                return static_cast<int>(i);
        return -1;
    }

    int IndexOf(const T& value) const
        requires std::equality_comparable<T>
    {
        return Find(value, 0, static_cast<uint32_t>(count));
    }

    // Deletes the element (through its virtual destructor) and removes its slot as RemoveAt (pos, n).
    int RemoveAndDelete(T element, uint32_t n)
        requires std::is_pointer_v<T>
    {
        int at = IndexOf(element);
        if (at < 0)
            return 0;
        delete items[at];
        RemoveAt(static_cast<uint32_t>(at), n);
        return 1;
    }

    // Deletes every element through its virtual destructor, then frees the buffer.
    void DeleteAll()
        requires std::is_pointer_v<T>
    {
        for (int32_t i = 0; i < count; ++i)
            delete items[i];
        RemoveAll();
    }

    // Frees every element of a record type without destructor, then frees the buffer.
    void DeleteAllPlain()
        requires std::is_pointer_v<T> && std::is_trivially_destructible_v<std::remove_pointer_t<T>>
    {
        for (int32_t i = 0; i < count; ++i)
            delete items[i];
        RemoveAll();
    }

    // Releases every COM element, then frees the buffer.
    void ReleaseAll()
        requires std::is_pointer_v<T> && requires(T p) { p->Release(); }
    {
        for (int32_t i = 0; i < count; ++i) {
            if (items[i]) {
                items[i]->Release();
                items[i] = nullptr;
            }
        }
        RemoveAll();
    }

    // Becomes a copy of other holding a reference of its own to each element. The new buffer is had
    // before anything is released, so when memory runs out the array keeps its old elements and 0 is
    // returned; copying an array onto itself keeps it.
    int CopyAddRef(const DynArray& other)
        requires std::is_pointer_v<T> && requires(T p) { p->AddRef(); p->Release(); }
    {
        if (this == &other)
            return 1;
        T* copy = nullptr;
        if (other.count > 0) {
            copy = static_cast<T*>(g_DynArrayRealloc(nullptr, sizeof(T) * static_cast<size_t>(other.count)));
            if (!copy)
                return 0;
            std::memcpy(static_cast<void*>(copy), other.items, sizeof(T) * static_cast<size_t>(other.count));
            for (int32_t i = 0; i < other.count; ++i)
                if (copy[i])
                    copy[i]->AddRef();
        }
        ReleaseAll();
        items = copy;
        capacity = count = other.count;
        return 1;
    }

    void RemoveAll()
    {
        std::free(items);
        items = nullptr;
        capacity = 0;
        count = 0;
    }
};

// A pointer array that owns its elements: its destructor deletes every one.
template <typename T>
class OwnedPtrArray : public DynArray<T*> {
public:
    OwnedPtrArray() = default;
    OwnedPtrArray(const OwnedPtrArray&) = delete;
    OwnedPtrArray& operator=(const OwnedPtrArray&) = delete;
    ~OwnedPtrArray() override { this->DeleteAll(); }
};
