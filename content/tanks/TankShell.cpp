/*
 * Builds the tank around a WaterVolume: panes, sand, painted walls, air stone, and the named boxes
 * for docks and zones. The mesh builders add their textures, fill one subset for each entry of the
 * material list, and place the model; glass, sand bed and backdrop go in as water-shadow objects
 * with an identity matrix, so their vertices are already in world space. The air stone is built
 * about its own foot instead. AddDock asks the design about hulls, so the rocks that bring hulls
 * have to be added before it, while AddZone needs nothing but the water's bounds.
 */
#include "content/tanks/TankShell.h"

#include "content/common/MeshShapes.h"
#include "content/common/TexturePainter.h"
#include "content/common/Variation.h"
#include "core/PerlinNoise.h"

#include <algorithm>
#include <cmath>

void AddGlass(TankDesign& design, const std::string& prefix, const WaterVolume& w)
{
    // These texture names carry no prefix, unlike the model's, so they are the same whichever tank
    // calls this.
    design.AddTexture(Texture("tkglass.dds", PaintGlass(64, Rgb(0xB8E2E0), 0.11f, 1), AlphaUse::Straight, D3DFMT_A8R8G8B8));
    design.AddTexture(Texture("tkglassf.dds", PaintGlass(64, Rgb(0xD0ECEA), 0.075f, 2), AlphaUse::Straight, D3DFMT_A8R8G8B8));
    Image seam(8, 8, D3DXCOLOR(0.05f, 0.09f, 0.08f, 0.55f));
    design.AddTexture(Texture("tkseam.dds", seam, AlphaUse::Straight, D3DFMT_A8R8G8B8));
    design.AddTexture(Texture("tksurface.dds", PaintSurface(256, 5), AlphaUse::Straight, D3DFMT_DXT5));
    design.AddTexture(Texture("tktrim.dds", PaintTrim(64), AlphaUse::Opaque, D3DFMT_DXT1));

    DesignModel glass;
    glass.name = prefix + "glass";
    const float gx0 = w.x0 - kGlassGap, gx1 = w.x1 + kGlassGap, gz0 = w.z0 - kGlassGap, gz1 = w.z1 + kGlassGap;
    // The panes reach 0.2 below the water's floor and 0.02 above its surface, so neither edge of
    // the water lies level with an edge of the glass.
    const float gy0 = w.y0 - 0.2f, gy1 = w.y1 + 0.02f;
    const float uv = 0.25f;
    // The order of this list must match the BeginSubset numbers below: entry 3 is the surface, 4
    // the seams, 5 the front pane and 6 the trim.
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
        // Remembers where the surface's vertices start, so that the loop turns their normals up
        // and leaves those of the panes before it alone. The triangles keep the downward facing
        // AddPanel was given.
        const uint32_t first = m.VertexCount();
        AddPanel(m, {gx0, w.y1, gz0}, {gx1 - gx0, 0, 0}, {0, 0, gz1 - gz0}, {0, -1, 0}, (gx1 - gx0) * 0.2f, (gz1 - gz0) * 0.2f);
        for (uint32_t i = first; i < m.VertexCount(); ++i)
            m.Vertex(i).normal = D3DXVECTOR3(0, 1, 0);
    }
    // Silicone seams in the back corners, where the panes meet.
    m.BeginSubset(4);
    // A thousandth in front of the back pane, so that the two do not lie in one plane and flicker.
    AddPanel(m, {gx0, gy0, gz1 - 0.001f}, {0.05f, 0, 0}, {0, gy1 - gy0, 0}, {0, 0, -1});
    AddPanel(m, {gx1 - 0.05f, gy0, gz1 - 0.001f}, {0.05f, 0, 0}, {0, gy1 - gy0, 0}, {0, 0, -1});
    m.BeginSubset(5);  // front
    AddPanel(m, {gx0, gy0, gz0}, {gx1 - gx0, 0, 0}, {0, gy1 - gy0, 0}, {0, 0, -1}, (gx1 - gx0) * uv, (gy1 - gy0) * uv);
    // The rim of the tank's stand below the front glass and the frame at its sides.
    m.BeginSubset(6);
    const float rim = 0.2f, depth = 0.15f;
    D3DXMATRIX bar;
    // D3DXMatrixScaling writes the whole matrix, so the position must be set after it, here and in
    // the loop. The bars are centred on x = 0, which fits a water volume that is symmetric about
    // it.
    D3DXMatrixScaling(&bar, gx1 - gx0 + 2 * rim, 1.2f, depth);
    bar._41 = 0;
    bar._42 = gy0 - 0.6f;
    bar._43 = gz0 - depth / 2 - 0.005f;
    AddBox(m, bar, 2);
    for (float side : {-1.f, 1.f}) {
        D3DXMatrixScaling(&bar, rim, gy1 - gy0 + 1.4f, depth);
        bar._41 = side * ((gx1 - gx0) / 2 + rim / 2);
        // The side bars are 1.4 taller than the glass and centred 0.6 lower, so they end 0.1 above
        // its top edge and 1.3 below its bottom edge.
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
    HeightFieldShape field;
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
        const float x = field.x0 + (field.x1 - field.x0) * float(i) / float(field.columns);
        // Takes the same height function and column count as the field, so that the top of the cut
        // face follows the field's front edge without gaps.
        const float top = sand.height(x, field.z0);
        bed.mesh.AddVertex({x, top, field.z0}, {0, 0, -1}, x * sand.uvScale, 0);
        // The painting is used up once for each 0.4 of depth: sand 0.4 thick ends at v = 1.
        bed.mesh.AddVertex({x, bottom, field.z0}, {0, 0, -1}, x * sand.uvScale, (top - bottom) * 2.5f);
    }
    for (int i = 0; i < field.columns; ++i) {
        // Vertices come in pairs, top then bottom, so column i starts at first + 2i. The 161 pairs
        // make 160 quads.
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
    const float x0 = w.x0 - kGlassGap + inset, x1 = w.x1 + kGlassGap - inset;
    const float z0 = w.z0 - kGlassGap, z1 = w.z1 + kGlassGap - inset;
    const float top = w.y1, bottom = w.y0 - 0.1f;
    // Each wall gets a share of u in proportion to its length, so the painting is stretched
    // evenly. With sides of 4 and a back of 10, the back runs from 4/18 to 14/18.
    const float side = z1 - z0, across = x1 - x0, total = 2 * side + across;
    MeshBuilder& m = wall.mesh;
    // Height comes from top and bottom; the y of the two points is ignored. The walls are walked
    // left, back, right, so u runs on across the corners and the quads all wind the same way.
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

void AddAirStone(TankDesign& design, const std::string& prefix, float x, float z, const SandHeight& sand)
{
    design.AddTexture(Texture("tkairst.dds", PaintAirStone(128), AlphaUse::Opaque, D3DFMT_DXT1));
    design.AddTexture(Texture("tktube.dds", Image(8, 8, D3DXCOLOR(0.75f, 0.9f, 0.85f, 0.45f)), AlphaUse::Straight,
                              D3DFMT_A8R8G8B8));
    DesignModel stone;
    stone.name = prefix + "airstone";
    stone.materials = {{"tkairst.dds", SurfaceKind::Opaque}, {"tktube.dds", SurfaceKind::Glass}};
    stone.mesh.BeginSubset(0);
    AddLathe(stone.mesh, {{0, -0.05f}, {0.16f, -0.05f}, {0.19f, 0.0f}, {0.2f, 0.05f}, {0.2f, 0.13f}, {0.18f, 0.17f}, {0.1f, 0.19f}, {0, 0.19f}},
             24, 3, 1);
    // The air line: from the stone's top back to the rear glass and up out of the water.
    const float y = sand(x, z) - 0.03f;
    stone.mesh.BeginSubset(1);
    LoftShape tube;
    tube.profile = CircleProfile(8);
    // Along the back glass to a corner behind the plants, then up out of the water.
    const float back = 1.92f - z, top = 6.2f - y, corner = 4.75f - x;
    // Starts at 0.17, inside the stone whose top is at 0.19, so that the tube's end is hidden.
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
    D3DXMatrixScaling(&box, 0.4f, 0.2f, 0.4f);
    box._42 = 0.1f;
    AddBox(marker.mesh, box);
    const int markerModel = design.AddModel(std::move(marker));
    design.Place(markerModel, Placement({x, y, z}, 0), 13).name = "airmark";
    // Spans 0.22 to 0.34 above the foot, which clears the stone's top at 0.19.
    design.AddBox("bubble", {x, y + 0.28f, z}, {0.16f, 0.12f, 0.16f});
}

void AddDock(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, const WaterVolume& w)
{
    const bool inWater = at.x > w.x0 && at.x < w.x1 && at.y > w.y0 && at.y < w.y1 && at.z > w.z0 && at.z < w.z1;
    // The bounds are strict, so a point exactly on a wall is refused. A name without "Dock"
    // reports the same problem, and in each case no box is added.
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
    // Half the distance to the nearer wall, less the room, caps the half size. With a wall 1 away
    // and h = 1 this gives 0.4, a reach of 0.8. The lower limit of 0.05 keeps the box from
    // vanishing or turning negative when the centre is close to a wall.
    auto fit = [&](float c, float h, float lo, float hi) { return std::max(0.05f, std::min(h, std::min(c - lo, hi - c) / 2 - room)); };
    const D3DXVECTOR3 size(2 * fit(centre.x, half.x, w.x0, w.x1), 2 * fit(centre.y, half.y, w.y0, w.y1),
                           2 * fit(centre.z, half.z, w.z0, w.z1));
    design.AddBox(name, centre, size);
}
