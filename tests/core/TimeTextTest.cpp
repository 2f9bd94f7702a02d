/*
 * Checks the mapping from an interval slider's position to seconds, and the text form of a
 * duration. The slider works on r, the position plus a minimum, and its steps grow as r rises,
 * until r = 231 reaches one day. The tests probe both ends of each stretch, the slider's range and
 * its behaviour outside that range. The duration tests cover both forms and the buffer that
 * successive calls share.
 */
#include "core/TimeText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Seconds at both ends of every row of the slider rule, by r = position + minimum.
struct RowEdge {
    int r;
    int seconds;
};
// Steps grow from 1 second up to r = 60, through 10, 20, 30, 60, 300, 600 and 1800 seconds, to
// 3600 from r = 220. For example r = 84 is 60 + 24 * 10 = 300 seconds and r = 85 is 320. Beyond
// 231 the result stays at 86400.
constexpr RowEdge kRowEdges[] = {
    {0, 0},         {60, 60},       {61, 70},       {84, 300},      {85, 320},      {99, 600},
    {100, 630},     {139, 1800},    {140, 1860},    {169, 3600},    {170, 3900},    {193, 10800},
    {194, 11400},   {205, 18000},   {206, 19800},   {219, 43200},   {220, 46800},   {231, 86400},
    {232, 86400},   {400, 86400},
};

TEST(IntervalSlider, EveryRowBoundaryForEachMinimum)
{
    for (int minimum : {0, 5, 30}) {
        for (const RowEdge& edge : kRowEdges) {
            int position = edge.r - minimum;
            // An edge below the minimum has no position on this slider: with a minimum of 30, r =
            // 0 would be position -30.
            if (position < 0)
                continue;
            EXPECT_EQ(IntervalSliderToSeconds(position, minimum), edge.seconds)
                << "position " << position << " minimum " << minimum;
        }
    }
}

TEST(IntervalSlider, RangeRunsFromTheMinimumToOneDay)
{
    struct Case {
        int minimum, range;
    };
    // The range is 231 less the minimum, so the last position falls on r = 231 for each slider.
    const Case cases[] = {{0, 231}, {5, 226}, {10, 221}, {30, 201}};
    for (const Case& c : cases) {
        EXPECT_EQ(IntervalSliderRange(c.minimum), c.range);
        EXPECT_EQ(IntervalSliderToSeconds(0, c.minimum), c.minimum);
        EXPECT_EQ(IntervalSliderToSeconds(c.range, c.minimum), 86400) << c.minimum;
        // One position earlier must still be below a day; otherwise the range would have a dead
        // step at its end.
        EXPECT_LT(IntervalSliderToSeconds(c.range - 1, c.minimum), 86400) << c.minimum;
    }
    // 31 + 30 gives r = 61, the first 10-second step after 60.
    EXPECT_EQ(IntervalSliderToSeconds(31, 30), 70);
    EXPECT_EQ(IntervalSliderToSeconds(201, 30), 86400);
}

TEST(IntervalSlider, SecondsNeverFallAsThePositionRises)
{
    for (int minimum : {0, 5, 10, 30}) {
        int previous = IntervalSliderToSeconds(-5, minimum);
        EXPECT_EQ(previous, minimum);  // positions below 0 count as 0
        // Runs three positions past the range, where the seconds must hold at one day rather than
        // drop.
        for (int p = 0; p <= IntervalSliderRange(minimum) + 3; ++p) {
            int s = IntervalSliderToSeconds(p, minimum);
            EXPECT_GE(s, previous) << p;
            previous = s;
        }
    }
}

TEST(FormatDuration, ShortAndLongForms)
{
    struct Case {
        int seconds;
        bool shortForm;
        const char* text;
    };
    // The short form leaves out the hours only below 3600 seconds. Hours do not wrap at 24: 90061
    // is 25 * 3600 + 61, so "25:01:01". A negative duration is shown as zero.
    const Case cases[] = {
        {59, true, "00:59"},      {3599, true, "59:59"},       {3600, true, "01:00:00"},
        {59, false, "00:00:59"},  {0, false, "00:00:00"},      {86399, false, "23:59:59"},
        {90061, true, "25:01:01"}, {-3, true, "00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(FormatDuration(c.seconds, c.shortForm)), c.text) << c.seconds;
}

TEST(FormatDuration, EachCallOverwritesTheSameBuffer)
{
    // Both calls return the same address, so the first pointer now reads "00:02"; a caller that
    // needs two texts at once must copy the first.
    const char* first = FormatDuration(1, true);
    const char* second = FormatDuration(2, true);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "00:02");
}

}  // namespace
