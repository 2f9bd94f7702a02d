// The shapes tank and species models are built from, each added to a MeshBuilder with its normals and
// texture coordinates, fronts wound clockwise seen from outside.
#pragma once

#include "content/common/MeshBuilder.h"

#include <functional>
#include <vector>

// A grid over x0..x1 and z0..z1 facing up. Rows may crowd toward z0 (the front) through rowSpacing, a
// rising map of 0..1 onto 0..1; the texture repeats uvScale times per unit of x and of z.
struct HeightFieldShape {
    float x0, x1, z0, z1;
    int columns, rows;
    std::function<float(float x, float z)> height;
    std::function<float(float t)> rowSpacing;
    float uvScale = 1;
};
void AddHeightField(MeshBuilder& mesh, const HeightFieldShape& shape);

// A surface over a grid of parameters: (columns + 1) x (rows + 1) vertices at point(a, b), a and b
// running from 0 to 1; each quad is wound to face the side its points call outward, and the normals
// are smoothed over the grid. Fins, eyes and skin flaps are made this way.
struct SurfacePoint {
    D3DXVECTOR3 position;
    float u, v;
    D3DXVECTOR3 outward;
};
void AddSurface(MeshBuilder& mesh, int columns, int rows, const std::function<SurfacePoint(float a, float b)>& point);

// A flat rectangle from corner along two edges, facing the side that `facing` points to (its normal
// is `facing` made unit, which need not be the geometric one: a surface lit from the side it does not
// face); u runs 0..uRepeat along uEdge, v 0..vRepeat along vEdge.
void AddPanel(MeshBuilder& mesh, const D3DXVECTOR3& corner, const D3DXVECTOR3& uEdge, const D3DXVECTOR3& vEdge,
              const D3DXVECTOR3& facing, float uRepeat = 1, float vRepeat = 1);
// The cube from -0.5 to 0.5 through the matrix, each face its own panel facing outward, the texture
// repeating uvPerUnit times per unit of the face's size.
void AddBox(MeshBuilder& mesh, const D3DXMATRIX& matrix, float uvPerUnit = 1);

// A closed surface over the directions of the unit sphere: `rings` bands from the top pole (+y) to the
// bottom one, `segments` around; each point is position(direction). u runs uRepeat times around
// (a seam column at u = 0 and uRepeat), v from 0 at the top to vRepeat at the bottom.
void AddGlobe(MeshBuilder& mesh, int rings, int segments,
              const std::function<D3DXVECTOR3(const D3DXVECTOR3& direction)>& position, float uRepeat = 1,
              float vRepeat = 1);

// A lumpy, flattened sphere (a rock, a pebble, a sponge): the ellipsoid of the radii pushed out along
// each direction by `amplitude` times fractal noise of `frequency` over the direction, its points below
// floor (a fraction of radii.y, -1..1) pressed nearly flat onto it and the top squashed by topSquash (0
// none). The lumps fade out just above the floor, where the rock sinks into the sand.
struct DisplacedSphere {
    D3DXVECTOR3 radii{1, 1, 1};
    float amplitude = 0.2f;
    float frequency = 2;
    int octaves = 4;
    int seed = 0;
    float floor = -1;
    float topSquash = 0;
    float creases = 0;  // 0 rounded lumps .. 1 sharp creased ridges and cracks

    D3DXVECTOR3 operator()(const D3DXVECTOR3& direction) const;
    // The noise alone at a direction (0 where the surface is the plain ellipsoid), for painting
    // what the shape does (crevices where it dips) into a texture laid over it.
    float Displacement(const D3DXVECTOR3& direction) const;
};

// A flat strip along a spine (a grass blade, a kelp frond): width across it at each spine point, the
// across direction starting as `side` and turning by `twist` radians from base to tip. u runs 0..1
// across, v from 0 at the base to 1 at the tip. A double-sided ribbon adds the back as its own faces
// with their own normals, so that both sides light correctly with back faces culled.
struct RibbonShape {
    std::vector<D3DXVECTOR3> spine;
    std::vector<float> width;
    D3DXVECTOR3 side{1, 0, 0};
    float twist = 0;
    bool doubleSided = true;
};
void AddRibbon(MeshBuilder& mesh, const RibbonShape& shape);

// A profile swept along a path: the profile's points (x across, y up, counter-clockwise seen from the
// path's start looking along it) scaled at each path point, in frames carried along the path from
// `up`; optional flat caps. u runs uRepeat times around, v vPerUnit times per unit of path length.
struct LoftShape {
    std::vector<D3DXVECTOR3> path;
    std::vector<float> scale;
    // Per path point, how much more the profile's x and y are stretched (a body wider than it is
    // deep); empty for none.
    std::vector<D3DXVECTOR2> stretch;
    std::vector<D3DXVECTOR2> profile;
    D3DXVECTOR3 up{0, 1, 0};
    bool capStart = false;
    bool capEnd = false;
    float uRepeat = 1;
    float vPerUnit = 1;
};
void AddLoft(MeshBuilder& mesh, const LoftShape& shape);
// A circle of n points of radius 1, in the order AddLoft wants.
std::vector<D3DXVECTOR2> CircleProfile(int n);

// A profile of (radius, height) points from bottom to top turned about the y axis in `segments` steps;
// u runs uRepeat times around, v from 0 at the first point to vRepeat at the last by arc length.
// A point of radius 0 closes the surface there.
void AddLathe(MeshBuilder& mesh, const std::vector<D3DXVECTOR2>& profile, int segments, float uRepeat = 1,
              float vRepeat = 1);

// Branches that split in two as they grow, spreading mostly in the plane of `up` and `across` (a sea
// fan, a coral, a twig): tapered tubes from `base`, `levels` splits deep. Tips receives where each
// last branch ends.
struct FanShape {
    D3DXVECTOR3 base{0, 0, 0};
    D3DXVECTOR3 up{0, 1, 0};
    D3DXVECTOR3 across{1, 0, 0};
    float length = 1;      // of the trunk; each split's branches are shorter
    float radius = 0.05f;  // of the trunk at its foot
    int levels = 4;
    float spread = 0.6f;   // radians between a branch and its parent at a split
    float depthJitter = 0.15f;  // how far branches lean out of the plane
    int seed = 0;
    int sides = 6;
};
void AddBranchingFan(MeshBuilder& mesh, const FanShape& shape, std::vector<D3DXVECTOR3>* tips = nullptr);
