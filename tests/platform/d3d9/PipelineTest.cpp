/*
 * Draws with the fixed-function pipeline and with shaders, then reads a pixel back and compares it
 * with a colour worked out by hand. SetUp clears the target to black and loads the projection; a
 * test then sets materials, lights, stages or shaders on the device, draws, and calls Pixel. The
 * device keeps its state from one draw to the next, so the later part of a test changes only what
 * it needs and draws again. When an earlier Pixel has filled pixels_, it must be emptied before
 * the next one.
 */
#include "tests/platform/d3d9/DeviceFixture.h"

#include "platform/d3d9/effect_support.h"

#include <cstring>

namespace tw::test {
namespace {

class PipelineTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
        // An orthographic view of x, y in -1..1 at z in 0..10.
        D3DMATRIX projection{};
        // z = 1 becomes depth 0.1 and w stays 1, so nothing shrinks with distance. The elements
        // not set here are zero.
        projection._11 = 1.f, projection._22 = 1.f, projection._33 = 0.1f, projection._44 = 1.f;
        device_->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // The layout must match D3DFVF_XYZ | D3DFVF_NORMAL, position first and without gaps, because
    // the draw steps through the array by this size.
    struct LitVertex {
        float x, y, z;
        float nx, ny, nz;
    };

    // A quad at z = 1 facing the viewer (normal -z), reaching `size` from the centre; lighting is
    // per vertex, so a small quad is lit as its centre is.
    void DrawLitQuad(float size = 1.f)
    {
        const float s = size;
        // The corners run clockwise as the viewer sees them, so Direct3D's default culling keeps
        // both triangles of the fan.
        const LitVertex quad[4] = {{-s, s, 1, 0, 0, -1}, {s, s, 1, 0, 0, -1}, {s, -s, 1, 0, 0, -1}, {-s, -s, 1, 0, 0, -1}};
        device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(LitVertex)), D3D_OK);
        // Pixels read before this draw are stale; emptying the vector makes the next Pixel read
        // the target again.
        pixels_.clear();
    }
};

TEST_F(PipelineTest, DirectionalLightWithMaterial)
{
    // Diffuse carries red and green and ambient only blue, so one pixel shows the two lighting
    // terms apart.
    D3DMATERIAL9 material{};
    material.Diffuse = {1.f, 0.5f, 0.f, 1.f};
    material.Ambient = {0.f, 0.f, 1.f, 1.f};
    device_->SetMaterial(&material);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.f, 1.f, 1.f, 1.f};
    light.Direction = {0.f, 0.f, 1.f};  // shining along +z, onto the quad's face
    device_->SetLight(0, &light);
    device_->LightEnable(0, TRUE);
    device_->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(0, 0, 128));
    // SELECTARG2 passes on the second argument, by default the lit vertex colour, so no texture
    // takes part.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    DrawLitQuad();
    // The light meets the face head on, so diffuse gives FF, 80, 00; ambient blue 1 times 128 /
    // 255 adds 80 to the last channel.
    EXPECT_TRUE(ColourNear(Pixel(80, 60) | 0xFF000000u, 0xFFFF8080u, 2));
    // Turned away: only the ambient part is left.
    light.Direction = {0.f, 0.f, -1.f};
    // SetLight takes a copy, so the new direction needs another call, while light 0 stays enabled.
    // The cosine is now -1 and counts as zero.
    device_->SetLight(0, &light);
    DrawLitQuad();
    EXPECT_TRUE(ColourNear(Pixel(80, 60) | 0xFF000000u, 0xFF000080u, 2));
}

TEST_F(PipelineTest, PointLightFallsOffWithDistance)
{
    D3DMATERIAL9 material{};
    material.Diffuse = {1.f, 1.f, 1.f, 1.f};
    device_->SetMaterial(&material);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1.f, 1.f, 1.f, 1.f};
    light.Position = {0.f, 0.f, 0.f};
    light.Range = 100.f;
    light.Attenuation0 = 0.f;
    light.Attenuation1 = 2.f;  // 1 / (2 d): half at d = 1
    device_->SetLight(0, &light);
    device_->LightEnable(0, TRUE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // At half size 0.05 the corners are about 1.0025 from the light, near enough to 1 for the
    // tolerance of 3.
    DrawLitQuad(0.05f);
    EXPECT_TRUE(ColourNear(Pixel(80, 60) | 0xFF000000u, 0xFF808080u, 3));
    // Out of range: dark.
    light.Range = 0.5f;
    // The quad at distance 1 lies past the range of 0.5, and no ambient light is set that could
    // brighten it.
    device_->SetLight(0, &light);
    DrawLitQuad(0.05f);
    EXPECT_EQ(Pixel(80, 60) & 0xFFFFFF, 0u);
}

TEST_F(PipelineTest, SecondStageModulatesWithItsOwnCoordinates)
{
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    // One even colour for stage 0, and a white and a black texel for stage 1, so the result tells
    // which coordinate set stage 1 used.
    IDirect3DTexture9* red = MakeTexture(1, 1, D3DFMT_X8R8G8B8, {0xFFFF8000u});
    IDirect3DTexture9* halves = MakeTexture(2, 1, D3DFMT_X8R8G8B8, {0xFFFFFFFFu, 0xFF000000u});
    device_->SetTexture(0, red);
    device_->SetTexture(1, halves);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    // Corners at -0.5 and 19.5 line texels up with Direct3D 9 pixel centres, so pixel 15 gets u0 =
    // 15.5 / 20 = 0.775.
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
        float u0, v0, u1, v1;
    };
    // Set 0 spans the texture; set 1 stays in the left (white) half.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 0, 0, 0.25f, 0.5f},
                            {19.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 1, 0, 0.25f, 0.5f},
                            {19.5f, 19.5f, 0, 1, 0xFFFFFFFFu, 1, 1, 0.25f, 0.5f},
                            {-0.5f, 19.5f, 0, 1, 0xFFFFFFFFu, 0, 1, 0.25f, 0.5f}};
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
    EXPECT_TRUE(ColourNear(Pixel(15, 10) | 0xFF000000u, 0xFFFF8000u, 1));
    // Stage 1 now reads at 0.775, past the middle of its texture, where the factor is 0 and not 1.
    device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
    pixels_.clear();
    EXPECT_EQ(Pixel(15, 10) & 0xFFFFFF, 0u) << "set 0 reaches the black half";
    // Unbinding comes first so that the device no longer refers to the textures when they are
    // released.
    device_->SetTexture(0, nullptr);
    device_->SetTexture(1, nullptr);
    red->Release();
    halves->Release();
}

TEST_F(PipelineTest, ShadersAreDeviceStateWithTheAlphaTestAdded)
{
    // The shaders are GLSL text handed over through the DWORD pointer of the Direct3D signature.
    // That carries no length, so the string has to mark its own end.
    const char* vertexCode =
        "#version 330 core\n"
        "in vec4 aPosition;\n"
        "out vec4 twDiffuse;\n"
        "void main() { gl_Position = vec4(aPosition.xyz, 1.0); twDiffuse = vec4(0.0, 1.0, 0.0, 0.25); }\n";
    // Nothing sets tint, and a GLSL uniform starts at zero after linking, so the output is the
    // plain (0, 1, 0, 0.25). There is no discard here: the alpha test has to come from the render
    // states.
    const char* pixelCode =
        "#version 330 core\n"
        "in vec4 twDiffuse;\n"
        "uniform vec4 tint;\n"
        "out vec4 twFragColor;\n"
        "void main() { twFragColor = twDiffuse + tint; }\n";
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device_->CreateVertexShader(reinterpret_cast<const DWORD*>(vertexCode), &vs), D3D_OK);
    ASSERT_EQ(device_->CreatePixelShader(reinterpret_cast<const DWORD*>(pixelCode), &ps), D3D_OK);
    device_->SetVertexShader(vs);
    device_->SetPixelShader(ps);
    device_->SetFVF(D3DFVF_XYZ);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    const float quad[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {1, -1, 0.5f}, {-1, -1, 0.5f}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
    EXPECT_EQ(Pixel(80, 60) & 0xFFFFFF, 0x00FF00u);
    // The effect services set uniforms on the program that the next draw uses.
    EXPECT_NE(tw::d3d9::CurrentProgram(device_), 0u);
    // The first draw left green behind; on black, a pixel that stays 0 proves that the second draw
    // wrote nothing.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device_->SetRenderState(D3DRS_ALPHAREF, 128);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
    pixels_.clear();
    EXPECT_EQ(Pixel(80, 60) & 0xFFFFFF, 0u) << "alpha 0.25 fails GREATER 128";
    // The device has to let go of the shaders before the caller's Release can bring the count to
    // 0.
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    EXPECT_EQ(vs->Release(), 0u);
    EXPECT_EQ(ps->Release(), 0u);
}

}  // namespace
}  // namespace tw::test
