// Text helpers: the Windows string calls and the ANSI-to-wide conversion. The ANSI code page is UTF-8.
#pragma once

#include "platform/win/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008

// Ordinal comparisons, ASCII letters folded to lower case; -1, 0 or 1 (null sorts first).
int lstrcmpiA(LPCSTR a, LPCSTR b);
int lstrcmpA(LPCSTR a, LPCSTR b);
int stricmp(const char* a, const char* b);
int lstrlenA(LPCSTR text);  // 0 for null

// Every code page is UTF-8 here. Ill-formed bytes become U+FFFD (or fail with
// ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS). Length -1 converts up to and including
// the NUL. With wideCount 0 the call returns the count needed. When the result does not fit, the
// buffer holds as many whole characters as fit and the call returns 0 with ERROR_INSUFFICIENT_BUFFER.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideCount);
