/*
 * Places a model in the world and draws it subset by subset through an effect. SetModel chooses
 * the vertex layout and splits the draw order in two, opaque positions first and alpha positions
 * after them; drawing a whole object and sorting its subsets walk that split through SubsetAt.
 * UpdateDerived keeps the light vector in step with the world matrix. Streams and matrices are set
 * before a subset is drawn, and the selected technique decides whether its texture goes to the
 * device or into the effect.
 */
#include "aquarium/SceneObject.h"

#include "aquarium/ModelInfo.h"
#include "models/PointSetList.h"
#include "models/VertexElements.h"
#include "render/Camera.h"
#include "render/DXDeviceList.h"
#include "render/DeviceCaps.h"
#include "render/DeviceTexture.h"
#include "render/ModelEffect.h"
#include "render/SharedEffect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The elements lie without gaps, 56 bytes a vertex. Tangent and binormal come last, so removing
// them leaves a 32-byte layout with the other offsets unchanged.
const D3DVERTEXELEMENT9 SceneObject::kTangentDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 44, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
    D3DDECL_END(),
};

namespace {

// The FVF with only its first texture set, of the size that set had.
DWORD WithOneTextureSet(DWORD fvf)
{
    // From bit 16 up an FVF holds two size bits per texture set, so this mask is set 0. For
    // example 0x212 (position, normal, two sets) becomes 0x112.
    constexpr DWORD kFirstSetSize = 3u << 16;
    return (fvf & ~(D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u)) | D3DFVF_TEX1 | (fvf & kFirstSetSize);
}

// The four characters of a model tag, compared as the bytes lie in the file.
bool TagIs(uint32_t tag, const char (&text)[5]) { return std::memcmp(&tag, text, 4) == 0; }

// The texture's companion (its normal map) on the current device, or null.
IDirect3DTexture9* NormalMap(const DeviceTexture* texture)
{
    if (!texture || g_CurrentDeviceIndex >= texture->pairs.count)
        return nullptr;
    return texture->pairs[uint32_t(g_CurrentDeviceIndex)].companion;
}

}  // namespace

SceneObject::SceneObject(MeshFrame* newModel, const D3DXMATRIX* newWorld, bool withTangents)
{
    SetModel(newModel, kFvf, withTangents ? kTangentDeclaration : nullptr);
    SetWorld(newWorld);
}

SceneObject::~SceneObject() { declarations.ReleaseAll(); }

void SceneObject::UpdateDerived()
{
    MeshInstance::UpdateDerived();
    D3DXMATRIX inverse;
    // Only the answer is kept, not the inverse. A world matrix that flattens an axis to zero has
    // none, and UpdateLightInModel then gives a zero vector instead of using inverseWorld.
    invertible_ = D3DXMatrixInverse(&inverse, nullptr, &world) != nullptr;
    UpdateLightInModel();
}

void SceneObject::UpdateLightInModel()
{
    if (!invertible_) {
        lightInModel = D3DXVECTOR3(0.f, 0.f, 0.f);
        return;
    }
    g_SharedEffect.LightToModelSpace(inverseWorld, lightInModel);
}

void SceneObject::SetModel(MeshFrame* newModel, DWORD targetFvf, const D3DVERTEXELEMENT9* declaration)
{
    if (!newModel)
        return;
    declarations.ReleaseAll();
    // Tangents only where a pixel-shader path can use the model's normal maps; a conversion that fails
    // leaves the plain layout.
    bool tangents = false;
    if (declaration) {
        D3DVERTEXELEMENT9 elements[kMaxDeclElements];
        // Works on a copy, because elements may be removed below and the table passed in is
        // shared.
        CopyVertexElements(elements, declaration);
        // The conversion stands last in the chain, so it is tried only when device, declaration
        // and model all call for it.
        tangents = g_DeviceCaps.shaderLevel >= 2 && FindDeclElement(elements, D3DDECLUSAGE_TANGENT) &&
                   newModel->CountNormalMappedMaterials() > 0 && newModel->ConvertWithTangents(targetFvf, elements);
        if (!tangents) {
            RemoveDeclElements(elements, D3DDECLUSAGE_TANGENT);
            RemoveDeclElements(elements, D3DDECLUSAGE_BINORMAL);
        }
        declarations.CreateVertexDeclarations(elements);
    }
    // The full FVF goes with converted vertices; otherwise it is cut to one texture set.
    MeshInstance::SetMesh(tangents ? targetFvf : WithOneTextureSet(targetFvf), newModel);
    // Without indices there is nothing to draw: the object keeps the model and no vertices.
    if (!newModel->indexBuffers.IndexBuffer(0))
        vertexBuffers.ReleaseAll();
    const uint32_t subsets = newModel->SubsetCount();
    // Without this limit, subsets - alpha could wrap below zero. With 8 subsets and 2 alpha ones
    // the opaque count is 6: positions 0 to 5 are opaque, 6 and 7 translucent. Both counts are
    // stored in bytes, hence the limit of 255.
    const uint32_t alpha = std::min(newModel->alphaSubsetCount, subsets);
    alphaSubsetCount = uint8_t(std::min<uint32_t>(alpha, 255));
    opaqueSubsetCount = uint8_t(std::min<uint32_t>(subsets - alpha, 255));
}

void SceneObject::CopyFrom(const SceneObject* source, bool shareBuffers)
{
    if (!source)
        return;
    MeshInstance::CopyFrom(source, shareBuffers);
    // Takes its own references, since the destructor of each object releases the declarations it
    // holds.
    declarations.CopyAddRef(source->declarations);
    invertible_ = source->invertible_;
    lightInModel = source->lightInModel;
    alphaSubsetCount = source->alphaSubsetCount;
    opaqueSubsetCount = source->opaqueSubsetCount;
    SetEffect(source->effect);
}

UINT SceneObject::SubsetAt(UINT position) const
{
    // A position beyond the stored order stands for itself, so a model without an order is drawn
    // in subset order. The caller must have checked that there is a model.
    return position < model->drawOrder.size() ? model->drawOrder[position] : position;
}

bool SceneObject::SubsetInView(UINT subset) const
{
    if (!g_Camera)
        return true;
    // A subset without a box of its own is tested with the box of the whole model, which can keep
    // it in view longer.
    const AxisBox& box = subset < model->subsetBoxes.size() ? model->subsetBoxes[subset] : model->box;
    return !g_Camera->frustum.IsAabbCulled(g_Camera->view, world, box);
}

void SceneObject::AddDepthEntry(DynArray<DepthEntry>& list, const Camera* camera)
{
    float depth = world._43;
    if (camera) {
        D3DXVECTOR3 centre;
        worldCorners.Centre(centre);
        // View-space z of the centre. The view's translation _43 is left out: it would add the
        // same amount to every depth and not change the order.
        depth = centre.x * camera->view._13 + centre.y * camera->view._23 + centre.z * camera->view._33;
    }
    list.Add(DepthEntry{depth, 0, this});
}

void SceneObject::AddSubsetDepthEntries(DynArray<DepthEntry>& list, const Camera* camera)
{
    if (!model)
        return;
    const UINT end = std::min<UINT>(UINT(opaqueSubsetCount) + alphaSubsetCount, model->SubsetCount());
    // The entry stores the subset, not the position, because DrawSubsetIfVisible expects a subset.
    // With 3 opaque and 2 alpha subsets and a draw order of 2, 0, 1, 4, 3, the entries are for
    // subsets 4 and 3.
    for (UINT position = opaqueSubsetCount; position < end; ++position) {
        const UINT subset = SubsetAt(position);
        BoxCorners corners;
        corners.FromAxisBoxTransformed(world, subset < model->subsetBoxes.size() ? model->subsetBoxes[subset] : model->box);
        // Without a camera the largest world z of the corners counts; with one, the view depth of
        // the centre replaces it.
        float depth = corners.MaxZ();
        if (camera) {
            D3DXVECTOR3 centre;
            corners.Centre(centre);
            depth = centre.x * camera->view._13 + centre.y * camera->view._23 + centre.z * camera->view._33;
        }
        list.Add(DepthEntry{depth, subset, this});
    }
}

void SceneObject::SetEffectMatrices()
{
    g_SharedEffect.SetModelMatrix(world);
    g_SharedEffect.SetModelInverse(inverseWorld);
    g_SharedEffect.SetLightInModel(lightInModel);
    D3DXVECTOR3 eyeInModel;
    // The eye is a point, so the inverse's translation applies to it as well.
    D3DXVec3TransformCoord(&eyeInModel, &g_SharedEffect.eyePosition, &inverseWorld);
    g_SharedEffect.SetVectorParam(kSharedViewPosInModel, eyeInModel);
}

void SceneObject::BindStreams()
{
    IDirect3DVertexBuffer9* buffer = vertexBuffers.VertexBuffer(g_CurrentDeviceIndex);
    if (!model || !buffer)
        return;
    // A declaration takes precedence over the FVF; it exists only if SetModel was given one, since
    // SetModel releases the old ones first.
    if (IDirect3DVertexDeclaration9* declaration = declarations.Declaration(g_CurrentDeviceIndex))
        model->BindStreamsDecl(buffer, declaration, stride);
    else
        model->BindStreamsFVF(buffer, fvf, stride);
}

void SceneObject::DrawSubsetPasses(UINT subset)
{
    ID3DXEffect* fx = effect ? effect->CurrentEffect() : nullptr;
    // No D3DCULL value is 0, so a cull mode of 0 serves as a mark for a subset that is not drawn
    // at all.
    if (!fx || !model || subset >= model->SubsetCount() || model->SubsetMaterial(subset).cullMode == 0)
        return;
    UINT passes = 0;
    // With this flag the effect does not save and restore device state, so what the passes set
    // stays set after End.
    if (FAILED(fx->Begin(&passes, D3DXFX_DONOTSAVESTATE)))
        return;
    for (UINT pass = 0; pass < passes; ++pass) {
        if (SUCCEEDED(fx->BeginPass(pass))) {
            model->DrawSubsetRange(subset);
            fx->EndPass();
        }
    }
    fx->End();
}

void SceneObject::DrawSubsetTextured(UINT subset)
{
    ID3DXEffect* fx = effect ? effect->CurrentEffect() : nullptr;
    if (!fx || !model || !g_CurrentDevice || subset >= model->SubsetCount())
        return;
    const MeshMaterial& material = model->SubsetMaterial(subset);
    if (material.cullMode == 0)
        return;
    const uint32_t materialIndex = model->subsets[subset].materialIndex;
    const DeviceTexture* entry = materialIndex < model->textures.size() ? model->textures[materialIndex] : nullptr;
    IDirect3DTexture9* texture = DeviceTexture::GetTexture(entry);
    // Techniques below this one take the texture from stage 0 of the device, the others from an
    // effect parameter. Both are set before BeginPass, as a parameter changed inside a pass would
    // need CommitChanges.
    if (effect->selectedTechnique < kModelTechniquePS11) {
        g_CurrentDevice->SetTexture(0, texture);
    } else {
        fx->SetTexture(effect->Handle(kModelDiffuseTexture), texture);
        // Every object sets its own normal map, or none, so that one object's never shows on the next.
        if (g_DeviceCaps.shaderLevel > 1)
            fx->SetTexture(effect->Handle(kModelBumpmapTexture), NormalMap(entry));
    }
    UINT passes = 0;
    if (FAILED(fx->Begin(&passes, D3DXFX_DONOTSAVESTATE)))
        return;
    for (UINT pass = 0; pass < passes; ++pass) {
        if (SUCCEEDED(fx->BeginPass(pass))) {
            // Set after BeginPass, which applies the states of the pass and could overwrite the
            // material's cull mode.
            g_CurrentDevice->SetRenderState(D3DRS_CULLMODE, material.cullMode);
            model->DrawSubsetRange(subset);
            fx->EndPass();
        }
    }
    fx->End();
}

int SceneObject::DrawSubsetIfVisible(UINT subset)
{
    // 1 means culled or without a model; 0 means drawing was attempted, even if DrawSubsetTextured
    // then found no effect.
    if (!model || !SubsetInView(subset))
        return 1;
    // Neighbours in a depth-sorted list can belong to different objects, so streams and matrices
    // are set for every subset here, not once per object.
    BindStreams();
    SetEffectMatrices();
    DrawSubsetTextured(subset);
    return 0;
}

void SceneObject::DrawSubsets(bool alphaPass)
{
    // This also covers a model without indices, whose vertex buffers SetModel released.
    if (!model || !vertexBuffers.VertexBuffer(g_CurrentDeviceIndex))
        return;
    BindStreams();
    SetEffectMatrices();
    // With 6 opaque and 2 alpha subsets the passes cover positions 0 to 5 and 6 to 7. Blending is
    // not touched here; the caller sets it.
    const UINT first = alphaPass ? opaqueSubsetCount : 0;
    const UINT last = std::min<UINT>(alphaPass ? UINT(opaqueSubsetCount) + alphaSubsetCount : opaqueSubsetCount,
                                     model->SubsetCount());
    for (UINT position = first; position < last; ++position) {
        const UINT subset = SubsetAt(position);
        if (SubsetInView(subset))
            DrawSubsetTextured(subset);
    }
}

void SceneObject::Draw()
{
    // Opaque subsets come first, so that the translucent ones blend over them. The latter follow
    // the model's draw order, not their depth.
    if (opaqueSubsetCount)
        DrawSubsets(false);
    if (alphaSubsetCount)
        DrawSubsets(true);
}

void SceneObject::DrawSubsets()
{
    if (!model || !vertexBuffers.VertexBuffer(g_CurrentDeviceIndex))
        return;
    BindStreams();
    // Light and eye are not set on this path, only the model matrix.
    g_SharedEffect.SetModelMatrix(world);
    const UINT end = std::min<UINT>(UINT(opaqueSubsetCount) + alphaSubsetCount, model->SubsetCount());
    for (UINT position = 0; position < end; ++position) {
        const UINT subset = SubsetAt(position);
        if (SubsetInView(subset))
            DrawSubsetPasses(subset);
    }
}

void SceneObject::DrawWireframe()
{
    if (!effect)
        return;
    effect->SelectTechnique(kModelTechniqueLine, false);
    DrawSubsets();
    // Goes back to the technique in selectedTechnique, which relies on the first call, made with
    // false, leaving that field as it was.
    effect->SelectTechnique(effect->selectedTechnique, false);
}

void SceneObject::DrawWirePass() { DrawWireframe(); }

bool SceneObject::Save(DataStream& out) const
{
    // The order must match Load: the name, then a block of one byte.
    return ModelInfo::WriteName(out, name) && ModelInfo::WriteBlock(out, &drawLast, 1);
}

bool SceneObject::Load(DataStream& in, uint8_t)
{
    std::string stored;
    uint32_t length = 0;
    // Starts from the present value, and an empty block or an empty stored name leaves the
    // object's own in place.
    uint8_t flag = drawLast;
    if (!ModelInfo::ReadName(in, stored) || !ModelInfo::ReadBlock(in, &flag, 1, length))
        return false;
    if (!stored.empty()) {
        // The name is allocated by strdup, so it is freed with free, not delete.
        std::free(name);
        name = strdup(stored.c_str());
    }
    if (length > 0)
        drawLast = flag;
    return true;
}

void ClassifySceneObject(const MeshFrame* root, uint8_t& type)
{
    // Only a plain object is classified; a type already given stays.
    if (type != SceneObjectType::Plain || !root)
        return;
    uint32_t bones = 0;
    root->CountBones(&bones);
    // The first match wins, so the order is a ranking: a model with both bones and sway becomes
    // Skinned. One that matches nothing stays Plain.
    if (bones > 0 || root->controller)
        type = SceneObjectType::Skinned;
    else if (TagIs(root->partControllerTag, "ACTI"))
        type = SceneObjectType::Acting;
    else if (TagIs(root->partControllerTag, "DEFO") || (root->pointSets && root->pointSets->sets.count > 0))
        type = SceneObjectType::AnimatedDecor;
    else if (root->sway)
        type = root->sway->values[3] == 1.f ? SceneObjectType::SwayingPlant : SceneObjectType::SwayingOther;
    else if (root->firstChild)
        type = SceneObjectType::Framed;
}
