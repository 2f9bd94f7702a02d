// The named, oriented marker boxes of a tank: the water volume ("ocean"), the bubble source
// ("bubble"), tidewren docks (names holding "Dock") and zones (names holding "Tree"). They are never
// drawn.
#pragma once

#include <cstdint>

#include "core/AxisBox.h"
#include "core/DynArray.h"
#include "platform/d3dx9/d3dx9math.h"

struct Blob;

// The entry of a tank archive that holds the boxes: two Big5 characters meaning a school of fish.
inline constexpr char kSceneBoxEntryName[] = "\xB3\xBD\xB8\x73";

// How one box is stored, after the 32-bit box count: this fixed part, then tagCount tags.
struct SceneBoxRecord {
    static constexpr int NameSize = 59;

    char name[NameSize];  // NUL-terminated within the field, or cut at its end
    uint8_t value0;       // the four values are kept but nothing reads them
    uint16_t value1;
    uint8_t value2;
    uint8_t value3;
    float matrix[16];  // maps the cube -0.5..0.5 onto the box, Direct3D row order
    uint32_t tagCount;
};
static_assert(sizeof(SceneBoxRecord) == 132);
static_assert(offsetof(SceneBoxRecord, value1) == 60 && offsetof(SceneBoxRecord, matrix) == 64);

// A key of at most seven characters, NUL-padded to eight (a stored eighth byte is ignored), and its value.
struct SceneBoxTag {
    char key[8];
    int32_t value;
};
static_assert(sizeof(SceneBoxTag) == 12);

class SceneBox {
public:
    // The lengths of (s, 0, 0), (0, s, 0) and (0, 0, s) through the matrix without its translation.
    D3DXVECTOR3 HalfExtents(float s) const;
    // Centre plus or minus the half extents at scale x 0.5: for a rotated box the lengths of its own
    // axes, not the box that encloses it.
    void Bounds(AxisBox& out, float scale) const;
    D3DXVECTOR3 Centre() const { return {matrix._41, matrix._42, matrix._43}; }

    char name[SceneBoxRecord::NameSize + 1] = {};
    uint8_t value0 = 0;
    uint16_t value1 = 0;
    uint8_t value2 = 0;
    uint8_t value3 = 0;
    D3DXMATRIX matrix{};
    DynArray<SceneBoxTag> tags;
};

// The boxes of the loaded tank in file order, owned.
class SceneBoxList : public OwnedPtrArray<SceneBox> {
public:
    // Appends the boxes of the entry; false without an entry. The entry is outside input: reading ends
    // at the first record that runs past it, keeping the boxes before it, and a box whose matrix is
    // not finite is skipped.
    bool Load(const Blob* entry);
    bool Load(const void* bytes, size_t size);
    // The first box whose name equals name ignoring case, or null.
    SceneBox* Find(const char* name) const;
    void Clear() { DeleteAll(); }
};
