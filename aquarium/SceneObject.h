// A placed, drawable model of the tank: a mesh instance that knows its object type, whether it is
// drawn last, how its subsets split into opaque and translucent ones, the model effect that draws it
// and where the light lies in its own model space. The base of every decor object and of the creatures.
#pragma once

#include "core/DynArray.h"
#include "models/MeshInstance.h"

#include <cstdint>

class Camera;
class DataStream;
class EffectFile;
class SceneObject;

// An element of the translucent pass's list, which the scene sorts far to near and interleaves with
// the creatures: one translucent subset of an object (subset 0 also stands for a whole object).
struct DepthEntry {
    float depth;
    uint32_t subset;
    SceneObject* object;
};

// Object types of the object records and of the classification of a model.
namespace SceneObjectType {
enum : uint8_t {
    Plain = 0,
    SwayingPlant = 1,
    SwayingOther = 2,  // a sway block whose fourth value is not 1.0
    Obstacle = 4,
    Framed = 5,        // a root frame with a child frame
    Skinned = 8,       // skinned or animated by a controller
    AnimatedDecor = 10,
    Acting = 11,       // part-controller tag "ACTI"
    WaterShadow = 12,
    Marker = 13,
};
}

class SceneObject : public MeshInstance {
public:
    // The plain object's layout: position, normal, one 2-float texture set; the tangent layout adds a
    // tangent and a binormal as 3-float texture sets 1 and 2.
    static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE3(1) |
                                  D3DFVF_TEXCOORDSIZE3(2);
    static const D3DVERTEXELEMENT9 kTangentDeclaration[];

    uint8_t type = SceneObjectType::Plain;
    uint8_t drawLast = 0;  // non-zero: the scene draws it after everything else; stored with the object
    uint8_t alphaSubsetCount = 0;
    uint8_t opaqueSubsetCount = 0;
    EffectFile* effect = nullptr;  // not owned
    // The shared light's position (point light) or direction (directional) in model space.
    D3DXVECTOR3 lightInModel{0.f, 0.f, 0.f};
    // The object's own vertex declaration per device, so that two kinds showing one model keep theirs;
    // empty: drawn by the FVF.
    DXPerDeviceArray declarations;

    SceneObject() = default;
    // SetModel (model, the plain layout, the tangent declaration when withTangents), then SetWorld.
    SceneObject(MeshFrame* model, const D3DXMATRIX* world, bool withTangents);
    ~SceneObject() override;

    bool IsReady() const override { return true; }
    // The inverse world matrix and corners, then the light in model space.
    void UpdateDerived() override;
    void Update(float) override {}
    // The opaque subsets, then the translucent ones, each culled by its box.
    void Draw() override;
    // Every subset of the draw order whose box is in view, through the effect's passes without texture
    // or state changes (the wireframe outline).
    void DrawSubsets() override;
    using MeshInstance::CopyFrom;

    // Shows the model in the format fvf (one texture set unless the tangent layout is used) with the
    // declaration, or by the FVF without one. A model without vertices or indices draws nothing.
    virtual void SetModel(MeshFrame* newModel, DWORD targetFvf, const D3DVERTEXELEMENT9* declaration);
    // No light for a world matrix that cannot be inverted.
    virtual void UpdateLightInModel();
    // Nothing for null: the instance copy, the light vector, the subset counts and the effect; not the
    // type or the draw-last flag.
    virtual void CopyFrom(const SceneObject* source, bool shareBuffers);
    // One whole-object entry (subset 0); with a camera the view depth of the box centre, else the world
    // z of the translation. Nothing when the list cannot grow.
    virtual void AddDepthEntry(DynArray<DepthEntry>& list, const Camera* camera);
    // One entry per translucent subset; without a camera the largest world z of the subset box.
    virtual void AddSubsetDepthEntries(DynArray<DepthEntry>& list, const Camera* camera);
    // The per-object parameters of the shared effect on the current device.
    virtual void SetEffectMatrices();
    // The subset's texture (stage 0 below the 1.1 techniques, else the effect's), its cull mode, then
    // every pass of the effect. A subset whose cull byte is 0 is hidden.
    virtual void DrawSubsetTextured(UINT subset);
    // Every pass of the effect with the subset's triangles, no texture or state changes.
    virtual void DrawSubsetPasses(UINT subset);
    // Non-zero, drawing nothing, when the subset's box is out of view; else binds and draws it.
    virtual int DrawSubsetIfVisible(UINT subset);
    // The opaque part of the draw order, or the translucent part, each subset culled by its box.
    virtual void DrawSubsets(bool alphaPass);
    // The outline through the effect's line technique, on the current device.
    virtual void DrawWireframe();
    virtual void DrawWirePass();
    // The object's vertices on the current device with its declaration or FVF, and the model's indices.
    virtual void BindStreams();
    // The object's part of its record (see aquarium/ModelInfo.h); false when a write fails.
    virtual bool Save(DataStream& out) const;
    // Reads it; false when it runs past the stream (the object is then not kept). The version is not read.
    virtual bool Load(DataStream& in, uint8_t version);
    virtual void SetEffect(EffectFile* newEffect) { effect = newEffect; }
    virtual bool IsAnimated() const { return false; }
    virtual bool HasAlphaSubsets() const { return alphaSubsetCount != 0; }
    virtual bool HasOpaqueSubsets() const { return opaqueSubsetCount != 0; }
    virtual bool AcceptsPass(int) const { return true; }

    // The subset at a draw-order position.
    UINT SubsetAt(UINT position) const;

protected:
    // Whether the subset's box, under the world matrix, is in the scene camera's view.
    bool SubsetInView(UINT subset) const;

private:
    bool invertible_ = true;  // the world matrix has an inverse
};

// The object type a model asks for when its record leaves it 0; a type already set stays.
void ClassifySceneObject(const MeshFrame* root, uint8_t& type);
