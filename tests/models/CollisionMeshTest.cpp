// Collision meshes: the box tree over random meshes and its walk, the split rules, model buffers as
// input, mesh against mesh, and the default tank's rocks as collision objects with creature-sized boxes
// along their faces.
#include "models/CollisionObject.h"
#include "models/CollisionQuery.h"
#include "content/tanks/TankLibrary.h"
#include "tests/models/BoxTriangleSeparation.h"
#include "tests/platform/d3d9/DeviceFixture.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

// The vertex layout of the tank models: position, normal, one texture coordinate pair.
struct ModelVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float u, v;
};
// Two vectors of 12 bytes and two floats leave no padding. The tests pass this size as the stride,
// and the negative stride case below spells it out as -32.
static_assert(sizeof(ModelVertex) == 32);

// Input for a mesh as plain arrays. Triangle adds three new vertices each time, so its triangles
// share none, while the cube test below calls Add and writes indices itself to share corners.
// Indices are 16 bits wide, which limits one mesh to 65536 vertices.
struct MeshData {
    std::vector<ModelVertex> vertices;
    std::vector<uint16_t> indices;

    uint16_t Add(const D3DXVECTOR3& p)
    {
        vertices.push_back({p, {0, 1, 0}, 0, 0});
        return uint16_t(vertices.size() - 1);
    }
    void Triangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
    {
        for (const D3DXVECTOR3* p : {&a, &b, &c})
            indices.push_back(Add(*p));
    }
    size_t Bytes() const { return vertices.size() * sizeof(ModelVertex); }
};

// Triangles of 0.1 to 1 unit anywhere in a tank's water.
MeshData RandomMesh(int triangles, std::mt19937& random)
{
    // size is a half extent: corners lie up to s from the centre on each axis, so a triangle's box
    // is at most 2 x 0.5 = 1 unit wide.
    std::uniform_real_distribution<float> unit(-1.f, 1.f), size(0.05f, 0.5f);
    MeshData mesh;
    for (int t = 0; t < triangles; ++t) {
        const D3DXVECTOR3 centre(5 * unit(random), 3 * unit(random), 2 * unit(random));
        const float s = size(random);
        auto corner = [&] { return centre + D3DXVECTOR3(unit(random), unit(random), unit(random)) * s; };
        const D3DXVECTOR3 a = corner(), b = corner(), c = corner();
        mesh.Triangle(a, b, c);
    }
    return mesh;
}

// The caller owns the returned mesh. The vertices are measured in bytes, the indices by their
// count.
CollisionMesh* Build(const MeshData& data)
{
    return new CollisionMesh(data.vertices.data(), data.Bytes(), sizeof(ModelVertex), data.indices.data(),
                             data.indices.size());
}

D3DXVECTOR3 Lo(const CollisionBounds& b) { return b.centre - b.half; }
D3DXVECTOR3 Hi(const CollisionBounds& b) { return b.centre + b.half; }

::testing::AssertionResult SameBox(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, const CollisionBounds& box)
{
    // Comparing corners rather than centre and half extent lets the expected box be given as plain
    // minima and maxima. The tolerance takes up the rounding of the conversion.
    const D3DXVECTOR3 dlo = Lo(box) - lo, dhi = Hi(box) - hi;
    for (float d : {dlo.x, dlo.y, dlo.z, dhi.x, dhi.y, dhi.z})
        if (std::fabs(d) > 1e-5f)
            return ::testing::AssertionFailure() << "the box is off by " << d;
    return ::testing::AssertionSuccess();
}

// Every inner node's box is the union of its children's, every leaf's the box of its triangle, and
// the walk from the root meets each leaf once and triangles - 1 inner nodes.
void ExpectTreeInvariants(const CollisionMesh& mesh)
{
    const int n = mesh.TriangleCount();
    // A binary tree with n leaves has n - 1 inner nodes: 499 for 500 triangles, none for a single
    // one, whose leaf is then the root itself.
    ASSERT_EQ(mesh.nodes.size(), size_t(n > 1 ? n - 1 : 0));
    std::set<const AabbTreeElement*> leaves;
    int inner = 0;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const AabbTreeElement*)> walk = [&](const AabbTreeElement* e) {
        // The inner flag decides which type the element is cast to, so a wrong flag would make the
        // casts below read the wrong object.
        if (e->inner) {
            ++inner;
            const auto* node = static_cast<const AabbTreeNode*>(e);
            const D3DXVECTOR3 l1 = Lo(node->first->box), l2 = Lo(node->second->box);
            const D3DXVECTOR3 h1 = Hi(node->first->box), h2 = Hi(node->second->box);
            // The box must equal the union and not merely contain it: a box too large would still
            // give right answers, but make the walk visit more than it needs.
            EXPECT_TRUE(SameBox({std::fmin(l1.x, l2.x), std::fmin(l1.y, l2.y), std::fmin(l1.z, l2.z)},
                                {std::fmax(h1.x, h2.x), std::fmax(h1.y, h2.y), std::fmax(h1.z, h2.z)}, node->box));
            walk(node->first);
            walk(node->second);
            return;
        }
        EXPECT_TRUE(leaves.insert(e).second) << "a leaf reached twice";
        const CollisionTriangle& t = static_cast<const AabbTreeLeaf*>(e)->triangle;
        D3DXVECTOR3 lo = t.Vertex(0), hi = t.Vertex(0);
        for (int i = 1; i < 3; ++i) {
            const D3DXVECTOR3& v = t.Vertex(i);
            lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
            hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
        }
        EXPECT_TRUE(SameBox(lo, hi, e->box));
    };
    if (n == 0) {
        EXPECT_EQ(mesh.Root(), nullptr);
        return;
    }
    walk(mesh.Root());
    EXPECT_EQ(inner, n - 1);
    // Since no leaf was met twice, n distinct leaves mean that each triangle can be reached from
    // the root.
    EXPECT_EQ(int(leaves.size()), n);
}

TEST(CollisionMesh, BoxTreeInvariantsHoldOverRandomMeshesAndAfterRefit)
{
    std::mt19937 random(7);
    std::normal_distribution<float> nudge(0.f, 0.2f);
    // The small counts cover a lone leaf, a single inner node and the first uneven and even
    // splits, and 500 gives a deep tree.
    for (int triangles : {1, 2, 3, 4, 500}) {
        SCOPED_TRACE(triangles);
        const MeshData data = RandomMesh(triangles, random);
        std::unique_ptr<CollisionMesh> mesh(Build(data));
        ASSERT_EQ(mesh->TriangleCount(), triangles);
        ExpectTreeInvariants(*mesh);
        // The nudges are about as large as the triangles, so boxes left over from the build would
        // fail the check. The invariants say nothing about where the tree splits, so a refit may
        // keep its old shape.
        for (D3DXVECTOR3& p : mesh->positions)
            p += D3DXVECTOR3(nudge(random), nudge(random), nudge(random));
        mesh->Refit();
        ExpectTreeInvariants(*mesh);
    }
}

TEST(CollisionMesh, TreeWalkTestsOnlyTrianglesWhoseBoxesTheQueryBoxOverlaps)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    const MeshData data = RandomMesh(500, random);
    const std::unique_ptr<CollisionMesh> mesh(Build(data));
    // The mesh is turned and shifted too, so an error in the relative transform between the two
    // shapes shows up.
    const D3DXMATRIX meshWorld = PoseMatrix({0.2f, 0.5f, 0}, {0.5f, -0.5f, 1});
    const CollisionBox fish(D3DXVECTOR3(0.12f, 0.2f, 0.5f));
    int contacts = 0, tested = 0;
    for (int i = 0; i < 300; ++i) {
        const D3DXMATRIX fishWorld = PoseMatrix({kPi * unit(random), kPi * unit(random), 0},
                                          {5 * unit(random), 3 * unit(random), 2 * unit(random)});
        // A fresh separating vector for each pose keeps one pose's outcome from influencing the
        // next.
        D3DXVECTOR3 v(0, 0, 0);
        CollisionQuery query(kQueryTouchingShapes, &meshWorld, &fishWorld, &v);
        const bool contact = mesh->Intersect(fish, query);

        // Brute force over every triangle.
        CollisionBounds box;
        // The fish's box is taken through the query's relative transform, which puts it in the
        // mesh's space, where the leaf boxes can be compared with it directly.
        fish.GetBounds(box, &query.Relative());
        int overlapping = 0;
        bool touching = false;
        for (const AabbTreeLeaf& leaf : mesh->leaves) {
            overlapping += leaf.box.Overlaps(box);
            D3DXVECTOR3 w(0, 0, 0);
            // Each triangle gets its own query and vector, so the reference leaves the walk's
            // counter and contact alone.
            CollisionQuery single(kQueryTouchingShapes, &meshWorld, &fishWorld, &w);
            // Once a triangle touches, the rest are no longer intersected, but the loop runs on to
            // finish counting the overlapping boxes.
            touching = touching || leaf.triangle.Intersect(fish, single);
        }
        ASSERT_EQ(contact, touching) << "pose " << i;
        if (contact) {
            ++contacts;
            EXPECT_EQ(query.touchingB, &fish);
            // A walk that finds contact may stop early, so the count of overlapping boxes is just
            // an upper limit here. Without contact it has to be met exactly.
            EXPECT_LE(query.triangleTests, overlapping) << "pose " << i;
        } else {
            EXPECT_EQ(query.triangleTests, overlapping) << "every triangle the box may touch, and no other";
        }
        tested += query.triangleTests;
    }
    // Guards against poses that all miss, which would leave the contact branch unchecked.
    EXPECT_GT(contacts, 10);
    // The limit is 3000 tests, an average of 10 of the 500 triangles for each pose.
    EXPECT_LT(tested, 300 * 500 / 50) << "the walk skips nearly every triangle";
}

TEST(CollisionMesh, SplitsAtTheLongestAxisWithAMiddleFallback)
{
    {
        MeshData one;
        one.Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        const std::unique_ptr<CollisionMesh> mesh(Build(one));
        EXPECT_TRUE(mesh->nodes.empty()) << "one triangle has no inner node";
        EXPECT_EQ(mesh->Root(), &mesh->leaves[0]);
    }
    {
        // A long triangle whose box centre is the whole box's, and three small ones beyond it: no
        // centre lies below the split, so the list is halved.
        MeshData four;
        // The whole box runs from 0 to 10 on x, so the split lies at 5. This triangle's centre is
        // at 5 as well, and the others are at 7.25, 8.25 and 9.25.
        four.Triangle({0, 0, 0}, {10, 0.1f, 0}, {0, 0.2f, 0});
        for (float x : {7.f, 8.f, 9.f})
            four.Triangle({x, 0, 0}, {x + 0.5f, 0, 0}, {x, 0.5f, 0});
        const std::unique_ptr<CollisionMesh> mesh(Build(four));
        const auto* root = static_cast<const AabbTreeNode*>(mesh->Root());
        // A side holding one triangle would be a leaf, so two inner children can only mean two and
        // two.
        ASSERT_TRUE(root->inner && root->first->inner && root->second->inner) << "split 2 and 2";
    }
    {
        // Equal extents on x and y: split on x, which puts the left triangle first; a split on y
        // would find both centres on the split and halve the reordered list.
        MeshData square;
        // On x the box centres are -0.75 and 0.75, either side of 0. On y both are 0, so that axis
        // cannot tell them apart.
        square.Triangle({-1, -1, 0}, {-1, 1, 0}, {-0.5f, 0, 0});
        square.Triangle({0.5f, -1, 0}, {1, 1, 0}, {1, -1, 0});
        const std::unique_ptr<CollisionMesh> mesh(Build(square));
        const auto* root = static_cast<const AabbTreeNode*>(mesh->Root());
        EXPECT_EQ(root->first, &mesh->leaves[0]);
        EXPECT_EQ(root->second, &mesh->leaves[1]);
    }
    {
        // A box only touching the triangle's box face to face still reaches the triangle test.
        MeshData flat;
        flat.Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        const std::unique_ptr<CollisionMesh> mesh(Build(flat));
        const CollisionBox box(D3DXVECTOR3(0.5f, 0.5f, 0.5f));
        D3DXMATRIX beside;
        // The box now spans 1 to 2 on x and the triangle's box 0 to 1, so they share just the
        // plane x = 1.
        D3DXMatrixTranslation(&beside, 1.5f, 0.5f, 0);
        D3DXVECTOR3 v(0, 0, 0);
        CollisionQuery query(kQueryTouchingShapes, nullptr, &beside, &v);
        // The answer is ignored on purpose: at exact touch it may hang on rounding, while the
        // number of triangle tests does not.
        mesh->Intersect(box, query);
        EXPECT_EQ(query.triangleTests, 1);
    }
}

TEST(CollisionMesh, ModelDataIsInputAndBadDataLeavesTheMeshEmptyOrShorter)
{
    MeshData data;
    // The three triangles differ in z alone, so a surviving one can be recognised by its z.
    data.Triangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    data.Triangle({0, 0, 1}, {0, 1, 1}, {1, 0, 1});
    data.Triangle({0, 0, 2}, {0, 1, 2}, {1, 0, 2});
    const ModelVertex* v = data.vertices.data();
    const size_t bytes = data.Bytes();
    std::vector<uint16_t> pastTheEnd = data.indices;
    pastTheEnd[4] = 9;  // the middle triangle names vertex 9 of 0..8
    std::vector<uint16_t> ragged = data.indices;
    // Eight indices make two whole triangles with two indices left over.
    ragged.resize(8);
    struct Case {
        const char* name;
        size_t vertexBytes;
        int stride;
        // A pointer, so that the loop can tell by address which index list a case uses.
        const std::vector<uint16_t>* indices;
        int triangles;
    };
    const std::vector<uint16_t> none;
    const Case cases[] = {
        {"whole", bytes, int(sizeof(ModelVertex)), &data.indices, 3},
        {"an index past the vertices", bytes, int(sizeof(ModelVertex)), &pastTheEnd, 2},
        {"a last triangle cut short", bytes, int(sizeof(ModelVertex)), &ragged, 2},
        {"a stride of 0", bytes, 0, &data.indices, 0},
        {"a stride shorter than a position", bytes, 8, &data.indices, 0},
        {"a negative stride", bytes, -32, &data.indices, 0},
        {"no indices", bytes, int(sizeof(ModelVertex)), &none, 0},
        {"no vertices", 0, int(sizeof(ModelVertex)), &data.indices, 0},
    };
    // Reaches from -5 to 5 on each axis and so encloses all three triangles; it must collide as
    // long as one of them is left.
    const CollisionBox box(D3DXVECTOR3(5, 5, 5));
    for (const Case& c : cases) {
        // The vertex pointer is valid in every case, so in the one without vertices the byte count
        // alone says there is nothing to read.
        const CollisionMesh mesh(v, c.vertexBytes, c.stride, c.indices->data(), c.indices->size());
        EXPECT_EQ(mesh.TriangleCount(), c.triangles) << c.name;
        ExpectTreeInvariants(mesh);
        D3DXVECTOR3 separating(0, 0, 0);
        const CollisionInstance a(&mesh, nullptr), b(&box, nullptr);
        EXPECT_EQ(b.Collide(a, nullptr, &separating), c.triangles > 0) << c.name << ": a box around it all";
        // Two cases end with two triangles. The bad index drops the middle one, which moves the
        // triangle at z = 2 up to leaf 1; the cut-short list keeps the one at z = 1 there.
        if (c.triangles == 2 && c.indices == &pastTheEnd) {
            EXPECT_EQ(mesh.leaves[1].triangle.Vertex(0), D3DXVECTOR3(0, 0, 2)) << "the third triangle is kept";
        }
        if (c.triangles == 0) {
            CollisionBounds bounds;
            mesh.GetBounds(bounds, nullptr);
            // The empty mesh's box must fail against even this huge one, so that a box test alone
            // rules the mesh out.
            EXPECT_FALSE(bounds.Overlaps(CollisionBounds{{0, 0, 0}, {1e30f, 1e30f, 1e30f}})) << "the empty box";
        }
    }
}

// Two closed cubes of side 1 as meshes: surfaces against surfaces.
TEST(CollisionMesh, MeshAgainstMeshMeetsWhereTheSurfacesCross)
{
    MeshData cube;
    const uint16_t faces[6][4] = {{2, 6, 4, 0}, {7, 3, 1, 5}, {6, 7, 5, 4}, {3, 2, 0, 1}, {3, 7, 6, 2}, {0, 4, 5, 1}};
    // The bits of i choose the signs: 4 for x, 2 for y, 1 for z. Vertex 6 is (0.5, 0.5, -0.5).
    for (int i = 0; i < 8; ++i)
        cube.Add({i & 4 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 1 ? 0.5f : -0.5f});
    // Each quad is cut along the diagonal from its first to its third corner: 2, 6, 4, 0 becomes
    // 2, 6, 4 and 2, 4, 0. Six faces give 12 triangles.
    for (const auto& f : faces)
        for (int k : {0, 1, 2, 0, 2, 3})
            cube.indices.push_back(f[k]);
    const std::unique_ptr<CollisionMesh> a(Build(cube)), b(Build(cube));
    ASSERT_EQ(a->TriangleCount(), 12);
    struct Case {
        const char* name;
        D3DXVECTOR3 angles, offset;
        bool contact;
    };
    // A cube turned by 45 degrees reaches 0.707 towards the other, whose face stands at 0.5. They
    // part at an offset of about 1.207, which lies between the last two cases.
    const Case cases[] = {
        {"apart", {0, 0, 0}, {1.2f, 0, 0}, false},
        {"overlapping", {0, 0, 0}, {0.9f, 0.2f, 0.1f}, true},
        {"turned, an edge through a face", {0, kPi / 4, 0}, {1.15f, 0, 0}, true},
        {"turned, short of the face", {0, kPi / 4, 0}, {1.25f, 0, 0}, false},
    };
    const D3DXMATRIX first = PoseMatrix({0.3f, 0, 0.1f}, {1, 2, 3});
    for (const Case& c : cases) {
        // With row vectors the left matrix applies first, so the case's pose is relative to the
        // first cube and the shared placement moves both together without changing the answer.
        const D3DXMATRIX second = PoseMatrix(c.angles, c.offset) * first;
        const CollisionInstance ia(a.get(), &first), ib(b.get(), &second);
        D3DXVECTOR3 v(0, 0, 0);
        EXPECT_EQ(ia.Collide(ib, nullptr, &v), c.contact) << c.name;
    }
}

// Puts MeshData into real Direct3D buffers. Both helpers return a buffer holding one reference,
// which the caller has to release.
class CollisionBufferTest : public tw::test::DeviceFixture {
protected:
    IDirect3DVertexBuffer9* VertexBuffer(const MeshData& data)
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        // The vertex format is given as 0, so the buffer does not describe its layout and the
        // stride has to be handed over separately.
        EXPECT_EQ(device_->CreateVertexBuffer(UINT(data.Bytes()), 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
        void* bytes = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
        std::memcpy(bytes, data.vertices.data(), data.Bytes());
        buffer->Unlock();
        return buffer;
    }

    IDirect3DIndexBuffer9* IndexBuffer(const MeshData& data, D3DFORMAT format)
    {
        const UINT size = format == D3DFMT_INDEX16 ? 2 : 4;
        IDirect3DIndexBuffer9* buffer = nullptr;
        EXPECT_EQ(device_->CreateIndexBuffer(UINT(data.indices.size()) * size, 0, format, D3DPOOL_MANAGED, &buffer,
                                             nullptr),
                  D3D_OK);
        BYTE* bytes = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, reinterpret_cast<void**>(&bytes), 0), D3D_OK);
        for (size_t i = 0; i < data.indices.size(); ++i) {
            const uint32_t index = data.indices[i];
            // Copies the low 2 or 4 bytes of the widened index. This relies on little-endian
            // order, in which the low half comes first.
            std::memcpy(bytes + i * size, &index, size);
        }
        buffer->Unlock();
        return buffer;
    }
};

TEST_F(CollisionBufferTest, ObstaclesCopyTheBuffersAndTheMatrix)
{
    std::mt19937 random(3);
    const MeshData data = RandomMesh(40, random);
    IDirect3DVertexBuffer9* vertices = VertexBuffer(data);
    IDirect3DIndexBuffer9* indices16 = IndexBuffer(data, D3DFMT_INDEX16);
    IDirect3DIndexBuffer9* indices32 = IndexBuffer(data, D3DFMT_INDEX32);
    D3DXMATRIX world = PoseMatrix({0, 1, 0}, {1, 2, 3});
    // Kept for comparison, because world itself is changed further down.
    const D3DXMATRIX placed = world;

    const CollisionObject obstacle(vertices, indices16, sizeof(ModelVertex), world);
    EXPECT_EQ(obstacle.mesh.TriangleCount(), 40);
    ExpectTreeInvariants(obstacle.mesh);
    EXPECT_EQ(obstacle.instance.shape, &obstacle.mesh);
    // The instance must point at the obstacle's own copy of the matrix; pointing at the caller's
    // would let the change to world below move the obstacle.
    EXPECT_EQ(obstacle.instance.transform, &obstacle.world);
    for (size_t i = 0; i < data.vertices.size(); ++i)
        EXPECT_EQ(obstacle.mesh.positions[i], data.vertices[i].position);

    // Later changes to the buffers and the matrix do not reach the obstacle.
    world._41 = 100;
    void* bytes = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &bytes, 0), D3D_OK);
    // Zeroes every corner, so a mesh still reading from the buffer would fail the position check
    // below.
    std::memset(bytes, 0, data.Bytes());
    vertices->Unlock();
    EXPECT_EQ(obstacle.world, placed);
    EXPECT_EQ(obstacle.mesh.positions[5], data.vertices[5].position);

    EXPECT_EQ(CollisionObject(vertices, indices32, sizeof(ModelVertex), world).mesh.TriangleCount(), 0)
        << "only 16-bit indices are read";
    EXPECT_EQ(CollisionObject(vertices, indices16, 0, world).mesh.TriangleCount(), 0);
    EXPECT_EQ(CollisionObject(nullptr, indices16, sizeof(ModelVertex), world).mesh.TriangleCount(), 0);
    // The obstacle is destroyed after these releases, at the end of the scope, so it must not
    // depend on the test's references.
    vertices->Release();
    indices16->Release();
    indices32->Release();
}

// The obstacle hulls of the default tank, as its maker builds them: their vertices, indices and placement.
struct Hull {
    std::string name;
    MeshData data;
    D3DXMATRIX world;
};

// Returns copies, so the hulls outlive the tank design, which is destroyed on return.
std::vector<Hull> DefaultTankHulls()
{
    const std::unique_ptr<TankDesign> tank = MakeLagoonTank();
    std::vector<Hull> hulls;
    for (const DesignObject& object : tank->Objects()) {
        if (object.type != DesignObject::kObstacleType)
            continue;
        std::vector<BuiltVertex> vertices;
        std::vector<BuiltSubset> subsets;
        Hull hull{object.name, {}, object.world};
        // Finish writes the indices straight into the hull, but its vertices have the builder's
        // own type and are converted below. The subsets are required as an output and not used.
        EXPECT_TRUE(tank->Models()[object.model].mesh.Finish(vertices, hull.data.indices, subsets));
        for (const BuiltVertex& v : vertices)
            hull.data.vertices.push_back({v.position, v.normal, v.u, v.v});
        hulls.push_back(std::move(hull));
    }
    return hulls;
}

// For every face of the obstacle, a slender fish (its flank, x, against the face, gliding along it, z)
// placed 1 mm off the face is clear exactly where the exact test finds it room among the rock's
// lumps; placed 0.2 mm in, it touches and is pushed out along the normal of the first face found that
// it cuts. Its flank always cuts this face's neighbours too (the other half of its quad at least), so
// that normal is close to this face's, not equal: out of the rock, and within some 35 degrees on average.
void ExpectFacesClearAndTouched(const CollisionObject& obstacle)
{
    const CollisionBox fish(D3DXVECTOR3(0.05f, 0.11f, 0.4f));
    // A unit is 10 cm here, so 0.01 is 1 mm. kTouch allows for rounding when deciding whether a
    // face counts as cut.
    constexpr float kGap = 0.01f, kTouch = 1e-4f;
    const size_t count = obstacle.mesh.leaves.size();
    std::vector<std::array<D3DXVECTOR3, 3>> corners(count);
    std::vector<D3DXVECTOR3> normals(count);
    for (size_t f = 0; f < count; ++f) {
        for (int i = 0; i < 3; ++i)
            D3DXVec3TransformCoord(&corners[f][i], &obstacle.mesh.leaves[f].triangle.Vertex(i), &obstacle.world);
        const D3DXVECTOR3 ab = corners[f][1] - corners[f][0], ac = corners[f][2] - corners[f][0];
        // The cross product is written into the normal and then normalised in place. Its sign
        // follows the winding, which is checked against the rock's centre below.
        D3DXVec3Normalize(&normals[f], D3DXVec3Cross(&normals[f], &ab, &ac));
    }
    // The exact separation of the fish placed by world from every face.
    auto separations = [&](const D3DXMATRIX& world) {
        D3DXMATRIX toFish;
        // BoxTriangleSeparation expects the box centred and aligned with the axes, so the faces
        // are brought into the fish's space. The placement is rigid, so distances stay the same.
        D3DXMatrixInverse(&toFish, nullptr, &world);
        std::vector<float> out(count);
        for (size_t f = 0; f < count; ++f) {
            D3DXVECTOR3 local[3];
            for (int i = 0; i < 3; ++i)
                D3DXVec3TransformCoord(&local[i], &corners[f][i], &toFish);
            out[f] = tw::test::BoxTriangleSeparation(fish.half, local);
        }
        return out;
    };

    const D3DXVECTOR3 rockCentre(obstacle.world._41, obstacle.world._42, obstacle.world._43);
    int clear = 0;
    float meanDot = 0;
    for (size_t f = 0; f < count; ++f) {
        SCOPED_TRACE(f);
        const D3DXVECTOR3& normal = normals[f];
        const D3DXVECTOR3 centre = (corners[f][0] + corners[f][1] + corners[f][2]) / 3, outwards = centre - rockCentre;
        ASSERT_GT(D3DXVec3Dot(&normal, &outwards), 0) << "faces wound clockwise seen from outside";
        D3DXVECTOR3 along, up(0, 1, 0), side(1, 0, 0), third;
        // For a nearly vertical normal the cross product with up would almost vanish, so the x
        // axis takes its place.
        D3DXVec3Normalize(&along, D3DXVec3Cross(&along, &normal, std::fabs(normal.y) < 0.9f ? &up : &side));
        D3DXVec3Cross(&third, &along, &normal);
        auto place = [&](float offset) {
            // The centre stands half the fish's thickness plus the offset from the face: 0.06 for
            // the clear pose and 0.048 for the touching one.
            const D3DXVECTOR3 p = centre + (fish.half.x + offset) * normal;
            return D3DXMATRIX(normal.x, normal.y, normal.z, 0, third.x, third.y, third.z, 0, along.x, along.y,
                              along.z, 0, p.x, p.y, p.z, 1);
        };

        const D3DXMATRIX off = place(kGap);
        const std::vector<float> offSeparations = separations(off);
        // The nearest face decides: room is negative as soon as one face anywhere on the rock cuts
        // the fish.
        const float room = *std::min_element(offSeparations.begin(), offSeparations.end());
        D3DXVECTOR3 v(0, 0, 0), push(0, 0, 0);
        // Within 0.0025 of touching, rounding could tip the two methods to different answers, so
        // those poses are not compared.
        if (std::fabs(room) > kGap / 4) {
            const CollisionInstance beside(&fish, &off);
            EXPECT_EQ(beside.Collide(obstacle.instance, &push, &v), room < 0) << "room " << room;
        }
        // Adds 1 for a face with clear room. The borderline poses skipped above are not counted as
        // clear.
        clear += room > kGap / 4;

        const D3DXMATRIX in = place(-kGap / 5);
        const std::vector<float> inSeparations = separations(in);
        const CollisionInstance body(&fish, &in);
        v = D3DXVECTOR3(0, 0, 0);
        // Asserted rather than expected, because push is read below and would otherwise be left
        // from the pose before.
        ASSERT_TRUE(body.Collide(obstacle.instance, &push, &v));
        bool fromACutFace = false;
        for (size_t g = 0; g < count; ++g)
            fromACutFace = fromACutFace || (inSeparations[g] <= kTouch && Near(push, normals[g], 1e-4f));
        EXPECT_TRUE(fromACutFace) << "the push is the normal of a face the fish cuts";
        // The push has just been matched to a unit normal, so this is the cosine of the angle
        // between it and the face's normal.
        const float dot = D3DXVec3Dot(&push, &normal);
        EXPECT_GT(dot, 0.f) << "out of the rock";
        meanDot += dot / float(count);
    }
    EXPECT_GT(clear, int(count) * 2 / 3) << "most faces leave a fish room beside them";
    // 0.8 is the cosine of about 37 degrees.
    EXPECT_GT(meanDot, 0.8f);
}

TEST_F(CollisionBufferTest, CreatureBoxesAlongTheFacesOfTheDefaultTanksRocks)
{
    const std::vector<Hull> hulls = DefaultTankHulls();
    ASSERT_GE(hulls.size(), 2u) << "the default tank has rocks";
    for (const Hull& hull : hulls) {
        SCOPED_TRACE(hull.name);
        IDirect3DVertexBuffer9* vertices = VertexBuffer(hull.data);
        IDirect3DIndexBuffer9* indices = IndexBuffer(hull.data, D3DFMT_INDEX16);
        const CollisionObject obstacle(vertices, indices, sizeof(ModelVertex), hull.world);
        // Released before the checks begin, since the obstacle works from its own copies.
        vertices->Release();
        indices->Release();
        // No triangle may have been dropped for a bad index, or the checks would silently skip
        // faces of the rock.
        ASSERT_EQ(obstacle.mesh.TriangleCount(), int(hull.data.indices.size() / 3));
        ExpectFacesClearAndTouched(obstacle);
    }
}

}  // namespace
