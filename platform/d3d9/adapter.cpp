/*
 * Answers the Direct3D 9 questions about adapters from what SDL knows of the displays, an adapter
 * ordinal being an SDL display index. Direct3DCreate9 leads to Direct3D9::Create, which starts SDL
 * video and then the GL library and records in g_glLoaded whether GL is there; CanPresent, and
 * through it the mode list and CheckDeviceType, depends on that flag. The check methods share one
 * pattern: refuse a bad ordinal, a non-HAL type or an unsuitable format first, then decide the
 * particular case. Caps are mostly constants, apart from the ordinal and the shader versions,
 * which follow g_shaderLevel. CreateDevice validates its arguments and hands over to
 * Device::Create.
 */
#include "platform/d3d9/adapter.h"

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/format.h"
#include "platform/win/host_window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tw::d3d9 {
namespace {

// SDL reports 0 where it does not know the rate; the layer reports the usual 60 Hz then.
constexpr UINT kDefaultRefresh = 60;

// Size in pixels and rate in Hz. No format is kept, because EnumAdapterModes returns the one the
// caller asked about.
struct Mode {
    UINT width, height, refresh;
};

// Used on both sides of the comparison in DisplayModes, so a mode of unknown rate matches a
// desktop of 60 Hz or of unknown rate.
UINT RefreshOf(int rate) { return rate > 0 ? UINT(rate) : kDefaultRefresh; }

// The format of a display of that depth; 8-bit palettes and other depths the layer cannot present on
// are D3DFMT_P8.
D3DFORMAT DesktopFormat(const SDL_DisplayMode& desktop)
{
    // SDL counts only the bits that carry colour, so a 4-byte pixel without alpha reports 24 and
    // one with alpha 32; both are X8R8G8B8 here.
    switch (SDL_BITSPERPIXEL(desktop.format)) {
    case 16: return D3DFMT_R5G6B5;
    case 24:
    case 32: return D3DFMT_X8R8G8B8;
    default: return D3DFMT_P8;
    }
}

// The GL driver loaded for the displays; without it (an X server without GLX) nothing can be shown.
bool g_glLoaded = false;

// Whether the layer can show frames on the display: OpenGL there, at a depth it presents in.
bool CanPresent(int display)
{
    SDL_DisplayMode desktop;
    // The flag is tested first, and it stays false until Direct3D9::Create has run.
    return g_glLoaded && SDL_GetDesktopDisplayMode(display, &desktop) == 0 && DesktopFormat(desktop) != D3DFMT_P8;
}

// The desktop's refresh rate, and every distinct size SDL lists at it (the desktop size at least); none
// on a display the layer cannot present on.
std::vector<Mode> DisplayModes(int display)
{
    std::vector<Mode> modes;
    SDL_DisplayMode desktop;
    // CanPresent keeps its desktop mode to itself, so the mode is asked for again to fill the
    // local copy used below.
    if (!CanPresent(display) || SDL_GetDesktopDisplayMode(display, &desktop) != 0)
        return modes;
    const UINT refresh = RefreshOf(desktop.refresh_rate);
    // A negative count, SDL's sign of failure, skips the loop; the desktop size is then added
    // below and is the only mode.
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) != 0)
            continue;
        // Only modes at the desktop's rate pass: with a 60 Hz desktop, 1920x1080 at 144 Hz is left
        // out.
        if (RefreshOf(m.refresh_rate) != refresh)
            continue;
        Mode mode{UINT(m.w), UINT(m.h), refresh};
        // SDL may list one size several times, for instance once per pixel format; width and
        // height alone decide, since the rate is already equal.
        bool seen = std::any_of(modes.begin(), modes.end(),
                                [&](const Mode& o) { return o.width == mode.width && o.height == mode.height; });
        if (!seen)
            modes.push_back(mode);
    }
    // The desktop size can be absent from SDL's list, yet it must be offered, so a presentable
    // display has at least one mode.
    bool hasDesktop = std::any_of(modes.begin(), modes.end(), [&](const Mode& o) {
        return o.width == UINT(desktop.w) && o.height == UINT(desktop.h);
    });
    if (!hasDesktop)
        modes.push_back({UINT(desktop.w), UINT(desktop.h), refresh});
    // Ascending by width, then height: 1280x720, 1280x1024, 1920x1080. The order gives the mode
    // index of EnumAdapterModes its meaning, so it must not depend on the order in which SDL lists
    // things.
    std::sort(modes.begin(), modes.end(), [](const Mode& a, const Mode& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    return modes;
}

// Process-wide and read each time caps are filled; the default is the highest level.
int g_shaderLevel = 3;

// Shader versions for the reported level: 0 none, 1 pixel shader 1.1, 2 pixel shader 1.4, 3 version 3.0.
void ShaderVersions(DWORD& vertex, DWORD& pixel)
{
    // Level 0 drops only the pixel shader version to 0 and still reports vertex shader 1.1. A
    // level outside 0 to 2, negative ones included, gets version 3.0 for both.
    switch (g_shaderLevel) {
    case 0: vertex = D3DVS_VERSION(1, 1), pixel = 0; break;
    case 1: vertex = D3DVS_VERSION(1, 1), pixel = D3DPS_VERSION(1, 1); break;
    case 2: vertex = D3DVS_VERSION(2, 0), pixel = D3DPS_VERSION(1, 4); break;
    default: vertex = D3DVS_VERSION(3, 0), pixel = D3DPS_VERSION(3, 0); break;
    }
}

}  // namespace

// The level is not range-checked. It acts on later calls of FillCaps; a D3DCAPS9 that a caller
// already holds keeps its versions.
void SetReportedShaderLevel(int level) { g_shaderLevel = level; }

// Fills the whole structure without asking GL, so it works before any device or context exists.
// The adapter is not validated here; GetDeviceCaps does that before it calls.
void FillCaps(UINT adapter, D3DCAPS9& caps)
{
    // Whatever is not assigned below reads as 0, that is, as unsupported. A new capability has to
    // be set explicitly.
    std::memset(&caps, 0, sizeof caps);
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = adapter;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.CursorCaps = D3DCURSORCAPS_COLOR;
    caps.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                   D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.RasterCaps = D3DPRASTERCAPS_ZTEST;
    caps.ZCmpCaps = D3DPCMPCAPS_ALL;
    caps.AlphaCmpCaps = D3DPCMPCAPS_ALL;
    const DWORD blends = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR |
                         D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
                         D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_INVDESTCOLOR |
                         D3DPBLENDCAPS_SRCALPHASAT;
    // One mask serves source and destination, so a factor added to it is announced for both.
    caps.SrcBlendCaps = blends;
    caps.DestBlendCaps = blends;
    caps.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    // No power-of-two or square-only flag is set, which tells the application that textures need
    // neither restriction. Cube and volume maps are not announced either, in line with
    // CheckDeviceFormat, which refuses those resource types for plain use.
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                             D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.TextureAddressCaps =
        D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = 4096;
    // 1 means no anisotropic filtering, matching the filter caps above, which list point and
    // linear only.
    caps.MaxAnisotropy = 1;
    caps.MaxVertexW = 1e10f;
    caps.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                         D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X |
                         D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_SUBTRACT |
                         D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA;
    // Both limits are 2: an application that needs more texture layers has to split its drawing
    // into passes.
    caps.MaxTextureBlendStages = 2;
    caps.MaxSimultaneousTextures = 2;
    caps.VertexProcessingCaps = D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS;
    caps.MaxActiveLights = 8;
    caps.MaxVertexBlendMatrices = 4;
    // With 0 here, indexed vertex blending is not offered, while up to four matrices can still be
    // blended without indices.
    caps.MaxVertexBlendMatrixIndex = 0;
    caps.MaxPointSize = 64.f;
    caps.MaxPrimitiveCount = 0xFFFFFF;
    // A value above 0xFFFF tells the application that 32-bit indices are usable.
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 4;
    caps.MaxStreamStride = 255;
    ShaderVersions(caps.VertexShaderVersion, caps.PixelShaderVersion);
    caps.MaxVertexShaderConst = 256;
    caps.PixelShader1xMaxValue = 8.f;
    caps.NumSimultaneousRTs = 1;
}

// Returns null only if SDL's video services do not start. The static results keep the outcome of
// the first attempt, so a failure then is also the answer to later calls.
Direct3D9* Direct3D9::Create()
{
    // The video services and the GL library start once and stay for the process: the window
    // services share them, and letting go of the last GL window would unload the GL driver, which
    // the next device would load again. A display without GL still has its adapters, with nothing
    // they can present.
    static const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!started)
        return nullptr;
    // Has to come after the video services are up, since SDL loads the GL library through its
    // video driver. A failure is recorded, not returned.
    static const bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    g_glLoaded = glLoaded;
    return new Direct3D9();
}

Direct3D9::~Direct3D9() = default;

// SDL reports failure as a negative count. Without the clamp to 0 it would turn into a huge
// unsigned number and nearly any ordinal would pass.
bool Direct3D9::ValidAdapter(UINT adapter) const { return adapter < UINT(std::max(0, SDL_GetNumVideoDisplays())); }

UINT Direct3D9::GetAdapterCount() { return UINT(std::max(0, SDL_GetNumVideoDisplays())); }

// The flags argument is ignored. The strings are cut to the size of their fields and always
// terminated by snprintf.
HRESULT Direct3D9::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier)
{
    if (!identifier || !ValidAdapter(adapter))
        return D3DERR_INVALIDCALL;
    std::memset(identifier, 0, sizeof *identifier);
    std::snprintf(identifier->Driver, sizeof identifier->Driver, "OpenGL 3.3 (%s)", SDL_GetCurrentVideoDriver());
    const char* name = SDL_GetDisplayName(int(adapter));
    std::snprintf(identifier->Description, sizeof identifier->Description, "%s", name ? name : "Display");
    // Device names count from 1: adapter 0 becomes \\.\DISPLAY1.
    std::snprintf(identifier->DeviceName, sizeof identifier->DeviceName, "\\\\.\\DISPLAY%u", adapter + 1);
    // The ordinal in the low bits keeps the identifiers of the displays apart, 0x54570001 for
    // adapter 1; the other GUID fields stay zero.
    identifier->DeviceIdentifier.Data1 = 0x54570000u | adapter;
    return D3D_OK;
}

// The format only decides between the full list and 0; it does not filter the modes. A display
// that cannot present also gives 0.
UINT Direct3D9::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    if (!ValidAdapter(adapter) || !IsDisplayFormat(format))
        return 0;
    return UINT(DisplayModes(int(adapter)).size());
}

HRESULT Direct3D9::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode)
{
    if (!mode || !ValidAdapter(adapter) || !IsDisplayFormat(format))
        return D3DERR_INVALIDCALL;
    // The list is built afresh on each call, by the same function that GetAdapterModeCount counts
    // with, so indices below that count are valid while the displays stay as they are.
    std::vector<Mode> modes = DisplayModes(int(adapter));
    if (index >= modes.size())
        return D3DERR_INVALIDCALL;
    *mode = {modes[index].width, modes[index].height, modes[index].refresh, format};
    return D3D_OK;
}

// Does not ask CanPresent, so a display without GL still reports its mode; an unsupported depth
// shows up as D3DFMT_P8.
HRESULT Direct3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    SDL_DisplayMode desktop;
    if (!mode || !ValidAdapter(adapter) || SDL_GetDesktopDisplayMode(int(adapter), &desktop) != 0)
        return D3DERR_INVALIDCALL;
    *mode = {UINT(desktop.w), UINT(desktop.h), RefreshOf(desktop.refresh_rate), DesktopFormat(desktop)};
    return D3D_OK;
}

HRESULT Direct3D9::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                                   BOOL windowed)
{
    if (!ValidAdapter(adapter) || type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat) ||
        !CanPresent(int(adapter)))
        return D3DERR_NOTAVAILABLE;
    // A window shows the back buffer on the desktop, in the desktop's format.
    D3DDISPLAYMODE desktop;
    // The format is read only if GetAdapterDisplayMode succeeded, as desktop is not filled in
    // otherwise.
    if (windowed && (FAILED(GetAdapterDisplayMode(adapter, &desktop)) || desktop.Format != adapterFormat))
        return D3DERR_NOTAVAILABLE;
    // In a window, D3DFMT_UNKNOWN means the desktop's format, which has just been matched. Full
    // screen has no such default and goes on to the format test.
    if (backBufferFormat == D3DFMT_UNKNOWN && windowed)
        return D3D_OK;
    if (!IsBackBufferFormat(backBufferFormat))
        return D3DERR_NOTAVAILABLE;
    // Full screen shows the back buffer in its own format's depth.
    const FormatInfo* adapterInfo = FindFormat(adapterFormat);
    const FormatInfo* backInfo = FindFormat(backBufferFormat);
    // Both pointers are used without a null test: FindFormat must know each format that
    // IsDisplayFormat and IsBackBufferFormat accept.
    if (!windowed && adapterInfo->blockBytes != backInfo->blockBytes)
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                     D3DRESOURCETYPE resourceType, D3DFORMAT format)
{
    if (!ValidAdapter(adapter) || type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat))
        return D3DERR_NOTAVAILABLE;
    // Depth usage settles the answer alone, and only for surfaces; a depth texture is refused.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return resourceType == D3DRTYPE_SURFACE && IsDepthFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    const FormatInfo* info = FindFormat(format);
    if (!info)
        return D3DERR_NOTAVAILABLE;
    // Blending after the pixel shader is offered for exactly the formats that can be rendered to,
    // so one test answers both flags.
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING))
        return IsBackBufferFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_TEXTURE)
        return info->textures ? D3D_OK : D3DERR_NOTAVAILABLE;
    // A plain surface needs nothing beyond the format being in the table.
    if (resourceType == D3DRTYPE_SURFACE)
        return D3D_OK;
    return D3DERR_NOTAVAILABLE;
}

// Gives one number, the largest sample count up to 16, or 0 if no context could be made.
int Direct3D9::MaxSamples()
{
    // Asked once of a throwaway context: the enumeration asks before any device exists.
    static int samples = -1;
    if (samples < 0) {
        // Set before the attempt, so that a failure is remembered as 0 and no further window is
        // opened on later calls.
        samples = 0;
        // Attributes must be set before the window is created. They are global to SDL and stay set
        // after the probe.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        // Creating a context makes it current, so the caller's context and window are noted first
        // and restored at the end.
        SDL_GLContext previous = SDL_GL_GetCurrentContext();
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        if (SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
            if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
                GLint max = 0;
                glGetIntegerv(GL_MAX_SAMPLES, &max);
                // 16 is the highest count that D3DMULTISAMPLE_TYPE can name.
                samples = std::min(int(max), 16);
                SDL_GL_DeleteContext(context);
            }
            SDL_DestroyWindow(window);
        }
        if (previous)
            SDL_GL_MakeCurrent(previousWindow, previous);
    }
    return samples;
}

HRESULT Direct3D9::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels)
{
    // Cleared before the checks, so a caller that ignores the result reads 0 levels for a refused
    // type.
    if (qualityLevels)
        *qualityLevels = 0;
    if (!ValidAdapter(adapter) || type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    if (!IsBackBufferFormat(surfaceFormat) && !IsDepthFormat(surfaceFormat))
        return D3DERR_NOTAVAILABLE;
    if (multiSample == D3DMULTISAMPLE_NONE) {
        if (qualityLevels)
            *qualityLevels = 1;
        return D3D_OK;
    }
    // Quality level q of NONMASKABLE is 2^(q+1) samples.
    int levels = 0;
    // Counts the powers of two up to the limit: with 8 samples these are 2, 4 and 8, so three
    // levels, qualities 0 to 2. A limit of 0 or 1 leaves none.
    for (int samples = 2; samples <= MaxSamples(); samples *= 2)
        ++levels;
    if (multiSample == D3DMULTISAMPLE_NONMASKABLE && levels > 0) {
        if (qualityLevels)
            *qualityLevels = DWORD(levels);
        return D3D_OK;
    }
    // Accepts explicit powers of two only: 4 & 3 is 0 and passes, 6 & 5 is 4 and fails.
    // NONMASKABLE has the value 1, so when it found no levels above it is refused here too.
    if (DWORD(multiSample) >= 2 && int(multiSample) <= MaxSamples() && (multiSample & (multiSample - 1)) == 0) {
        if (qualityLevels)
            *qualityLevels = 1;
        return D3D_OK;
    }
    return D3DERR_NOTAVAILABLE;
}

// Each format is checked by itself; no combination of acceptable formats is refused.
HRESULT Direct3D9::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                          D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat)
{
    if (!ValidAdapter(adapter) || type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat) ||
        !IsBackBufferFormat(renderTargetFormat) || !IsDepthFormat(depthStencilFormat))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    if (!caps || !ValidAdapter(adapter))
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    // Adapters differ in nothing but AdapterOrdinal.
    FillCaps(adapter, *caps);
    return D3D_OK;
}

HMONITOR Direct3D9::GetAdapterMonitor(UINT adapter)
{
    return ValidAdapter(adapter) ? tw::host::MonitorOfDisplay(int(adapter)) : nullptr;
}

HRESULT Direct3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                                D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    // The out pointer is tested first so that it can be cleared before any other failure returns.
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!parameters || !ValidAdapter(adapter))
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    return Device::Create(this, adapter, focusWindow, behaviourFlags, parameters, device);
}

}  // namespace tw::d3d9

// Null means either a version mismatch or, from Create, that SDL video did not start.
IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    return tw::d3d9::Direct3D9::Create();
}
