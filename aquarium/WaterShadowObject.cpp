/*
 * Draws a scene object with its own water-shadow values by swapping them into the shared effect
 * around the base class's drawing and restoring them afterwards. Subsets that do not face up also
 * have the pattern texture taken out for their draw. Which ones do is worked out once and kept
 * until UpdateDerived clears it.
 */
#include "aquarium/WaterShadowObject.h"

#include "aquarium/ModelInfo.h"
#include "render/SharedEffect.h"

WaterShadowObject::WaterShadowObject(MeshFrame* newModel, const D3DXMATRIX* newWorld)
    : SceneObject(newModel, newWorld, true)
{
    type = SceneObjectType::WaterShadow;
}

void WaterShadowObject::UpdateDerived()
{
    SceneObject::UpdateDerived();
    facesUp_.clear();
}

bool WaterShadowObject::SubsetFacesUp(UINT subset)
{
    if (!model)
        return true;
    // An emptied cache no longer matches the subset count, which triggers the refill; so does a
    // model with a different count.
    if (facesUp_.size() != model->SubsetCount()) {
        facesUp_.resize(model->SubsetCount());
        for (UINT s = 0; s < model->SubsetCount(); ++s)
            facesUp_[s] = model->SubsetFacesUp(s, inverseWorld);
    }
    // A subset out of range counts as facing up, so it is drawn the ordinary way.
    return subset >= facesUp_.size() || facesUp_[subset];
}

void WaterShadowObject::DrawSubsetTextured(UINT subset)
{
    ID3DXEffect* shared = g_SharedEffect.CurrentEffect();
    if (!shared || SubsetFacesUp(subset)) {
        SceneObject::DrawSubsetTextured(subset);
        return;
    }
    const D3DXHANDLE pattern = g_SharedEffect.Handle(kSharedWaterShadowTexture);
    IDirect3DBaseTexture9* frame = nullptr;
    // GetTexture adds a reference, so the frame outlives its removal from the effect and must be
    // released once it is back.
    shared->GetTexture(pattern, &frame);
    shared->SetTexture(pattern, nullptr);
    SceneObject::DrawSubsetTextured(subset);
    shared->SetTexture(pattern, frame);
    if (frame)
        frame->Release();
}

int WaterShadowObject::DrawSubsetIfVisible(UINT subset)
{
    g_SharedEffect.OverrideWaterShadow(waterShadow[0], waterShadow[1]);
    const int culled = SceneObject::DrawSubsetIfVisible(subset);
    g_SharedEffect.RestoreWaterShadow();
    return culled;
}

void WaterShadowObject::DrawSubsets(bool alphaPass)
{
    g_SharedEffect.OverrideWaterShadow(waterShadow[0], waterShadow[1]);
    SceneObject::DrawSubsets(alphaPass);
    g_SharedEffect.RestoreWaterShadow();
}

bool WaterShadowObject::Save(DataStream& out) const
{
    return SceneObject::Save(out) && ModelInfo::WriteBlock(out, waterShadow, ModelInfo::kWaterShadowBlockSize);
}

bool WaterShadowObject::Load(DataStream& in, uint8_t version)
{
    uint32_t length = 0;
    return SceneObject::Load(in, version) && ModelInfo::ReadBlock(in, waterShadow, sizeof waterShadow, length);
}
