/*
 * Shapes small decor in code and puts it into a TankDesign. Each function adds its textures first,
 * builds a mesh by turning directions on the unit sphere into surface points, moves the finished
 * model into the design, and places it by the index that returns. Heights come from the sand
 * function at the object's x and z, so the y of the given position is not read. The clam also
 * stores its lid's shut and open vertices for a morph controller. The picture frame bakes world
 * positions into its vertices and is placed with the identity.
 */
#include "content/tanks/TankDecor.h"

#include "content/common/MeshShapes.h"
#include "content/common/TexturePainter.h"
#include "content/common/Variation.h"
#include "core/PerlinNoise.h"

#include <algorithm>
#include <cmath>

void AddStarfish(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size,
                 const D3DXCOLOR& colour, const SandHeight& sand)
{
    DesignModel star = ModelWithTexture(design, name, PaintStarfish(256, 64, colour, int(name.size()) + 3), AlphaUse::Opaque, D3DFMT_DXT1, SurfaceKind::Opaque);
    AddGlobe(star.mesh, 10, 80, [&](const D3DXVECTOR3& d) {
        const float phi = std::atan2(d.z, d.x);
        // |cos(2.5 phi)| repeats every 72 degrees, which gives the five arms: at phi 0 arm is 1
        // and the reach is the full size, at 36 degrees arm is 0 and the reach falls to 0.28 of
        // it. fabs is needed because a negative base raised to 2.5 would give NaN.
        const float arm = std::pow(std::fabs(std::cos(2.5f * phi)), 2.5f);
        const float reach = size * (0.28f + 0.72f * arm);
        const float thick = size * 0.12f * (0.6f + 0.4f * arm) * (1 - 0.5f * std::hypot(d.x, d.z));
        // The upper side is lifted by 0.01 while the model is sunk by 0.005, so its edge stays
        // clear of the sand; the underside keeps 0.3 of the thickness.
        return D3DXVECTOR3(d.x * reach, d.y > 0 ? d.y * thick + 0.01f : d.y * thick * 0.3f, d.z * reach);
    });
    const int model = design.AddModel(std::move(star));
    design.Place(model, Placement({at.x, sand(at.x, at.z) - 0.005f, at.z}, yaw)).name = name;
}

void AddShell(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size,
              const D3DXCOLOR& colour, const SandHeight& sand)
{
    DesignModel shell = ModelWithTexture(design, name, PaintShell(128, 64, colour, int(name.size())), AlphaUse::Opaque, D3DFMT_DXT1, SurfaceKind::Opaque);
    AddGlobe(shell.mesh, 12, 44, [&](const D3DXVECTOR3& d) {
        const float phi = std::atan2(d.z, d.x);
        const float ribs = 1 + 0.04f * std::cos(22 * phi);
        // A cockle lying on its side: a dome shallower toward the hinge.
        const float hinge = 0.85f + 0.15f * d.z;
        // Clamping d.y at -0.1 flattens the underside. With size 1 the dome is 0.55 high before
        // the hinge factor, which runs from 0.7 at d.z = -1 to 1 at d.z = 1.
        return D3DXVECTOR3(d.x * size * ribs, std::max(d.y, -0.1f) * size * 0.55f * hinge, d.z * size * 0.9f * ribs);
    });
    const int model = design.AddModel(std::move(shell));
    design.Place(model, Placement({at.x, sand(at.x, at.z) - 0.01f, at.z}, yaw)).name = name;
}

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
        // Captured by value because the returned function outlives the parameter side. Both valves
        // use the same ribs and rim wave, so their edges coincide where d.y is 0 and the shut clam
        // has no gap.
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
    // The vertex counts before and after the second globe bound the lid, so nothing else may be
    // added between the two readings.
    const uint32_t lidFirst = clam.mesh.VertexCount();
    AddGlobe(clam.mesh, 14, 40, valve(1.f));
    const uint32_t lidEnd = clam.mesh.VertexCount();
    // The mantle lies in the lower valve, hidden until the lid lifts.
    clam.mesh.BeginSubset(1);
    AddGlobe(clam.mesh, 8, 24, [=](const D3DXVECTOR3& d) {
        return D3DXVECTOR3(d.x * r * 0.86f, (d.y > 0 ? d.y * h * 0.35f : d.y * h * 0.1f) + 0.02f * h, d.z * hinge * 0.8f);
    });

    // Open: the lid turned up about the hinge at the back.
    auto lid = PointsOf(clam.mesh, lidFirst, lidEnd, "lid");
    D3DXMATRIX toHinge, lift, back, open;
    D3DXMatrixTranslation(&toHinge, 0, 0, -hinge);
    D3DXMatrixRotationX(&lift, 0.6f);
    D3DXMatrixTranslation(&back, 0, 0, hinge);
    // Row vectors pass through the matrices from left to right: the hinge goes to the origin, the
    // lid turns, the hinge goes back. The front edge lies 2 * hinge from the axis and rises by
    // about 2 * hinge * sin(0.6), or 1.13 * hinge.
    D3DXMatrixMultiply(&open, &toHinge, &lift);
    D3DXMatrixMultiply(&open, &open, &back);
    auto* opened = new DynArray<D3DXVECTOR3>;
    // The open frame lists the vertices in the same order as the rest frame from PointsOf, one
    // point each; a different order would morph points into the wrong places.
    for (uint32_t i = lidFirst; i < lidEnd; ++i) {
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &clam.mesh.Vertex(i).position, &open);
        opened->Add(p);
    }
    lid->frames.Add(opened);
    clam.pointSets = std::make_unique<PointSetList>();
    // release() empties lid, so both frames have to be in the set before this.
    clam.pointSets->sets.Add(lid.release());
    MorphParams morph;
    morph.sequenceTime = 3.0f;
    morph.holdMin = 2.0f;
    morph.holdMax = 6.0f;
    clam.controllers.push_back({"lid", kPartMorph, 0, PartControllerRecord::ParamsOf(morph)});
    if (!byRecord)
        clam.controllerTag = Tag("DEFO");
    clam.boxPad = 0.6f * hinge;
    const int model = design.AddModel(std::move(clam));
    // The origin is the plane where the valves meet. Setting it 0.02 above the sand buries most of
    // the lower valve, which reaches down to -h.
    design.Place(model, Placement({at.x, sand(at.x, at.z) + 0.02f, at.z}, yaw), byRecord ? 10 : 0).name = name;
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
    D3DXMatrixMultiply(&frame, &tilt, &turn);
    const float foot = sand(at.x, at.z) - 0.18f;
    frame._41 = at.x;
    frame._42 = foot;
    frame._43 = at.z;
    auto place = [&](float x, float y, float z) {
        D3DXVECTOR3 p, local(x, y, z);
        D3DXVec3TransformCoord(&p, &local, &frame);
        return p;
    };
    // The first 0.18 is the part of the tablet buried in the sand, the rest a border. For width 1
    // the picture runs from 0.32 to 1.07 and the slab is 1.21 tall, leaving the same 0.14 border
    // above the picture.
    const float bottom = 0.18f + border;  // the picture's lower edge above the foot

    DesignModel tablet;
    tablet.name = prefix + "tab_pframe";
    tablet.materials = {{prefix + "slate.dds", SurfaceKind::Opaque}, {prefix + "wood.dds", SurfaceKind::Opaque}};
    // A slab of slate with worn, rounded edges, built in the tablet's own frame and then stood up.
    const float halfWidth = width / 2 + border, halfHeight = (height + bottom + border) / 2;
    tablet.mesh.BeginSubset(0);
    AddGlobe(tablet.mesh, 24, 48, [&](const D3DXVECTOR3& d) {
        const float n = 6;
        // k scales the direction until |x/halfWidth|^6 + |y/halfHeight|^6 + |z/(thick/2)|^6 is 1:
        // a box with rounded edges. Straight along x, k is halfWidth. A larger n would sharpen the
        // edges.
        const float k = std::pow(std::pow(std::fabs(d.x / halfWidth), n) + std::pow(std::fabs(d.y / halfHeight), n) +
                                     std::pow(std::fabs(d.z / (thick / 2)), n),
                                 -1 / n);
        D3DXVECTOR3 p = d * k;
        p *= 1 + 0.04f * float(PerlinNoise(p.x * 5 + 0.5, p.y * 5 + 0.5, 3.5));
        return D3DXVECTOR3(p.x, p.y + halfHeight, p.z + thick / 2);
    });
    for (uint32_t i = 0; i < tablet.mesh.VertexCount(); ++i) {
        BuiltVertex& v = tablet.mesh.Vertex(i);
        v.u = v.position.x * 0.9f + v.position.z;
        v.v = -v.position.y * 0.9f;
    }
    // A frame of driftwood round the picture: one rounded rod along a rounded rectangle, its seam in
    // the middle of the bottom.
    tablet.mesh.BeginSubset(1);
    LoftShape rod;
    rod.profile = CircleProfile(10);
    rod.up = {0, 0, -1};
    rod.vPerUnit = 1.5f;
    const float fx = width / 2 + 0.02f, fy0 = bottom - 0.02f, fy1 = bottom + height + 0.02f, round = 0.06f;
    const D3DXVECTOR2 corners[4] = {{fx, fy0}, {fx, fy1}, {-fx, fy1}, {-fx, fy0}};
    rod.path.push_back({0, fy0, -0.03f});
    for (int c = 0; c < 4; ++c) {
        const D3DXVECTOR2 centre(corners[c].x - (corners[c].x > 0 ? round : -round), corners[c].y - (corners[c].y > fy0 + 0.1f ? round : -round));
        // The corners run bottom right, top right, top left, bottom left, and each quarter turn
        // starts where the previous one ended: -90, 0, 90 and 180 degrees. Changing one order
        // without the other would cross the rod over itself.
        const float start = (c == 0 ? -0.5f : c == 1 ? 0.f : c == 2 ? 0.5f : 1.f) * kPi;
        for (int k = 0; k <= 4; ++k) {
            const float a = start + 0.5f * kPi * float(k) / 4;
            rod.path.push_back({centre.x + round * std::cos(a), centre.y + round * std::sin(a), -0.03f});
        }
    }
    rod.path.push_back({0, fy0, -0.03f});
    rod.scale.assign(rod.path.size(), 0.045f);
    for (size_t i = 0; i < rod.scale.size(); ++i)
        rod.scale[i] *= 1 + 0.15f * float(PerlinNoise(double(i) * 0.7 + 0.5, 1.5, 2.5));
    // The path's last point repeats its first, so the noisy thickness must match there too, or the
    // seam would show a step.
    rod.scale.back() = rod.scale.front();
    AddLoft(tablet.mesh, rod);
    // Slab and rod are both complete here, so one transform carries them to world space together.
    // The identity placement below relies on it.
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
    const uint32_t br = m.AddVertex(place(width / 2, bottom, z), normal, 1, 1);
    const uint32_t bl = m.AddVertex(place(-width / 2, bottom, z), normal, 0, 1);
    const uint32_t tr = m.AddVertex(place(width / 2, bottom + height, z), normal, 1, 0);
    const uint32_t tl = m.AddVertex(place(-width / 2, bottom + height, z), normal, 0, 0);
    m.AddQuad(tl, tr, br, bl);
    const int pictureModel = design.AddModel(std::move(picture));
    design.Place(pictureModel, Identity()).name = "picture";
}
