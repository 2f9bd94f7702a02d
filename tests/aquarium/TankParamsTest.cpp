/*
 * Loads TankParams from byte blocks of chosen lengths and compares its raw memory with what went
 * in. Entry makes blocks whose floats encode their own offset, so a misplaced field shows up as a
 * readable number, and At reads a float back by offset. The remaining test checks that FiniteOr
 * replaces NaN and infinity but keeps finite numbers.
 */
#include "aquarium/TankParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The entry's bytes: the float at each offset is offset + base.
std::vector<uint8_t> Entry(size_t size, float base)
{
    // The bytes start at zero, so a tail too short for a float stays zero: a size of 2 gives two
    // zero bytes.
    std::vector<uint8_t> bytes(size);
    for (size_t offset = 0; offset + 4 <= size; offset += 4) {
        const float value = float(offset) + base;
        std::memcpy(bytes.data() + offset, &value, 4);
    }
    return bytes;
}

float At(const TankParams& params, size_t offset)
{
    float value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&params) + offset, 4);
    return value;
}

TEST(TankParamsTest, ShortEntriesOverwriteOnlyTheirOwnLength)
{
    struct Case {
        size_t size;
        size_t changed;  // bytes taken from this entry
    };
    // 200 must be cut to the 112 bytes the object holds, and 2 ends in the middle of the first
    // float.
    for (const Case c : {Case{200, 112}, Case{112, 112}, Case{40, 40}, Case{2, 2}, Case{0, 0}}) {
        TankParams params{};
        const std::vector<uint8_t> previous = Entry(112, 0.5f);
        params.Read(previous.data(), previous.size());
        const std::vector<uint8_t> bytes = Entry(c.size, 1000.f);
        params.Read(bytes.data(), bytes.size());
        // An empty vector may return a null data pointer, which memcmp must not be given even for
        // zero bytes.
        if (c.changed) {
            EXPECT_EQ(std::memcmp(&params, bytes.data(), c.changed), 0) << c.size;
        }
        EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&params) + c.changed, previous.data() + c.changed,
                              112 - c.changed),
                  0)
            << c.size << ": the rest stays from the previous tank";
    }
}

TEST(TankParamsTest, FieldsSitAtTheirOffsets)
{
    TankParams params{};
    const std::vector<uint8_t> bytes = Entry(112, 0.f);
    params.Read(bytes.data(), bytes.size());
    EXPECT_EQ(params.farClip, 8.f);
    EXPECT_EQ(params.homeEye.z, 20.f);
    EXPECT_EQ(params.cameraAngles.x, 24.f);
    EXPECT_EQ(params.lightDirection.y, 68.f);
    EXPECT_EQ(params.causticScrollV, 96.f);
    EXPECT_EQ(params.causticFrameRate, 100.f);
    EXPECT_EQ(params.causticParam1, 108.f);
    EXPECT_EQ(At(params, 104), params.causticParam0);
    // A null source is ignored even with a full length, so 108 from the read above remains.
    params.Read(nullptr, 112);
    EXPECT_EQ(params.causticParam1, 108.f);
}

TEST(TankParamsTest, FiniteOrReplacesOnlyNonFiniteValues)
{
    EXPECT_EQ(FiniteOr(-3.5f, 1.f), -3.5f);
    EXPECT_EQ(FiniteOr(0.f, 1.f), 0.f);
    EXPECT_EQ(FiniteOr(std::numeric_limits<float>::quiet_NaN(), 1.f), 1.f);
    EXPECT_EQ(FiniteOr(-std::numeric_limits<float>::infinity(), 2.f), 2.f);
}

}  // namespace
