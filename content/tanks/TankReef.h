// Reef life: sea fans, branching and brain corals, tube sponges, sea whips and anemones. Each stands on
// the ground at (at.x, at.z) raised by at.y.
#pragma once

#include "content/tanks/TankLayout.h"
#include "content/tanks/TankTextures.h"

#include <string>

// Reef life. Each stands on the sand at (at.x, at.z) raised by at.y (for one set on a rock).
struct CoralLook {
    D3DXCOLOR colour, detail;
    int seed = 0;
};
// A sea fan: a net of fine branches cut out of a gently curved, double-sided sheet, swaying a little.
void AddSeaFan(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size,
               const CoralLook& look, const SandHeight& sand);

// A branching coral: tapered branches that split, spreading in every direction.
void AddBranchingCoral(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float size,
                       const CoralLook& look, const SandHeight& sand);

// A brain coral: a low dome of meandering ridges.
void AddBrainCoral(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float radius,
                   const CoralLook& look, const SandHeight& sand);

// Tube sponges: a cluster of hollow, porous tubes from one foot.
void AddTubeSponge(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, int tubes, float height,
                   const CoralLook& look, const SandHeight& sand);

// Sea whips: thin, tall, swaying rods from one foot.
void AddSeaWhips(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, int count, float height,
                 const CoralLook& look, const SandHeight& sand);

// An anemone: a short column crowned with tentacles that sway; selected by its sway block.
void AddAnemone(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float size, const CoralLook& look,
                const SandHeight& sand);
