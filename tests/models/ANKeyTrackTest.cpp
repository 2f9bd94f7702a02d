/*
 * Writes a key track and a timing record to memory, reads each back into a second object and
 * compares the fields. Written yields the bytes and a memory DataStream feeds them to Read. Copies
 * shortened by CutOff, and one with a damaged count, then have to be refused. The timing test goes
 * on to draw random values from the record it read.
 */
#include "models/ANKeyTrack.h"
#include "models/ANTiming.h"
#include "platform/win/crt.h"
#include "tests/models/AnimationFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using tw::test::CutOff;
using tw::test::Written;

bool ReadFrom(const Blob& bytes, ANKeyTrack& track)
{
    DataStream in;
    // An empty blob fails here before a stream is opened, which covers the cut at 0 bytes in the
    // loop below.
    return bytes.size && in.Open(nullptr, DataStream::kMemory, &bytes) && track.Read(in);
}

TEST(ANKeyTrack, WrittenTracksReadBackAndDescendingKeysAreReversed)
{
    ANKeyTrack track;
    track.rotationKeys.Add({0, {0, 0, 0, 1}});
    track.rotationKeys.Add({4, {0, 1, 0, 0}});
    track.scaleKeys.Add({2, {1, 1, 1}});
    // Stored latest first: the reader turns them round.
    track.translationKeys.Add({6, {0, 6, 0}});
    track.translationKeys.Add({3, {0, 3, 0}});
    ANMatrixKey m = {5, {}};
    D3DXMatrixTranslation(&m.Value, 1, 2, 3);
    track.matrixKeys.Add(m);
    const auto bytes = Written([&](DataStream& out) { return track.Write(out); });
    // Four 4-byte counts, two rotation keys of 20 bytes, one scale key of 16, two translation keys
    // of 16 and one matrix key of 68 make 172 bytes.
    EXPECT_EQ(bytes->size, 4 * 4 + 2 * 20 + 16 + 2 * 16 + 68u);

    ANKeyTrack read;
    ASSERT_TRUE(ReadFrom(*bytes, read));
    ASSERT_EQ(read.rotationKeys.count, 2);
    EXPECT_EQ(std::memcmp(read.rotationKeys.items, track.rotationKeys.items, 40), 0);
    ASSERT_EQ(read.translationKeys.count, 2);
    EXPECT_EQ(read.translationKeys[0].Time, 3.f);
    EXPECT_EQ(read.translationKeys[1].Value, D3DXVECTOR3(0, 6, 0));
    ASSERT_EQ(read.matrixKeys.count, 1);
    EXPECT_EQ(read.matrixKeys[0].Value, m.Value);
    EXPECT_EQ(read.length, 6.f) << "the latest key of all four arrays";

    const ANKeyTrack copy(read);
    EXPECT_EQ(copy.length, 6.f);
    EXPECT_EQ(copy.scaleKeys.count, 1);
    EXPECT_EQ(copy.target, nullptr);

    for (DWORD size = 0; size < bytes->size; ++size) {
        ANKeyTrack cut;
        EXPECT_FALSE(ReadFrom(*CutOff(*bytes, size), cut)) << "cut off after " << size << " bytes";
        // A failed read must also drop the keys it had already taken in, so a caller finds no
        // half-filled track.
        EXPECT_EQ(cut.rotationKeys.count + cut.scaleKeys.count + cut.translationKeys.count, 0);
    }
    // A count far beyond the stream allocates nothing.
    std::string huge(reinterpret_cast<const char*>(bytes->data), bytes->size);
    // Byte 3 is the top byte of the first little-endian count, which becomes more than two
    // thousand million keys.
    huge[3] = '\x7F';
    Blob corrupt;
    corrupt.Assign(DWORD(huge.size()), huge.data());
    ANKeyTrack bad;
    EXPECT_FALSE(ReadFrom(corrupt, bad));
}

TEST(ANTiming, TheNineteenByteRecordReadsBackAndRandomisesWithinItsPercents)
{
    ANTiming timing;
    timing.startValue = 1000;
    timing.startVariation = 10;
    timing.secondValue = -400;
    timing.secondVariation = 0;
    timing.rate = 20.0f;
    timing.rateVariation = 50;
    timing.length = 2.5f;
    const auto bytes = Written([&](DataStream& out) { return timing.Write(out); });
    ASSERT_EQ(bytes->size, ANTiming::kStoredSize);

    ANTiming read;
    DataStream in;
    ASSERT_TRUE(in.Open(nullptr, DataStream::kMemory, bytes.get()));
    ASSERT_TRUE(read.Read(in));
    EXPECT_EQ(read.startValue, 1000);
    EXPECT_EQ(read.startVariation, 10);
    EXPECT_EQ(read.secondValue, -400);
    EXPECT_EQ(read.rate, 20.0f);
    EXPECT_EQ(read.rateVariation, 50);
    EXPECT_EQ(read.length, 2.5f);
    EXPECT_EQ(read.start, 1000) << "the stored values until randomised";

    // The fixed seed repeats the same draws on every run of one C library. The bounds are 1000
    // plus or minus 10 percent and 20 plus or minus 50 percent.
    srand(7);
    bool varied = false;
    for (int i = 0; i < 50; ++i) {
        read.Randomise();
        EXPECT_GE(read.start, 900);
        EXPECT_LE(read.start, 1100);
        EXPECT_EQ(read.second, -400) << "0 percent keeps the value";
        EXPECT_GE(read.currentRate, 10.0f);
        EXPECT_LE(read.currentRate, 30.0f);
        varied = varied || read.start != 1000;
    }
    EXPECT_TRUE(varied);
    EXPECT_EQ(read.startValue, 1000) << "randomising keeps the stored value, so it never drifts";

    const auto cut = CutOff(*bytes, ANTiming::kStoredSize - 1);
    DataStream shortStream;
    ASSERT_TRUE(shortStream.Open(nullptr, DataStream::kMemory, cut.get()));
    ANTiming untouched;
    EXPECT_FALSE(untouched.Read(shortStream));
    // 20 is the rate a new ANTiming starts with, so the short read has left it alone.
    EXPECT_EQ(untouched.rate, 20.0f);
}

}  // namespace
