// The loaded tank: its objects made by kind, the two model effects that draw them, the tank's
// parameter block, its marker boxes (water volume, bubble source, docks, zones) and the objects drawn
// after everything else.
#pragma once

#include "aquarium/SceneBox.h"
#include "aquarium/SceneContainer.h"
#include "render/EffectFile.h"

class TankScene : public SceneContainer {
public:
    static constexpr const char* kMarkerBoxEntry = kSceneBoxEntryName;

    TankScene();
    ~TankScene() override;

    // Also the draw-last list and the marker boxes; the ocean box is forgotten.
    void Clear() override;
    // By type; a type 0 is first asked of the model. A name holding "_PFRAME" makes a photo frame,
    // one holding "_PICTURE" the picture.
    SceneObject* CreateObject(MeshFrame* model, const D3DXMATRIX& world, uint8_t type) override;
    // The archive path + ".vmf": its objects, bounds, "SeaSet.AN", marker boxes, ocean box, bubble
    // source and docks. False when the archive, "Model.info" or "Model.vmf" is missing (the scene is
    // then untouched) or "SeaSet.AN" is (the new objects stay, without marker boxes).
    bool LoadTank(const char* path) override;
    // The same from an open tank archive.
    bool LoadTankArchive(PackFile& archive);
    // The plant effect for swaying plants, the model effect for the others; draw-last objects listed.
    void RegisterObject(SceneObject* object) override;

    // After a load, once the light direction is set: the lists, then every object's light vector.
    void RefreshAfterLoad();
    // Saves the current states and applies the translucent pass's; EndTranslucentPass restores them.
    void BeginTranslucentPass();
    void EndTranslucentPass();
    // The nearest depth entry, drawn after the creatures; null for an empty list.
    const DepthEntry* LastDepthEntry() const;
    // Subset 0 of every visible draw-last object.
    void DrawLastObjects();

    // Effects with the device; the scene itself is emptied with it, the application loads the tank again.
    void InitDeviceObjects();
    void DeleteDeviceObjects();
    void InvalidateDeviceObjects();
    void RestoreDeviceObjects();

    EffectFile modelEffect;  // "ANModel"
    EffectFile blendEffect;  // "ANModelBlend"
    AxisBox oceanBox{};
    SceneBox* ocean = nullptr;  // the box named "ocean", none when the tank has none
    SceneBoxList boxes;
    D3DXVECTOR3 bubbleSource{0.f, 0.f, 0.f};
    DynArray<SceneObject*> drawLastList;
};
