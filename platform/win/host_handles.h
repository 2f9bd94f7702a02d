// Inside the layer only: the table of kernel-object handles (find searches, semaphores, processes).
// Handles are numbers that are never reused, so a stale or forged handle is refused rather than
// reaching another object.
#pragma once

#include "platform/win/types.h"

#include <memory>

namespace tw::host {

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
