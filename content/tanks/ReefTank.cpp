// "TWTank01": a rocky reef. A great mass of dark, creased reef rock on the left and a smaller one on
// the right, crusted pink where the light falls, with sea fans, branching and brain corals, sea whips
// and an anemone on coral sand; deep blue water behind.
#include "content/tanks/TankLibrary.h"

#include "content/common/TexturePainter.h"
#include "content/tanks/TankDecor.h"
#include "content/tanks/TankPlants.h"
#include "content/tanks/TankReef.h"
#include "content/tanks/TankRocks.h"
#include "content/tanks/TankRuins.h"
#include "content/tanks/TankShell.h"
#include "core/PerlinNoise.h"

#include <cmath>

namespace {

const std::string kPrefix = "t1";

float ReefSand(float x, float z)
{
    const float back = (z + 2.05f) / 4.1f;
    float h = 0.3f + 0.6f * std::pow(std::max(back, 0.f), 1.2f);
    h += 0.15f * float(PerlinNoise(x * 0.4 + 3.5, z * 0.5 + 1.5, 2.3));
    h += 0.03f * float(PerlinNoise(x * 1.5 + 0.3, z * 1.7 + 0.2, 5.7));
    // The sand heaps up under the reef on the left.
    h += 0.35f * std::exp(-std::pow((x + 3.4f) / 1.6f, 2.f) - std::pow((z - 0.8f) / 1.4f, 2.f));
    return h;
}

}  // namespace

std::unique_ptr<TankDesign> MakeReefTank()
{
    auto design = std::make_unique<TankDesign>("TWTank01", "Rocky reef");
    TankDesign& d = *design;
    const WaterVolume water;
    const SandHeight sand = ReefSand;

    TankParams& p = d.params;
    p.fieldOfView = 0.8f;
    p.nearClip = 0.5f;
    p.farClip = 40.f;
    p.homeEye = {0, 3.25f, -8.75f};
    p.cameraAngles = {0.09f, 0, 0};
    p.lightDirection = {0.3f, -0.9f, 0.35f};
    p.causticScrollU = 0.012f;
    p.causticScrollV = 0.018f;
    p.causticFrameRate = 16;
    p.causticParam0 = 0.3f;
    p.causticParam1 = 0.55f;

    BackdropLook back;
    back.haze = Rgb(0x2C6A94);
    back.veil = Rgb(0x4C94C8);
    back.silhouette = Rgb(0x132F4A);
    back.hazeTop = 0.5f;
    back.hills = 5;
    back.grass = 0.25f;
    back.seed = 1;
    AddBackdrop(d, kPrefix, water, back);

    SandBed bed;
    bed.height = sand;
    bed.look.light = Rgb(0xDCD4C4);
    bed.look.dark = Rgb(0x9C9282);
    bed.look.ripples = 6;
    bed.look.pebbles = 0.3f;
    bed.look.seed = 1;
    AddSandBed(d, kPrefix, water, bed);

    RockLook reef;
    reef.light = Rgb(0xC4B7A0);
    reef.dark = Rgb(0x7A6E60);
    reef.growth = Rgb(0xA8507E);
    reef.growthAmount = 0.7f;
    reef.layers = 0.1f;
    reef.pores = 1;
    // Each rock is set on whatever lies below it already, so that the reef is a pile.
    const SandHeight ground = [&](float x, float z) { return d.GroundHeight(x, z, sand(x, z)); };
    struct Rock {
        D3DXVECTOR3 radii;
        float x, z, yaw;
    };
    const Rock rocks[] = {
        // The great mass on the left, back to front and up.
        {{1.3f, 1.1f, 1.0f}, -3.6f, 1.2f, 0.3f},  {{1.0f, 1.3f, 0.8f}, -2.2f, 1.5f, -0.5f},
        {{0.9f, 0.7f, 0.8f}, -3.9f, 0.0f, 1.2f},  {{0.7f, 0.55f, 0.6f}, -2.7f, 0.5f, 0.9f},
        {{0.75f, 0.7f, 0.65f}, -3.3f, 1.0f, 2.1f}, {{0.55f, 0.6f, 0.5f}, -2.4f, 1.3f, 0.4f},
        {{0.5f, 0.4f, 0.45f}, -3.6f, 0.6f, 1.7f},
        // The outcrop on the right.
        {{1.1f, 0.9f, 0.9f}, 3.4f, 1.3f, -0.2f},  {{0.65f, 0.9f, 0.55f}, 2.5f, 1.65f, 0.6f},
        {{0.6f, 0.5f, 0.55f}, 3.9f, 0.4f, 2.4f},  {{0.45f, 0.45f, 0.4f}, 3.2f, 1.1f, 1.0f},
        // Loose stones in front.
        {{0.42f, 0.28f, 0.38f}, 1.3f, -0.9f, 2.0f}, {{0.3f, 0.2f, 0.28f}, -1.6f, -1.2f, 0.5f},
    };
    int index = 0;
    for (const Rock& r : rocks) {
        PlacedRock placed;
        placed.name = kPrefix + "rock" + std::to_string(++index);
        placed.shape.radii = r.radii;
        placed.shape.amplitude = 0.3f;
        placed.shape.frequency = 2.0f;
        placed.shape.floor = -0.45f;
        placed.shape.topSquash = 0.1f;
        placed.shape.creases = 0.3f;
        placed.shape.seed = 20 + index;
        placed.look = reef;
        placed.look.seed = 20 + index;
        placed.at = {r.x, 0, r.z};
        placed.yaw = r.yaw;
        // Sunk a little into what it rests on, whether sand or rock; one resting on rock keeps a rounded
        // underside, which would otherwise show as a flat ledge.
        placed.lift = ground(r.x, r.z) - sand(r.x, r.z);
        const bool onRock = placed.lift > 0.05f;
        placed.shape.floor = onRock ? -0.8f : -0.45f;
        placed.sink = onRock ? 0.35f * r.radii.y : 0.1f + 0.15f * r.radii.y;
        AddRock(d, placed, sand);
    }

    AddPictureFrame(d, kPrefix, {0.9f, 0, 1.6f}, -0.1f, 1.3f, sand);
    AddAirStone(d, kPrefix, 0, 1.15f, sand);

    AddSeaFan(d, kPrefix + "fan1", {-2.5f, -0.1f, 1.75f}, 0.15f, 2.0f, {Rgb(0x8A3C8C), Rgb(0xE8C8E8), 31}, ground);
    AddSeaFan(d, kPrefix + "fan2", {3.8f, -0.1f, 1.75f}, -0.3f, 1.6f, {Rgb(0xD9A030), Rgb(0xF8E8B0), 32}, ground);
    AddBranchingCoral(d, kPrefix + "stag1", {2.5f, 0, 0.2f}, 1.2f, {Rgb(0xD8B27A), Rgb(0xF4E6CC), 33}, ground);
    AddBranchingCoral(d, kPrefix + "stag2", {-2.8f, -0.05f, 0.45f}, 0.8f, {Rgb(0x8E74B4), Rgb(0xE4D8F0), 34}, ground);
    AddBranchingCoral(d, kPrefix + "stag3", {3.3f, -0.05f, 1.1f}, 0.7f, {Rgb(0xC8D070), Rgb(0xF0F4C8), 40}, ground);
    AddBrainCoral(d, kPrefix + "brain1", {-1.2f, 0, 0.3f}, 0.55f, {Rgb(0xC4B868), Rgb(0x6A6234), 35}, ground);
    AddBrainCoral(d, kPrefix + "brain2", {-3.5f, -0.05f, 1.0f}, 0.45f, {Rgb(0x9AB888), Rgb(0x44603E), 36}, ground);
    AddSeaWhips(d, kPrefix + "whips1", {4.3f, 0, -0.3f}, 9, 2.4f, {Rgb(0xD0502A), Rgb(0xF8C0A0), 37}, sand);
    AddSeaWhips(d, kPrefix + "whips2", {-4.5f, 0, -1.1f}, 7, 1.6f, {Rgb(0xE0A030), Rgb(0xFFE0A0), 38}, sand);
    AddAnemone(d, kPrefix + "anem1", {1.9f, 0, -0.55f}, 0.5f, {Rgb(0xD86890), Rgb(0xFFE8F0), 39}, sand);
    AddAnemone(d, kPrefix + "anem2", {-2.65f, -0.05f, -0.05f}, 0.4f, {Rgb(0x5EB0A0), Rgb(0xE8FFF4), 41}, ground);

    AddDock(d, "DockWhips", {3.85f, sand(3.85f, -0.5f) + 0.6f, -0.5f}, water);
    AddDock(d, "DockFan", {-1.3f, sand(-1.3f, 1.2f) + 1.1f, 1.2f}, water);
    AddDock(d, "DockGrass", {-4.1f, sand(-4.1f, -1.2f) + 0.6f, -1.3f}, water);
    AddZone(d, "ReefTree1", {-3.1f, 1.8f, 0.9f}, {1.2f, 1.2f, 0.8f}, water);
    AddZone(d, "ReefTree2", {3.2f, 1.5f, 1.2f}, {0.9f, 1.0f, 0.6f}, water);

    AddTubeSponge(d, kPrefix + "sponge1", {-1.55f, 0, 1.35f}, 5, 1.0f, {Rgb(0xE0A020), Rgb(0xFFE090), 53}, sand);
    AddTubeSponge(d, kPrefix + "sponge2", {2.9f, -0.05f, 0.6f}, 3, 0.6f, {Rgb(0x3A7AC8), Rgb(0xA8D0F8), 54}, ground);
    AddBranchingCoral(d, kPrefix + "stag4", {-0.5f, 0, 1.5f}, 0.7f, {Rgb(0x5A98C8), Rgb(0xD0E8FA), 42}, sand);
    AddBrainCoral(d, kPrefix + "brain3", {3.9f, -0.05f, 0.3f}, 0.35f, {Rgb(0xC88A60), Rgb(0x70402A), 43}, ground);

    AddStarfish(d, kPrefix + "star1", {-0.6f, 0, -1.2f}, 1.1f, 0.28f, Rgb(0x3A62B8), sand);
    AddShell(d, kPrefix + "shell1", {0.7f, 0, -1.5f}, 0.3f, 0.12f, Rgb(0xE8D8C8), sand);

    AddGlass(d, kPrefix, water);

    d.AddBox("ocean", {0, 3, 0}, {10, 6, 4});
    return design;
}
