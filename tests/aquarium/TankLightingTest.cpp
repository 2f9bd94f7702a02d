// The light colour cycle: presets held and blended, freezing, damaged settings, the light pushed into
// the shared effect; and the background gradient drawn on the headless device.
#include "aquarium/AquariumLighting.h"

#include "core/UserSettings.h"
#include "render/DXDeviceList.h"
#include "render/SharedEffect.h"
#include "tests/aquarium/Pictures.h"
#include "tests/platform/d3d9/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw::test {
namespace {

// The global settings pointer is saved before the temporary record is built and put back before
// returning, so that reading the defaults does not leave it at a local.
LightingSettings DefaultLighting()
{
    UserSettings* const saved = g_Settings;
    UserSettings defaults;
    defaults.SetDefaults(1920, 1080);
    g_Settings = saved;
    return defaults.lighting;
}

struct Rgb {
    float r, g, b;
};

::testing::AssertionResult ColourIs(const D3DCOLORVALUE& actual, Rgb expected)
{
    // Alpha is not compared. The tolerance is far below one byte step (1/255 is about 0.0039), so
    // a colour off by a single step fails.
    if (std::fabs(actual.r - expected.r) < 1e-4f && std::fabs(actual.g - expected.g) < 1e-4f &&
        std::fabs(actual.b - expected.b) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") is not ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

Rgb Bytes(int r, int g, int b) { return {float(r) / 255.f, float(g) / 255.f, float(b) / 255.f}; }

// Runs the cycle without a device. The lighting keeps the address of settings_ and writes back
// into it, so tests read the outcome from both; settings_ is declared first and so outlives it.
// clock_ carries on between RunUntil calls, and a time already passed runs no frames.
class ColourCycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_ = DefaultLighting();
        // Deliberately not the 25 that the lighting enforces, so that a test can see the value
        // being changed.
        settings_.ambientPercent = 60;
        lighting_.Init(&settings_);
    }

    // The light lives in a global effect, so it is cleared for the tests that follow.
    void TearDown() override { g_SharedEffect.light = D3DLIGHT9{}; }

    // Frames of a quarter second, an exact binary step, until the clock reads the time.
    void RunUntil(float time)
    {
        for (; clock_ < time; clock_ += 0.25f)
            lighting_.FrameMove(0.25f);
    }

    LightingSettings settings_{};
    AquariumLighting lighting_;
    float clock_ = 0.f;
};

// A preset lasts 30 s: 25 s of hold and 5 s of blend. At 24.75 the hold is one frame short; the
// frame to 25 adds the first 0.25 of blend, so 27.25 has 2.5 of 5, the even mix, and 29.75 has the
// full 5. The frame to 30 passes 5 and changes the preset. Six presets make 180 s, after which the
// cycle is back at 0.
TEST_F(ColourCycleTest, DefaultsHoldEachPresetThenBlendIntoTheNext)
{
    EXPECT_EQ(lighting_.interval, 25u) << "slider 20 above the 5 s minimum";
    const Rgb white = Bytes(255, 255, 255), green = Bytes(170, 255, 170);
    struct Row {
        float time;
        int current, next;
        Rgb light;
    };
    // The frame that completes the hold already blends; the preset changes once the blend passes 5 s.
    const Row rows[] = {
        {0.f, 0, 1, white},
        {24.75f, 0, 1, white},
        {27.25f, 0, 1, {(1.f + green.r) / 2, 1.f, (1.f + green.b) / 2}},
        {29.75f, 0, 1, green},
        {30.f, 1, 2, green},
        {54.75f, 1, 2, green},
        {150.f, 5, 0, Bytes(0, 128, 255)},
        {180.f, 0, 1, white},
    };
    // The rows share one running clock, so their times must ascend. The first runs no frame and
    // checks what Init alone has set up.
    for (const Row& row : rows) {
        RunUntil(row.time);
        SCOPED_TRACE(row.time);
        EXPECT_EQ(lighting_.currentPreset, row.current);
        EXPECT_EQ(lighting_.nextPreset, row.next);
        EXPECT_TRUE(ColourIs(lighting_.lightColour, row.light));
        EXPECT_TRUE(ColourIs(g_SharedEffect.light.Diffuse, row.light)) << "the light reaches the shared effect";
        EXPECT_TRUE(ColourIs(g_SharedEffect.light.Ambient, {row.light.r / 4, row.light.g / 4, row.light.b / 4}));
        EXPECT_TRUE(ColourIs(g_SharedEffect.light.Specular, {0, 0, 0}));
    }
    EXPECT_EQ(settings_.ambientPercent, 25) << "the aquarium keeps the ambient at a quarter";
    EXPECT_EQ(g_SharedEffect.light.Type, D3DLIGHT_DIRECTIONAL);
}

TEST_F(ColourCycleTest, GradientColoursPackAsOpaqueBytes)
{
    struct Row {
        float time;
        D3DCOLOR top, bottom;
    };
    // Vertices 0 and 1 are the top edge, 2 and 3 the bottom. The rows at 29.75 and 59.75 are the
    // last frames of a blend, where the colours already equal the next preset's although the
    // preset has not changed.
    const Row rows[] = {
        {0.f, 0xFF80FFFF, 0xFF004080},    // preset 0
        {29.75f, 0xFF008040, 0xFF80FF80}, // blended all the way into preset 1
        {30.f, 0xFF008040, 0xFF80FF80},   // preset 1
        {59.75f, 0xFFFFFF80, 0xFF804000}, // preset 2
    };
    for (const Row& row : rows) {
        RunUntil(row.time);
        SCOPED_TRACE(row.time);
        EXPECT_EQ(lighting_.vertices[0].colour, row.top);
        EXPECT_EQ(lighting_.vertices[1].colour, row.top);
        EXPECT_EQ(lighting_.vertices[2].colour, row.bottom);
        EXPECT_EQ(lighting_.vertices[3].colour, row.bottom);
    }
    // Half-way from preset 2 to 3: each channel within one step of the mean.
    RunUntil(87.25f);
    // Preset 2 starts at 60, its hold has run 24.75 s at 84.75, and 2.5 s of blend later is 87.25.
    // The true mean of 255 and 0 is 127.5, so both 127 and 128 pass.
    const D3DCOLOR top = lighting_.vertices[0].colour;
    EXPECT_NEAR(int(top >> 16 & 0xFF), (255 + 0) / 2, 1);
    EXPECT_NEAR(int(top >> 8 & 0xFF), (255 + 0) / 2, 1);
    EXPECT_NEAR(int(top & 0xFF), (128 + 128) / 2, 1);

    struct Packing {
        D3DXCOLOR colour;
        D3DCOLOR packed;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Packing truncates: 0.5 gives 127.5 and so 7F, and 0.999 gives 254.7 and so FE. Yet 128/255
    // must come back as 80, so a byte survives the trip through float. Values outside 0 to 1 are
    // clamped, NaN becomes 0, and the given alpha is replaced by FF.
    for (const Packing& p : {Packing{{1.f, 0.5f, 0.f, 0.2f}, 0xFFFF7F00}, Packing{{2.f, -1.f, nan, 1.f}, 0xFFFF0000},
                             Packing{{0.999f, 1e-3f, 128.f / 255.f, 0.f}, 0xFFFE0080}})
        EXPECT_EQ(PackOpaqueColour(p.colour), p.packed) << std::hex << p.packed;
}

// Freezing keeps its own pair of preset and blend in the settings, apart from the stored pair that
// StoreState writes. Init picks the frozen pair when the settings are frozen, which is why the
// zeros stored here do not lose the colour.
TEST_F(ColourCycleTest, FreezingMidBlendKeepsTheColourThroughARestart)
{
    RunUntil(27.25f);
    const D3DXCOLOR blended = lighting_.lightColour;
    lighting_.SetFrozen(true);
    EXPECT_TRUE(lighting_.IsFrozen());
    EXPECT_EQ(settings_.frozenPreset, 0);
    EXPECT_FLOAT_EQ(settings_.frozenBlend, 2.5f);
    RunUntil(200.f);
    EXPECT_TRUE(ColourIs(lighting_.lightColour, {blended.r, blended.g, blended.b})) << "nothing moves while frozen";

    lighting_.StoreState();
    EXPECT_EQ(settings_.storedPreset, 0) << "stored as 0 while frozen";
    EXPECT_EQ(settings_.storedBlend, 0.f);

    // A restart from the stored settings shows the same blended colour.
    AquariumLighting restarted;
    // Both objects now share one settings record, and from here on only the restarted one is
    // driven.
    restarted.Init(&settings_);
    EXPECT_TRUE(ColourIs(restarted.lightColour, {blended.r, blended.g, blended.b}));

    // Unfrozen, the colour holds for a whole interval, then the blend completes.
    restarted.SetFrozen(false);
    EXPECT_FALSE(restarted.IsFrozen());
    EXPECT_EQ(settings_.frozenPreset, 0);
    EXPECT_EQ(settings_.frozenBlend, 0.f);
    // 99 frames are 24.75 s, one short of the hold. The next 11 resume the blend from 2.5 instead
    // of from 0: ten bring it to 5 and the eleventh passes 5 and changes the preset.
    for (int i = 0; i < 99; ++i)
        restarted.FrameMove(0.25f);
    EXPECT_TRUE(ColourIs(restarted.lightColour, {blended.r, blended.g, blended.b}));
    for (int i = 0; i < 11; ++i)
        restarted.FrameMove(0.25f);
    EXPECT_EQ(restarted.currentPreset, 1);
    EXPECT_TRUE(ColourIs(restarted.lightColour, Bytes(170, 255, 170)));
    restarted.StoreState();
    EXPECT_EQ(settings_.storedPreset, 1);
}

TEST_F(ColourCycleTest, FreezeRequestsForTheStateInForceChangeNothing)
{
    RunUntil(10.f);
    lighting_.SetFrozen(false);
    EXPECT_FLOAT_EQ(lighting_.hold, 10.f) << "unfreezing a running cycle does not restart the hold";

    lighting_.SetFrozen(true);
    // Moves the preset shown while frozen, so a second freeze that wrongly took the moment again
    // would record 3 instead of 0. Unfreezing then returns to the recorded preset 0, not to 3.
    lighting_.SelectPreset(3);
    lighting_.SetFrozen(true);
    EXPECT_EQ(settings_.frozenPreset, 0) << "a second freeze does not take the moment again";

    // The toggle flips both ways and comes back to where it froze.
    lighting_.ToggleFrozen();
    EXPECT_FALSE(lighting_.IsFrozen());
    EXPECT_EQ(lighting_.currentPreset, 0);
    lighting_.ToggleFrozen();
    EXPECT_TRUE(lighting_.IsFrozen());
    EXPECT_EQ(settings_.frozenPreset, 0);
}

TEST_F(ColourCycleTest, DamagedStoredStateIsBroughtIntoRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        bool frozen;
        int32_t preset;
        float blend;
        int current;
        float expectedBlend;
    };
    // Preset and blend are mended independently: a preset outside 0 to 5 becomes 0 while a good
    // blend beside it is kept, as with 7 and 2. The blend is clamped to 0 to 5, so infinity
    // becomes 5, and NaN becomes 0.
    const Case cases[] = {
        {false, 3, 1.5f, 3, 1.5f}, {false, 7, 2.f, 0, 2.f}, {false, -1, nan, 0, 0.f},
        {false, 2, 99.f, 2, 5.f},  {false, 4, -3.f, 4, 0.f}, {true, 9, inf, 0, 5.f},
        {true, 5, 4.f, 5, 4.f},
    };
    for (const Case& c : cases) {
        LightingSettings stored = DefaultLighting();
        // The flag decides which pair Init reads, so the case's values go into that pair alone and
        // the other keeps its defaults.
        stored.flags = c.frozen ? TankLighting::FrozenFlag : 0;
        (c.frozen ? stored.frozenPreset : stored.storedPreset) = c.preset;
        (c.frozen ? stored.frozenBlend : stored.storedBlend) = c.blend;
        AquariumLighting lighting;
        lighting.Init(&stored);
        SCOPED_TRACE(c.preset);
        EXPECT_EQ(lighting.currentPreset, c.current);
        EXPECT_EQ(lighting.nextPreset, (c.current + 1) % 6);
        EXPECT_FLOAT_EQ(lighting.blend, c.expectedBlend);
        EXPECT_EQ(c.frozen ? stored.frozenPreset : stored.storedPreset, c.current) << "the record is mended too";
        EXPECT_TRUE(std::isfinite(lighting.lightColour.r));
    }
}

TEST_F(ColourCycleTest, PresetSelectionAndTheHoldSlider)
{
    // By 27 s the blend stands at 2.25, so the zeros below come from the selection. An index out
    // of range selects preset 0.
    RunUntil(27.f);
    lighting_.SelectPreset(7);
    EXPECT_EQ(lighting_.currentPreset, 0);
    EXPECT_EQ(lighting_.nextPreset, 1);
    EXPECT_EQ(lighting_.blend, 0.f);
    EXPECT_EQ(lighting_.hold, 0.f);

    // An edited colour shows at once.
    settings_.lightColour[4] = 0x00123456;
    lighting_.SelectPreset(4);
    // Setting colours hold red in the lowest byte, the reverse of D3DCOLOR: 0x00123456 is red 56,
    // green 34, blue 12.
    EXPECT_TRUE(ColourIs(g_SharedEffect.light.Diffuse, Bytes(0x56, 0x34, 0x12)));

    EXPECT_EQ(lighting_.IntervalSliderRange(), 226);
    struct Slider {
        int32_t position;
        uint32_t seconds;
        const char* text;
    };
    // The slider is not linear: positions 0 and 20 lie 20 s apart, but the last, 226, stands for a
    // whole day of 86400 s. UpdateInterval must be called after the position changes, as it
    // recomputes the interval and returns it as text.
    for (const Slider& s : {Slider{0, 5, "00:00:05"}, Slider{20, 25, "00:00:25"}, Slider{226, 86400, "24:00:00"}}) {
        settings_.holdInterval = s.position;
        EXPECT_STREQ(lighting_.UpdateInterval(), s.text);
        EXPECT_EQ(lighting_.interval, s.seconds);
    }
}

TEST_F(ColourCycleTest, TankLightDirectionFallsBackToStraightDown)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        D3DXVECTOR3 given;
        D3DXVECTOR3 used;
    };
    // A usable direction is normalised: (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). The
    // fallback also catches 1e-30, whose square underflows to zero in a float.
    const Case cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}}, {{0, -2, 0}, {0, -1, 0}}, {{0, 0, 0}, {0, -1, 0}},
        {{nan, 1, 0}, {0, -1, 0}},    {{1, inf, 0}, {0, -1, 0}}, {{1e-30f, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        lighting_.SetDirection(c.given.x, c.given.y, c.given.z, 1.f);
        SCOPED_TRACE(c.given.x);
        EXPECT_NEAR(g_SharedEffect.light.Direction.x, c.used.x, 1e-6f);
        EXPECT_NEAR(g_SharedEffect.light.Direction.y, c.used.y, 1e-6f);
        EXPECT_NEAR(g_SharedEffect.light.Direction.z, c.used.z, 1e-6f);
        EXPECT_NEAR(g_SharedEffect.lightDirection.y, -c.used.y, 1e-6f) << "negated for the effects";
        EXPECT_TRUE(ColourIs(g_SharedEffect.light.Diffuse, {1, 1, 1})) << "the colour survives the new light";
    }
}

// The gradient on the headless device: pixel rows interpolate from the top colour at y = -0.5 to the
// bottom colour at y = H x factor + 0.5.
class BackgroundTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // The lighting's device calls below take no device, so this one is listed and made current
        // before them.
        entry_.device = device_;
        g_DeviceList.Add(&entry_);
        g_CurrentDevice = device_;
        g_CurrentDeviceIndex = 0;
        settings_ = DefaultLighting();
        lighting_.Init(&settings_);
        ASSERT_EQ(lighting_.InitDeviceObjects(), D3D_OK);
        ASSERT_EQ(lighting_.RestoreDeviceObjects(float(kWidth), float(kHeight)), D3D_OK);
    }

    void TearDown() override
    {
        // Device objects are released while the device still exists, and the list is emptied
        // before entry_, whose address it holds, goes away.
        lighting_.InvalidateDeviceObjects();
        lighting_.DeleteDeviceObjects();
        g_DeviceList.RemoveAll();
        g_CurrentDevice = nullptr;
        g_SharedEffect.light = D3DLIGHT9{};
        DeviceFixture::TearDown();
    }

    void Draw(D3DCOLOR clear = 0xFF000000)
    {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.f, 0);
        device_->BeginScene();
        lighting_.DrawBackground();
        device_->EndScene();
        // Drops the picture read from an earlier draw, so that the next comparison reads the
        // target again.
        pixels_.clear();
    }

    // Every pixel against the interpolated colour of its row.
    void ExpectGradient(D3DCOLOR top, D3DCOLOR bottom, float factor, D3DCOLOR below)
    {
        // The quad runs from -0.5 to H x factor + 0.5, hence the extra 1. On a target 120 rows
        // high with factor 0.5 the span is 61: row 0 has s = 0.5 / 61, and row 60, with 60.5 / 61,
        // is the last one covered.
        const float span = float(kHeight) * factor + 1.f;
        for (int y = 0; y < int(kHeight); ++y) {
            const float s = (float(y) + 0.5f) / span;
            D3DCOLOR expected = below;
            if (float(y) < float(kHeight) * factor + 0.5f) {
                expected = 0xFF000000;
                for (int shift : {16, 8, 0}) {
                    const float a = float(top >> shift & 0xFF), b = float(bottom >> shift & 0xFF);
                    expected |= D3DCOLOR(std::lround(a + (b - a) * s)) << shift;
                }
            }
            for (int x = 0; x < int(kWidth); ++x)
                ASSERT_TRUE(ColourNear(Pixel(x, y) | 0xFF000000, expected, 2)) << x << "," << y;
        }
    }

    DXDeviceEntry entry_{};
    LightingSettings settings_{};
    AquariumLighting lighting_;
};

TEST_F(BackgroundTest, GradientRunsFromTopToBottomColourPixelByPixel)
{
    // No direction has been set, so the height factor is still 1. That covers the whole target,
    // and the colour given for rows below the quad is never compared.
    Draw();
    ExpectGradient(0xFF80FFFF, 0xFF004080, 1.f, 0);
    SavePicture("gradient_preset0", pixels_, kWidth, kHeight);

    lighting_.SelectPreset(4);
    Draw();
    ExpectGradient(0xFF400000, 0xFFFF8080, 1.f, 0);
    SavePicture("gradient_preset4", pixels_, kWidth, kHeight);
}

TEST_F(BackgroundTest, HeightFactorShortensTheQuadAndStatesAreRestored)
{
    // Both states are switched on beforehand so that reading them as on afterwards shows the
    // drawing has put them back.
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    lighting_.SetDirection(0.f, -1.f, 0.f, 0.5f);
    Draw(0xFF203040);
    ExpectGradient(0xFF80FFFF, 0xFF004080, 0.5f, 0xFF203040);
    // Starting from 0 means a read that fails cannot pass for TRUE.
    DWORD z = 0, lit = 0;
    device_->GetRenderState(D3DRS_ZENABLE, &z);
    device_->GetRenderState(D3DRS_LIGHTING, &lit);
    EXPECT_EQ(z, DWORD(TRUE));
    EXPECT_EQ(lit, DWORD(TRUE));
}

TEST_F(BackgroundTest, ResetRedrawsTheSameAndNoBufferDrawsNothing)
{
    lighting_.SelectPreset(2);
    Draw();
    // Draw leaves pixels_ empty, so the comma expression reads the target back before the copy is
    // taken.
    const std::vector<uint32_t> before = (ReadBack(), pixels_);
    lighting_.InvalidateDeviceObjects();
    Draw(0xFF000000);
    // Preset 2 has a red of at least 80 hex from top to bottom, so black here can only be the
    // clear colour.
    EXPECT_EQ(Pixel(80, 60) & 0xFFFFFF, 0u) << "without its states the gradient is not drawn";
    lighting_.RestoreDeviceObjects(float(kWidth), float(kHeight));
    Draw();
    ReadBack();
    EXPECT_EQ(pixels_, before);

    // The states are in place again at this point, so only the absent buffer keeps the gradient
    // away. TearDown invalidates and deletes once more, so both calls must bear repeating.
    lighting_.DeleteDeviceObjects();
    Draw(0xFF102030);
    EXPECT_EQ(Pixel(80, 60) & 0xFFFFFF, 0x102030u);
}

}  // namespace
}  // namespace tw::test
