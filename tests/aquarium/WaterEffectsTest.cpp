// Floating particles in their box, the caustic frames as the frame rate advances them, and the
// water-shadow vector over days of running.
#include "aquarium/WaterEffects.h"

#include "aquarium/TankParams.h"
#include "render/FrameTimer.h"
#include "render/SharedEffect.h"
#include "tests/aquarium/WaterFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw::test {
namespace {

// Both tests work on a pool of 64 particles in a box from (-5, 0, 0) to (5, 6, 4). Inside repeats
// those bounds as literals, so the two must change together.
class FloatingParticlesTest : public WaterFixture {
protected:
    void SetUp() override
    {
        WaterFixture::SetUp();
        settings_ = {100, 100};
        ASSERT_TRUE(particles_.Create(64));
        particles_.ApplySettings(&settings_);
        particles_.SetBounds(D3DXVECTOR3(-5, 0, 0), D3DXVECTOR3(5, 6, 4));
    }

    void TearDown() override
    {
        // The buffers go before the base fixture is torn down, the reverse of the order in SetUp.
        particles_.ReleaseBuffers();
        WaterFixture::TearDown();
    }

    bool Inside(const FloatingParticle& p) const
    {
        // The faces count as inside, since a particle stopped at a side sits exactly on it, at x =
        // 5 for instance.
        return p.position.x >= -5 && p.position.x <= 5 && p.position.y >= 0 && p.position.y <= 6 &&
               p.position.z >= 0 && p.position.z <= 4;
    }

    ParticleSettings settings_{};
    FloatingParticles particles_;
};

TEST_F(FloatingParticlesTest, AmountSpawnsInsideTheBoxAndSizeFollowsTheSetting)
{
    struct Case {
        int amount, active;
    };
    // The amount is a percentage of the 64 slots, rounded down and clamped at both ends: 20 gives
    // 12.8, so 12; 150 gives 64 and -4 gives 0.
    for (const Case& c : {Case{100, 64}, Case{50, 32}, Case{20, 12}, Case{0, 0}, Case{150, 64}, Case{-4, 0}}) {
        particles_.SetAmount(c.amount);
        EXPECT_EQ(particles_.count, c.active) << c.amount;
    }
    particles_.SetAmount(50);
    const FloatingParticle first = particles_[0];
    // The count goes from 32 to 16 and back to 32. Slot 0 lies within the smaller count, so it
    // must not be spawned anew.
    particles_.SetAmount(25);
    particles_.SetAmount(50);
    EXPECT_EQ(particles_[0].position, first.position) << "fewer drop the last ones, the first stay";
    for (const FloatingParticle& p : particles_) {
        EXPECT_TRUE(Inside(p));
        EXPECT_GE(p.life, 4.f);
        EXPECT_LE(p.life, 10.f);
        EXPECT_LE(std::fabs(p.drift.x), 2.5f);
        EXPECT_LE(std::fabs(p.drift.y), 1.5f);
    }
    // Size 0 still leaves a half size of 0.01, so the particles don't shrink to nothing.
    particles_.SetSize(0);
    for (const FloatingParticle& p : particles_)
        EXPECT_FLOAT_EQ(p.halfSize, 0.01f);
    particles_.SetSize(100);
    float largest = 0.f;
    for (const FloatingParticle& p : particles_)
        largest = std::max(largest, p.halfSize);
    EXPECT_LE(largest, 0.08f);
    EXPECT_GT(largest, 0.05f);
}

TEST_F(FloatingParticlesTest, ParticlesLeavingTheBoxComeBackIn)
{
    particles_.SetAmount(100);
    FloatingParticle& top = particles_[0];
    // A drift of 1 over 0.1 s would carry it from 5.99 to 6.09, past the top at 6.
    top.position = D3DXVECTOR3(0, 5.99f, 2);
    top.drift = D3DXVECTOR3(0, 1, 0);
    top.life = 8.f;
    FloatingParticle& side = particles_[1];
    side.position = D3DXVECTOR3(4.99f, 3, 2);
    side.drift = D3DXVECTOR3(2, 0, 0);
    side.life = 8.f;
    particles_.FrameMove(0.1f, 1.f);
    EXPECT_FLOAT_EQ(top.position.y, 6.f) << "at the top face";
    EXPECT_LT(top.drift.y, 0.f) << "heading down";
    EXPECT_FLOAT_EQ(side.position.x, 5.f) << "clamped to the side";
    EXPECT_NEAR(side.life, (8.f - 0.1f) * 0.95f, 1e-5f) << "its life runs out 5 % faster";
    // Unlike the top face, the side leaves the drift as it was; only the position and the life
    // change.
    EXPECT_FLOAT_EQ(side.drift.x, 2.f);

    // A life that runs out turns the drift partly towards a new one, in place.
    FloatingParticle& old = particles_[2];
    const D3DXVECTOR3 at = old.position;
    // Less life than the step of 0.1 s, so it runs out within this one frame.
    old.life = 0.05f;
    old.drift = D3DXVECTOR3(2.5f, 0, 0);
    particles_.FrameMove(0.1f, 1.f);
    EXPECT_EQ(old.position, at);
    // The bound fits a blend that keeps 0.8 of the old drift, 2.5 giving 2, and adds 0.2 of a new
    // one, which at its lowest, -2.5, takes off 0.5.
    EXPECT_GE(old.drift.x, 2.f - 0.5f);
    EXPECT_GE(old.life, 4.f);

    // 20 seconds, twice the longest life, so each particle also goes through a renewal before the
    // box is checked.
    for (int i = 0; i < 600; ++i)
        particles_.FrameMove(1.f / 30, 1.f);
    for (const FloatingParticle& p : particles_)
        ASSERT_TRUE(Inside(p));
    // Quads sit where their particles are, in the particle's cell of the atlas.
    const std::vector<ParticleVertex> v = Vertices(particles_.buffers, particles_.count);
    for (int i = 0; i < particles_.count; ++i) {
        const ParticleVertex* quad = &v[size_t(i) * kQuadVertices];
        // Vertices 0 and 5 are opposite corners, so their mean is the quad's centre. The atlas has
        // four rows taken in turn: particle 6 uses row 2, v from 0.5 to 0.75.
        EXPECT_FLOAT_EQ((quad[0].x + quad[5].x) / 2, particles_[uint32_t(i)].position.x);
        EXPECT_FLOAT_EQ(quad[0].v, float(i % 4) / 4);
        EXPECT_FLOAT_EQ(quad[5].v, float(i % 4 + 1) / 4);
        EXPECT_EQ(quad[0].colour, 0xFFFFFFFFu);
    }
    particles_.SetBounds(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1));
    for (const FloatingParticle& p : particles_)
        ASSERT_LE(p.position.x, 1.f) << "a new box respawns every particle";
}

class CausticFramesTest : public WaterFixture {
protected:
    void SetUp() override
    {
        WaterFixture::SetUp();
        // The tank parameters are global; TearDown puts them back so that the rates set here don't
        // reach other tests.
        savedParams_ = g_TankParams;
        auto* set = new TextureSet;
        set->tileCount = set->rows = 16;
        set->columns = 1;
        // The tiles can stay null because the tests look at the frame's number, not its texture.
        set->tiles.assign(16, nullptr);
        water_.causticFrames.sets.Add(set);
    }

    void TearDown() override
    {
        g_TankParams = savedParams_;
        WaterFixture::TearDown();
    }

    TankParams savedParams_{};
    WaterEffects water_;
};

TEST_F(CausticFramesTest, FramesAdvanceByTheRateEvenWhenSlowerThanTheFrames)
{
    struct Case {
        float rate;     // from the tank
        int frames;     // frames of 1/60 s
        int expected;   // caustic frame shown
    };
    // Steps times rate over 60, rounded down and wrapped at 16: 34 steps at 30 make 17, so frame
    // 1; 7 steps at 10 make 1.17, so frame 1. The fraction has to carry over between steps, or the
    // slow rates would never advance.
    const Case cases[] = {
        {30.f, 2, 1}, {30.f, 32, 0}, {30.f, 33, 0}, {30.f, 34, 1},  // 16 frames loop in 32 steps
        {10.f, 5, 0}, {10.f, 7, 1},  {6.f, 100, 10},                // slower than one frame a step
        {0.f, 50, 0},
    };
    for (const Case& c : cases) {
        // The rate must be set before SetTankBounds, which takes it over from the parameters.
        g_TankParams.causticFrameRate = c.rate;
        water_.SetTankBounds(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(0, 0, 0));
        // The cases share one set, so each rewinds it; otherwise it would start where the last one
        // stopped.
        water_.causticFrames.sets[0]->SetFrame(0.f);
        for (int i = 0; i < c.frames; ++i)
            water_.FrameMove(1.f / 60);
        EXPECT_EQ(water_.currentCausticFrame, c.expected) << c.rate << " x " << c.frames;
    }
    // NaN compares false with everything, so a plain range check can miss it. It must give the
    // default rate, whereas 0 is a valid rate that holds the frame.
    g_TankParams.causticFrameRate = std::nanf("");
    water_.SetTankBounds(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(water_.causticFrameRate, WaterEffects::DefaultFrameRate);
}

TEST_F(CausticFramesTest, WaterShadowStaysSteadyOverDaysOfRunning)
{
    ASSERT_TRUE(LoadShared());
    g_TankParams.causticParam0 = 0.2f;
    g_TankParams.causticParam1 = 0.4f;
    g_TankParams.causticScrollU = 0.013f;
    g_TankParams.causticScrollV = -0.007f;
    const double savedTime = g_FrameTimer.frameTime;
    // Three days in frames of a minute, then the pattern must still move by the rate each frame.
    g_FrameTimer.frameTime = 60.0;
    // 259200 seconds in all. Unwrapped, the u offset would reach about 3370, where neighbouring
    // floats lie 0.00024 apart, more than the 0.00022 a frame at 60 Hz adds, and the pattern would
    // stall or jerk.
    for (int i = 0; i < 3 * 24 * 60; ++i)
        water_.SetCausticParameters();
    g_FrameTimer.frameTime = 1.0 / 60;
    const float x = g_SharedEffect.waterOffsetX, y = g_SharedEffect.waterOffsetY;
    EXPECT_GE(x, 0.f);
    EXPECT_LT(x, 1.f);
    // The v scroll is negative, so this also checks that the wrap brings values below 0 back up
    // into the range.
    EXPECT_GE(y, 0.f);
    EXPECT_LT(y, 1.f);
    EXPECT_GE(g_SharedEffect.waterPhase, 0.f);
    EXPECT_LT(g_SharedEffect.waterPhase, 6.2832f);
    water_.SetCausticParameters();
    // The offset stands near 0.6 here, so this frame doesn't cross the wrap at 1 and the plain
    // difference is the step.
    const float step = g_SharedEffect.waterOffsetX - x;
    EXPECT_NEAR(step, 0.013f / 60, 1e-7f) << "the offset keeps its precision";
    EXPECT_FLOAT_EQ(g_SharedEffect.waterShadow.x, 0.2f);
    EXPECT_FLOAT_EQ(g_SharedEffect.waterShadow.y, 0.4f);
    // The sine uses the phase from before this call advanced it by the frame time, hence the 1/60
    // taken off, while the offset is the one already advanced.
    EXPECT_NEAR(g_SharedEffect.waterShadow.z, g_SharedEffect.waterOffsetX + 0.1f * std::sin(g_SharedEffect.waterPhase - 1.f / 60),
                1e-5f);
    // TearDown restores only the tank parameters, so the global timer is put back here. The checks
    // after its change are EXPECTs, which let the test run on to this line when they fail.
    g_FrameTimer.frameTime = savedTime;
}

}  // namespace
}  // namespace tw::test
