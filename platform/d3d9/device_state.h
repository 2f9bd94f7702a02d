// Everything a device remembers between calls: the values that Set* calls store, that state blocks
// record and that Reset returns to their defaults.
#pragma once

#include "platform/d3d9/interfaces.h"

#include <bitset>
#include <cstdint>

namespace tw::d3d9 {

class Texture;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
class VertexShader;
class PixelShader;

constexpr DWORD kLightCount = 8;
constexpr DWORD kStreamCount = 4;
// Transform slots: view, projection, texture 0..7, world 0..3.
constexpr DWORD kTransformCount = 14;

// The slot of a transform, or -1 when the layer keeps no such transform.
int TransformSlot(D3DTRANSFORMSTATETYPE state);

struct StreamSource {
    VertexBuffer* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
};

struct DeviceState {
    DWORD renderStates[kRenderStateCount];
    DWORD stageStates[kStageCount][kStageStateCount];
    DWORD samplerStates[kSamplerCount][kSamplerStateCount];
    Texture* textures[kSamplerCount];
    D3DMATRIX transforms[kTransformCount];
    D3DMATERIAL9 material;
    D3DLIGHT9 lights[kLightCount];
    BOOL lightEnabled[kLightCount];
    D3DVIEWPORT9 viewport;
    DWORD fvf;
    VertexDeclaration* declaration;
    StreamSource streams[kStreamCount];
    IndexBuffer* indices;
    VertexShader* vertexShader;
    PixelShader* pixelShader;
};

// Which of the states a state block holds.
struct StateMask {
    std::bitset<kRenderStateCount> renderStates;
    std::bitset<kStageCount * kStageStateCount> stageStates;
    std::bitset<kSamplerCount * kSamplerStateCount> samplerStates;
    std::bitset<kSamplerCount> textures;
    std::bitset<kTransformCount> transforms;
    std::bitset<kLightCount> lights;
    std::bitset<kLightCount> lightEnabled;
    std::bitset<kStreamCount> streams;
    bool material = false;
    bool viewport = false;
    bool vertexFormat = false;  // the FVF and the declaration together
    bool indices = false;
    bool vertexShader = false;
    bool pixelShader = false;

    void SetAll();
};

// The states a new device or a reset device has; `depthBuffer` says whether depth testing starts on.
void SetDefaultState(DeviceState& state, bool depthBuffer, UINT width, UINT height);

}  // namespace tw::d3d9
