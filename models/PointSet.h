// A named group of a model's vertices: points of one or more vertices each, with the points'
// positions in one or more frames, and the byte offsets of the vertices in a buffer of the bound
// stride, through which part controllers move them in place.
//
// Stored set, little-endian: uint8 name length L and L bytes of name (NUL-terminated within them, or
// filling them); uint16 vertex-index count n and n uint16 vertex indices; uint16 point count m and m
// uint8 vertices-per-point counts (adding up to n); uint16 frame count k and k frames of m positions.
#pragma once

#include "core/AxisBox.h"
#include "core/DynArray.h"
#include "platform/d3dx9/d3dx9.h"

#include <cstdint>

class DataStream;
class Mesh;

struct PointVertexOffset {
    uint32_t point;
    uint32_t offset;  // of the vertex, in bytes, in a buffer of the bound stride
};

class PointSet {
public:
    char* name = nullptr;  // lower case
    DynArray<uint16_t> vertexIndices;
    DynArray<uint8_t> verticesPerPoint;
    OwnedPtrArray<DynArray<D3DXVECTOR3>> frames;  // each one position per point
    DynArray<PointVertexOffset> vertexOffsets;

    PointSet() = default;
    ~PointSet();
    PointSet(const PointSet&) = delete;
    PointSet& operator=(const PointSet&) = delete;

    // Reads one set, releasing what it held first. False, holding nothing, for a set cut off, counts
    // that do not add up, or a vertex index not below vertexCount.
    bool Read(DataStream& stream, uint32_t vertexCount);
    // Writes the set as Read reads it; false when a write fails or a count does not fit its field.
    bool Write(DataStream& out) const;
    // A lower-cased copy of text becomes the name.
    void SetName(const char* text);
    // Name, vertex indices, counts and frames (not the offsets).
    void CopyFrom(const PointSet& other);
    void Release();

    UINT PointCount() const { return UINT(verticesPerPoint.count); }
    UINT FrameCount() const { return UINT(frames.count); }
    // The frame's positions, null for a frame out of range.
    const D3DXVECTOR3* Frame(UINT frame) const;

    // For each point in order and each of its vertices v, the pair (point, stride x v).
    void BindVertexStride(UINT stride);
    // Mean of the frame's positions; false for a missing frame.
    bool Centroid(UINT frame, D3DXVECTOR3* out) const;
    bool FrameBox(UINT frame, AxisBox* out) const;
    // The position of the frame with the smallest |coordinate| on the axis (the first on ties).
    bool PointNearestAxisPlane(UINT frame, int axis, D3DXVECTOR3* out) const;
    // The normal of each vertex of the set in the mesh's master vertices (zero without normals).
    void ReadVertexNormals(const Mesh& mesh, DynArray<D3DXVECTOR3>* out) const;

    // Writers into locked vertices of size bytes at the bound offsets; a vertex whose position would
    // lie past the end is skipped. positions holds one position per point.
    void WritePositions(BYTE* vertices, UINT size, const D3DXVECTOR3* positions) const;
    void WriteFrame(BYTE* vertices, UINT size, UINT frame) const;
    // A + t (B - A) per point; nothing when either frame is missing.
    void WriteBlend(BYTE* vertices, UINT size, UINT frameA, UINT frameB, float t) const;
};
