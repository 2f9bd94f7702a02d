/*
 * Backs the Windows semaphore calls with POSIX named semaphores. OpenSemaphoreA builds the host
 * name, opens the semaphore and registers it through AddHandle inside a SemaphoreObject;
 * ReleaseSemaphore gets that object back from the handle and posts to it. Failures set the last
 * error and return null or FALSE.
 */
#include "platform/win/semaphore.h"

#include "platform/win/errors.h"
#include "platform/win/host_handles.h"
#include "platform/win/host_instances.h"

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace {

// Owns one successfully opened sem_t. Destruction closes it for this process only; the name stays,
// since sem_close does not unlink.
class SemaphoreObject : public tw::host::KernelObject {
public:
    explicit SemaphoreObject(sem_t* semaphore) : semaphore_(semaphore) {}
    ~SemaphoreObject() override { sem_close(semaphore_); }
    sem_t* Get() const { return semaphore_; }

private:
    sem_t* semaphore_;
};

}  // namespace

namespace tw::host {
std::string SemaphoreHostName(const char* name)
{
    uint32_t session = 2166136261u;  // FNV-1a
    for (char c : InstanceFolder())
        session = (session ^ uint8_t(c)) * 16777619u;
    char sessionText[16];
    std::snprintf(sessionText, sizeof sessionText, "%08x", session);
    std::string host = "/tidewren-" + std::to_string(getuid()) + "-" + sessionText + "-";
    // POSIX leaves slashes after the first one implementation-defined, so "a\b/c" becomes "a_b_c".
    // A null name yields just the prefix.
    for (const char* p = name; p && *p; ++p)
        host += (*p == '/' || *p == '\\') ? '_' : *p;
    return host;
}
}  // namespace tw::host

HANDLE OpenSemaphoreA(DWORD, BOOL inheritHandle, LPCSTR name)
{
    if (!name || !*name || inheritHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Flags of 0 leave out O_CREAT, so a missing semaphore gives ENOENT instead of being created.
    sem_t* semaphore = sem_open(tw::host::SemaphoreHostName(name).c_str(), 0);
    if (semaphore == SEM_FAILED) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : tw::host::ErrorFromErrno(errno));
        return nullptr;
    }
    return tw::host::AddHandle(std::make_unique<SemaphoreObject>(semaphore));
}

BOOL ReleaseSemaphore(HANDLE handle, LONG count, LPLONG previous)
{
    SemaphoreObject* object = tw::host::HandleObject<SemaphoreObject>(handle);
    if (!object || count < 1) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    int before = 0;
    sem_getvalue(object->Get(), &before);
    // sem_post adds one at a time, so a count of 3 takes three posts.
    for (LONG i = 0; i < count; ++i) {
        if (sem_post(object->Get()) != 0) {
            tw::host::SetLastErrorFromErrno();
            return FALSE;
        }
    }
    if (previous)
        *previous = before;
    return TRUE;
}
