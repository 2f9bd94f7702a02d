/*
 * Handles a tree of frames as one model: copying, releasing, binding skin and animation, building
 * draw data, picking and finding textures. Each frame owns its next sibling and first child, so
 * work started on a frame also covers its later siblings. The timing record belongs to the root
 * and the other frames hold plain pointers to it, which makes rootFlag decide who deletes it.
 * After reading, FinalizeModel has to run on the root before the model is used. Copying binds
 * again, because key tracks, skins and controllers refer to frames of their own tree.
 */
#include "models/MeshFrame.h"

#include "core/MatrixHelpers.h"
#include "core/PackFile.h"
#include "core/PathString.h"
#include "models/ANController.h"
#include "models/ANKeyTrack.h"
#include "models/ANTiming.h"
#include "models/MeshCache.h"
#include "models/PointSetList.h"
#include "models/SkinData.h"
#include "render/DeviceTexture.h"
#include "render/TextureCache.h"

#include <strings.h>

#include <cstring>

MeshFrame::MeshFrame()
{
    // A D3DXMATRIX starts uninitialised, so both get a value before a transform or pick can use
    // them.
    D3DXMatrixIdentity(&localMatrix);
    D3DXMatrixIdentity(&loadedMatrix);
}

// Delegating first gives a valid empty frame, which CopyFromFrame can release before filling it.
MeshFrame::MeshFrame(const MeshFrame& other) : MeshFrame() { CopyFromFrame(other); }

MeshFrame::~MeshFrame() { ReleaseFrame(false); }

void MeshFrame::ReleaseFrame(bool reset)
{
    nextSibling.reset();
    firstChild.reset();
    keyTrack.reset();
    skin.reset();
    controller.reset();
    pointSets.reset();
    // Inner frames just forget the pointer; if they deleted it too, the one shared record would be
    // freed several times.
    if (rootFlag)
        delete timing;
    timing = nullptr;
    Mesh::Release(reset);
    if (reset) {
        D3DXMatrixIdentity(&localMatrix);
        D3DXMatrixIdentity(&loadedMatrix);
    }
}

bool MeshFrame::SetFVFTree(DWORD newFvf, DWORD usage, D3DPOOL pool)
{
    bool changed = false;
    ForEachFrame([&](MeshFrame& frame) {
        // Mesh::SetFVF is named outright because the virtual SetFVF leads back to SetFVFTree and
        // would walk the subtrees again from each frame.
        const bool converted = frame.Mesh::SetFVF(newFvf, usage, pool);
        // The answer speaks for this frame alone; whether a sibling or child was converted does
        // not show in it.
        changed = changed || (&frame == this && converted);
    });
    return changed;
}

void MeshFrame::CopyFromFrame(const MeshFrame& other)
{
    // Copying a frame onto itself would otherwise release the source before it is read.
    if (&other == this)
        return;
    // Comes before rootFlag is overwritten, since the old flag decides whether this frame deletes
    // its timing record.
    ReleaseFrame(true);
    Mesh::CopyFrom(other);
    rootFlag = other.rootFlag;
    localMatrix = other.localMatrix;
    loadedMatrix = other.loadedMatrix;
    // SetKeyTrack points the copied track at this frame's matrix.
    if (other.keyTrack)
        SetKeyTrack(std::make_unique<ANKeyTrack>(*other.keyTrack));
    if (rootFlag && other.timing)
        timing = new ANTiming(*other.timing);
    SetPointSets(other.pointSets.get());
    // The trees come before the skin and the controller, which bind to this tree's frames.
    if (other.nextSibling)
        nextSibling = std::make_unique<MeshFrame>(*other.nextSibling);
    if (other.firstChild)
        firstChild = std::make_unique<MeshFrame>(*other.firstChild);
    SetSkin(other.skin.get());
    SetController(other.controller.get());
    if (controller)
        RegisterOutputs(controller.get());
    // Passing the record already held deletes nothing; the call shares it with the frames just
    // copied.
    if (rootFlag && timing)
        SetTiming(timing);
}

void MeshFrame::SetSkin(const SkinData* source)
{
    skin.reset();
    if (!source)
        return;
    auto copy = std::make_unique<SkinData>();
    // When the copy fails the frame is left with no skin, as the old one is already gone.
    if (copy->CopyFrom(*source)) {
        copy->BindToFrames(this, nullptr);
        skin = std::move(copy);
    }
}

// Outputs are not registered here; CopyFromFrame does that afterwards, once the subtrees exist.
void MeshFrame::SetController(const ANController* source)
{
    controller.reset();
    if (!source)
        return;
    auto clone = std::make_unique<ANController>();
    if (clone->CloneFrom(*source))
        controller = std::move(clone);
}

void MeshFrame::SetPointSets(const PointSetList* source)
{
    pointSets.reset();
    if (!source)
        return;
    pointSets = std::make_unique<PointSetList>(*source);
    pointSets->SetOwner(this);
}

void MeshFrame::SetKeyTrack(std::unique_ptr<ANKeyTrack> track)
{
    keyTrack = std::move(track);
    // The track keeps an address inside this frame, so the frame must stay where it is in memory.
    // The tree holds its frames by pointer, which allows that.
    if (keyTrack)
        keyTrack->target = &localMatrix;
}

void MeshFrame::SetTiming(ANTiming* record)
{
    if (!rootFlag) {
        // Only a root owns a timing record; one read on an inner frame is dropped.
        if (record != timing)
            delete record;
        return;
    }
    if (record != timing)
        delete timing;
    timing = record ? record : new ANTiming();
    // LongestKeyTrack only raises the value it is given, so tracks of 2.0 and 3.5 give 3.5, and a
    // tree without tracks leaves 0.
    if (timing->length == 0)
        LongestKeyTrack(&timing->length);
    ForEachFrame([this](MeshFrame& frame) { frame.timing = timing; });
}

void MeshFrame::RandomiseTiming()
{
    if (rootFlag && timing)
        timing->Randomise();
}

MeshFrame* MeshFrame::FindByName(const char* text)
{
    if (!text)
        return nullptr;
    // Unnamed frames never match. Among equal names the first in visiting order wins, so a match
    // in the sibling's subtree comes before one in the child's.
    return FindFrame([text](const MeshFrame& frame) { return frame.name && strcasecmp(frame.name, text) == 0; });
}

MeshFrame* MeshFrame::FindFirstSkinned()
{
    return FindFrame([](const MeshFrame& frame) { return frame.skin != nullptr; });
}

// Adds to *total, so the caller must give it a starting value.
void MeshFrame::CountBones(uint32_t* total) const
{
    ForEachFrame([total](const MeshFrame& frame) {
        if (frame.skin)
            *total += frame.skin->BoneCount();
    });
}

void MeshFrame::LongestKeyTrack(float* length) const
{
    ForEachFrame([length](const MeshFrame& frame) {
        if (frame.keyTrack && frame.keyTrack->length > *length)
            *length = frame.keyTrack->length;
    });
}

void MeshFrame::RegisterOutputs(ANController* target)
{
    if (target)
        ForEachFrame([target](MeshFrame& frame) {
            target->RegisterOutput(frame.name, &frame.localMatrix, nullptr, nullptr, nullptr);
        });
}

// Opaque subsets come first and translucent ones last, each group in its stored order. If only
// subset 1 of 0 to 3 is translucent, the order is 0, 2, 3, 1 and alphaSubsetCount is 1.
void MeshFrame::BuildDrawOrder()
{
    drawOrder.clear();
    std::vector<uint32_t> translucent;
    for (uint32_t s = 0; s < SubsetCount(); ++s) {
        const uint32_t material = subsets[s].materialIndex;
        // A material index out of range makes the subset opaque; otherwise both cullMode and
        // alphaFlag must be nonzero for it to count as translucent.
        const bool alpha =
            material < materials.size() && materials[material].cullMode != 0 && materials[material].alphaFlag != 0;
        (alpha ? translucent : drawOrder).push_back(s);
    }
    alphaSubsetCount = uint32_t(translucent.size());
    drawOrder.insert(drawOrder.end(), translucent.begin(), translucent.end());
}

void MeshFrame::BuildDrawOrders()
{
    ForEachFrame([](MeshFrame& frame) {
        // An order that came with the entry is kept, together with its alphaSubsetCount.
        if (frame.drawOrder.empty())
            frame.BuildDrawOrder();
    });
}

void MeshFrame::ComputeSubsetBoxesTree()
{
    ForEachFrame([](MeshFrame& frame) {
        if (!frame.subsets.empty() && frame.subsetBoxes.empty())
            frame.ComputeSubsetBoxes();
    });
}

bool MeshFrame::FinalizeModel()
{
    if (!rootFlag)
        return true;
    // A skin whose bones name frames the model lacks would draw from unbound matrices.
    MeshFrame* skinned = skin ? this : FindFirstSkinned();
    // Bones are looked up from the root, since they may name frames outside the skinned frame's
    // own subtree.
    if (skinned && !skinned->skin->BindToFrames(this, nullptr))
        return false;
    if (controller)
        RegisterOutputs(controller.get());
    if (pointSets)
        pointSets->SetOwner(this);
    BuildDrawOrders();
    ComputeSubsetBoxesTree();
    return true;
}

bool MeshFrame::PickTree(const Ray& ray, bool boxOnly, const D3DXMATRIX* parentMatrix, PickResult* result)
{
    D3DXMATRIX node = localMatrix;
    if (parentMatrix)
        D3DXMatrixMultiply(&node, &localMatrix, parentMatrix);
    bool stored = false;
    // Kept apart from hitNode: a ray that meets the box but no triangle may still hit a frame
    // further down the tree.
    bool boxHit = false;
    D3DXMATRIX inverse;
    // A matrix that cannot be inverted leaves this frame unhit.
    if (MatrixInverseTo(node, inverse)) {
        Ray local;
        Vec3TransformCoordTo(ray.origin, local.origin, inverse);
        // The direction is the difference of two transformed points, so translation cancels out.
        // For a frame moved by (5, 0, 0), origin (0, 0, 0) and direction (0, 0, 1) give the points
        // (-5, 0, 0) and (-5, 0, 1), and so the direction (0, 0, 1) again.
        Vec3TransformCoordTo(ray.origin + ray.direction, local.direction, inverse);
        local.direction -= local.origin;
        MeshHit found;
        bool hitNode = false;
        if (boxOnly) {
            boxHit = hitNode = local.HitBox(box, &found);
        } else {
            boxHit = local.HitBox(box, nullptr);
            hitNode = boxHit && PickSubsets(local, &found);
        }
        if (hitNode) {
            if (!result)
                return true;
            if (!result->frame || found.distance < result->hit.distance) {
                result->hit = found;
                // The hit was found in the frame's own space, and node takes its point and normal
                // back out.
                Vec3TransformCoordTo(found.point, result->hit.point, node);
                D3DXVec3TransformNormal(&result->hit.normal, &found.normal, &node);
                result->frame = this;
                stored = true;
            }
        }
    }
    // A still model's root box holds the whole tree.
    if (!boxHit && rootFlag && !timing)
        return false;
    // A sibling hangs from the same parent and gets parentMatrix, while the child gets this
    // frame's combined matrix.
    if (nextSibling && nextSibling->PickTree(ray, boxOnly, parentMatrix, result)) {
        if (!result)
            return true;
        stored = true;
    }
    if (firstChild && firstChild->PickTree(ray, boxOnly, &node, result)) {
        if (!result)
            return true;
        stored = true;
    }
    if (rootFlag && result && result->frame)
        result->root = this;
    return stored;
}

bool MeshFrame::LoadMaterialTexture(UINT material, const char* textureName)
{
    if (material >= MaterialCount() || !textureName || !*textureName)
        return false;
    const D3DCOLOR colourKey = materials[material].transparent;
    DeviceTexture* texture = nullptr;
    if (std::strstr(textureName, "0000-")) {
        PathString key;
        key.Set(textureName);
        const char* base = key.BaseName(false);
        texture = static_cast<DeviceTexture*>(g_TextureCache.FindByName(base));
        // The new slot goes into the cache, so later materials with the same base name share it.
        if (!texture) {
            texture = new DeviceTexture();
            texture->SetName(base);
            g_TextureCache.PushFront(texture);
        }
        // Cuts the first five characters: a base name of "0000-head" names the frame "head", and
        // one of five characters or fewer gives an empty name.
        SetName(std::strlen(base) > 5 ? base + 5 : "");
    } else if (g_ModelArchive && g_ModelArchive->IsOpen()) {
        // A texture not found in the open archive is not looked for among files.
        texture = g_TextureCache.LoadFromArchive(g_ModelArchive, textureName, colourKey, -1);
    } else if (PackFile::IsPlainName(textureName, std::strlen(textureName))) {
        texture = g_TextureCache.LoadFromFile(textureName, colourKey, -1);
    }
    // Runs for a null texture too, so a failed load does not keep the texture set before.
    SetMaterialTexture(material, texture);
    return texture != nullptr;
}
