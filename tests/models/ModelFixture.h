// The headless device as device 0 of the device list with the texture cache and the effects, and
// helpers that write models and archives the way the content makers do.
#pragma once

#include "core/Blob.h"
#include "models/MeshFrame.h"
#include "models/ModelWriter.h"
#include "render/DXDeviceList.h"
#include "tests/render/EffectFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace tw::test {

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Adds a quad of two triangles to a node's geometry: corners a, b, c, d clockwise seen from the side
// the normal faces. Returns the first index of the quad.
uint32_t AddQuad(ModelNode& node, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                 const D3DXVECTOR3& d, const D3DXVECTOR3& normal);
// Adds the six faces of a box (wound clockwise from outside).
void AddBox(ModelNode& node, const D3DXVECTOR3& min, const D3DXVECTOR3& max);
// A subset over the indices [first, end) of the node, with the vertex range they use.
MeshSubset SubsetOf(const ModelNode& node, uint32_t material, uint32_t first, uint32_t end);
MeshMaterial Material(D3DCOLOR diffuse, uint8_t cull, bool translucent);
// The node's box from its vertices.
void BoxFromVertices(ModelNode& node);

// The bytes of a Blob, and a Blob of bytes.
std::string BytesOf(const Blob* blob);
std::unique_ptr<Blob> BlobOf(const std::string& bytes);

class ModelFixture : public EffectFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // An archive of the entries, written to the test folder and read back whole.
    std::string ArchiveBytes(const std::vector<std::pair<std::string, std::string>>& entries,
                             const std::string& name);
    // The model read from an entry's bytes (not cached), or null.
    std::unique_ptr<MeshFrame> Read(const std::string& entry);

    DXDeviceEntry entry_{};
};

}  // namespace tw::test
