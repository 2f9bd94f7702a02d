/*
 * Builds a scene from a tank archive and keeps the lists that moving and drawing run on.
 * ReadModelInfo loads the models, has CreateObject make an object for each usable record and
 * passes it to RegisterObject; objects owns the results, while the other lists hold bare pointers
 * to them. The loading here does not call ComputeBounds, CategoriseObjects or Cull. They follow
 * once the objects are in place: Cull tests the corners ComputeBounds made, and DrawOpaque draws
 * what CategoriseObjects listed and Cull left visible.
 */
#include "aquarium/SceneContainer.h"

#include "aquarium/ModelInfo.h"
#include "core/PackFile.h"
#include "core/PathString.h"
#include "models/MeshCache.h"
#include "render/Camera.h"
#include "render/DXDeviceList.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

bool IsFinite(const D3DXMATRIX& m)
{
    const float* f = m;
    return std::all_of(f, f + 16, [](float v) { return std::isfinite(v); });
}

// The models of the name table, each with one reference held while the records are read; a model
// that does not load leaves its slot empty.
class ModelTable {
public:
    ModelTable(const std::vector<std::string>& names, PackFile& archive)
    {
        for (const std::string& name : names) {
            PathString file;
            file.Set(name.c_str());
            file.SetExtension("vmf");
            MeshFrame* model = nullptr;
            if (!name.empty() && archive.ReadEntry(file.path)) {
                std::unique_ptr<Blob> entry(archive.ReleaseCurrentEntry(false));
                model = g_MeshCache.LoadFromFile(file.path, DataStream::kMemory, entry.get());
                if (model)
                    ++model->refCount;
            }
            // Added even when null, so that positions keep matching the modelIndex of the records.
            // A name listed twice takes one reference per slot, and the destructor gives back one
            // per slot.
            models_.push_back(model);
        }
    }
    ~ModelTable()
    {
        for (MeshFrame* model : models_)
            if (model)
                g_MeshCache.Release(model);
    }
    // A copy would release the same references a second time.
    ModelTable(const ModelTable&) = delete;
    ModelTable& operator=(const ModelTable&) = delete;

    MeshFrame* At(uint16_t index) const { return index < models_.size() ? models_[index] : nullptr; }

private:
    std::vector<MeshFrame*> models_;
};

}  // namespace

void SortDepthList(DynArray<DepthEntry>& list)
{
    // Entries of equal depth may come out in any order, since std::sort is not stable.
    std::sort(list.begin(), list.end(), [](const DepthEntry& a, const DepthEntry& b) { return a.depth > b.depth; });
}

SceneContainer::SceneContainer()
{
    D3DXMatrixIdentity(&worldMatrix);
    D3DXMatrixIdentity(&inverseWorld);
}

SceneContainer::~SceneContainer() { SceneContainer::Clear(); }

void SceneContainer::Clear()
{
    // The lists of bare pointers are emptied before the objects they point to are deleted.
    depthList.RemoveAll();
    opaqueList.RemoveAll();
    animatedList.RemoveAll();
    obstacleList.RemoveAll();
    objects.DeleteAll();
}

void SceneContainer::FrameMove(float dt)
{
    for (SceneObject* object : animatedList)
        object->Update(dt);
}

// Null ends ReadModelInfo at its first usable record, so a container that is to hold objects must
// override this.
SceneObject* SceneContainer::CreateObject(MeshFrame*, const D3DXMATRIX&, uint8_t) { return nullptr; }

bool SceneContainer::LoadTank(const char*) { return false; }

bool SceneContainer::LoadFromStream(DataStream& info, PackFile& modelArchive)
{
    Clear();
    // Objects gather here during reading, so RegisterObject is called for objects that are not yet
    // in the objects array.
    DynArray<SceneObject*> read;
    ReadModelInfo(info, read, modelArchive);
    objects.InsertAt(uint32_t(objects.count), read.items, uint32_t(read.count));
    return true;
}

bool SceneContainer::LoadFromPackage(PackFile& archive)
{
    if (!archive.ReadEntry("Model.info"))
        return false;
    // Both blobs are declared before the readers opened over them, so they are destroyed after
    // them.
    std::unique_ptr<Blob> info(archive.ReleaseCurrentEntry(false));
    if (!archive.ReadEntry("Model.vmf"))
        return false;
    std::unique_ptr<Blob> models(archive.ReleaseCurrentEntry(false));
    PackFile modelArchive;
    DataStream in;
    if (!modelArchive.Open(nullptr, PackFile::Memory, models.get(), false) ||
        !in.Open(nullptr, DataStream::kMemory, info.get()))
        return false;
    return LoadFromStream(in, modelArchive);
}

void SceneContainer::ReadModelInfo(DataStream& info, DynArray<SceneObject*>& out, PackFile& modelArchive)
{
    std::vector<std::string> names;
    if (!ModelInfo::ReadModelNames(info, names))
        return;
    const ModelTable models(names, modelArchive);
    uint16_t count = 0;
    if (!ModelInfo::ReadExact(info, &count, 2))
        return;
    for (uint16_t i = 0; i < count; ++i) {
        ModelInfoRecord record;
        if (!ModelInfo::ReadExact(info, &record, sizeof record))
            return;
        MeshFrame* model = models.At(record.modelIndex);
        if (!model)
            return;
        // A NaN here would spread to corners and depths, and a NaN depth breaks the ordering
        // std::sort requires. The object's own part must still be read past, or the next record
        // would start at the wrong byte.
        if (!IsFinite(record.world)) {
            if (!ModelInfo::SkipObjectPart(info, record.type))
                return;
            continue;
        }
        SceneObject* object = CreateObject(model, record.world, record.type);
        if (!object)
            return;
        // Until Add succeeds the object belongs to this function, so both failures delete it.
        if (!object->Load(info, record.version)) {
            delete object;
            return;
        }
        if (!out.Add(object)) {
            delete object;
            return;
        }
        RegisterObject(object);
    }
}

void SceneContainer::ComputeBounds()
{
    sceneBox.min = sceneBox.max = D3DXVECTOR3(0.f, 0.f, 0.f);
    if (objects.count > 0) {
        // Starts from a real corner; starting from zero would stretch the box to the origin.
        sceneBox.min = sceneBox.max = objects[0]->worldCorners.corners[0];
        for (const SceneObject* object : objects)
            for (const D3DXVECTOR3& corner : object->worldCorners.corners)
                sceneBox.Extend(corner, corner);
    }
    sceneCorners.FromAxisBox(sceneBox.min, sceneBox.max);
}

void SceneContainer::SetWorldMatrix(const D3DXMATRIX& matrix)
{
    worldMatrix = matrix;
    // A singular matrix has no inverse and D3DX returns null; identity then stands in.
    if (!D3DXMatrixInverse(&inverseWorld, nullptr, &worldMatrix))
        D3DXMatrixIdentity(&inverseWorld);
    // The corners are transformed in place, so they must come fresh from ComputeBounds; a second
    // call works on top of the first.
    for (D3DXVECTOR3& corner : sceneCorners.corners)
        D3DXVec3TransformCoord(&corner, &corner, &worldMatrix);
}

void SceneContainer::CategoriseObjects()
{
    opaqueList.RemoveAll();
    animatedList.RemoveAll();
    obstacleList.RemoveAll();
    for (SceneObject* object : objects) {
        // Objects loaded as A, B, C end up listed as C, B, A. One object can be in several of the
        // lists.
        if (object->HasOpaqueSubsets())
            opaqueList.InsertAt(0, &object, 1);
        if (object->IsAnimated())
            animatedList.Add(object);
        if (object->type == SceneObjectType::Obstacle)
            obstacleList.Add(object);
    }
}

void SceneContainer::UpdateLighting()
{
    for (SceneObject* object : objects)
        object->UpdateLightInModel();
}

void SceneContainer::Cull()
{
    if (!g_Camera || g_Camera->frustum.IsBoxCulled(g_Camera->view, sceneCorners.corners))
        return;
    for (SceneObject* object : objects)
        object->visible = !g_Camera->frustum.IsBoxCulled(g_Camera->view, object->worldCorners.corners);
    BuildDepthList();
}

void SceneContainer::BuildDepthList()
{
    depthList.RemoveAll();
    for (SceneObject* object : objects)
        if (object->visible && object->HasAlphaSubsets())
            object->AddSubsetDepthEntries(depthList, nullptr);
    if (depthList.count > 1)
        SortDepthList(depthList);
}

void SceneContainer::DrawOpaque()
{
    // The pass leaves blending off when it ends.
    if (g_CurrentDevice)
        g_CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    for (SceneObject* object : opaqueList)
        if (object->visible)
            object->DrawSubsets(false);
}

void SceneContainer::DrawWireframe()
{
    for (SceneObject* object : objects)
        if (object->visible)
            object->DrawWirePass();
}
