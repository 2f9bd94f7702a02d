/*
 * Converts between POSIX times, FILETIME tick counts and calendar fields. The arithmetic uses one
 * 64-bit number, which Ticks joins from the two halves of a FILETIME and FromTicks splits again,
 * while two day helpers turn dates into day numbers counted from 1970 and back. The clock calls
 * read CLOCK_REALTIME and pass the result through FromTm or FileTimeFromUnix. A conversion that
 * refuses its input sets the last error and leaves the output unwritten.
 */
#include "platform/win/filetime.h"

#include "platform/win/errors.h"

#include <ctime>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
// Exactly 134774 days of 86400 seconds; FileTimeToSystemTime relies on that division leaving no
// remainder.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;

uint64_t Ticks(const FILETIME& time) { return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

FILETIME FromTicks(uint64_t ticks) { return FILETIME{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)}; }

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so a leap day falls at the end of its year. For 1970-01-01, y
    // becomes 1969, which gives era 4, yoe 369 and doy 306.
    y -= m <= 2;
    // Integer division truncates toward zero; taking 399 off negative years rounds down instead
    // and keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Adding -3 to the unsigned m wraps round to m - 3, so March counts as 0 and February as 11.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 this is 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Leap days are taken out before dividing by 365. Day 0 has doe 135080, and (135080 - 92 + 3 -
    // 0) / 365 gives 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table unchecked.
unsigned DaysInMonth(int64_t y, unsigned m)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

SYSTEMTIME FromTm(const std::tm& tm, long nanoseconds)
{
    SYSTEMTIME out{};
    out.wYear = WORD(tm.tm_year + 1900);
    out.wMonth = WORD(tm.tm_mon + 1);
    out.wDayOfWeek = WORD(tm.tm_wday);
    out.wDay = WORD(tm.tm_mday);
    out.wHour = WORD(tm.tm_hour);
    out.wMinute = WORD(tm.tm_min);
    // A leap second (60) is held at 59, the highest value SystemTimeToFileTime accepts.
    out.wSecond = WORD(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    out.wMilliseconds = WORD(nanoseconds / 1000000);
    return out;
}

}  // namespace

namespace tw::host {
FILETIME FileTimeFromUnix(int64_t seconds, long nanoseconds)
{
    // Second 0 gives 116444736000000000 ticks. Times before 1601 come out negative and are held at
    // 0.
    int64_t ticks = (seconds + kSecondsFrom1601To1970) * kTicksPerSecond + nanoseconds / 100;
    return FromTicks(ticks < 0 ? 0 : uint64_t(ticks));
}
}  // namespace tw::host

void GetSystemTime(LPSYSTEMTIME time)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm;
    gmtime_r(&now.tv_sec, &tm);
    *time = FromTm(tm, now.tv_nsec);
}

void GetLocalTime(LPSYSTEMTIME time)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm;
    localtime_r(&now.tv_sec, &tm);
    *time = FromTm(tm, now.tv_nsec);
}

void GetSystemTimeAsFileTime(FILETIME* time)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    *time = tw::host::FileTimeFromUnix(now.tv_sec, now.tv_nsec);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* system, FILETIME* file)
{
    // The month is checked before DaysInMonth uses it as an index, so the order of these tests
    // matters. The year limits keep the tick count from 0 up to what a signed 64-bit number holds.
    if (!system || !file || system->wYear < 1601 || system->wYear > 30827 || system->wMonth < 1 ||
        system->wMonth > 12 || system->wDay < 1 || system->wDay > DaysInMonth(system->wYear, system->wMonth) ||
        system->wHour > 23 || system->wMinute > 59 || system->wSecond > 59 || system->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t days = DaysFromCivil(system->wYear, system->wMonth, system->wDay);
    int64_t seconds = days * 86400 + system->wHour * 3600 + system->wMinute * 60 + system->wSecond;
    int64_t ticks = (seconds + kSecondsFrom1601To1970) * kTicksPerSecond + int64_t(system->wMilliseconds) * 10000;
    *file = FromTicks(uint64_t(ticks));
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* file, LPSYSTEMTIME system)
{
    if (!file || !system || Ticks(*file) >= 0x8000000000000000ull) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t ticks = Ticks(*file);
    int64_t totalSeconds = int64_t(ticks / kTicksPerSecond);
    int64_t days = totalSeconds / 86400;
    int64_t secondOfDay = totalSeconds % 86400;
    int64_t year;
    unsigned month, day;
    CivilFromDays(days - kSecondsFrom1601To1970 / 86400, year, month, day);
    // Tick counts below 2^63 still reach into the year 30828, so the year needs its own check.
    if (year > 30827) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    system->wYear = WORD(year);
    system->wMonth = WORD(month);
    system->wDay = WORD(day);
    // 1970-01-01 is day 134774, and 134775 % 7 = 4, a Thursday.
    system->wDayOfWeek = WORD((days + 1) % 7);  // 1601-01-01 was a Monday
    system->wHour = WORD(secondOfDay / 3600);
    system->wMinute = WORD(secondOfDay / 60 % 60);
    system->wSecond = WORD(secondOfDay % 60);
    system->wMilliseconds = WORD(ticks % kTicksPerSecond / 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local)
{
    if (!utc || !local) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t ticks = int64_t(Ticks(*utc));
    time_t seconds = time_t(ticks / kTicksPerSecond - kSecondsFrom1601To1970);
    std::tm tm;
    // The offset is the one in force at the converted time, so daylight saving follows that date
    // and not today's. One hour east adds 36000000000 ticks; if localtime_r fails, the offset is
    // 0.
    long offset = localtime_r(&seconds, &tm) ? tm.tm_gmtoff : 0;
    int64_t shifted = ticks + int64_t(offset) * kTicksPerSecond;
    *local = FromTicks(uint64_t(shifted < 0 ? 0 : shifted));
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // Both pointers must be valid, as there is no null check.
    uint64_t x = Ticks(*a), y = Ticks(*b);
    return x < y ? -1 : x > y ? 1 : 0;
}
