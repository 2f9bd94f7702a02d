/*
 * Checks that rand returns the sequence known from the Microsoft C runtime, that srand restarts
 * it, and that results stay within 0 to 32767.
 */
#include "platform/win/crt.h"

#include <gtest/gtest.h>

TEST(Rand, FollowsTheClassicSequenceAndReseeds)
{
    srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected)
        EXPECT_EQ(rand(), value);
    srand(1);
    EXPECT_EQ(rand(), 41);
}

TEST(Rand, StaysWithinFifteenBits)
{
    srand(12345);
    int highest = 0;
    for (int i = 0; i < 100000; ++i) {
        int value = rand();
        ASSERT_GE(value, 0);
        highest = value > highest ? value : highest;
    }
    EXPECT_LE(highest, 32767);
    EXPECT_GT(highest, 32700);
}
