// The system's version and the system-wide settings the saver touches.
#pragma once

#include "platform/win/types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;
static_assert(sizeof(OSVERSIONINFOA) == 148);

// The NT family, version 6.1 build 7601: the screen-saver password belongs to the session here, as on
// NT. Fails (ERROR_INVALID_PARAMETER) unless dwOSVersionInfoSize is the record's size.
BOOL GetVersionExA(LPOSVERSIONINFOA information);

#define SPI_SETSCREENSAVERRUNNING 0x0061
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002

// Linux has no screen-saver-running flag: SPI_SETSCREENSAVERRUNNING succeeds and changes nothing.
// Every other action fails with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);

#define BSF_POSTMESSAGE 0x00000010u
#define BSM_ALLCOMPONENTS 0x00000000u
#define BSM_APPLICATIONS 0x00000008u

// No program here listens for a settings-change broadcast: it succeeds (1) and sends nothing.
long BroadcastSystemMessageA(DWORD flags, LPDWORD recipients, UINT message, WPARAM wParam, LPARAM lParam);
