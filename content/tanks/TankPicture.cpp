#include "content/tanks/TankPicture.h"

#include "aquarium/AquariumLighting.h"
#include "aquarium/TankParams.h"
#include "aquarium/TankScene.h"
#include "aquarium/WaterEffects.h"
#include "content/common/HeadlessDevice.h"
#include "core/PathString.h"
#include "core/UserSettings.h"
#include "platform/d3d9/test_hooks.h"
#include "platform/win/crt.h"
#include "render/DeviceCaps.h"
#include "render/FrameTimer.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr float kStep = 1.f / 30.f;

class Renderer {
public:
    ~Renderer();
    bool Start(const std::string& programFolder, int width, int height, std::string& error);
    bool Load(const std::string& tank, const TankCameraParams* camera, float seconds, std::string& error);
    Image Draw();

private:
    void SceneStates();

    // First, so that it goes last, after everything made on its device.
    HeadlessDevice m_headless;
    int m_width = 0, m_height = 0;
    UserSettings m_settings;
    TankScene m_scene;
    TankCamera m_camera;
    AquariumLighting m_lighting;
    WaterEffects m_water;
    bool m_started = false;
};

Renderer::~Renderer()
{
    if (m_started) {
        m_water.InvalidateDeviceObjects();
        m_water.DeleteDeviceObjects();
        m_lighting.InvalidateDeviceObjects();
        m_lighting.DeleteDeviceObjects();
        m_scene.InvalidateDeviceObjects();
        m_scene.DeleteDeviceObjects();
    }
}

bool Renderer::Start(const std::string& programFolder, int width, int height, std::string& error)
{
    m_width = width;
    m_height = height;
    if (!m_headless.Open(programFolder, width, height, error))
        return false;
    m_started = true;
    m_scene.InitDeviceObjects();
    m_scene.RestoreDeviceObjects();

    // The settings' defaults: the first light preset, the bubbles and particles as they come.
    UserSettings* const saved = g_Settings;
    m_settings.SetDefaults(width, height);
    g_Settings = saved;
    m_lighting.Init(&m_settings.lighting);
    if (FAILED(m_lighting.InitDeviceObjects()) || FAILED(m_lighting.RestoreDeviceObjects(float(width), float(height)))) {
        error = "the lighting has no device objects";
        return false;
    }
    m_water.ApplySettings(&m_settings.bubbles, &m_settings.particles);
    m_water.InitDeviceObjects();
    m_water.RestoreDeviceObjects();
    return true;
}

bool Renderer::Load(const std::string& tank, const TankCameraParams* camera, float seconds, std::string& error)
{
    PathString path;
    path.Set(g_BaseFolder.path);
    path.Append("Scene\\");
    path.Append(tank.c_str());
    if (!m_scene.LoadTank(path.path)) {
        error = "the tank scene does not load " + tank;
        return false;
    }
    // As the aquarium does after every load.
    m_camera.SetViewportRect(RECT{0, 0, LONG(m_width), LONG(m_height)});
    TankCameraParams view;
    static_assert(sizeof view == offsetof(TankParams, unread36));
    std::memcpy(&view, &g_TankParams, sizeof view);
    m_camera.SetupForTank(m_scene.oceanBox, camera ? *camera : view);
    const D3DXVECTOR3& light = g_TankParams.lightDirection;
    m_lighting.SetDirection(light.x, light.y, light.z, 1.f);
    m_scene.RefreshAfterLoad();
    m_water.SetTankBounds(m_scene.oceanBox.min, m_scene.oceanBox.max, m_scene.bubbleSource);
    // The same picture every time: the generator seeded, the clock stepped.
    srand(17);
    g_FrameTimer.frameTime = kStep;
    for (int step = 0; step < int(seconds / kStep); ++step) {
        m_scene.FrameMove(kStep);
        m_water.FrameMove(kStep);
        m_water.SetCausticParameters();
    }
    return true;
}

// The aquarium's scene states (those its saver layer records for every frame).
void Renderer::SceneStates()
{
    IDirect3DDevice9* d = m_headless.Device();
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAREF, 1);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    for (DWORD state : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
        d->SetSamplerState(0, D3DSAMPLERSTATETYPE(state), D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}

Image Renderer::Draw()
{
    m_scene.Cull();
    m_headless.Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
    m_headless.Device()->BeginScene();
    SceneStates();
    m_lighting.DrawBackground();
    IDirect3DTexture9* caustic = m_water.SetCausticParameters();
    if (g_DeviceCaps.flags & DeviceCaps::kFixedMultitexture)
        m_headless.Device()->SetTexture(1, caustic);
    m_scene.DrawOpaque();
    m_scene.BeginTranslucentPass();
    const DynArray<DepthEntry>& entries = m_scene.depthList;
    for (int i = 0; i + 1 < entries.count; ++i)
        entries[uint32_t(i)].object->DrawSubsetIfVisible(entries[uint32_t(i)].subset);
    if (const DepthEntry* last = m_scene.LastDepthEntry()) {
        // The nearest entry, the front glass, lies over everything.
        m_headless.Device()->SetRenderState(D3DRS_ZENABLE, FALSE);
        last->object->DrawSubsetIfVisible(last->subset);
        m_headless.Device()->SetRenderState(D3DRS_ZENABLE, TRUE);
    }
    m_scene.DrawLastObjects();
    m_scene.EndTranslucentPass();
    SceneStates();
    m_water.DrawBubbles(false);
    m_headless.Device()->EndScene();

    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    Image picture;
    if (!tw::d3d9::ReadBackBuffer(m_headless.Device(), pixels, w, h) || int(w) != m_width || int(h) != m_height)
        return picture;
    picture = Image(m_width, m_height);
    for (size_t i = 0; i < pixels.size(); ++i)
        picture.Pixels()[i] = D3DXCOLOR(pixels[i] | 0xFF000000u);
    return picture;
}

}  // namespace

Image RenderTankPicture(const std::string& programFolder, const std::string& tank, int width, int height,
                        const TankCameraParams* camera, float seconds, std::string& error)
{
    Renderer renderer;
    if (!renderer.Start(programFolder, width, height, error) || !renderer.Load(tank, camera, seconds, error))
        return Image();
    Image picture = renderer.Draw();
    if (picture.Empty())
        error = "the back buffer could not be read";
    return picture;
}
