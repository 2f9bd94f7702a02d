/*
 * Turns a tank archive into scene objects, gives each registered one an effect, and derives the
 * water box, bubble source and docks from marker boxes. Loading needs its order: the scene's
 * bounds come before the ocean box, which may fall back on them, and RefreshAfterLoad is a
 * separate later call. Objects point at the scene's two effect members, and ocean points at an
 * entry found in boxes.
 */
#include "aquarium/TankScene.h"

#include "aquarium/AnimatedDecor.h"
#include "aquarium/DockPoint.h"
#include "aquarium/ObstacleObject.h"
#include "aquarium/PictureObject.h"
#include "aquarium/SwayingPlant.h"
#include "aquarium/TankParams.h"
#include "aquarium/WaterShadowObject.h"
#include "core/PackFile.h"
#include "render/DXDeviceList.h"
#include "render/ModelEffect.h"

#include <cctype>
#include <memory>
#include <string>

namespace {

// Only name is raised to upper case, so part must already be upper case; a null name counts as
// empty.
bool NameHolds(const char* name, const char* part)
{
    std::string upper = name ? name : "";
    // The cast matters because toupper is undefined for a negative char.
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(part) != std::string::npos;
}

void RecordTranslucentStates(int)
{
    g_CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    g_CurrentDevice->SetRenderState(D3DRS_ALPHAREF, 15);
    g_CurrentDevice->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
}

}  // namespace

TankScene::TankScene() { drawLastList.growStep = 8; }

TankScene::~TankScene() { TankScene::Clear(); }

void TankScene::Clear()
{
    // Emptied first, so that it holds no pointer to an object the base clear removes.
    drawLastList.RemoveAll();
    SceneContainer::Clear();
    boxes.Clear();
    ocean = nullptr;
}

SceneObject* TankScene::CreateObject(MeshFrame* model, const D3DXMATRIX& world, uint8_t type)
{
    if (!model)
        return nullptr;
    // May change type, so it has to run before the switch.
    ClassifySceneObject(model, type);
    switch (type) {
    case SceneObjectType::SwayingPlant:
        return new SwayingPlant(model, &world);
    case SceneObjectType::Obstacle:
        return new ObstacleObject(model, &world);
    case SceneObjectType::AnimatedDecor:
        return new AnimatedDecor(model, &world);
    case SceneObjectType::WaterShadow:
        return new WaterShadowObject(model, &world);
    case SceneObjectType::Marker:
        return new MarkerObject(model, &world);
    default:
        break;
    }
    // "_PFRAME" is tested first, so a name holding both parts makes a photo frame.
    SceneObject* object = NameHolds(model->name, "_PFRAME")    ? new PhotoFrameObject(model, &world)
                          : NameHolds(model->name, "_PICTURE") ? new PictureObject(model, &world)
                                                               : new SceneObject(model, &world, true);
    object->type = type;
    return object;
}

bool TankScene::LoadTank(const char* path)
{
    PackFile archive;
    return archive.Open(path, PackFile::File, nullptr, true) && LoadTankArchive(archive);
}

bool TankScene::LoadTankArchive(PackFile& archive)
{
    if (!LoadFromPackage(archive))
        return false;
    ComputeBounds();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    SetWorldMatrix(identity);
    // Required, unlike the marker box entry below, whose absence doesn't fail the load.
    if (!archive.ReadEntry("SeaSet.AN"))
        return false;
    g_TankParams.Read(archive.CurrentEntry()->data, archive.CurrentEntry()->size);
    if (archive.ReadEntry(kMarkerBoxEntry))
        boxes.Load(archive.CurrentEntry());
    ocean = boxes.Find("ocean");
    if (ocean)
        ocean->Bounds(oceanBox, 1.f);
    else
        oceanBox = sceneBox;
    if (const SceneBox* bubble = boxes.Find("bubble")) {
        AxisBox bounds;
        bubble->Bounds(bounds, 1.f);
        bounds.Centre(bubbleSource);
    } else {
        oceanBox.Centre(bubbleSource);
    }
    g_DockPointList.Collect(boxes);
    return true;
}

void TankScene::RegisterObject(SceneObject* object)
{
    // Chosen from the type at this moment; a later change of type doesn't change the effect.
    object->SetEffect(object->type == SceneObjectType::SwayingPlant ? &blendEffect : &modelEffect);
    if (object->drawLast)
        drawLastList.Add(object);
}

void TankScene::RefreshAfterLoad()
{
    CategoriseObjects();
    UpdateLighting();
}

void TankScene::BeginTranslucentPass() { translucentStates.Begin(); }

void TankScene::EndTranslucentPass() { translucentStates.End(); }

const DepthEntry* TankScene::LastDepthEntry() const
{
    // The count is tested first because 0 - 1 as uint32_t would index entry 4294967295.
    return depthList.count > 0 ? &depthList[uint32_t(depthList.count - 1)] : nullptr;
}

void TankScene::DrawLastObjects()
{
    for (SceneObject* object : drawLastList)
        if (object->visible)
            object->DrawSubsetIfVisible(0);
}

void TankScene::InitDeviceObjects()
{
    LoadModelEffect(modelEffect, "ANModel", false, 0);
    LoadModelEffect(blendEffect, "ANModelBlend", false, 0);
}

void TankScene::DeleteDeviceObjects()
{
    // The objects hold pointers to the effects, so they go before the effects are released.
    Clear();
    modelEffect.Release();
    blendEffect.Release();
}

void TankScene::InvalidateDeviceObjects()
{
    // Direct3D 9 can't reset a device while state blocks exist, so they are dropped here and
    // recorded again in RestoreDeviceObjects.
    translucentStates.Release();
    modelEffect.OnLostDevice();
    blendEffect.OnLostDevice();
}

void TankScene::RestoreDeviceObjects()
{
    translucentStates.Record(RecordTranslucentStates);
    modelEffect.OnResetDevice();
    blendEffect.OnResetDevice();
}
