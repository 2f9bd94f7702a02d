/*
 * Builds geometry in a node as raw vertex bytes and 16-bit indices, and passes models and archives
 * around as byte strings. The geometry helpers append, so a subset is described by the index
 * positions before and after the calls that filled it, and the box is taken once the vertices are
 * in. The fixture enters its device in the global list and caches before a test and empties them
 * again before the base fixture's teardown.
 */
#include "tests/models/ModelFixture.h"

#include "core/DataStream.h"
#include "core/PackWriter.h"
#include "models/MeshCache.h"
#include "render/DXDeviceList.h"
#include "render/TextureCache.h"

#include <cstring>

namespace tw::test {

uint32_t AddQuad(ModelNode& node, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                 const D3DXVECTOR3& d, const D3DXVECTOR3& normal)
{
    node.fvf = kVertexFvf;
    // Vertices already present shift the new indices: with one quad in the node, 128 bytes / 32 =
    // 4, so the next quad gets 4, 5, 6, 4, 6, 7.
    const size_t base = node.vertices.size() / sizeof(Vertex);
    const D3DXVECTOR3 corners[4] = {a, b, c, d};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        const Vertex v = {corners[i].x, corners[i].y, corners[i].z, normal.x, normal.y, normal.z, uv[i][0], uv[i][1]};
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
        node.vertices.insert(node.vertices.end(), bytes, bytes + sizeof v);
    }
    const uint32_t first = uint32_t(node.indices.size());
    for (int i : {0, 1, 2, 0, 2, 3})
        node.indices.push_back(uint16_t(base + size_t(i)));
    return first;
}

void AddBox(ModelNode& node, const D3DXVECTOR3& lo, const D3DXVECTOR3& hi)
{
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    AddQuad(node, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}, {0, 0, -1});  // front
    AddQuad(node, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}, {0, 0, 1});   // back
    AddQuad(node, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, {0, 1, 0});   // top
    AddQuad(node, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});  // bottom
    AddQuad(node, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {-1, 0, 0});  // left
    AddQuad(node, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}, {1, 0, 0});   // right
}

MeshSubset SubsetOf(const ModelNode& node, uint32_t material, uint32_t first, uint32_t end)
{
    // Starting from the opposite extremes lets the first index replace both. An empty range leaves
    // them untouched, hence the zeros chosen for it below.
    uint16_t lo = 0xFFFF, hi = 0;
    for (uint32_t i = first; i < end; ++i) {
        lo = std::min(lo, node.indices[i]);
        hi = std::max(hi, node.indices[i]);
    }
    MeshSubset s = {};
    s.materialIndex = material;
    s.firstIndex = first;
    s.triangleCount = (end - first) / 3;
    s.minVertex = end > first ? lo : 0;
    // Both ends count: indices 4, 5, 6, 4, 6, 7 give minVertex 4 and 7 - 4 + 1 = 4 vertices.
    s.vertexCount = end > first ? uint32_t(hi - lo + 1) : 0;
    return s;
}

MeshMaterial Material(D3DCOLOR diffuse, uint8_t cull, bool translucent)
{
    MeshMaterial m = {};
    // D3DCOLOR keeps alpha in the top byte, then red, green and blue: 0xFF804000 becomes a = 1, r
    // = 0.502, g = 0.251, b = 0.
    const float a = float(diffuse >> 24) / 255.f, r = float((diffuse >> 16) & 0xFF) / 255.f,
                g = float((diffuse >> 8) & 0xFF) / 255.f, b = float(diffuse & 0xFF) / 255.f;
    m.material.Diffuse = {r, g, b, a};
    m.material.Ambient = {r, g, b, a};
    m.material.Power = 8;
    m.cullMode = cull;
    m.alphaFlag = translucent;
    // Opaque materials get these factors too; they matter only once the drawing code enables
    // blending.
    m.sourceBlend = D3DBLEND_SRCALPHA;
    m.destBlend = D3DBLEND_INVSRCALPHA;
    return m;
}

void BoxFromVertices(ModelNode& node)
{
    const size_t count = node.vertices.size() / sizeof(Vertex);
    const auto* v = reinterpret_cast<const Vertex*>(node.vertices.data());
    // Seeding with the first vertex keeps the origin out of a box that lies away from it. The node
    // must hold at least one vertex.
    node.box = {D3DXVECTOR3(v[0].x, v[0].y, v[0].z), D3DXVECTOR3(v[0].x, v[0].y, v[0].z)};
    for (size_t i = 1; i < count; ++i) {
        const D3DXVECTOR3 p(v[i].x, v[i].y, v[i].z);
        node.box.Extend(p, p);
    }
}

std::string BytesOf(const Blob* blob)
{
    // The explicit size keeps zero bytes inside binary data; a null blob gives an empty string.
    return blob ? std::string(reinterpret_cast<const char*>(blob->data), blob->size) : std::string();
}

std::unique_ptr<Blob> BlobOf(const std::string& bytes)
{
    auto blob = std::make_unique<Blob>();
    blob->Assign(DWORD(bytes.size()), bytes.data());
    return blob;
}

void ModelFixture::SetUp()
{
    // The base goes first because entry_ copies device_ from it.
    EffectFixture::SetUp();
    entry_.device = device_;
    g_DeviceList.Add(&entry_);
    g_TextureCache.OnCreateDevice();
    g_MeshCache.indexPool = D3DPOOL_MANAGED;
}

void ModelFixture::TearDown()
{
    // Undoes SetUp in reverse: models, then textures, then the list that holds the address of
    // entry_.
    g_MeshCache.DeleteAll();
    g_TextureCache.OnDestroyDevice();
    g_DeviceList.RemoveAll();
    EffectFixture::TearDown();
}

std::string ModelFixture::ArchiveBytes(const std::vector<std::pair<std::string, std::string>>& entries,
                                       const std::string& name)
{
    PackWriter writer;
    for (const auto& [entry, bytes] : entries)
        writer.AddBlob(BlobOf(bytes).release(), entry.c_str(), 0);
    const std::string path = folder_ / (name + ".vmf");
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(writer.Write(path.c_str(), true, true), 1);
    return TempFolder::Read(path);
}

std::unique_ptr<MeshFrame> ModelFixture::Read(const std::string& entry)
{
    auto blob = BlobOf(entry);
    return std::unique_ptr<MeshFrame>(g_MeshCache.LoadFromBlob(nullptr, DataStream::kMemory, blob.get()));
}

}  // namespace tw::test
