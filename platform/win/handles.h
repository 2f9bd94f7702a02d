// Kernel-object handles: find searches, semaphores, processes.
#pragma once

#include "platform/win/types.h"

// Closes any handle of the layer's kernel objects; false with ERROR_INVALID_HANDLE for anything else.
BOOL CloseHandle(HANDLE handle);
