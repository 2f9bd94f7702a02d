#include "core/TimeText.h"

#include <cstdio>

namespace {

// Each row starts after the previous row's last r and steps its seconds from the previous end.
struct SliderRow {
    int lastR;
    int stepSeconds;
};

constexpr SliderRow kSliderRows[] = {
    {84, 10},     // up to 300 s
    {99, 20},     // up to 600 s
    {139, 30},    // up to 1800 s
    {169, 60},    // up to 3600 s
    {193, 300},   // up to 10800 s
    {205, 600},   // up to 18000 s
    {219, 1800},  // up to 43200 s
    {231, 3600},  // up to 86400 s
};

constexpr int kSliderEnd = 231;
constexpr int kOneMinute = 60;
constexpr int kOneDay = 86400;

}  // namespace

int IntervalSliderRange(int minimum)
{
    return kSliderEnd - minimum;
}

int IntervalSliderToSeconds(int position, int minimum)
{
    if (position < 0)
        position = 0;
    int r = position + minimum;
    if (r <= kOneMinute)
        return r;
    int seconds = kOneMinute;
    int rowStart = kOneMinute;
    for (const SliderRow& row : kSliderRows) {
        if (r <= row.lastR)
            return seconds + row.stepSeconds * (r - rowStart);
        seconds += row.stepSeconds * (row.lastR - rowStart);
        rowStart = row.lastR;
    }
    return kOneDay;
}

const char* FormatDuration(int seconds, bool shortForm)
{
    static char text[32];
    if (seconds < 0)
        seconds = 0;
    int hours = seconds / 3600;
    int minutes = seconds / 60 % 60;
    int secs = seconds % 60;
    if (shortForm && hours == 0)
        std::snprintf(text, sizeof text, "%02d:%02d", minutes, secs);
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, secs);
    return text;
}
