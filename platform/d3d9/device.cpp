/*
 * Implements the Direct3D 9 device on an OpenGL 3.3 core context. Setters check their arguments
 * and then take one of two paths: while a state block is being recorded they write the value and a
 * mask bit into that block, otherwise they change state_ and note what became stale. Staleness is
 * kept in two forms, dirty bits for GL state and programs and version counters for groups of
 * uniforms, so setters for live state make no GL calls of their own. Creation and Reset share one
 * routine that sizes the back buffer and returns state_ to its defaults. Presenting is refused
 * until a lost device has been reset.
 */
#include "platform/d3d9/device.h"

#include "platform/d3d9/adapter.h"
#include "platform/d3d9/back_buffer.h"
#include "platform/d3d9/buffer.h"
#include "platform/d3d9/cursor.h"
#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/format.h"
#include "platform/d3d9/layer_profile.h"
#include "platform/d3d9/shader.h"
#include "platform/d3d9/shader_linker.h"
#include "platform/d3d9/state_block.h"
#include "platform/d3d9/texture.h"
#include "platform/d3d9/vertex_declaration.h"
#include "platform/win/host_window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstring>

namespace tw::d3d9 {
namespace {

// Size of the hidden window a device makes when its window has no SDL window behind it.
constexpr UINT kDefaultWidth = 640, kDefaultHeight = 480;

// Maps a render state to the group of GL work it makes stale. Zero means no group, which does not
// mean the state is ignored: D3DRS_FOGCOLOR gives 0 here, but SetRenderState bumps a uniform
// version for it. A state that selects shader code belongs under kDirtyProgram.
uint32_t DirtyForRenderState(DWORD state)
{
    switch (state) {
    case D3DRS_ZENABLE: case D3DRS_ZWRITEENABLE: case D3DRS_ZFUNC:
        return kDirtyDepth;
    case D3DRS_SRCBLEND: case D3DRS_DESTBLEND: case D3DRS_ALPHABLENDENABLE: case D3DRS_BLENDOP:
    case D3DRS_SEPARATEALPHABLENDENABLE: case D3DRS_SRCBLENDALPHA: case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA: case D3DRS_COLORWRITEENABLE:
        return kDirtyBlend;
    case D3DRS_CULLMODE: case D3DRS_FILLMODE: case D3DRS_DEPTHBIAS: case D3DRS_SLOPESCALEDEPTHBIAS:
        return kDirtyRaster;
    case D3DRS_STENCILENABLE: case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC: case D3DRS_STENCILREF: case D3DRS_STENCILMASK: case D3DRS_STENCILWRITEMASK:
        return kDirtyStencil;
    case D3DRS_ALPHATESTENABLE: case D3DRS_ALPHAFUNC: case D3DRS_LIGHTING: case D3DRS_SHADEMODE:
    case D3DRS_FOGENABLE: case D3DRS_FOGTABLEMODE: case D3DRS_FOGVERTEXMODE: case D3DRS_SPECULARENABLE:
    case D3DRS_NORMALIZENORMALS: case D3DRS_COLORVERTEX: case D3DRS_LOCALVIEWER:
    case D3DRS_DIFFUSEMATERIALSOURCE: case D3DRS_SPECULARMATERIALSOURCE: case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
        return kDirtyProgram;
    default:
        return 0;
    }
}

// Shared tail of the getters that return objects. The caller receives a counted reference and must
// release it. A null object is a valid answer, such as an empty texture stage: it stores null and
// still succeeds, while a null out pointer is an error.
template <class Interface, class T>
HRESULT HandOut(Interface** out, T* object)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    if (object)
        object->AddRef();
    *out = object;
    return D3D_OK;
}

}  // namespace

// Makes no GL calls, so the object can be destroyed even if Initialise fails early. The caps are
// filled here because ApplyPresentParameters checks the back buffer size against them.
Device::Device(Direct3D9* direct3d, UINT adapter, DWORD flags)
    : direct3d_(direct3d), adapter_(adapter), behaviourFlags_(flags)
{
    direct3d_->AddRef();
    FillCaps(adapter, caps_);
}

// Also runs on a device whose Initialise failed part way. With no context there are no GL objects
// to delete, so that whole block is skipped and just the window and the factory reference are
// given back.
Device::~Device()
{
    if (context_) {
        // The GL deletions below act on the current context, so this device's context has to be
        // current first.
        MakeCurrent();
        ApplyWindowMode(true);
        ReleaseBindings();
        if (backBufferSurface_)
            backBufferSurface_->Unbind();
        // These declarations belong to the cache and not to state_, so they go after
        // ReleaseBindings has cleared the pointer that may refer to one of them.
        for (auto& [fvf, declaration] : fvfDeclarations_)
            declaration->DestroyInternal();
        // These owners are reset by hand because the members' own destruction comes after this
        // body, when the context is already deleted.
        fixedFunction_.reset();
        shaderLinker_.reset();
        backBuffer_.reset();
        cursor_.reset();
        glDeleteBuffers(1, &streamVertices_);
        glDeleteBuffers(1, &streamIndices_);
        glDeleteVertexArrays(1, &vao_);
        for (auto& [key, sampler] : samplers_)
            glDeleteSamplers(1, &sampler);
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    // The window goes after the context that was created on it.
    if (ownWindow_)
        SDL_DestroyWindow(ownWindow_);
    // Balances the AddRef in the constructor, which kept the factory alive for as long as the
    // device.
    direct3d_->Release();
}

// parameters and out must not be null. On success the caller's parameters are overwritten with the
// ones in force, so a zero size or an unknown format comes back resolved. On failure neither is
// written.
HRESULT Device::Create(Direct3D9* direct3d, UINT adapter, HWND focusWindow, DWORD flags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** out)
{
    Device* device = new Device(direct3d, adapter, flags);
    HRESULT hr = device->Initialise(focusWindow, *parameters);
    if (FAILED(hr)) {
        // Drops the creation reference, so the destructor cleans up whatever Initialise had made.
        device->Release();
        return hr;
    }
    *parameters = device->parameters_;
    *out = device;
    return D3D_OK;
}

// Gets a context from the device window if it can, otherwise from a hidden window of the device's
// own, then makes the GL objects that live as long as the device. The present parameters come last
// because they need the context, the BackBuffer object and caps_.
HRESULT Device::Initialise(HWND focusWindow, const D3DPRESENT_PARAMETERS& parameters)
{
    HWND deviceWindow = parameters.hDeviceWindow ? parameters.hDeviceWindow : focusWindow;
    deviceWindow_ = deviceWindow;
    SDL_Window* window = tw::host::SdlWindowOf(deviceWindow);
    // SDL reads these attributes when a context is created, so they are set ahead of both attempts
    // below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A window that was not created for OpenGL cannot carry a context, so it is passed over and
    // context_ stays null, which leads to the fallback.
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
        context_ = SDL_GL_CreateContext(window);
    if (context_)
        windowId_ = SDL_GetWindowID(window);
    // Reached when there is no SDL window, it lacks OpenGL, or context creation failed on it. A
    // device with ownWindow_ set renders and can be read back, but Present shows nothing.
    if (!context_) {
        UINT width = parameters.BackBufferWidth ? parameters.BackBufferWidth : kDefaultWidth;
        UINT height = parameters.BackBufferHeight ? parameters.BackBufferHeight : kDefaultHeight;
        ownWindow_ = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(width), int(height),
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!ownWindow_)
            return D3DERR_NOTAVAILABLE;
        context_ = SDL_GL_CreateContext(ownWindow_);
        if (!context_)
            return D3DERR_NOTAVAILABLE;
    }
    MakeCurrent();
    // Direct3D takes a flat-shaded primitive's colour from its first vertex, whereas GL uses the
    // last by default.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // A core profile needs a vertex array object bound before vertex attributes can be set or
    // anything drawn. One is enough for the device's lifetime.
    glGenVertexArrays(1, &vao_);
    gl_.BindVertexArray(vao_);
    glGenBuffers(1, &streamVertices_);
    glGenBuffers(1, &streamIndices_);
    gl_.BindArrayBuffer(streamVertices_);
    glBufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
    // The index stream is also allocated through GL_ARRAY_BUFFER, because binding it as an element
    // array would change the vertex array object bound above.
    gl_.BindArrayBuffer(streamIndices_);
    glBufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
    fixedFunction_ = std::make_unique<FixedFunction>();
    shaderLinker_ = std::make_unique<ShaderLinker>();
    cursor_ = std::make_unique<Cursor>();
    backBuffer_ = std::make_unique<BackBuffer>();
    return ApplyPresentParameters(parameters);
}

// Common to creation and Reset. It works on a copy, and parameters_ is replaced after the checks
// have passed and the back buffer exists, so a failed call leaves the previous parameters
// recorded.
HRESULT Device::ApplyPresentParameters(const D3DPRESENT_PARAMETERS& in)
{
    D3DPRESENT_PARAMETERS p = in;
    // Full screen first: a back buffer sized from the window takes the display's size.
    ApplyWindowMode(p.Windowed != 0);
    SDL_Window* shown = ownWindow_ ? ownWindow_ : DeviceWindow();
    // One missing dimension replaces both: a request for 800 by 0 takes width and height from the
    // window. A window that reports zero falls back to 640 by 480, each side on its own.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
        int w = 0, h = 0;
        SDL_GetWindowSize(shown, &w, &h);
        p.BackBufferWidth = w > 0 ? UINT(w) : kDefaultWidth;
        p.BackBufferHeight = h > 0 ? UINT(h) : kDefaultHeight;
    }
    if (p.BackBufferFormat == D3DFMT_UNKNOWN)
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
    // Up to three back buffers are accepted, and a count of zero becomes one below. All of them
    // share a single surface, so the count mainly bounds the index in GetBackBuffer.
    if (!IsBackBufferFormat(p.BackBufferFormat) || p.BackBufferCount > 3 ||
        p.BackBufferWidth > caps_.MaxTextureWidth || p.BackBufferHeight > caps_.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    if (p.EnableAutoDepthStencil && !IsDepthFormat(p.AutoDepthStencilFormat))
        return D3DERR_INVALIDCALL;
    if (p.BackBufferCount == 0)
        p.BackBufferCount = 1;
    // The nonmaskable type encodes its sample count in the quality: quality 0 gives 2 samples, 1
    // gives 4, 2 gives 8. Other types of 2 and above are the count itself, so type 4 means 4
    // samples. With no multisampling the count stays 0.
    int samples = 0;
    if (p.MultiSampleType == D3DMULTISAMPLE_NONMASKABLE)
        samples = 2 << p.MultiSampleQuality;
    else if (p.MultiSampleType >= 2)
        samples = int(p.MultiSampleType);
    if (samples > Direct3D9::MaxSamples())
        return D3DERR_INVALIDCALL;

    MakeCurrent();
    if (!backBuffer_->Create(p.BackBufferWidth, p.BackBufferHeight, samples, p.EnableAutoDepthStencil != 0))
        return D3DERR_OUTOFVIDEOMEMORY;
    parameters_ = p;
    if (ownWindow_)
        SDL_SetWindowSize(ownWindow_, int(p.BackBufferWidth), int(p.BackBufferHeight));
    // Immediate presentation turns off waiting for the display's refresh. Any other interval,
    // including the longer ones, waits for one refresh.
    SDL_GL_SetSwapInterval(p.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

    // On a Reset the surface describing the old size is let go before a new one takes its place. A
    // caller that still holds a reference to it keeps an object of the old dimensions.
    if (backBufferSurface_)
        backBufferSurface_->Unbind();
    backBufferSurface_ = new Surface(this, Surface::Kind::BackBuffer, nullptr, 0, p.BackBufferWidth,
                                     p.BackBufferHeight, *FindFormat(p.BackBufferFormat), D3DPOOL_DEFAULT,
                                     D3DUSAGE_RENDERTARGET);
    // The device keeps the back buffer alive without counting on itself.
    backBufferSurface_->Bind();
    // Bind has to come before this Release. Dropping the creation reference first would leave
    // nothing holding the surface.
    backBufferSurface_->Release();

    // The held objects must be let go before SetDefaultState writes over state_, otherwise their
    // bindings would never be given back.
    ReleaseBindings();
    SetDefaultState(state_, p.EnableAutoDepthStencil != 0, p.BackBufferWidth, p.BackBufferHeight);
    state_.declaration = nullptr;
    dirty_ = kDirtyAll;
    // All the uniform values may have changed with the defaults, so each group's version moves on.
    for (uint32_t& version : uniformVersion_)
        ++version;
    return D3D_OK;
}

// Empties each slot of state_ that holds an object, giving back the device's hold on it. Used by
// the destructor and by ApplyPresentParameters, and harmless when the slots are already null.
void Device::ReleaseBindings()
{
    for (Texture*& texture : state_.textures)
        Rebind(texture, static_cast<Texture*>(nullptr));
    for (StreamSource& stream : state_.streams)
        Rebind(stream.buffer, static_cast<VertexBuffer*>(nullptr));
    Rebind(state_.indices, static_cast<IndexBuffer*>(nullptr));
    // A zero Fvf marks a declaration the application created, which the device holds through Bind.
    // Declarations made from an FVF code are owned by fvfDeclarations_ and were not bound, so they
    // must not be unbound here.
    if (state_.declaration && state_.declaration->Fvf() == 0)
        state_.declaration->Unbind();
    state_.declaration = nullptr;
    Rebind(state_.vertexShader, static_cast<VertexShader*>(nullptr));
    Rebind(state_.pixelShader, static_cast<PixelShader*>(nullptr));
    boundDeclaration_ = nullptr;
}

// Keeps the count of live default-pool resources that Reset tests. Callers pass a positive delta
// for a new resource and the matching negative one when it goes; an unbalanced call would block
// Reset or let it through too early. Other pools survive a Reset and are not counted.
void Device::NoteResource(D3DPOOL pool, int delta)
{
    if (pool == D3DPOOL_DEFAULT)
        liveDefaultPool_ += delta;
}

// Steps a lost device forward as it is polled: the first call after a loss returns
// D3DERR_DEVICELOST, and later calls return D3DERR_DEVICENOTRESET until a Reset succeeds. The call
// therefore changes state and is not a plain query.
HRESULT Device::TestCooperativeLevel()
{
    const LayerCall call;
    if (lostPhase_ == LostPhase::Lost) {
        lostPhase_ = LostPhase::NotReset;
        return D3DERR_DEVICELOST;
    }
    return lostPhase_ == LostPhase::NotReset ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** direct3d) { return HandOut(direct3d, static_cast<IDirect3D9*>(direct3d_)); }

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps)
{
    const LayerCall call;
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = caps_;
    return D3D_OK;
}

// The device has one swap chain, so index 0 is the valid one here and in GetBackBuffer.
HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    const LayerCall call;
    if (swapChain != 0)
        return D3DERR_INVALIDCALL;
    return direct3d_->GetAdapterDisplayMode(adapter_, mode);
}

HRESULT Device::SetCursorProperties(UINT hotSpotX, UINT hotSpotY, IDirect3DSurface9* image)
{
    const LayerCall call;
    if (!image)
        return D3DERR_INVALIDCALL;
    Surface* surface = AsSurface(image);
    // The hot spot must lie inside the image: for a 32 pixel wide cursor, 31 is the last valid
    // column. The format is fixed because Cursor reads the bits as A8R8G8B8.
    if (surface->Info().format != D3DFMT_A8R8G8B8 || hotSpotX >= surface->Width() || hotSpotY >= surface->Height())
        return D3DERR_INVALIDCALL;
    return cursor_->SetImage(hotSpotX, hotSpotY, surface->Bits(), surface->Width(), surface->Height(),
                             surface->Pitch())
               ? D3D_OK
               : D3DERR_INVALIDCALL;
}

// Ignores its arguments and changes no device state.
void Device::SetCursorPosition(int, int, DWORD) {}

// Returns whether the cursor was visible before the call, not whether it is now.
BOOL Device::ShowCursor(BOOL show) { return cursor_->Show(show != 0) ? TRUE : FALSE; }

// A call during state block recording is refused without touching the lost phase. The other
// failures leave the device in NotReset, so Present keeps failing until a later Reset succeeds,
// even if the device was fine before this call.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    const LayerCall call;
    if (!parameters || recording_)
        return D3DERR_INVALIDCALL;
    // Default-pool resources and state blocks must be gone, as on Direct3D.
    if (liveDefaultPool_ > 0 || liveStateBlocks_ > 0) {
        lostPhase_ = LostPhase::NotReset;
        return D3DERR_INVALIDCALL;
    }
    HRESULT hr = ApplyPresentParameters(*parameters);
    if (FAILED(hr)) {
        lostPhase_ = LostPhase::NotReset;
        return hr;
    }
    *parameters = parameters_;
    // Reached after full success, and the scene flag is cleared too, so a BeginScene left open
    // before the Reset does not make the next one fail.
    lostPhase_ = LostPhase::Ok;
    inScene_ = false;
    return D3D_OK;
}

// Draws the back buffer into the device window and swaps. A null window means the device window.
// Any other window, or a device on its own hidden window, reports success without showing
// anything, so the caller's frame loop carries on.
HRESULT Device::Present(const RECT* source, const RECT* destination, HWND window, const void*)
{
    const LayerCall call;
    if (lostPhase_ != LostPhase::Ok)
        return D3DERR_DEVICELOST;
    SDL_Window* target = window ? tw::host::SdlWindowOf(window) : DeviceWindow();
    if (!target || target != DeviceWindow() || ownWindow_)
        return D3D_OK;  // nothing on screen to show the frame in
    MakeCurrent();
    int width = 0, height = 0;
    // The drawable size is in pixels and can differ from the window size on a scaled display, so
    // it is the one passed to Show.
    SDL_GL_GetDrawableSize(target, &width, &height);
    backBuffer_->Show(source, destination, width, height);
    {
        // The inner braces end this object's life as soon as the swap returns, leaving the work
        // below outside it.
        const HostGlCall swap;
        SDL_GL_SwapWindow(target);
    }
    // Show and the swap may leave GL state that differs from the cached bindings. Forgetting the
    // cache and marking everything dirty makes the next draw set its state afresh.
    gl_.Invalidate();
    Dirty(kDirtyAll);
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface)
{
    const LayerCall call;
    if (swapChain != 0 || index >= parameters_.BackBufferCount)
        return D3DERR_INVALIDCALL;
    // Each valid index gives the same surface: with a count of 3, indices 0, 1 and 2 all return
    // it.
    return HandOut(surface, static_cast<IDirect3DSurface9*>(backBufferSurface_));
}

// Fills pixels from the back buffer and reports its size in pixels. The size is written even when
// the read fails, so the result has to be checked before pixels is used. As in Present, the cached
// GL state is dropped afterwards.
bool Device::ReadBack(std::vector<uint32_t>& pixels, UINT& width, UINT& height)
{
    MakeCurrent();
    width = parameters_.BackBufferWidth;
    height = parameters_.BackBufferHeight;
    bool ok = backBuffer_->Read(pixels);
    gl_.Invalidate();
    Dirty(kDirtyAll);
    return ok;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** texture, HANDLE*)
{
    const LayerCall call;
    return Texture::Create(this, width, height, levels, usage, format, pool, texture);
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                   HANDLE*)
{
    const LayerCall call;
    return VertexBuffer::Create(this, length, usage, fvf, pool, buffer);
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** buffer, HANDLE*)
{
    const LayerCall call;
    return IndexBuffer::Create(this, length, usage, format, pool, buffer);
}

// Clears the output before the remaining checks, so a refused format, size or pool leaves the
// caller with null. The managed pool is not accepted for plain surfaces.
HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE*)
{
    const LayerCall call;
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    const FormatInfo* info = FindFormat(format);
    if (!info || width == 0 || height == 0 || width > 16384 || height > 16384 || pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    *surface = new Surface(this, Surface::Kind::Plain, nullptr, 0, width, height, *info, pool, 0);
    return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration)
{
    const LayerCall call;
    return VertexDeclaration::Create(this, elements, declaration);
}

// Captures the live state at once, for all states or just the pixel or vertex part. It is refused
// during recording, when the setters are filling another block.
HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block)
{
    const LayerCall call;
    if (!block || recording_ || (type != D3DSBT_ALL && type != D3DSBT_PIXELSTATE && type != D3DSBT_VERTEXSTATE))
        return D3DERR_INVALIDCALL;
    *block = new StateBlock(this, state_, type);
    return D3D_OK;
}

// From here until EndStateBlock the setters store into this block and return early, so the live
// state and its dirty bits stay as they were. Getters keep reading the live state and do not see
// recorded values.
HRESULT Device::BeginStateBlock()
{
    const LayerCall call;
    if (recording_)
        return D3DERR_INVALIDCALL;
    // Type 0 is none of the three capture types, so this block's content is marked by the mask
    // bits the setters raise.
    recording_ = new StateBlock(this, state_, D3DSTATEBLOCKTYPE(0));
    return D3D_OK;
}

// Passes the creation reference to the caller without an AddRef, then clears recording_ so that
// setters act on the live state again.
HRESULT Device::EndStateBlock(IDirect3DStateBlock9** block)
{
    const LayerCall call;
    if (!block || !recording_)
        return D3DERR_INVALIDCALL;
    *block = recording_;
    recording_ = nullptr;
    return D3D_OK;
}

HRESULT Device::BeginScene()
{
    const LayerCall call;
    if (inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    const LayerCall call;
    if (!inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = false;
    // Pushes the scene's queued GL commands on their way without waiting for them to finish.
    glFlush();
    return D3D_OK;
}

// A matrix state with no slot is refused, signalled by a negative TransformSlot. The order used
// here, check first, then record, then live state, is the same throughout the setters.
HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    const LayerCall call;
    int slot = TransformSlot(state);
    if (!matrix || slot < 0)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->Values().transforms[slot] = *matrix;
        recording_->Mask().transforms.set(size_t(slot));
        return D3D_OK;
    }
    state_.transforms[slot] = *matrix;
    Bump(kUniformTransform);
    // A new view matrix also outdates the light uniforms. The other matrices affect the transform
    // group alone.
    if (state == D3DTS_VIEW)
        Bump(kUniformLights);
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    const LayerCall call;
    int slot = TransformSlot(state);
    if (!matrix || slot < 0)
        return D3DERR_INVALIDCALL;
    *matrix = state_.transforms[slot];
    return D3D_OK;
}

// The rectangle must not be empty and must fit the back buffer, with the far edge allowed to touch
// it. On a 640 wide buffer, X 320 with Width 320 passes and Width 321 fails.
HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport)
{
    const LayerCall call;
    if (!viewport || viewport->Width == 0 || viewport->Height == 0 ||
        viewport->X + viewport->Width > parameters_.BackBufferWidth ||
        viewport->Y + viewport->Height > parameters_.BackBufferHeight)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->Values().viewport = *viewport;
        recording_->Mask().viewport = true;
        return D3D_OK;
    }
    state_.viewport = *viewport;
    Dirty(kDirtyViewport);
    Bump(kUniformViewport);
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport)
{
    const LayerCall call;
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* material)
{
    const LayerCall call;
    if (!material)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->Values().material = *material;
        recording_->Mask().material = true;
        return D3D_OK;
    }
    state_.material = *material;
    Bump(kUniformMaterial);
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material)
{
    const LayerCall call;
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = state_.material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light)
{
    const LayerCall call;
    if (!light || index >= kLightCount || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->Values().lights[index] = *light;
        recording_->Mask().lights.set(index);
        return D3D_OK;
    }
    // A different light type needs a different program. Changing the colour, position or range of
    // the same type just needs new uniform values.
    if (state_.lights[index].Type != light->Type)
        Dirty(kDirtyProgram);
    state_.lights[index] = *light;
    Bump(kUniformLights);
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light)
{
    const LayerCall call;
    if (!light || index >= kLightCount)
        return D3DERR_INVALIDCALL;
    *light = state_.lights[index];
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable)
{
    const LayerCall call;
    if (index >= kLightCount)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->Values().lightEnabled[index] = enable != 0;
        recording_->Mask().lightEnabled.set(index);
        return D3D_OK;
    }
    // Both sides are reduced to on or off before comparing, since any nonzero BOOL means on:
    // enabling with 5 a light stored as 1 is no change and costs nothing.
    if ((state_.lightEnabled[index] != 0) != (enable != 0)) {
        state_.lightEnabled[index] = enable != 0;
        Dirty(kDirtyProgram);
        Bump(kUniformLights);
    }
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable)
{
    const LayerCall call;
    if (!enable || index >= kLightCount)
        return D3DERR_INVALIDCALL;
    *enable = state_.lightEnabled[index];
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    const LayerCall call;
    if (DWORD(state) >= kRenderStateCount)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->Values().renderStates[state] = value;
        recording_->Mask().renderStates.set(state);
        return D3D_OK;
    }
    // Setting the value already in force is common, and returning here avoids marking work dirty
    // for it.
    if (state_.renderStates[state] == value)
        return D3D_OK;
    state_.renderStates[state] = value;
    Dirty(DirtyForRenderState(state));
    // Second half of the bookkeeping: states that feed uniforms. D3DRS_ALPHAFUNC appears here and
    // in DirtyForRenderState because it affects both the program and the factors, while
    // D3DRS_ALPHAREF changes a uniform and leaves the program alone.
    switch (state) {
    case D3DRS_ALPHAREF: case D3DRS_TEXTUREFACTOR: case D3DRS_FOGCOLOR: case D3DRS_FOGSTART: case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY: case D3DRS_ALPHAFUNC:
        Bump(kUniformFactors);
        break;
    case D3DRS_AMBIENT:
        Bump(kUniformLights);
        break;
    default:
        break;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    const LayerCall call;
    if (!value || DWORD(state) >= kRenderStateCount)
        return D3DERR_INVALIDCALL;
    *value = state_.renderStates[state];
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    const LayerCall call;
    if (stage >= kSamplerCount)
        return D3DERR_INVALIDCALL;
    Texture* t = AsTexture(texture);
    if (recording_) {
        recording_->SetTexture(stage, t);
        recording_->Mask().textures.set(stage);
        return D3D_OK;
    }
    if (state_.textures[stage] == t)
        return D3D_OK;
    // The program depends on whether a stage has a texture, not on which one. Going from none to
    // some, or back, marks the program; swapping one texture for another marks the textures alone.
    if ((state_.textures[stage] == nullptr) != (t == nullptr))
        Dirty(kDirtyProgram);
    Rebind(state_.textures[stage], t);
    Dirty(kDirtyTextures);
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    const LayerCall call;
    if (stage >= kSamplerCount)
        return D3DERR_INVALIDCALL;
    return HandOut(texture, static_cast<IDirect3DBaseTexture9*>(state_.textures[stage]));
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    const LayerCall call;
    if (stage >= kStageCount || DWORD(type) >= kStageStateCount)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->Values().stageStates[stage][type] = value;
        // The mask is one flat row of bits, so stage 2 with type 1 is bit 2 * kStageStateCount +
        // 1. Code that reads the mask must use the same formula.
        recording_->Mask().stageStates.set(stage * kStageStateCount + type);
        return D3D_OK;
    }
    if (state_.stageStates[stage][type] == value)
        return D3D_OK;
    state_.stageStates[stage][type] = value;
    // Stage states choose the texture blending operations, so a change calls for the program to be
    // looked up again.
    Dirty(kDirtyProgram);
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    const LayerCall call;
    if (!value || stage >= kStageCount || DWORD(type) >= kStageStateCount)
        return D3DERR_INVALIDCALL;
    *value = state_.stageStates[stage][type];
    return D3D_OK;
}

// Works like SetTextureStageState, with the same flat mask layout by sampler, but a change marks
// the samplers and leaves the program as it is.
HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    const LayerCall call;
    if (sampler >= kSamplerCount || DWORD(type) >= kSamplerStateCount)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->Values().samplerStates[sampler][type] = value;
        recording_->Mask().samplerStates.set(sampler * kSamplerStateCount + type);
        return D3D_OK;
    }
    if (state_.samplerStates[sampler][type] == value)
        return D3D_OK;
    state_.samplerStates[sampler][type] = value;
    Dirty(kDirtySamplers);
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    const LayerCall call;
    if (!value || sampler >= kSamplerCount || DWORD(type) >= kSamplerStateCount)
        return D3DERR_INVALIDCALL;
    *value = state_.samplerStates[sampler][type];
    return D3D_OK;
}

// Gives one declaration per FVF code, made on first use and kept until the device is destroyed.
// Repeated calls return the same pointer, which is what lets SetFVF detect an unchanged format by
// comparing pointers.
VertexDeclaration* Device::DeclarationForFvf(DWORD fvf)
{
    auto found = fvfDeclarations_.find(fvf);
    if (found != fvfDeclarations_.end())
        return found->second;
    VertexDeclaration* declaration = VertexDeclaration::CreateInternal(this, FvfElements(fvf), fvf);
    fvfDeclarations_.emplace(fvf, declaration);
    return declaration;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    const LayerCall call;
    VertexDeclaration* d = AsDeclaration(declaration);
    if (recording_) {
        recording_->SetDeclaration(d, d ? d->Fvf() : 0);
        recording_->Mask().vertexFormat = true;
        return D3D_OK;
    }
    if (state_.declaration == d)
        return D3D_OK;
    // The new declaration is bound before the old one is unbound. Those with a nonzero Fvf belong
    // to the cache and take no part in this counting, on either side.
    if (d && d->Fvf() == 0)
        d->Bind();
    if (state_.declaration && state_.declaration->Fvf() == 0)
        state_.declaration->Unbind();
    state_.declaration = d;
    // Keeps the two ways of naming a vertex format in step: a declaration built from an FVF code
    // restores that code, and an application's own one makes GetFVF report 0.
    state_.fvf = d ? d->Fvf() : 0;
    Dirty(kDirtyVertexInput | kDirtyProgram);
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
    const LayerCall call;
    return HandOut(declaration, static_cast<IDirect3DVertexDeclaration9*>(state_.declaration));
}

// Turns the code into a cached declaration, so the rest of the device sees one kind of vertex
// format. Code 0 clears the declaration. A code without a position is refused before the live
// state or a recorded block is touched.
HRESULT Device::SetFVF(DWORD fvf)
{
    const LayerCall call;
    VertexDeclaration* d = fvf ? DeclarationForFvf(fvf) : nullptr;
    if (d && !d->HasPosition())
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->SetDeclaration(d, fvf);
        recording_->Mask().vertexFormat = true;
        return D3D_OK;
    }
    if (state_.declaration == d && state_.fvf == fvf)
        return D3D_OK;
    // Just the outgoing declaration may need an Unbind. The incoming one comes from the cache, or
    // is null, and is not bound.
    if (state_.declaration && state_.declaration->Fvf() == 0)
        state_.declaration->Unbind();
    state_.declaration = d;
    state_.fvf = fvf;
    Dirty(kDirtyVertexInput | kDirtyProgram);
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf)
{
    const LayerCall call;
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = state_.fvf;
    return D3D_OK;
}

// Hands function on as character data, and the creation reference goes to the caller.
// CreatePixelShader works the same way.
HRESULT Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader)
{
    const LayerCall call;
    if (!function || !shader)
        return D3DERR_INVALIDCALL;
    *shader = new VertexShader(this, reinterpret_cast<const char*>(function));
    return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader)
{
    const LayerCall call;
    VertexShader* s = static_cast<VertexShader*>(shader);
    if (recording_) {
        recording_->SetVertexShader(s);
        recording_->Mask().vertexShader = true;
        return D3D_OK;
    }
    // A change of shader marks the program alone, and setting null counts as a change when a
    // shader was in place.
    if (state_.vertexShader != s) {
        Rebind(state_.vertexShader, s);
        Dirty(kDirtyProgram);
    }
    return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader)
{
    const LayerCall call;
    return HandOut(shader, static_cast<IDirect3DVertexShader9*>(state_.vertexShader));
}

HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
    const LayerCall call;
    if (!function || !shader)
        return D3DERR_INVALIDCALL;
    *shader = new PixelShader(this, reinterpret_cast<const char*>(function));
    return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader)
{
    const LayerCall call;
    PixelShader* s = static_cast<PixelShader*>(shader);
    if (recording_) {
        recording_->SetPixelShader(s);
        recording_->Mask().pixelShader = true;
        return D3D_OK;
    }
    if (state_.pixelShader != s) {
        Rebind(state_.pixelShader, s);
        Dirty(kDirtyProgram);
    }
    return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader)
{
    const LayerCall call;
    return HandOut(shader, static_cast<IDirect3DPixelShader9*>(state_.pixelShader));
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    const LayerCall call;
    if (stream >= kStreamCount)
        return D3DERR_INVALIDCALL;
    StreamSource source{AsVertexBuffer(buffer), offset, stride};
    if (recording_) {
        recording_->SetStream(stream, source);
        recording_->Mask().streams.set(stream);
        return D3D_OK;
    }
    StreamSource& current = state_.streams[stream];
    // All three parts must match for the call to be skipped. The same buffer at a new offset, a
    // common way to draw from one large buffer, still marks the vertex input dirty.
    if (current.buffer == source.buffer && current.offset == offset && current.stride == stride)
        return D3D_OK;
    Rebind(current.buffer, source.buffer);
    current.offset = offset;
    current.stride = stride;
    Dirty(kDirtyVertexInput);
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
{
    const LayerCall call;
    if (stream >= kStreamCount || !offset || !stride)
        return D3DERR_INVALIDCALL;
    *offset = state_.streams[stream].offset;
    *stride = state_.streams[stream].stride;
    return HandOut(buffer, static_cast<IDirect3DVertexBuffer9*>(state_.streams[stream].buffer));
}

// Marks nothing dirty, unlike a stream change, so code that draws has to take the index buffer
// from state_.indices itself.
HRESULT Device::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    const LayerCall call;
    IndexBuffer* b = AsIndexBuffer(buffer);
    if (recording_) {
        recording_->SetIndices(b);
        recording_->Mask().indices = true;
        return D3D_OK;
    }
    Rebind(state_.indices, b);
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** buffer)
{
    const LayerCall call;
    return HandOut(buffer, static_cast<IDirect3DIndexBuffer9*>(state_.indices));
}

}  // namespace tw::d3d9
