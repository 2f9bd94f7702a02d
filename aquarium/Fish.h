// A fish: the creature of every species whose model has no skin, its body bent by its own spine. It
// sets its model up with the spine's vertex weights, wires the spine to its motion and timers, draws
// through the fish effect with the spine's blend matrices, derives its bounds, collision box and mouth
// from the bent body, and keeps the lazily made table of its behaviour states.
#pragma once

#include "aquarium/BodySpine.h"
#include "aquarium/Creature.h"

#include <cstdint>

class Fish : public Creature {
public:
    static constexpr uint8_t kObjectType = 98;  // "b"
    static constexpr int kStateCount = 14;
    // Position, blend weight, blend indices (the last beta), normal, then texture set 0 and the tangent
    // and binormal as 3-float sets 1 and 2: 64 bytes, 40 without the tangent frame.
    static constexpr DWORD kFvf = D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX3 |
                                  D3DFVF_TEXCOORDSIZE2(0) | D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2);
    // The same layout with the blend indices as a colour, which the fish effect reads.
    static const D3DVERTEXELEMENT9 kDeclaration[];

    // The model (when given) is set up at once; the state table starts in cruising.
    Fish(int32_t species, MeshFrame* fishModel, FishAttributes* attributeRecord);
    ~Fish() override;

    void Reset(const D3DXMATRIX* matrix) override;
    // Bounds around the bent body, the collision box, the body centre and the mouth.
    void UpdateDerived() override;
    // The state, then the body (unless a state aims the mouth along a curve), then the moving parts.
    void Update(float dt) override;
    // Every subset in index order through the effect, the vertices placed by the spine's matrices.
    void Draw() override;
    // The culled passes (the wireframe outline) the same way.
    void DrawSubsets() override;
    using SceneObject::DrawSubsets;
    Creature* Clone() const override;
    void FinishSetup() override;
    void SetState(int stateIndex, const StateArgument& argument) override;
    // A startled turn of up to a quarter turn either way.
    void OnPoked() override;
    void ResetMotion() override;
    void ScaleSpeed(float f) override;
    // The head turns the mouth along the aim curve, the mouth on the curve's point; the body follows.
    void AimAtTarget() override;

    // The model in the fish layout with the spine built for it and its weights written.
    virtual void SetModel(MeshFrame* fishModel);
    using SceneObject::SetModel;
    // A copy of other: the creature, then the spine.
    virtual void CopyFish(const Fish* other, bool shareBuffers);
    // Fourteen empty slots, then cruising as the current, previous and default state.
    virtual void CreateStateTable();

    BodySpine spine;

private:
    // The spine's matrices into the palette, the streams and the shared effect's skinning values.
    bool PrepareDraw();
    // The tank's water, less the body's thickness, as the box the spine holds its chain in.
    void KeepInTank();
    // The middle of the model on the bent, scaled body: where the body centre and the collision box are.
    D3DXVECTOR3 MiddleOfBody() const;
};
