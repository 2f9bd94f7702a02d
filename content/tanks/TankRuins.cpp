/*
 * Builds three kinds of ruin and sets each on the sand: a lathed column, a scaled box, and a
 * lathed jar with lofted handles. Each function shapes a mesh about its own origin, takes its
 * height from sand at the object's x and z, then hands the model to the design and places it as a
 * named ground object. AddColumn and AddBlock take the name of a marble texture without adding it
 * to the design, while AddAmphora paints its own.
 */
#include "content/tanks/TankRuins.h"

#include "content/common/MeshShapes.h"
#include "content/common/TexturePainter.h"
#include "content/common/Variation.h"
#include "core/PerlinNoise.h"

#include <algorithm>
#include <cmath>

void AddColumn(TankDesign& design, const std::string& name, const std::string& marble, const D3DXVECTOR3& at,
               float height, float radius, bool fallen, float yaw, int seed, const SandHeight& sand)
{
    DesignModel column;
    column.name = name;
    column.materials = {{marble, SurfaceKind::Opaque}};
    const float base = 0.12f * height;
    AddLathe(column.mesh,
             {{0, -0.3f}, {radius * 1.35f, -0.3f}, {radius * 1.35f, base * 0.5f}, {radius * 1.2f, base * 0.7f},
              {radius * 1.1f, base}, {radius, base * 1.2f}, {radius * 0.97f, height * 0.5f}, {radius * 0.93f, height * 0.85f},
              {radius * 0.92f, height}, {radius * 0.6f, height}, {0, height}},
             120, 3, height * 0.6f);
    // Flutes along the shaft, and a top broken off along a slanting, jagged face.
    const float breakAngle = float(seed) * 2.1f;
    // The radius cancels out of the slant, leaving a slope of 0.5 toward breakAngle. With radius
    // 0.3, a rim point 0.276 out along that direction rises by 0.138 and the opposite one drops as
    // much, before the noise.
    auto broken = [&](float x, float z) {
        const float slant = 0.5f * radius * (x * std::cos(breakAngle) + z * std::sin(breakAngle)) / radius;
        return height - 0.15f * radius + slant + 0.12f * radius * float(PerlinNoise(x * 6 + seed, z * 6, 0.5));
    };
    for (uint32_t i = 0; i < column.mesh.VertexCount(); ++i) {
        BuiltVertex& v = column.mesh.Vertex(i);
        const float r = std::hypot(v.position.x, v.position.z);
        // The rim, the inner ring and the centre of the cap all lie at height. They take the
        // broken face and skip the flutes, so the rim itself stays round.
        if (v.position.y >= height * 0.999f) {
            v.position.y = broken(v.position.x, v.position.z);
            continue;
        }
        if (r < 1e-4f)
            continue;
        const float phi = std::atan2(v.position.z, v.position.x);
        if (v.position.y > base * 1.15f) {
            // Twenty grooves, one every 18 degrees. Squaring the cosine narrows them and leaves
            // broad ridges; the radius shrinks to 0.91 in mid-groove.
            const float flute = 1 - 0.09f * std::pow(0.5f + 0.5f * std::cos(20 * phi), 2.f);
            v.position.x *= flute;
            v.position.z *= flute;
        }
    }
    // The vertices have moved since the lathe made them, so the normals must be worked out again
    // from the final shape.
    column.mesh.ComputeNormals();
    D3DXMATRIX world;
    if (fallen) {
        // Lying along yaw, its axis a little below the sand's surface.
        D3DXMATRIX lay, turn;
        D3DXMatrixRotationZ(&lay, -kPi / 2);
        D3DXMatrixRotationY(&turn, yaw);
        // The column is laid down first and turned second; the other order would tip the yaw out
        // of the horizontal.
        D3DXMatrixMultiply(&world, &lay, &turn);
        world._41 = at.x;
        world._42 = sand(at.x, at.z) + radius * 0.55f;
        world._43 = at.z;
    } else {
        // The profile starts 0.3 below its origin, so the foot reaches 0.38 under the sand and
        // hides small dips around it.
        world = Placement({at.x, sand(at.x, at.z) - 0.08f, at.z}, yaw);
    }
    const int model = design.AddModel(std::move(column));
    DesignObject& placed = design.Place(model, world);
    placed.name = name;
    placed.ground = true;
}

void AddBlock(TankDesign& design, const std::string& name, const std::string& marble, const D3DXVECTOR3& at,
              const D3DXVECTOR3& size, float yaw, float tilt, const SandHeight& sand)
{
    DesignModel block;
    block.name = name;
    block.materials = {{marble, SurfaceKind::Opaque}};
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, size.x, size.y, size.z);
    AddBox(block.mesh, scale, 0.8f);
    D3DXMATRIX tip, turn, world;
    D3DXMatrixRotationZ(&tip, tilt);
    D3DXMatrixRotationY(&turn, yaw);
    D3DXMatrixMultiply(&world, &tip, &turn);
    world._41 = at.x;
    world._42 = sand(at.x, at.z) + size.y * 0.35f;
    world._43 = at.z;
    const int model = design.AddModel(std::move(block));
    DesignObject& placed = design.Place(model, world);
    placed.name = name;
    placed.ground = true;
}

void AddAmphora(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float size, float yaw,
                const SandHeight& sand)
{
    DesignModel jar = ModelWithTexture(design, name, PaintTerracotta(256, 256, int(name.size()) * 7), AlphaUse::Opaque, D3DFMT_DXT1, SurfaceKind::Opaque);
    const float s = size;
    // Foot, belly, shoulder, neck and rim, bottom to top.
    AddLathe(jar.mesh,
             {{0, 0}, {0.08f * s, 0}, {0.1f * s, 0.08f * s}, {0.3f * s, 0.35f * s}, {0.36f * s, 0.6f * s}, {0.33f * s, 0.8f * s},
              {0.2f * s, 0.95f * s}, {0.12f * s, 1.05f * s}, {0.11f * s, 1.25f * s}, {0.15f * s, 1.3f * s}, {0.14f * s, 1.34f * s},
              {0.09f * s, 1.33f * s}, {0.08f * s, 1.1f * s}},
             32, 2, 1);
    // Two handles from the neck to the shoulder.
    for (float side : {-1.f, 1.f}) {
        LoftShape handle;
        handle.profile = CircleProfile(8);
        for (int k = 0; k <= 8; ++k) {
            const float t = float(k) / 8, a = kPi * t;
            // The path bows from 0.11 s out to 0.27 s and back. Its lower end, at height 0.9 s,
            // lies inside the shoulder, which is about 0.24 s wide there, so the open end does not
            // show.
            handle.path.push_back({side * (0.11f * s + 0.16f * s * std::sin(a)), 1.2f * s - 0.3f * s * t, 0});
            handle.scale.push_back(0.03f * s);
        }
        AddLoft(jar.mesh, handle);
    }
    D3DXMATRIX lay, turn, world;
    D3DXMatrixRotationZ(&lay, kPi / 2 - 0.15f);
    D3DXMatrixRotationY(&turn, yaw);
    D3DXMatrixMultiply(&world, &lay, &turn);
    world._41 = at.x;
    // The neck points 0.15 radians above level. The belly's axis is then about 0.21 s above the
    // sand, and its radius of 0.36 s sinks it by about 0.15 s.
    world._42 = sand(at.x, at.z) + 0.12f * s;
    world._43 = at.z;
    const int model = design.AddModel(std::move(jar));
    DesignObject& placed = design.Place(model, world);
    placed.name = name;
    placed.ground = true;
}
