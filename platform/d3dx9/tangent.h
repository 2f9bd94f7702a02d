// Tangent frames of a mesh's vertices, for normal mapping.
#pragma once

#include "platform/d3dx9/mesh.h"

// Writes every vertex's tangent (the direction of growing u) into its TANGENT element of usage index
// tangentIndex and, when the layout has one, its binormal (growing v) into its BINORMAL element of
// usage index binormalIndex, both FLOAT3. They come from the positions and the texture set texStage
// (TEXCOORD of that usage index, at least two floats) of the faces around the vertex, made unit and
// perpendicular to the vertex normal (the NORMAL element, or the faces' own normals without one).
// In place: no vertex is added, moved or split. With wrap, texture coordinates that differ by more
// than half along an edge are taken as wrapping around. A vertex whose faces give no direction gets
// some unit pair perpendicular to its normal. The adjacency is not needed and may be null.
// D3DERR_INVALIDCALL for a mesh without a FLOAT3 position, the texture set or a FLOAT3 tangent element.
HRESULT D3DXComputeTangent(ID3DXMesh* mesh, DWORD texStage, DWORD tangentIndex, DWORD binormalIndex, DWORD wrap,
                           const DWORD* adjacency);
