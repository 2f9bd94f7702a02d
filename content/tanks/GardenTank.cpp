// "TWTank03": a sunken garden. The ruins of a colonnade on dark sand: standing stumps of fluted
// columns, one fallen across the floor, dressed blocks and an amphora half buried, overgrown by tall
// ribbon grass and broad sword-leaved plants, in green, quiet water.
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

// Leads the texture and model names built in this design. Dock, zone and box names are written
// without it.
const std::string kPrefix = "t3";

// Height of the bare sand at a point of the floor: a ramp rising toward the back plus two layers
// of noise. Before noise it is 0.3 at z = -2.05 and 0.8 at z = 2.05. The sand bed and the decor
// calls are given this same function, so a change here moves both together.
float GardenSand(float x, float z)
{
    // Maps z from -2.05..2.05 to 0..1. In front of that range the value turns negative, and a
    // negative base with a fractional exponent makes pow return NaN; the max below prevents this
    // and leaves the ramp flat at 0.3 there.
    const float back = (z + 2.05f) / 4.1f;
    float h = 0.3f + 0.5f * std::pow(std::max(back, 0.f), 1.4f);
    // Broad swells first, then a finer layer at a quarter of their strength.
    h += 0.12f * float(PerlinNoise(x * 0.45 + 7.5, z * 0.5 + 2.5, 3.3));
    h += 0.03f * float(PerlinNoise(x * 1.6 + 0.3, z * 1.8 + 0.2, 9.7));
    return h;
}

}  // namespace

// Fills one TankDesign from back to front and hands it to the caller. The columns, blocks and
// stones go in before the plants, because the plants are set by a height that is asked of the
// design as it stands at that moment.
std::unique_ptr<TankDesign> MakeGardenTank()
{
    auto design = std::make_unique<TankDesign>("TWTank03", "Sunken garden");
    TankDesign& d = *design;
    const WaterVolume water;
    const SandHeight sand = GardenSand;
    // Bare sand height corrected by what the design already holds at that spot. It captures by
    // reference, so each call sees the design as filled so far, and it must not be kept beyond
    // this function.
    const SandHeight ground = [&](float x, float z) { return d.GroundHeight(x, z, sand(x, z)); };

    TankParams& p = d.params;
    p.fieldOfView = 0.8f;
    p.nearClip = 0.5f;
    p.farClip = 40.f;
    // The eye stands in front of the tank at negative z, so larger z means farther back throughout
    // the layout.
    p.homeEye = {0, 3.25f, -8.75f};
    p.cameraAngles = {0.09f, 0, 0};
    p.lightDirection = {0.45f, -0.8f, 0.4f};
    p.causticScrollU = 0.01f;
    p.causticScrollV = 0.012f;
    p.causticFrameRate = 14;
    p.causticParam0 = 0.4f;
    p.causticParam1 = 0.45f;

    BackdropLook back;
    back.haze = Rgb(0x3E7A62);
    back.veil = Rgb(0x5FA688);
    back.silhouette = Rgb(0x1E3A2C);
    back.hazeTop = 0.5f;
    back.hills = 2;
    back.grass = 0.8f;
    back.seed = 3;
    AddBackdrop(d, kPrefix, water, back);

    SandBed bed;
    bed.height = sand;
    bed.look.light = Rgb(0xA89A80);
    bed.look.dark = Rgb(0x6E6250);
    bed.look.ripples = 4;
    bed.look.pebbles = 0.35f;
    bed.look.seed = 3;
    AddSandBed(d, kPrefix, water, bed);

    // Columns and blocks share this one texture by name. The name is held in its own string
    // because stone is moved into the design below and must not be read afterwards.
    const std::string marble = kPrefix + "marble.dds";
    DesignTexture stone;
    stone.name = marble;
    stone.image = PaintMarble(512, Rgb(0xC2BBAA), Rgb(0x847E70), 0.6f, 3);
    d.AddTexture(std::move(stone));

    // The colonnade, back to front.
    AddColumn(d, kPrefix + "col1", marble, {-2.6f, 0, 1.55f}, 3.4f, 0.32f, false, 0.3f, 1, sand);
    AddColumn(d, kPrefix + "col2", marble, {-0.9f, 0, 1.6f}, 1.6f, 0.32f, false, 1.1f, 2, sand);
    AddColumn(d, kPrefix + "col3", marble, {2.2f, 0, 1.5f}, 2.5f, 0.32f, false, 2.0f, 3, sand);
    // The only column passed true: the fallen one, lying in front of the standing stumps, which
    // are at z 1.5 to 1.6.
    AddColumn(d, kPrefix + "col4", marble, {0.9f, 0, 0.35f}, 3.3f, 0.3f, true, 0.35f, 4, sand);
    AddBlock(d, kPrefix + "block1", marble, {3.6f, 0, 0.9f}, {1.1f, 0.55f, 0.7f}, 0.4f, 0.12f, sand);
    AddBlock(d, kPrefix + "block2", marble, {-3.6f, 0, 0.2f}, {0.8f, 0.45f, 0.6f}, -0.6f, -0.2f, sand);
    AddBlock(d, kPrefix + "block3", marble, {-1.9f, 0, -0.8f}, {0.5f, 0.3f, 0.45f}, 0.9f, 0.3f, sand);
    AddAmphora(d, kPrefix + "amph1", {-0.9f, 0, -0.85f}, 0.75f, 2.3f, sand);

    RockLook river;
    river.light = Rgb(0x8E8A7E);
    river.dark = Rgb(0x4C4A44);
    river.growth = Rgb(0x4F6E2E);
    river.growthAmount = 0.7f;
    river.layers = 0.05f;
    const struct {
        D3DXVECTOR3 radii;
        float x, z;
    } stones[] = {{{0.6f, 0.4f, 0.5f}, -4.1f, 1.3f}, {{0.4f, 0.28f, 0.35f}, 1.8f, -1.2f}, {{0.3f, 0.2f, 0.26f}, 0.4f, -1.4f},
                  {{0.5f, 0.35f, 0.45f}, 4.2f, 1.6f}};
    int index = 0;
    for (const auto& s : stones) {
        PlacedRock placed;
        // The increment happens here, so the seeds below use the new number: the first stone is
        // "t3stone1" with seed 41, the fourth "t3stone4" with seed 44.
        placed.name = kPrefix + "stone" + std::to_string(++index);
        placed.shape.radii = s.radii;
        placed.shape.amplitude = 0.1f;
        placed.shape.frequency = 1.5f;
        placed.shape.floor = -0.3f;
        placed.shape.seed = 40 + index;
        placed.look = river;
        placed.look.seed = 40 + index;
        placed.at = {s.x, 0, s.z};
        AddRock(d, placed, sand);
    }

    AddPictureFrame(d, kPrefix, {0.45f, 0, 1.65f}, -0.05f, 1.3f, sand);
    AddAirStone(d, kPrefix, 0, 1.1f, sand);

    // Tall ribbon grass in the back, sword plants among the ruins.
    BladeLook ribbon;
    ribbon.base = Rgb(0xA8C090);
    ribbon.body = Rgb(0x4E8A3A);
    ribbon.tip = Rgb(0x8AA050);
    ribbon.tipAge = 0.1f;
    ribbon.spots = 0.1f;
    ribbon.seed = 3;
    d.AddTexture({kPrefix + "ribbon.dds", PaintBlades(128, 512, ribbon), AlphaUse::CutOut, false, D3DFMT_DXT5});
    BladeLook sword;
    sword.base = Rgb(0x7A9A50);
    sword.body = Rgb(0x2E6A2A);
    sword.tip = Rgb(0x3E7A30);
    sword.tipAge = 0.05f;
    sword.spots = 0.05f;
    sword.veins = 1.0f;
    sword.lance = true;
    sword.seed = 4;
    d.AddTexture({kPrefix + "sword.dds", PaintBlades(128, 256, sword), AlphaUse::CutOut, false, D3DFMT_DXT5});
    // The sword flag picks the name, the texture, the look and the sway angle together in the loop
    // below.
    struct Clump {
        float x, z, height, radius, width, spread;
        int blades;
        bool sword;
    };
    const Clump clumps[] = {
        {-4.2f, 1.5f, 4.5f, 0.6f, 0.05f, 0.35f, 70, false}, {-3.4f, 1.75f, 4.2f, 0.5f, 0.05f, 0.3f, 60, false},
        {3.3f, 1.75f, 4.4f, 0.6f, 0.05f, 0.35f, 70, false},  {4.3f, 0.9f, 3.6f, 0.5f, 0.05f, 0.35f, 55, false},
        {-1.6f, 1.8f, 3.0f, 0.4f, 0.05f, 0.3f, 40, false},  {1.45f, 1.85f, 2.6f, 0.35f, 0.05f, 0.3f, 35, false},
        {-3.0f, 0.6f, 1.5f, 0.2f, 0.22f, 1.2f, 16, true},   {3.9f, -0.2f, 1.3f, 0.2f, 0.2f, 1.2f, 14, true},
        {-0.4f, 1.2f, 1.1f, 0.15f, 0.18f, 1.1f, 12, true},  {-4.3f, -0.9f, 1.2f, 0.18f, 0.2f, 1.2f, 12, true},
    };
    // Numbering restarts and runs on across both kinds: the first six rows become "t3ribbon1" to
    // "t3ribbon6", the last four "t3sword7" to "t3sword10".
    index = 0;
    for (const Clump& c : clumps) {
        SeagrassClump grass;
        grass.name = kPrefix + (c.sword ? "sword" : "ribbon") + std::to_string(++index);
        // Must spell exactly the name under which the blade texture was added above.
        grass.atlas = kPrefix + (c.sword ? "sword.dds" : "ribbon.dds");
        grass.look = c.sword ? sword : ribbon;
        grass.at = {c.x, 0, c.z};
        grass.height = c.height;
        grass.radius = c.radius;
        grass.blades = c.blades;
        grass.width = c.width;
        grass.spread = c.spread;
        grass.byRecord = index % 2 == 0;
        grass.seed = 60 + index;
        // Neighbouring rows get different speeds so that they do not swing in step: row 1 has
        // 0.67, row 4 has 0.88, and row 5 falls back to 0.6.
        grass.swaySpeed = 0.6f + 0.07f * float(index % 5);
        grass.swayAngle = c.sword ? 0.04f : 0.1f;
        AddSeagrass(d, grass, ground);
    }

    // Dock heights are absolute, so the sand height is added by hand. Here the ramp gives about
    // 0.66, which puts the dock near y = 1.86 before noise.
    AddDock(d, "DockColumn", {-2.1f, sand(-2.1f, 1.2f) + 1.2f, 1.2f}, water);
    AddDock(d, "DockRibbon", {3.8f, sand(3.8f, 0.5f) + 0.8f, 0.5f}, water);
    AddDock(d, "DockSword", {-2.6f, sand(-2.6f, 0.45f) + 0.5f, 0.3f}, water);
    // Zone positions are absolute too, with no sand height added. The x of -3.8 lies midway
    // between the first two ribbon clumps, at -4.2 and -3.4.
    AddZone(d, "RibbonTree1", {-3.8f, 2.0f, 1.5f}, {0.7f, 1.2f, 0.5f}, water);
    AddZone(d, "RibbonTree2", {3.7f, 2.0f, 1.4f}, {0.7f, 1.2f, 0.5f}, water);

    AddShell(d, kPrefix + "shell1", {-1.0f, 0, -1.3f}, 0.9f, 0.12f, Rgb(0xD8C8B0), sand);
    AddStarfish(d, kPrefix + "star1", {2.0f, 0, -1.5f}, 2.2f, 0.24f, Rgb(0xC84A3A), sand);

    AddGlass(d, kPrefix, water);

    d.AddBox("ocean", {0, 3, 0}, {10, 6, 4});
    return design;
}
