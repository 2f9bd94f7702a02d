/*
 * Keeps one process-wide table of kernel objects, made on first use and handing out 4, 8, 12 and
 * so on; CloseHandle and the layer's own handle functions all go through it.
 */
#include "platform/win/handles.h"
#include "platform/win/host_handles.h"

namespace tw::host {
namespace {

HandleTable<KernelObject>& Table()
{
    static HandleTable<KernelObject> table(4);
    return table;
}

}  // namespace

HANDLE AddHandle(std::unique_ptr<KernelObject> object) { return Table().Add(std::move(object)); }

KernelObject* LookupHandle(HANDLE handle) { return Table().Lookup(handle); }

bool RemoveHandle(HANDLE handle) { return Table().Remove(handle); }

}  // namespace tw::host

BOOL CloseHandle(HANDLE handle) { return tw::host::RemoveHandle(handle) ? TRUE : FALSE; }
