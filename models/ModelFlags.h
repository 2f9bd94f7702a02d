// The flags of a model node: which blocks follow its fixed part, in the order they are stored.
#pragma once

#include <cstdint>

enum ModelNodeFlag : uint16_t {
    kNodeGeometry = 0x1,
    kNodeSubsets = 0x2,
    kNodeSubsetBoxes = 0x4,
    kNodeMaterials = 0x8,
    kNodeDrawOrder = 0x10,
    kNodeUnreadValue = 0x20,
    kNodeSkin = 0x80,
    kNodeTiming = 0x100,
    kNodeKeyTrack = 0x200,
    kNodeController = 0x400,
    kNodePointSets = 0x800,
    kNodeChild = 0x1000,
    kNodeSibling = 0x2000,
    kNodePartControllers = 0x4000,
    kNodeSway = 0x8000,
};
