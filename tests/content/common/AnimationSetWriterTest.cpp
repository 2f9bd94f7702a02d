/*
 * Writes a small animation set to memory, reads it back through ANAnimSet and samples it halfway,
 * so writer and reader are checked against each other. A second test alters the same sample to
 * make sets the writer must refuse by returning null.
 */
#include "content/common/AnimationSetWriter.h"

#include "core/Blob.h"
#include "core/DataStream.h"
#include "models/ANAnimSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Two frames over 2 s: "T04" held at one place, "B01" turning a quarter about y and rising.
AnimationSetKeys Sample()
{
    AnimationSetKeys keys;
    keys.name = "B0";
    keys.transition = 0.3f;
    keys.ticksPerSecond = 30;
    // The empty lists are scale and rotation, which come before the translation keys. Key times
    // are in seconds, although the set has 30 ticks per second.
    FrameTrack tail{"T04", {}, {}, {{0, {0, -1.2f, 0}}, {2, {0, -1.2f, 0}}}};
    D3DXQUATERNION quarter;
    D3DXQuaternionRotationYawPitchRoll(&quarter, float(M_PI / 2), 0, 0);
    FrameTrack body{"B01", {{0, {1, 1, 1}}}, {{0, {0, 0, 0, 1}}, {2, quarter}}, {{0, {0, 0.2f, 0}}, {2, {0, 0.6f, 0}}}};
    keys.tracks = {tail, body};
    return keys;
}

TEST(AnimationSetWriter, SetsReadBackWithTheirSettingsAndPosesInSeconds)
{
    std::unique_ptr<Blob> bytes(WriteAnimationSet(Sample()));
    ASSERT_TRUE(bytes);
    ANAnimSet set;
    ASSERT_TRUE(set.ReadFromBlob("B0.ami", DataStream::kMemory, bytes.get()));
    EXPECT_STREQ(set.Name(), "B0");
    EXPECT_EQ(set.flags, 0u) << "does not loop";
    EXPECT_EQ(set.transition, 0.3f);
    EXPECT_EQ(set.outputCount, 2u);
    EXPECT_EQ(set.bones.count, 0);
    EXPECT_DOUBLE_EQ(set.set->GetPeriod(), 2.0);
    EXPECT_EQ(set.set->GetPlaybackType(), D3DXPLAY_ONCE);
    UINT body = 99;
    ASSERT_EQ(set.set->GetAnimationIndexByName("B01", &body), D3D_OK);
    D3DXVECTOR3 scale, at;
    D3DXQUATERNION turn;
    // Second 1 of 2 is halfway: y goes from 0.2 to 0.6, so 0.4, and the quarter turn is at an
    // eighth.
    ASSERT_EQ(set.set->GetSRT(1.0, body, &scale, &turn, &at), D3D_OK);
    EXPECT_NEAR(at.y, 0.4f, 1e-5f) << "halfway in seconds";
    D3DXQUATERNION eighth;
    D3DXQuaternionRotationYawPitchRoll(&eighth, float(M_PI / 4), 0, 0);
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&turn, &eighth)), 1.0f, 1e-5f);
}

TEST(AnimationSetWriter, SetsThatD3DXRefusesAreNotWritten)
{
    AnimationSetKeys twice = Sample();
    twice.tracks[1].frame = "T04";
    EXPECT_FALSE(std::unique_ptr<Blob>(WriteAnimationSet(twice))) << "one frame animated twice";
    AnimationSetKeys longName = Sample();
    longName.name = std::string(300, 'M');
    EXPECT_FALSE(std::unique_ptr<Blob>(WriteAnimationSet(longName)));
}

}  // namespace
