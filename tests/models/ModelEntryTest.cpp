// "m8" model entries: written by the model writer and read back by the mesh cache field for field;
// entries cut off or corrupted in any block load as nothing; models in nested archives are cached
// and shared by name.
#include "core/DataStream.h"
#include "core/PackFile.h"
#include "models/ANAnimSet.h"
#include "models/ANAnimSetList.h"
#include "models/ANController.h"
#include "models/ANKeyTrack.h"
#include "models/ANTiming.h"
#include "models/MeshCache.h"
#include "models/ModelFlags.h"
#include "models/PointSetList.h"
#include "render/DeviceTexture.h"
#include "models/SkinData.h"
#include "render/TextureCache.h"
#include "tests/models/AnimationFixtures.h"
#include "tests/models/ModelFixture.h"
#include "tests/support/MathAsserts.h"

#include "ImageWriters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace tw::test {
namespace {

// Point sets of a node of `vertices` vertices: "Mo" (two points of two and one vertices, two
// frames) and "pel" (one point, one frame).
std::unique_ptr<PointSetList> SamplePointSets()
{
    // Vertex indices are one flat run that verticesPerPoint cuts up: 5 and 7 belong to the first
    // point, 4 to the second, so the counts 2 + 1 must equal the three indices.
    // CorruptedBlocksLoadAsNothing searches the written entry for these very values, so changing
    // them here breaks its patterns.
    auto list = std::make_unique<PointSetList>();
    auto mouth = std::make_unique<PointSet>();
    mouth->SetName("Mo");
    for (uint16_t v : {5, 7, 4})
        mouth->vertexIndices.Add(v);
    mouth->verticesPerPoint.Add(2);
    mouth->verticesPerPoint.Add(1);
    // The shift makes the two frames differ: the second point is (-1, 0.5, 0) in the first frame
    // and (-1, 0.5, 0.25) in the second. A reader that repeated one frame would fail the
    // comparison. A frame holds one position per point, not per vertex.
    for (float shift : {0.f, 0.25f}) {
        auto* frame = new DynArray<D3DXVECTOR3>();
        frame->Add(D3DXVECTOR3(1, 2 + shift, 3));
        frame->Add(D3DXVECTOR3(-1, 0.5f, shift));
        mouth->frames.Add(frame);
    }
    auto fin = std::make_unique<PointSet>();
    fin->SetName("pel");
    fin->vertexIndices.Add(1);
    fin->verticesPerPoint.Add(1);
    auto* frame = new DynArray<D3DXVECTOR3>();
    frame->Add(D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    fin->frames.Add(frame);
    // release() leaves the list's raw pointer as the only one to the set. "Mo" must go in first,
    // since the read-back test takes it from sets[0] and a corruption case looks for its name
    // right after the set count.
    list->sets.Add(mouth.release());
    list->sets.Add(fin.release());
    return list;
}

// A skin of the three frames of the sample model over its child's four vertices: one combination
// with a palette of all three bones.
std::unique_ptr<SkinData> SampleSkin()
{
    // The names must match the frames the skin is bound to: "Kelp" and "Marker" are the root's two
    // children, while "Scene_Root" stands for the model root, whatever that frame is called.
    const char* bones[3] = {"Scene_Root", "Kelp", "Marker"};
    ID3DXSkinInfo* info = nullptr;
    EXPECT_EQ(D3DXCreateSkinInfoFVF(4, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 3, &info), D3D_OK);
    // Bone b moves vertices b and b + 1 with weights 1 and 0.5, so bone 2 reaches vertex 3, the
    // last of the four. Vertex 1 gets 0.5 from bone 0 and 1 from bone 1; no vertex has more than
    // two influences, which is what maxInfluences says below.
    for (DWORD b = 0; b < 3; ++b) {
        D3DXMATRIX offset;
        // The offset undoes the bind matrix set further down: bone 2 is moved by -2 along y here
        // and by +2 there.
        D3DXMatrixTranslation(&offset, 0, -float(b), 0);
        const DWORD vertex[2] = {b, b + 1};
        const float weight[2] = {1, 0.5f};
        info->SetBoneName(b, bones[b]);
        info->SetBoneOffsetMatrix(b, &offset);
        info->SetBoneInfluence(b, 2, vertex, weight);
    }
    auto skin = std::make_unique<SkinData>();
    EXPECT_TRUE(skin->SetSkinInfo(info));
    // This gives up the reference D3DXCreateSkinInfoFVF returned. From here on the skin has to
    // live on what SetSkinInfo kept for it.
    info->Release();
    skin->vertexCount = 4;
    skin->maxInfluences = 2;
    for (uint32_t b = 0; b < 3; ++b)
        D3DXMatrixTranslation(&skin->bindMatrices[b], 0, float(b), 0);
    ID3DXBuffer* table = nullptr;
    // The buffer holds one combination record and, straight after it, the palette of three 4-byte
    // bone numbers, hence the extra 3 * 4 bytes.
    EXPECT_EQ(D3DXCreateBuffer(sizeof(D3DXBONECOMBINATION) + 3 * 4, &table), D3D_OK);
    auto* record = static_cast<D3DXBONECOMBINATION*>(table->GetBufferPointer());
    *record = {0, 0, 2, 0, 4, nullptr};
    const uint32_t ids[3] = {0, 1, 2};
    // record + 1 is the first byte past the record, where the palette starts. The record's own
    // BoneId stays null, so the numbers can be found only by their place in the buffer.
    std::memcpy(record + 1, ids, sizeof ids);
    EXPECT_TRUE(skin->SetCombinations(table, 1));
    table->Release();
    return skin;
}

// A model with every block a node can hold: a box (opaque, textured, culled) and a pane (translucent
// by its transparent field) on the root, with point sets, a sway record, a part-controller block, a
// timing record and an animation controller; a child with stored subset boxes and draw order, its own
// key track and the skin; and that child's sibling.
struct SampleModel {
    // The tree only borrows the members below: root and its child hold plain pointers to the point
    // sets, skin, timing, key track and controller. Keep the SampleModel alive and in place for as
    // long as entries are written from root; a moved one would still point at the old timing and
    // key track.
    ModelNode root;
    std::unique_ptr<PointSetList> pointSets = SamplePointSets();
    std::unique_ptr<SkinData> skin = SampleSkin();
    ANTiming timing;
    ANKeyTrack keyTrack;
    ANAnimSetList sets;
    // Declared after sets, from which it is created, so it is destroyed before them.
    std::unique_ptr<ANController> controller;

    SampleModel()
    {
        // The numbers differ from one another and one is negative, so fields read in the wrong
        // order or without their sign show up in the read-back test.
        timing.startValue = 3;
        timing.startVariation = 10;
        timing.secondValue = -4;
        timing.rate = 25;
        timing.rateVariation = 5;
        timing.length = 2.5f;
        keyTrack.translationKeys.Add({0.f, D3DXVECTOR3(0, 0, 0)});
        keyTrack.translationKeys.Add({1.f, D3DXVECTOR3(0, 1, 0)});
        keyTrack.scaleKeys.Add({0.5f, D3DXVECTOR3(1, 1, 1)});
        keyTrack.length = 1;
        sets.Add(MakeSet({"A1", D3DXPLAY_LOOP, ANAnimSet::kLoop, 1, 0, {{"Kelp", {{0, {0, 0, 0}}, {1, {0, 1, 0}}}}}}));
        // The keys of B1 run from 0 to 2, and the read-back test expects a period of 2.0 from the
        // set. B1 is also expected at index 1, so the order of the two Add calls matters.
        sets.Add(MakeSet({"B1", D3DXPLAY_ONCE, 0, 2, 0.5f, {{"Marker", {{0, {1, 0, 0}}, {2, {2, 0, 0}}}, 0.5f}}}));
        controller.reset(sets.CreateController(0, 0, 0));

        root.name = "Reef";
        root.unreadValue = 0xDEADBEEF;
        D3DXMatrixTranslation(&root.matrix, 1, 2, 3);
        // The text is exactly 12 characters long, so it fills the field and its terminating zero
        // is not copied.
        std::memcpy(root.storedBytes, "twelve bytes", 12);
        root.storedValue = 0x12345678;
        // The box goes in first, so the indices below pane are the box's and the six from pane on
        // are the pane's. The subsets and face attributes below rely on this split.
        AddBox(root, {-1, -1, -1}, {1, 1, 1});
        const uint32_t pane = AddQuad(root, {-2, 2, -2}, {2, 2, -2}, {2, -2, -2}, {-2, -2, -2}, {0, 0, -1});
        // This has to follow both shapes, as it takes in the vertices the node has by then.
        BoxFromVertices(root);
        // The pane is subset 0 with material 1 and the box is subset 1 with material 0. With the
        // translucent subset first in the file, a correct draw order has to differ from the file
        // order.
        root.subsets = {SubsetOf(root, 1, pane, pane + 6), SubsetOf(root, 0, 0, pane)};
        // One attribute per triangle, naming the subset and not the material: the box's triangles,
        // those before pane / 3, get 1, and the pane's two get 0.
        for (size_t t = 0; t < root.indices.size() / 3; ++t)
            root.faceAttributes.push_back(t < pane / 3 ? 1 : 0);
        // Alpha is off here and only the transparent field is set, with blend factors the reader
        // is expected to replace. D3DCULL_NONE keeps the pane shown; with a cull byte of 0 it
        // would be hidden and count as opaque in the draw order.
        MeshMaterial glass = Material(0x802060A0, D3DCULL_NONE, false);
        glass.transparent = 1;
        glass.sourceBlend = D3DBLEND_ONE;
        glass.destBlend = D3DBLEND_ZERO;
        root.materials = {{Material(0xFFFFFFFF, D3DCULL_CCW, false), "coral.tga"}, {glass, ""}};
        // The bytes run 0, 3, 6 up to 189, so none overflows and none repeats. One corruption case
        // finds the block by its length 64 followed by the first two bytes.
        for (int i = 0; i < 64; ++i)
            root.sway.push_back(uint8_t(i * 3));
        root.pointSets = pointSets.get();
        root.partControllerTag = 0x4F464544;  // "DEFO"
        root.partControllers = {{"mo", kPartMorph, 0, PartControllerRecord::ParamsOf(MorphParams())}};
        root.timing = &timing;
        root.controller = controller.get();

        ModelNode child;
        child.name = "Kelp";
        D3DXMatrixRotationY(&child.matrix, 0.5f);
        AddQuad(child, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, -1});
        BoxFromVertices(child);
        // The quad's six indices are split into two subsets of one triangle, so that the stored
        // draw order has something to reorder.
        child.subsets = {SubsetOf(child, 0, 0, 3), SubsetOf(child, 0, 3, 6)};
        // The second box is deliberately not the one the vertices give: three corners of this unit
        // square already span (0, 0, 0) to (1, 1, 0). Reading back 0.5 therefore proves that the
        // stored box was used and not worked out again.
        child.subsetBoxes = {{{0, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {0.5f, 0.5f, 0}}};
        // Also unlike a computed result. Both subsets use the same translucent, shown material, so
        // working it out would give the order {0, 1} and a count of 2; the test expects the stored
        // {1, 0} and 1.
        child.drawOrder = {1, 0};
        child.alphaSubsetCount = 1;
        child.materials = {{Material(0xFF00FF00, D3DCULL_CW, true), ""}};
        child.keyTrack = &keyTrack;
        child.skin = skin.get();
        ModelNode sibling;
        sibling.name = "Marker";
        root.children.push_back(std::move(child));
        root.children.push_back(std::move(sibling));
    }
};

std::string EntryOf(const ModelNode& node)
{
    // WriteModelEntry hands over a blob the caller must free, or null for a tree it refuses. The
    // check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<Blob> entry(WriteModelEntry(node));
    EXPECT_NE(entry, nullptr);
    return BytesOf(entry.get());
}

// The master vertices or indices of a mesh, as bytes.
std::string VertexBytes(const Mesh& mesh)
{
    // A missing buffer or a failed lock yields an empty string, which then shows as a mismatch
    // against the node's vertices. A lock of offset 0 and size 0 covers the whole buffer, and the
    // length is taken from the mesh's own count and stride.
    IDirect3DVertexBuffer9* buffer = mesh.vertexBuffers.VertexBuffer(0);
    void* data = nullptr;
    if (!buffer || FAILED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY)))
        return "";
    std::string bytes(static_cast<const char*>(data), size_t(mesh.vertexCount) * mesh.stride);
    buffer->Unlock();
    return bytes;
}

std::vector<uint16_t> Indices(const Mesh& mesh)
{
    IDirect3DIndexBuffer9* buffer = mesh.indexBuffers.IndexBuffer(0);
    void* data = nullptr;
    if (!buffer || FAILED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY)))
        return {};
    // The buffer is read as 16-bit indices, and indexCount counts indices, not bytes.
    std::vector<uint16_t> indices(static_cast<const uint16_t*>(data),
                                  static_cast<const uint16_t*>(data) + mesh.indexCount);
    buffer->Unlock();
    return indices;
}

// Works only for nodes whose vertices are laid out as the fixture's Vertex, since the expected
// stride and count come from its size. The ASSERT on the subset count guards the indexing after
// it, but it leaves only this helper; the calling test goes on.
void ExpectSameGeometry(const Mesh& mesh, const ModelNode& node)
{
    EXPECT_EQ(mesh.fvf, node.fvf);
    EXPECT_EQ(mesh.stride, sizeof(Vertex));
    EXPECT_EQ(mesh.vertexCount, node.vertices.size() / sizeof(Vertex));
    EXPECT_EQ(mesh.indexCount, node.indices.size());
    EXPECT_EQ(VertexBytes(mesh), std::string(node.vertices.begin(), node.vertices.end()));
    EXPECT_EQ(Indices(mesh), node.indices);
    ASSERT_EQ(mesh.SubsetCount(), node.subsets.size());
    for (size_t s = 0; s < node.subsets.size(); ++s)
        EXPECT_EQ(std::memcmp(&mesh.subsets[s], &node.subsets[s], sizeof(MeshSubset)), 0) << "subset " << s;
    EXPECT_TRUE(Near(mesh.box.min, node.box.min));
    EXPECT_TRUE(Near(mesh.box.max, node.box.max));
}

class ModelEntryTest : public ModelFixture {
protected:
    // The sample written into an archive with its texture, as a tank's nested model archive holds it.
    std::string SampleArchive(const SampleModel& model, const std::string& name)
    {
        const std::string texture = WriteTga(PatternPixels(4, 4, 3, false), 4, 4, TgaKind::TrueColour, 24, 0,
                                             false, true, false);
        // The model is the entry named "m8", and the image must bear the name the root's first
        // material asks for, or that material would end up without its texture.
        return ArchiveBytes({{"m8", EntryOf(model.root)}, {"coral.tga", texture}}, name);
    }
};

TEST_F(ModelEntryTest, WrittenModelsReadBackFieldForField)
{
    SampleModel model;
    const std::string archive = SampleArchive(model, "Reef");
    auto blob = BlobOf(archive);
    // With PackFile::Memory the bytes come from the blob and the name serves as the key in the
    // cache. The pointer returned belongs to the cache, so the test must not delete it.
    MeshFrame* root = g_MeshCache.LoadFromFile("Reef.vmf", PackFile::Memory, blob.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(g_ModelArchive, nullptr) << "set only while the model is read";
    EXPECT_STREQ(root->name, "Reef.vmf") << "cached under the name asked for";
    EXPECT_EQ(root->refCount, 1) << "the cache's reference";
    EXPECT_EQ(root->rootFlag, 1u);

    const ModelNode& node = model.root;
    EXPECT_TRUE(Near(root->localMatrix, node.matrix));
    EXPECT_TRUE(Near(root->loadedMatrix, node.matrix));
    EXPECT_EQ(std::memcmp(root->storedBytes, node.storedBytes, 12), 0);
    EXPECT_EQ(root->storedValue, node.storedValue);
    ExpectSameGeometry(*root, node);
    ASSERT_NE(root->faceAttributes, nullptr);
    // The size is in bytes: four for each triangle's attribute.
    ASSERT_EQ(root->faceAttributes->size, node.faceAttributes.size() * 4);
    EXPECT_EQ(std::memcmp(root->faceAttributes->data, node.faceAttributes.data(), root->faceAttributes->size), 0);

    // Materials: the transparent one blends with SRCALPHA / INVSRCALPHA whatever it stored.
    ASSERT_EQ(root->MaterialCount(), 2u);
    // Only the opaque material can be compared byte for byte. The reader changes the alpha flag
    // and blend factors of the transparent one, so those are checked field by field.
    EXPECT_EQ(std::memcmp(&root->materials[0], &node.materials[0].material, sizeof(MeshMaterial)), 0);
    EXPECT_EQ(root->materials[1].alphaFlag, 1);
    EXPECT_EQ(root->materials[1].sourceBlend, D3DBLEND_SRCALPHA);
    EXPECT_EQ(root->materials[1].destBlend, D3DBLEND_INVSRCALPHA);
    ASSERT_NE(root->textures[0], nullptr) << "the texture came from the model's archive";
    EXPECT_STREQ(root->textures[0]->name, "coral.tga");
    EXPECT_EQ(root->textures[1], nullptr);

    // The entry held neither draw order nor boxes: the opaque box comes first, each subset its box.
    EXPECT_EQ(root->drawOrder, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(root->alphaSubsetCount, 1u);
    ASSERT_EQ(root->subsetBoxes.size(), 2u);
    // The pane is flat at z = -2 and the box spans -1 to 1, while the whole node's box runs from
    // (-2, -2, -2) to (2, 2, 1). Neither subset's box equals the node's, so one handed down from
    // the node would be noticed.
    EXPECT_TRUE(Near(root->subsetBoxes[0].min, D3DXVECTOR3(-2, -2, -2)));
    EXPECT_TRUE(Near(root->subsetBoxes[0].max, D3DXVECTOR3(2, 2, -2)));
    EXPECT_TRUE(Near(root->subsetBoxes[1].min, D3DXVECTOR3(-1, -1, -1)));
    EXPECT_TRUE(Near(root->subsetBoxes[1].max, D3DXVECTOR3(1, 1, 1)));

    ASSERT_NE(root->sway, nullptr);
    EXPECT_EQ(std::memcmp(root->sway.get(), node.sway.data(), 64), 0);
    EXPECT_EQ(root->partControllerTag, *node.partControllerTag);
    ASSERT_NE(root->partControllerData, nullptr);
    // The frame keeps this block as raw bytes, so the expected value is made by running the same
    // records through the writer again and comparing the two blocks whole.
    DataStream block;
    block.OpenMemoryForWriting();
    ASSERT_TRUE(WritePartControllers(block, node.partControllers));
    std::unique_ptr<Blob> written(block.TakeWritten());
    EXPECT_EQ(BytesOf(root->partControllerData.get()), BytesOf(written.get()));

    ASSERT_NE(root->pointSets, nullptr);
    EXPECT_EQ(root->pointSets->owner, root);
    ASSERT_EQ(root->pointSets->sets.count, 2);
    for (int i = 0; i < 2; ++i) {
        const PointSet& got = *root->pointSets->sets[uint32_t(i)];
        const PointSet& want = *model.pointSets->sets[uint32_t(i)];
        // This comparison minds case. It holds because the sample's "Mo" was already lower-cased
        // when it was set, just as the entry stores it.
        EXPECT_STREQ(got.name, want.name);
        EXPECT_EQ(std::vector<uint16_t>(got.vertexIndices.begin(), got.vertexIndices.end()),
                  std::vector<uint16_t>(want.vertexIndices.begin(), want.vertexIndices.end()));
        EXPECT_EQ(std::vector<uint8_t>(got.verticesPerPoint.begin(), got.verticesPerPoint.end()),
                  std::vector<uint8_t>(want.verticesPerPoint.begin(), want.verticesPerPoint.end()));
        ASSERT_EQ(got.FrameCount(), want.FrameCount());
        // A frame has PointCount() positions: two for the first set, so 24 bytes are compared, and
        // one for the second.
        for (UINT f = 0; f < got.FrameCount(); ++f)
            EXPECT_EQ(std::memcmp(got.Frame(f), want.Frame(f), sizeof(D3DXVECTOR3) * got.PointCount()), 0);
    }
    EXPECT_EQ(root->pointSets->FindByName("MO"), root->pointSets->sets[0]) << "names are stored lower-case";

    // The child keeps what its entry stored; its sibling is the last node.
    MeshFrame* child = root->firstChild.get();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(root->nextSibling, nullptr);
    EXPECT_STREQ(child->name, "Kelp");
    EXPECT_EQ(child->rootFlag, 0u);
    EXPECT_TRUE(Near(child->localMatrix, node.children[0].matrix));
    ExpectSameGeometry(*child, node.children[0]);
    EXPECT_EQ(child->drawOrder, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(child->alphaSubsetCount, 1u);
    ASSERT_EQ(child->subsetBoxes.size(), 2u);
    EXPECT_TRUE(Near(child->subsetBoxes[1].max, D3DXVECTOR3(0.5f, 0.5f, 0)));
    EXPECT_EQ(child->faceAttributes, nullptr);
    MeshFrame* sibling = child->nextSibling.get();
    ASSERT_NE(sibling, nullptr);
    EXPECT_STREQ(sibling->name, "Marker");
    EXPECT_EQ(sibling->rootFlag, 0u);
    EXPECT_EQ(sibling->firstChild, nullptr);
    EXPECT_EQ(sibling->nextSibling, nullptr);
    EXPECT_EQ(sibling->vertexCount, 0u);
    EXPECT_EQ(root->FindByName("marker"), sibling);

    // The blocks of the animation and skin classes, read back by their own readers.
    ASSERT_NE(root->timing, nullptr);
    EXPECT_EQ(child->timing, root->timing) << "one record for the whole tree";
    EXPECT_EQ(sibling->timing, root->timing);
    EXPECT_EQ(root->timing->startValue, 3);
    EXPECT_EQ(root->timing->startVariation, 10);
    EXPECT_EQ(root->timing->secondValue, -4);
    EXPECT_FLOAT_EQ(root->timing->rate, 25);
    EXPECT_EQ(root->timing->rateVariation, 5);
    EXPECT_FLOAT_EQ(root->timing->length, 2.5f);
    ASSERT_NE(child->keyTrack, nullptr);
    // The track points at the matrix inside its own frame, so it is tied to that frame's address.
    EXPECT_EQ(child->keyTrack->target, &child->localMatrix);
    EXPECT_EQ(child->keyTrack->translationKeys.count, 2);
    EXPECT_EQ(child->keyTrack->scaleKeys.count, 1);
    EXPECT_TRUE(Near(child->keyTrack->translationKeys[1].Value, D3DXVECTOR3(0, 1, 0)));
    ASSERT_NE(child->skin, nullptr);
    EXPECT_EQ(child->skin->BoneCount(), 3u);
    EXPECT_EQ(child->skin->combinationCount, 1u);
    EXPECT_EQ(child->skin->paletteSize, 3u);
    ASSERT_NE(child->skin->skinInfo, nullptr);
    EXPECT_STREQ(child->skin->skinInfo->GetBoneName(1), "Kelp");
    EXPECT_EQ(child->skin->skinInfo->GetNumBoneInfluences(2), 2u);
    // These are addresses of matrices inside the frames, looked up by bone name. Bone 1 is "Kelp",
    // the child, and its pointer stays good only while that frame exists.
    EXPECT_EQ(child->skin->bonePointers[1], &child->localMatrix) << "bound to the model's frames";
    EXPECT_EQ(child->skin->bonePointers[0], &root->localMatrix) << "\"Scene_Root\" is the model root";
    ASSERT_NE(root->controller, nullptr);
    ASSERT_NE(root->controller->controller, nullptr);
    ASSERT_EQ(root->controller->controller->GetNumAnimationSets(), 2u);
    ID3DXAnimationSet* second = nullptr;
    ASSERT_EQ(root->controller->controller->GetAnimationSet(1, &second), D3D_OK);
    EXPECT_STREQ(second->GetName(), "B1");
    EXPECT_DOUBLE_EQ(second->GetPeriod(), 2.0);
    // GetAnimationSet returned the set with a reference added, which has to be given back.
    second->Release();
}

TEST_F(ModelEntryTest, FlagsAnnounceExactlyTheBlocksANodeHolds)
{
    SampleModel model;
    // The argument says whether a sibling follows: the root is asked with false, the child with
    // true, and only the child shows kNodeSibling. The root stored no subset boxes or draw order,
    // so it has neither flag. Its face attributes have no flag of their own in the list.
    EXPECT_EQ(model.root.Flags(false), kNodeUnreadValue | kNodeGeometry | kNodeSubsets | kNodeMaterials | kNodeTiming |
                                           kNodeController | kNodeSway | kNodePointSets | kNodePartControllers |
                                           kNodeChild);
    EXPECT_EQ(model.root.children[0].Flags(true), kNodeGeometry | kNodeSubsets | kNodeSubsetBoxes | kNodeDrawOrder |
                                                      kNodeMaterials | kNodeSkin | kNodeKeyTrack | kNodeSibling);
    // Subset boxes without subsets: the reader takes S = 0 and reads none.
    ModelNode bare;
    bare.subsetBoxes = {};
    const std::string entry = EntryOf(bare);
    std::string flagged = entry;
    // An entry starts with its 16-bit flags, low byte first, so this announces subset boxes
    // without adding any bytes for them.
    flagged[0] = char(kNodeSubsetBoxes);
    auto frame = Read(flagged);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->subsetBoxes.empty());
}

TEST_F(ModelEntryTest, EveryCutOffEntryLoadsAsNothing)
{
    SampleModel model;
    // Make the entry small so that every cut can be tried: one quad on the root.
    ModelNode& root = model.root;
    // Vertices, indices, subset, attributes and materials have to shrink together. Two triangles
    // need two attributes, and the one subset left uses material 0, the one that is kept.
    // Otherwise the uncut entry would itself be refused.
    root.vertices.resize(4 * sizeof(Vertex));
    root.indices = {0, 1, 2, 0, 2, 3};
    root.subsets = {SubsetOf(root, 0, 0, 6)};
    root.faceAttributes = {0, 0};
    root.materials.resize(1);
    root.materials[0].texture = "0000-Slot.dds";
    root.sway.resize(70);
    // Only four vertices remain, so the sample's indices 5, 7 and 4 become 1, 3 and 0. The node
    // points at this same list, so the change reaches the writer.
    for (PointSet* set : model.pointSets->sets)
        for (uint16_t& v : set->vertexIndices)
            v = uint16_t(v % 4);
    const std::string entry = EntryOf(root);
    // The whole entry must load first, or the refusals below would prove nothing about the cuts.
    ASSERT_NE(Read(entry), nullptr);
    // Tries each length from 0, an empty entry, to one byte short of complete. ASSERT stops at the
    // first cut that loads instead of reporting thousands.
    for (size_t cut = 0; cut < entry.size(); ++cut)
        ASSERT_EQ(Read(entry.substr(0, cut)), nullptr) << "cut at " << cut << " of " << entry.size();
}

// Replaces the first occurrence of `from` in bytes by `to`.
bool Patch(std::string& bytes, const std::string& from, const std::string& to)
{
    // The replacement may be shorter or longer than what it replaces. Returning false when nothing
    // matched lets the caller tell an outdated pattern from a corruption the reader let through.
    const size_t at = bytes.find(from);
    if (at == std::string::npos)
        return false;
    bytes.replace(at, from.size(), to);
    return true;
}

template <typename T>
std::string Raw(const T& value)
{
    // Gives the value's bytes as they lie in memory, so its type must have the width the entry
    // stores: 2u makes four bytes and uint16_t(3) two.
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// The better match for a vector, giving the bytes of its elements. The overload above would take
// the bytes of the vector object itself, pointers included.
template <typename T>
std::string Raw(const std::vector<T>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

TEST_F(ModelEntryTest, CorruptedBlocksLoadAsNothing)
{
    SampleModel model;
    const ModelNode& root = model.root;
    const ModelNode& child = root.children[0];
    const uint32_t vertices = uint32_t(root.vertices.size() / sizeof(Vertex));
    // Patch changes the first match, so a count is searched for together with the bytes that
    // follow it; a lone 2u could turn up elsewhere. The huge counts also probe size arithmetic:
    // 0x40000000 records of a size divisible by four come to 0 bytes in 32 bits.
    struct Case {
        const char* what;
        std::function<bool(std::string&)> corrupt;
    } cases[] = {
        {"an FVF without a position", [&](std::string& e) { return Patch(e, Raw(root.fvf) + Raw(vertices), Raw(DWORD(D3DFVF_NORMAL)) + Raw(vertices)); }},
        {"no vertices", [&](std::string& e) { return Patch(e, Raw(root.fvf) + Raw(vertices), Raw(root.fvf) + Raw(0u)); }},
        {"an index past the vertices",
         [&](std::string& e) {
             std::vector<uint16_t> bad = root.indices;
             // The last valid index is vertices - 1, so this is the smallest one out of range.
             bad[7] = uint16_t(vertices);
             return Patch(e, Raw(root.indices), Raw(bad));
         }},
        {"a subset past the indices",
         [&](std::string& e) {
             MeshSubset bad = root.subsets[0];
             // Subset 0 is the pane, whose six indices end the index buffer, so a single extra
             // triangle already runs past it.
             bad.triangleCount += 1;
             return Patch(e, Raw(root.subsets[0]), Raw(bad));
         }},
        {"a subset past the vertices",
         [&](std::string& e) {
             MeshSubset bad = root.subsets[0];
             // The pane's vertices come after the box's, so a count equal to the whole node's
             // reaches beyond the last vertex.
             bad.vertexCount = vertices;
             return Patch(e, Raw(root.subsets[0]), Raw(bad));
         }},
        {"a subset count beyond the entry",
         [&](std::string& e) { return Patch(e, Raw(2u) + Raw(root.subsets[0]), Raw(0x40000000u) + Raw(root.subsets[0])); }},
        {"face attributes not one per triangle",
         [&](std::string& e) {
             // The packed block follows the subsets: put a raw block of one attribute fewer in its place.
             const size_t at = e.find(Raw(root.subsets));
             if (at == std::string::npos)
                 return false;
             // A packed block is a leading byte, two 4-byte sizes and the data. The second size,
             // at offset 5, is the stored length, so the block takes up 9 + stored bytes.
             const size_t block = at + root.subsets.size() * sizeof(MeshSubset);
             uint32_t stored = 0;
             std::memcpy(&stored, e.data() + block + 5, 4);
             const std::vector<uint32_t> fewer(root.faceAttributes.begin(), root.faceAttributes.end() - 1);
             const uint32_t size = uint32_t(fewer.size() * 4);
             // The new block is well formed in itself, with both sizes equal to its plain data.
             // Only the number of attributes is wrong, so the refusal must come from comparing it
             // with the triangle count.
             e.replace(block, 9 + stored, std::string("\x50", 1) + Raw(size) + Raw(size) + Raw(fewer));
             return true;
         }},
        {"a draw-order entry past the subsets",
         [&](std::string& e) { return Patch(e, Raw(child.drawOrder) + Raw(1u), Raw(std::vector<uint32_t>{1, 2}) + Raw(1u)); }},
        {"more translucent subsets than subsets",
         [&](std::string& e) { return Patch(e, Raw(child.drawOrder) + Raw(1u), Raw(child.drawOrder) + Raw(3u)); }},
        {"a material count beyond the entry",
         [&](std::string& e) { return Patch(e, Raw(2u) + Raw(root.materials[0].material), Raw(0x7FFFFFFFu) + Raw(root.materials[0].material)); }},
        {"a name longer than the entry", [&](std::string& e) { return Patch(e, "\x06Marker", "\xFFMarker"); }},
        {"a sway length beyond the entry",
         [&](std::string& e) { return Patch(e, Raw(64u) + Raw(root.sway[0]) + Raw(root.sway[1]), Raw(0xFFFFFF00u) + Raw(root.sway[0]) + Raw(root.sway[1])); }},
        {"a point-set vertex past the vertices",
         [&](std::string& e) { return Patch(e, Raw(uint16_t(3)) + Raw(uint16_t(5)) + Raw(uint16_t(7)), Raw(uint16_t(3)) + Raw(uint16_t(5)) + Raw(uint16_t(vertices))); }},
        {"point counts that do not add up to the vertex indices",
         [&](std::string& e) { return Patch(e, Raw(uint16_t(2)) + "\x02\x01", Raw(uint16_t(2)) + "\x02\x02"); }},
        {"a point-set count beyond the entry",
         [&](std::string& e) { return Patch(e, Raw(2u) + "\x02mo", Raw(0x01000000u) + "\x02mo"); }},
        {"a part-controller length beyond the entry",
         [&](std::string& e) { return Patch(e, Raw(37u) + Raw(1u) + "\x02mo", Raw(0x10000025u) + Raw(1u) + "\x02mo"); }},
    };
    const std::string entry = EntryOf(root);
    ASSERT_NE(Read(entry), nullptr);
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one corruption from hiding another.
        std::string corrupted = entry;
        ASSERT_TRUE(c.corrupt(corrupted)) << c.what << ": the bytes to corrupt were not found";
        EXPECT_EQ(Read(corrupted), nullptr) << c.what;
    }
}

TEST_F(ModelEntryTest, NestingAndNodeCountAreBounded)
{
    // Children nested one in the other, and siblings in one chain.
    auto nested = [](int depth) {
        ModelNode root;
        ModelNode* at = &root;
        for (int i = 0; i < depth; ++i) {
            // The child is added to a list that was empty and grows only once, so the pointer to
            // it stays valid while the chain is extended below it.
            at->children.emplace_back();
            at = &at->children.back();
        }
        return root;
    };
    auto wide = [](int count) {
        ModelNode root;
        root.children.resize(size_t(count));
        return root;
    };
    // nested(n) puts n levels below the root, so the deepest chain allowed has kMaxDepth + 1
    // nodes. wide(n) has n children plus the root, so kMaxNodes - 1 children make exactly
    // kMaxNodes nodes.
    EXPECT_NE(Read(EntryOf(nested(MeshCache::kMaxDepth))), nullptr);
    EXPECT_NE(Read(EntryOf(wide(MeshCache::kMaxNodes - 1))), nullptr);
    EXPECT_EQ(WriteModelEntry(nested(MeshCache::kMaxDepth + 1)), nullptr) << "the writer refuses what no reader takes";
    EXPECT_EQ(WriteModelEntry(wide(MeshCache::kMaxNodes)), nullptr);

    // Entries of bare nodes, each flagged to have a child (or a sibling) but the last.
    ModelNode one;
    const std::string last = EntryOf(one);
    // Builds by hand what the writer refuses to write, so that the reader's own limits are
    // reached. A bare node's child or sibling simply follows it in the bytes, so count - 1 flagged
    // copies and the unflagged last one form a complete entry.
    auto linked = [&](int count, uint16_t flag) {
        std::string node = last;
        node[0] = char(flag & 0xFF);
        node[1] = char(flag >> 8);
        std::string entry;
        for (int i = 1; i < count; ++i)
            entry += node;
        return entry + last;
    };
    EXPECT_NE(Read(linked(MeshCache::kMaxDepth + 1, kNodeChild)), nullptr);
    EXPECT_EQ(Read(linked(MeshCache::kMaxDepth + 2, kNodeChild)), nullptr);
    EXPECT_NE(Read(linked(MeshCache::kMaxNodes, kNodeSibling)), nullptr);
    EXPECT_EQ(Read(linked(MeshCache::kMaxNodes + 1, kNodeSibling)), nullptr);
}

TEST_F(ModelEntryTest, EmptyTextureSlotsAreMadeOnceAndNameTheirFrame)
{
    ModelNode root;
    ModelNode child;
    AddQuad(child, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, -1});
    child.subsets = {SubsetOf(child, 0, 0, 6)};
    // Both names come down to "0000-Picture" once folder and extension are dropped. The part after
    // the dash becomes the name of the frame, which had none.
    child.materials = {{Material(0xFFFFFFFF, D3DCULL_CCW, false), "Photos\\0000-Picture.dds"},
                       {Material(0xFFFFFFFF, D3DCULL_CCW, false), "0000-Picture.bmp"}};
    root.children.push_back(child);
    auto model = Read(EntryOf(root));
    ASSERT_NE(model, nullptr);
    MeshFrame* frame = model->firstChild.get();
    EXPECT_STREQ(frame->name, "Picture");
    ASSERT_NE(frame->textures[0], nullptr);
    EXPECT_EQ(frame->textures[0], frame->textures[1]) << "one slot for one base name";
    EXPECT_EQ(g_TextureCache.FindByName("0000-Picture"), frame->textures[0]);
    // One reference from the cache and two from the materials. Destroying the model takes back the
    // latter two, and a slot held by the cache alone is dropped.
    EXPECT_EQ(frame->textures[0]->refCount, 3) << "the cache's and each material's";
    model.reset();
    EXPECT_EQ(g_TextureCache.FindByName("0000-Picture"), nullptr) << "gone with its last material";
}

TEST_F(ModelEntryTest, TexturesOutsideAnArchiveLoadOnlyByPlainFileName)
{
    const std::string tga = WriteTga(PatternPixels(2, 2, 2, false), 2, 2, TgaKind::TrueColour, 24, 0, false, true, false);
    // The image really exists at the path the material names, so the missing texture below cannot
    // be put down to a missing file.
    folder_.Write("outside.tga", tga);
    ModelNode root;
    AddQuad(root, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, -1});
    root.subsets = {SubsetOf(root, 0, 0, 6)};
    root.materials = {{Material(0xFFFFFFFF, D3DCULL_CCW, false), folder_ / "outside.tga"}};
    auto model = Read(EntryOf(root));
    ASSERT_NE(model, nullptr) << "a texture that cannot be had leaves its material untextured";
    EXPECT_EQ(model->textures[0], nullptr) << "a path from a model entry reaches no other folder";
}

TEST_F(ModelEntryTest, NestedArchivesLoadThroughTheCacheAndAreSharedByName)
{
    SampleModel reef, kelp;
    kelp.root.name = "Kelp";
    // An archive without an "m8" entry, for the load that has to fail.
    const std::string xOnly = ArchiveBytes({{"x", "xof 0303txt 0032\n"}}, "Old");
    const std::string models = ArchiveBytes({{"Reef.vmf", SampleArchive(reef, "Reef")},
                                             {"Kelp.vmf", SampleArchive(kelp, "Kelp")},
                                             {"Old.vmf", xOnly}},
                                            "Model");
    // Declared before the archive that reads from it, so it is destroyed after it.
    auto modelBlob = BlobOf(models);
    PackFile archive;
    ASSERT_TRUE(archive.Open(nullptr, PackFile::Memory, modelBlob.get(), false));
    auto load = [&](const char* name) -> MeshFrame* {
        // ReleaseCurrentEntry hands the bytes over, and they are freed when the lambda returns.
        // The model is used long after that, so it cannot depend on them. An entry that is not
        // found passes null on to the cache.
        std::unique_ptr<Blob> bytes(archive.ReadEntry(name) ? archive.ReleaseCurrentEntry(false) : nullptr);
        return g_MeshCache.LoadFromFile(name, PackFile::Memory, bytes.get());
    };
    MeshFrame* first = load("Reef.vmf");
    ASSERT_NE(first, nullptr);
    MeshFrame* kelpModel = load("Kelp.vmf");
    ASSERT_NE(kelpModel, nullptr);
    EXPECT_NE(kelpModel, first);
    EXPECT_EQ(load("reef.VMF"), first) << "found by name, ignoring case, without reading again";
    // With no bytes at all the call can succeed only if the cache looks for the name before it
    // opens anything.
    EXPECT_EQ(g_MeshCache.LoadFromFile("Reef.vmf", PackFile::Memory, nullptr), first) << "the archive is not touched";
    EXPECT_EQ(g_MeshCache.Find("Scene\\Tank\\Kelp.vmf"), kelpModel) << "a folder part falls back to the file name";
    // Only a backslash counts as the end of a folder part; with a forward slash the name is not
    // cut and matches nothing.
    EXPECT_EQ(g_MeshCache.Find("Scene/Kelp.vmf"), nullptr);
    EXPECT_EQ(first->textures[0], kelpModel->textures[0]) << "textures are shared by name too";

    // Taken before the failing load, to show that a refused archive leaves no empty model behind
    // in the cache.
    const int cached = g_MeshCache.count;
    EXPECT_EQ(load("Old.vmf"), nullptr) << "an X file alone is no model";
    EXPECT_EQ(g_MeshCache.count, cached);

    // Holders give their references back through the cache; the last one takes the model away.
    ++first->refCount;
    ++first->refCount;
    // The cache's reference and the two added make 3, and this brings it to 2. Release returns 1
    // here and again when the model goes, so its result does not tell the two apart; Find and
    // count do.
    EXPECT_EQ(g_MeshCache.Release(first), 1);
    EXPECT_EQ(g_MeshCache.Find("Reef.vmf"), first);
    EXPECT_EQ(g_MeshCache.Release(first), 1);
    // After the last holder's release the pointer must no longer be followed, so the test asks for
    // the model by name.
    EXPECT_EQ(g_MeshCache.Find("Reef.vmf"), nullptr);
    EXPECT_EQ(g_MeshCache.count, cached - 1);
}

}  // namespace
}  // namespace tw::test
