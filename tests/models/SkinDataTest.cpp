/*
 * Checks how SkinData reads, writes, copies, binds and poses a skin. A SkinSpec describes a skin
 * in plain fields and Block() turns it into the stored bytes; AsBlob wraps these and ReadSkin runs
 * SkinData::Read over them in memory. The tests then compare the result with the spec, or spoil
 * one field first and expect the read to fail. The later ones attach matrices to the bones, by
 * hand or through a frame tree, before asking for palettes, corrections and bounds, since those
 * are worked out from the attached matrices.
 */
#include "models/ANAnimSet.h"
#include "models/ANFrameNode.h"
#include "models/MeshFrame.h"
#include "models/SkinData.h"
#include "platform/d3d9/d3d9.h"
#include "tests/models/AnimationFixtures.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using tw::test::CutOff;
using tw::test::Written;

// D3DFVF_LASTBETA_UBYTE4 turns the last of the three blend values into four byte indices, so a
// vertex holds two float weights and four palette slots.
constexpr DWORD kSkinFvf = D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr uint32_t kEnd = SkinData::kEndOfPalette;

D3DXMATRIX At(float x, float y, float z)
{
    D3DXMATRIX m;
    return *D3DXMatrixTranslation(&m, x, y, z);
}

// One bone as Block() writes it. Vertices and weights are parallel lists: only the length of
// vertices is stored, so weights must have the same length or everything after it is misread.
struct BoneSpec {
    std::string name;  // the stored bytes of the name, its NUL included
    D3DXMATRIX bind;
    D3DXMATRIX offset;
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
};

// A skin block as a model entry stores it.
struct SkinSpec {
    uint32_t vertexCount = 6;
    uint32_t palette = 4;
    uint32_t maxInfluences = 2;
    std::vector<StoredBoneCombination> records;
    // The ids of combination k start at k x palette, and a row with fewer bones is filled up with
    // kEnd to keep the next row in place.
    std::vector<uint32_t> ids;  // records.size() x palette
    std::vector<BoneSpec> bones;
    // Added to the stored table size only; the table's bytes stay as they are, so any value but 0
    // makes the size disagree with the content.
    int tableSizeChange = 0;
    uint32_t storedBoneCount = 0;  // 0: the bones given

    // Lays out seven 32-bit header values, the combination records, the bone ids and then the
    // bones one after another. The bones have no offset of their own, so a reader finds them only
    // by getting the size of the table right.
    std::string Block() const
    {
        std::string b;
        auto put = [&b](const void* p, size_t n) { b.append(static_cast<const char*>(p), n); };
        auto u32 = [&put](uint32_t v) { put(&v, 4); };
        u32(storedBoneCount ? storedBoneCount : uint32_t(bones.size()));
        u32(kSkinFvf);
        u32(vertexCount);
        u32(palette);
        u32(maxInfluences);
        u32(uint32_t(records.size()));
        // For ThreeBones this is 2 x 24 + 8 x 4 = 80 bytes; a tableSizeChange of -4 stores 76
        // instead.
        u32(uint32_t(records.size() * sizeof(StoredBoneCombination) + ids.size() * 4 + tableSizeChange));
        put(records.data(), records.size() * sizeof(StoredBoneCombination));
        put(ids.data(), ids.size() * 4);
        for (const BoneSpec& bone : bones) {
            u32(uint32_t(bone.name.size()));
            b += bone.name;
            put(&bone.bind, 64);
            put(&bone.offset, 64);
            u32(uint32_t(bone.vertices.size()));
            put(bone.vertices.data(), bone.vertices.size() * 4);
            put(bone.weights.data(), bone.weights.size() * 4);
        }
        return b;
    }
};

// Three bones standing up the y axis; two combinations of palette 4.
SkinSpec ThreeBones()
{
    SkinSpec s;
    // The last value fills the place of the id pointer in a stored record. It is deliberately no
    // usable address: a reader that followed it instead of setting its own pointer would be
    // caught.
    s.records = {{0, 0, 4, 0, 4, 0xDEADBEEF}, {1, 4, 2, 2, 4, 0xDEADBEEF}};
    s.ids = {0, 1, kEnd, kEnd, 1, 2, 0, kEnd};
    // Each offset matrix undoes its bind matrix. Vertex 2 is shared, half by Scene_Root and half
    // by B01, and the last name carries bytes after its NUL to show that they are dropped.
    s.bones = {
        {std::string("Scene_Root", 11), At(0, 0, 0), At(0, 0, 0), {0, 1, 2}, {1, 1, 0.5f}},
        {std::string("B01", 4), At(0, 1, 0), At(0, -1, 0), {2, 3}, {0.5f, 1}},
        {std::string("B02\0pad", 8), At(0, 2, 1), At(0, -2, -1), {4, 5}, {1, 1}},
    };
    return s;
}

std::unique_ptr<Blob> AsBlob(const std::string& bytes)
{
    auto blob = std::make_unique<Blob>();
    blob->Assign(DWORD(bytes.size()), bytes.data());
    return blob;
}

// An empty blob is refused before the stream is opened. The end position is reported whether or
// not the read succeeded.
bool ReadSkin(const Blob& bytes, SkinData& skin, long* end = nullptr)
{
    DataStream in;
    const bool read = bytes.size && in.Open(nullptr, DataStream::kMemory, &bytes) && skin.Read(in);
    if (end)
        *end = in.Tell();
    return read;
}

TEST(SkinData, StoredBlocksReadIntoNativeRecordsAndWriteBackByteForByte)
{
    const SkinSpec spec = ThreeBones();
    const auto block = AsBlob(spec.Block());
    SkinData skin;
    long end = 0;
    ASSERT_TRUE(ReadSkin(*block, skin, &end));
    // Ending exactly at the block's size shows that nothing was left over or read beyond it, which
    // matters when other data follows the skin.
    EXPECT_EQ(end, long(block->size));
    EXPECT_EQ(skin.BoneCount(), 3u);
    EXPECT_EQ(skin.vertexCount, 6u);
    EXPECT_EQ(skin.paletteSize, 4u);
    EXPECT_EQ(skin.maxInfluences, 2u);
    ASSERT_EQ(skin.combinationCount, 2u);
    const D3DXBONECOMBINATION* second = skin.Combination(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->AttribId, 1u);
    EXPECT_EQ(second->FaceStart, 4u);
    EXPECT_EQ(second->FaceCount, 2u);
    EXPECT_EQ(second->VertexStart, 2u);
    EXPECT_EQ(second->VertexCount, 4u);
    // The pointer reaches the combination's own ids inside the table buffer.
    const auto* base = static_cast<const BYTE*>(skin.combinations->GetBufferPointer());
    // Combination 1 starts after both native records and the four ids of combination 0, at 4 bytes
    // each.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(second->BoneId), base + 2 * sizeof(D3DXBONECOMBINATION) + 4 * 4);
    EXPECT_EQ(second->BoneId[2], 0u);
    EXPECT_EQ(skin.Combination(2), nullptr);

    ASSERT_NE(skin.skinInfo, nullptr);
    EXPECT_STREQ(skin.skinInfo->GetBoneName(2), "B02");
    EXPECT_EQ(*skin.skinInfo->GetBoneOffsetMatrix(1), At(0, -1, 0));
    EXPECT_EQ(skin.offsetMatrices[2], At(0, -2, -1));
    EXPECT_EQ(skin.bindMatrices[2], At(0, 2, 1));
    EXPECT_EQ(skin.skinInfo->GetNumBoneInfluences(0), 3u);
    EXPECT_TRUE(Near(skin.bindBox.min, D3DXVECTOR3(0, 0, 0)));
    // The box spans the translations of the bind matrices: (0, 0, 0), (0, 1, 0) and (0, 2, 1).
    EXPECT_TRUE(Near(skin.bindBox.max, D3DXVECTOR3(0, 2, 1)));

    // Written again, the block is the one read, except for the pointer slots and the name padding.
    SkinSpec expected = spec;
    // Pointer slots are written as 0, because an address in memory means nothing in a stored block
    // and would make equal skins differ.
    for (StoredBoneCombination& r : expected.records)
        r.boneIdSlot = 0;
    // The eight stored bytes shrink to "B02" and its NUL, so the length written before the name
    // becomes 4.
    expected.bones[2].name = std::string("B02", 4);
    const auto written = Written([&](DataStream& out) { return skin.Write(out); });
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(written->data), written->size), expected.Block());
}

// A failed read must leave the skin empty, not half filled, wherever it stopped.
TEST(SkinData, CutOffOrInconsistentBlocksFailAndHoldNothing)
{
    const auto whole = AsBlob(ThreeBones().Block());
    // Tries every shorter length, so that the cut falls inside each header value, record, id,
    // name, matrix and list in turn.
    for (DWORD size = 0; size < whole->size; ++size) {
        SkinData skin;
        EXPECT_FALSE(ReadSkin(*CutOff(*whole, size), skin)) << "cut off after " << size << " bytes";
        EXPECT_EQ(skin.skinInfo, nullptr);
        EXPECT_EQ(skin.combinations, nullptr);
        EXPECT_EQ(skin.BoneCount(), 0u);
    }
    struct Case {
        const char* what;
        void (*corrupt)(SkinSpec&);
    };
    // Each case breaks one rule and keeps the rest consistent, so that no other check can be the
    // reason for the failure. The palette of 21 therefore also gets 2 x 21 ids. The limits are
    // tried at their first bad value: id 3 of three bones, vertex 6 of six, a name of 65 bytes.
    const Case cases[] = {
        {"a palette above 20",
         [](SkinSpec& s) {
             s.palette = 21;
             s.ids.resize(2 * 21, kEnd);
         }},
        {"a table shorter than its records and ids", [](SkinSpec& s) { s.tableSizeChange = -4; }},
        {"a bone id at the bone count", [](SkinSpec& s) { s.ids[5] = 3; }},
        {"an influence on the vertex after the last", [](SkinSpec& s) { s.bones[1].vertices[1] = 6; }},
        {"a bone name without its NUL", [](SkinSpec& s) { s.bones[1].name = "B01x"; }},
        {"a bone name over 64 bytes", [](SkinSpec& s) { s.bones[1].name = std::string(64, 'n') + '\0'; }},
        {"a bone name of no bytes", [](SkinSpec& s) { s.bones[1].name.clear(); }},
        {"more bones than the stream holds", [](SkinSpec& s) { s.storedBoneCount = 0x40000000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinSpec spec = ThreeBones();
        c.corrupt(spec);
        SkinData skin;
        EXPECT_FALSE(ReadSkin(*AsBlob(spec.Block()), skin));
        EXPECT_EQ(skin.combinations, nullptr);
    }
    // A table longer than its records and ids is read; the rest is left.
    SkinSpec longer = ThreeBones();
    longer.tableSizeChange = 8;
    std::string bytes = longer.Block();
    // The extra bytes go in at 28 + 48 + 32 = 108, right behind the ids, so the bones start where
    // the enlarged table size of 88 says they do.
    bytes.insert(4 * 7 + 2 * 24 + 8 * 4, 8, '\0');
    SkinData skin;
    EXPECT_TRUE(ReadSkin(*AsBlob(bytes), skin));
}

TEST(SkinData, PalettesStopAtTheEndMarkerOrThePaletteSize)
{
    SkinSpec spec;
    spec.records = {{0, 0, 1, 0, 3, 0}, {0, 1, 1, 0, 3, 0}};
    // Combination 0 has the end marker in its third slot, so the 1 behind it must be ignored.
    // Combination 1 uses all four slots and has no marker to stop at.
    spec.ids = {3, 7, kEnd, 1, 0, 1, 2, 3};
    for (int i = 0; i < 8; ++i)
        spec.bones.push_back({"B0" + std::to_string(i) + '\0', At(float(i), 0, 0), At(float(-i), 0, 0), {}, {}});
    SkinData skin;
    ASSERT_TRUE(ReadSkin(*AsBlob(spec.Block()), skin));
    D3DXMATRIX bones[8];
    for (int i = 0; i < 8; ++i) {
        // Bone i has the offset (-i, 0, 0), so offset x matrix gives (0, 10, 0) for every bone; a
        // wrong pairing would show up as a shift in x.
        bones[i] = At(float(i), 10, 0);
        skin.bonePointers[uint32_t(i)] = &bones[i];
    }
    D3DXMATRIX palette[SkinData::kMaxPalette];
    ASSERT_EQ(skin.FillPalette(0, nullptr, palette), 2u) << "3, 7, end";
    EXPECT_TRUE(Near(palette[0], At(0, 10, 0))) << "offset x bone matrix";
    EXPECT_TRUE(Near(palette[1], At(0, 10, 0)));
    EXPECT_EQ(skin.FillPalette(1, nullptr, palette), 4u) << "a full palette";
    skin.bonePointers[2] = nullptr;
    skin.FillPalette(1, nullptr, palette);
    EXPECT_TRUE(Near(palette[2], At(0, 0, 0))) << "an unbound bone leaves its vertices alone";
    EXPECT_EQ(skin.FillPalette(2, nullptr, palette), 0u) << "no such combination";
    // The given array replaces the skin's own pointers. Slot 0 names bone 3, whose offset of -3
    // meets the matrix at x = 7 and gives 4.
    D3DXMATRIX* own[8] = {};
    own[3] = &bones[7];
    own[7] = &bones[3];
    skin.FillPalette(0, own, palette);
    EXPECT_TRUE(Near(palette[0], At(4, 10, 0))) << "through the given pointers";
}

// Covers a skin built from skin information instead of a stored block, and then what a copy shares
// and what it owns.
TEST(SkinData, SkinInformationSetsThePaletteAndCopiesShareIt)
{
    ID3DXSkinInfo* info = nullptr;
    ASSERT_EQ(D3DXCreateSkinInfoFVF(10, kSkinFvf, 25, &info), D3D_OK);
    const D3DXMATRIX offset = At(0, -3, 0);
    info->SetBoneOffsetMatrix(24, &offset);
    SkinData skin;
    ASSERT_TRUE(skin.SetSkinInfo(info));
    // Gives up the reference from creation, so the checks below see what the skin keeps by itself.
    info->Release();
    EXPECT_EQ(skin.paletteSize, 20u) << "25 bones, a palette of at most 20";
    EXPECT_EQ(skin.BoneCount(), 25u);
    EXPECT_EQ(skin.offsetMatrices[24], offset);
    EXPECT_EQ(skin.bonePointers[0], nullptr);

    SkinData read;
    ASSERT_TRUE(ReadSkin(*AsBlob(ThreeBones().Block()), read));
    SkinData copy;
    ASSERT_TRUE(copy.CopyFrom(read));
    EXPECT_EQ(copy.skinInfo, read.skinInfo) << "shared";
    EXPECT_NE(copy.combinations, read.combinations) << "copied";
    // Combination 1 is found at id 1 x paletteSize, so the size must survive the copy: with 4, its
    // second id is ids[5] = 2.
    EXPECT_EQ(copy.paletteSize, 4u) << "the ids keep the layout of the palette they were stored with";
    EXPECT_EQ(copy.Combination(1)->BoneId[1], 2u);
    const auto* base = static_cast<const BYTE*>(copy.combinations->GetBufferPointer());
    // The copied records must point into the copy's own buffer. Pointers carried over unchanged
    // would still lead into the buffer of the skin they came from.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(copy.Combination(1)->BoneId), base + 2 * sizeof(D3DXBONECOMBINATION) + 16);
    EXPECT_EQ(copy.bindMatrices[2], At(0, 2, 1));
    EXPECT_EQ(copy.vertexCount, 6u);
    EXPECT_TRUE(Near(copy.bindBox.max, D3DXVECTOR3(0, 2, 1)));
    // The array belongs to the caller, who frees it with delete[]. Its entries are null here
    // because no bone has been bound.
    D3DXMATRIX** pointers = copy.CopyBoneMatrices();
    ASSERT_NE(pointers, nullptr);
    EXPECT_EQ(pointers[2], nullptr);
    delete[] pointers;
}

TEST(SkinData, ReferenceCorrectionsAndBounds)
{
    SkinData skin;
    ASSERT_TRUE(ReadSkin(*AsBlob(ThreeBones().Block()), skin));
    D3DXMATRIX frames[3] = {At(0, 0, 0), At(0, 1, 0), At(0, 2, 1)};
    for (uint32_t i = 0; i < 3; ++i)
        skin.bonePointers[i] = &frames[i];

    // The set's reference pose has B01 one unit higher than the frame: its correction lowers it.
    ANAnimSet table;
    ANBoneRef entry = {};
    std::strcpy(entry.name, "b01");
    entry.a = At(0, 2, 0);
    table.bones.Add(entry);
    skin.BindBones(&table);
    EXPECT_EQ(skin.corrections.count, 0) << "one entry for three bones: no corrections";
    // The two added entries match no bone. They only raise the table to three entries, enough for
    // corrections to be made; the bones without an entry then get the identity.
    std::strcpy(entry.name, "Nobody");
    table.bones.Add(entry);
    table.bones.Add(entry);
    skin.BindBones(&table);
    ASSERT_EQ(skin.corrections.count, 3);
    EXPECT_TRUE(Near(skin.corrections[1], At(0, -1, 0)));
    EXPECT_TRUE(Near(skin.corrections[0], At(0, 0, 0)));
    D3DXMATRIX posed[3] = {At(0, 0, 0), At(0, 5, 0), At(1, 2, 1)};
    D3DXMATRIX* pointers[3] = {&posed[0], &posed[1], &posed[2]};
    // Changes the matrices in place: B01 goes from y = 5 to 4 by its correction of -1, and the
    // bone without an entry stays where it was.
    skin.ApplyOffsets(pointers);
    EXPECT_TRUE(Near(posed[1], At(0, 4, 0)));
    EXPECT_TRUE(Near(posed[2], At(1, 2, 1)));

    // Bounds follow the bones: a box is moved by the shift of the bone box's centre and widened by
    // half its growth.
    AxisBox box = {{-1, -1, -1}, {1, 3, 1}}, out;
    // With no pointers given, the bones are taken from bonePointers, whose frames equal the bind
    // matrices.
    skin.ComputeBounds(&out, box, nullptr, nullptr, 0);
    EXPECT_TRUE(Near(out.min, box.min));
    EXPECT_TRUE(Near(out.max, box.max)) << "bones at their bind pose: the box unchanged";
    // A count of 0 takes in all the bones: the third one at (1, 2, 1) is what widens the box in x
    // and z.
    skin.ComputeBounds(&out, box, pointers, nullptr, 0);
    // Bone box (0, 0, 0)..(1, 4, 1) against the bind box (0, 0, 0)..(0, 2, 1): the centre moves by
    // (0.5, 1, 0), the extent grows by (1, 2, 0).
    EXPECT_TRUE(Near(out.min, D3DXVECTOR3(-1, -1, -1)));
    // In x this is 1 + 0.5 + 0.5 = 2 and in y 3 + 1 + 1 = 5. At the minimum the shift and the
    // widening cancel out.
    EXPECT_TRUE(Near(out.max, D3DXVECTOR3(2, 5, 1)));
    AxisBox bones;
    skin.BoneBox(&bones, pointers, 2);
    EXPECT_TRUE(Near(bones.max, D3DXVECTOR3(0, 4, 0))) << "the first two bones only";
}

// A model "Fish" with the child "B01", whose sibling is "B02".
struct FrameTree {
    MeshFrame root;
    MeshFrame* b01;
    MeshFrame* b02;

    FrameTree()
    {
        root.SetName("Fish");
        root.firstChild = std::make_unique<MeshFrame>();
        b01 = root.firstChild.get();
        b01->SetName("B01");
        b01->rootFlag = 0;
        b01->nextSibling = std::make_unique<MeshFrame>();
        b02 = b01->nextSibling.get();
        b02->SetName("b02");
        b02->rootFlag = 0;
    }
};

TEST(SkinData, BonesBindToTheFramesOfTheirNamesAndTheRootAsSceneRoot)
{
    SkinData skin;
    ASSERT_TRUE(ReadSkin(*AsBlob(ThreeBones().Block()), skin));
    FrameTree model;
    ASSERT_TRUE(skin.BindToFrames(&model.root, nullptr));
    // Bones hold the addresses of the frames' matrices, so the tree must outlive the binding, and
    // moving a frame moves its bone without binding again.
    EXPECT_EQ(skin.bonePointers[0], &model.root.localMatrix) << "Scene_Root, whatever the root's name";
    EXPECT_EQ(skin.bonePointers[1], &model.b01->localMatrix);
    EXPECT_EQ(skin.bonePointers[2], &model.b02->localMatrix) << "names ignore case";
    EXPECT_STREQ(model.root.name, "Fish") << "the root keeps its own name";

    // The per-object copy of the tree, below an owner node without a frame of its own.
    ANFrameNode body;
    body.firstChild = std::make_unique<ANFrameNode>();
    body.firstChild->CopyTree(&model.root);
    D3DXMATRIX* pointers[3] = {};
    // Fills the given array from the object's own copy, leaving the skin's pointers alone, so that
    // objects sharing a skin can be posed separately.
    ASSERT_TRUE(skin.BindFrames(&body, pointers));
    EXPECT_EQ(pointers[0], &body.firstChild->matrix);
    EXPECT_EQ(pointers[1], &body.firstChild->firstChild->matrix);
    EXPECT_EQ(pointers[2], &body.firstChild->firstChild->nextSibling->matrix);

    // A bone without its frame fails the binding; the ones before it stay bound.
    model.b02->SetName("Other");
    SkinData other;
    ASSERT_TRUE(ReadSkin(*AsBlob(ThreeBones().Block()), other));
    // Bones are bound in order, so B01 is already set when the search for B02 fails. Callers must
    // go by the result, not by whether pointers are set.
    EXPECT_FALSE(other.BindToFrames(&model.root, nullptr));
    EXPECT_EQ(other.bonePointers[1], &model.b01->localMatrix);
    EXPECT_EQ(other.bonePointers[2], nullptr);
    EXPECT_STREQ(model.root.name, "Fish") << "restored on failure too";
    ANFrameNode copy;
    copy.CopyTree(&model.root);
    EXPECT_FALSE(other.BindFrames(&copy, nullptr));

    SkinData bare;
    EXPECT_TRUE(bare.BindToFrames(&model.root, nullptr)) << "no skin information: nothing to bind";
}

}  // namespace
