/*
 * Checks the conversion between calendar time and FILETIME, a count of 100 ns ticks since 1601. A
 * table of known pairs goes through both directions, impossible dates must be refused with an
 * error code, and the two clock calls must agree with each other.
 */
#include "platform/win/errors.h"
#include "platform/win/filetime.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Joins the two 32-bit halves; the high half is widened before the shift so no bits are lost.
uint64_t Ticks(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }
}  // namespace

TEST(FileTime, ConvertsCalendarTimesBothWays)
{
    struct Case {
        SYSTEMTIME calendar;  // wDayOfWeek as FileTimeToSystemTime gives it back
        uint64_t ticks;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull},
        {{2026, 12, 5, 18, 19, 7, 4, 1}, 134420944240010000ull},
        {{30827, 12, 5, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0ull},
    };
    for (const Case& c : cases) {
        FILETIME file;
        ASSERT_TRUE(SystemTimeToFileTime(&c.calendar, &file)) << c.calendar.wYear;
        EXPECT_EQ(Ticks(file), c.ticks) << c.calendar.wYear;
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&file, &back));
        // SYSTEMTIME is eight 16-bit fields without padding, so comparing bytes compares each
        // field, the computed weekday included.
        EXPECT_EQ(0, memcmp(&back, &c.calendar, sizeof(back))) << c.calendar.wYear << " weekday " << back.wDayOfWeek;
    }
}

TEST(FileTime, RefusesImpossibleDates)
{
    SYSTEMTIME bad[] = {
        {2023, 2, 0, 29, 0, 0, 0, 0},  // not a leap year
        {1900, 2, 0, 29, 0, 0, 0, 0},  // century, not a leap year
        {2024, 13, 0, 1, 0, 0, 0, 0},
        {2024, 4, 0, 31, 0, 0, 0, 0},
        {2024, 1, 0, 1, 24, 0, 0, 0},
        {2024, 1, 0, 1, 0, 0, 0, 1000},
        {1600, 12, 0, 31, 0, 0, 0, 0},
    };
    for (const SYSTEMTIME& time : bad) {
        FILETIME file;
        EXPECT_FALSE(SystemTimeToFileTime(&time, &file)) << time.wYear << "-" << time.wMonth << "-" << time.wDay;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    // The weekday field says 0, Sunday, though this day was a Thursday: the conversion has to
    // ignore it.
    SYSTEMTIME leap = {2024, 2, 0, 29, 0, 0, 0, 0};
    FILETIME file;
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &file));
    // This is 2^63 ticks, the first value with the top bit set.
    FILETIME tooLate = {0, 0x80000000u};
    SYSTEMTIME out;
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &out));
}

TEST(FileTime, NowAgreesBetweenTheClockCalls)
{
    SYSTEMTIME system;
    GetSystemTime(&system);
    FILETIME fromCalendar, now;
    ASSERT_TRUE(SystemTimeToFileTime(&system, &fromCalendar));
    GetSystemTimeAsFileTime(&now);
    // The calendar time was read first and holds whole milliseconds, so it cannot be ahead.
    EXPECT_LE(Ticks(fromCalendar), Ticks(now));
    EXPECT_LT(Ticks(now) - Ticks(fromCalendar), 60ull * 10000000ull);
    EXPECT_EQ(CompareFileTime(&fromCalendar, &now), Ticks(fromCalendar) == Ticks(now) ? 0 : -1);
}
