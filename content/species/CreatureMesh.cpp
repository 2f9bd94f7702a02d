/*
 * Builds the geometry, moving point sets and textures of a creature model. AddEyeball and AddFin
 * append surfaces to a shared MeshBuilder and report which vertices they made; FillCreatureNode
 * then converts the mesh into the model's root node, while MovingSets groups reported vertices
 * into point sets, each paired with a controller record. MovingSets copies the positions when
 * constructed, so the parts it is to move must be in the mesh by then. AddCreatureTextures paints
 * the fins in the same slots that the fin surfaces are mapped to.
 */
#include "content/species/CreatureMesh.h"

#include "content/common/MeshShapes.h"
#include "content/common/PointSets.h"
#include "content/common/TexturePainter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// How far the two faces of a middle fin stand apart, so that each side shows its own.
constexpr float kFinThickness = 0.004f;

// One face of a fin, on the side (1 right, -1 left), showing toward outward, moved out by offset.
void AddFinSheet(MeshBuilder& mesh, const FinDesign& fin, float side, const D3DXVECTOR3& outward, float offset)
{
    const float slot = float(int(fin.kind));
    AddSurface(mesh, fin.columns, fin.rows, [&](float a, float b) {
        // A straight line from the base (b = 0) to the tip (b = 1), bent by sag if there is one.
        D3DXVECTOR3 p = fin.base(a) + (fin.tip(a) - fin.base(a)) * b;
        if (fin.sag)
            p += fin.sag(a, b);
        // Mirroring comes after the shape and before the offset: a design describes the right side
        // only, while outward is already given for the side being built.
        p.x *= side;
        p += outward * offset;
        // A little of the slot's width stays clear on each side, so that filtering keeps to the fin.
        const float u = (slot + 0.02f + 0.96f * a) / float(kFinKinds);
        return SurfacePoint{p, u, 0.01f + 0.98f * b, outward};
    });
}

}  // namespace

uint32_t AddEyeball(MeshBuilder& mesh, const D3DXVECTOR3& centre, float radius, float side, const TextureRegion& region)
{
    // The eye's vertices run from this index to the mesh's vertex count just after the call.
    const uint32_t first = mesh.VertexCount();
    // From the pupil (b = 0) round to the back of the ball (b = 1).
    AddSurface(mesh, 12, 7, [&](float a, float b) {
        const float polar = kPi * b, around = 2 * kPi * a;
        // The pole lies on the x axis, so b = 0 gives (side, 0, 0) and the pupil looks outward on
        // either side.
        const D3DXVECTOR3 d(side * std::cos(polar), std::sin(polar) * std::cos(around), std::sin(polar) * std::sin(around));
        // A flat projection along x: the pupil takes the region's centre, b = 0.5 its rim, and the
        // back half runs over the same texels inward again.
        const float u = 0.5f + 0.5f * d.z, v = 0.5f - 0.5f * d.y;
        return SurfacePoint{centre + d * radius, region.u0 + (region.u1 - region.u0) * u,
                            region.v0 + (region.v1 - region.v0) * v, d};
    });
    return first;
}

FinVertices AddFin(MeshBuilder& mesh, const FinDesign& fin)
{
    FinVertices out;
    out.first = mesh.VertexCount();
    auto collect = [&](uint32_t from, std::vector<uint32_t>& into) {
        for (uint32_t i = from; i < mesh.VertexCount(); ++i)
            into.push_back(i);
    };
    // Adds one sheet and, for each of its vertices, the base point of its column, so that roots[k]
    // belongs to vertex first + k. With 4 columns, k = 7 is row 1, column 2, and its root is
    // base(0.5). The loops must match AddSurface's vertex order and counts.
    auto sheet = [&](float side, const D3DXVECTOR3& outward, float offset, std::vector<uint32_t>& into) {
        const uint32_t from = mesh.VertexCount();
        AddFinSheet(mesh, fin, side, outward, offset);
        collect(from, into);
        // The vertices run row by row from the base, columns along it.
        for (int j = 0; j <= std::max(fin.rows, 1); ++j)
            for (int i = 0; i <= std::max(fin.columns, 1); ++i) {
                D3DXVECTOR3 root = fin.base(float(i) / float(std::max(fin.columns, 1)));
                root.x *= side;
                out.roots.push_back(root);
            }
    };
    if (fin.paired) {
        // Two faces stand half the thickness to either side, 0.002 each; a single face stays
        // exactly on the designed surface.
        const float offset = fin.bothFaces ? 0.5f * kFinThickness : 0;
        sheet(1, D3DXVECTOR3(1, 0, 0), offset, out.right);
        // The second face goes into the same list as the first, so that whatever moves the fin
        // moves both.
        if (fin.bothFaces)
            sheet(1, D3DXVECTOR3(-1, 0, 0), offset, out.right);
        sheet(-1, D3DXVECTOR3(-1, 0, 0), offset, out.left);
        if (fin.bothFaces)
            sheet(-1, D3DXVECTOR3(1, 0, 0), offset, out.left);
    } else {
        // A middle fin is not mirrored: both sheets use side 1 and go into right, and left stays
        // empty.
        sheet(1, D3DXVECTOR3(1, 0, 0), 0.5f * kFinThickness, out.right);
        sheet(1, D3DXVECTOR3(-1, 0, 0), 0.5f * kFinThickness, out.right);
    }
    // Tilts the normals upward and renormalises them, which changes the lighting but not the
    // shape.
    if (fin.normalLift > 0)
        for (uint32_t i = out.first; i < mesh.VertexCount(); ++i) {
            BuiltVertex& v = mesh.Vertex(i);
            D3DXVECTOR3 n = v.normal + D3DXVECTOR3(0, fin.normalLift, 0);
            D3DXVec3Normalize(&v.normal, &n);
        }
    return out;
}

bool FillCreatureNode(ModelNode& root, const MeshBuilder& mesh, const std::string& bodyTexture,
                      const std::string& finsTexture, const std::function<void(uint32_t, CreatureVertex&)>& bones)
{
    std::vector<BuiltVertex> vertices;
    std::vector<BuiltSubset> subsets;
    if (!mesh.Finish(vertices, root.indices, subsets))
        return false;
    root.fvf = kCreatureFvf;
    root.box = mesh.Bounds();
    root.vertices.resize(vertices.size() * sizeof(CreatureVertex));
    auto* out = reinterpret_cast<CreatureVertex*>(root.vertices.data());
    for (uint32_t i = 0; i < uint32_t(vertices.size()); ++i) {
        // The position, normal and texture coordinates are set before bones is called, so it can
        // use them to fill in the members zeroed here.
        out[i] = {vertices[i].position, 0, {0, 0, 0, 0}, vertices[i].normal, vertices[i].u, vertices[i].v};
        bones(i, out[i]);
    }
    for (const BuiltSubset& s : subsets)
        root.subsets.push_back(s.Record());
    for (int m : {kBodyMaterial, kFinsMaterial}) {
        MeshMaterial material{};
        material.material.Diffuse = material.material.Ambient = {1, 1, 1, 1};
        // The body shows only its front faces. The fins are drawn from both sides, so a fin with a
        // single face does not vanish from behind.
        material.cullMode = m == kBodyMaterial ? D3DCULL_CCW : D3DCULL_NONE;
        root.materials.push_back({material, m == kBodyMaterial ? bodyTexture : finsTexture});
    }
    return true;
}

MovingSets::MovingSets(SpeciesModel& model, const MeshBuilder& mesh) : m_model(model)
{
    for (uint32_t i = 0; i < mesh.VertexCount(); ++i)
        m_positions.push_back(mesh.Vertex(i).position);
    m_model.pointSets = std::make_unique<PointSetList>();
    // The node holds a plain pointer into the list the model owns, so replacing model.pointSets
    // later would leave it dangling.
    m_model.root.pointSets = m_model.pointSets.get();
    m_model.root.partControllerTag = 0;
}

void MovingSets::Add(std::unique_ptr<PointSet> set, uint8_t kind, std::vector<uint8_t> params)
{
    // The record takes the set's name, so this must come before release() gives the set up to the
    // list.
    m_model.root.partControllers.push_back({set->name, kind, 0, std::move(params)});
    m_model.pointSets->sets.Add(set.release());
}

AxisBox MovingSets::BoxOf(const std::vector<uint32_t>& vertices) const
{
    // The box starts from the first vertex, so the list must not be empty.
    AxisBox box{m_positions[vertices[0]], m_positions[vertices[0]]};
    for (uint32_t v : vertices)
        box.Extend(m_positions[v], m_positions[v]);
    return box;
}

void MovingSets::Hinge(const char* name, const std::vector<uint32_t>& vertices, HingeParams params, const D3DXVECTOR3& hinge)
{
    // The box and hinge point are given, not looked for by the controller.
    const AxisBox box = BoxOf(vertices);
    params.flags |= HingeParams::kComputed;
    params.boxMin = box.min;
    params.boxMax = box.max;
    params.hingePoint = hinge;
    Add(PointSetAt(name, m_positions, vertices), kPartHinge, PartControllerRecord::ParamsOf(params));
}

void MovingSets::Eyes(const std::vector<uint32_t>& vertices, const EyeParams& params)
{
    Add(PointSetAt("ey", m_positions, vertices), kPartEye, PartControllerRecord::ParamsOf(params));
}

void MovingSets::Ripple(const std::string& name, const std::vector<uint32_t>& vertices, BoxWaveParams params)
{
    const AxisBox box = BoxOf(vertices);
    params.min = box.min;
    params.max = box.max;
    // iMainAxie indexes the vector's components and must be 0 to 2; a box from -0.5 to 1.5 along
    // that axis gives a length of 2.
    params.fMainLength = box.max[params.iMainAxie] - box.min[params.iMainAxie];
    Add(PointSetAt(name.c_str(), m_positions, vertices), kPartBoxWave, PartControllerRecord::ParamsOf(params));
}

void MovingSets::Mouth(const std::vector<uint32_t>& vertices, const std::function<D3DXVECTOR3(const D3DXVECTOR3&)>& open,
                     const MorphParams& params)
{
    // The set starts with the resting positions; the frame added next holds the same points moved
    // by open.
    auto set = PointSetAt("mo", m_positions, vertices);
    AddPointSetFrame(*set, open);
    Add(std::move(set), kPartMorph, PartControllerRecord::ParamsOf(params));
}

void MovingSets::PectoralBeat(const FinDesign& fin, const FinVertices& vertices, const D3DXVECTOR3& offset)
{
    // Needs a paired fin with a beat: beat is dereferenced, and both lists must hold vertices for
    // the box. The hinge is the middle of the base, mirrored for the left side, with offset added
    // unmirrored.
    for (const auto& [name, sheet, side] : {std::tuple{"pel", &vertices.left, -1.f}, std::tuple{"per", &vertices.right, 1.f}}) {
        D3DXVECTOR3 hinge = fin.base(0.5f);
        hinge.x *= side;
        Hinge(name, *sheet, *fin.beat, hinge + offset);
    }
}

void AddCreatureTextures(SpeciesModel& model, int bodyWidth, int bodyHeight, const std::vector<PaintedRegion>& body,
                         int finSlotWidth, int finHeight,
                         const std::function<D3DXCOLOR(FinKind kind, double a, double b)>& paintFin)
{
    Image bodyImage(bodyWidth, bodyHeight);
    Paint(bodyImage, [&](double u, double v) {
        // The first region that contains the point wins, also on a shared edge.
        for (const PaintedRegion& r : body) {
            const TextureRegion& g = r.region;
            if (u >= g.u0 && u <= g.u1 && v >= g.v0 && v <= g.v1)
                return r.paint((u - g.u0) / (g.u1 - g.u0), (v - g.v0) / (g.v1 - g.v0));
        }
        // Between the regions: the first region's nearest colour, so that filtering finds no seam.
        const TextureRegion& g = body.front().region;
        // body must have at least one region. With a first region spanning u from 0 to 0.5, a
        // pixel at 0.7 gives 1.4 and is clamped to its edge, 1.
        return body.front().paint(std::clamp((u - g.u0) / (g.u1 - g.u0), 0.0, 1.0),
                                  std::clamp((v - g.v0) / (g.v1 - g.v0), 0.0, 1.0));
    });
    Image fins(finSlotWidth * kFinKinds, finHeight);
    Paint(fins, [&](double u, double v) {
        const double slots = u * kFinKinds;
        const int slot = std::min(int(slots), kFinKinds - 1);
        // Undoes the mapping in AddFinSheet, so the margins there and here must agree: slots = 2.5
        // gives slot 2 and a = 0.48 / 0.96 = 0.5. The clamp extends the edge colour into the
        // margins.
        const double a = std::clamp((slots - slot - 0.02) / 0.96, 0.0, 1.0);
        return paintFin(FinKind(slot), a, std::clamp((v - 0.01) / 0.98, 0.0, 1.0));
    });
    model.textures.push_back({BodyTextureName(model.id), std::move(bodyImage), AlphaUse::Opaque, D3DFMT_X8R8G8B8});
    model.textures.push_back({FinsTextureName(model.id), std::move(fins), AlphaUse::Straight, D3DFMT_A8R8G8B8});
}

std::string BodyTextureName(int id) { return "TW" + std::to_string(id) + "Body.dds"; }
std::string FinsTextureName(int id) { return "TW" + std::to_string(id) + "Fins.dds"; }
