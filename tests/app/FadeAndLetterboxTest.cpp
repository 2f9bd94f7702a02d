// The saver layer's fade to black around a tank change and the letterbox of the aspect modes.
#include "app/AquariumApp.h"
#include "core/RuntimeSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Opens the fade and back-buffer members to the tests and counts the completed fade-outs. The call
// still goes on to SaverApp, so the fade continues as in the program.
class FadeApp : public AquariumApp {
public:
    using SaverApp::m_backBufferDesc;
    using SaverApp::m_fadeElapsed;
    using SaverApp::m_fadeQuad;
    using SaverApp::m_fadeState;

    void OnFadeOutComplete() override
    {
        ++completions;
        SaverApp::OnFadeOutComplete();
    }
    // Reads the top byte of the first corner's colour as 0..1, hence the tolerance of 1/255 in the
    // checks.
    float QuadAlpha() const { return float(m_fadeQuad.vertices[0].colour >> 24) / 255.f; }

    int completions = 0;
};

TEST(Letterbox, BandsFollowTheAspectMode)
{
    // The bands share what is left over. 1920 wide at 16:9 needs 1080 rows, so 120 of 1200 remain,
    // 60 on each side. For 1001 x 563 the width is 563 x 16 / 9 = 1000.9, cut to 1000; half of the
    // one spare pixel is 0, so the picture starts at the left edge.
    const struct {
        UINT width, height;
        int mode;
        RECT expected;
    } cases[] = {
        {1920, 1200, 2, {0, 60, 1920, 1140}},    // 16:9 on 16:10: a band across
        {1920, 1080, 1, {96, 0, 1824, 1080}},    // 16:10 on 16:9: a band down
        {2560, 1080, 0, {320, 0, 2240, 1080}},   // wider than 16:9: 16:9 centred
        {1280, 1024, 0, {0, 0, 1280, 1024}},     // not wider: the whole buffer
        {1920, 1080, 2, {0, 0, 1920, 1080}},     // exactly 16:9
        {1280, 800, 1, {0, 0, 1280, 800}},       // exactly 16:10
        {1000, 1000, 2, {0, 219, 1000, 781}},    // 562.5 truncated to 562, centred
        {1001, 563, 2, {0, 0, 1000, 563}},       // a pixel too wide: diff 9 x 1001 - 16 x 563 = 1
    };
    FadeApp app;
    for (const auto& c : cases) {
        // The size is written straight into the description, so no device is needed.
        app.m_backBufferDesc.Width = c.width;
        app.m_backBufferDesc.Height = c.height;
        app.ComputeLetterbox(c.mode);
        const RECT& r = app.Letterbox();
        EXPECT_TRUE(r.left == c.expected.left && r.top == c.expected.top && r.right == c.expected.right &&
                    r.bottom == c.expected.bottom)
            << c.width << "x" << c.height << " mode " << c.mode << ": " << r.left << "," << r.top << " "
            << r.right << "," << r.bottom;
    }
}

// One application goes through all the rows, so each row starts from the state the previous one
// left, and their order matters.
TEST(Fade, OutAndInAroundTheSwitch)
{
    enum Op { Out, In, Update, Reset };
    // Alpha is elapsed / 3 going out and 1 - elapsed / 3 coming in. A fade-in stopped at 1 s has
    // alpha 2/3, so the fade-out takes over at 3 - 1 = 2 s, where its alpha is also 2/3 and
    // nothing jumps.
    const struct {
        const char* what;
        Op op;
        float dt;
        int state;
        float elapsed;
        float alpha;
        int completions;
    } steps[] = {
        {"a fade-out begins at full brightness", Out, 0, -1, 0, 0, 0},
        {"half-way it is half dark", Update, 1.5f, -1, 1.5f, 0.5f, 0},
        {"asked again while fading out: ignored", Out, 0, -1, 1.5f, 0.5f, 0},
        {"it ends: the switch, then a fade-in from black", Update, 1.6f, 1, 0, 1, 1},
        {"a third into the fade-in", Update, 1.f, 1, 1.f, 2.f / 3.f, 1},
        {"a fade-out now darkens on from the same brightness", Out, 0, -1, 2.f, 2.f / 3.f, 1},
        {"its first step goes on from there", Update, 0.f, -1, 2.f, 2.f / 3.f, 1},
        {"the rest of it, once", Update, 1.5f, 1, 0, 1, 2},
        {"the fade-in ends: no fade, the quad keeps its alpha", Update, 3.5f, 0, 3.5f, 1, 2},
        {"nothing runs without a fade", Update, 1.f, 0, 3.5f, 1, 2},
        {"a fade-in begun directly", In, 0, 1, 0, 1, 2},
        {"reset clears it all", Reset, 0, 0, 0, 0, 2},
    };
    // The times in the table hold only for a fade of 3 s.
    ASSERT_EQ(g_Runtime->fadeTime, 3.f);
    FadeApp app;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        switch (s.op) {
        case Out:
            app.BeginFadeOut();
            break;
        case In:
            app.BeginFadeIn();
            break;
        case Update:
            app.UpdateFade(s.dt);
            break;
        case Reset:
            app.ResetFade();
            break;
        }
        EXPECT_EQ(app.m_fadeState, s.state);
        EXPECT_FLOAT_EQ(app.m_fadeElapsed, s.elapsed);
        // Rows that only begin a fade are not checked for alpha; the next update shows it.
        if (s.op == Update || s.op == Reset) {
            EXPECT_NEAR(app.QuadAlpha(), s.alpha, 1.f / 255.f);
        }
        EXPECT_EQ(app.completions, s.completions);
        EXPECT_EQ(app.IsFading(), s.state != 0);
    }
}

}  // namespace
