// A node of a model's frame tree: a mesh with its transform relative to its parent, its siblings and
// children, and the skin, animation and point sets a model carries.
#pragma once

#include "models/Mesh.h"

#include <memory>

class ANController;
class ANKeyTrack;
class ANTiming;
class MeshFrame;
class MeshInstance;
class PointSetList;
class SkinData;

// What a pick through frame trees found: the instance (set by MeshInstance::Pick), the root of the
// tree searched, the frame hit (null: no hit yet) and the hit.
struct PickResult {
    MeshInstance* instance = nullptr;
    MeshFrame* root = nullptr;
    MeshFrame* frame = nullptr;
    MeshHit hit;
};

class MeshFrame : public Mesh {
public:
    uint32_t rootFlag = 1;  // 1 for a model root or a stand-alone frame, 0 for every frame read below one
    D3DXMATRIX localMatrix;   // relative to the parent; an animation output when the model has a controller
    D3DXMATRIX loadedMatrix;  // the local matrix as read
    std::unique_ptr<MeshFrame> nextSibling;
    std::unique_ptr<MeshFrame> firstChild;
    std::unique_ptr<ANKeyTrack> keyTrack;
    ANTiming* timing = nullptr;  // one per model: owned by the root, shared by every frame of its tree
    std::unique_ptr<ANController> controller;  // root only
    std::unique_ptr<SkinData> skin;
    std::unique_ptr<PointSetList> pointSets;

    MeshFrame();
    // A deep copy (CopyFromFrame).
    MeshFrame(const MeshFrame& other);
    MeshFrame& operator=(const MeshFrame&) = delete;
    ~MeshFrame() override;

    // ReleaseFrame and SetFVFTree take the mesh's release and format slots.
    void Release(bool reset) final { ReleaseFrame(reset); }
    bool SetFVF(DWORD newFvf, DWORD usage, D3DPOOL pool) final { return SetFVFTree(newFvf, usage, pool); }
    // Deletes the sibling and child trees, the key track, skin, controller and point sets (and the
    // timing record on a root), then the mesh's release; with reset the matrices become identity.
    void ReleaseFrame(bool reset);
    // The mesh's format change on this frame, its sibling and child trees.
    bool SetFVFTree(DWORD newFvf, DWORD usage, D3DPOOL pool);

    // Becomes a deep copy of other: mesh, matrices, key track, timing (on a root), point sets, skin
    // (bound to this tree), controller (cloned) and the sibling and child trees.
    virtual void CopyFromFrame(const MeshFrame& other);
    // Replaces the skin by a copy of source bound to this tree's frames (none for null).
    virtual void SetSkin(const SkinData* source);
    // Replaces the controller by a clone of source (none for null).
    virtual void SetController(const ANController* source);
    // Replaces the point sets by a copy of source owned by this frame (none for null).
    virtual void SetPointSets(const PointSetList* source);

    // Takes the track (deleting the old one), bound to this frame's local matrix.
    void SetKeyTrack(std::unique_ptr<ANKeyTrack> track);
    // On a root: takes the record (a default one when none) and shares it with the whole tree; a length
    // of 0 becomes the tree's longest key track.
    void SetTiming(ANTiming* record);
    void RandomiseTiming();

    // Tree queries visit the frame itself, then its sibling's subtree, then its child's subtree.
    template <typename Visit>
    void ForEachFrame(Visit&& visit)
    {
        visit(*this);
        if (nextSibling)
            nextSibling->ForEachFrame(visit);
        if (firstChild)
            firstChild->ForEachFrame(visit);
    }
    template <typename Visit>
    void ForEachFrame(Visit&& visit) const
    {
        const_cast<MeshFrame*>(this)->ForEachFrame([&](const MeshFrame& frame) { visit(frame); });
    }
    // The first frame of the tree that passes the test, or null.
    template <typename Test>
    MeshFrame* FindFrame(Test&& test)
    {
        if (test(*this))
            return this;
        MeshFrame* found = nextSibling ? nextSibling->FindFrame(test) : nullptr;
        return found || !firstChild ? found : firstChild->FindFrame(test);
    }
    MeshFrame* FindByName(const char* text);
    MeshFrame* FindFirstSkinned();
    void CountBones(uint32_t* total) const;
    void LongestKeyTrack(float* length) const;
    // Registers every frame's local matrix, under the frame's name, as an output of controller.
    void RegisterOutputs(ANController* target);
    void BuildDrawOrder();
    // The draw order and subset boxes of every frame whose entry held none.
    void BuildDrawOrders();
    void ComputeSubsetBoxesTree();
    // On a root, once after reading: binds the skin, registers the controller's outputs, owns the point
    // sets and builds what the entry did not carry (draw orders, subset boxes).
    // False when the skin names a frame the tree lacks.
    bool FinalizeModel();

    // Picks the tree with the ray in the space of parentMatrix (null: identity). Without a result the
    // first hit answers true. With one, a hit nearer than the result's (or its first) is stored with
    // its point in world space and this frame as the frame hit; the answer is whether this call
    // stored one. On a root with a hit the result's root becomes this root.
    bool PickTree(const Ray& ray, bool boxOnly, const D3DXMATRIX* parentMatrix, PickResult* result);

    // Gives the material its texture by name: a name containing "0000-" takes (or makes) the empty
    // texture slot of its base name and renames the frame; any other is loaded from g_ModelArchive when
    // that is open, else from a file, which must then be a plain file name (a name from a model entry
    // never reaches into other folders). True when the material has a texture.
    bool LoadMaterialTexture(UINT material, const char* textureName);

};
