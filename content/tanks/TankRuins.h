// Ruins: fluted columns, dressed blocks, an amphora.
#pragma once

#include "content/tanks/TankLayout.h"
#include "content/tanks/TankTextures.h"

#include <string>

// Ruins. A column of marble, fluted between its base and its broken top: standing, or fallen on its
// side with its axis turned by yaw and half sunk into the sand.
void AddColumn(TankDesign& design, const std::string& name, const std::string& marble, const D3DXVECTOR3& at,
               float height, float radius, bool fallen, float yaw, int seed, const SandHeight& sand);

// A block of dressed stone, tilted as it fell and sunk a little.
void AddBlock(TankDesign& design, const std::string& name, const std::string& marble, const D3DXVECTOR3& at,
              const D3DXVECTOR3& size, float yaw, float tilt, const SandHeight& sand);

// An amphora lying on its side, half buried.
void AddAmphora(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float size, float yaw,
                const SandHeight& sand);
