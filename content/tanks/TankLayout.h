// What every element of a tank is laid out with: the sand's height, the water's box, and the small
// helpers that place models, name textures and fill sway blocks and point sets. Each element adds its
// textures, models and placed objects to the design; names of models and textures begin with the tank's
// prefix, so that they are unique across all content.
#pragma once

#include "content/tanks/TankDesign.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

// The sand's surface height over the floor, for the bed and for everything set on it.
using SandHeight = std::function<float(float x, float z)>;

// The water's box, which every element is placed against.
struct WaterVolume {
    float x0 = -5, x1 = 5, y0 = 0, y1 = 6, z0 = -2, z1 = 2;
};

constexpr float kPi = 3.14159265f;

// A little room between the water and the glass, so that nothing in the water touches a pane.
constexpr float kGlassGap = 0.05f;

// Turned by yaw about the vertical, scaled, standing at the point.
D3DXMATRIX Placement(const D3DXVECTOR3& at, float yaw, float scale = 1);
D3DXMATRIX Identity();
DesignTexture Texture(std::string name, Image image, AlphaUse use, D3DFORMAT format, bool tiling = true);
// A model named name with one material of the kind, its texture painted as given and added to the
// design as name + ".dds".
DesignModel ModelWithTexture(TankDesign& design, const std::string& name, Image image, AlphaUse use, D3DFORMAT format,
                             SurfaceKind kind, bool tiling = true);
// A sway block: phase speed, swaying fraction of the height from the top, amplitude; value 3 is 1.0,
// so that a model of type 0 is taken for a swaying plant; the rest as the defaults.
std::array<float, 16> SwayBlock(float speed, float fraction, float angle);
// One point per vertex of the range, its rest positions as frame 0.
std::unique_ptr<PointSet> PointsOf(const MeshBuilder& mesh, uint32_t first, uint32_t end, const char* name);
// A model tag of four characters, as its bytes lie in the file.
uint32_t Tag(const char (&text)[5]);
