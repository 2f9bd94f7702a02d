// "TWTank02": a shallow, sunlit seagrass lagoon. Pale rippled sand rising toward the back, meadows of
// long ribbon blades on both sides leaving the middle open for the fish, a few rounded limestone rocks,
// the air stone at the back centre and a picture on a slate tablet.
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

// Leads most model and texture names here. The rock table spells its names out in full, so
// changing this prefix does not rename the rocks.
const std::string kPrefix = "t2";

// Height of the bare sand: a ramp toward the back, two layers of noise and a rise toward the
// sides. The side term grows with the fourth power of x, so it adds 0.12 at x = 5.05 but only
// 0.0075 halfway there, which leaves the middle nearly untouched.
float LagoonSand(float x, float z)
{
    // Runs from 0 at z = -2.05 to 1 at z = 2.05. Halfway, at z = 0, the ramp gives about 0.54
    // before noise and drifts. Values below 0 are cut off in the next line, since pow of a
    // negative base with a fractional exponent is NaN.
    const float back = (z + 2.05f) / 4.1f;
    float h = 0.32f + 0.55f * std::pow(std::max(back, 0.f), 1.3f);
    h += 0.2f * float(PerlinNoise(x * 0.33 + 0.5, z * 0.45 + 0.5, 1.3));
    h += 0.04f * float(PerlinNoise(x * 1.2 + 0.3, z * 1.4 + 0.2, 7.7));
    // Drifts heaped against the side glass.
    h += 0.12f * std::pow(std::fabs(x) / 5.05f, 4.f);
    return h;
}

}  // namespace

// Builds the lagoon in one pass and returns it to the caller. Plants, rocks and decor are all set
// by the bare sand height, so nothing here asks the design what already stands at a spot, and
// overlaps must be avoided in the tables themselves.
std::unique_ptr<TankDesign> MakeLagoonTank()
{
    auto design = std::make_unique<TankDesign>("TWTank02", "Seagrass lagoon");
    TankDesign& d = *design;
    const WaterVolume water;
    const SandHeight sand = LagoonSand;

    TankParams& p = d.params;
    p.fieldOfView = 0.8f;
    p.nearClip = 0.5f;
    p.farClip = 40.f;
    p.homeEye = {0, 3.25f, -8.75f};
    p.cameraAngles = {0.09f, 0, 0};
    p.lightDirection = {0.25f, -0.85f, 0.45f};
    p.causticScrollU = 0.015f;
    p.causticScrollV = 0.01f;
    p.causticFrameRate = 18;
    p.causticParam0 = 0.35f;
    p.causticParam1 = 0.5f;

    // Far objects first: the opaque list draws the file backwards, nearest first.
    BackdropLook back;
    back.haze = Rgb(0x3A8E98);
    back.veil = Rgb(0x5FB8C4);
    back.silhouette = Rgb(0x17494F);
    back.hazeTop = 0.45f;
    back.grass = 0.7f;
    back.seed = 2;
    AddBackdrop(d, kPrefix, water, back);

    SandBed bed;
    // The same function goes to the decor calls, so objects and the visible floor agree on the
    // height.
    bed.height = sand;
    bed.look.light = Rgb(0xE2D6BA);
    bed.look.dark = Rgb(0xAE9C7C);
    bed.look.ripples = 10;
    bed.look.seed = 2;
    AddSandBed(d, kPrefix, water, bed);

    BladeLook blades;
    blades.base = Rgb(0xB8BF8A);
    blades.body = Rgb(0x35632A);
    blades.tip = Rgb(0x9E9A55);
    blades.tipAge = 0.18f;
    blades.seed = 2;
    // One texture serves all fifteen grass clumps, which refer to it by this name.
    d.AddTexture({kPrefix + "grass.dds", PaintBlades(128, 512, blades), AlphaUse::CutOut, false, D3DFMT_DXT5});

    RockLook limestone;
    limestone.light = Rgb(0xCDBFA6);
    limestone.dark = Rgb(0x7A6F60);
    limestone.growth = Rgb(0x7A7A44);
    limestone.growthAmount = 0.35f;
    limestone.layers = 0.35f;
    struct Rock {
        const char* name;
        D3DXVECTOR3 radii, at;
        float yaw, amplitude;
        int seed;
    };
    // The last number of each row seeds both the shape and the surface of that rock, so changing
    // it alters both.
    const Rock rocks[] = {
        {"t2rock1", {1.3f, 0.95f, 1.0f}, {2.9f, 0, 1.35f}, 0.4f, 0.22f, 11},
        {"t2rock2", {0.95f, 0.62f, 0.8f}, {-2.45f, 0, 0.75f}, -0.3f, 0.2f, 12},
        {"t2rock3", {0.55f, 0.42f, 0.5f}, {2.15f, 0, 0.25f}, 1.1f, 0.18f, 13},
        {"t2rock4", {0.32f, 0.22f, 0.28f}, {-0.7f, 0, -1.1f}, 0.2f, 0.15f, 14},
    };
    for (const Rock& r : rocks) {
        PlacedRock placed;
        placed.name = r.name;
        placed.shape.radii = r.radii;
        placed.shape.amplitude = r.amplitude;
        placed.shape.frequency = 1.8f;
        placed.shape.floor = -0.35f;
        placed.shape.topSquash = 0.3f;
        placed.shape.creases = 0.45f;
        placed.shape.seed = r.seed;
        placed.look = limestone;
        // Has to follow the copy of the shared look, which would otherwise overwrite the rock's
        // own seed.
        placed.look.seed = r.seed;
        placed.at = r.at;
        placed.yaw = r.yaw;
        AddRock(d, placed, sand);
    }

    AddPictureFrame(d, kPrefix, {-1.45f, 0, 1.55f}, 0.12f, 1.4f, sand);
    AddAirStone(d, kPrefix, 0, 1.25f, sand);

    // Only what differs from clump to clump; blade width and spread are the same for all and are
    // set in the loop.
    struct Clump {
        float x, z, height, radius;
        int blades;
        bool byRecord;
    };
    const Clump clumps[] = {
        {-4.05f, 1.3f, 3.8f, 0.7f, 90, true},   {3.9f, 1.1f, 4.0f, 0.75f, 95, true},
        {2.85f, 1.7f, 3.1f, 0.55f, 60, false},  {-3.0f, 1.7f, 2.6f, 0.5f, 45, false},
        {1.1f, 1.75f, 2.0f, 0.45f, 35, true},   {-3.3f, 0.2f, 2.5f, 0.5f, 55, false},
        {4.2f, -0.4f, 2.1f, 0.5f, 50, true},    {-4.3f, -0.9f, 1.6f, 0.45f, 40, false},
        {0.35f, 1.85f, 1.3f, 0.3f, 22, true},
        // A low meadow along the back glass joining the clumps, and young shoots out on the sand.
        {-2.2f, 1.85f, 1.2f, 0.4f, 30, false}, {2.1f, 1.85f, 1.1f, 0.4f, 28, true},
        {-0.9f, 1.9f, 0.9f, 0.3f, 18, true},   {3.3f, 0.45f, 0.7f, 0.25f, 12, false},
        {-1.6f, 0.6f, 0.55f, 0.2f, 9, true},   {0.9f, 0.1f, 0.45f, 0.18f, 7, false},
    };
    int index = 0;
    for (const Clump& c : clumps) {
        SeagrassClump grass;
        // The row's position gives its name, seed and sway speed: row 1 is "t2grass1" with seed 21
        // and speed 0.78, row 4 has seed 24 and speed 0.7. A row inserted in the middle therefore
        // renames and reseeds every later clump; new rows at the end leave the others as they are.
        grass.name = kPrefix + "grass" + std::to_string(++index);
        grass.look = blades;
        grass.atlas = kPrefix + "grass.dds";
        grass.at = {c.x, 0, c.z};
        grass.height = c.height;
        grass.radius = c.radius;
        grass.blades = c.blades;
        grass.width = 0.11f;
        grass.spread = 0.5f;
        grass.byRecord = c.byRecord;
        grass.seed = 20 + index;
        grass.swaySpeed = 0.7f + 0.08f * float(index % 4);
        AddSeagrass(d, grass, sand);
    }

    // Animated decor: a clam in the open sand, kelp waving in the back corner.
    AddClam(d, kPrefix + "clam", {-0.9f, 0, 0.2f}, 0.35f, 0.45f, false, sand);
    // Kelp gets a look and a texture of its own, with the frond switch on, instead of sharing the
    // grass blades.
    BladeLook frond;
    frond.base = Rgb(0x8A7A3A);
    frond.body = Rgb(0x7A6A2A);
    frond.tip = Rgb(0x9A8A48);
    frond.tipAge = 0.2f;
    frond.spots = 0.1f;
    frond.frond = true;
    frond.seed = 12;
    // AddKelp below is given this same name as its third argument; the two must stay equal.
    d.AddTexture({kPrefix + "kelp.dds", PaintBlades(128, 512, frond), AlphaUse::CutOut, false, D3DFMT_DXT5});
    AddKelp(d, kPrefix + "kelp", kPrefix + "kelp.dds", {-4.5f, 0, 1.65f}, 4.6f, 6, true, sand);

    // Docks by the stems of three clumps, zones around the tall meadows.
    AddDock(d, "DockWest", {-2.75f, sand(-2.75f, 0.05f) + 0.75f, 0.05f}, water);
    // The x and z of a dock appear twice, once to sample the sand and once as its position. Change
    // both when moving it, or the height will be taken from another spot.
    AddDock(d, "DockEast", {3.7f, sand(3.7f, -0.6f) + 0.7f, -0.6f}, water);
    AddDock(d, "DockBack", {0.7f, sand(0.7f, 1.55f) + 0.9f, 1.55f}, water);
    // Zones are given in absolute coordinates and do not follow the clump table. This one belongs
    // to the clump at x = -4.05, z = 1.3, the next to the one at 3.9, 1.1, and the third to the
    // one at -3.3, 0.2; move them along with their clumps.
    AddZone(d, "GrassTree1", {-4.0f, 1.9f, 1.2f}, {0.7f, 1.0f, 0.6f}, water);
    AddZone(d, "GrassTree2", {3.8f, 1.9f, 1.0f}, {0.75f, 1.0f, 0.6f}, water);
    AddZone(d, "GrassTree3", {-3.3f, 1.4f, 0.2f}, {0.5f, 0.7f, 0.5f}, water);

    AddStarfish(d, kPrefix + "star1", {1.3f, 0, -0.9f}, 0.4f, 0.32f, Rgb(0xD2622E), sand);
    AddStarfish(d, kPrefix + "star2", {-2.2f, 0, -1.35f}, 1.9f, 0.24f, Rgb(0xC8A040), sand);
    AddTubeSponge(d, kPrefix + "sponge1", {1.75f, 0, 0.95f}, 4, 0.75f, {Rgb(0xD8782E), Rgb(0xF4B878), 51}, sand);
    AddTubeSponge(d, kPrefix + "sponge2", {-1.9f, 0, 1.7f}, 3, 0.9f, {Rgb(0x9A5AA8), Rgb(0xD8B0E0), 52}, sand);
    AddShell(d, kPrefix + "shell1", {-1.7f, 0, -0.5f}, 0.9f, 0.14f, Rgb(0xE0B48C), sand);
    AddShell(d, kPrefix + "shell2", {0.6f, 0, -1.4f}, 2.1f, 0.11f, Rgb(0xD8A8A0), sand);
    AddShell(d, kPrefix + "shell3", {3.2f, 0, -1.2f}, 4.0f, 0.12f, Rgb(0xE8D2B0), sand);

    AddGlass(d, kPrefix, water);

    d.AddBox("ocean", {0, 3, 0}, {10, 6, 4});
    return design;
}
