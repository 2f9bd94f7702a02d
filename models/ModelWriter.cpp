#include "models/ModelWriter.h"

#include "core/Blob.h"
#include "core/DataStream.h"
#include "models/ANController.h"
#include "models/ANKeyTrack.h"
#include "models/ANTiming.h"
#include "models/MeshCache.h"
#include "models/ModelFlags.h"
#include "models/PointSetList.h"
#include "models/SkinData.h"

#include <memory>

namespace {

template <typename T>
bool Put(DataStream& out, const T& value)
{
    return out.Write(&value, sizeof value);
}

template <typename T>
bool PutArray(DataStream& out, const std::vector<T>& array)
{
    return out.Write(array.data(), DWORD(array.size() * sizeof(T)));
}

bool PutShortText(DataStream& out, const std::string& text)
{
    return text.size() <= 255 && Put(out, uint8_t(text.size())) && out.Write(text.data(), DWORD(text.size()));
}

bool PutBlock(DataStream& out, const std::vector<uint8_t>& bytes)
{
    return Put(out, uint32_t(bytes.size())) && PutArray(out, bytes);
}

bool PutPartControllers(DataStream& out, const std::vector<PartControllerRecord>& records)
{
    DataStream block;
    block.OpenMemoryForWriting();
    if (!WritePartControllers(block, records))
        return false;
    std::unique_ptr<Blob> bytes(block.TakeWritten());
    return bytes && Put(out, uint32_t(bytes->size)) && out.Write(bytes->data, bytes->size);
}

// What the reader would refuse, found before anything is written.
bool HoldsTogether(const ModelNode& node)
{
    const UINT stride = D3DXGetFVFVertexSize(node.fvf);
    const uint64_t vertexCount = stride ? node.vertices.size() / stride : 0;
    if (node.fvf) {
        if (!stride || node.vertices.empty() || node.indices.empty() || node.vertices.size() % stride)
            return false;
        for (uint16_t index : node.indices)
            if (index >= vertexCount)
                return false;
    }
    for (const MeshSubset& s : node.subsets)
        if (uint64_t(s.firstIndex) + uint64_t(s.triangleCount) * 3 > node.indices.size() ||
            uint64_t(s.minVertex) + s.vertexCount > vertexCount)
            return false;
    const size_t subsets = node.subsets.size();
    if ((!node.subsetBoxes.empty() && node.subsetBoxes.size() != subsets) ||
        (!node.drawOrder.empty() && node.drawOrder.size() != subsets) || node.alphaSubsetCount > subsets)
        return false;
    for (uint32_t subset : node.drawOrder)
        if (subset >= subsets)
            return false;
    if (!node.faceAttributes.empty() && (node.subsets.empty() || node.faceAttributes.size() != node.indices.size() / 3))
        return false;
    return true;
}

bool WriteNode(DataStream& out, const ModelNode& node, const ModelNode* sibling, size_t siblingsLeft, int depth,
               int* nodesLeft);

// The first child, followed by the others as its chain of siblings.
bool WriteChildren(DataStream& out, const std::vector<ModelNode>& children, int depth, int* nodesLeft)
{
    const ModelNode* next = children.size() > 1 ? &children[1] : nullptr;
    return WriteNode(out, children[0], next, children.size() - 1, depth, nodesLeft);
}

bool WriteNode(DataStream& out, const ModelNode& node, const ModelNode* sibling, size_t siblingsLeft, int depth,
               int* nodesLeft)
{
    if (depth > MeshCache::kMaxDepth || --*nodesLeft < 0 || !HoldsTogether(node))
        return false;
    const uint16_t flags = node.Flags(sibling != nullptr);
    bool ok = Put(out, flags);
    if (node.unreadValue)
        ok = ok && Put(out, *node.unreadValue);
    ok = ok && PutShortText(out, node.name) && Put(out, node.matrix) && Put(out, node.box) &&
         Put(out, node.storedBytes) && Put(out, node.storedValue);
    if (flags & kNodeGeometry) {
        const DWORD stride = D3DXGetFVFVertexSize(node.fvf);
        ok = ok && Put(out, node.fvf) && Put(out, DWORD(node.vertices.size() / stride)) &&
             Put(out, DWORD(node.indices.size())) && PutArray(out, node.vertices) && PutArray(out, node.indices);
    }
    if (flags & kNodeSubsets) {
        ok = ok && Put(out, uint32_t(node.subsets.size())) && PutArray(out, node.subsets) &&
             out.PackAndWrite(node.faceAttributes.data(), DWORD(node.faceAttributes.size() * 4));
    }
    if (flags & kNodeSubsetBoxes)
        ok = ok && PutArray(out, node.subsetBoxes);
    if (flags & kNodeDrawOrder)
        ok = ok && PutArray(out, node.drawOrder) && Put(out, node.alphaSubsetCount);
    if (flags & kNodeMaterials) {
        ok = ok && Put(out, uint32_t(node.materials.size()));
        for (const ModelMaterial& m : node.materials)
            ok = ok && Put(out, m.material);
        for (const ModelMaterial& m : node.materials)
            ok = ok && PutShortText(out, m.texture);
    }
    if (flags & kNodeSkin)
        ok = ok && node.skin->Write(out);
    if (flags & kNodeTiming)
        ok = ok && node.timing->Write(out);
    if (flags & kNodeKeyTrack)
        ok = ok && node.keyTrack->Write(out);
    if (flags & kNodeController)
        ok = ok && node.controller->Write(out);
    if (flags & kNodeSway)
        ok = ok && PutBlock(out, node.sway);
    if (flags & kNodePointSets)
        ok = ok && node.pointSets->Write(out);
    if (flags & kNodePartControllers)
        ok = ok && Put(out, *node.partControllerTag) && PutPartControllers(out, node.partControllers);
    if (flags & kNodeChild)
        ok = ok && WriteChildren(out, node.children, depth + 1, nodesLeft);
    if (sibling) {
        // The sibling's own later siblings follow from the same list: it is the first of siblingsLeft.
        const ModelNode* after = siblingsLeft > 1 ? sibling + 1 : nullptr;
        ok = ok && WriteNode(out, *sibling, after, siblingsLeft - 1, depth, nodesLeft);
    }
    return ok;
}

}  // namespace

uint16_t ModelNode::Flags(bool hasSibling) const
{
    uint16_t flags = 0;
    auto set = [&](bool present, ModelNodeFlag flag) {
        if (present)
            flags = uint16_t(flags | flag);
    };
    set(fvf != 0, kNodeGeometry);
    set(!subsets.empty(), kNodeSubsets);
    set(!subsetBoxes.empty(), kNodeSubsetBoxes);
    set(!materials.empty(), kNodeMaterials);
    set(!drawOrder.empty(), kNodeDrawOrder);
    set(unreadValue.has_value(), kNodeUnreadValue);
    set(skin != nullptr, kNodeSkin);
    set(timing != nullptr, kNodeTiming);
    set(keyTrack != nullptr, kNodeKeyTrack);
    set(controller != nullptr, kNodeController);
    set(pointSets != nullptr, kNodePointSets);
    set(!children.empty(), kNodeChild);
    set(hasSibling, kNodeSibling);
    set(partControllerTag.has_value(), kNodePartControllers);
    set(!sway.empty(), kNodeSway);
    return flags;
}

bool WriteModelNode(DataStream& out, const ModelNode& node)
{
    int nodesLeft = MeshCache::kMaxNodes;
    return WriteNode(out, node, nullptr, 0, 0, &nodesLeft);
}

Blob* WriteModelEntry(const ModelNode& root)
{
    DataStream out;
    out.OpenMemoryForWriting();
    if (!WriteModelNode(out, root))
        return nullptr;
    return out.TakeWritten();
}
