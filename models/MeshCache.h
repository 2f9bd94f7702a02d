// The cache that shares loaded models by name, and the reader of the "m8" model entry.
//
// An "m8" entry is one frame node; nodes nest through the child and sibling flags. A node, all
// little-endian, "n bytes" copied raw:
//   uint16 flags
//   0x20:   uint32, not read
//           uint8 name length n, n bytes of name; 64 bytes local matrix; 24 bytes box; 12 bytes and
//           4 bytes stored with the mesh
//   0x1:    uint32 FVF, vertex count V, index count I; V vertices of the FVF's size; I uint16 indices
//   0x2:    uint32 subset count S; S x 28-byte subsets; a packed block of one uint32 per triangle
//   0x4:    S x 24-byte subset boxes
//   0x10:   S x uint32 draw order; uint32 alpha subset count
//   0x8:    uint32 material count M; M x 92-byte materials; per material uint8 n and n bytes of texture
//   0x80:   skin block (SkinData)
//   0x100:  timing record, 19 bytes (ANTiming), shared with the node's tree once that is read
//   0x200:  key track (ANKeyTrack)
//   0x400:  controller block (ANController)
//   0x8000: uint32 length L and L bytes: the sway record (its first 64 bytes)
//   0x800:  point sets (PointSetList)
//   0x4000: uint32 tag, uint32 length L and L bytes: the part-controller block
//   0x1000: the first child, a whole node
//   0x2000: the next sibling, a whole node
//
// Model entries are outside input: every count, size, index and name length is checked against the
// entry before anything is made for it, nesting and node count are bounded, and a model that fails
// any check loads as nothing.
#pragma once

#include "core/NamedList.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

class DataStream;
class MeshFrame;
class PackFile;
struct Blob;

class MeshCache : public NamedList {
public:
    // Bounds on what one entry may hold.
    static constexpr int kMaxNodes = 1024;
    static constexpr int kMaxDepth = 64;  // children below the root

    // Creation settings of the master buffers.
    DWORD vertexUsage = 0;
    DWORD indexUsage = 0;
    D3DPOOL vertexPool = D3DPOOL_SYSTEMMEM;
    D3DPOOL indexPool = D3DPOOL_SYSTEMMEM;

    MeshCache() = default;
    virtual ~MeshCache() = default;

    // The cached model named name (ignoring case); else, for a name with a backslash, the one named
    // like its file-name part. Null for a null name.
    MeshFrame* Find(const char* text) const;
    // Opens the archive (".vmf" forced; mode 1 memory with data the Blob, 2 file, 3 resource) and
    // loads its model under path.
    MeshFrame* LoadFromFile(const char* path, int mode, const void* data);
    // The cached model of that name, or the archive's "m8" entry read, cached under name (the cache
    // holding one reference) with its timing randomised. Null without an "m8" entry or when it fails
    // to load.
    MeshFrame* LoadFromArchive(const char* text, PackFile* archive);
    // A model read from an entry's bytes, not cached, named name (or "m8"); null when it fails.
    MeshFrame* LoadFromBlob(const char* text, int mode, const Blob* data);
    // Reads one node (and the nodes under it) into frame; false when the node is broken or a buffer
    // cannot be made (the caller then deletes the partly read tree).
    bool ReadFrameNode(DataStream& stream, MeshFrame* frame);

private:
    bool ReadNode(DataStream& stream, MeshFrame* frame, int depth, int* nodesLeft);
};

extern MeshCache g_MeshCache;
// The archive whose model is being read (null otherwise): material textures are looked up in it.
extern PackFile* g_ModelArchive;
