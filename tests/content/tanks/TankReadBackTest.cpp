// The default tanks as the program finds them in "Scene\": read back through the packed archive
// reader, the model cache, the "Model.info" record readers, the parameter block and marker-box
// readers, the packed-bitmap reader and the title reader.
#include "aquarium/ModelInfo.h"
#include "aquarium/SceneBox.h"
#include "aquarium/TankParams.h"
#include "core/Blob.h"
#include "core/DataStream.h"
#include "core/PackFile.h"
#include "models/MeshCache.h"
#include "models/MeshFrame.h"
#include "models/PointSetList.h"
#include "render/PackedDib.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tw::test {
namespace {

// The path ends in a slash, so a tank's name and extension can be appended directly.
const std::string kScene = std::string(TW_PROGRAM_DIR) + "/Scene/";

struct TankCase {
    const char* name;
    const char* title;
};
const TankCase kTanks[] = {{"TWTank01", "Rocky reef"}, {"TWTank02", "Seagrass lagoon"}, {"TWTank03", "Sunken garden"}};

// One object as "Model.info" stores it: a fixed head, a name and one or two blocks. The water
// shadow values stay zero for objects of other types, whose records have no such block.
struct ObjectRecord {
    ModelInfoRecord head;
    std::string name;
    uint8_t drawLast = 0;
    float waterShadow[2] = {0, 0};
};

// The models a tank names, loaded through the cache from its "Model.vmf", with the records that place
// them.
class Tank {
public:
    // A constructor can't use the fatal assertions, so a failed open is only recorded here and the
    // object still exists afterwards.
    explicit Tank(const std::string& name)
    {
        const std::string path = kScene + name + ".vmf";
        EXPECT_TRUE(archive.Open(path.c_str(), PackFile::File, nullptr, true)) << path;
    }
    // Each loaded model is given back to the shared cache once. Null entries stand for models that
    // failed to load. This body runs before the members are destroyed, so the models are released
    // while their archives' bytes still exist.
    ~Tank()
    {
        for (MeshFrame* model : models)
            if (model)
                g_MeshCache.Release(model);
    }

    // The archive is told to let go of the blob without freeing it, because the returned pointer
    // becomes its owner. An entry that can't be found gives a null pointer.
    std::unique_ptr<Blob> Entry(const char* entry)
    {
        Blob* blob = archive.ReadEntry(entry);
        if (blob)
            archive.ReleaseCurrentEntry(false);
        return std::unique_ptr<Blob>(blob);
    }

    // Reads "Model.info" and loads every model it names.
    void Load()
    {
        std::unique_ptr<Blob> info = Entry("Model.info");
        // Kept as a member, unlike the info, because tests open the nested archive again after
        // loading.
        modelArchive = Entry("Model.vmf");
        ASSERT_TRUE(info && modelArchive);
        DataStream in;
        ASSERT_TRUE(in.Open(nullptr, DataStream::kMemory, info.get()));
        // The stream has to be read in its stored order: the model names, a 16-bit object count,
        // then that many records. Nothing marks where a record starts, so a read of the wrong
        // length would shift all that follow.
        ASSERT_TRUE(ModelInfo::ReadModelNames(in, names));
        uint16_t count = 0;
        ASSERT_TRUE(ModelInfo::ReadExact(in, &count, 2));
        for (uint16_t i = 0; i < count; ++i) {
            ObjectRecord r;
            // The head is read straight into the struct, so the struct's layout has to match the
            // stored bytes exactly.
            ASSERT_TRUE(ModelInfo::ReadExact(in, &r.head, sizeof r.head)) << i;
            ASSERT_TRUE(ModelInfo::ReadName(in, r.name)) << i;
            uint32_t length = 0;
            // The number passed in is the room at the destination, and length receives the size of
            // the block, which must fill it exactly.
            ASSERT_TRUE(ModelInfo::ReadBlock(in, &r.drawLast, 1, length));
            EXPECT_EQ(length, 1u);
            // Only this type carries a second block. Reading one for another type would eat into
            // the next record.
            if (r.head.type == ModelInfo::kWaterShadowType) {
                ASSERT_TRUE(ModelInfo::ReadBlock(in, r.waterShadow, 8, length));
                EXPECT_EQ(length, 8u);
            }
            EXPECT_EQ(r.head.version, 1);
            // Fatal, because ModelOf uses this index without a check.
            ASSERT_LT(r.head.modelIndex, names.size()) << "object " << i;
            objects.push_back(r);
        }
        // Ending exactly at the blob's size shows that the records were split as they were
        // written.
        EXPECT_EQ(in.Tell(), long(info->size)) << "nothing after the records";

        PackFile nested(modelArchive.get());
        ASSERT_TRUE(nested.IsOpen());
        for (const std::string& model : names) {
            const std::string file = model + ".vmf";
            std::unique_ptr<Blob> bytes(nested.ReadEntry(file.c_str()));
            // The same hand-over as in Entry: the unique_ptr owns the bytes from here on.
            nested.ReleaseCurrentEntry(false);
            ASSERT_TRUE(bytes) << file;
            MeshFrame* root = g_MeshCache.LoadFromFile(file.c_str(), PackFile::Memory, bytes.get());
            EXPECT_TRUE(root) << file << " loads";
            // A failed load is stored as null instead of being skipped, so models, modelBytes and
            // names keep the same index for the same model.
            models.push_back(root);
            modelBytes.push_back(std::move(bytes));
        }
    }

    // The object's model, and the model's world box corners.
    MeshFrame* ModelOf(const ObjectRecord& r) const { return models[r.head.modelIndex]; }
    // A rotation can turn any corner into an extreme one, so all eight corners are transformed and
    // a new box is grown around them. Transforming just min and max would give a wrong box.
    static void WorldBox(const MeshFrame* model, const D3DXMATRIX& world, const AxisBox& local, AxisBox& out)
    {
        (void)model;
        // The box starts inside out, so the first corner replaces both its limits.
        out.min = D3DXVECTOR3(1e30f, 1e30f, 1e30f);
        out.max = -out.min;
        for (int k = 0; k < 8; ++k) {
            // The bits of k choose the side on each axis: 1 for x, 2 for y, 4 for z. With k = 5
            // the corner is max x, min y, max z.
            const D3DXVECTOR3 corner(k & 1 ? local.max.x : local.min.x, k & 2 ? local.max.y : local.min.y,
                                     k & 4 ? local.max.z : local.min.z);
            D3DXVECTOR3 p;
            D3DXVec3TransformCoord(&p, &corner, &world);
            out.Extend(p, p);
        }
    }

    PackFile archive;
    std::unique_ptr<Blob> modelArchive;
    std::vector<std::unique_ptr<Blob>> modelBytes;
    std::vector<std::string> names;
    std::vector<ObjectRecord> objects;
    // Borrowed from g_MeshCache and given back in the destructor. A record's modelIndex selects
    // from this list.
    std::vector<MeshFrame*> models;
};

// The model's triangles in world space, from its master buffers.
std::vector<std::array<D3DXVECTOR3, 3>> WorldTriangles(MeshFrame* model, const D3DXMATRIX& world)
{
    std::vector<std::array<D3DXVECTOR3, 3>> triangles;
    // Only the first vertex and index buffers are read. A model without either gives an empty
    // list, as does a failed lock.
    IDirect3DVertexBuffer9* vb = model->vertexBuffers.count ? static_cast<IDirect3DVertexBuffer9*>(model->vertexBuffers[0]) : nullptr;
    IDirect3DIndexBuffer9* ib = model->indexBuffers.count ? static_cast<IDirect3DIndexBuffer9*>(model->indexBuffers[0]) : nullptr;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vb || !ib || FAILED(vb->Lock(0, 0, &vertices, D3DLOCK_READONLY)))
        return triangles;
    if (FAILED(ib->Lock(0, 0, &indices, D3DLOCK_READONLY))) {
        // The vertex buffer is already locked at this point and has to be unlocked on this way out
        // too.
        vb->Unlock();
        return triangles;
    }
    const auto* index = static_cast<const uint16_t*>(indices);
    // Adding 2 to t rather than subtracting from the unsigned count avoids wrapping round at zero,
    // and drops an incomplete last triangle: with 7 indices t takes 0 and 3, and 6 ends the loop.
    for (DWORD t = 0; t + 2 < model->indexCount; t += 3) {
        std::array<D3DXVECTOR3, 3> tri;
        for (int k = 0; k < 3; ++k) {
            // The stride comes from the model because its vertices may carry more than a position.
            const D3DXVECTOR3 p = Mesh::ReadPosition(vertices, model->stride, index[t + DWORD(k)]);
            D3DXVec3TransformCoord(&tri[size_t(k)], &p, &world);
        }
        triangles.push_back(tri);
    }
    ib->Unlock();
    vb->Unlock();
    return triangles;
}

// A closed hull holds the point when a ray from it crosses the hull an odd number of times.
bool Inside(const std::vector<std::array<D3DXVECTOR3, 3>>& hull, const D3DXVECTOR3& p)
{
    // The ray goes straight up from the point, so the work splits in two: whether the point lies
    // under the triangle as seen from above, then whether the triangle is higher than the point.
    int crossings = 0;
    for (const auto& t : hull) {
        // The sign tells on which side of the line from a to b the point lies in the xz plane.
        auto edge = [&](const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x); };
        const float e0 = edge(t[0], t[1]), e1 = edge(t[1], t[2]), e2 = edge(t[2], t[0]);
        // The point is under the triangle when all three signs agree. Either sign will do, since
        // triangles facing up and down wind opposite ways in this view. A point exactly on an edge
        // counts for neither neighbour.
        if (!((e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0)))
            continue;
        D3DXVECTOR3 ab = t[1] - t[0], ac = t[2] - t[0], n;
        D3DXVec3Cross(&n, &ab, &ac);
        // A triangle standing upright has no single height above the point, and n.y is the divisor
        // below.
        if (std::fabs(n.y) < 1e-12f)
            continue;
        // The plane's height at the point's x and z is compared with the point, adding 1 when the
        // plane is above. For a level triangle at y = 3, a point at y = 1 adds a crossing and one
        // at y = 5 doesn't.
        crossings += t[0].y - (n.x * (p.x - t[0].x) + n.z * (p.z - t[0].z)) / n.y > p.y;
    }
    return crossings % 2 == 1;
}

// Boxes that share a face still count as within, as the comparisons allow equality.
bool Within(const AxisBox& inner, const AxisBox& outer)
{
    return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.min.z >= outer.min.z &&
           inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

// Strict, unlike the box version: a point exactly on a wall is not within.
bool Within(const D3DXVECTOR3& p, const AxisBox& box)
{
    return p.x > box.min.x && p.y > box.min.y && p.z > box.min.z && p.x < box.max.x && p.y < box.max.y && p.z < box.max.z;
}

class TankReadBackTest : public RenderFixture {};

TEST_F(TankReadBackTest, EveryTankHasItsEntriesItsWholeParameterBlockItsThumbnailAndItsTitle)
{
    for (const TankCase& c : kTanks) {
        SCOPED_TRACE(c.name);
        Tank tank(c.name);
        ASSERT_TRUE(tank.archive.IsOpen());
        // The header holds the name without folder or extension, so it is compared with the bare
        // case name.
        EXPECT_EQ(std::string(tank.archive.Header()->name), c.name) << "the header names the file's title";
        for (const char* entry : {"Model.info", "Model.vmf", "SeaSet.AN", kSceneBoxEntryName})
            EXPECT_GT(tank.archive.FindEntry(entry), 0) << entry;
        std::unique_ptr<Blob> params = tank.Entry("SeaSet.AN");
        ASSERT_TRUE(params);
        // The full size is checked before reading, so the values below all come from the file and
        // none from the zeroed struct.
        EXPECT_EQ(params->size, TankParams::Size);
        TankParams read{};
        read.Read(params->data, params->size);
        EXPECT_NEAR(read.fieldOfView, 0.8f, 0.1f);
        EXPECT_GT(read.farClip, read.nearClip);
        // The direction is the way the light travels, and y points up, so falling light has a
        // negative y.
        EXPECT_LT(read.lightDirection.y, 0) << "the light falls from above";
        EXPECT_GT(read.causticParam1, 0) << "the caustics show";

        PackedDib thumbnail;
        ASSERT_TRUE(thumbnail.LoadBmp((kScene + c.name + ".bmp").c_str(), DataStream::kFile, nullptr));
        EXPECT_EQ(thumbnail.width, 128);
        EXPECT_EQ(thumbnail.height, 80);
        EXPECT_EQ(thumbnail.bitsPerPixel, 24);

        PathString title;
        title.Set((kScene + c.name + ".vmf").c_str());
        // The path object serves as input and output: it goes in as the tank's ".vmf" path and
        // comes back holding the title text.
        DataStream().ReadCompanionText(&title);
        EXPECT_STREQ(title.path, c.title) << "the title, without a line end";
    }
}

TEST_F(TankReadBackTest, ModelsLoadWithEveryTextureFromTheirOwnArchive)
{
    for (const TankCase& c : kTanks) {
        SCOPED_TRACE(c.name);
        Tank tank(c.name);
        ASSERT_NO_FATAL_FAILURE(tank.Load());
        PackFile nested(tank.modelArchive.get());
        for (size_t i = 0; i < tank.names.size(); ++i) {
            SCOPED_TRACE(tank.names[i]);
            EXPECT_LE(tank.names[i].size(), 18u) << "a model name is at most 18 characters";
            MeshFrame* model = tank.models[i];
            ASSERT_TRUE(model);
            // The bytes kept by Load are opened again as an archive, to look for the textures
            // where the model itself came from.
            PackFile own(tank.modelBytes[i].get());
            ASSERT_TRUE(own.IsOpen());
            EXPECT_EQ(std::string(own.Header()->name), "");
            // Materials and textures share an index.
            for (size_t m = 0; m < model->materials.size(); ++m) {
                if (model->materials[m].cullMode == 0)
                    continue;  // a hidden subset: obstacle hulls and markers need no texture
                ASSERT_TRUE(model->textures[m]) << "material " << m << " has its texture";
                const char* texture = model->textures[m]->name;
                // Finding the name in this archive rules out a texture that was already in memory
                // from another model.
                EXPECT_GT(own.FindEntry(texture), 0) << texture << " is in the model's own archive";
                EXPECT_TRUE(DeviceTexture::GetTexture(model->textures[m]) != nullptr);
            }
        }
    }
}

TEST_F(TankReadBackTest, MarkerBoxesPutWaterBubblesDocksAndZonesWhereCreaturesCanUseThem)
{
    for (const TankCase& c : kTanks) {
        SCOPED_TRACE(c.name);
        Tank tank(c.name);
        ASSERT_NO_FATAL_FAILURE(tank.Load());
        SceneBoxList boxes;
        std::unique_ptr<Blob> entry = tank.Entry(kSceneBoxEntryName);
        ASSERT_TRUE(boxes.Load(entry.get()));
        const SceneBox* ocean = boxes.Find("ocean");
        const SceneBox* bubble = boxes.Find("bubble");
        ASSERT_TRUE(ocean && bubble);
        AxisBox water;
        // With a factor of 1 the bounds are the marker box at its own size.
        ocean->Bounds(water, 1);

        // The scene box, over every object's world corners, holds the water.
        AxisBox scene{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
        std::vector<std::vector<std::array<D3DXVECTOR3, 3>>> hulls;
        for (const ObjectRecord& r : tank.objects) {
            AxisBox box;
            Tank::WorldBox(tank.ModelOf(r), r.head.world, tank.ModelOf(r)->box, box);
            scene.Extend(box.min, box.max);
            // Type 4 marks the obstacle hulls. Their triangles are taken in world space, so they
            // can be tested directly against the box centres.
            if (r.head.type == 4)
                hulls.push_back(WorldTriangles(tank.ModelOf(r), r.head.world));
        }
        EXPECT_TRUE(Within(water, scene)) << "the ocean box lies inside the scene";
        EXPECT_TRUE(Within(bubble->Centre(), water)) << "the bubble source is in the water";
        EXPECT_GE(hulls.size(), 2u) << "the solid rocks have hulls";

        int docks = 0, zones = 0;
        for (const SceneBox* box : boxes) {
            // The kind is recognised by a part of the name, and the match is case-sensitive.
            if (std::strstr(box->name, "Dock")) {
                ++docks;
                EXPECT_TRUE(Within(box->Centre(), water)) << box->name << " in the water";
                for (const auto& hull : hulls)
                    EXPECT_FALSE(Inside(hull, box->Centre())) << box->name << " outside every hull";
            }
            if (std::strstr(box->name, "Tree")) {
                ++zones;
                AxisBox reach;
                box->Bounds(reach, 2);  // a zone pushes out to twice its half sizes
                EXPECT_TRUE(Within(reach, water)) << box->name << "'s reach stays clear of the walls";
            }
        }
        // The counts keep the checks in the loop from passing merely because no box had a matching
        // name.
        EXPECT_GE(docks, 2);
        EXPECT_GE(zones, 1);
    }
}

// Seen from the home camera in a 16:9 view, the front glass nearly fills the view, the water line lies
// at or above its top and the sand at its bottom.
TEST_F(TankReadBackTest, TheHomeViewLooksThroughTheFrontGlass)
{
    for (const TankCase& c : kTanks) {
        SCOPED_TRACE(c.name);
        Tank tank(c.name);
        std::unique_ptr<Blob> params = tank.Entry("SeaSet.AN");
        std::unique_ptr<Blob> entry = tank.Entry(kSceneBoxEntryName);
        ASSERT_TRUE(params && entry);
        TankParams p{};
        p.Read(params->data, params->size);
        SceneBoxList boxes;
        ASSERT_TRUE(boxes.Load(entry.get()));
        AxisBox water;
        boxes.Find("ocean")->Bounds(water, 1);

        // The camera's home view: oriented by yaw, pitch and roll, standing at the home eye.
        D3DXMATRIX orientation, view, projection, viewProjection;
        // The stored angles are pitch in x, yaw in y and roll in z, while the function takes yaw
        // first.
        D3DXMatrixRotationYawPitchRoll(&orientation, p.cameraAngles.y, p.cameraAngles.x, p.cameraAngles.z);
        // The eye goes into the fourth row, where D3DX's row-vector matrices keep the translation.
        // It is set after the rotation, which overwrites the whole matrix.
        orientation._41 = p.homeEye.x;
        orientation._42 = p.homeEye.y;
        orientation._43 = p.homeEye.z;
        // The matrix so far places the camera in the world. Its inverse brings the world into the
        // camera's space.
        D3DXMatrixInverse(&view, nullptr, &orientation);
        D3DXMatrixPerspectiveFovLH(&projection, p.fieldOfView, 16.f / 9.f, p.nearClip, p.farClip);
        D3DXMatrixMultiply(&viewProjection, &view, &projection);
        // The transform divides by w, so the view spans -1 to 1 on both axes, with y = 1 at the
        // top and x = 1 at the right.
        auto screen = [&](float x, float y, float z) {
            D3DXVECTOR3 out, in(x, y, z);
            D3DXVec3TransformCoord(&out, &in, &viewProjection);
            return out;
        };
        // The viewer looks towards larger z, so the front glass is at the water's smallest z.
        const float front = water.min.z, middle = (water.min.y + water.max.y) / 2;
        EXPECT_LT(p.homeEye.z, front - 1) << "the eye stands in front of the glass";
        EXPECT_GE(screen(0, water.max.y, front).y, 1.f) << "the water line at or above the top";
        for (float x : {water.min.x, water.max.x}) {
            // The absolute value lets one pair of limits serve the left and the right edge. At
            // 0.97 a strip of 1.5 percent of the view's width stays beside the glass.
            const float edge = std::fabs(screen(x, middle, front).x);
            EXPECT_GE(edge, 0.97f) << "the glass reaches the edge of the view at x = " << x;
            EXPECT_LE(edge, 1.15f) << "with little beyond it";
        }
        const float floor = screen(0, water.min.y, front).y;
        EXPECT_LE(floor, -0.8f) << "the tank's floor at the bottom of the view";
        EXPECT_GE(floor, -1.15f);
        EXPECT_LE(screen(0, water.min.y + 1, front).y, -0.5f) << "the sand low in the view";
    }
}

TEST_F(TankReadBackTest, TheDefaultTankShowsEveryKindOfSceneObject)
{
    Tank tank("TWTank02");
    ASSERT_NO_FATAL_FAILURE(tank.Load());
    // Names are compared in upper case. The cast matters because toupper is undefined for negative
    // char values.
    auto upper = [](std::string s) {
        for (char& ch : s)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    };
    // The flags gather over all objects, so it doesn't matter which object shows a kind or in what
    // order they come.
    bool plantByRecord = false, plantBySway = false, obstacle = false, decorByRecord = false, decorByModel = false;
    bool waterShadow = false, marker = false, frame = false;
    const ObjectRecord* picture = nullptr;
    for (const ObjectRecord& r : tank.objects) {
        const MeshFrame* model = tank.ModelOf(r);
        const std::string name = upper(tank.names[r.head.modelIndex]);
        const uint8_t type = r.head.type;
        // One byte more than the tag and zeroed, so the four copied bytes end as a string.
        char tag[5] = {};
        std::memcpy(tag, &model->partControllerTag, 4);
        plantByRecord |= type == 1 && model->sway;
        // A type 0 record doesn't say that it is a plant. The model's sway block does, through a
        // fourth value of exactly 1.
        plantBySway |= type == 0 && model->sway && model->sway->values[3] == 1.0f;
        obstacle |= type == 4;
        decorByRecord |= type == 10 && model->pointSets && model->pointSets->sets.count > 0 && model->partControllerData;
        // For a type 0 object either the DEFO tag or a non-empty list of point sets is enough,
        // whereas type 10 above needs point sets and controller data together.
        decorByModel |= type == 0 && (std::string(tag) == "DEFO" || (model->pointSets && model->pointSets->sets.count > 0));
        waterShadow |= type == 12 && r.waterShadow[1] > 0;
        marker |= type == 13;
        frame |= name.find("_PFRAME") != std::string::npos;
        // Points into tank.objects, which doesn't change after Load, so the pointer stays valid
        // for the checks below.
        if (name.find("_PICTURE") != std::string::npos)
            picture = &r;
    }
    EXPECT_TRUE(plantByRecord) << "a swaying plant selected by its record";
    EXPECT_TRUE(plantBySway) << "a swaying plant selected by its sway block";
    EXPECT_TRUE(obstacle);
    EXPECT_TRUE(decorByRecord) << "animated decor by its record, with point sets and controllers";
    EXPECT_TRUE(decorByModel) << "animated decor by its model";
    EXPECT_TRUE(waterShadow);
    EXPECT_TRUE(marker);
    EXPECT_TRUE(frame) << "a photo frame";
    ASSERT_TRUE(picture) << "a picture";

    // The photos are drawn on the picture model's first four vertices as they stand: its world is the
    // identity, and they are its corners bottom-right, bottom-left, top-right, top-left, facing the
    // viewer, inside the water.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Compared exactly, not within a tolerance.
    EXPECT_EQ(picture->head.world, identity);
    MeshFrame* model = tank.ModelOf(*picture);
    // Fatal, because four vertices are read from the buffer below.
    ASSERT_GE(model->vertexCount, 4u);
    void* vertices = nullptr;
    auto* vb = static_cast<IDirect3DVertexBuffer9*>(model->vertexBuffers[0]);
    ASSERT_EQ(vb->Lock(0, 0, &vertices, D3DLOCK_READONLY), D3D_OK);
    D3DXVECTOR3 corner[4];
    for (UINT i = 0; i < 4; ++i)
        corner[i] = Mesh::ReadPosition(vertices, model->stride, i);
    // The positions have been copied, so the buffer is unlocked before any check could leave the
    // test.
    vb->Unlock();
    const D3DXVECTOR3 &bottomRight = corner[0], &bottomLeft = corner[1], &topRight = corner[2], &topLeft = corner[3];
    EXPECT_GT(bottomRight.x, bottomLeft.x);
    EXPECT_GT(topRight.x, topLeft.x);
    EXPECT_GT(topLeft.y, bottomLeft.y);
    EXPECT_GT(topRight.y, bottomRight.y);
    D3DXVECTOR3 across = topRight - topLeft, below = bottomRight - bottomLeft, up = topLeft - bottomLeft, facing;
    EXPECT_NEAR(D3DXVec3Length(&across), D3DXVec3Length(&below), 1e-3f) << "a rectangle";
    // For a picture upright in the xy plane, up (0, 1, 0) cross across (1, 0, 0) is (0, 0, -1),
    // which points to the viewer on the small z side. Swapping the two would flip the sign.
    D3DXVec3Cross(&facing, &up, &across);
    EXPECT_LT(facing.z, 0) << "facing the viewer";
    SceneBoxList boxes;
    std::unique_ptr<Blob> entry = tank.Entry(kSceneBoxEntryName);
    ASSERT_TRUE(boxes.Load(entry.get()));
    AxisBox water;
    boxes.Find("ocean")->Bounds(water, 1);
    for (const D3DXVECTOR3& p : corner)
        EXPECT_TRUE(Within(p, water));
}

TEST_F(TankReadBackTest, TheFrontPaneIsTheNearestTranslucentSubset)
{
    Tank tank("TWTank02");
    ASSERT_NO_FATAL_FAILURE(tank.Load());
    // Depth of a translucent subset: the largest world z of its box's corners, as the scene sorts them.
    float nearest = 1e30f, second = 1e30f;
    std::string nearestName;
    for (const ObjectRecord& r : tank.objects) {
        const MeshFrame* model = tank.ModelOf(r);
        for (UINT s = 0; s < model->SubsetCount(); ++s) {
            const MeshMaterial& material = model->SubsetMaterial(s);
            // Opaque and hidden subsets are passed over, and so are obstacle hulls (type 4) and
            // markers (type 13).
            if (!material.alphaFlag || !material.cullMode || r.head.type == 4 || r.head.type == 13)
                continue;
            AxisBox box;
            // A model without boxes for its subsets is measured by its whole box.
            Tank::WorldBox(model, r.head.world, model->subsetBoxes.empty() ? model->box : model->subsetBoxes[s], box);
            // Keeps the two smallest depths in one pass. Depths 3, 1, 2 leave nearest at 1 and
            // second first at 3, then at 2. The old nearest has to move to second before it is
            // overwritten.
            if (box.max.z < nearest) {
                second = nearest;
                nearest = box.max.z;
                nearestName = tank.names[r.head.modelIndex];
            } else if (box.max.z < second) {
                second = box.max.z;
            }
        }
    }
    EXPECT_EQ(nearestName, "t2glass");
    // The next translucent subset must lie more than one unit further back, so the order can't
    // hang on a small difference.
    EXPECT_LT(nearest, second - 1) << "alone at the front";
}

TEST(TankMaker, TwoRunsWriteTheSameBytesAndTheScenesStaySmall)
{
    TempFolder folder;
    // The maker runs in a folder of its own, so its output can be compared with the build's
    // without touching it. The shaders and the System archive are put there before it starts.
    std::filesystem::copy(std::string(TW_PROGRAM_DIR) + "/Shader", folder / "Shader");
    std::filesystem::copy(std::string(TW_PROGRAM_DIR) + "/System.vmf", folder / "System.vmf");
    // The variable is set for this one command through the shell, and the quotes keep paths with
    // spaces in one piece.
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen '") + TW_TANKMAKER + "' '" + folder.Path() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    uintmax_t total = 0;
    for (const TankCase& c : kTanks)
        for (const char* extension : {".vmf", ".bmp", ".txt"}) {
            const std::string file = std::string(c.name) + extension;
            const std::string again = TempFolder::Read(folder / ("Scene/" + file));
            // Checked apart from the comparison, since two empty results would count as equal.
            EXPECT_FALSE(again.empty()) << file;
            // Comparing inside EXPECT_TRUE reports just the file's name on a difference, where
            // EXPECT_EQ would print the binary contents.
            EXPECT_TRUE(again == TempFolder::Read(kScene + file)) << file << " differs from the build's";
            total += again.size();
        }
    // The limit is 16 * 1048576 = 16777216 bytes for all nine files together.
    EXPECT_LT(total, uintmax_t(16) << 20) << "the default tanks take " << total << " bytes";
}

}  // namespace
}  // namespace tw::test
