// The placed objects of a scene read from "Model.info" with their models from "Model.vmf", their
// bounds, the culling, the far-to-near list of translucent subsets, and the opaque and wireframe passes.
#pragma once

#include "aquarium/SceneObject.h"
#include "core/BoxCorners.h"
#include "core/DynArray.h"
#include "render/StateBlockPair.h"

class DataStream;
class PackFile;

class SceneContainer {
public:
    SceneContainer();
    SceneContainer(const SceneContainer&) = delete;
    SceneContainer& operator=(const SceneContainer&) = delete;
    virtual ~SceneContainer();

    // Deletes every object and empties every list, so that nothing refers to a deleted object.
    virtual void Clear();
    // Advances the objects of the animated list.
    virtual void FrameMove(float dt);
    // The object for a record; the base makes none.
    virtual SceneObject* CreateObject(MeshFrame* model, const D3DXMATRIX& world, uint8_t type);
    // The objects of an archive at path; the base has no loader of its own.
    virtual bool LoadTank(const char* path);
    // Clears the scene, then reads the records of info with the models of modelArchive.
    virtual bool LoadFromStream(DataStream& info, PackFile& modelArchive);
    // "Model.info" and "Model.vmf" of a tank archive; false, the scene untouched, without both.
    virtual bool LoadFromPackage(PackFile& archive);
    // Called for every object read, after it read its own part.
    virtual void RegisterObject(SceneObject*) {}

    // Appends the objects of the records to out. The entry is outside input: reading ends at a record
    // cut short, a model index out of range or a model that did not load, keeping the objects before
    // it; an object whose world matrix is not finite is passed over.
    void ReadModelInfo(DataStream& info, DynArray<SceneObject*>& out, PackFile& modelArchive);
    // The box around every object's world corners (all zeros without objects), and its corners.
    void ComputeBounds();
    void SetWorldMatrix(const D3DXMATRIX& matrix);
    // The opaque list (objects with opaque subsets, in reverse load order), the animated list and
    // the obstacle list (type 4).
    void CategoriseObjects();
    // Every object's light vector, after the light has changed.
    void UpdateLighting();
    // Nothing changes when the whole scene is out of view; otherwise every object's visible flag, then
    // the depth list.
    void Cull();
    // One entry per translucent subset of every visible object, sorted far to near (largest depth first).
    void BuildDepthList();
    void DrawOpaque();
    void DrawWireframe();

    OwnedPtrArray<SceneObject> objects;  // in load order
    DynArray<DepthEntry> depthList;
    DynArray<SceneObject*> opaqueList;
    DynArray<SceneObject*> animatedList;
    DynArray<SceneObject*> obstacleList;
    AxisBox sceneBox{};
    BoxCorners sceneCorners{};
    D3DXMATRIX worldMatrix;
    D3DXMATRIX inverseWorld;
    StateBlockPair translucentStates;
};

// Far to near: larger depths first.
void SortDepthList(DynArray<DepthEntry>& list);
