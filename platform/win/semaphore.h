// Named semaphores (the exit semaphore) over POSIX named semaphores. A name maps to
// "/tidewren-<uid>-<session>-<name>" with every "/" and "\" turned into "_", the session being a hash of
// the runtime folder: only the programs that share the instance registry share a semaphore.
#pragma once

#include "platform/win/types.h"

#include <string>

#define SEMAPHORE_MODIFY_STATE 0x0002u
#define SYNCHRONIZE 0x00100000u
#define SEMAPHORE_ALL_ACCESS 0x001F0003u

// Opens an existing semaphore; null with ERROR_FILE_NOT_FOUND when there is none.
HANDLE OpenSemaphoreA(DWORD access, BOOL inheritHandle, LPCSTR name);
// Adds count (at least 1); the count before goes to previous when given.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LPLONG previous);

namespace tw::host {
std::string SemaphoreHostName(const char* name);
}  // namespace tw::host
