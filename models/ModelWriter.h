// The writer of "m8" model entries, the mirror of the mesh cache's reader: a maker describes each
// node, and the writer stores exactly the blocks the node holds, with the flags that announce them.
#pragma once

#include "core/AxisBox.h"
#include "models/MeshMaterial.h"
#include "models/PartControllerSet.h"
#include "platform/d3dx9/d3dx9.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ANController;
class ANKeyTrack;
class ANTiming;
class DataStream;
class PointSetList;
class SkinData;
struct Blob;

struct ModelMaterial {
    MeshMaterial material = {};
    std::string texture;  // file name in the model's archive, or a "0000-" slot name; empty for none
};

// One node of a model and, through children, the nodes under it: children[0] is written as the first
// child and each further child as the sibling of the one before.
struct ModelNode {
    std::string name;
    std::optional<uint32_t> unreadValue;  // the value after the flags that no reader takes
    D3DXMATRIX matrix = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    AxisBox box = {};
    uint8_t storedBytes[12] = {};
    uint32_t storedValue = 0;
    // Geometry, written when fvf is not 0: vertices of the FVF's size, 16-bit indices.
    DWORD fvf = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    // Subsets with their face attributes (one per triangle, or none), then the optional blocks that
    // give one entry per subset.
    std::vector<MeshSubset> subsets;
    std::vector<uint32_t> faceAttributes;
    std::vector<AxisBox> subsetBoxes;
    std::vector<uint32_t> drawOrder;
    uint32_t alphaSubsetCount = 0;
    std::vector<ModelMaterial> materials;
    // Blocks written by their own classes; not owned.
    const SkinData* skin = nullptr;
    const ANTiming* timing = nullptr;
    const ANKeyTrack* keyTrack = nullptr;
    const ANController* controller = nullptr;
    const PointSetList* pointSets = nullptr;
    // The sway record's bytes (64 for a whole record); none when empty.
    std::vector<uint8_t> sway;
    // The part-controller block with its tag ("DEFO" for animated decor).
    std::optional<uint32_t> partControllerTag;
    std::vector<PartControllerRecord> partControllers;
    std::vector<ModelNode> children;

    // The flags the node is written with.
    uint16_t Flags(bool hasSibling) const;
};

// Writes the node and its children; false for a node that does not hold together (vertex bytes not a
// whole number of vertices, an index past the vertices, a subset past the indices, per-subset blocks
// of another length, a name or texture name over 255 bytes, face attributes not one per triangle,
// nesting beyond what the reader takes) or a failed write.
bool WriteModelNode(DataStream& out, const ModelNode& node);
// The bytes of an "m8" entry for root, as a new Blob; null when the node cannot be written.
Blob* WriteModelEntry(const ModelNode& root);
