/*
 * Ties the aquarium's objects to the application's life cycle: settings load in Create, resources
 * come and go with the device-object calls, and FrameMove steps the objects before Render draws
 * them. A tank change is a chain: StepTank or the cycle timer selects a tank and starts the
 * fade-out, OnFadeOutComplete loads it behind the black screen, and the fade-in follows.
 * DeleteDeviceObjects clears m_tankLoaded and LoadScene sets it again; while it is 0, RenderScene
 * shows no tank. At exit FinalCleanup gathers the objects' state into g_Settings before saving.
 */
#include "app/AquariumApp.h"

#include "aquarium/TankParams.h"
#include "core/RuntimeSettings.h"
#include "core/UserSettings.h"
#include "platform/win/text.h"
#include "render/DXDeviceList.h"
#include "render/DXEnumeration.h"
#include "render/DeviceCaps.h"
#include "render/FrameTimer.h"
#include "render/SharedEffect.h"

#include <cstdio>

namespace {

AquariumApp* g_AquariumApp = nullptr;

// Handed to RenderExtraDevices as a free function, which carries no object of its own, so it finds
// the application through g_AquariumApp.
void RenderExtraDevice(int index)
{
    if (g_AquariumApp)
        g_AquariumApp->RenderScene(index);
}

}  // namespace

AquariumApp::AquariumApp()
{
    m_windowClassName = "Marelune Tidewren Class";
    m_windowTitle = "Marelune Tidewren Demo";
    m_saverFileName = "Tidewren.scr";
    m_iconId = 110;
    m_acceleratorId = 101;
    m_minTrackSize = {320, 200};
    m_resizeAspect = 0.5625f;
    g_AquariumApp = this;
}

AquariumApp::~AquariumApp()
{
    if (g_AquariumApp == this)
        g_AquariumApp = nullptr;
}

HRESULT AquariumApp::Create(HINSTANCE instance)
{
    // The settings come first because the lines below, and the window and device set-up in
    // SaverApp::Create, follow from them.
    g_Settings->Load(nullptr);
    // Extra monitors are never used.
    g_DeviceList.cap = 1;
    water.ApplySettings(&g_Settings->bubbles, &g_Settings->particles);
    lighting.Init(&g_Settings->lighting);
    if (ConfigureStart)
        g_Settings->flags.low &= ~UserFlag::Windowed;
    m_topmost = (g_Settings->flags.low & UserFlag::Topmost) ? 1 : 0;
    return SaverApp::Create(instance);
}

HRESULT AquariumApp::OneTimeSceneInit()
{
    tankList.Refresh();
    creatures.Scan();
    PathString photoList;
    photoList.Set(g_UserFolder.path);
    photoList.Append("Photos.txt");
    photos.Init(m_mainWindow, photoList.path, &g_Settings->photos);
    return SaverApp::OneTimeSceneInit();
}

HRESULT AquariumApp::InitDeviceObjects()
{
    HRESULT hr = SaverApp::InitDeviceObjects();
    if (FAILED(hr))
        return hr;
    PathString shared;
    shared.Set(g_BaseFolder.path);
    // Loaded before the objects make their own resources, so a missing effect file ends the set-up
    // before any of them has started.
    if (!shared.Append("Shader\\Shared.fxo") || !g_SharedEffect.Load(shared.path))
        return E_FAIL;
    lighting.InitDeviceObjects();
    scene.InitDeviceObjects();
    water.InitDeviceObjects();
    creatures.InitDeviceObjects();
    return S_OK;
}

HRESULT AquariumApp::RestoreDeviceObjects()
{
    HRESULT hr = SaverApp::RestoreDeviceObjects();
    if (FAILED(hr))
        return hr;
    g_SharedEffect.OnResetDevice();
    // The back buffer may have a new size after a reset, so the letterbox and the camera's
    // viewport are worked out again; 0 puts the view there without sliding.
    ApplyViewportLayout(0);
    lighting.RestoreDeviceObjects(float(m_backBufferDesc.Width), float(m_backBufferDesc.Height));
    water.RestoreDeviceObjects();
    scene.RestoreDeviceObjects();
    creatures.RestoreDeviceObjects();
    photos.RestoreDeviceObjects();
    return S_OK;
}

HRESULT AquariumApp::InvalidateDeviceObjects()
{
    // A failure here is kept for the return value but does not stop the rest: Direct3D 9 refuses
    // to reset a device while resources in the default pool are still held, so every object must
    // let go.
    HRESULT hr = SaverApp::InvalidateDeviceObjects();
    lighting.InvalidateDeviceObjects();
    water.InvalidateDeviceObjects();
    scene.InvalidateDeviceObjects();
    creatures.InvalidateDeviceObjects();
    photos.InvalidateDeviceObjects();
    g_SharedEffect.OnLostDevice();
    return hr;
}

HRESULT AquariumApp::DeleteDeviceObjects()
{
    photos.DeleteDeviceObjects();
    lighting.DeleteDeviceObjects();
    water.DeleteDeviceObjects();
    // The scene is emptied with the device; the content starts again, with the tank, once it is back.
    scene.DeleteDeviceObjects();
    m_tankLoaded = 0;
    creatures.DeleteDeviceObjects();
    g_SharedEffect.Release();
    return SaverApp::DeleteDeviceObjects();
}

float AquariumApp::FrameMove()
{
    const float dt = SaverApp::FrameMove();
    camera.Update(dt);
    lighting.FrameMove(dt);
    creatures.Update(dt);
    // Sorted after Update has moved the creatures, because DrawTranslucent later draws them in
    // step with the depth of the tank's translucent entries.
    creatures.SortForDrawing();
    scene.FrameMove(dt);
    water.FrameMove(dt);
    photos.FrameMove(dt, g_SharedEffect.lightLuminance);
    return dt;
}

HRESULT AquariumApp::Render()
{
    RenderScene(0);
    g_DeviceList.RenderExtraDevices(RenderExtraDevice);
    // Extra devices leave their own matrices selected, so those of device 0 are put back for
    // whatever uses the camera after the frame.
    camera.SelectDeviceMatrices(0);
    return S_OK;
}

void AquariumApp::RenderScene(int deviceIndex)
{
    IDirect3DDevice9* device = g_CurrentDevice;
    camera.SelectDeviceMatrices(deviceIndex);
    scene.Cull();
    creatures.UpdateVisibility();
    // Returning here needs no EndScene, since the scene was never begun; past this point every
    // path must reach the EndScene at the bottom.
    if (!device || FAILED(device->BeginScene()))
        return;
    Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    if (m_tankLoaded) {
        const bool wireframe = g_Runtime->flags.low & RuntimeFlag::Wireframe;
        m_sceneStates.Apply();
        if (wireframe) {
            device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
            device->SetRenderState(D3DRS_FOGENABLE, FALSE);
            device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
            device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
            g_SharedEffect.SetLineColor(D3DXCOLOR(0xFF7F7F7Fu));
            scene.DrawWireframe();
            g_SharedEffect.ResetLineColor();
            creatures.DrawAllVisible();
            // Set again so that the food and bubbles below are drawn as lines whatever fill mode
            // the creatures left behind.
            device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        } else {
            lighting.DrawBackground();
            photos.DrawScreenPhotos();
            creatures.food.Draw(false);
            IDirect3DTexture9* caustic = water.SetCausticParameters();
            // Stage 1 takes the caustic texture only where the device has this flag;
            // DrawTranslucent tests the same flag before it switches the stage off.
            if (g_DeviceCaps.flags & DeviceCaps::kFixedMultitexture)
                device->SetTexture(1, caustic);
            scene.DrawOpaque();
            scene.BeginTranslucentPass();
            DrawTranslucent();
            scene.DrawLastObjects();
            scene.EndTranslucentPass();
            // The translucent pass changes render states, so the scene's own are applied again
            // before the food and bubbles.
            m_sceneStates.Apply();
        }
        creatures.food.Draw(wireframe);
        water.DrawBubbles(wireframe);
    }
    m_2dStates.Begin();
    // Drawn last, so the fade covers the whole picture, with or without a tank. No texture is
    // bound, which leaves the quad its plain colour and alpha.
    if (IsFading()) {
        device->SetTexture(0, nullptr);
        m_fadeQuad.Draw();
    }
    m_2dStates.End();
    device->EndScene();
}

// Merges two depth orders. With entries at depths 90, 50 and 10, the creatures up to 90 are drawn,
// then the first entry, the creatures up to 50, then the second, then all remaining creatures, and
// the entry at 10 last. With one entry or none the loop does not run and the creatures are drawn
// in one go.
void AquariumApp::DrawTranslucent()
{
    const DynArray<DepthEntry>& entries = scene.depthList;
    for (int i = 0; i + 1 < entries.count; ++i) {
        const DepthEntry& entry = entries[uint32_t(i)];
        creatures.DrawUpToDepth(entry.depth);
        entry.object->DrawSubsetIfVisible(entry.subset);
    }
    creatures.DrawUpToDepth(CreatureManager::kDrawAll);
    // The cursor must go back to the start, or the next pass over the creatures would begin where
    // this one ended.
    creatures.ResetDrawCursor();
    const DepthEntry* last = scene.LastDepthEntry();
    if (!last)
        return;
    // The nearest entry (the front glass) lies over every creature, however near it swims.
    const bool multitexture = g_DeviceCaps.flags & DeviceCaps::kFixedMultitexture;
    // Without the depth test the glass also covers creatures whose depth values lie in front of
    // it. The test is switched on again below for what is drawn next.
    g_CurrentDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    if (multitexture)
        g_CurrentDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    last->object->DrawSubsetIfVisible(last->subset);
    g_CurrentDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
}

void AquariumApp::GetFrameStats(char* out, int maxLength)
{
    if (!out || maxLength <= 0)
        return;
    const int bits = int(FormatBitsPerPixel(m_backBufferDesc.Format));
    // The size is that of the visible picture, not the back buffer: a 1920x1200 buffer with a 16:9
    // letterbox reads "1920x1080x32 FPS:60.00".
    std::snprintf(out, size_t(maxLength), "%dx%dx%d FPS:%.02f", int(m_letterbox.right - m_letterbox.left),
                  int(m_letterbox.bottom - m_letterbox.top), bits, g_FrameTimer.framesPerSecond);
}

bool AquariumApp::LoadSceneFile(const char* name)
{
    // A name reaching out of "Scene\" is no tank.
    if (!IsPlainName(name))
        return false;
    PathString path;
    path.Set(g_BaseFolder.path);
    if (!path.Append("Scene\\") || !path.Append(name) || !scene.LoadTank(path.path))
        return false;
    // Stored only after a successful load, so a tank that fails to load never replaces the name in
    // the settings.
    g_Settings->SetTankName(name);
    return true;
}

bool AquariumApp::LoadScene(const char* name, int apply)
{
    // The default tank is tried only when the named one fails, and LoadSceneFile then makes it the
    // settings' tank as well.
    m_tankLoaded = LoadSceneFile(name) || LoadSceneFile(kDefaultTank);
    ApplyTankParameters();
    if (apply)
        ApplyTankSettings();
    tankList.ClearSelection();
    return m_tankLoaded;
}

void AquariumApp::ApplyTankParameters()
{
    // Everything here reads scene and g_TankParams, which the load fills, so this must run after
    // LoadSceneFile and before the next frame.
    camera.SetupForTank(scene.oceanBox, g_TankParams.CameraParams());
    const D3DXVECTOR3& light = g_TankParams.lightDirection;
    lighting.SetDirection(light.x, light.y, light.z, 1.f);
    scene.RefreshAfterLoad();
    water.SetTankBounds(scene.oceanBox.min, scene.oceanBox.max, scene.bubbleSource);
    creatures.SetTank(scene.ocean, scene.boxes);
    creatures.obstacles.Rebuild(scene.obstacleList);
    // The scene's objects stand around the origin; the camera's home looks there.
    const D3DXVECTOR3 home(0.f, 0.f, 0.f);
    camera.SetHomeTarget(&home, 0.5f);
    photos.SetTankBounds(scene.oceanBox);
}

void AquariumApp::ApplyTankSettings()
{
    camera.OnDeviceListChanged();
    water.ApplySettings(&g_Settings->bubbles, &g_Settings->particles);
    lighting.Init(&g_Settings->lighting);
    creatures.ReloadFromSettings();
}

void AquariumApp::ApplyViewportLayout(int animate)
{
    // A preview ignores the aspect chosen in the settings and uses mode 0.
    ComputeLetterbox(m_runMode == RunMode::Preview ? 0 : g_Settings->aspectMode);
    camera.SetViewportTarget(m_letterbox, animate != 0);
}

void AquariumApp::StepTank(int step)
{
    // Only the selection changes here; the current tank stays on screen until the fade-out is
    // complete.
    if (tankList.SelectNext(step))
        BeginFadeOut();
}

void AquariumApp::OnFadeOutComplete()
{
    const char* name = tankList.TakeSelectedName();
    // An open dialog blocks the load, and LoadSceneIfChanged is false for no selection or the tank
    // already shown, so the fish change only along with the tank. The fade-in below runs in all
    // cases, or the screen would stay black.
    if (!(g_Runtime->flags.low & RuntimeFlag::DialogOpen) && LoadSceneIfChanged(name) &&
        (g_Settings->flags.low & UserFlag::FishChangeWithTank))
        creatures.ChangeRandomFishNow();
    BeginFadeIn();
}

void AquariumApp::ResetFade()
{
    SaverApp::ResetFade();
    // A fade cut short must also drop its selection, or a later fade-out would load the forgotten
    // tank.
    tankList.ClearSelection();
}

void AquariumApp::PeriodicTick(int busy)
{
    if (busy)
        return;
    const uint32_t flags = g_Settings->flags.low;
    // The fade test comes before Tick, so the cycle timer stands still during a fade and cannot
    // ask for another tank.
    if (g_Settings->IsTankCycleOn() && !IsFading() && tankList.Tick(1))
        BeginFadeOut();
    // Changing the fish with the tank takes precedence: with both flags set, the timer does not
    // advance.
    if ((flags & UserFlag::FishChangeTimed) && !(flags & UserFlag::FishChangeWithTank))
        creatures.TickChangeTimer(1.f);
    if ((flags & UserFlag::AutoFollow) && !creatures.IsFollowing())
        creatures.TickFollowTimer(1.f);
    photos.Tick();
    creatures.TickFeedTimer(1.f);
}

void AquariumApp::FinalCleanup()
{
    if (m_savedOnce)
        return;
    m_savedOnce = 1;
    // The order matters: each object first puts its state into the settings or its own file, then
    // Save writes the settings, and only then are the lists cleared. A preview leaves the stored
    // settings as they are.
    if (m_runMode != RunMode::Preview) {
        StoreWindowRect();
        photos.StoreState();
        tankList.SaveCycleListFile();
        lighting.StoreState();
        creatures.StoreEnabledIds();
        g_Settings->Save(nullptr);
    }
    tankList.Clear();
    creatures.FreeThumbnails();
    SaverApp::FinalCleanup();
}

void AquariumApp::ParseCommandLine()
{
    SaverApp::ParseCommandLine();
    // Turned into Program before Start uses the mode, so the instance check and the window style
    // treat a configuration start like the ordinary program; ConfigureStart alone remembers the
    // difference.
    if (m_runMode == RunMode::Configure) {
        m_runMode = RunMode::Program;
        ConfigureStart = 1;
    }
}

std::string AquariumApp::RunModeText() const
{
    return ConfigureStart ? SaverApp::RunModeText() + " (configuration)" : SaverApp::RunModeText();
}
