/*
 * Builds the parts a tank is put together from: panes, sand, backdrop, rocks, plants, corals,
 * ruins, animated decor and marker boxes. The model builders shape meshes in the model's own
 * space, move the model into the TankDesign and place it by the returned index. After that move
 * the local mesh is gone, so bounds and vertex positions are read before it. The design is the
 * only state shared between calls, and order matters there: a dock is tested against the hulls
 * already placed, so rocks come first.
 */
#include "content/tanks/TankParts.h"

#include "content/common/MeshShapes.h"
#include "content/common/TexturePainter.h"
#include "content/common/Variation.h"
#include "core/PerlinNoise.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265f;
// A little room between the water and the glass, so that nothing in the water touches a pane.
constexpr float kGlassGap = 0.05f;

// The 3x3 part holds turn and scale, and the fourth row the position, which the scale does not
// touch. With scale 2 a vertex at height 1 ends at at.y + 2.
D3DXMATRIX Placement(const D3DXVECTOR3& at, float yaw, float scale = 1)
{
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, yaw);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= scale;
    m._41 = at.x;
    m._42 = at.y;
    m._43 = at.z;
    return m;
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

DesignTexture Texture(std::string name, Image image, AlphaUse use, D3DFORMAT format, bool tiling = true)
{
    DesignTexture t;
    t.name = std::move(name);
    t.image = std::move(image);
    t.use = use;
    t.format = format;
    t.tiling = tiling;
    return t;
}

std::array<float, 16> SwayBlock(float speed, float fraction, float angle)
{
    // Only the first three values vary between plants. The fourth must stay 1, because a model
    // placed with type 0 is recognised as a swaying plant by it.
    return {speed, fraction, angle, 1.f, 1.f, 1.f, 0.1f, 10.f, 1.f, 1.f, 0, 0, 0, 0, 0, 0};
}

}  // namespace

void AddGlass(TankDesign& design, const std::string& prefix, const WaterVolume& w)
{
    // These names carry no prefix, so they are the same for each tank that calls this. AddTexture
    // keeps the first image of a name, so a second look for the glass would need a new name.
    design.AddTexture(Texture("tkglass.dds", PaintGlass(64, Rgb(0xB8E2E0), 0.11f, 1), AlphaUse::Straight, D3DFMT_A8R8G8B8));
    design.AddTexture(Texture("tkglassf.dds", PaintGlass(64, Rgb(0xD0ECEA), 0.075f, 2), AlphaUse::Straight, D3DFMT_A8R8G8B8));
    Image seam(8, 8, D3DXCOLOR(0.05f, 0.09f, 0.08f, 0.55f));
    design.AddTexture(Texture("tkseam.dds", seam, AlphaUse::Straight, D3DFMT_A8R8G8B8));
    design.AddTexture(Texture("tksurface.dds", PaintSurface(256, 5), AlphaUse::Straight, D3DFMT_DXT5));
    design.AddTexture(Texture("tktrim.dds", PaintTrim(64), AlphaUse::Opaque, D3DFMT_DXT1));

    DesignModel glass;
    glass.name = prefix + "glass";
    // The panes stand 0.05 outside the water on all four sides, from 0.2 below its floor to 0.02
    // above its surface. With the default volume they run from -5.05 to 5.05 in x and from -0.2 to
    // 6.02 in y.
    const float gx0 = w.x0 - kGlassGap, gx1 = w.x1 + kGlassGap, gz0 = w.z0 - kGlassGap, gz1 = w.z1 + kGlassGap;
    const float gy0 = w.y0 - 0.2f, gy1 = w.y1 + 0.02f;
    const float uv = 0.25f;
    // The numbers given to BeginSubset below index this list, so an entry moved here has to be
    // moved there too.
    glass.materials = {{"tkglass.dds", SurfaceKind::Glass}, {"tkglass.dds", SurfaceKind::Glass},
                       {"tkglass.dds", SurfaceKind::Glass}, {"tksurface.dds", SurfaceKind::Glass},
                       {"tkseam.dds", SurfaceKind::Glass},  {"tkglassf.dds", SurfaceKind::Glass},
                       {"tktrim.dds", SurfaceKind::Opaque}};
    MeshBuilder& m = glass.mesh;
    m.BeginSubset(0);  // back
    AddPanel(m, {gx0, gy0, gz1}, {gx1 - gx0, 0, 0}, {0, gy1 - gy0, 0}, {0, 0, -1}, (gx1 - gx0) * uv, (gy1 - gy0) * uv);
    m.BeginSubset(1);  // left and right
    AddPanel(m, {gx0, gy0, gz0}, {0, 0, gz1 - gz0}, {0, gy1 - gy0, 0}, {1, 0, 0}, (gz1 - gz0) * uv, (gy1 - gy0) * uv);
    m.BeginSubset(2);
    AddPanel(m, {gx1, gy0, gz0}, {0, 0, gz1 - gz0}, {0, gy1 - gy0, 0}, {-1, 0, 0}, (gz1 - gz0) * uv, (gy1 - gy0) * uv);
    // The surface faces down into the water but is lit as if it faced the light: it glows from above.
    m.BeginSubset(3);
    {
        // Remembers where the surface panel begins, so that the loop turns only its normals and
        // leaves those of the panes alone.
        const uint32_t first = m.VertexCount();
        AddPanel(m, {gx0, w.y1, gz0}, {gx1 - gx0, 0, 0}, {0, 0, gz1 - gz0}, {0, -1, 0}, (gx1 - gx0) * 0.2f, (gz1 - gz0) * 0.2f);
        for (uint32_t i = first; i < m.VertexCount(); ++i)
            m.Vertex(i).normal = D3DXVECTOR3(0, 1, 0);
    }
    // Silicone seams in the back corners, where the panes meet.
    m.BeginSubset(4);
    // The strips sit 0.001 in front of the back pane; in the same plane the two would fight for
    // depth. The second strip starts 0.05 inside gx1, so both stay within the panes.
    AddPanel(m, {gx0, gy0, gz1 - 0.001f}, {0.05f, 0, 0}, {0, gy1 - gy0, 0}, {0, 0, -1});
    AddPanel(m, {gx1 - 0.05f, gy0, gz1 - 0.001f}, {0.05f, 0, 0}, {0, gy1 - gy0, 0}, {0, 0, -1});
    m.BeginSubset(5);  // front
    AddPanel(m, {gx0, gy0, gz0}, {gx1 - gx0, 0, 0}, {0, gy1 - gy0, 0}, {0, 0, -1}, (gx1 - gx0) * uv, (gy1 - gy0) * uv);
    // The rim of the tank's stand below the front glass and the frame at its sides.
    m.BeginSubset(6);
    const float rim = 0.2f, depth = 0.15f;
    D3DXMATRIX bar;
    // The bar is 1.2 tall and centred 0.6 below gy0, so its top meets the foot of the panes. It is
    // centred on x = 0, as are the posts, which fits a water volume that is symmetric in x. The
    // extra 0.005 in z keeps its back face off the front glass.
    D3DXMatrixScaling(&bar, gx1 - gx0 + 2 * rim, 1.2f, depth);
    bar._41 = 0;
    bar._42 = gy0 - 0.6f;
    bar._43 = gz0 - depth / 2 - 0.005f;
    AddBox(m, bar, 2);
    for (float side : {-1.f, 1.f}) {
        // A post is centred 0.6 below the middle of the glass and is 1.4 taller, so it reaches
        // from 1.3 below gy0 to 0.1 above gy1: from -1.5 to 6.12 with the default volume. Its
        // inner side lines up with the edge of the glass, 5.05 from the middle.
        D3DXMatrixScaling(&bar, rim, gy1 - gy0 + 1.4f, depth);
        bar._41 = side * ((gx1 - gx0) / 2 + rim / 2);
        bar._42 = (gy0 + gy1) / 2 - 0.6f;
        bar._43 = gz0 - depth / 2 - 0.005f;
        AddBox(m, bar, 2);
    }
    const int model = design.AddModel(std::move(glass));
    DesignObject& object = design.Place(model, Identity(), DesignObject::kWaterShadowType);
    object.name = "glass";
    object.waterShadow[0] = 0.35f;
    object.waterShadow[1] = 0.08f;
}

void AddSandBed(TankDesign& design, const std::string& prefix, const WaterVolume& w, const SandBed& sand)
{
    design.AddTexture(Texture(prefix + "sand.dds", PaintSand(512, sand.look), AlphaUse::Opaque, D3DFMT_DXT1));
    design.AddTexture(Texture(prefix + "sandf.dds", PaintSandFace(256, 64, sand.look), AlphaUse::Opaque, D3DFMT_DXT1));
    DesignModel bed;
    bed.name = prefix + "sand";
    bed.materials = {{prefix + "sand.dds", SurfaceKind::Opaque}, {prefix + "sandf.dds", SurfaceKind::Opaque}};
    // The bed covers the same ground as the panes, so no gap shows at the glass. The spacing curve
    // sends t = 0.5 to 0.33, which puts half of the rows in the front third.
    HeightFieldSpec field;
    field.x0 = w.x0 - kGlassGap;
    field.x1 = w.x1 + kGlassGap;
    field.z0 = w.z0 - kGlassGap;
    field.z1 = w.z1 + kGlassGap;
    field.columns = 160;
    field.rows = 56;
    field.height = sand.height;
    // Rows crowd toward the front, where the viewer is nearest.
    field.rowSpacing = [](float t) { return std::pow(t, 1.6f); };
    field.uvScale = sand.uvScale;
    bed.mesh.BeginSubset(0);
    AddHeightField(bed.mesh, field);
    // The cut face of the sand behind the front glass, from the surface down below the floor.
    bed.mesh.BeginSubset(1);
    const float bottom = w.y0 - 0.2f;
    const uint32_t first = bed.mesh.VertexCount();
    for (int i = 0; i <= field.columns; ++i) {
        // Uses the field's own column count and height function at its front edge, so the top of
        // the cut face follows the edge of the surface. A different count would open slits where
        // the sand curves.
        const float x = field.x0 + (field.x1 - field.x0) * float(i) / float(field.columns);
        const float top = sand.height(x, field.z0);
        bed.mesh.AddVertex({x, top, field.z0}, {0, 0, -1}, x * sand.uvScale, 0);
        // The v coordinate grows with the depth of the sand, so the painted layers keep their
        // scale where the bed is deep instead of being stretched.
        bed.mesh.AddVertex({x, bottom, field.z0}, {0, 0, -1}, x * sand.uvScale, (top - bottom) * 2.5f);
    }
    for (int i = 0; i < field.columns; ++i) {
        // Vertices were added in pairs, top then bottom, so column i starts at first + 2 * i. The
        // quad goes top left, top right, bottom right, bottom left.
        const uint32_t a = first + uint32_t(i) * 2;
        bed.mesh.AddQuad(a, a + 2, a + 3, a + 1);
    }
    const int model = design.AddModel(std::move(bed));
    DesignObject& object = design.Place(model, Identity(), DesignObject::kWaterShadowType);
    object.name = "sand";
    object.waterShadow[0] = 0.35f;
    object.waterShadow[1] = 0.6f;
}

void AddBackdrop(TankDesign& design, const std::string& prefix, const WaterVolume& w, const BackdropLook& look)
{
    design.AddTexture(Texture(prefix + "back.dds", PaintBackdrop(2048, 512, look), AlphaUse::Straight, D3DFMT_DXT5, false));
    DesignModel wall;
    wall.name = prefix + "back";
    wall.materials = {{prefix + "back.dds", SurfaceKind::Glass}};
    // One painting around the left, back and right walls, just inside the glass.
    const float inset = 0.02f;
    // The inset keeps the painting 0.02 in front of the side and back panes, so the two surfaces
    // never share a plane. The front edge has no inset, so the side walls reach the front glass.
    const float x0 = w.x0 - kGlassGap + inset, x1 = w.x1 + kGlassGap - inset;
    const float z0 = w.z0 - kGlassGap, z1 = w.z1 + kGlassGap - inset;
    const float top = w.y1, bottom = w.y0 - 0.1f;
    // Texture width is shared out by wall length, which keeps the painting's scale even round the
    // corners. With the default volume side is 4.08 and across 10.06, so the left wall ends at u =
    // 0.224 and the back wall at 0.776.
    const float side = z1 - z0, across = x1 - x0, total = 2 * side + across;
    MeshBuilder& m = wall.mesh;
    // Only x and z of the two ends are used; the heights come from top and bottom. The three calls
    // walk from the front left corner round the back to the front right, each starting at the
    // point and the u where the last one stopped.
    auto panel = [&](const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXVECTOR3& facing, float u0, float u1) {
        const uint32_t a = m.AddVertex({from.x, top, from.z}, facing, u0, 0);
        const uint32_t b = m.AddVertex({to.x, top, to.z}, facing, u1, 0);
        const uint32_t c = m.AddVertex({to.x, bottom, to.z}, facing, u1, 1);
        const uint32_t d = m.AddVertex({from.x, bottom, from.z}, facing, u0, 1);
        m.AddQuad(a, b, c, d);
    };
    panel({x0, 0, z0}, {x0, 0, z1}, {1, 0, 0}, 0, side / total);
    panel({x0, 0, z1}, {x1, 0, z1}, {0, 0, -1}, side / total, (side + across) / total);
    panel({x1, 0, z1}, {x1, 0, z0}, {-1, 0, 0}, (side + across) / total, 1);
    const int model = design.AddModel(std::move(wall));
    DesignObject& object = design.Place(model, Identity(), DesignObject::kWaterShadowType);
    object.name = "backdrop";
    object.waterShadow[0] = 0.35f;
    object.waterShadow[1] = 0.2f;
}

float AddRock(TankDesign& design, const RockSpec& rock, const SandHeight& sand)
{
    const std::string texture = rock.name + ".dds";
    design.AddTexture(Texture(texture, PaintRockSkin(rock.shape, 512, 256, rock.look), AlphaUse::Opaque, D3DFMT_DXT1));
    DesignModel visible;
    visible.name = rock.name;
    visible.materials = {{texture, SurfaceKind::Opaque}};
    AddGlobe(visible.mesh, 40, 80, rock.shape, 1, 1);
    // The hull the creatures steer around: the same shape, coarser and a little larger.
    DesignModel hull;
    hull.name = rock.name + "h";
    hull.materials = {{"", SurfaceKind::Hidden}};
    // A copy of the shape, so enlarging the radii leaves the visible rock alone. The spare 4
    // percent makes up for the corners that the coarse grid cuts off.
    DisplacedSphere coarse = rock.shape;
    coarse.radii *= 1.04f;
    AddGlobe(hull.mesh, 8, 12, coarse, 1, 1);

    // The floor ring sits sink below the sand at the rock's centre.
    const float floorY = rock.shape.floor * rock.shape.radii.y;
    // Subtracting floorY moves the floor ring, not the rock's centre, to the wanted height. With
    // sand at 0.3, no lift, sink 0.1 and floorY -0.2 the centre stands at 0.4, and the ring at
    // 0.2, which is 0.1 under the sand.
    const D3DXVECTOR3 at(rock.at.x, sand(rock.at.x, rock.at.z) + rock.lift - rock.sink - floorY, rock.at.z);
    const D3DXMATRIX world = Placement(at, rock.yaw);
    // Taken from the built mesh, so the bumps are included, and read before visible is moved away.
    // Yaw turns about the vertical and cannot change it. The caller gets this height back.
    const float top = at.y + visible.mesh.Bounds().max.y;
    const int visibleModel = design.AddModel(std::move(visible));
    const int hullModel = design.AddModel(std::move(hull));
    DesignObject& placed = design.Place(visibleModel, world);
    placed.name = rock.name;
    placed.ground = true;
    // Type 4 is what InsideHull looks for. The hull is not marked as ground, so GroundHeight
    // measures the visible rock and not the larger hull. This call may move the object list, so
    // placed has to be finished before it.
    design.Place(hullModel, world, 4).name = rock.name + "h";
    return top;
}

int AddSeagrass(TankDesign& design, const SeagrassSpec& grass, const SandHeight& sand)
{
    DesignModel plant;
    plant.name = grass.name;
    plant.materials = {{grass.atlas, SurfaceKind::CutOut}};
    // At least one column, because the number is used as a divisor and a modulus below. The atlas
    // is only named here, so the design must be given that texture elsewhere.
    const int columns = std::max(grass.look.blades, 1);
    for (int b = 0; b < grass.blades; ++b) {
        // One id per blade, and the second argument of the hash functions separates its draws.
        // Reusing a number would tie two properties together, such as height and lean. Seeds next
        // to each other stay distinct up to 131 blades.
        const uint32_t id = uint32_t(grass.seed * 131 + b);
        // Feet spread over a disc, taller blades toward the middle.
        const float r = grass.radius * std::sqrt(float(HashUnit(id, 1)));
        // The square root in r spreads the feet evenly by area: a draw of 0.25 gives half the
        // radius, and without the root the feet would crowd in the middle.
        const float a = 2 * kPi * float(HashUnit(id, 2));
        const float fx = r * std::cos(a), fz = r * std::sin(a);
        // Height falls by up to 30 percent toward the rim. For a draw of 0.5 at half the radius it
        // is 0.725 * 0.85, about 0.62 of the full height. The lower limit on the radius avoids
        // dividing by zero for a tuft with all feet in one spot.
        const float tall = grass.height * (0.45f + 0.55f * float(HashUnit(id, 3))) * (1 - 0.3f * r / std::max(grass.radius, 1e-3f));
        const float leanAngle = a + 0.6f * float(HashSigned(id, 5));
        // The blade rises from its foot and arcs over, more for the taller ones, as flexible blades do.
        RibbonSpec blade;
        const int steps = 12;
        const float bend = grass.spread * (0.5f + 1.5f * float(HashUnit(id, 4))) * (0.6f + 0.4f * tall / grass.height);
        const D3DXVECTOR3 out(std::cos(leanAngle), 0, std::sin(leanAngle));
        // The foot starts 0.12 under the surface because the sand is sampled only at the middle of
        // the tuft; on a slope the outer feet would otherwise hang free.
        D3DXVECTOR3 at(fx, -0.12f, fz);
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            blade.spine.push_back(at);
            blade.width.push_back(grass.width * (0.85f + 0.3f * float(HashUnit(id, 6))) * (1 - 0.2f * t));
            const float angle = bend * std::pow(t, 1.4f);
            // Each step has the length tall / 12 whatever its angle, so bending curls the blade
            // without stretching it. The angle grows as t^1.4 from 0, which keeps the foot
            // upright. The point is stored before the step, so 13 points span 12 steps.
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
        // Starts at first so that only the new blade is changed; going over older blades again
        // would squeeze their u a second time. With 4 columns, column 2 maps u = 0.5 to 0.625. A
        // level normal (1, 0, 0) becomes about (0.78, 0.62, 0).
        for (uint32_t i = first; i < plant.mesh.VertexCount(); ++i) {
            BuiltVertex& v = plant.mesh.Vertex(i);
            v.u = (float(column) + v.u) / float(columns);
            D3DXVECTOR3 n = v.normal + D3DXVECTOR3(0, 0.8f, 0);
            D3DXVec3Normalize(&v.normal, &n);
        }
    }
    plant.sway = SwayBlock(grass.swaySpeed, 0.98f, grass.swayAngle);
    // Room for the sway: angle times height approximates how far a tip travels, with 20 percent to
    // spare. A larger swayAngle widens it by itself.
    plant.boxPad = grass.swayAngle * grass.height * 1.2f;
    const D3DXVECTOR3 at(grass.at.x, sand(grass.at.x, grass.at.z), grass.at.z);
    const int model = design.AddModel(std::move(plant));
    DesignObject& object = design.Place(model, Placement(at, 0), grass.byRecord ? 1 : 0);
    object.name = grass.name;
    // An index stays valid when more objects are placed, while the reference from Place may not.
    return int(design.Objects().size() - 1);
}

void AddAirStone(TankDesign& design, const std::string& prefix, float x, float z, const SandHeight& sand)
{
    design.AddTexture(Texture("tkairst.dds", PaintAirStone(128), AlphaUse::Opaque, D3DFMT_DXT1));
    design.AddTexture(Texture("tktube.dds", Image(8, 8, D3DXCOLOR(0.75f, 0.9f, 0.85f, 0.45f)), AlphaUse::Straight,
                              D3DFMT_A8R8G8B8));
    DesignModel stone;
    stone.name = prefix + "airstone";
    stone.materials = {{"tkairst.dds", SurfaceKind::Opaque}, {"tktube.dds", SurfaceKind::Glass}};
    stone.mesh.BeginSubset(0);
    // The outline is a list of radius and height pairs that starts and ends on the axis, which
    // closes the stone at both ends. Its foot is 0.05 below the origin, so it sits in the sand.
    AddLathe(stone.mesh, {{0, -0.05f}, {0.16f, -0.05f}, {0.19f, 0.0f}, {0.2f, 0.05f}, {0.2f, 0.13f}, {0.18f, 0.17f}, {0.1f, 0.19f}, {0, 0.19f}},
             24, 3, 1);
    // The air line: from the stone's top back to the rear glass and up out of the water.
    const float y = sand(x, z) - 0.03f;
    stone.mesh.BeginSubset(1);
    LoftSpec tube;
    tube.profile = CircleProfile(8);
    // Along the back glass to a corner behind the plants, then up out of the water.
    const float back = 1.92f - z, top = 6.2f - y, corner = 4.75f - x;
    // The path is relative to the stone, so the fixed world positions have x, y and z subtracted:
    // the line climbs at x 4.75, z 1.92 and ends at y 6.2. These suit the default water volume and
    // have to be changed with it. The first point lies inside the stone, whose top is at 0.19, so
    // no gap shows.
    tube.path = {{0, 0.17f, 0},         {0, 0.28f, 0.05f},         {0, 0.33f, back * 0.6f},  {0.1f, 0.36f, back},
                 {corner * 0.5f, 0.45f, back}, {corner - 0.1f, 0.5f, back}, {corner, 0.7f, back}, {corner, top, back}};
    tube.scale.assign(tube.path.size(), 0.022f);
    tube.up = {0, 0, -1};
    AddLoft(stone.mesh, tube);
    const int model = design.AddModel(std::move(stone));
    design.Place(model, Placement({x, y, z}, 0)).name = "airstone";

    DesignModel marker;
    marker.name = prefix + "marker";
    marker.materials = {{"", SurfaceKind::Hidden}};
    D3DXMATRIX box;
    // Raised by half its height, the hidden box covers 0 to 0.2 above the stone's origin, with 0.2
    // to each side.
    D3DXMatrixScaling(&box, 0.4f, 0.2f, 0.4f);
    box._42 = 0.1f;
    AddBox(marker.mesh, box);
    const int markerModel = design.AddModel(std::move(marker));
    design.Place(markerModel, Placement({x, y, z}, 0), 13).name = "airmark";
    // The box is 0.12 high round y + 0.28, so it begins at y + 0.22, 0.03 above the top of the
    // stone.
    design.AddBox("bubble", {x, y + 0.28f, z}, {0.16f, 0.12f, 0.16f});
}

void AddPictureFrame(TankDesign& design, const std::string& prefix, const D3DXVECTOR3& at, float yaw, float width,
                     const SandHeight& sand)
{
    const float height = width * 0.75f, border = 0.14f, thick = 0.12f, lean = 0.12f;
    design.AddTexture(Texture(prefix + "slate.dds", PaintStone(256, Rgb(0x7E8078), Rgb(0x4A4C48), 7), AlphaUse::Opaque, D3DFMT_DXT1));
    design.AddTexture(Texture(prefix + "wood.dds", PaintWood(128, 256, Rgb(0xB8A48A), Rgb(0x6E5E4C), 8), AlphaUse::Opaque, D3DFMT_DXT1));
    design.AddTexture(Texture(prefix + "photo.dds", PaintPlaceholder(256, 256, 3), AlphaUse::Opaque, D3DFMT_DXT1, false));
    // The tablet's frame of reference: x across, y up its face leaning back, z into it.
    D3DXMATRIX tilt, turn, frame;
    D3DXMatrixRotationX(&tilt, -lean);
    D3DXMatrixRotationY(&turn, yaw);
    // The tilt comes first, so it acts about the tablet's own x axis, and yaw then turns the
    // tilted tablet as a whole. The other order would tilt it about the world's axis.
    D3DXMatrixMultiply(&frame, &tilt, &turn);
    // The slab's lower edge is at y = 0 in its own frame, so this buries 0.18 of it. The sand is
    // sampled at one point only.
    const float foot = sand(at.x, at.z) - 0.18f;
    frame._41 = at.x;
    frame._42 = foot;
    frame._43 = at.z;
    auto place = [&](float x, float y, float z) {
        D3DXVECTOR3 p, local(x, y, z);
        D3DXVec3TransformCoord(&p, &local, &frame);
        return p;
    };
    const float bottom = 0.18f + border;  // the picture's lower edge above the foot

    DesignModel tablet;
    tablet.name = prefix + "tab_pframe";
    tablet.materials = {{prefix + "slate.dds", SurfaceKind::Opaque}, {prefix + "wood.dds", SurfaceKind::Opaque}};
    // A slab of slate with worn, rounded edges, built in the tablet's own frame and then stood up.
    const float halfWidth = width / 2 + border, halfHeight = (height + bottom + border) / 2;
    tablet.mesh.BeginSubset(0);
    AddGlobe(tablet.mesh, 24, 48, [&](const D3DXVECTOR3& d) {
        const float n = 6;
        const float k = std::pow(std::pow(std::fabs(d.x / halfWidth), n) + std::pow(std::fabs(d.y / halfHeight), n) +
                                     std::pow(std::fabs(d.z / (thick / 2)), n),
                                 -1 / n);
        D3DXVECTOR3 p = d * k;
        // The noise scales the point toward or away from the centre, by 4 percent where it is 1.
        // The front face then bulges to z = -0.0024 at its middle, still behind the picture at
        // -0.01.
        p *= 1 + 0.04f * float(PerlinNoise(p.x * 5 + 0.5, p.y * 5 + 0.5, 3.5));
        return D3DXVECTOR3(p.x, p.y + halfHeight, p.z + thick / 2);
    });
    // Runs before the rod is added, so only the slab gets this flat mapping. Adding z to u keeps
    // the narrow sides from smearing one column of texels; v is negated because texture rows run
    // downward.
    for (uint32_t i = 0; i < tablet.mesh.VertexCount(); ++i) {
        BuiltVertex& v = tablet.mesh.Vertex(i);
        v.u = v.position.x * 0.9f + v.position.z;
        v.v = -v.position.y * 0.9f;
    }
    // A frame of driftwood round the picture: one rounded rod along a rounded rectangle, its seam in
    // the middle of the bottom.
    tablet.mesh.BeginSubset(1);
    LoftSpec rod;
    rod.profile = CircleProfile(10);
    rod.up = {0, 0, -1};
    rod.vPerUnit = 1.5f;
    const float fx = width / 2 + 0.02f, fy0 = bottom - 0.02f, fy1 = bottom + height + 0.02f, round = 0.06f;
    const D3DXVECTOR2 corners[4] = {{fx, fy0}, {fx, fy1}, {-fx, fy1}, {-fx, fy0}};
    rod.path.push_back({0, fy0, -0.03f});
    for (int c = 0; c < 4; ++c) {
        // Moves each corner inward by the rounding radius to get the centre of its arc. The y test
        // tells upper from lower corners by a distance of 0.1, so the frame must be taller than
        // that.
        const D3DXVECTOR2 centre(corners[c].x - (corners[c].x > 0 ? round : -round), corners[c].y - (corners[c].y > fy0 + 0.1f ? round : -round));
        const float start = (c == 0 ? -0.5f : c == 1 ? 0.f : c == 2 ? 0.5f : 1.f) * kPi;
        for (int k = 0; k <= 4; ++k) {
            const float a = start + 0.5f * kPi * float(k) / 4;
            rod.path.push_back({centre.x + round * std::cos(a), centre.y + round * std::sin(a), -0.03f});
        }
    }
    rod.path.push_back({0, fy0, -0.03f});
    // Sized from the finished path, which has 22 points: the start, five for each of four corners,
    // and the end. A path point added after this would have no thickness.
    rod.scale.assign(rod.path.size(), 0.045f);
    for (size_t i = 0; i < rod.scale.size(); ++i)
        rod.scale[i] *= 1 + 0.15f * float(PerlinNoise(double(i) * 0.7 + 0.5, 1.5, 2.5));
    rod.scale.back() = rod.scale.front();
    AddLoft(tablet.mesh, rod);
    // The mesh leaves its own frame here for world space, so the object is placed with the
    // identity. The picture's corners go through the same matrix in place(), which keeps the two
    // together.
    tablet.mesh.Transform(frame);
    const int tabletModel = design.AddModel(std::move(tablet));
    design.Place(tabletModel, Identity()).name = "tablet";

    // The picture just in front of the tablet's face; its first four vertices are its corners.
    DesignModel picture;
    picture.name = prefix + "tab_picture";
    picture.materials = {{prefix + "photo.dds", SurfaceKind::Opaque}};
    const float z = -0.01f;
    D3DXVECTOR3 normal, localNormal(0, 0, -1);
    D3DXVec3TransformNormal(&normal, &localNormal, &frame);
    MeshBuilder& m = picture.mesh;
    // Readers of the picture rely on this vertex order: bottom right, bottom left, top right, top
    // left. The quad takes them in winding order instead, so the two orders differ on purpose.
    const uint32_t br = m.AddVertex(place(width / 2, bottom, z), normal, 1, 1);
    const uint32_t bl = m.AddVertex(place(-width / 2, bottom, z), normal, 0, 1);
    const uint32_t tr = m.AddVertex(place(width / 2, bottom + height, z), normal, 1, 0);
    const uint32_t tl = m.AddVertex(place(-width / 2, bottom + height, z), normal, 0, 0);
    m.AddQuad(tl, tr, br, bl);
    const int pictureModel = design.AddModel(std::move(picture));
    design.Place(pictureModel, Identity()).name = "picture";
}

void AddStarfish(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size,
                 const D3DXCOLOR& colour, const SandHeight& sand)
{
    const std::string texture = name + ".dds";
    // The seed comes from the length of the name, so two starfish with equally long names pass the
    // same seed.
    design.AddTexture(Texture(texture, PaintStarfish(256, 64, colour, int(name.size()) + 3), AlphaUse::Opaque, D3DFMT_DXT1));
    DesignModel star;
    star.name = name;
    star.materials = {{texture, SurfaceKind::Opaque}};
    AddGlobe(star.mesh, 10, 80, [&](const D3DXVECTOR3& d) {
        const float phi = std::atan2(d.z, d.x);
        const float arm = std::pow(std::fabs(std::cos(2.5f * phi)), 2.5f);
        // The reach runs from 0.28 of the size between arms to the full size at a tip. Because arm
        // depends on |cos(2.5 phi)|, it has the same value at phi = pi and -pi, and the outline
        // closes without a step.
        const float reach = size * (0.28f + 0.72f * arm);
        const float thick = size * 0.12f * (0.6f + 0.4f * arm) * (1 - 0.5f * std::hypot(d.x, d.z));
        return D3DXVECTOR3(d.x * reach, d.y > 0 ? d.y * thick + 0.01f : d.y * thick * 0.3f, d.z * reach);
    });
    const int model = design.AddModel(std::move(star));
    design.Place(model, Placement({at.x, sand(at.x, at.z) - 0.005f, at.z}, yaw)).name = name;
}

void AddShell(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size,
              const D3DXCOLOR& colour, const SandHeight& sand)
{
    const std::string texture = name + ".dds";
    design.AddTexture(Texture(texture, PaintShell(128, 64, colour, int(name.size())), AlphaUse::Opaque, D3DFMT_DXT1));
    DesignModel shell;
    shell.name = name;
    shell.materials = {{texture, SurfaceKind::Opaque}};
    AddGlobe(shell.mesh, 12, 44, [&](const D3DXVECTOR3& d) {
        const float phi = std::atan2(d.z, d.x);
        const float ribs = 1 + 0.04f * std::cos(22 * phi);
        // A cockle lying on its side: a dome shallower toward the hinge.
        const float hinge = 0.85f + 0.15f * d.z;
        // Twenty-two whole waves fit round the shell, so the ribs meet at the seam. The floor of
        // -0.1 on d.y makes a nearly flat underside, and the 0.9 on z makes the shell slightly
        // wider than long.
        return D3DXVECTOR3(d.x * size * ribs, std::max(d.y, -0.1f) * size * 0.55f * hinge, d.z * size * 0.9f * ribs);
    });
    const int model = design.AddModel(std::move(shell));
    design.Place(model, Placement({at.x, sand(at.x, at.z) - 0.01f, at.z}, yaw)).name = name;
}

void AddSeaFan(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size,
               const CoralLook& look, const SandHeight& sand)
{
    const std::string texture = name + ".dds";
    design.AddTexture(Texture(texture, PaintFanLattice(256, 256, look.colour, look.seed), AlphaUse::CutOut, D3DFMT_DXT5, false));
    DesignModel fan;
    fan.name = name;
    fan.materials = {{texture, SurfaceKind::CutOut}};
    RibbonSpec sheet;
    for (int i = 0; i <= 8; ++i) {
        const float t = float(i) / 8;
        // Curving back a little as it rises.
        sheet.spine.push_back({0, size * t, 0.12f * size * t * t});
        // Width equals height, so the square lattice image is not distorted. The image does not
        // tile, so its edges cannot bleed across.
        sheet.width.push_back(size);
    }
    AddRibbon(fan.mesh, sheet);
    // The texture's foot is its bottom row.
    for (uint32_t i = 0; i < fan.mesh.VertexCount(); ++i)
        fan.mesh.Vertex(i).v = 1 - fan.mesh.Vertex(i).v;
    fan.sway = SwayBlock(0.6f, 0.9f, 0.04f);
    fan.boxPad = 0.05f * size;
    const int model = design.AddModel(std::move(fan));
    // Here at.y is an offset above the sand, so a fan can be put on a rock; 0 stands it on the
    // bed, with its foot 0.03 under.
    design.Place(model, Placement({at.x, sand(at.x, at.z) + at.y - 0.03f, at.z}, yaw), DesignObject::kSwayingPlantType).name = name;
}

void AddBranchingCoral(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float size,
                       const CoralLook& look, const SandHeight& sand)
{
    const std::string texture = name + ".dds";
    design.AddTexture(Texture(texture, PaintPolypSkin(128, look.colour, look.detail, look.seed), AlphaUse::Opaque, D3DFMT_DXT1));
    DesignModel coral;
    coral.name = name;
    coral.materials = {{texture, SurfaceKind::Opaque}};
    // A few stems from one foot, each branching in its own direction.
    for (int stem = 0; stem < 5; ++stem) {
        // Stems are spaced 72 degrees apart and then shifted by a hash of seed and stem, so the
        // same look always gives the same coral.
        const float a = 2 * kPi * float(stem) / 5 + float(HashSigned(uint32_t(look.seed), uint32_t(stem)));
        FanSpec branch;
        branch.base = {0, -0.05f, 0};
        branch.up = {0.55f * std::cos(a), 1, 0.55f * std::sin(a)};
        // Level and at right angles to the direction the stem leans in, so the fan of branches
        // spreads across the lean.
        branch.across = {-std::sin(a), 0, std::cos(a)};
        branch.length = size * (0.35f + 0.15f * float(HashUnit(uint32_t(look.seed), uint32_t(stem), 2)));
        branch.radius = size * 0.06f;
        branch.levels = 3;
        branch.spread = 0.5f;
        branch.depthJitter = 0.7f;
        // The factor 10 leaves room for the five stems, so corals with neighbouring seeds share no
        // branch seed.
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
    const std::string texture = name + ".dds";
    design.AddTexture(Texture(texture, PaintBrainCoral(512, 256, look.colour, look.detail, look.seed), AlphaUse::Opaque, D3DFMT_DXT1));
    DesignModel brain;
    brain.name = name;
    brain.materials = {{texture, SurfaceKind::Opaque}};
    DisplacedSphere dome;
    dome.radii = {radius, radius * 0.75f, radius * 0.95f};
    dome.amplitude = 0.06f;
    dome.frequency = 2;
    dome.floor = -0.2f;
    dome.seed = look.seed;
    AddGlobe(brain.mesh, 24, 48, dome);
    const int model = design.AddModel(std::move(brain));
    // The dome is cut off at -0.2 of its vertical radius, 0.75 * radius. Adding that depth back
    // and taking off 0.04 puts the cut just under the sand: for radius 1 the centre stands 0.11
    // above it. A change to floor or radii.y above must be repeated here.
    design.Place(model, Placement({at.x, sand(at.x, at.z) + at.y + 0.2f * radius * 0.75f - 0.04f, at.z}, 0)).name = name;
}

void AddSeaWhips(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, int count, float height,
                 const CoralLook& look, const SandHeight& sand)
{
    const std::string texture = name + ".dds";
    design.AddTexture(Texture(texture, PaintPolypSkin(64, look.colour, look.detail, look.seed), AlphaUse::Opaque, D3DFMT_DXT1));
    DesignModel whips;
    whips.name = name;
    whips.materials = {{texture, SurfaceKind::Opaque}};
    const std::vector<D3DXVECTOR2> circle = CircleProfile(6);
    for (int i = 0; i < count; ++i) {
        const uint32_t id = uint32_t(look.seed * 97 + i);
        const float a = 2 * kPi * float(HashUnit(id, 1)), r = 0.08f * float(HashUnit(id, 2));
        const float tall = height * (0.55f + 0.45f * float(HashUnit(id, 3)));
        const D3DXVECTOR3 lean(std::cos(a) * 0.35f, 0, std::sin(a) * 0.35f);
        LoftSpec rod;
        rod.profile = circle;
        rod.vPerUnit = 3;
        rod.capEnd = true;
        for (int k = 0; k <= 10; ++k) {
            const float t = float(k) / 10;
            // The lean grows with the square of t, so a whip leaves the ground straight and bends
            // more toward its tip, where it is 0.35 of its height out to the side. The foot starts
            // 0.05 below the origin.
            rod.path.push_back(D3DXVECTOR3(r * std::cos(a), -0.05f, r * std::sin(a)) + D3DXVECTOR3(0, tall * t, 0) + lean * (tall * t * t));
            rod.scale.push_back(0.028f * (1 - 0.6f * t));
        }
        AddLoft(whips.mesh, rod);
    }
    whips.sway = SwayBlock(0.8f, 0.95f, 0.08f);
    // The room around the mesh exceeds the sway amplitude of 0.08 times the height; raise both
    // together.
    whips.boxPad = 0.1f * height;
    const int model = design.AddModel(std::move(whips));
    design.Place(model, Placement({at.x, sand(at.x, at.z) + at.y, at.z}, 0), DesignObject::kSwayingPlantType).name = name;
}

void AddAnemone(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float size, const CoralLook& look,
                const SandHeight& sand)
{
    const std::string texture = name + ".dds";
    design.AddTexture(Texture(texture, PaintTentacles(64, 256, look.colour, look.detail), AlphaUse::Opaque, D3DFMT_DXT1, false));
    DesignModel anemone;
    anemone.name = name;
    anemone.materials = {{texture, SurfaceKind::Opaque}};
    // The body widens to half the size at 0.35 and closes on the axis at 0.4, giving a slightly
    // domed disc for the tentacles to stand on.
    AddLathe(anemone.mesh, {{0, -0.05f}, {0.45f * size, -0.05f}, {0.4f * size, 0.2f * size}, {0.5f * size, 0.35f * size}, {0, 0.4f * size}}, 20, 2, 0.3f);
    const std::vector<D3DXVECTOR2> circle = CircleProfile(5);
    for (int i = 0; i < 48; ++i) {
        const uint32_t id = uint32_t(look.seed * 131 + i);
        const float a = 2 * kPi * float(i) / 48 + 0.1f * float(HashSigned(id, 1));
        // Feet lie between 0.2 and 0.5 of the size from the axis, so they stay on the disc, which
        // is 0.5 wide.
        const float ring = 0.2f + 0.3f * float(HashUnit(id, 2));
        const float tall = size * (0.6f + 0.4f * float(HashUnit(id, 3)));
        const D3DXVECTOR3 out(std::cos(a), 0, std::sin(a));
        LoftSpec tentacle;
        tentacle.profile = circle;
        tentacle.capEnd = true;
        // Scales v so that the image runs about once from foot to tip on long and short tentacles
        // alike. The image does not tile, and size must be above zero or this divides by zero.
        tentacle.vPerUnit = 1 / tall;
        for (int k = 0; k <= 6; ++k) {
            const float t = float(k) / 6;
            const float bend = (0.3f + 0.9f * float(HashUnit(id, 4))) * t;
            // At t = 0 the tentacle starts at 0.36 of the size, about level with the disc. As t
            // grows, bend increases with it, so the tentacle rises first and then leans outward.
            tentacle.path.push_back(out * (ring * size + tall * 0.6f * std::sin(bend)) + D3DXVECTOR3(0, 0.36f * size + tall * std::cos(bend) * t, 0));
            tentacle.scale.push_back(size * 0.045f * (1 - 0.6f * t));
        }
        AddLoft(anemone.mesh, tentacle);
    }
    anemone.sway = SwayBlock(1.1f, 0.65f, 0.12f);
    anemone.boxPad = 0.15f * size;
    const int model = design.AddModel(std::move(anemone));
    // Placed with type 0, unlike the fan and the whips, so it sways only because the fourth value
    // of its sway block is 1.
    design.Place(model, Placement({at.x, sand(at.x, at.z) + at.y, at.z}, 0)).name = name;
}

void AddColumn(TankDesign& design, const std::string& name, const std::string& marble, const D3DXVECTOR3& at,
               float height, float radius, bool fallen, float yaw, int seed, const SandHeight& sand)
{
    DesignModel column;
    column.name = name;
    // The marble is only named, not added, so several columns can share one texture that the
    // design is given elsewhere.
    column.materials = {{marble, SurfaceKind::Opaque}};
    const float base = 0.12f * height;
    AddLathe(column.mesh,
             {{0, -0.3f}, {radius * 1.35f, -0.3f}, {radius * 1.35f, base * 0.5f}, {radius * 1.2f, base * 0.7f},
              {radius * 1.1f, base}, {radius, base * 1.2f}, {radius * 0.97f, height * 0.5f}, {radius * 0.93f, height * 0.85f},
              {radius * 0.92f, height}, {radius * 0.6f, height}, {0, height}},
             48, 3, height * 0.6f);
    // Flutes along the shaft, and a top broken off along a slanting, jagged face.
    const float breakAngle = float(seed) * 2.1f;
    auto broken = [&](float x, float z) {
        // The slant is a plane rising along breakAngle: at the rim, 0.92 of the radius out, it
        // adds 0.46 of the radius on one side and takes off as much on the other. Dividing by
        // radius undoes the multiplication, so x and z count directly.
        const float slant = 0.5f * radius * (x * std::cos(breakAngle) + z * std::sin(breakAngle)) / radius;
        return height - 0.15f * radius + slant + 0.12f * radius * float(PerlinNoise(x * 6 + seed, z * 6, 0.5));
    };
    for (uint32_t i = 0; i < column.mesh.VertexCount(); ++i) {
        BuiltVertex& v = column.mesh.Vertex(i);
        const float r = std::hypot(v.position.x, v.position.z);
        // Catches the ring and the disc that the outline puts at full height. Their new height
        // depends on x and z alone, so vertices at the same spot move together and the break stays
        // closed.
        if (v.position.y >= height * 0.999f) {
            v.position.y = broken(v.position.x, v.position.z);
            continue;
        }
        if (r < 1e-4f)
            continue;
        const float phi = std::atan2(v.position.z, v.position.x);
        if (v.position.y > base * 1.15f) {
            // Cuts twenty grooves, at most 9 percent deep, and squaring narrows them so that broad
            // ridges remain. The test above starts just below the shaft's first ring at 1.2 *
            // base, so the moulding at the foot stays round.
            const float flute = 1 - 0.09f * std::pow(0.5f + 0.5f * std::cos(20 * phi), 2.f);
            v.position.x *= flute;
            v.position.z *= flute;
        }
    }
    // The break and the grooves moved vertices after the lathe had set its normals, so these are
    // made again; without it the shaft would be lit as if smooth.
    column.mesh.ComputeNormals();
    D3DXMATRIX world;
    if (fallen) {
        // Lying along yaw, its axis a little below the sand's surface.
        D3DXMATRIX lay, turn;
        D3DXMatrixRotationZ(&lay, -kPi / 2);
        D3DXMatrixRotationY(&turn, yaw);
        D3DXMatrixMultiply(&world, &lay, &turn);
        world._41 = at.x;
        // The shaft's axis lies 0.55 of the radius above the sand, so with a radius of 0.4 it is
        // at 0.22 and the lowest 0.18 of the shaft is buried.
        world._42 = sand(at.x, at.z) + radius * 0.55f;
        world._43 = at.z;
    } else {
        // The outline starts at -0.3, so the foot reaches 0.38 under the sand and stays covered on
        // a slope.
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
    // Tilt is applied before yaw, so the block tips about its own z axis whichever way it faces.
    D3DXMatrixMultiply(&world, &tip, &turn);
    world._41 = at.x;
    // The centre sits 0.35 of the height above the sand, so a level block 1 high has 0.15 buried,
    // which hides the gap that a tilt would open.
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
    const std::string texture = name + ".dds";
    design.AddTexture(Texture(texture, PaintTerracotta(256, 256, int(name.size()) * 7), AlphaUse::Opaque, D3DFMT_DXT1));
    DesignModel jar;
    jar.name = name;
    jar.materials = {{texture, SurfaceKind::Opaque}};
    const float s = size;
    // Foot, belly, shoulder, neck and rim, bottom to top.
    AddLathe(jar.mesh,
             {{0, 0}, {0.08f * s, 0}, {0.1f * s, 0.08f * s}, {0.3f * s, 0.35f * s}, {0.36f * s, 0.6f * s}, {0.33f * s, 0.8f * s},
              {0.2f * s, 0.95f * s}, {0.12f * s, 1.05f * s}, {0.11f * s, 1.25f * s}, {0.15f * s, 1.3f * s}, {0.14f * s, 1.34f * s},
              {0.09f * s, 1.33f * s}, {0.08f * s, 1.1f * s}},
             32, 2, 1);
    // Two handles from the neck to the shoulder.
    for (float side : {-1.f, 1.f}) {
        LoftSpec handle;
        handle.profile = CircleProfile(8);
        for (int k = 0; k <= 8; ++k) {
            const float t = float(k) / 8, a = kPi * t;
            // The handle leaves the neck at 1.2 * s, stands 0.27 * s from the axis halfway down,
            // and ends at 0.9 * s. The shoulder is wider than 0.11 * s there, so the end is hidden
            // inside the jar.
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
    // The jar lies 0.15 short of level, mouth slightly raised. Its belly, 0.6 * s along, has its
    // axis about 0.21 * s above level sand, so with a radius of 0.36 * s roughly 0.15 * s is
    // buried.
    world._42 = sand(at.x, at.z) + 0.12f * s;
    world._43 = at.z;
    const int model = design.AddModel(std::move(jar));
    DesignObject& placed = design.Place(model, world);
    placed.name = name;
    placed.ground = true;
}

void AddDock(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, const WaterVolume& w)
{
    const bool inWater = at.x > w.x0 && at.x < w.x1 && at.y > w.y0 && at.y < w.y1 && at.z > w.z0 && at.z < w.z1;
    // InsideHull sees only the hulls placed so far, so a dock is added after the rocks. A refused
    // dock adds no box but records a problem, and a design with problems is not written.
    if (!inWater || design.InsideHull(at) || name.find("Dock") == std::string::npos) {
        design.Problem("the dock " + name + " is not free water");
        return;
    }
    design.AddBox(name, at, {0.2f, 0.2f, 0.2f});
}

void AddZone(TankDesign& design, const std::string& name, const D3DXVECTOR3& centre, const D3DXVECTOR3& half,
             const WaterVolume& w)
{
    const float room = 0.1f;
    // Limits the half size to half the distance to the nearer wall, less 0.1. With centre 4, walls
    // at -5 and 5 and a wanted half of 2 this gives 0.4, so the box is 0.8 wide. A centre at or
    // beyond a wall still yields 0.05, so the size is never zero or negative.
    auto fit = [&](float c, float h, float lo, float hi) { return std::max(0.05f, std::min(h, std::min(c - lo, hi - c) / 2 - room)); };
    const D3DXVECTOR3 size(2 * fit(centre.x, half.x, w.x0, w.x1), 2 * fit(centre.y, half.y, w.y0, w.y1),
                           2 * fit(centre.z, half.z, w.z0, w.z1));
    design.AddBox(name, centre, size);
}

namespace {

// One point per vertex of the range, with the rest positions as frame 0.
std::unique_ptr<PointSet> PointsOf(const MeshBuilder& mesh, uint32_t first, uint32_t end, const char* name)
{
    auto set = std::make_unique<PointSet>();
    set->SetName(name);
    auto* rest = new DynArray<D3DXVECTOR3>;
    for (uint32_t i = first; i < end; ++i) {
        // The index is cut to 16 bits, so the mesh may hold at most 65536 vertices up to the end
        // of the range. The three lists grow together, one entry per vertex.
        set->vertexIndices.Add(uint16_t(i));
        set->verticesPerPoint.Add(1);
        rest->Add(mesh.Vertex(i).position);
    }
    set->frames.Add(rest);
    return set;
}

uint32_t Tag(const char (&text)[5])
{
    uint32_t tag = 0;
    // Copies bytes instead of shifting them, so the tag reads in memory exactly as the text does.
    // The array type admits only literals of four characters.
    std::memcpy(&tag, text, 4);
    return tag;
}

}  // namespace

void AddClam(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size, bool byRecord,
             const SandHeight& sand)
{
    const std::string shellTexture = name + "s.dds", mantleTexture = name + "m.dds";
    design.AddTexture(Texture(shellTexture, PaintClamShell(256, 128, 5), AlphaUse::Opaque, D3DFMT_DXT1));
    design.AddTexture(Texture(mantleTexture, PaintMantle(128, 6), AlphaUse::Opaque, D3DFMT_DXT1));
    DesignModel clam;
    clam.name = name;
    clam.materials = {{shellTexture, SurfaceKind::Opaque}, {mantleTexture, SurfaceKind::Opaque}};
    const float r = size, h = 0.35f * size, hinge = 0.85f * size;
    // A valve: a wavy-rimmed dish, its inside a shallow dome.
    auto valve = [&](float side) {
        // Returns a copy of everything it needs, since side is gone when valve returns. For the
        // lower valve, side -1, the half with d.y below 0 gets the full depth h and the other half
        // 0.12 of it; for the lid it is the reverse.
        return [=](const D3DXVECTOR3& d) {
            const float phi = std::atan2(d.z, d.x);
            const float ribs = 1 + 0.05f * std::cos(10 * phi);
            const float rim = 0.08f * h * std::sin(5 * phi);
            const float y = d.y * side > 0 ? d.y * h : d.y * h * 0.12f;
            return D3DXVECTOR3(d.x * r * ribs, y + rim, d.z * hinge * ribs);
        };
    };
    clam.mesh.BeginSubset(0);
    AddGlobe(clam.mesh, 14, 40, valve(-1.f));
    // The lid shares subset 0 with the lower valve, so only this vertex range tells them apart for
    // the morph.
    const uint32_t lidFirst = clam.mesh.VertexCount();
    AddGlobe(clam.mesh, 14, 40, valve(1.f));
    const uint32_t lidEnd = clam.mesh.VertexCount();
    // The mantle lies in the lower valve, hidden until the lid lifts.
    clam.mesh.BeginSubset(1);
    AddGlobe(clam.mesh, 8, 24, [=](const D3DXVECTOR3& d) {
        // The mantle's top reaches 0.37 * h: above the lower valve's inner dome at 0.12 * h, and
        // below the crown of the shut lid at h.
        return D3DXVECTOR3(d.x * r * 0.86f, (d.y > 0 ? d.y * h * 0.35f : d.y * h * 0.1f) + 0.02f * h, d.z * hinge * 0.8f);
    });

    // Open: the lid turned up about the hinge at the back.
    auto lid = PointsOf(clam.mesh, lidFirst, lidEnd, "lid");
    D3DXMATRIX toHinge, lift, back, open;
    D3DXMatrixTranslation(&toHinge, 0, 0, -hinge);
    D3DXMatrixRotationX(&lift, -0.6f);
    D3DXMatrixTranslation(&back, 0, 0, hinge);
    D3DXMatrixMultiply(&open, &toHinge, &lift);
    D3DXMatrixMultiply(&open, &open, &back);
    auto* opened = new DynArray<D3DXVECTOR3>;
    // Reads the vertices in their rest positions and leaves the mesh unchanged; it is built shut,
    // and the second frame alone holds the moved points.
    for (uint32_t i = lidFirst; i < lidEnd; ++i) {
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &clam.mesh.Vertex(i).position, &open);
        opened->Add(p);
    }
    lid->frames.Add(opened);
    clam.pointSets = std::make_unique<PointSetList>();
    // Ownership leaves the unique_ptr here, so lid is null afterwards and can take no more frames.
    clam.pointSets->sets.Add(lid.release());
    MorphParams morph;
    morph.sequenceTime = 3.0f;
    morph.holdMin = 2.0f;
    morph.holdMax = 6.0f;
    clam.controllers.push_back({"lid", kPartMorph, 0, PartControllerRecord::ParamsOf(morph)});
    // Either the tag or record type 10 selects the animation, never both: type 0 goes with the
    // tag.
    if (!byRecord)
        clam.controllerTag = Tag("DEFO");
    clam.boxPad = 0.6f * hinge;
    const int model = design.AddModel(std::move(clam));
    design.Place(model, Placement({at.x, sand(at.x, at.z) + 0.02f, at.z}, yaw), byRecord ? 10 : 0).name = name;
}

void AddKelp(TankDesign& design, const std::string& name, const std::string& frondTexture, const D3DXVECTOR3& at,
             float height, int fronds, bool byRecord, const SandHeight& sand)
{
    DesignModel kelp;
    kelp.name = name;
    kelp.materials = {{frondTexture, SurfaceKind::CutOut}};
    for (int f = 0; f < fronds; ++f) {
        // The name's length feeds the hash, so plants with equally long names and the same frond
        // count have the same fronds, scaled by height.
        const uint32_t id = HashBits(uint32_t(f), uint32_t(name.size()), 71);
        const float a = 2 * kPi * float(f) / float(fronds) + 0.4f * float(HashSigned(id, 1));
        const float tall = height * (0.6f + 0.4f * float(HashUnit(id, 2)));
        const D3DXVECTOR3 lean(0.25f * std::cos(a), 0, 0.25f * std::sin(a));
        RibbonSpec frond;
        for (int i = 0; i <= 16; ++i) {
            const float t = float(i) / 16;
            // The lean grows with t squared, to a quarter of the frond's height at the tip, so the
            // frond stands nearly straight near its foot, which starts 0.1 under the sand.
            frond.spine.push_back(D3DXVECTOR3(0.05f * std::cos(a), -0.1f + tall * t, 0.05f * std::sin(a)) + lean * (tall * t * t));
            // Narrow at the stipe, broad along the blade, narrowing to the tip.
            frond.width.push_back(0.3f * std::sin(kPi * std::min(1.f, 0.08f + t)) * (t < 0.08f ? 0.3f : 1.f));
        }
        // Sideways to the lean, so the broad face of the frond looks along the direction it bends
        // in, before the twist.
        frond.side = {-std::sin(a), 0, std::cos(a)};
        frond.twist = 0.8f * float(HashSigned(id, 3));
        const uint32_t first = kelp.mesh.VertexCount();
        AddRibbon(kelp.mesh, frond);
        for (uint32_t i = first; i < kelp.mesh.VertexCount(); ++i) {
            BuiltVertex& v = kelp.mesh.Vertex(i);
            // The texture must hold four fronds side by side: frond 5 takes column 1, so its u of
            // 0.5 becomes 0.375. Starting the loop at first keeps earlier fronds from being
            // squeezed again.
            v.u = (float(f % 4) + v.u) / 4;
            D3DXVECTOR3 n = v.normal + D3DXVECTOR3(0, 0.8f, 0);
            D3DXVec3Normalize(&v.normal, &n);
        }
    }
    // The wave runs up the fronds, their feet still, swinging them sideways.
    auto set = PointsOf(kelp.mesh, 0, kelp.mesh.VertexCount(), "kelp");
    // Taken when all fronds are in the mesh and before it is moved into the design, since the
    // wave's length and limits must cover the whole plant.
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
    // Leaves more room than the wave size of 0.22; a stronger wave needs a larger value.
    kelp.boxPad = 0.3f;
    const int model = design.AddModel(std::move(kelp));
    design.Place(model, Placement({at.x, sand(at.x, at.z), at.z}, 0), byRecord ? 10 : 0).name = name;
}

void AddTubeSponge(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, int tubes, float height,
                   const CoralLook& look, const SandHeight& sand)
{
    const std::string texture = name + ".dds";
    design.AddTexture(Texture(texture, PaintPolypSkin(128, look.colour, look.detail, look.seed), AlphaUse::Opaque, D3DFMT_DXT1));
    DesignModel sponge;
    sponge.name = name;
    sponge.materials = {{texture, SurfaceKind::Opaque}};
    for (int i = 0; i < tubes; ++i) {
        const uint32_t id = HashBits(uint32_t(look.seed), uint32_t(i), 5);
        const float tall = height * (0.55f + 0.45f * float(HashUnit(id, 1)));
        const float r = 0.09f + 0.05f * float(HashUnit(id, 2));
        // The outer wall up to a lip, then the inner wall down into the tube.
        MeshBuilder tube;
        // The outline turns over the lip and goes down inside to the axis at 0.38 of the height,
        // so the tube is an open well with a closed bottom and needs no two-sided material.
        AddLathe(tube, {{0, -0.05f}, {r * 0.9f, -0.05f}, {r, tall * 0.5f}, {r * 1.12f, tall}, {r * 0.95f, tall * 1.01f}, {r * 0.78f, tall * 0.96f},
                        {r * 0.7f, tall * 0.4f}, {0, tall * 0.38f}},
                 18, 2, tall * 2);
        const float a = 2 * kPi * float(i) / float(tubes) + float(HashSigned(id, 3));
        // The first tube stands upright in the middle, and the others have their feet 0.12 or more
        // away from it.
        const float spread = i == 0 ? 0 : 0.12f + 0.08f * float(HashUnit(id, 4));
        D3DXMATRIX tilt, turn, place;
        D3DXMatrixRotationZ(&tilt, 0.25f * spread / 0.2f);
        D3DXMatrixRotationY(&turn, a);
        D3DXMatrixMultiply(&place, &tilt, &turn);
        place._41 = spread * std::cos(a);
        place._43 = spread * std::sin(a);
        // Each tube is built in its own mesh round its own axis and only then appended through its
        // matrix, so the vertices of earlier tubes are not moved.
        sponge.mesh.Append(tube, place);
    }
    const int model = design.AddModel(std::move(sponge));
    design.Place(model, Placement({at.x, sand(at.x, at.z) + at.y, at.z}, 0)).name = name;
}
