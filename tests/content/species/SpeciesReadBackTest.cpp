// The default species as the program finds them in "Fish\": read back through the fish catalogue, the
// packed archive reader, the mesh cache (the model under the creature manager's name, its textures from
// its own archive), the part-controller registry, the skin data and the attribute cache.
#include "aquarium/FishAttributes.h"
#include "aquarium/FishCatalogue.h"
#include "core/Blob.h"
#include "core/PackFile.h"
#include "core/PathString.h"
#include "models/MeshCache.h"
#include "models/MeshFrame.h"
#include "models/PartController.h"
#include "models/PartControllerSet.h"
#include "models/PointSetList.h"
#include "models/SkinData.h"
#include "render/PackedDib.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tw::test {
namespace {

// kFish is built from kProgram, so kProgram has to stay first.
const std::string kProgram = TW_PROGRAM_DIR, kFish = kProgram + "/Fish/";

// What is expected of one species. The tests walk this table, so a new default species needs a row
// here, at its place in the order by name.
struct SpeciesCase {
    int id;
    const char* name;
    int kind;  // the header's kind byte: 0 a fish, 1 or 2 a tidewren of that kind
    bool schools;
};
// In the catalogue's order (by name); the default settings name 10103, 10109, 10201 and 10403.
const SpeciesCase kSpecies[] = {
    {10103, "Ochre tidewren", 1, false},  {10109, "Leafy tidewren", 2, false}, {10201, "Silver angelfish", 0, false},
    {10202, "Sunset veiltail", 0, false}, {10301, "Spotted puffer", 0, false}, {10403, "Cardinal tetra", 0, true},
    {10404, "Tail-spot tetra", 0, true},  {10501, "Olive ribbon eel", 0, false},
};

// The stem shared by a species' files, the name in its archive header and its attribute entry,
// such as "TW10103".
std::string Title(int id) { return "TW" + std::to_string(id); }

// The program folder made the install folder for the test.
class ProgramFolder {
public:
    // The old folder is saved in the initialiser list, before the body overwrites the global, and
    // the destructor puts it back. The path is set with its closing slash.
    ProgramFolder() : saved_(g_BaseFolder) { g_BaseFolder.Set((kProgram + "/").c_str()); }
    ~ProgramFolder() { g_BaseFolder = saved_; }

private:
    PathString saved_;
};

// A species' archive and its model, loaded as the creature manager loads it.
class Species {
public:
    // Uses EXPECT, because a gtest ASSERT returns from the function and cannot stand in a
    // constructor. A failed load leaves model null, and each test has to check that before using
    // it.
    explicit Species(int id)
    {
        const std::string path = kFish + Title(id) + ".vmf";
        EXPECT_TRUE(archive.Open(path.c_str(), PackFile::File, nullptr, true)) << path;
        const std::string name = "AQFish" + std::to_string(id);
        model = archive.IsOpen() ? g_MeshCache.LoadFromArchive(name.c_str(), &archive) : nullptr;
    }
    // The body runs before the members are destroyed, so the model is released while its archive
    // still exists.
    ~Species()
    {
        if (model)
            g_MeshCache.Release(model);
    }

    PackFile archive;
    MeshFrame* model = nullptr;
};

// The model's master vertices, whatever their layout, as positions.
std::vector<D3DXVECTOR3> Positions(MeshFrame* model)
{
    std::vector<D3DXVECTOR3> out;
    auto* vb = static_cast<IDirect3DVertexBuffer9*>(model->vertexBuffers[0]);
    void* bytes = nullptr;
    // A missing buffer or a failed lock gives an empty list.
    if (!vb || FAILED(vb->Lock(0, 0, &bytes, D3DLOCK_READONLY)))
        return out;
    // Steps by the model's own stride, so the extra data in each vertex is skipped.
    for (DWORD i = 0; i < model->vertexCount; ++i)
        out.push_back(Mesh::ReadPosition(bytes, model->stride, i));
    vb->Unlock();
    return out;
}

std::vector<uint16_t> Indices(MeshFrame* model)
{
    std::vector<uint16_t> out(model->indexCount);
    auto* ib = static_cast<IDirect3DIndexBuffer9*>(model->indexBuffers[0]);
    void* bytes = nullptr;
    if (ib && SUCCEEDED(ib->Lock(0, 0, &bytes, D3DLOCK_READONLY))) {
        // The indices are 16 bits wide, hence two bytes each. If the lock fails, the list keeps
        // its full length and holds zeros.
        std::memcpy(out.data(), bytes, out.size() * 2);
        ib->Unlock();
    }
    return out;
}

D3DXVECTOR3 Centroid(const PointSet& set)
{
    D3DXVECTOR3 c;
    EXPECT_TRUE(set.Centroid(0, &c));
    return c;
}

class SpeciesReadBackTest : public RenderFixture {
protected:
    void TearDown() override
    {
        // The attribute cache is global; clearing it after each test keeps one test's records from
        // answering the next test's lookups.
        g_FishAttributeCache.Clear();
        RenderFixture::TearDown();
    }
    // Lives as long as the test object, so the install folder is already switched when a test body
    // starts and is restored afterwards.
    ProgramFolder program_;
};

TEST_F(SpeciesReadBackTest, TheCatalogueFindsEverySpeciesWithItsKindNameAndThumbnail)
{
    FishCatalogue catalogue;
    // The order matters: the prefix is set before the scan, and thumbnails are loaded for the
    // entries the scan has found.
    catalogue.filePrefix = "TW";
    catalogue.Scan();
    catalogue.LoadThumbnails();
    // Stops the test on a mismatch, because the loop indexes kSpecies by the catalogue's position.
    ASSERT_EQ(catalogue.entries.count, int(std::size(kSpecies)));
    for (int i = 0; i < catalogue.entries.count; ++i) {
        const SpeciesCase& c = kSpecies[i];
        SCOPED_TRACE(c.id);
        const SpeciesEntry& entry = catalogue.entries[uint32_t(i)];
        EXPECT_EQ(entry.id, c.id);
        EXPECT_STREQ(entry.name, c.name) << "the name, without a line end";
        ASSERT_TRUE(entry.thumbnail);
        PackedDib thumbnail;
        thumbnail.Attach(entry.thumbnail);
        EXPECT_EQ(thumbnail.width, 78);
        EXPECT_EQ(thumbnail.height, 36);
        EXPECT_EQ(thumbnail.bitsPerPixel, 24);
        // The PackedDib only borrows the thumbnail to read its header. Detach hands it back to the
        // entry, so the local object no longer holds it when it goes out of scope.
        catalogue.entries[uint32_t(i)].thumbnail = thumbnail.Detach();

        PackFile archive;
        ASSERT_TRUE(archive.Open((kFish + Title(c.id) + ".vmf").c_str(), PackFile::File, nullptr, true));
        EXPECT_EQ(std::string(archive.Header()->name), Title(c.id)) << "the header names the file's title";
        EXPECT_EQ(archive.Header()->kind, c.kind);
        // Entries are numbered from 1, so 0 means that nothing was found.
        EXPECT_GT(archive.FindEntry("m8"), 0);
        EXPECT_GT(archive.FindEntry((Title(c.id) + ".att").c_str()), 0);
    }
}

TEST_F(SpeciesReadBackTest, ModelsLoadWithTheirTexturesFromTheirOwnArchivesUnderNamesNoOtherContentUses)
{
    // Every texture the tanks' models carry, by name.
    std::set<std::string> named;
    for (const char* tank : {"TWTank01", "TWTank02", "TWTank03"}) {
        PackFile scene;
        ASSERT_TRUE(scene.Open((kProgram + "/Scene/" + tank + ".vmf").c_str(), PackFile::File, nullptr, true));
        // Three archives lie inside each other: the scene holds Model.vmf, each entry of that is a
        // model's archive, and the names in it are collected. Each Blob is declared before the
        // PackFile opened over it, so the bytes outlive their reader.
        std::unique_ptr<Blob> models(scene.ReadEntry("Model.vmf"));
        scene.ReleaseCurrentEntry(false);
        PackFile nested(models.get());
        for (int i = 1; i <= nested.Count(); ++i) {
            std::unique_ptr<Blob> bytes(nested.ReadEntryAt(i));
            nested.ReleaseCurrentEntry(false);
            PackFile model(bytes.get());
            for (int j = 1; j <= model.Count(); ++j)
                named.insert(std::string(model.EntryAt(j)->name, PackFieldLength(model.EntryAt(j)->name)));
        }
    }
    for (const SpeciesCase& c : kSpecies) {
        SCOPED_TRACE(c.id);
        Species species(c.id);
        ASSERT_TRUE(species.model) << "the model loads through the mesh cache";
        MeshFrame& model = *species.model;
        EXPECT_EQ(model.fvf, DWORD(D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1));
        // 12 bytes of position, 4 of weight, 4 of bone indices, 12 of normal and 8 of texture
        // coordinates make 40.
        EXPECT_EQ(model.stride, 40u);
        ASSERT_EQ(model.SubsetCount(), 2u) << "the body and the fins";
        EXPECT_EQ(model.SubsetMaterial(0).cullMode, D3DCULL_CCW) << "the body is culled";
        EXPECT_EQ(model.SubsetMaterial(1).cullMode, D3DCULL_NONE) << "the fins show from both sides";
        for (size_t m = 0; m < model.materials.size(); ++m) {
            ASSERT_TRUE(model.textures[m]) << "material " << m;
            const char* texture = model.textures[m]->name;
            EXPECT_GT(species.archive.FindEntry(texture), 0) << texture << " is in the species' archive";
            EXPECT_TRUE(DeviceTexture::GetTexture(model.textures[m]));
            // The set already holds the tanks' names and grows with every species, so insert also
            // fails when two species, or two materials of one model, share a texture name.
            EXPECT_TRUE(named.insert(texture).second) << texture << " is the name of another texture";
        }
        // Only fish are held to this; a tidewren has child frames for its bones.
        EXPECT_FALSE(model.firstChild && !c.kind) << "a fish's geometry is all on its root";
    }
}

TEST_F(SpeciesReadBackTest, FishCarryNoSkinAndMoveTheirJawsEyesAndFins)
{
    // The point sets each fish must have, with the kind and part type expected of the controller
    // that moves each one.
    struct PartCase {
        const char* set;
        int kind, partType;
    } parts[] = {{"mo", kPartHinge, 2}, {"ey", kPartEye, 1}, {"pel", kPartHinge, 3}, {"per", kPartHinge, 4}};
    for (const SpeciesCase& c : kSpecies) {
        if (c.kind)
            continue;
        SCOPED_TRACE(c.id);
        Species species(c.id);
        ASSERT_TRUE(species.model);
        MeshFrame& model = *species.model;
        EXPECT_FALSE(model.skin) << "a skin would make it a tidewren";
        EXPECT_GE(model.vertexCount, 600u);
        EXPECT_LE(model.vertexCount, 1500u);
        const float length = model.box.max.z - model.box.min.z;
        // The ends of the box add up to zero exactly when it is centred: -0.5 and 0.5 do, -0.4 and
        // 0.6 do not.
        EXPECT_NEAR(model.box.min.z + model.box.max.z, 0, 1e-4f) << "the box is centred on z = 0";
        EXPECT_NEAR(model.box.min.y + model.box.max.y, 0, 1e-4f);
        EXPECT_GE(length, c.schools ? 0.75f : 0.95f) << "0.8 long for a schooling fish, up to 1.8 for one alone";
        EXPECT_LE(length, c.schools ? 0.95f : 1.85f);

        ASSERT_TRUE(model.pointSets);
        // Acquired for this model and released by the same model below; the controllers are read
        // only in between.
        PartControllerSet* controllers = g_PartControllerSets.Acquire(&model);
        ASSERT_TRUE(controllers);
        for (const PartCase& p : parts) {
            SCOPED_TRACE(p.set);
            const PointSet* set = model.pointSets->FindByName(p.set);
            ASSERT_TRUE(set);
            EXPECT_GT(set->PointCount(), 3u);
            // Matched by the address of the point set, so the controller must refer to this
            // model's own set and not to another of the same name.
            const PartController* controller = nullptr;
            for (const PartController* k : controllers->controllers)
                if (k->pointSet == set)
                    controller = k;
            ASSERT_TRUE(controller) << "a controller moves it";
            EXPECT_EQ(controller->kind, p.kind);
            EXPECT_EQ(controller->partType, p.partType);
        }
        g_PartControllerSets.Release(&model);
        const D3DXVECTOR3 mouth = Centroid(*model.pointSets->FindByName("mo"));
        // The head points along +z and the mouth must lie in the foremost tenth: with a length of
        // 1 and the box from -0.5 to 0.5, beyond 0.4.
        EXPECT_GT(mouth.z, model.box.max.z - 0.1f * length) << "the mouth is at the very front";
        const D3DXVECTOR3 left = Centroid(*model.pointSets->FindByName("pel")), right = Centroid(*model.pointSets->FindByName("per"));
        EXPECT_LT(left.x, 0);
        EXPECT_GT(right.x, 0);
        // The two fins mirror each other across x = 0.
        EXPECT_NEAR(left.x, -right.x, 1e-4f);
    }
}

TEST_F(SpeciesReadBackTest, BodiesAndEyesFaceOutward)
{
    for (const SpeciesCase& c : kSpecies) {
        SCOPED_TRACE(c.id);
        Species species(c.id);
        ASSERT_TRUE(species.model && species.model->pointSets);
        MeshFrame& model = *species.model;
        const std::vector<D3DXVECTOR3> p = Positions(&model);
        const std::vector<uint16_t> index = Indices(&model);
        // The eyes share the body's subset, so their faces can be told apart only by the vertices
        // of this point set.
        std::set<uint16_t> eye;
        const PointSet* eyes = model.pointSets->FindByName("ey");
        ASSERT_TRUE(eyes);
        for (uint16_t v : eyes->vertexIndices)
            eye.insert(v);
        // Clockwise seen from outside, each closed surface of the body subset encloses a positive
        // volume (the sum over its faces of a . (b x c) / 6); inside out, a negative one.
        const MeshSubset& body = model.subsets[0];
        // Summed apart, since the body's much larger volume would hide an eye turned inside out.
        double bodyVolume = 0, eyeVolume = 0;
        for (uint32_t t = 0; t < body.triangleCount; ++t) {
            // The three corners of face t. The face belongs to the eyes only if all three are in
            // the point set; otherwise it counts for the body.
            const uint16_t* k = &index[body.firstIndex + 3 * t];
            D3DXVECTOR3 bc;
            D3DXVec3Cross(&bc, &p[k[1]], &p[k[2]]);
            const double volume = D3DXVec3Dot(&p[k[0]], &bc) / 6;
            (eye.count(k[0]) && eye.count(k[1]) && eye.count(k[2]) ? eyeVolume : bodyVolume) += volume;
        }
        const D3DXVECTOR3 size = model.box.max - model.box.min;
        // At least a hundredth of the box's volume, so that a sum close to zero does not pass as a
        // body.
        EXPECT_GT(bodyVolume, 0.01 * size.x * size.y * size.z) << "the body is not inside out";
        EXPECT_GT(eyeVolume, 0) << "nor are the eyes";
    }
}

TEST_F(SpeciesReadBackTest, TidewrensAreSkinnedToTheirFramesWithTheTailsTipBelowTheOrigin)
{
    const char* frames[] = {"B01", "B02", "B03", "B04", "T01", "T02", "T03", "T04"};
    for (const SpeciesCase& c : kSpecies) {
        if (!c.kind)
            continue;
        SCOPED_TRACE(c.id);
        Species species(c.id);
        ASSERT_TRUE(species.model);
        MeshFrame& model = *species.model;
        ASSERT_TRUE(model.skin) << "the skin is on the root";
        const SkinData& skin = *model.skin;
        EXPECT_LE(skin.BoneCount(), 20u);
        EXPECT_LE(skin.paletteSize, 20u);
        EXPECT_GE(skin.maxInfluences, 1u);
        EXPECT_LE(skin.maxInfluences, 3u);
        EXPECT_EQ(skin.vertexCount, model.vertexCount);
        // The loop below uses one index for both the combinations and the subsets, so their counts
        // must agree first.
        ASSERT_EQ(skin.combinationCount, model.SubsetCount()) << "one bone combination per subset";
        for (uint32_t i = 0; i < skin.combinationCount; ++i) {
            const D3DXBONECOMBINATION* combination = skin.Combination(i);
            ASSERT_TRUE(combination);
            // Combinations count in faces and subsets in indices, three to a face: first index 300
            // is face 100.
            EXPECT_EQ(combination->FaceStart, model.subsets[i].firstIndex / 3);
            EXPECT_EQ(combination->FaceCount, model.subsets[i].triangleCount);
            // A palette may be shorter than paletteSize; the marker ends it and must not be taken
            // for a bone number.
            for (uint32_t k = 0; k < skin.paletteSize && combination->BoneId[k] != SkinData::kEndOfPalette; ++k)
                EXPECT_LT(combination->BoneId[k], skin.BoneCount());
        }
        for (const char* frame : frames)
            EXPECT_TRUE(model.FindByName(frame)) << frame;
        // Bound to the model's own frames, at rest every palette matrix is the identity and the frames
        // stand where the bind matrices say.
        D3DXMATRIX* bones[20] = {};
        // Gets one pointer per bone, so the array's 20 places match the limit on BoneCount above.
        // The cast is needed because skin is a const reference here.
        ASSERT_TRUE(const_cast<SkinData&>(skin).BindToFrames(&model, bones));
        std::map<std::string, D3DXMATRIX> combined;
        std::function<void(MeshFrame*, const D3DXMATRIX&)> combine = [&](MeshFrame* f, const D3DXMATRIX& parent) {
            for (; f; f = f->nextSibling.get()) {
                // The parent's combined matrix goes on the right, as row vectors require; children
                // then receive the product, so each entry is a full transform to model space.
                const D3DXMATRIX m = f->localMatrix * parent;
                combined[f == &model ? "Scene_Root" : f->name] = m;
                combine(f->firstChild.get(), m);
            }
        };
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        combine(&model, identity);
        for (uint32_t b = 0; b < skin.BoneCount(); ++b) {
            const char* name = skin.skinInfo->GetBoneName(b);
            // Checked before the lookup below, because operator[] would quietly add an entry for
            // an unknown name.
            ASSERT_TRUE(name && combined.count(name)) << b;
            // The offset matrix takes a vertex from model space into the bone's, and the frame's
            // combined matrix takes it back. At rest the two cancel, so skinning leaves the mesh
            // as it was modelled.
            const D3DXMATRIX atRest = skin.offsetMatrices[b] * combined[name];
            for (int k = 0; k < 16; ++k)
                EXPECT_NEAR(atRest.m[k / 4][k % 4], identity.m[k / 4][k % 4], 1e-4f) << name;
        }
        const D3DXMATRIX& tip = combined["T04"];
        EXPECT_NEAR(tip._41, 0, 1e-5f) << "the tail's tip is straight below the origin";
        EXPECT_NEAR(tip._43, 0, 1e-5f);
        // _41 to _43 hold the position, so _42 is the height: the tip hangs more than 0.5 below
        // the origin.
        EXPECT_LT(tip._42, -0.5f);
        const float height = model.box.max.y - model.box.min.y;
        EXPECT_GT(height, 1.3f) << "about 1.5 tall";
        EXPECT_LT(height, 1.7f);
        ASSERT_TRUE(model.pointSets);
        EXPECT_TRUE(model.pointSets->FindByName("ey"));
        ASSERT_TRUE(model.pointSets->FindByName("mo"));
        const D3DXVECTOR3 mouth = Centroid(*model.pointSets->FindByName("mo"));
        const D3DXVECTOR3 snout(combined["B04"]._41, combined["B04"]._42, combined["B04"]._43), apart = mouth - snout;
        EXPECT_GT(mouth.z, snout.z) << "the mouth is along the snout, ahead of its root";
        // Being ahead is not enough; the mouth must also be close to the frame it belongs to.
        EXPECT_LT(D3DXVec3Length(&apart), 0.35f);
    }
}

TEST_F(SpeciesReadBackTest, TidewrenWeightsInTheVerticesAgreeWithTheSkinsInfluences)
{
    for (const SpeciesCase& c : kSpecies) {
        if (!c.kind)
            continue;
        SCOPED_TRACE(c.id);
        Species species(c.id);
        ASSERT_TRUE(species.model && species.model->skin);
        const SkinData& skin = *species.model->skin;
        const DWORD count = species.model->vertexCount;
        // Per vertex, the weight of each bone from the influences.
        std::vector<std::map<uint32_t, float>> influence(count);
        // The skin lists vertices by bone, while the vertex buffer lists bones by vertex, so the
        // influences are turned round here to be compared vertex by vertex.
        for (uint32_t b = 0; b < skin.BoneCount(); ++b) {
            const DWORD n = skin.skinInfo->GetNumBoneInfluences(b);
            std::vector<DWORD> vertices(n);
            std::vector<float> weights(n);
            ASSERT_EQ(skin.skinInfo->GetBoneInfluence(b, vertices.data(), weights.data()), D3D_OK);
            for (DWORD i = 0; i < n; ++i) {
                // Checked before the number is used as an index into influence.
                ASSERT_LT(vertices[i], count);
                influence[vertices[i]][b] += weights[i];
            }
        }
        auto* vb = static_cast<IDirect3DVertexBuffer9*>(species.model->vertexBuffers[0]);
        void* bytes = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
        int disagree = 0;
        for (DWORD v = 0; v < count; ++v) {
            const auto* vertex = static_cast<const uint8_t*>(bytes) + v * species.model->stride;
            float weight;
            // The weight follows the 12 bytes of position, and the bone indices follow the weight
            // at byte 16.
            std::memcpy(&weight, vertex + 12, 4);
            const uint8_t* slots = vertex + 16;
            float sum = 0;
            for (const auto& [bone, w] : influence[v])
                sum += w;
            // A vertex stores one weight and the second is what remains to 1: slots 3 and 4 with
            // weight 0.75 give bone 3 0.75 and bone 4 0.25. The slots are compared directly with
            // the skin's bone numbers, so the two numberings must be the same.
            std::map<uint32_t, float> baked{{slots[0], weight}};
            // Adding instead of assigning keeps the total at 1 when both slots name the same bone.
            baked[slots[1]] += 1 - weight;
            // A vertex on a single bone has weight 1 and leaves 0 for the second slot, which the
            // influences do not list.
            std::erase_if(baked, [](const auto& entry) { return entry.second <= 0; });
            // Equal sizes here and every baked bone found below together mean that both sides name
            // the same bones.
            bool same = std::fabs(sum - 1) < 1e-4f && baked.size() == influence[v].size();
            for (const auto& [bone, w] : baked)
                same = same && influence[v].count(bone) && std::fabs(influence[v][bone] - w) < 1e-4f;
            disagree += !same;
        }
        vb->Unlock();
        EXPECT_EQ(disagree, 0) << "vertices whose weights and bones differ from the influences";
    }
}

TEST_F(SpeciesReadBackTest, AttributesAreFiniteInRangeAndTellTheSpeciesApart)
{
    std::vector<FishAttributeBlock> fish;
    for (const SpeciesCase& c : kSpecies) {
        SCOPED_TRACE(c.id);
        PackFile archive;
        ASSERT_TRUE(archive.Open((kFish + Title(c.id) + ".vmf").c_str(), PackFile::File, nullptr, true));
        const FishAttributes* record = g_FishAttributeCache.Get(c.id, &archive);
        ASSERT_TRUE(record);
        const FishAttributeBlock& b = record->block;
        // Tested for being finite one by one, because a field such as fSizeFactor has no upper
        // limit below and infinity would get past it.
        const float fields[] = {b.fSchoolPower, b.fNormalSpeed, b.fMaxSpeed, b.fNormalWaveSize, b.fNormalFreq,
                                b.fElasticity, b.fPivotFraction, b.fDragFactor, b.fSchoolRange, b.fSizeFactor,
                                b.fPitchLimit};
        for (float f : fields)
            EXPECT_TRUE(std::isfinite(f));
        EXPECT_GT(b.fNormalSpeed, 0.f);
        EXPECT_LT(b.fNormalSpeed, 0.6f) << "faster than about 0.5, a fish overshoots and stalls by turns";
        EXPECT_GT(b.fSizeFactor, 0.f);
        EXPECT_GT(b.fPivotFraction, 0.f);
        EXPECT_LE(b.fPivotFraction, 1.f);
        EXPECT_GT(b.fDragFactor, 0.f);
        EXPECT_LT(b.fDragFactor, 0.9f);
        EXPECT_GT(b.fPitchLimit, 0.f);
        EXPECT_LE(b.fPitchLimit, 1.f);
        EXPECT_GE(b.SegmentCount, 8);
        EXPECT_LE(b.SegmentCount, 21) << "the palette holds 20 pieces";
        // Compares two truths: schooling species must have a positive value and all others must
        // not. The range on the next line follows the same rule.
        EXPECT_EQ(b.fSchoolPower > 0, c.schools);
        EXPECT_EQ(b.fSchoolRange > 0, c.schools);
        EXPECT_EQ(archive.FindEntry((Title(c.id) + ".att+").c_str()) != 0, b.SegmentCount != 8)
            << "att+ only where the segment count is not the default";
        if (!c.kind) {
            EXPECT_GT(b.fNormalWaveSize, 0.f);
            EXPECT_GT(b.fNormalFreq, 0.f);
            EXPECT_GT(b.fElasticity, 0.f);
            // Kept as a copy for the comparison after the loop; tidewrens are left out of it.
            fish.push_back(b);
        }
    }
    // Each pair is compared once. Two fish count as alike only if all four swimming values are
    // equal, so a difference in one is enough.
    for (size_t i = 0; i < fish.size(); ++i)
        for (size_t j = i + 1; j < fish.size(); ++j)
            EXPECT_FALSE(fish[i].fNormalSpeed == fish[j].fNormalSpeed && fish[i].fNormalWaveSize == fish[j].fNormalWaveSize &&
                         fish[i].fNormalFreq == fish[j].fNormalFreq && fish[i].fElasticity == fish[j].fElasticity)
                << "fish " << i << " and " << j << " swim alike";
}

TEST(SpeciesMaker, TwoRunsWriteTheSameBytesAndTheSpeciesStaySmall)
{
    TempFolder folder;
    // The maker is given the temporary folder to work in, so the shaders are put there before it
    // runs.
    std::filesystem::copy(kProgram + "/Shader", folder / "Shader");
    // Run through a shell: the variable selects SDL's offscreen driver, which needs no display,
    // and the quotes keep paths with spaces whole.
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen '") + TW_SPECIESMAKER + "' '" + folder.Path() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    uintmax_t total = 0;
    // The two pools and three files for each of the eight species make 26 files.
    std::vector<std::string> files = {"ASPool1.vmf", "ASPool2.vmf"};
    for (const SpeciesCase& c : kSpecies)
        for (const char* extension : {".vmf", ".bmp", ".txt"})
            files.push_back(Title(c.id) + extension);
    for (const std::string& file : files) {
        const std::string again = TempFolder::Read(folder / ("Fish/" + file));
        // Two empty reads would compare as equal, so this must hold for the next check to mean
        // anything.
        EXPECT_FALSE(again.empty()) << file;
        // A plain comparison inside EXPECT_TRUE keeps a failure from printing both binary files.
        EXPECT_TRUE(again == TempFolder::Read(kFish + file)) << file << " differs from the build's";
        total += again.size();
    }
    // 4 shifted left by 20 bits is 4 MiB, the limit for all the files together.
    EXPECT_LT(total, uintmax_t(4) << 20) << "the species take " << total << " bytes";
}

}  // namespace
}  // namespace tw::test
