// The device: the front that keeps Direct3D's state semantics, over one OpenGL context that lives
// as long as the device. Drawing (device_draw.cpp) turns the stored state into GL state lazily.
#pragma once

#include "platform/win/com_object.h"
#include "platform/d3d9/interfaces.h"
#include "platform/d3d9/device_state.h"
#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/gl_cache.h"

#include <memory>
#include <unordered_map>
#include <vector>

struct SDL_Window;

namespace tw::d3d9 {

class Direct3D9;
class BackBuffer;
class Cursor;
class FixedFunction;
class ShaderLinker;
class StateBlock;
class Surface;
class VertexDeclaration;
class ProgramClient;

// Dirty groups: which GL state a draw must bring up to date.
enum DirtyBits : uint32_t {
    kDirtyBlend = 1u << 0,
    kDirtyDepth = 1u << 1,
    kDirtyRaster = 1u << 2,
    kDirtyStencil = 1u << 3,
    kDirtyViewport = 1u << 4,
    kDirtyProgram = 1u << 5,   // the state that shapes the generated program
    kDirtyTextures = 1u << 6,
    kDirtySamplers = 1u << 7,
    kDirtyVertexInput = 1u << 8,
    kDirtyAll = 0xFFFFFFFFu,
};

// Versions of the uniform groups; a program re-reads a group when its copy is older.
enum UniformGroup { kUniformTransform, kUniformViewport, kUniformMaterial, kUniformLights, kUniformFactors, kUniformGroupCount };

class Device final : public host::ComObject<IDirect3DDevice9> {
public:
    static HRESULT Create(Direct3D9* direct3d, UINT adapter, HWND focusWindow, DWORD flags,
                          D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** direct3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT SetCursorProperties(UINT hotSpotX, UINT hotSpotY, IDirect3DSurface9* image) override;
    void SetCursorPosition(int x, int y, DWORD flags) override;
    BOOL ShowCursor(BOOL show) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* destination, HWND window, const void* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* shared) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                              HANDLE* shared) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(IDirect3DStateBlock9** block) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override;

    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;

    // Inside the layer.
    void MakeCurrent();
    GlCache& Gl() { return gl_; }
    const DeviceState& State() const { return state_; }
    const D3DCAPS9& Caps() const { return caps_; }
    void NoteResource(D3DPOOL pool, int delta);
    void NoteStateBlock(int delta) { liveStateBlocks_ += delta; }
    void ForceLost() { lostPhase_ = LostPhase::Lost; }
    bool ReadBack(std::vector<uint32_t>& pixels, UINT& width, UINT& height);
    // The GL program the next draw uses, made current, so that the effect services can set its
    // uniforms; 0 when the current shaders do not link.
    uint32_t CurrentProgram();
    void ForgetShader(const void* shader);
    // Declarations made for FVF codes live as long as the device.
    VertexDeclaration* DeclarationForFvf(DWORD fvf);
    uint64_t DrawCalls() const { return drawCalls_; }
    ProgramClient*& Client() { return programClient_; }

private:
    Device(Direct3D9* direct3d, UINT adapter, DWORD flags);
    ~Device() override;

    HRESULT Initialise(HWND focusWindow, const D3DPRESENT_PARAMETERS& parameters);
    HRESULT ApplyPresentParameters(const D3DPRESENT_PARAMETERS& parameters);
    void ReleaseBindings();
    // The SDL window behind the device window, null once that window is gone.
    SDL_Window* DeviceWindow() const;
    // Full screen makes the device window cover the adapter's display; windowed takes it off the top.
    void ApplyWindowMode(bool windowed);
    void MarkRenderState(D3DRENDERSTATETYPE state);
    void Dirty(uint32_t bits) { dirty_ |= bits; }
    void Bump(UniformGroup group) { ++uniformVersion_[group]; }

    // Drawing (device_draw.cpp).
    struct GlStream {
        uint32_t buffer;
        UINT offset;
        UINT stride;
        bool operator==(const GlStream& o) const { return buffer == o.buffer && offset == o.offset && stride == o.stride; }
    };
    // Checks the streams and brings GL up to the state; D3DERR_INVALIDCALL draws nothing.
    HRESULT PrepareDraw(const GlStream* streams);
    // The set streams whose buffers exist; the others stay empty.
    void CollectStreams(GlStream* streams) const;
    void FlushFixedState();
    Program* FlushProgram();
    void FlushTextures();
    void FlushVertexInput(const GlStream* streams);
    uint32_t SamplerFor(DWORD sampler);
    // Counts a draw; every kDrawsPerFlush draws the queued ones go to the rasterizer.
    void Drawn();
    // Copies user memory into a streaming buffer; returns the byte offset, a multiple of `alignment`.
    UINT StreamUpload(const void* data, UINT bytes, UINT alignment, bool indices);

    friend class StateBlock;

    Direct3D9* direct3d_;
    UINT adapter_;
    DWORD behaviourFlags_;
    D3DCAPS9 caps_{};
    D3DPRESENT_PARAMETERS parameters_{};
    HWND deviceWindow_ = nullptr;        // where Present shows the frame
    uint32_t windowId_ = 0;              // its SDL window's id, which outlives the window unlike a pointer
    bool fullScreen_ = false;
    // The hidden window made when the device window has no SDL window, or when it is gone and the
    // context still needs a drawable to be made current on.
    SDL_Window* ownWindow_ = nullptr;
    void* context_ = nullptr;            // the SDL GL context
    std::unique_ptr<BackBuffer> backBuffer_;
    std::unique_ptr<FixedFunction> fixedFunction_;
    std::unique_ptr<ShaderLinker> shaderLinker_;
    std::unique_ptr<Cursor> cursor_;
    Surface* backBufferSurface_ = nullptr;
    GlCache gl_;

    DeviceState state_{};
    StateBlock* recording_ = nullptr;
    uint32_t dirty_ = kDirtyAll;
    uint32_t uniformVersion_[kUniformGroupCount] = {1, 1, 1, 1, 1};
    Program* program_ = nullptr;
    std::unordered_map<uint64_t, uint32_t> samplers_;
    bool inScene_ = false;
    // A forced loss answers DEVICELOST once, then DEVICENOTRESET until a reset succeeds.
    enum class LostPhase { Ok, Lost, NotReset };
    LostPhase lostPhase_ = LostPhase::Ok;
    int liveDefaultPool_ = 0;
    int liveStateBlocks_ = 0;
    uint64_t drawCalls_ = 0;
    // Mesa's software rasterizer starts on queued draws only at a flush: handing it the frame in
    // pieces lets its threads draw while the rest of the frame is still being set up.
    static constexpr int kDrawsPerFlush = 16;
    int drawsSinceFlush_ = 0;
    ProgramClient* programClient_ = nullptr;
    std::unordered_map<DWORD, VertexDeclaration*> fvfDeclarations_;
    // Streaming buffers for drawing from user memory; Mesa fills a new store at once, so they start
    // small and grow when one draw needs more.
    static constexpr UINT kStreamBytes = 256u << 10;
    uint32_t vao_ = 0;
    uint32_t streamVertices_ = 0, streamIndices_ = 0;
    UINT streamVertexOffset_ = 0, streamIndexOffset_ = 0;
    UINT streamVertexBytes_ = kStreamBytes, streamIndexBytes_ = kStreamBytes;
    GlStream boundStreams_[kStreamCount]{};
    VertexDeclaration* boundDeclaration_ = nullptr;
    uint32_t boundIndices_ = 0;
    uint32_t enabledAttributes_ = 0;
    friend class ShaderLinker;
    friend class FixedFunction;
};

inline Device* AsDevice(IDirect3DDevice9* device) { return static_cast<Device*>(device); }

}  // namespace tw::d3d9
