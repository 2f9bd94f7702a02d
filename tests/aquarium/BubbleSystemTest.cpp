// Bubbles: emission intervals, the emitter's place, streams and single bubbles as they rise, the
// timers and step limit, and the colour that follows the light.
#include "aquarium/WaterEffects.h"

#include "render/Camera.h"
#include "tests/aquarium/WaterFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw::test {
namespace {

class BubbleSystemTest : public WaterFixture {
protected:
    void SetUp() override
    {
        WaterFixture::SetUp();
        settings_ = {BubbleFlag::FromSource, 50, 100, 25, 20};
        particleSettings_ = {20, 100};
        // The system keeps these addresses: tests change settings_.flags afterwards and read
        // emitterPosition back from it. The structs are declared before water_, so they are
        // destroyed after it.
        water_.ApplySettings(&settings_, &particleSettings_);
        ASSERT_EQ(water_.InitDeviceObjects(), D3D_OK);
        // A tank of 10 x 6 x 4 with the source on the floor at the centre.
        water_.SetTankBounds(D3DXVECTOR3(-5, 0, 0), D3DXVECTOR3(5, 6, 4), D3DXVECTOR3(0, 0.2f, 2));
    }

    void TearDown() override
    {
        water_.DeleteDeviceObjects();
        WaterFixture::TearDown();
    }

    // Counts the nodes taken from the free lists instead of liveCount, which would miss bubbles
    // emitted since the last Update.
    int LiveBubbles() const
    {
        int n = water_.pool.capacity - water_.pool.FreeCount();
        for (const BubbleStream* stream : water_.streams)
            n += stream->capacity - stream->FreeCount();
        return n;
    }

    // The centre and half size of quad q of a buffer.
    static void Quad(const std::vector<ParticleVertex>& v, int q, float& x, float& y, float& s)
    {
        // Vertices 0 and 5 are opposite corners of the quad, so their mean is the centre and half
        // their distance in x is the half size.
        const ParticleVertex* quad = &v[size_t(q) * kQuadVertices];
        x = (quad[0].x + quad[5].x) / 2;
        y = (quad[0].y + quad[5].y) / 2;
        s = (quad[5].x - quad[0].x) / 2;
    }

    BubbleSettings settings_{};
    ParticleSettings particleSettings_{};
    WaterEffects water_;
};

TEST(BubbleIntervalTest, AmountsMapToSecondsBetweenEmissions)
{
    struct Case {
        int amount;
        double burst, single;
    };
    // The upper entries follow (4.8 - 0.04 n) / 60 for bursts, so 50 gives 2.8 / 60 and 100 gives
    // 0.8 / 60; single bubbles use 4.85 and 70 instead. At 15 the dividend is 8.4 for both. Amount
    // 0 still returns a finite interval, so the interval alone does not stop the bubbles.
    const Case cases[] = {
        {0, 1.0, 60.0 / 70},
        {14, 0.18551, 0.15901},
        {15, 0.14, 8.4 / 70},
        {50, 2.8 / 60, 2.85 / 70},
        {100, 0.8 / 60, 0.85 / 70},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(BubbleSystem::EmissionInterval(c.amount, 4.8, 60.0), c.burst, 1e-4) << c.amount;
        EXPECT_NEAR(BubbleSystem::EmissionInterval(c.amount, 4.85, 70.0), c.single, 1e-4) << c.amount;
    }
    // No jump where the three pieces of the formula meet.
    for (int n = 1; n <= 100; ++n)
        EXPECT_LT(std::fabs(BubbleSystem::EmissionInterval(n, 4.8, 60.0) - BubbleSystem::EmissionInterval(n - 1, 4.8, 60.0)),
                  0.08)
            << n;
}

// The setting is a percentage across the range of -5 to 5: 30 gives -5 + 0.3 x 10 = -2, and 70
// moved by -5 gives 1.5. It is held within 0 to 100, both for a start of 250 and for a step past
// either end.
TEST_F(BubbleSystemTest, EmitterMovesWithinItsRangeAndKeepsItsPlaceWhenRandom)
{
    ASSERT_FLOAT_EQ(water_.rangeLeft, -5.f);
    ASSERT_FLOAT_EQ(water_.rangeRight, 5.f);
    struct Case {
        int start, move;
        uint32_t flags;
        int setting;
        float x;
    };
    const Case cases[] = {
        {50, 0, BubbleFlag::FromSource, 50, 0.f},   {100, 1, BubbleFlag::FromSource, 100, 5.f},
        {0, -1, BubbleFlag::FromSource, 0, -5.f},   {99, 1, BubbleFlag::FromSource, 100, 5.f},
        {30, 0, BubbleFlag::RandomX, 30, -2.f},     {70, -5, BubbleFlag::RandomX, 65, 1.5f},
        {250, 0, BubbleFlag::FromSource, 100, 5.f},
    };
    for (const Case& c : cases) {
        settings_.flags = c.flags;
        water_.SetEmitterPosition(c.start);
        water_.MoveEmitter(c.move);
        EXPECT_EQ(settings_.emitterPosition, c.setting) << c.start << " " << c.move;
        EXPECT_FLOAT_EQ(water_.emitterX, c.x) << c.start << " " << c.move;
    }
}

// The eye is at z = -8 and the source at z = 2, so the view is measured 10 ahead: its half height
// is 10 x tan 0.4 = 4.23, which puts the surface at 7.23, above the box top of 6. The bounds are
// set again after the camera because that call works out the range.
TEST_F(BubbleSystemTest, SurfaceAndRangeReachTheViewAtTheSourceDepth)
{
    Camera camera;
    ASSERT_TRUE(camera.SetProjection(0.8f, 16.f / 9.f, 0.1f, 100.f));
    camera.SetPoseYawPitchRoll(D3DXVECTOR3(0, 3, -8), D3DXVECTOR3(0, 0, 0), 0.f);
    water_.SetTankBounds(D3DXVECTOR3(-5, 0, 0), D3DXVECTOR3(5, 6, 4), D3DXVECTOR3(0, 0.2f, 2));
    const float half = 10.f * std::tan(0.4f);
    EXPECT_NEAR(water_.surfaceHeight, 3.f + half, 1e-4f);
    EXPECT_NEAR(water_.rangeRight, half * 16.f / 9.f, 1e-4f);
    EXPECT_NEAR(water_.rangeLeft, -half * 16.f / 9.f, 1e-4f);

    // Damaged tank values stay finite; a source behind the eye keeps the box.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    water_.SetTankBounds(D3DXVECTOR3(nan, 6, 0), D3DXVECTOR3(5, 0, std::numeric_limits<float>::infinity()),
                         D3DXVECTOR3(nan, nan, -20));
    // NaN and infinity become 0, and the swapped heights 6 and 0 are put in order. The unusable
    // source height falls to the middle, (0 + 6) / 2 = 3, and the surface to the box top.
    EXPECT_FLOAT_EQ(water_.boxMin.x, 0.f);
    EXPECT_FLOAT_EQ(water_.boxMin.y, 0.f);
    EXPECT_FLOAT_EQ(water_.boxMax.y, 6.f);
    EXPECT_FLOAT_EQ(water_.boxMax.z, 0.f);
    EXPECT_FLOAT_EQ(water_.sourceY, 3.f);
    EXPECT_FLOAT_EQ(water_.surfaceHeight, 6.f);
}

TEST_F(BubbleSystemTest, AmountZeroStopsEachKindOfBubble)
{
    struct Case {
        int burst, single;
        bool streams, pool;
    };
    for (const Case& c : {Case{0, 0, false, false}, Case{0, 50, false, true}, Case{50, 0, true, false}}) {
        // The third case expects an empty pool right after the second has filled it, so each case
        // begins by setting the bounds again.
        water_.SetTankBounds(D3DXVECTOR3(-5, 0, 0), D3DXVECTOR3(5, 6, 4), D3DXVECTOR3(0, 0.2f, 2));
        water_.SetBurstAmount(c.burst);
        water_.SetSingleAmount(c.single);
        const float x = water_.emitterX;
        for (int i = 0; i < 60; ++i)
            water_.FrameMove(1.f / 60);
        int streamBubbles = 0;
        for (const BubbleStream* stream : water_.streams)
            streamBubbles += stream->capacity - stream->FreeCount();
        EXPECT_EQ(streamBubbles > 0, c.streams) << c.burst << " " << c.single;
        EXPECT_EQ(water_.pool.FreeCount() < water_.pool.capacity, c.pool) << c.burst << " " << c.single;
        EXPECT_EQ(water_.emitterX, x) << "the emitter keeps its place";
    }
}

TEST_F(BubbleSystemTest, RisingBubblesLeaveTheSourceAndVanishAtTheSurface)
{
    water_.SetSingleAmount(0);
    water_.FrameMove(0.f);
    const BubbleStream& stream = *water_.streams[0];
    ASSERT_EQ(stream.liveCount, 0);
    water_.FrameMove(1.f / 60);
    ASSERT_GE(stream.capacity - stream.FreeCount(), 1) << "the first frame emits at once";
    // New nodes have not moved yet in the frame that emits them, so y is still exactly the source
    // height and vy the starting speed.
    for (const BubbleNode* b = stream.ballistic; b; b = b->next) {
        EXPECT_FLOAT_EQ(b->y, 0.2f);
        EXPECT_NEAR(b->x, 0.f, 0.5f);
        EXPECT_NEAR(b->z, 2.f, 0.5f);
        EXPECT_GE(b->vy, 1.5f);
        EXPECT_LE(b->vy, 2.5f);
    }
    // Every bubble is drawn below the surface and above the source, and none lives past the rise.
    float highest = 0.f;
    for (int frame = 0; frame < 240; ++frame) {
        water_.FrameMove(1.f / 60);
        for (const BubbleStream* s : water_.streams) {
            const std::vector<ParticleVertex> v = Vertices(s->buffers, s->liveCount);
            for (int q = 0; q < s->liveCount; ++q) {
                float x, y, size;
                Quad(v, q, x, y, size);
                ASSERT_LT(y, water_.surfaceHeight);
                ASSERT_GT(y, 0.2f - 1e-3f);
                ASSERT_NEAR(size, s->halfSize, 1e-5f);
                highest = std::max(highest, y);
            }
        }
    }
    EXPECT_GT(highest, 5.5f) << "bubbles reach the surface";
    water_.SetBurstAmount(0);
    for (int frame = 0; frame < 200; ++frame)
        water_.FrameMove(1.f / 60);
    EXPECT_EQ(LiveBubbles(), 0) << "every node goes back to its free list";
}

// The bubble starts downward at 13 to 15.5 and is pushed up at 16 per second squared, so it turns
// after 13 / 16 = 0.81 to 0.97 s. The way back takes as long, hence 2 x turn. The lowest drawn
// point can miss the turn by one step of 0.01, which sets the tolerance.
TEST_F(BubbleSystemTest, BubblesShotDownFromTheSurfaceTurnAndRiseBack)
{
    settings_.flags = 0;
    water_.jetChance = 1.f;  // ballistic only
    BubbleStream& stream = *water_.streams[0];
    stream.Emit(1);
    const BubbleNode* b = stream.ballistic;
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->y, water_.surfaceHeight - 0.1f);
    EXPECT_LE(b->vy, -13.f);
    EXPECT_GE(b->vy, -15.5f);
    EXPECT_EQ(b->vx, b->vz);
    const float turn = -b->vy / 16.f;
    float lowest = 1e9f, turnedAt = 0.f, t = 0.f;
    // liveCount is still 0 after Emit, so the test of t lets the first Update run; without it the
    // loop would end before it began.
    while (stream.liveCount > 0 || t == 0.f) {
        stream.Update(0.01f);
        t += 0.01f;
        if (stream.liveCount == 0)
            break;
        float x, y, s;
        Quad(Vertices(stream.buffers, 1), 0, x, y, s);
        if (y < lowest) {
            lowest = y;
            turnedAt = t;
        }
    }
    EXPECT_NEAR(turnedAt, turn, 0.011f);
    EXPECT_GT(t, 2 * turn - 0.05f) << "it climbs back up to the surface";
    EXPECT_EQ(stream.FreeCount(), stream.capacity);
}

TEST_F(BubbleSystemTest, JetsZigZagAsTheyRise)
{
    water_.jetChance = 0.f;  // jets only
    BubbleStream& stream = *water_.streams[0];
    stream.Emit(1);
    ASSERT_NE(stream.jets, nullptr);
    const BubbleNode& b = *stream.jets;
    const float period = b.period, vx = b.vx;
    EXPECT_GE(period, 0.2f);
    EXPECT_LE(period, 0.4f);
    EXPECT_GE(std::fabs(vx), 1.f);
    EXPECT_GE(b.vy, 3.5f);
    // Half a period changes nothing; with 0.6 more the total is 1.1 periods and vx flips. time
    // then stands at the full period again, so the tenth that ran over is dropped. Update takes
    // these steps whole, since the limit of 0.03 s belongs to FrameMove.
    stream.Update(period * 0.5f);
    EXPECT_EQ(b.vx, vx);
    stream.Update(period * 0.6f);
    EXPECT_EQ(b.vx, -vx) << "the sideways speed turns once the period runs out";
    EXPECT_FLOAT_EQ(b.time, period);
}

TEST_F(BubbleSystemTest, SingleBubbleDoublesItsSizeOnTheWayUp)
{
    // The half size grows from 0.05 to 0.1 over the rise of 4. Steps of 0.005 bring the last drawn
    // quad close below the surface, so it has to pass 0.098 but not exceed 0.1.
    water_.pool.Spawn(D3DXVECTOR3(1, water_.surfaceHeight - 4.f, 2), 0.05f, 1.f);
    float lastSize = 0.f, lastY = 0.f;
    while (true) {
        water_.pool.Update(0.005f);
        if (water_.pool.liveCount == 0)
            break;
        float x, y, s;
        Quad(Vertices(water_.pool.buffers, 1), 0, x, y, s);
        EXPECT_FLOAT_EQ(x, 1.f);
        EXPECT_GT(y, lastY);
        lastSize = s;
        lastY = y;
    }
    EXPECT_GT(lastSize, 0.098f);
    EXPECT_LE(lastSize, 0.1f);
    EXPECT_EQ(water_.pool.FreeCount(), water_.pool.capacity);

    // Four wobble frames stacked vertically, the top of a frame on the top of the quad.
    water_.pool.Spawn(D3DXVECTOR3(0, 0, 2), 0.05f, 1.f);
    // 0.06 x 20 = 1.2 picks frame 1, whose v runs from 0.25 to 0.5. A time of 0.05 would lie on
    // the border of two frames and depend on rounding.
    water_.pool.Update(0.06f);
    const std::vector<ParticleVertex> v = Vertices(water_.pool.buffers, 1);
    const float top = v[1].v, bottom = v[0].v;
    EXPECT_NEAR(bottom - top, 0.25f, 1e-6f);
    EXPECT_NEAR(top, 0.25f, 1e-6f) << "frame 1 after 0.06 s at 20 frames a second";
}

TEST_F(BubbleSystemTest, LongFramesAreCutAndTimersNeverOweABacklog)
{
    water_.SetSingleAmount(0);
    water_.jetChance = 1.f;
    water_.FrameMove(1.f / 60);
    const BubbleNode* b = water_.streams[0]->ballistic;
    ASSERT_NE(b, nullptr);
    const float time = b->time;
    water_.FrameMove(5.f);
    EXPECT_FLOAT_EQ(b->time - time, BubbleSystem::MaxStep) << "one frame moves at most 0.03 s";

    // At the highest amount bursts come every frame; afterwards a low amount waits its interval.
    for (int i = 0; i < 1000; ++i)
        water_.FrameMove(0.03f);
    // At amount 100 the interval is 0.8 / 60 = 0.013 s, shorter than the 0.03 s step, so more than
    // one burst falls due in each frame. If that debt were kept, the low amount set next would go
    // on bursting until it was paid.
    EXPECT_GE(water_.burstTimer, 0.0);
    water_.SetBurstAmount(1);
    int bursts = 0;
    int before = water_.streams[0]->FreeCount();
    // These 20 frames make 0.6 s, less than the wait for amount 1, which lies within 0.08 s of the
    // full second for amount 0.
    for (int i = 0; i < 20; ++i) {
        water_.FrameMove(0.03f);
        const int now = water_.streams[0]->FreeCount();
        bursts += now < before;
        before = now;
    }
    EXPECT_LE(bursts, 1);
}

TEST_F(BubbleSystemTest, ColourFollowsTheLightOnlyWhenItChanges)
{
    // WaterEffects has its own FrameMove, which hides the base one with the light argument, so the
    // call names the class. A step of 0 keeps movement out of the test.
    water_.BubbleSystem::FrameMove(0.f, 0.5f);
    const D3DCOLOR expected = 165u * 0x01010101u;  // trunc((0.5 + 0.15) x 255)
    for (const BubbleStream* stream : water_.streams)
        for (const ParticleVertex& v : Vertices(stream->buffers, stream->capacity))
            ASSERT_EQ(v.colour, expected);
    for (const ParticleVertex& v : Vertices(water_.pool.buffers, water_.pool.capacity))
        ASSERT_EQ(v.colour, expected);
    water_.BubbleSystem::FrameMove(0.f, 0.95f);
    EXPECT_EQ(Vertices(water_.pool.buffers, 1)[0].colour, 0xFFFFFFFFu) << "alpha at most 1";

    // Made again with the device, the buffers take the colour of the next frame.
    water_.DeleteDeviceObjects();
    EXPECT_EQ(water_.streamTexture, nullptr);
    ASSERT_EQ(water_.InitDeviceObjects(), D3D_OK);
    // The light is the same 0.95 as before, so a check for change alone would skip the write; the
    // new buffers need the colour all the same.
    water_.BubbleSystem::FrameMove(0.f, 0.95f);
    EXPECT_EQ(Vertices(water_.streams[4]->buffers, 1)[0].colour, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tw::test
