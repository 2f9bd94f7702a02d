// The model effects ("ANModel", "ANModelBlend", "ANFish", "TWren" and the bump variants) with their
// common slots, and the choice of technique by the device's shader level.
#pragma once

#include "render/EffectFile.h"

enum ModelEffectSlot {
    kModelDiffuseTexture = 0,
    kModelBumpmapTexture = 1,
    kModelTechniquePS00 = 2,
    kModelTechniquePS11 = 3,
    kModelTechniquePS14 = 4,
    kModelTechniquePS20 = 5,
    kModelTechniqueLine = 6,
    kModelSlotCount = 7,
};

// The technique slot for the shader level (0 none .. 3 pixel shader 2.0), asking the effect which
// techniques it has.
int ModelTechniqueSlot(int shaderLevel, ID3DXEffect* effect);

// Loads g_BaseFolder + "Shader\" + name (+ "Bump") + ".fxo" on every device and selects the technique
// for g_DeviceCaps' shader level; true when the effect and its slots exist.
bool LoadModelEffect(EffectFile& effect, const char* name, bool bump, int extraSlots);
