/*
 * Builds the models, parameter bytes and tank archives that tank tests feed to the scene, and
 * brings that scene up and down around a test. A model node travels through nested archives: it
 * becomes the m8 entry of its own .vmf, which goes into Model.vmf, which goes into the tank's
 * file. Set-up and tear-down mirror each other inside the base fixture's own. PlaceCamera reads
 * the scene's ocean box and the global parameters as they stand when it is called.
 */
#include "tests/aquarium/TankFixture.h"

#include "content/common/ArchiveBuilder.h"
#include "content/common/TankWriter.h"
#include "models/ModelWriter.h"
#include "render/SharedEffect.h"

#include <cstring>

namespace tw::test {

D3DXMATRIX At(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

ModelNode BoxModel(const D3DXVECTOR3& min, const D3DXVECTOR3& max)
{
    ModelNode node;
    AddBox(node, min, max);
    node.subsets = {SubsetOf(node, 0, 0, uint32_t(node.indices.size()))};
    node.materials = {{Material(0xFFFFFFFF, D3DCULL_CCW, false), ""}};
    BoxFromVertices(node);
    return node;
}

void AddPane(ModelNode& node, float x0, float y0, float x1, float y1, float z, bool translucent, D3DCOLOR colour)
{
    const uint32_t first = AddQuad(node, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}, {x0, y0, z}, {0, 0, -1});
    // The subset refers to its material by index, so the index is taken from the list's size
    // before the material is appended. A quad is two triangles, hence six indices from first.
    node.subsets.push_back(SubsetOf(node, uint32_t(node.materials.size()), first, first + 6));
    node.materials.push_back({Material(colour, D3DCULL_NONE, translucent), ""});
    BoxFromVertices(node);
}

TankParams SampleTankParams()
{
    TankParams p{};
    p.fieldOfView = 0.8f;
    p.nearClip = 0.5f;
    p.farClip = 40.f;
    p.homeEye = D3DXVECTOR3(0.f, 0.f, -9.f);
    p.lightDirection = D3DXVECTOR3(0.3f, -1.f, 0.4f);
    p.causticScrollU = 0.02f;
    p.causticScrollV = 0.01f;
    p.causticFrameRate = 20.f;
    p.causticParam0 = 0.1f;
    p.causticParam1 = 0.4f;
    return p;
}

std::string BytesOfParams(const TankParams& params)
{
    std::unique_ptr<Blob> blob(WriteTankParams(params));
    return ::tw::test::BytesOf(blob.get());
}

std::string BytesOf(const ModelInfoWriter& writer)
{
    std::unique_ptr<Blob> blob(writer.Write());
    return ::tw::test::BytesOf(blob.get());
}

void TankFixture::SetUp()
{
    ModelFixture::SetUp();
    ASSERT_TRUE(LoadShared());
    scene_.InitDeviceObjects();
    scene_.RestoreDeviceObjects();
    // The parameters are global, so they are cleared to keep a tank loaded by an earlier test from
    // shaping this one.
    g_TankParams = TankParams{};
    camera_ = std::make_unique<TankCamera>();
}

void TankFixture::TearDown()
{
    camera_.reset();
    scene_.InvalidateDeviceObjects();
    scene_.DeleteDeviceObjects();
    ModelFixture::TearDown();
}

std::string TankFixture::WriteTank(const std::string& name, const TankSpec& spec)
{
    ArchiveBuilder tank;
    if (spec.modelInfo)
        tank.Add("Model.info", *spec.modelInfo);
    // With the flag set and no models the tank still gets a Model.vmf, holding nothing; clearing
    // the flag leaves the entry out.
    if (spec.withModelArchive) {
        ArchiveBuilder models;
        for (const auto& [modelName, node] : spec.models) {
            std::unique_ptr<Blob> entry(WriteModelEntry(node));
            EXPECT_TRUE(entry) << modelName;
            ArchiveBuilder model;
            model.Add("m8", entry.release());
            models.Add(modelName + ".vmf", model.ToMemory());
        }
        tank.Add("Model.vmf", models.ToMemory());
    }
    if (spec.seaSet)
        tank.Add("SeaSet.AN", *spec.seaSet);
    if (spec.boxes) {
        SceneBoxList list;
        for (const BoxSpec& b : *spec.boxes) {
            auto* box = new SceneBox;
            std::strncpy(box->name, b.name.c_str(), sizeof box->name - 1);
            // Scaling fills the whole matrix, so the centre goes into the fourth row afterwards.
            // Size (2, 1, 4) at (0, 3, 0) gives the diagonal 2, 1, 4, 1 and the last row 0, 3, 0,
            // 1.
            D3DXMatrixScaling(&box->matrix, b.size.x, b.size.y, b.size.z);
            box->matrix._41 = b.centre.x, box->matrix._42 = b.centre.y, box->matrix._43 = b.centre.z;
            list.Add(box);
        }
        tank.Add(kSceneBoxEntryName, WriteSceneBoxes(list));
    }
    const std::string file = folder_ / ("Scene/" + name + ".vmf");
    folder_.Write("Scene/.keep", "");
    EXPECT_TRUE(tank.WriteFile(file));
    return folder_ / ("Scene/" + name);
}

void TankFixture::PlaceCamera()
{
    camera_->SetupForTank(scene_.oceanBox, g_TankParams.CameraParams());
    camera_->SetViewportRect(RECT{0, 0, LONG(kWidth), LONG(kHeight)});
    camera_->Apply();
}

}  // namespace tw::test
