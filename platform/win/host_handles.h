// Inside the layer only: the tables of objects behind handles, and the one of kernel objects (find
// searches, semaphores, processes). Handles are numbers that are never reused, so a stale or forged
// handle is refused rather than reaching another object.
#pragma once

#include "platform/win/errors.h"
#include "platform/win/types.h"

#include <map>
#include <memory>
#include <mutex>

namespace tw::host {

template <class Base>
class HandleTable {
public:
    // Handles start at first and step by 4, as Windows hands them out; 0 and -1 never occur.
    explicit HandleTable(uintptr_t first) : next_(first) {}

    // Takes the object over and returns its new handle (null when the object is null).
    void* Add(std::unique_ptr<Base> object)
    {
        if (!object)
            return nullptr;
        std::lock_guard guard(lock_);
        const uintptr_t value = next_;
        next_ += 4;
        objects_.emplace(value, std::move(object));
        return reinterpret_cast<void*>(value);
    }

    // The live object behind a handle; null (with ERROR_INVALID_HANDLE) for an unknown handle.
    Base* Lookup(const void* handle)
    {
        std::lock_guard guard(lock_);
        auto found = objects_.find(reinterpret_cast<uintptr_t>(handle));
        if (found == objects_.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        return found->second.get();
    }

    // Destroys the object and forgets the handle; false (with ERROR_INVALID_HANDLE) for an unknown handle.
    bool Remove(const void* handle)
    {
        std::unique_ptr<Base> object;
        {
            std::lock_guard guard(lock_);
            auto found = objects_.find(reinterpret_cast<uintptr_t>(handle));
            if (found == objects_.end()) {
                SetLastError(ERROR_INVALID_HANDLE);
                return false;
            }
            object = std::move(found->second);
            objects_.erase(found);
        }
        return true;  // the object is destroyed here, outside the lock
    }

private:
    std::mutex lock_;
    std::map<uintptr_t, std::unique_ptr<Base>> objects_;
    uintptr_t next_;
};

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// Takes the object over and returns its new handle (null when the object is null).
HANDLE AddHandle(std::unique_ptr<KernelObject> object);

// The live object behind a handle when it is of type T; null (with ERROR_INVALID_HANDLE) otherwise.
KernelObject* LookupHandle(HANDLE handle);
template <class T>
T* HandleObject(HANDLE handle)
{
    return dynamic_cast<T*>(LookupHandle(handle));
}

// Destroys the object and forgets the handle; false (with ERROR_INVALID_HANDLE) for an unknown handle.
bool RemoveHandle(HANDLE handle);

}  // namespace tw::host
