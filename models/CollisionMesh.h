// A triangle mesh as a collision shape: a copy of a model's positions and 16-bit indices, one
// CollisionTriangle per whole triangle, and a box tree over them that queries walk with the other
// shape's box, testing only the triangles whose boxes it overlaps.
#pragma once

#include "models/CollisionShape.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

class AabbTreeLeaf;

// What the tree's inner nodes and leaves share: a box in the mesh's space.
class AabbTreeElement {
public:
    virtual ~AabbTreeElement() = default;

    // The first triangle under this element that touches other, whose box (in the mesh's space) is box.
    virtual bool QueryConvex(const ConvexShape& other, const CollisionBounds& box, CollisionQuery& query) const = 0;
    // This element of mesh A against element other of mesh B.
    virtual bool QueryNode(const AabbTreeElement& other, CollisionQuery& query) const = 0;
    virtual void Refit() = 0;
    // QueryNode turned around: this element of mesh B against leaf a of mesh A.
    virtual bool QueryLeaf(const AabbTreeLeaf& a, CollisionQuery& query) const = 0;

    CollisionBounds box;
    int32_t inner = 0;
};

class AabbTreeLeaf : public AabbTreeElement {
public:
    AabbTreeLeaf(const D3DXVECTOR3* positions, const uint16_t* indices) : triangle(positions, indices) { Refit(); }

    bool QueryConvex(const ConvexShape& other, const CollisionBounds& box, CollisionQuery& query) const override;
    bool QueryNode(const AabbTreeElement& other, CollisionQuery& query) const override;
    void Refit() override;
    bool QueryLeaf(const AabbTreeLeaf& a, CollisionQuery& query) const override;

    CollisionTriangle triangle;
};

class AabbTreeNode : public AabbTreeElement {
public:
    AabbTreeNode() { inner = 1; }

    // Builds the subtree over elements (reordered in place), splitting at the centre of the box's
    // longest axis, at the middle of the list when every element falls on one side; further inner
    // nodes come from next, in order.
    void Build(AabbTreeElement** elements, int count, AabbTreeNode*& next);
    bool QueryConvex(const ConvexShape& other, const CollisionBounds& box, CollisionQuery& query) const override;
    bool QueryNode(const AabbTreeElement& other, CollisionQuery& query) const override;
    void Refit() override;
    bool QueryLeaf(const AabbTreeLeaf& a, CollisionQuery& query) const override;

    AabbTreeElement* first = nullptr;
    AabbTreeElement* second = nullptr;
};

class CollisionMesh : public CollisionShape {
public:
    // From a model's buffers: the first 12 bytes of every stride bytes of vertices are the position.
    // Only 16-bit indices are read. A buffer that does not lock, another index format or a stride
    // shorter than a position leave the mesh empty; an empty mesh never touches anything.
    CollisionMesh(IDirect3DVertexBuffer9* vertexBuffer, IDirect3DIndexBuffer9* indexBuffer, int stride);
    // The same from memory: vertexBytes bytes of vertices, indexCount 16-bit indices.
    CollisionMesh(const void* vertices, size_t vertexBytes, int stride, const uint16_t* indices, size_t indexCount);
    // The tree points into the mesh's own arrays: it is never copied or moved.
    CollisionMesh(const CollisionMesh&) = delete;
    CollisionMesh& operator=(const CollisionMesh&) = delete;

    // The root's box; with a transform, the box around it in the transform's frame.
    void GetBounds(CollisionBounds& out, const D3DXMATRIX* transform) const override;
    // A convex other is tested through the tree with its box; another mesh tree against tree.
    bool Intersect(const CollisionShape& other, CollisionQuery& query) const override;
    // The boxes again after the positions changed.
    void Refit();

    int TriangleCount() const { return int(leaves.size()); }
    const AabbTreeElement* Root() const { return root; }

    std::vector<AabbTreeLeaf> leaves;  // one per triangle, in triangle order
    std::vector<AabbTreeNode> nodes;   // triangle count - 1, none with fewer than two triangles
    AabbTreeElement* root = nullptr;
    std::vector<D3DXVECTOR3> positions;
    std::vector<uint16_t> indices;

private:
    void Build(const void* vertices, size_t vertexBytes, int stride, const uint16_t* source, size_t indexCount);
    void BuildTree();
};
