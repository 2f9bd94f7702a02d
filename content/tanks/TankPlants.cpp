#include "content/tanks/TankPlants.h"

#include "content/common/MeshShapes.h"
#include "content/common/TexturePainter.h"
#include "content/common/Variation.h"
#include "core/PerlinNoise.h"

#include <algorithm>
#include <cmath>

int AddSeagrass(TankDesign& design, const SeagrassClump& grass, const SandHeight& sand)
{
    DesignModel plant;
    plant.name = grass.name;
    plant.materials = {{grass.atlas, SurfaceKind::CutOut}};
    const int columns = std::max(grass.look.blades, 1);
    for (int b = 0; b < grass.blades; ++b) {
        const uint32_t id = uint32_t(grass.seed * 131 + b);
        // Feet spread over a disc, taller blades toward the middle.
        const float r = grass.radius * std::sqrt(float(HashUnit(id, 1)));
        const float a = 2 * kPi * float(HashUnit(id, 2));
        const float fx = r * std::cos(a), fz = r * std::sin(a);
        const float tall = grass.height * (0.45f + 0.55f * float(HashUnit(id, 3))) * (1 - 0.3f * r / std::max(grass.radius, 1e-3f));
        const float leanAngle = a + 0.6f * float(HashSigned(id, 5));
        // The blade rises from its foot and arcs over, more for the taller ones, as flexible blades do.
        RibbonShape blade;
        const int steps = 12;
        const float bend = grass.spread * (0.5f + 1.5f * float(HashUnit(id, 4))) * (0.6f + 0.4f * tall / grass.height);
        const D3DXVECTOR3 out(std::cos(leanAngle), 0, std::sin(leanAngle));
        D3DXVECTOR3 at(fx, -0.12f, fz);
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            blade.spine.push_back(at);
            blade.width.push_back(grass.width * (0.85f + 0.3f * float(HashUnit(id, 6))) * (1 - 0.2f * t));
            const float angle = bend * std::pow(t, 1.4f);
            at += (D3DXVECTOR3(0, std::cos(angle), 0) + out * std::sin(angle)) * (tall / float(steps));
        }
        const float face = 2 * kPi * float(HashUnit(id, 7));
        blade.side = {std::cos(face), 0, std::sin(face)};
        blade.twist = 1.2f * float(HashSigned(id, 8));
        const uint32_t first = plant.mesh.VertexCount();
        AddRibbon(plant.mesh, blade);
        // Each blade takes one column of the atlas. Its normals lean up, so that both sides of the thin,
        // light-filled blade catch the light from above alike.
        const int column = int(id % uint32_t(columns));
        for (uint32_t i = first; i < plant.mesh.VertexCount(); ++i) {
            BuiltVertex& v = plant.mesh.Vertex(i);
            v.u = (float(column) + v.u) / float(columns);
            D3DXVECTOR3 n = v.normal + D3DXVECTOR3(0, 0.8f, 0);
            D3DXVec3Normalize(&v.normal, &n);
        }
    }
    plant.sway = SwayBlock(grass.swaySpeed, 0.98f, grass.swayAngle);
    plant.boxPad = grass.swayAngle * grass.height * 1.2f;
    const D3DXVECTOR3 at(grass.at.x, sand(grass.at.x, grass.at.z), grass.at.z);
    const int model = design.AddModel(std::move(plant));
    DesignObject& object = design.Place(model, Placement(at, 0), grass.byRecord ? 1 : 0);
    object.name = grass.name;
    return int(design.Objects().size() - 1);
}

void AddKelp(TankDesign& design, const std::string& name, const std::string& frondTexture, const D3DXVECTOR3& at,
             float height, int fronds, bool byRecord, const SandHeight& sand)
{
    DesignModel kelp;
    kelp.name = name;
    kelp.materials = {{frondTexture, SurfaceKind::CutOut}};
    for (int f = 0; f < fronds; ++f) {
        const uint32_t id = HashBits(uint32_t(f), uint32_t(name.size()), 71);
        const float a = 2 * kPi * float(f) / float(fronds) + 0.4f * float(HashSigned(id, 1));
        const float tall = height * (0.6f + 0.4f * float(HashUnit(id, 2)));
        const D3DXVECTOR3 lean(0.25f * std::cos(a), 0, 0.25f * std::sin(a));
        RibbonShape frond;
        for (int i = 0; i <= 16; ++i) {
            const float t = float(i) / 16;
            frond.spine.push_back(D3DXVECTOR3(0.05f * std::cos(a), -0.1f + tall * t, 0.05f * std::sin(a)) + lean * (tall * t * t));
            // Narrow at the stipe, broad along the blade, narrowing to the tip.
            frond.width.push_back(0.3f * std::sin(kPi * std::min(1.f, 0.08f + t)) * (t < 0.08f ? 0.3f : 1.f));
        }
        frond.side = {-std::sin(a), 0, std::cos(a)};
        frond.twist = 0.8f * float(HashSigned(id, 3));
        const uint32_t first = kelp.mesh.VertexCount();
        AddRibbon(kelp.mesh, frond);
        for (uint32_t i = first; i < kelp.mesh.VertexCount(); ++i) {
            BuiltVertex& v = kelp.mesh.Vertex(i);
            v.u = (float(f % 4) + v.u) / 4;
            D3DXVECTOR3 n = v.normal + D3DXVECTOR3(0, 0.8f, 0);
            D3DXVec3Normalize(&v.normal, &n);
        }
    }
    // The wave runs up the fronds, their feet still, swinging them sideways.
    auto set = PointsOf(kelp.mesh, 0, kelp.mesh.VertexCount(), "kelp");
    const AxisBox box = kelp.mesh.Bounds();
    BoxWaveParams wave;
    wave.fFalloffRatio = 1;
    wave.fMainLength = box.max.y - box.min.y;
    wave.fWaveSize = 0.22f;
    wave.fSpeed = 1.1f;
    wave.fFreq = 1;
    wave.iMainAxie = 1;
    wave.iFalloffAxie = 1;
    wave.iWaveSizeAxie = 0;
    wave.min = box.min;
    wave.max = box.max;
    kelp.pointSets = std::make_unique<PointSetList>();
    kelp.pointSets->sets.Add(set.release());
    kelp.controllers.push_back({"kelp", kPartBoxWave, 0, PartControllerRecord::ParamsOf(wave)});
    kelp.controllerTag = Tag("DEFO");
    kelp.boxPad = 0.3f;
    const int model = design.AddModel(std::move(kelp));
    design.Place(model, Placement({at.x, sand(at.x, at.z), at.z}, 0), byRecord ? 10 : 0).name = name;
}
