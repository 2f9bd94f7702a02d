// Plants: clumps of swaying blades, and kelp waved by a part controller.
#pragma once

#include "content/tanks/TankLayout.h"
#include "content/tanks/TankTextures.h"

#include <string>

struct SeagrassClump {
    std::string name;
    BladeLook look;
    std::string atlas;  // texture name of the blades
    D3DXVECTOR3 at;     // the clump's foot (y from the sand)
    int blades = 20;
    float radius = 0.35f;  // of the clump's foot
    float height = 2.5f;   // of its tallest blades
    float width = 0.09f;
    float spread = 0.6f;  // how far blades arc over: radians at the tips of the tallest, about
    int seed = 0;
    // Selected as a swaying plant by its record (type 1) or by its sway block (type 0).
    bool byRecord = true;
    float swaySpeed = 0.9f;
    float swayAngle = 0.09f;
};
// A clump of swaying seagrass; returns its object's index.
int AddSeagrass(TankDesign& design, const SeagrassClump& grass, const SandHeight& sand);

// Kelp: tall fronds from one holdfast, a wave running up them (a point set "kelp" played by a box-wave
// controller); selected by its record (type 10) or by its point sets (type 0).
void AddKelp(TankDesign& design, const std::string& name, const std::string& frondTexture, const D3DXVECTOR3& at,
             float height, int fronds, bool byRecord, const SandHeight& sand);
