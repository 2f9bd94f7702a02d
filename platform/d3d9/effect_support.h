// What the effect services need of the device, inside the layer. Their shaders are GLSL 330 handed
// to CreateVertexShader/CreatePixelShader as text and set as device state; the conventions:
// - vertex inputs at the locations of AttributeLocation (vertex_declaration.h), named aPosition,
//   aBlendWeight, aBlendIndices, aNormal, aDiffuse, aSpecular, aTangent, aBinormal, aTex0..aTex7;
// - a vertex shader writes gl_Position in Direct3D's clip space (the layer converts it) and the
//   varyings twDiffuse, twSpecular, twTexCoord0 and twTexCoord1 (vec4) that a fixed-function
//   fragment stage reads;
// - a pixel shader writes `out vec4 twFragColor`; the layer adds the alpha test.
#pragma once

#include "platform/d3d9/interfaces.h"
#include "platform/d3d9/vertex_declaration.h"

namespace tw::d3d9 {

// The GL program the next draw uses, current in the device's context; its uniforms may be set until
// the shaders or the shaping states change. 0 when no declaration is set or the code fails to link.
uint32_t CurrentProgram(IDirect3DDevice9* device);
// The GL texture behind a texture of the layer (0 for null).
uint32_t TextureName(IDirect3DBaseTexture9* texture);
// Makes the device's GL context current (before the effect services call GL themselves).
void MakeCurrent(IDirect3DDevice9* device);

// Told the GL program of every draw, in use and current in the device's context, just before the
// draw, so that an effect's uniforms reach whichever program the draw's states pick.
class ProgramClient {
public:
    virtual void BeforeDraw(uint32_t program) = 0;

protected:
    ~ProgramClient() = default;
};
// One client per device; null removes it. ClearProgramClient removes the client only if it is set.
void SetProgramClient(IDirect3DDevice9* device, ProgramClient* client);
void ClearProgramClient(IDirect3DDevice9* device, ProgramClient* client);
// Compiles and links the effect services' code as a draw would (null pixel code: the fixed-function
// half for the default states); true when it links.
bool ShadersLink(IDirect3DDevice9* device, const char* vertex, const char* pixel);

}  // namespace tw::d3d9
