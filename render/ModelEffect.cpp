/*
 * Loads a compiled model effect, binds its parameters and techniques to fixed slots, and selects
 * the best technique that both the device and the effect support. The current device's effect
 * answers which techniques exist.
 */
#include "render/ModelEffect.h"

#include "core/PathString.h"
#include "render/DeviceCaps.h"

int ModelTechniqueSlot(int shaderLevel, ID3DXEffect* effect)
{
    if (shaderLevel <= 0 || !effect)
        return kModelTechniquePS00;
    // Each test falls through to the next lower one: level 3 with an effect lacking TE_PS20 takes
    // TE_PS14 if present, then TE_PS11, then PS00.
    if (shaderLevel >= 3 && effect->GetTechniqueByName("TE_PS20"))
        return kModelTechniquePS20;
    if (shaderLevel >= 2 && effect->GetTechniqueByName("TE_PS14"))
        return kModelTechniquePS14;
    if (effect->GetTechniqueByName("TE_PS11"))
        return kModelTechniquePS11;
    return kModelTechniquePS00;
}

bool LoadModelEffect(EffectFile& effect, const char* name, bool bump, int extraSlots)
{
    PathString path;
    path.Set(g_BaseFolder.path);
    if (path.Append("Shader\\") && path.Append(name) && (!bump || path.Append("Bump"))) {
        path.SetExtension("fxo");
        if (effect.LoadFromFile(path.path)) {
            // The common slots take 0 to 6, so a caller's extra slots begin at kModelSlotCount.
            effect.AllocateSlots(extraSlots + kModelSlotCount);
            effect.SetParameterHandle(kModelDiffuseTexture, "DiffuseTexture", nullptr);
            effect.SetParameterHandle(kModelBumpmapTexture, "BumpmapTexture", nullptr);
            effect.SetTechniqueHandle(kModelTechniqueLine, "TE_LINE");
            effect.SetTechniqueHandle(kModelTechniquePS00, "TE_PS00");
            effect.SetTechniqueHandle(kModelTechniquePS11, "TE_PS11");
            effect.SetTechniqueHandle(kModelTechniquePS14, "TE_PS14");
            effect.SetTechniqueHandle(kModelTechniquePS20, "TE_PS20");
            effect.SelectTechnique(ModelTechniqueSlot(g_DeviceCaps.shaderLevel, effect.CurrentEffect()), true);
        }
    }
    return effect.effects.count > 0 && effect.handleTables != nullptr;
}
