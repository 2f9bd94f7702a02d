// A creature whose model carries a skin and is posed by an animation controller: each body has its own
// copy of the model's frame tree, whose matrices its own clone of the controller drives; the tree is
// combined under the body's scale every frame and the skinned subsets are drawn through bone palettes.
#pragma once

#include "aquarium/Creature.h"
#include "core/AxisBox.h"
#include "models/ANFrameNode.h"

#include <cstdint>
#include <memory>

class ANController;
class SkinData;

class SkinnedBody : public Creature {
public:
    static constexpr uint8_t kObjectType = 99;  // "c"
    // The skinned layout before it is fitted to the model's blend elements: position, three blend
    // weights, the bone slots as a colour, normal, one texture set, tangent and binormal.
    static const D3DVERTEXELEMENT9 kDeclarationTemplate[];

    // The creature part, an empty tree, no controller; SetModel when a model is given.
    SkinnedBody(int32_t species, MeshFrame* newModel, FishAttributes* attributeRecord);
    // The controller goes before the tree it writes into.
    ~SkinnedBody() override;

    // The bounds of the posed skin: world corners, collision box and matrix, body centre, head frame
    // and mouth, then the light in model space.
    void UpdateDerived() override;
    // The controller poses the tree, the tree is combined under the scale, the bone box follows.
    void Update(float dt) override;
    // Every subset in index order with its combination's palette, through the effect.
    void Draw() override;
    // The same through the effect's passes only (the outline).
    void DrawSubsets() override;
    using SceneObject::DrawSubsets;
    // The creature's scale, and the tree's parent scaling by the resulting motion scale.
    void SetScale(float s) override;
    Creature* Clone() const override;
    // The model's tree copied, the bones bound to it, the bone box; then the creature's setup.
    void FinishSetup() override;

    // The skinned layout of the model (the declaration fitted to the layout drawn), its point sets
    // bound to that stride, the setup and the model's own controller.
    virtual void SetModel(MeshFrame* newModel);
    using SceneObject::SetModel;
    // The creature's copy, a tree of its own and a controller cloned from the other's model (or, when
    // the model has none, from the other's own).
    virtual void CopyFrom(const SkinnedBody* other, bool shareBuffers);
    using Creature::CopyFrom;

    // Replaces the controller by a clone of source bound to the skin (none for null), and registers
    // every node of the tree as its output.
    void SetController(const ANController* source);
    // The mouth is carried by the frame of that name: the tree combined at rest, the head frame
    // copied from its node, and the attach point taken from the point group.
    void AttachToFrame(const char* frameName, const char* pointGroup);

    // The mirror of the model root, whose children are the copied frames.
    ANFrameNode frames;
    AxisBox boneBox = {};  // the posed skin, model space
    D3DXMATRIX scaleMatrix;
    std::unique_ptr<ANController> controller;
    SkinData* skin = nullptr;  // the model root's; not owned
    // Per bone, the tree matrix that drives it; null for a bone the tree lacks (identity in the palette).
    std::unique_ptr<D3DXMATRIX*[]> boneMatrices;
    ANFrameNode* attachNode = nullptr;  // the node that carries the head frame

private:
    // Each subset with its combination's palette: textured, or through the passes only.
    void DrawSkinned(bool passesOnly);
};
