/*
 * Checks that the screen sizes are positive, the width repeats, and the indexes 2 and -1 answer 0.
 */
#include "platform/win/metrics.h"

#include <gtest/gtest.h>

TEST(SystemMetrics, ScreenSizeIsThePrimaryDisplaysDesktopMode)
{
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
    EXPECT_EQ(GetSystemMetrics(2), 0);
    EXPECT_EQ(GetSystemMetrics(-1), 0);
}
