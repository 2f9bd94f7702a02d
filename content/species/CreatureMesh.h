// What fish and tidewrens are both built of: eyeballs, fins as membranes, the model node in the
// creatures' 40-byte layout with its body and fins subsets and materials, and the point sets with the
// part controllers that move them.
#pragma once

#include "content/common/MeshBuilder.h"
#include "content/species/FishDesign.h"
#include "content/species/SpeciesModel.h"

#include <functional>
#include <string>
#include <vector>

// The creatures' vertex: position, one blend weight, four blend-index bytes, normal, texture
// coordinate (XYZB2 | LASTBETA_UBYTE4 | NORMAL | TEX1).
struct CreatureVertex {
    D3DXVECTOR3 position;
    float weight;
    uint8_t bones[4];
    D3DXVECTOR3 normal;
    float u, v;
};
static_assert(sizeof(CreatureVertex) == 40);
constexpr DWORD kCreatureFvf = 0x1118;

// Subsets by material: the body (culled) and the fins (drawn from both sides).
enum CreatureMaterial { kBodyMaterial = 0, kFinsMaterial = 1 };

// A rectangle of a texture, in texture coordinates.
struct TextureRegion {
    float u0, v0, u1, v1;
};

// An eyeball of the radius round centre, its pupil toward side (1 right, -1 left) along x; the eye's
// picture laid over the region from the front, +u forward. Returns the first vertex.
uint32_t AddEyeball(MeshBuilder& mesh, const D3DXVECTOR3& centre, float radius, float side, const TextureRegion& region);

// The vertices of one fin: its right and left sheets (the left is empty for a middle fin, whose two
// faces are both in right), and for each vertex the point of the base it grows from.
struct FinVertices {
    std::vector<uint32_t> right, left;
    std::vector<D3DXVECTOR3> roots;  // by vertex, from the fin's first vertex on
    uint32_t first = 0;
};
// The fin's sheets, textured from its kind's slot of the fin texture.
FinVertices AddFin(MeshBuilder& mesh, const FinDesign& fin);

// The node's geometry from the finished mesh: vertices in the creature layout with the weight and
// bones that bones(i, vertex) writes, indices, subsets, the box, and the two materials with the body
// and fins textures.
bool FillCreatureNode(ModelNode& root, const MeshBuilder& mesh, const std::string& bodyTexture,
                      const std::string& finsTexture,
                      const std::function<void(uint32_t vertex, CreatureVertex& out)>& bones);

// Point sets and their controllers on a model, from the mesh's final positions.
class MovingSets {
public:
    // The model's point sets start empty and its root carries them.
    MovingSets(SpeciesModel& model, const MeshBuilder& mesh);

    // A hinge about the given point; the box is the vertices'.
    void Hinge(const char* name, const std::vector<uint32_t>& vertices, HingeParams params, const D3DXVECTOR3& hinge);
    void Eyes(const std::vector<uint32_t>& vertices, const EyeParams& params);
    // A ripple over the vertices' box, its wave as long as the box along the main axis.
    void Ripple(const std::string& name, const std::vector<uint32_t>& vertices, BoxWaveParams params);
    // A mouth that opens to a second frame: each point moved by open.
    void Mouth(const std::vector<uint32_t>& vertices, const std::function<D3DXVECTOR3(const D3DXVECTOR3&)>& open,
               const MorphParams& params);
    // The pectoral beat of a fin with one: "pel" on the left sheet, "per" on the right, each about
    // the middle of its base, the mesh moved by offset since the fin was made.
    void PectoralBeat(const FinDesign& fin, const FinVertices& vertices, const D3DXVECTOR3& offset);

private:
    void Add(std::unique_ptr<PointSet> set, uint8_t kind, std::vector<uint8_t> params);
    AxisBox BoxOf(const std::vector<uint32_t>& vertices) const;

    SpeciesModel& m_model;
    std::vector<D3DXVECTOR3> m_positions;
};

// The body and fin textures: the body's regions each painted by its own painter (the rest by the
// first), the fins' slots side by side.
struct PaintedRegion {
    TextureRegion region;
    std::function<D3DXCOLOR(double u, double v)> paint;  // u, v over the region, 0 to 1
};
void AddCreatureTextures(SpeciesModel& model, int bodyWidth, int bodyHeight, const std::vector<PaintedRegion>& body,
                         int finSlotWidth, int finHeight,
                         const std::function<D3DXCOLOR(FinKind kind, double a, double b)>& paintFin);
std::string BodyTextureName(int id);
std::string FinsTextureName(int id);
