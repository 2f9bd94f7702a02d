/*
 * Turns a tree of ModelNode descriptions into the bytes of a model entry. WriteModelEntry opens a
 * memory stream, and WriteModelNode starts a recursion in which each node is checked, its flags
 * are worked out from the fields it holds, and its blocks follow in a fixed order. A node's
 * children come after its own blocks, and its next sibling after that whole subtree. One node
 * counter is shared by the entire recursion. A failure anywhere fails the whole write, but bytes
 * already sent to the stream stay there.
 */
#include "models/ModelWriter.h"

#include "core/Blob.h"
#include "core/DataStream.h"
#include "models/ANController.h"
#include "models/ANKeyTrack.h"
#include "models/ANTiming.h"
#include "models/BlockWriter.h"
#include "models/MeshCache.h"
#include "models/ModelFlags.h"
#include "models/PointSetList.h"
#include "models/SkinData.h"

#include <memory>

namespace {

// Writes the elements' raw bytes without a count. The caller stores the count itself or, as for
// subset boxes and draw order, relies on the subset count written earlier.
template <typename T>
bool PutArray(BlockWriter& out, const std::vector<T>& array)
{
    return out.Bytes(array.data(), uint64_t(array.size()) * sizeof(T));
}

bool PutPartControllers(BlockWriter& out, const std::vector<PartControllerRecord>& records)
{
    // The block's byte size is stored ahead of its bytes, so the records go to a memory stream
    // first to learn it.
    DataStream block;
    block.OpenMemoryForWriting();
    if (!WritePartControllers(block, records))
        return false;
    std::unique_ptr<Blob> bytes(block.TakeWritten());
    return bytes && out.Value(uint32_t(bytes->size)) && out.Bytes(bytes->data, bytes->size);
}

// What the reader would refuse, found before anything is written.
bool HoldsTogether(const ModelNode& node)
{
    // An FVF of 0 gives a vertex count of 0, so in a node without geometry a subset that claims
    // vertices is refused below.
    const UINT stride = D3DXGetFVFVertexSize(node.fvf);
    const uint64_t vertexCount = stride ? node.vertices.size() / stride : 0;
    if (node.fvf) {
        if (!stride || node.vertices.empty() || node.indices.empty() || node.vertices.size() % stride)
            return false;
        for (uint16_t index : node.indices)
            if (index >= vertexCount)
                return false;
    }
    // The sums are made in 64 bits so that large values cannot wrap round and pass. A subset with
    // firstIndex 6 and 2 triangles needs 6 + 2 * 3 = 12 indices.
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
    // Face attributes are stored only inside the subset block, so without subsets they would be
    // lost. 36 indices call for exactly 12 attributes.
    if (!node.faceAttributes.empty() && (node.subsets.empty() || node.faceAttributes.size() != node.indices.size() / 3))
        return false;
    return true;
}

// Declared ahead because WriteChildren and WriteNode call each other.
bool WriteNode(DataStream& out, const ModelNode& node, const ModelNode* sibling, size_t siblingsLeft, int depth,
               int* nodesLeft);

// The first child, followed by the others as its chain of siblings.
bool WriteChildren(DataStream& out, const std::vector<ModelNode>& children, int depth, int* nodesLeft)
{
    // The children lie side by side in one vector, which lets WriteNode reach each later sibling
    // by stepping a pointer. The caller must ensure there is at least one child.
    const ModelNode* next = children.size() > 1 ? &children[1] : nullptr;
    return WriteNode(out, children[0], next, children.size() - 1, depth, nodesLeft);
}

bool WriteNode(DataStream& out, const ModelNode& node, const ModelNode* sibling, size_t siblingsLeft, int depth,
               int* nodesLeft)
{
    // The counter is decremented through the pointer, so it limits the nodes of the whole tree and
    // not of one branch. With 3 left, three nodes pass (2, 1, 0) and the fourth fails at -1.
    if (depth > MeshCache::kMaxDepth || --*nodesLeft < 0 || !HoldsTogether(node))
        return false;
    // The order of the blocks below is the stored format and differs from the order of the flag
    // bits: sway (0x8000) comes before the point sets (0x800), and part controllers (0x4000)
    // before the child (0x1000).
    const uint16_t flags = node.Flags(sibling != nullptr);
    BlockWriter w(out);
    w.Value(flags);
    if (node.unreadValue)
        w.Value(*node.unreadValue);
    w.ShortText(node.name.c_str());
    w.Value(node.matrix);
    w.Value(node.box);
    w.Value(node.storedBytes);
    w.Value(node.storedValue);
    if (flags & kNodeGeometry) {
        // HoldsTogether has refused a non-zero FVF without a vertex size, so this cannot divide by
        // zero.
        const DWORD stride = D3DXGetFVFVertexSize(node.fvf);
        w.Value(node.fvf);
        w.Value(DWORD(node.vertices.size() / stride));
        w.Value(DWORD(node.indices.size()));
        PutArray(w, node.vertices);
        PutArray(w, node.indices);
    }
    if (flags & kNodeSubsets) {
        w.Value(uint32_t(node.subsets.size()));
        PutArray(w, node.subsets);
    }
    // The results of the writes above were not looked at one by one; from here on, ok stops every
    // later block after the first failure.
    bool ok = w.Ok();
    // Written even when there are no face attributes, with a length of 0, so the packed part
    // follows the subsets in either case.
    if (flags & kNodeSubsets)
        ok = ok && out.PackAndWrite(node.faceAttributes.data(), DWORD(node.faceAttributes.size() * 4));
    if (flags & kNodeSubsetBoxes)
        ok = ok && PutArray(w, node.subsetBoxes);
    if (flags & kNodeDrawOrder)
        ok = ok && PutArray(w, node.drawOrder) && w.Value(node.alphaSubsetCount);
    if (flags & kNodeMaterials) {
        ok = ok && w.Value(uint32_t(node.materials.size()));
        // All material records come first and then all texture names, so the two loops cannot be
        // merged.
        for (const ModelMaterial& m : node.materials)
            ok = ok && w.Value(m.material);
        for (const ModelMaterial& m : node.materials)
            ok = ok && w.ShortText(m.texture.c_str());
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
        ok = ok && w.Value(uint32_t(node.sway.size())) && PutArray(w, node.sway);
    if (flags & kNodePointSets)
        ok = ok && node.pointSets->Write(out);
    if (flags & kNodePartControllers)
        ok = ok && w.Value(*node.partControllerTag) && PutPartControllers(w, node.partControllers);
    if (flags & kNodeChild)
        ok = ok && WriteChildren(out, node.children, depth + 1, nodesLeft);
    // With three children, the first is written with siblingsLeft 2, the second with 1 and the
    // third with 0 and no sibling. The depth stays the same along the chain, since only children
    // nest deeper.
    if (sibling) {
        // The sibling's own later siblings follow from the same list: it is the first of siblingsLeft.
        const ModelNode* after = siblingsLeft > 1 ? sibling + 1 : nullptr;
        ok = ok && WriteNode(out, *sibling, after, siblingsLeft - 1, depth, nodesLeft);
    }
    return ok;
}

}  // namespace

// Derives each bit from whether its field is filled. For the optional values presence counts, not
// content: an unreadValue of 0 is still written, and a part-controller tag announces its block
// even with no records. With an FVF of 0 the vertices and indices are left out.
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
    // A fresh allowance for each call; the root starts at depth 0 and has no sibling.
    int nodesLeft = MeshCache::kMaxNodes;
    return WriteNode(out, node, nullptr, 0, 0, &nodesLeft);
}

Blob* WriteModelEntry(const ModelNode& root)
{
    DataStream out;
    out.OpenMemoryForWriting();
    // On failure the partly written bytes are not handed out; on success the caller takes over the
    // Blob.
    if (!WriteModelNode(out, root))
        return nullptr;
    return out.TakeWritten();
}
