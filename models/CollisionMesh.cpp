#include "models/CollisionMesh.h"

#include "models/CollisionQuery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr int kPositionBytes = 12;

float Component(const D3DXVECTOR3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

void Extend(D3DXVECTOR3& lo, D3DXVECTOR3& hi, const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    lo = D3DXVECTOR3(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
    hi = D3DXVECTOR3(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
}

CollisionBounds Union(AabbTreeElement* const* elements, int count)
{
    D3DXVECTOR3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int i = 0; i < count; ++i) {
        const CollisionBounds& b = elements[i]->box;
        Extend(lo, hi, b.centre - b.half, b.centre + b.half);
    }
    return CollisionBounds::FromMinMax(lo, hi);
}

// a (of mesh A, in A's space) and b (of mesh B, in B's space) overlap seen from either space.
bool Overlap(const CollisionBounds& a, const CollisionBounds& b, const CollisionQuery& query)
{
    return a.Overlaps(b.Transformed(query.Relative(), query.AbsoluteRelative())) &&
           b.Overlaps(a.Transformed(query.InverseRelative(), query.AbsoluteInverseRelative()));
}

}  // namespace

void AabbTreeLeaf::Refit()
{
    D3DXVECTOR3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int i = 0; i < 3; ++i)
        Extend(lo, hi, triangle.Vertex(i), triangle.Vertex(i));
    box = CollisionBounds::FromMinMax(lo, hi);
}

bool AabbTreeLeaf::QueryConvex(const ConvexShape& other, const CollisionBounds& otherBox, CollisionQuery& query) const
{
    if (!box.Overlaps(otherBox))
        return false;
    ++query.triangleTests;
    return triangle.Intersect(other, query);
}

bool AabbTreeLeaf::QueryNode(const AabbTreeElement& other, CollisionQuery& query) const
{
    return other.QueryLeaf(*this, query);
}

bool AabbTreeLeaf::QueryLeaf(const AabbTreeLeaf& a, CollisionQuery& query) const
{
    if (!Overlap(a.box, box, query))
        return false;
    ++query.triangleTests;
    return a.triangle.Intersect(triangle, query);
}

void AabbTreeNode::Build(AabbTreeElement** elements, int count, AabbTreeNode*& next)
{
    box = Union(elements, count);
    int axis = 0;
    if (box.half.y > box.half.x)
        axis = 1;
    if (box.half.z > std::max(box.half.x, box.half.y))
        axis = 2;
    const float split = Component(box.centre, axis);
    int front = 0, back = count;
    while (front < back) {
        if (Component(elements[front]->box.centre, axis) < split)
            ++front;
        else
            std::swap(elements[front], elements[--back]);
    }
    const int k = front == 0 || front == count ? count / 2 : front;
    auto subtree = [&next](AabbTreeElement** part, int n) -> AabbTreeElement* {
        if (n == 1)
            return part[0];
        AabbTreeNode* node = next++;
        node->Build(part, n, next);
        return node;
    };
    first = subtree(elements, k);
    second = subtree(elements + k, count - k);
}

bool AabbTreeNode::QueryConvex(const ConvexShape& other, const CollisionBounds& otherBox, CollisionQuery& query) const
{
    if (!box.Overlaps(otherBox))
        return false;
    return first->QueryConvex(other, otherBox, query) || second->QueryConvex(other, otherBox, query);
}

bool AabbTreeNode::QueryNode(const AabbTreeElement& other, CollisionQuery& query) const
{
    if (!Overlap(box, other.box, query))
        return false;
    return first->QueryNode(other, query) || second->QueryNode(other, query);
}

bool AabbTreeNode::QueryLeaf(const AabbTreeLeaf& a, CollisionQuery& query) const
{
    if (!Overlap(a.box, box, query))
        return false;
    return first->QueryLeaf(a, query) || second->QueryLeaf(a, query);
}

void AabbTreeNode::Refit()
{
    first->Refit();
    second->Refit();
    AabbTreeElement* children[2] = {first, second};
    box = Union(children, 2);
}

CollisionMesh::CollisionMesh(IDirect3DVertexBuffer9* vertexBuffer, IDirect3DIndexBuffer9* indexBuffer, int stride)
    : CollisionShape(kCollisionMeshShape)
{
    D3DVERTEXBUFFER_DESC vertexDesc{};
    D3DINDEXBUFFER_DESC indexDesc{};
    if (!vertexBuffer || !indexBuffer || FAILED(vertexBuffer->GetDesc(&vertexDesc)) ||
        FAILED(indexBuffer->GetDesc(&indexDesc)) || indexDesc.Format != D3DFMT_INDEX16)
        return;
    void* vertices = nullptr;
    void* indexData = nullptr;
    if (FAILED(vertexBuffer->Lock(0, 0, &vertices, D3DLOCK_READONLY)))
        return;
    if (SUCCEEDED(indexBuffer->Lock(0, 0, &indexData, D3DLOCK_READONLY))) {
        Build(vertices, vertexDesc.Size, stride, static_cast<const uint16_t*>(indexData), indexDesc.Size / 2);
        indexBuffer->Unlock();
    }
    vertexBuffer->Unlock();
}

CollisionMesh::CollisionMesh(const void* vertices, size_t vertexBytes, int stride, const uint16_t* source,
                             size_t indexCount)
    : CollisionShape(kCollisionMeshShape)
{
    Build(vertices, vertexBytes, stride, source, indexCount);
}

void CollisionMesh::Build(const void* vertices, size_t vertexBytes, int stride, const uint16_t* source,
                          size_t indexCount)
{
    if (!vertices || !source || stride < kPositionBytes)
        return;
    const size_t vertexCount = vertexBytes / size_t(stride);
    positions.resize(vertexCount);
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    for (size_t i = 0; i < vertexCount; ++i)
        std::memcpy(&positions[i], bytes + i * size_t(stride), kPositionBytes);
    indices.assign(source, source + indexCount);
    // Index lists of models hold whole triangles; a triangle naming a vertex that does not exist is
    // dropped.
    leaves.reserve(indexCount / 3);
    for (size_t t = 0; t + 3 <= indices.size(); t += 3) {
        const uint16_t* triangle = &indices[t];
        if (triangle[0] < vertexCount && triangle[1] < vertexCount && triangle[2] < vertexCount)
            leaves.emplace_back(positions.data(), triangle);
    }
    BuildTree();
}

void CollisionMesh::BuildTree()
{
    if (leaves.empty())
        return;
    if (leaves.size() == 1) {
        root = &leaves[0];
        return;
    }
    nodes.resize(leaves.size() - 1);
    std::vector<AabbTreeElement*> elements;
    elements.reserve(leaves.size());
    for (AabbTreeLeaf& leaf : leaves)
        elements.push_back(&leaf);
    AabbTreeNode* next = nodes.data();
    AabbTreeNode* top = next++;
    top->Build(elements.data(), int(elements.size()), next);
    root = top;
}

void CollisionMesh::GetBounds(CollisionBounds& out, const D3DXMATRIX* transform) const
{
    if (!root) {
        out = CollisionBounds{};
        return;
    }
    out = transform ? root->box.Transformed(*transform, AbsoluteMatrix(*transform)) : root->box;
}

bool CollisionMesh::Intersect(const CollisionShape& other, CollisionQuery& query) const
{
    if (!root || !query.Prepare())
        return false;
    if (other.type == kCollisionConvexShape) {
        const auto& convex = static_cast<const ConvexShape&>(other);
        CollisionBounds box;
        convex.GetBounds(box, &query.Relative());
        return root->QueryConvex(convex, box, query);
    }
    const auto& mesh = static_cast<const CollisionMesh&>(other);
    return mesh.root && root->QueryNode(*mesh.root, query);
}

void CollisionMesh::Refit()
{
    if (root)
        root->Refit();
}
