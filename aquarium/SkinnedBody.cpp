#include "aquarium/SkinnedBody.h"

#include "core/MatrixHelpers.h"
#include "models/ANController.h"
#include "models/PointSetList.h"
#include "models/SkinData.h"
#include "models/VertexDeclBuilder.h"
#include "models/VertexElements.h"
#include "render/DXDeviceList.h"
#include "render/SharedEffect.h"

const D3DVERTEXELEMENT9 SkinnedBody::kDeclarationTemplate[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
    {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
    {0, 28, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 40, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 48, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 60, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
    D3DDECL_END(),
};

namespace {

// The layout a skinned body draws: the model's position and blend weights with the bone slots in
// the last beta, a normal, the texture set, and the tangent frame as two 3-float sets.
DWORD SkinnedFvf(DWORD modelFvf)
{
    return (modelFvf & D3DFVF_POSITION_MASK) | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX3 |
           D3DFVF_TEXCOORDSIZE2(0) | D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2);
}

// Every node back to its frame's local matrix, so that each frame is posed from rest and combining in
// place never compounds.
void ResetPose(ANFrameNode* node)
{
    for (; node; node = node->nextSibling.get()) {
        if (node->source)
            node->matrix = node->source->localMatrix;
        ResetPose(node->firstChild.get());
    }
}

// node := node x parent; siblings share the parent, children take the node's result.
void CombineTree(ANFrameNode* node, const D3DXMATRIX& parent)
{
    for (; node; node = node->nextSibling.get()) {
        node->matrix *= parent;
        CombineTree(node->firstChild.get(), node->matrix);
    }
}

}  // namespace

SkinnedBody::SkinnedBody(int32_t species, MeshFrame* newModel, FishAttributes* attributeRecord)
    : Creature(species, attributeRecord)
{
    type = kObjectType;
    D3DXMatrixIdentity(&scaleMatrix);
    if (newModel)
        SetModel(newModel);
}

SkinnedBody::~SkinnedBody()
{
    controller.reset();
    boneMatrices.reset();
    frames.Release();
}

void SkinnedBody::SetModel(MeshFrame* newModel)
{
    if (!newModel)
        return;
    // The declaration is fitted to the layout actually drawn: with the bone slots added to a model
    // whose layout had none, the model's own FVF would leave the declaration short of the vertex.
    const DWORD drawn = SkinnedFvf(newModel->fvf);
    D3DVERTEXELEMENT9 elements[kMaxDeclElements];
    CopyVertexElements(elements, kDeclarationTemplate);
    VertexDeclBuilder::FromFVF(elements, drawn);
    SceneObject::SetModel(newModel, drawn, elements);
    if (newModel->pointSets)
        newModel->pointSets->BindVertexStride(stride);
    FinishSetup();
    SetController(newModel->controller.get());
}

void SkinnedBody::FinishSetup()
{
    // The controller writes into the tree that is about to be replaced.
    controller.reset();
    attachNode = nullptr;
    boneMatrices.reset();
    frames.CopyTree(model);
    skin = model ? model->skin.get() : nullptr;
    boneBox = model ? model->box : AxisBox{};
    if (skin && skin->BoneCount() > 0) {
        // Every bone starts unbound, so that one the tree lacks stays out of the palette instead of
        // pointing into the shared model.
        boneMatrices.reset(new D3DXMATRIX*[skin->BoneCount()]());
        skin->BindFrames(&frames, boneMatrices.get());
        ResetPose(&frames);
        CombineTree(&frames, scaleMatrix);
        skin->ComputeBounds(&boneBox, model->box, boneMatrices.get(), nullptr, 0);
    }
    Creature::FinishSetup();
}

void SkinnedBody::SetController(const ANController* source)
{
    controller.reset();
    if (source) {
        auto clone = std::make_unique<ANController>();
        if (clone->CloneFrom(*source)) {
            clone->BindSkin(skin);
            controller = std::move(clone);
        }
    }
    frames.RegisterOutputs(controller.get());
}

void SkinnedBody::CopyFrom(const SkinnedBody* other, bool shareBuffers)
{
    if (!other)
        return;
    Creature::CopyFrom(other, shareBuffers);
    FinishSetup();
    const ANController* source = other->model ? other->model->controller.get() : nullptr;
    SetController(source ? source : other->controller.get());
}

Creature* SkinnedBody::Clone() const
{
    auto* body = new SkinnedBody(speciesId, nullptr, attributes);
    body->CopyFrom(this, false);
    return body;
}

void SkinnedBody::SetScale(float s)
{
    Creature::SetScale(s);
    D3DXMatrixScaling(&scaleMatrix, motion.scale, motion.scale, motion.scale);
}

void SkinnedBody::AttachToFrame(const char* frameName, const char* pointGroup)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ResetPose(&frames);
    CombineTree(&frames, identity);
    attachNode = frames.FindByName(frameName);
    if (!attachNode)
        return;
    headFrame = attachNode->matrix;
    attachFrame = &headFrame;
    SetAttachPoint(pointGroup);
}

void SkinnedBody::Update(float dt)
{
    ResetPose(&frames);
    if (controller)
        controller->Advance(dt);
    if (skin && boneMatrices)
        skin->ApplyOffsets(boneMatrices.get());
    CombineTree(&frames, scaleMatrix);
    if (skin && boneMatrices)
        skin->ComputeBounds(&boneBox, model->box, boneMatrices.get(), nullptr, 0);
    UpdatePartControllers(dt);
}

void SkinnedBody::UpdateDerived()
{
    SceneObject::UpdateDerived();
    worldCorners.FromAxisBoxTransformed(world, boneBox);
    collisionBox.half = (boneBox.max - boneBox.min) * 0.5f;
    D3DXVECTOR3 centre;
    boneBox.Centre(centre);
    Vec3TransformCoordTo(centre, bodyCentre, world);
    collisionMatrix = world;
    collisionMatrix._41 = bodyCentre.x;
    collisionMatrix._42 = bodyCentre.y;
    collisionMatrix._43 = bodyCentre.z;
    if (attachNode) {
        headFrame = attachNode->matrix * world;
        PlaceMouth(headFrame);
    }
}

void SkinnedBody::DrawSkinned(bool passesOnly)
{
    if (!model || !vertexBuffers.VertexBuffer(g_CurrentDeviceIndex))
        return;
    BindStreams();
    SetEffectMatrices();
    g_SharedEffect.SetSkinBones(skin ? int(skin->maxInfluences) - 1 : -1);
    for (UINT subset = 0; subset < model->SubsetCount(); ++subset) {
        D3DXMATRIX palette[SkinData::kMaxPalette];
        const uint32_t filled = skin ? skin->FillPalette(subset, boneMatrices.get(), palette) : 0;
        // A subset without a combination has no bones to be drawn with.
        if (filled == 0)
            continue;
        g_SharedEffect.SetSkinPalette(palette, filled);
        if (passesOnly)
            DrawSubsetPasses(subset);
        else
            DrawSubsetTextured(subset);
    }
}

void SkinnedBody::Draw() { DrawSkinned(false); }

void SkinnedBody::DrawSubsets() { DrawSkinned(true); }
