// Rocks set into the sand or onto one another, each with the invisible hull the creatures steer around.
#pragma once

#include "content/tanks/TankLayout.h"
#include "content/tanks/TankTextures.h"

#include <string>

struct PlacedRock {
    std::string name;  // model name (the hull's is name + "h")
    DisplacedSphere shape;
    RockLook look;
    D3DXVECTOR3 at;    // where its floor ring meets the sand
    float yaw = 0;
    float sink = 0.05f;  // how deep the floor ring lies under the sand
    float lift = 0;      // above the sand, for a rock set on another
};
// A rock set into the sand and its invisible obstacle hull; returns the rock's top.
float AddRock(TankDesign& design, const PlacedRock& rock, const SandHeight& sand);
