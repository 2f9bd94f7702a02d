// Copies of vertex and index buffers, and the conversion of vertices between FVF codes.
#pragma once

#include "platform/d3d9/d3d9.h"

// A new buffer with the source's vertices in the target FVF (0: the source's), usage and pool
// (usage -1: the source's usage and pool); null when it cannot be made.
IDirect3DVertexBuffer9* CloneVertexBufferFVF(IDirect3DDevice9* device, IDirect3DVertexBuffer9* source, DWORD fvf,
                                             DWORD usage, D3DPOOL pool);
// A new 16-bit index buffer with the source's indices (usage -1: the source's usage and pool).
IDirect3DIndexBuffer9* CloneIndexBuffer(IDirect3DDevice9* device, IDirect3DIndexBuffer9* source, DWORD usage,
                                        D3DPOOL pool);
// Copies the source's bytes, as many as both buffers hold; true when both locks succeeded.
bool CopyVertexBufferData(IDirect3DVertexBuffer9* destination, IDirect3DVertexBuffer9* source);
bool CopyIndexBufferData(IDirect3DIndexBuffer9* destination, IDirect3DIndexBuffer9* source);
// The blend-weight floats after the position: 1 to 5 for XYZB1 to XYZB5, else 0.
int BlendWeightCount(DWORD fvf);
// Converts count vertices; both strides are the FVFs' vertex sizes.
void ConvertVertices(uint8_t* destination, DWORD destinationFvf, const uint8_t* source, DWORD sourceFvf, UINT count);
