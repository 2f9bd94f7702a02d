// File times (FILETIME: 100-nanosecond intervals since 1601-01-01) and calendar times (SYSTEMTIME).
#pragma once

#include "platform/win/types.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1..12
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;
static_assert(sizeof(SYSTEMTIME) == 16);

void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTimeAsFileTime(FILETIME* time);
// Fails (ERROR_INVALID_PARAMETER) for a field out of range; wDayOfWeek is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* system, FILETIME* file);
// Fails for times past the year 30827, like Windows.
BOOL FileTimeToSystemTime(const FILETIME* file, LPSYSTEMTIME system);
// Local time uses the host time zone's offset at that moment.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

namespace tw::host {
// A POSIX time (seconds and nanoseconds since 1970, UTC) as a FILETIME.
FILETIME FileTimeFromUnix(int64_t seconds, long nanoseconds);
}  // namespace tw::host
