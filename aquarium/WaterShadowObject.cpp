#include "aquarium/WaterShadowObject.h"

#include "aquarium/ModelInfo.h"
#include "render/SharedEffect.h"

WaterShadowObject::WaterShadowObject(MeshFrame* newModel, const D3DXMATRIX* newWorld)
    : SceneObject(newModel, newWorld, true)
{
    type = SceneObjectType::WaterShadow;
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
