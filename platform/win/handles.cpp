#include "platform/win/handles.h"
#include "platform/win/host_handles.h"

#include "platform/win/errors.h"

#include <map>
#include <mutex>

namespace tw::host {
namespace {

struct HandleTable {
    std::mutex lock;
    std::map<uintptr_t, std::unique_ptr<KernelObject>> objects;
    uintptr_t next = 4;  // multiples of 4, as Windows hands them out; 0 and -1 never occur
};

HandleTable& Table()
{
    static HandleTable table;
    return table;
}

}  // namespace

HANDLE AddHandle(std::unique_ptr<KernelObject> object)
{
    if (!object)
        return nullptr;
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

KernelObject* LookupHandle(HANDLE handle)
{
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (found == table.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return found->second.get();
}

bool RemoveHandle(HANDLE handle)
{
    std::unique_ptr<KernelObject> object;
    {
        HandleTable& table = Table();
        std::lock_guard guard(table.lock);
        auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (found == table.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        object = std::move(found->second);
        table.objects.erase(found);
    }
    return true;  // the object is destroyed here, outside the lock
}

}  // namespace tw::host

BOOL CloseHandle(HANDLE handle) { return tw::host::RemoveHandle(handle) ? TRUE : FALSE; }
