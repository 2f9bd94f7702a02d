#include "content/tanks/TankReef.h"

#include "content/common/MeshShapes.h"
#include "content/common/TexturePainter.h"
#include "content/common/Variation.h"
#include "core/PerlinNoise.h"

#include <algorithm>
#include <cmath>

void AddSeaFan(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size,
               const CoralLook& look, const SandHeight& sand)
{
    DesignModel fan = ModelWithTexture(design, name, PaintFanLattice(256, 256, look.colour, look.seed), AlphaUse::CutOut, D3DFMT_DXT5, SurfaceKind::CutOut, false);
    RibbonShape sheet;
    for (int i = 0; i <= 8; ++i) {
        const float t = float(i) / 8;
        // Curving back a little as it rises.
        sheet.spine.push_back({0, size * t, 0.12f * size * t * t});
        sheet.width.push_back(size);
    }
    AddRibbon(fan.mesh, sheet);
    // The texture's foot is its bottom row.
    for (uint32_t i = 0; i < fan.mesh.VertexCount(); ++i)
        fan.mesh.Vertex(i).v = 1 - fan.mesh.Vertex(i).v;
    fan.sway = SwayBlock(0.6f, 0.9f, 0.04f);
    fan.boxPad = 0.05f * size;
    const int model = design.AddModel(std::move(fan));
    design.Place(model, Placement({at.x, sand(at.x, at.z) + at.y - 0.03f, at.z}, yaw), DesignObject::kSwayingPlantType).name = name;
}

void AddBranchingCoral(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float size,
                       const CoralLook& look, const SandHeight& sand)
{
    DesignModel coral = ModelWithTexture(design, name, PaintPolypSkin(128, look.colour, look.detail, look.seed), AlphaUse::Opaque, D3DFMT_DXT1, SurfaceKind::Opaque);
    // A few stems from one foot, each branching in its own direction.
    for (int stem = 0; stem < 5; ++stem) {
        const float a = 2 * kPi * float(stem) / 5 + float(HashSigned(uint32_t(look.seed), uint32_t(stem)));
        FanShape branch;
        branch.base = {0, -0.05f, 0};
        branch.up = {0.55f * std::cos(a), 1, 0.55f * std::sin(a)};
        branch.across = {-std::sin(a), 0, std::cos(a)};
        branch.length = size * (0.35f + 0.15f * float(HashUnit(uint32_t(look.seed), uint32_t(stem), 2)));
        branch.radius = size * 0.06f;
        branch.levels = 3;
        branch.spread = 0.5f;
        branch.depthJitter = 0.7f;
        branch.seed = look.seed * 10 + stem;
        branch.sides = 7;
        AddBranchingFan(coral.mesh, branch);
    }
    const int model = design.AddModel(std::move(coral));
    design.Place(model, Placement({at.x, sand(at.x, at.z) + at.y, at.z}, 0)).name = name;
}

void AddBrainCoral(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float radius,
                   const CoralLook& look, const SandHeight& sand)
{
    DesignModel brain = ModelWithTexture(design, name, PaintBrainCoral(512, 256, look.colour, look.detail, look.seed), AlphaUse::Opaque, D3DFMT_DXT1, SurfaceKind::Opaque);
    DisplacedSphere dome;
    dome.radii = {radius, radius * 0.75f, radius * 0.95f};
    dome.amplitude = 0.06f;
    dome.frequency = 2;
    dome.floor = -0.2f;
    dome.seed = look.seed;
    AddGlobe(brain.mesh, 24, 48, dome);
    const int model = design.AddModel(std::move(brain));
    design.Place(model, Placement({at.x, sand(at.x, at.z) + at.y + 0.2f * radius * 0.75f - 0.04f, at.z}, 0)).name = name;
}

void AddTubeSponge(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, int tubes, float height,
                   const CoralLook& look, const SandHeight& sand)
{
    DesignModel sponge = ModelWithTexture(design, name, PaintPolypSkin(128, look.colour, look.detail, look.seed), AlphaUse::Opaque, D3DFMT_DXT1, SurfaceKind::Opaque);
    for (int i = 0; i < tubes; ++i) {
        const uint32_t id = HashBits(uint32_t(look.seed), uint32_t(i), 5);
        const float tall = height * (0.55f + 0.45f * float(HashUnit(id, 1)));
        const float r = 0.09f + 0.05f * float(HashUnit(id, 2));
        // The outer wall up to a lip, then the inner wall down into the tube.
        MeshBuilder tube;
        AddLathe(tube, {{0, -0.05f}, {r * 0.9f, -0.05f}, {r, tall * 0.5f}, {r * 1.12f, tall}, {r * 0.95f, tall * 1.01f}, {r * 0.78f, tall * 0.96f},
                        {r * 0.7f, tall * 0.4f}, {0, tall * 0.38f}},
                 18, 2, tall * 2);
        const float a = 2 * kPi * float(i) / float(tubes) + float(HashSigned(id, 3));
        const float spread = i == 0 ? 0 : 0.12f + 0.08f * float(HashUnit(id, 4));
        D3DXMATRIX tilt, turn, place;
        D3DXMatrixRotationZ(&tilt, 0.25f * spread / 0.2f);
        D3DXMatrixRotationY(&turn, a);
        D3DXMatrixMultiply(&place, &tilt, &turn);
        place._41 = spread * std::cos(a);
        place._43 = spread * std::sin(a);
        sponge.mesh.Append(tube, place);
    }
    const int model = design.AddModel(std::move(sponge));
    design.Place(model, Placement({at.x, sand(at.x, at.z) + at.y, at.z}, 0)).name = name;
}

void AddSeaWhips(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, int count, float height,
                 const CoralLook& look, const SandHeight& sand)
{
    DesignModel whips = ModelWithTexture(design, name, PaintPolypSkin(64, look.colour, look.detail, look.seed), AlphaUse::Opaque, D3DFMT_DXT1, SurfaceKind::Opaque);
    const std::vector<D3DXVECTOR2> circle = CircleProfile(6);
    for (int i = 0; i < count; ++i) {
        const uint32_t id = uint32_t(look.seed * 97 + i);
        const float a = 2 * kPi * float(HashUnit(id, 1)), r = 0.08f * float(HashUnit(id, 2));
        const float tall = height * (0.55f + 0.45f * float(HashUnit(id, 3)));
        const D3DXVECTOR3 lean(std::cos(a) * 0.35f, 0, std::sin(a) * 0.35f);
        LoftShape rod;
        rod.profile = circle;
        rod.vPerUnit = 3;
        rod.capEnd = true;
        for (int k = 0; k <= 10; ++k) {
            const float t = float(k) / 10;
            rod.path.push_back(D3DXVECTOR3(r * std::cos(a), -0.05f, r * std::sin(a)) + D3DXVECTOR3(0, tall * t, 0) + lean * (tall * t * t));
            rod.scale.push_back(0.028f * (1 - 0.6f * t));
        }
        AddLoft(whips.mesh, rod);
    }
    whips.sway = SwayBlock(0.8f, 0.95f, 0.08f);
    whips.boxPad = 0.1f * height;
    const int model = design.AddModel(std::move(whips));
    design.Place(model, Placement({at.x, sand(at.x, at.z) + at.y, at.z}, 0), DesignObject::kSwayingPlantType).name = name;
}

void AddAnemone(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float size, const CoralLook& look,
                const SandHeight& sand)
{
    DesignModel anemone = ModelWithTexture(design, name, PaintTentacles(64, 256, look.colour, look.detail), AlphaUse::Opaque, D3DFMT_DXT1, SurfaceKind::Opaque, false);
    AddLathe(anemone.mesh, {{0, -0.05f}, {0.45f * size, -0.05f}, {0.4f * size, 0.2f * size}, {0.5f * size, 0.35f * size}, {0, 0.4f * size}}, 20, 2, 0.3f);
    const std::vector<D3DXVECTOR2> circle = CircleProfile(5);
    for (int i = 0; i < 48; ++i) {
        const uint32_t id = uint32_t(look.seed * 131 + i);
        const float a = 2 * kPi * float(i) / 48 + 0.1f * float(HashSigned(id, 1));
        const float ring = 0.2f + 0.3f * float(HashUnit(id, 2));
        const float tall = size * (0.6f + 0.4f * float(HashUnit(id, 3)));
        const D3DXVECTOR3 out(std::cos(a), 0, std::sin(a));
        LoftShape tentacle;
        tentacle.profile = circle;
        tentacle.capEnd = true;
        tentacle.vPerUnit = 1 / tall;
        for (int k = 0; k <= 6; ++k) {
            const float t = float(k) / 6;
            const float bend = (0.3f + 0.9f * float(HashUnit(id, 4))) * t;
            tentacle.path.push_back(out * (ring * size + tall * 0.6f * std::sin(bend)) + D3DXVECTOR3(0, 0.36f * size + tall * std::cos(bend) * t, 0));
            tentacle.scale.push_back(size * 0.045f * (1 - 0.6f * t));
        }
        AddLoft(anemone.mesh, tentacle);
    }
    anemone.sway = SwayBlock(1.1f, 0.65f, 0.12f);
    anemone.boxPad = 0.15f * size;
    const int model = design.AddModel(std::move(anemone));
    design.Place(model, Placement({at.x, sand(at.x, at.z) + at.y, at.z}, 0)).name = name;
}
