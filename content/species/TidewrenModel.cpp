#include "content/species/TidewrenModel.h"

#include "content/common/MeshShapes.h"
#include "content/species/AnimationPools.h"
#include "content/common/Shaping.h"
#include "content/species/CreatureMesh.h"
#include "content/species/SpeciesShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

const char* const kTidewrenFrameNames[kTidewrenFrames] = {"B01", "B02", "B03", "B04", "T01", "T02", "T03", "T04"};

int TidewrenParentBone(int frame) { return frame == 0 || frame == 4 ? 0 : frame; }

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The body texture: the body's tube on the left, the snout's and the eye's pictures in a column on the
// right, inside margins that repeat their edges (the texture wraps, and filtering reaches across).
constexpr TextureRegion kBodyRegion{0.02f, 0.015f, 0.72f, 0.985f}, kSnoutRegion{0.8f, 0.015f, 0.98f, 0.6f};

// The bones along the body, from the snout's tip to the tail's: the joints in order and the bone that
// carries each stretch between two of them.
struct BoneChain {
    std::vector<D3DXVECTOR3> joints;
    std::vector<int> owner;  // one per stretch; the bone after the last joint is lastBone
    int lastBone;
};

BoneChain ChainOf(const TidewrenSkeleton& s)
{
    const D3DXVECTOR3* j = s.joints;
    // Bones: 0 the root, 1..4 B01..B04, 5..8 T01..T04.
    return {{s.snoutTip, j[3], j[2], j[1], j[0], D3DXVECTOR3(0, 0, 0), j[4], j[5], j[6], j[7]},
            {4, 3, 2, 1, 0, 0, 5, 6, 7},
            8};
}

// The two bones a point of the body follows and the weight of the first: the stretch of the chain
// nearest to it, blended with the neighbouring stretch's bone near each joint.
void BonesAt(const BoneChain& chain, const D3DXVECTOR3& p, CreatureVertex& out)
{
    size_t best = 0;
    float bestDistance = 1e30f, bestT = 0;
    for (size_t i = 0; i + 1 < chain.joints.size(); ++i) {
        const D3DXVECTOR3 a = chain.joints[i], ab = chain.joints[i + 1] - a, ap = p - a;
        const float t = std::clamp(D3DXVec3Dot(&ap, &ab) / std::max(D3DXVec3Dot(&ab, &ab), 1e-12f), 0.f, 1.f);
        const D3DXVECTOR3 off = ap - ab * t;
        const float d = D3DXVec3LengthSq(&off);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            bestT = t;
        }
    }
    const int bone = chain.owner[best];
    const D3DXVECTOR3 stretch = chain.joints[best + 1] - chain.joints[best];
    const float length = D3DXVec3Length(&stretch), zone = std::min(0.4f * length, 0.07f);
    const int before = best > 0 ? chain.owner[best - 1] : bone;
    const int after = best + 2 < chain.joints.size() ? chain.owner[best + 1] : chain.lastBone;
    // Half and half at a joint, the stretch's own bone alone beyond the blending zone.
    const float fromStart = bestT * length, fromEnd = (1 - bestT) * length;
    int other = bone;
    float share = 0;
    if (fromStart < zone && before != bone) {
        other = before;
        share = 0.5f * float(1 - SmoothStep(0, zone, fromStart));
    } else if (fromEnd < zone && after != bone) {
        other = after;
        share = 0.5f * float(1 - SmoothStep(0, zone, fromEnd));
    }
    out.weight = 1 - share;
    out.bones[0] = uint8_t(bone);
    out.bones[1] = uint8_t(other);
}

// A cross-section of n points from round (0) toward square (1), counter-clockwise, starting on +x.
std::vector<D3DXVECTOR2> Section(int n, float squareness)
{
    std::vector<D3DXVECTOR2> points;
    const float p = 1 - 0.5f * squareness;
    for (int k = 0; k < n; ++k) {
        const float a = 2 * kPi * float(k) / float(n), c = std::cos(a), s = std::sin(a);
        points.emplace_back(std::copysign(std::pow(std::fabs(c), p), c), std::copysign(std::pow(std::fabs(s), p), s));
    }
    return points;
}

// The tube along its path, its texture over the region: u round it from its back (the side away from
// the path's bend toward the belly), v along it. Each vertex's anchor is its ring's point on the path.
void AddTube(MeshBuilder& mesh, const TubeDesign& tube, const TextureRegion& region, std::vector<D3DXVECTOR3>& anchors)
{
    // The sizes run along the path as its points do, by chord length.
    std::vector<std::pair<float, float>> across, deep;
    float total = 0;
    std::vector<float> at{0};
    for (size_t i = 1; i < tube.path.size(); ++i) {
        const D3DXVECTOR3 step = tube.path[i] - tube.path[i - 1];
        at.push_back(at.back() + D3DXVec3Length(&step));
    }
    total = at.back();
    for (size_t i = 0; i < tube.path.size(); ++i) {
        across.emplace_back(at[i] / total, tube.halfSize[i].x);
        deep.emplace_back(at[i] / total, tube.halfSize[i].y);
    }
    const auto path = SmoothPath(tube.path);
    const auto width = Profile(across), depth = Profile(deep);
    LoftShape loft;
    for (int i = 0; i <= tube.stations; ++i) {
        const float t = float(i) / float(tube.stations);
        loft.path.push_back(path(t));
        loft.scale.push_back(1);
        loft.stretch.emplace_back(depth(t), width(t));
    }
    loft.profile = Section(tube.around, tube.squareness);
    loft.up = D3DXVECTOR3(1, 0, 0);
    loft.capStart = true;
    loft.capEnd = true;
    const uint32_t first = mesh.VertexCount();
    AddLoft(mesh, loft);
    float length = 0;
    for (size_t i = 1; i < loft.path.size(); ++i) {
        const D3DXVECTOR3 step = loft.path[i] - loft.path[i - 1];
        length += D3DXVec3Length(&step);
    }
    const uint32_t ring = uint32_t(tube.around + 1), rings = uint32_t(tube.stations + 1);
    for (uint32_t i = first; i < mesh.VertexCount(); ++i) {
        BuiltVertex& v = mesh.Vertex(i);
        const uint32_t r = (i - first) / ring;
        if (r < rings) {
            v.u = region.u0 + (region.u1 - region.u0) * v.u;
            v.v = region.v0 + (region.v1 - region.v0) * std::min(v.v / length, 1.f);
            anchors.push_back(loft.path[r]);
        } else {
            // The caps: the first after the rings closes the start, the rest the end.
            const bool start = i - first - rings * ring <= uint32_t(tube.around);
            v.u = region.u0 + 0.5f * (region.u1 - region.u0);
            v.v = start ? region.v0 : region.v1;
            anchors.push_back(start ? loft.path.front() : loft.path.back());
        }
    }
}

void AddFrames(ModelNode& root, const TidewrenSkeleton& skeleton)
{
    // B01..B04 in a chain from the root, T01..T04 likewise.
    for (int chain : {0, 4}) {
        ModelNode* parent = &root;
        D3DXVECTOR3 from(0, 0, 0);
        for (int f = chain; f < chain + 4; ++f) {
            ModelNode node;
            node.name = kTidewrenFrameNames[f];
            const D3DXVECTOR3 offset = skeleton.joints[f] - from;
            D3DXMatrixTranslation(&node.matrix, offset.x, offset.y, offset.z);
            parent->children.push_back(std::move(node));
            parent = &parent->children.back();
            from = skeleton.joints[f];
        }
    }
}

std::unique_ptr<SkinData> MakeSkin(const ModelNode& root, const TidewrenSkeleton& skeleton)
{
    const auto* vertices = reinterpret_cast<const CreatureVertex*>(root.vertices.data());
    const DWORD count = DWORD(root.vertices.size() / sizeof(CreatureVertex));
    ID3DXSkinInfo* info = nullptr;
    if (FAILED(D3DXCreateSkinInfoFVF(count, kTidewrenFvf, kTidewrenBones, &info)))
        return nullptr;
    std::vector<D3DXMATRIX> binds(kTidewrenBones);
    for (int b = 0; b < kTidewrenBones; ++b) {
        const D3DXVECTOR3 joint = b == 0 ? D3DXVECTOR3(0, 0, 0) : skeleton.joints[b - 1];
        D3DXMATRIX offset;
        D3DXMatrixTranslation(&binds[size_t(b)], joint.x, joint.y, joint.z);
        D3DXMatrixTranslation(&offset, -joint.x, -joint.y, -joint.z);
        info->SetBoneName(DWORD(b), b == 0 ? "Scene_Root" : kTidewrenFrameNames[b - 1]);
        info->SetBoneOffsetMatrix(DWORD(b), &offset);
        // The influences agree with the weights in the vertices.
        std::vector<DWORD> influenced;
        std::vector<float> weights;
        for (DWORD v = 0; v < count; ++v) {
            const float w = (vertices[v].bones[0] == b ? vertices[v].weight : 0) +
                            (vertices[v].bones[1] == b ? 1 - vertices[v].weight : 0);
            if (w > 0) {
                influenced.push_back(v);
                weights.push_back(w);
            }
        }
        info->SetBoneInfluence(DWORD(b), DWORD(influenced.size()), influenced.data(), weights.data());
    }
    auto skin = std::make_unique<SkinData>();
    const bool held = skin->SetSkinInfo(info);
    info->Release();
    if (!held)
        return nullptr;
    skin->vertexCount = count;
    skin->maxInfluences = 2;
    for (int b = 0; b < kTidewrenBones; ++b)
        skin->bindMatrices[uint32_t(b)] = binds[size_t(b)];
    skin->ComputeBindBox();

    // One combination per subset, each with every bone in bone order, so that a vertex's slots are
    // its bones.
    const uint32_t combinations = uint32_t(root.subsets.size());
    ID3DXBuffer* table = nullptr;
    if (FAILED(D3DXCreateBuffer(DWORD(combinations * (sizeof(D3DXBONECOMBINATION) + kTidewrenBones * 4)), &table)))
        return nullptr;
    auto* records = static_cast<D3DXBONECOMBINATION*>(table->GetBufferPointer());
    auto* ids = reinterpret_cast<DWORD*>(records + combinations);
    for (uint32_t c = 0; c < combinations; ++c) {
        const MeshSubset& s = root.subsets[c];
        records[c] = {c, s.firstIndex / 3, s.triangleCount, s.minVertex, s.vertexCount, nullptr};
        for (int b = 0; b < kTidewrenBones; ++b)
            ids[c * kTidewrenBones + uint32_t(b)] = DWORD(b);
    }
    const bool set = skin->SetCombinations(table, combinations);
    table->Release();
    return set ? std::move(skin) : nullptr;
}

}  // namespace

std::unique_ptr<SpeciesModel> BuildTidewren(const TidewrenDesign& design)
{
    auto model = std::make_unique<SpeciesModel>();
    model->id = design.id;
    model->kind = design.kind;
    model->name = design.name;
    model->attributes = design.attributes;
    model->pool = TidewrenPoolSets(design);
    const float eyeV1 = kSnoutRegion.v1 + 0.02f + (1 - kSnoutRegion.u0) * float(design.bodyWidth) / float(design.bodyHeight);
    const TextureRegion eyeRegion{kSnoutRegion.u0, kSnoutRegion.v1 + 0.02f, 1, std::min(eyeV1, 1.f)};

    MeshBuilder mesh;
    std::vector<D3DXVECTOR3> anchors;
    mesh.BeginSubset(kBodyMaterial);
    AddTube(mesh, design.body, kBodyRegion, anchors);
    const uint32_t snoutFirst = mesh.VertexCount();
    AddTube(mesh, design.snout, kSnoutRegion, anchors);
    // The mouth: the snout's last ring and its cap.
    std::vector<uint32_t> mouth;
    const uint32_t ring = uint32_t(design.snout.around + 1);
    for (uint32_t i = snoutFirst + uint32_t(design.snout.stations) * ring; i < mesh.VertexCount(); ++i) {
        const bool startCap = i >= snoutFirst + uint32_t(design.snout.stations + 1) * ring &&
                              i < snoutFirst + uint32_t(design.snout.stations + 1) * ring + ring;
        if (!startCap)
            mouth.push_back(i);
    }
    for (const TubeDesign& knob : design.knobs)
        AddTube(mesh, knob, kSnoutRegion, anchors);
    std::vector<uint32_t> eyes;
    for (float side : {1.f, -1.f}) {
        const D3DXVECTOR3 centre(design.eyeCentre.x * side, design.eyeCentre.y, design.eyeCentre.z);
        const uint32_t first = AddEyeball(mesh, centre, design.eyeRadius, side, eyeRegion);
        for (uint32_t i = first; i < mesh.VertexCount(); ++i) {
            eyes.push_back(i);
            anchors.push_back(centre);
        }
    }
    mesh.BeginSubset(kFinsMaterial);
    std::vector<FinVertices> fins;
    for (const FinDesign& fin : design.fins) {
        fins.push_back(AddFin(mesh, fin));
        anchors.insert(anchors.end(), fins.back().roots.begin(), fins.back().roots.end());
    }

    ModelNode& root = model->root;
    root.name = "TW" + std::to_string(design.id);
    const BoneChain chain = ChainOf(design.skeleton);
    if (!FillCreatureNode(root, mesh, BodyTextureName(design.id), FinsTextureName(design.id),
                          [&](uint32_t v, CreatureVertex& out) { BonesAt(chain, anchors[v], out); }))
        return nullptr;
    AddFrames(root, design.skeleton);
    model->skin = MakeSkin(root, design.skeleton);
    if (!model->skin)
        return nullptr;
    root.skin = model->skin.get();

    MovingSets moving(*model, mesh);
    // The mouth flares open round the snout's axis and reaches a little forward.
    const D3DXVECTOR3 tip = design.snout.path.back(), axisPoint = design.snout.path[design.snout.path.size() - 2];
    D3DXVECTOR3 axis = tip - axisPoint;
    D3DXVec3Normalize(&axis, &axis);
    MorphParams open;
    open.flags = MorphParams::kEase;
    open.sequenceTime = 0.4f;
    moving.Mouth(mouth,
                [tip, axis](const D3DXVECTOR3& p) {
                    const D3DXVECTOR3 d = p - tip;
                    const D3DXVECTOR3 along = axis * D3DXVec3Dot(&d, &axis);
                    return tip + along + (d - along) * 1.45f + axis * 0.008f;
                },
                open);
    moving.Eyes(eyes, design.gaze);
    for (size_t f = 0; f < design.fins.size(); ++f) {
        if (design.fins[f].beat)
            moving.PectoralBeat(design.fins[f], fins[f], D3DXVECTOR3(0, 0, 0));
        if (design.fins[f].wave) {
            std::vector<uint32_t> all = fins[f].right;
            all.insert(all.end(), fins[f].left.begin(), fins[f].left.end());
            moving.Ripple(design.fins[f].waveName, all, *design.fins[f].wave);
        }
    }
    AddCreatureTextures(*model, design.bodyWidth, design.bodyHeight,
                        {{kBodyRegion, [&](double u, double v) { return design.paintBody(u, v); }},
                         {kSnoutRegion, [&](double u, double v) { return design.paintSnout(u, v); }},
                         {eyeRegion, [&](double u, double v) { return design.paintEye(u, v); }}},
                        design.finSlotWidth, design.finHeight, design.paintFin);
    return model;
}
