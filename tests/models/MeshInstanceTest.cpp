// Placed copies of cached models: their own vertex buffers, world placement, the cache references
// they hold, picking and height probes, and the frame-tree copies of the skinned bodies.
#include "core/PackFile.h"
#include "models/ANAnimSetList.h"
#include "models/ANController.h"
#include "models/ANFrameNode.h"
#include "models/MeshCache.h"
#include "models/MeshInstance.h"
#include "models/PlanarTexCoords.h"
#include "tests/models/AnimationFixtures.h"
#include "tests/models/ModelFixture.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tw::test {
namespace {

// Checks placed model instances and copied frame trees against one small floor model, which is
// built in memory, packed as an archive and loaded through the global mesh cache. The instances
// take references on the cached model and convert its vertices into buffers of their own, and
// reading those buffers back as bytes shows who shares storage with whom. The cached model's count
// is one above the number of instances holding it, and the last instance to let go removes it from
// the cache. The frame-node tests copy the same model's tree and drive it with a controller.
class MeshInstanceTest : public ModelFixture {
protected:
    // A flat square floor of side 2 at height 2 (facing up), cached as name; a child frame "Lamp"
    // with a grandchild "Bulb".
    MeshFrame* Floor(const char* name)
    {
        ModelNode node;
        node.name = "Floor";
        // The corner order matters to later tests: vertex 0 is (-1, 2, 1) and vertex 2 is (1, 2,
        // -1), and the planar coordinates are checked at these two.
        AddQuad(node, {-1, 2, 1}, {1, 2, 1}, {1, 2, -1}, {-1, 2, -1}, {0, 1, 0});
        node.subsets = {SubsetOf(node, 0, 0, 6)};
        node.materials = {{Material(0xFFFFFFFF, D3DCULL_CCW, false), ""}};
        // Reads the vertices, so it has to follow AddQuad. The resulting box is flat, with y = 2
        // at both ends.
        BoxFromVertices(node);
        ModelNode lamp, bulb;
        lamp.name = "Lamp";
        D3DXMatrixTranslation(&lamp.matrix, 0, 3, 0);
        bulb.name = "Bulb";
        // Adding a child copies it, so the tree is built from the leaf upwards. If the lamp were
        // attached to the floor first, a bulb added afterwards would be missing from the model.
        lamp.children.push_back(bulb);
        node.children.push_back(lamp);
        std::unique_ptr<Blob> entry(WriteModelEntry(node));
        const std::string archive = ArchiveBytes({{"m8", BytesOf(entry.get())}}, name);
        auto blob = BlobOf(archive);
        // The extended name becomes both the cache key and the root frame's name, in place of the
        // node's own "Floor". That is why the tests look for "Floor.vmf".
        return g_MeshCache.LoadFromFile((std::string(name) + ".vmf").c_str(), PackFile::Memory, blob.get());
    }

    // Returns a copy of the whole first vertex buffer for byte comparison, or an empty string if
    // there is no buffer or it cannot be locked.
    static std::string Vertices(const MeshInstance& instance)
    {
        IDirect3DVertexBuffer9* buffer = instance.vertexBuffers.VertexBuffer(0);
        void* data = nullptr;
        if (!buffer || FAILED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY)))
            return "";
        D3DVERTEXBUFFER_DESC desc;
        buffer->GetDesc(&desc);
        // The bytes are copied out before the unlock, because the locked pointer is not valid
        // after it.
        std::string bytes(static_cast<const char*>(data), desc.Size);
        buffer->Unlock();
        return bytes;
    }
};

TEST_F(MeshInstanceTest, SetMeshConvertsTheVerticesIntoABufferOfItsOwn)
{
    MeshFrame* model = Floor("Floor");
    ASSERT_NE(model, nullptr);
    MeshInstance instance;
    instance.SetMesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2, model);
    EXPECT_STREQ(instance.name, "Floor.vmf");
    // Position 12 bytes, normal 12 and two texture coordinate pairs of 8 each make 40; the four
    // corners then need 160 bytes.
    EXPECT_EQ(instance.stride, 40u);
    // One reference from the load and one from the instance.
    EXPECT_EQ(model->refCount, 2);
    IDirect3DVertexBuffer9* buffer = instance.vertexBuffers.VertexBuffer(0);
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(buffer, model->vertexBuffers.VertexBuffer(0));
    D3DVERTEXBUFFER_DESC desc;
    buffer->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Size, 4u * 40);
    EXPECT_EQ(instance.TriangleCount(), 2u);

    MeshInstance plain;
    plain.SetMesh(0, model);
    EXPECT_EQ(plain.fvf, model->fvf) << "0 keeps the model's format";
    MeshInstance none;
    // A null model is accepted and leaves the instance without one.
    none.SetMesh(0, nullptr);
    EXPECT_EQ(none.model, nullptr);
}

// The inverse and the world corners are derived from the world matrix, so both must follow every
// change of it, including the return to identity through null.
TEST_F(MeshInstanceTest, SetWorldUpdatesTheInverseAndTheCorners)
{
    MeshInstance instance;
    instance.SetMesh(0, Floor("Floor"));
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 10, 0, 0);
    instance.SetWorld(&move);
    // Corner 0 is the minimum of the box and corner 7 the maximum: moved by 10, x = -1 becomes 9
    // and x = 1 becomes 11, while y stays 2 in both.
    EXPECT_TRUE(Near(instance.worldCorners.corners[0], D3DXVECTOR3(9, 2, -1)));
    EXPECT_TRUE(Near(instance.worldCorners.corners[7], D3DXVECTOR3(11, 2, 1)));
    EXPECT_FLOAT_EQ(instance.inverseWorld._41, -10);
    instance.SetWorld(nullptr);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(Near(instance.world, identity));
    EXPECT_TRUE(Near(instance.inverseWorld, identity));
    EXPECT_TRUE(Near(instance.worldCorners.corners[0], D3DXVECTOR3(-1, 2, -1)));
    MeshInstance empty;
    empty.SetWorld(&move);
    EXPECT_TRUE(Near(empty.worldCorners.corners[7], D3DXVECTOR3(0, 0, 0))) << "no model, no corners";
}

TEST_F(MeshInstanceTest, CopiesOwnTheirVerticesUnlessTheyShareThem)
{
    MeshInstance first;
    first.SetMesh(0, Floor("Floor"));
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 0, 1, 0);
    first.SetWorld(&move);
    MeshInstance own, shared;
    own.CopyFrom(&first, false);
    shared.CopyFrom(&first, true);
    // The load's reference plus one each for first, own and shared. Sharing the vertex buffer does
    // not save the reference on the model.
    EXPECT_EQ(first.model->refCount, 4);
    EXPECT_TRUE(Near(own.world, first.world));
    EXPECT_TRUE(Near(own.inverseWorld, first.inverseWorld));
    EXPECT_EQ(shared.vertexBuffers.VertexBuffer(0), first.vertexBuffers.VertexBuffer(0));
    ASSERT_NE(own.vertexBuffers.VertexBuffer(0), first.vertexBuffers.VertexBuffer(0));
    const std::string before = Vertices(own);
    ASSERT_EQ(before, Vertices(first));
    // Rewriting the first instance's vertices changes neither the independent copy nor the model.
    auto* vertices = static_cast<Vertex*>(first.vertexBuffers.LockVertexBuffer(0));
    ASSERT_NE(vertices, nullptr);
    vertices[0].x = 42;
    first.vertexBuffers.UnlockVertexBuffer(true);
    EXPECT_EQ(Vertices(own), before);
    // The shared copy reads the same buffer and so sees the change.
    EXPECT_NE(Vertices(shared), before);
    // A new instance converts from the model's own buffer, so equal bytes here prove that the
    // write to the first instance never reached the model.
    MeshInstance master;
    master.SetMesh(0, first.model);
    EXPECT_EQ(Vertices(master), before);
    own.CopyFrom(nullptr, false);
    EXPECT_EQ(Vertices(own), before) << "a null source changes nothing";
}

TEST_F(MeshInstanceTest, TheLastHolderTakesTheModelOutOfTheCache)
{
    MeshFrame* model = Floor("Floor");
    ASSERT_NE(model, nullptr);
    // Held by pointers so that each instance can be destroyed at a chosen moment between the
    // lookups.
    auto a = std::make_unique<MeshInstance>();
    auto b = std::make_unique<MeshInstance>();
    a->SetMesh(0, model);
    b->SetMesh(0, model);
    a.reset();
    EXPECT_EQ(g_MeshCache.Find("Floor.vmf"), model) << "one holder is left";
    b.reset();
    EXPECT_EQ(g_MeshCache.Find("Floor.vmf"), nullptr);

    // Showing another model gives the first one back.
    MeshFrame* first = Floor("One");
    MeshFrame* second = Floor("Two");
    MeshInstance instance;
    instance.SetMesh(0, first);
    // Setting the same model again must neither add a reference nor drop the last one on the way,
    // which would evict the model still being shown.
    instance.SetMesh(0, first);
    EXPECT_EQ(first->refCount, 2) << "the same model again holds one reference";
    // This instance was the one holder of "One", so switching evicts it, and the next check goes
    // by name.
    instance.SetMesh(0, second);
    EXPECT_EQ(g_MeshCache.Find("One.vmf"), nullptr);
    EXPECT_EQ(instance.model, second);
    EXPECT_STREQ(instance.name, "Two.vmf");
}

// One PickResult is passed through both calls and keeps the nearest hit so far. Pick returns true
// when it improves on that hit, so the order of the calls changes the return values but not the
// final result.
TEST_F(MeshInstanceTest, PicksThroughTwoInstancesOfOneModelHitTheNearer)
{
    MeshFrame* model = Floor("Floor");
    MeshInstance low, high;
    low.SetMesh(0, model);
    high.SetMesh(0, model);
    D3DXMATRIX up;
    D3DXMatrixTranslation(&up, 0, 5, 0);
    high.SetWorld(&up);
    // Starts at y = 20 above floors at 7 and 2, giving distances 13 and 18. The point (0.3, 0.2)
    // lies off both diagonals of the square, so the ray meets the inside of one triangle and not
    // the shared edge.
    const Ray down = {D3DXVECTOR3(0.3f, 20, 0.2f), D3DXVECTOR3(0, -1, 0)};
    for (bool highFirst : {true, false}) {
        SCOPED_TRACE(highFirst ? "the nearer first" : "the farther first");
        PickResult result;
        MeshInstance* order[2] = {&high, &low};
        if (!highFirst)
            std::swap(order[0], order[1]);
        const bool first = order[0]->Pick(down, false, &result);
        const bool second = order[1]->Pick(down, false, &result);
        EXPECT_TRUE(first);
        // With the high floor first, the low one at 18 cannot beat 13 and returns false. With the
        // low floor first, both calls return true.
        EXPECT_EQ(second, !highFirst) << "the farther instance claims nothing once the nearer hit is held";
        EXPECT_EQ(result.instance, &high);
        EXPECT_EQ(result.frame, model);
        EXPECT_NEAR(result.hit.point.y, 7, 1e-5f);
        EXPECT_NEAR(result.hit.distance, 13, 1e-5f);
    }
    const Ray beside = {D3DXVECTOR3(3, 20, 0), D3DXVECTOR3(0, -1, 0)};
    // A null result is allowed when just the yes or no is wanted.
    EXPECT_FALSE(low.Pick(beside, false, nullptr));
    EXPECT_TRUE(low.Pick(down, false, nullptr));
}

TEST_F(MeshInstanceTest, ProbeHeightFindsTheSurfaceBelowThePoint)
{
    MeshInstance floor;
    floor.SetMesh(0, Floor("Floor"));
    // On a hit the point's y is replaced by the surface height, and on a miss it stays as it was:
    // beside the floor the 9 survives. The lifted case gives 2 + 1000 = 1002 from a point far
    // below, so the start height has to follow the instance's world box.
    struct Case {
        const char* what;
        D3DXVECTOR3 point;
        float lift;
        bool hits;
        float y;
    } cases[] = {
        {"above the floor", {0.5f, 9, -0.5f}, 0, true, 2},
        {"below it: the probe starts above the box", {0.5f, -30, -0.5f}, 0, true, 2},
        {"beside it", {1.5f, 9, 0}, 0, false, 9},
        {"a lifted floor", {-0.9f, 0, 0.9f}, 1000, true, 1002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXMATRIX lift;
        D3DXMatrixTranslation(&lift, 0, c.lift, 0);
        floor.SetWorld(&lift);
        // Works on a copy, because the probe writes its answer into the point and the case is
        // still needed for comparison.
        D3DXVECTOR3 point = c.point;
        EXPECT_EQ(floor.ProbeHeight(&point, false), c.hits);
        EXPECT_FLOAT_EQ(point.y, c.y);
        EXPECT_FLOAT_EQ(point.x, c.point.x);
    }
}

TEST_F(MeshInstanceTest, PlanarCoordinatesFollowTheWorldPositions)
{
    MeshInstance floor;
    floor.SetMesh(0, Floor("Floor"));
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 1, 0, 0);
    // Has to come before TransformVertices, which uses the world placement current at the time of
    // the call.
    floor.SetWorld(&move);
    const float scale[2] = {0.5f, 0.5f};
    // With scale 0.5 the expected values are half the world coordinate plus 0.5. Vertex 0 at world
    // x = 0, z = 1 gets (0.5, 1), and vertex 2 at x = 2, z = -1 gets (1.5, 0).
    floor.TransformVertices(scale, 0, kPlanarXZ);
    const std::string bytes = Vertices(floor);
    // Points into the string's storage, so bytes must outlive it.
    const auto* v = reinterpret_cast<const Vertex*>(bytes.data());
    // Corner (-1, 2, 1) lies at world x = 0, z = 1.
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(v[0].v, 1.f);
    EXPECT_FLOAT_EQ(v[2].u, 1.5f);
    EXPECT_FLOAT_EQ(v[2].v, 0.f);
}

TEST_F(MeshInstanceTest, DrawUsesTheInstancesOwnVertices)
{
    MeshInstance floor;
    floor.SetMesh(0, Floor("Floor"));
    // Seen from straight above, orthographically: the floor covers the middle of the view.
    D3DXMATRIX view, projection;
    // The view looks along -y, so the usual y axis cannot serve as the up vector: it would be
    // parallel to the view and leave the camera without a sideways direction. The z axis is used
    // instead.
    const D3DXVECTOR3 eye(0, 10, 0), at(0, 0, 0), north(0, 0, 1);
    D3DXMatrixLookAtLH(&view, &eye, &at, &north);
    // A plain scaling leaves w at 1, so there is no perspective. The floor lies 8 below the eye
    // and gets depth 8 * 0.05 = 0.4, inside the visible 0 to 1, and its x range of -1 to 1 becomes
    // -0.5 to 0.5.
    D3DXMatrixScaling(&projection, 0.5f, 2.f / 3.f, 0.05f);
    device_->SetTransform(D3DTS_VIEW, &view);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    device_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    // Clears to black, draws and tests the centre pixel with its alpha masked off. Without the
    // clear, the first picture would still be there for the second check.
    auto drawn = [&] {
        EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0), D3D_OK);
        floor.Draw();
        ReadBack();
        return (Pixel(kWidth / 2, kHeight / 2) & 0xFFFFFF) != 0;
    };
    EXPECT_TRUE(drawn());
    // Its own vertices moved away: the model's are not what is drawn.
    auto* vertices = static_cast<Vertex*>(floor.vertexBuffers.LockVertexBuffer(0));
    ASSERT_NE(vertices, nullptr);
    for (int i = 0; i < 4; ++i)
        vertices[i].x += 5;
    // Shifted by 5, the floor spans x from 4 to 6, which the projection maps to 2 to 3, wholly
    // outside the view.
    floor.vertexBuffers.UnlockVertexBuffer(true);
    EXPECT_FALSE(drawn());
}

// The copy takes each frame's local matrix as its starting pose, and the name search goes down the
// tree without regard to case, so "BULB" finds the grandchild "Bulb".
TEST_F(MeshInstanceTest, FrameNodesMirrorTheTreeAndAreFoundByName)
{
    MeshFrame* model = Floor("Floor");
    ANFrameNode tree;
    tree.CopyTree(model);
    EXPECT_EQ(tree.source, model);
    ASSERT_NE(tree.firstChild, nullptr);
    EXPECT_TRUE(Near(tree.firstChild->matrix, model->firstChild->localMatrix));
    EXPECT_EQ(tree.FindByName("BULB"), tree.firstChild->firstChild.get());
    EXPECT_EQ(tree.FindByName("Floor.vmf"), &tree) << "the root's node answers to the root's own name";
    // The name under which the root is animated is no alias for the search.
    EXPECT_EQ(tree.FindByName("Scene_Root"), nullptr);
    EXPECT_EQ(tree.FindByName(nullptr), nullptr);
    tree.Release();
    EXPECT_EQ(tree.firstChild, nullptr);
}

TEST_F(MeshInstanceTest, TheRootsNodeIsAnimatedAsSceneRootAndStillNodesKeepTheirPose)
{
    MeshFrame* model = Floor("Floor");
    ANFrameNode tree;
    tree.CopyTree(model);
    ANAnimSetList sets;
    // Two tracks compete for the root: "Scene_Root" rises from y = 0 to 4 in one second, and
    // "Floor.vmf" stays at (9, 9, 9). The position afterwards tells which name was registered.
    sets.Add(MakeSet({"M1", D3DXPLAY_LOOP, 1, 1, 0,
                      {{"Scene_Root", {{0, {0, 0, 0}}, {1, {0, 4, 0}}}}, {"Floor.vmf", {{0, {9, 9, 9}}, {1, {9, 9, 9}}}}}}));
    std::unique_ptr<ANController> controller(sets.CreateController(0, 0, 0));
    ASSERT_NE(controller, nullptr);
    // Connects the nodes' matrices to the controller and must come before the first advance, or
    // the controller would have nowhere to write the poses.
    tree.RegisterOutputs(controller.get());
    EXPECT_STREQ(model->name, "Floor.vmf") << "the root keeps its own name";
    // Half of the one-second track, so y is halfway from 0 to 4.
    controller->Advance(0.5f);
    EXPECT_TRUE(Near(D3DXVECTOR3(tree.matrix._41, tree.matrix._42, tree.matrix._43), D3DXVECTOR3(0, 2, 0)))
        << "driven under \"Scene_Root\", not under its own name";
    // The owner combines the nodes with their parents after each advance; a node no set animates
    // starts the next advance from its frame's pose again.
    ANFrameNode* bulb = tree.FindByName("Bulb");
    ASSERT_NE(bulb, nullptr);
    // Stands in for the owner's combining step by leaving a matrix in the node that is not its
    // local pose.
    D3DXMatrixTranslation(&bulb->matrix, 5, 5, 5);
    controller->Advance(0.1f);
    EXPECT_TRUE(Near(bulb->matrix, model->firstChild->firstChild->localMatrix));
    // Called while both still exist: the controller was declared after the tree and is therefore
    // destroyed before it.
    tree.RegisterOutputs(nullptr);
}

}  // namespace
}  // namespace tw::test
