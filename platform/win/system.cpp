/*
 * Gives fixed answers to version, settings and broadcast calls: results depend on the arguments
 * alone, no state is kept, and a refused call sets the last error.
 */
#include "platform/win/system.h"

#include "platform/win/errors.h"

BOOL GetVersionExA(LPOSVERSIONINFOA information)
{
    if (!information || information->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *information = OSVERSIONINFOA{sizeof(OSVERSIONINFOA), 6, 1, 7601, VER_PLATFORM_WIN32_NT, {}};
    return TRUE;
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID, UINT)
{
    if (action == SPI_SETSCREENSAVERRUNNING)
        return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

long BroadcastSystemMessageA(DWORD, LPDWORD, UINT, WPARAM, LPARAM) { return 1; }
