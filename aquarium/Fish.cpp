/*
 * Drives a fish whose body is a chain of spine nodes. Setup builds the chain from the model's box,
 * writes the vertex weights and gives the spine pointers to this fish's motion and timers. On each
 * update the behaviour state steers, the spine moves the body, and the resulting placement becomes
 * the world matrix. UpdateDerived then works out bounds, body centre and mouth from that matrix
 * and the bent chain, and the next update compares its step with that body centre. While an aim
 * curve is set, AimAtTarget places the head instead and drags the body behind it.
 */
#include "aquarium/Fish.h"

#include "aquarium/CreatureManager.h"
#include "aquarium/FishAttributes.h"
#include "aquarium/FishStates.h"
#include "aquarium/ObstacleList.h"
#include "aquarium/RandomValues.h"
#include "core/LinearMover.h"
#include "core/MatrixHelpers.h"
#include "models/PointSetList.h"
#include "models/VertexDeclInfo.h"
#include "render/DXDeviceList.h"
#include "render/SharedEffect.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// Each offset is the sum of the sizes before it: the normal starts at 12 + 4 + 4 = 20, and the
// last element ends at 52 + 12 = 64. kFvf describes the same vertex and goes to
// SceneObject::SetModel together with this table, so a change to one needs the same change in the
// other.
const D3DVERTEXELEMENT9 Fish::kDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
    {0, 20, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 32, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 40, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 52, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
    D3DDECL_END(),
};

namespace {

constexpr float kPi = 3.14159265f;

// D3DX matrices keep the axes in rows 0 to 2 and the translation in row 3. The fourth column is
// neither read here nor written by SetRow.
D3DXVECTOR3 Row(const D3DXMATRIX& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }

void SetRow(D3DXMATRIX& m, int row, const D3DXVECTOR3& v) { m.m[row][0] = v.x, m.m[row][1] = v.y, m.m[row][2] = v.z; }

}  // namespace

Fish::Fish(int32_t species, MeshFrame* fishModel, FishAttributes* attributeRecord) : Creature(species, attributeRecord)
{
    type = kObjectType;
    // Inside a constructor virtual calls reach Fish's own versions, so a derived class that
    // overrides SetModel or CreateStateTable does not get its override run here.
    if (fishModel)
        SetModel(fishModel);
    CreateStateTable();
}

// The states exit while the fish is whole: their exits reach into it.
Fish::~Fish() { ResetStates(); }

void Fish::SetModel(MeshFrame* fishModel)
{
    if (!fishModel)
        return;
    SceneObject::SetModel(fishModel, kFvf, kDeclaration);
    spine.BindMotion(&motion);
    spine.BuildFromMesh(fishModel->box, attributes ? attributes->block.SegmentCount : 0);
    // The weights go into every device's copy of the vertices, in the layout the object was given.
    VertexDeclInfo layout;
    if (layout.InitFromDeclaration(declarations.Declaration(0)))
        for (int device = 0; device < vertexBuffers.count; ++device)
            spine.WriteVertexWeights(vertexBuffers.VertexBuffer(device), fishModel->vertexCount, layout.elements, 0.0001f);
    if (fishModel->pointSets)
        fishModel->pointSets->BindVertexStride(stride);
    FinishSetup();
    D3DXMATRIX identity;
    // The attach point is set with the spine at rest in the identity placement and the head frame
    // moved along z by the centre of the model's box.
    D3DXMatrixIdentity(&identity);
    spine.Reset(identity);
    attachFrame = &spine.Head().frame;
    D3DXVECTOR3 centre;
    fishModel->box.Centre(centre);
    spine.Head().frame._43 += centre.z;
    SetAttachPoint("mo");
}

void Fish::FinishSetup()
{
    // The spine holds addresses of this object's own members, so both SetModel and CopyFish end up
    // here: a copy must point at its own timers, not at those of its source.
    spine.turnTimer = &turnTimer;
    spine.burstTimer = &burstTimer;
    spine.SetAttributes(attributes ? &attributes->block : nullptr);
    Creature::FinishSetup();
    attachFrame = &spine.Head().frame;
    needsInterval = RandomAround(1.5f, 0.5f);
}

void Fish::CopyFish(const Fish* other, bool shareBuffers)
{
    if (!other)
        return;
    Creature::CopyFrom(other, shareBuffers);
    spine.BindMotion(&motion);
    spine.CopyFrom(other->spine);
    FinishSetup();
}

Creature* Fish::Clone() const
{
    // Made without a model, because CopyFish brings the model and the spine over from this fish.
    // The caller owns the result.
    auto* copy = new Fish(speciesId, nullptr, attributes);
    copy->CopyFish(this, false);
    return copy;
}

void Fish::CreateStateTable()
{
    states.DeleteAll();
    for (int i = 0; i < kStateCount; ++i)
        states.Add(nullptr);
    // The pointers are cleared before SetState runs, since the states they named went with
    // DeleteAll and must not be asked to exit.
    currentState = previousState = defaultState = nullptr;
    SetState(FishStateIndex::Cruise, StateArgument{});
    previousState = defaultState = currentState;
}

void Fish::SetState(int stateIndex, const StateArgument& argument)
{
    // Asking for the current state changes nothing, and its new argument is dropped. Other states
    // are made on first entry and stay in their slot for later use.
    if (IsInState(stateIndex) || stateIndex < 0 || stateIndex >= states.count)
        return;
    BehaviourState*& entry = states[uint32_t(stateIndex)];
    if (!entry)
        entry = CreateFishState(this, stateIndex);
    // The pecking and zone states are never entered: their slots stay empty.
    if (!entry)
        return;
    SwitchToState(entry, argument);
}

void Fish::Reset(const D3DXMATRIX* matrix)
{
    Creature::Reset(matrix);
    D3DXMATRIX placement;
    if (matrix)
        placement = *matrix;
    else
        D3DXMatrixIdentity(&placement);
    spine.Reset(placement);
}

void Fish::ResetMotion()
{
    motion.Reset();
    // The nodes carry velocities and forces of their own, so resetting the motion alone would
    // leave the chain moving. Their frames stay, and the body keeps its pose.
    for (SpineSegment& node : spine.nodes) {
        node.velocity = D3DXVECTOR3(0.f, 0.f, 0.f);
        node.force = D3DXVECTOR3(0.f, 0.f, 0.f);
    }
}

void Fish::ScaleSpeed(float f)
{
    // The limit comes from the present speed, not from the old limit: at speed 2 a factor of 0.5
    // sets it to 1.
    motion.SetSpeedLimit(f * motion.speed);
    spine.Head().ScaleVelocities(f);
}

void Fish::OnPoked()
{
    needs.mood = 0.f;
    const float spread = RandomSpread();
    // The angle is in radians: a spread of 0.5 gives pi/4, or 45 degrees.
    spine.StartTurn(spread * kPi / 2.f, RandomAround(0.4f, 0.1f), true);
    SetMorphRange(0.f, 0.f);
}

void Fish::Update(float dt)
{
    // While the fish touches a rock the steering is the push straight out of it.
    D3DXVECTOR3 outOfRock(0.f, 0.f, 0.f);
    // Taken before StepBehaviour, as a state may change the steering. A zero vector afterwards
    // means no rock is being touched.
    if (!IsNotAvoiding())
        D3DXVec3Normalize(&outOfRock, &motion.steering);
    StepBehaviour(dt);
    if (!aimCurve) {
        KeepInTank();
        const bool touching = D3DXVec3LengthSq(&outOfRock) > 0.f && g_ObstacleList;
        SpineSegment before[BodySpine::kNodeCount];
        if (touching)
            std::copy(std::begin(spine.nodes), std::end(spine.nodes), before);
        // bodyCentre still holds the middle from before this step. The test below undoes a step
        // only when it leads from outside a rock to inside; a fish already inside may keep moving,
        // or it could never get out.
        spine.Update(dt);
        // A rock is solid: a step that would take the body's middle into it is not taken, and the head
        // stops pressing against it while the steering turns the fish away.
        if (touching && g_ObstacleList->Contains(MiddleOfBody()) && !g_ObstacleList->Contains(bodyCentre))
            spine.Restore(before);
        if (touching)
            spine.StopVelocityInto(outOfRock);
        world = spine.placement;
    }
    UpdatePartControllers(dt);
}

D3DXVECTOR3 Fish::MiddleOfBody() const
{
    D3DXVECTOR3 centre(0.f, 0.f, 0.f);
    if (model)
        model->box.Centre(centre);
    return spine.PointOnBody(centre);
}

void Fish::KeepInTank()
{
    spine.keepInWater = g_CreatureManager && g_CreatureManager->hasOcean;
    if (!spine.keepInWater)
        return;
    // The chain runs along the body's middle: it keeps the body's half thickness from the glass.
    const AxisBox& tank = g_CreatureManager->tankBox;
    const float margin = std::max(collisionBox.half.x, collisionBox.half.y);
    for (int axis = 0; axis < 3; ++axis) {
        // In a tank thinner than two margins the limits would cross, so both stop at the middle.
        // For 0 to 10 and a margin of 2 the result is 2 to 8; for 0 to 2 and a margin of 3 both
        // become 1.
        const float middle = 0.5f * (tank.min[axis] + tank.max[axis]);
        spine.water.min[axis] = std::min(tank.min[axis] + margin, middle);
        spine.water.max[axis] = std::max(tank.max[axis] - margin, middle);
    }
}

void Fish::UpdateDerived()
{
    // The inverse comes first: the loop below uses it to bring world points into the fish's own
    // space, and PrepareDraw passes it to the effect.
    MatrixInverseTo(world, inverseWorld);
    const float s = motion.scale;
    // The scaled body hangs from the head, its centre ahead of the origin by the collision offset: the
    // model's box at the fish's scale around that centre, grown to take in the middle and the tail of
    // the body as it bends.
    AxisBox box{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
    if (model) {
        D3DXVECTOR3 centre;
        model->box.Centre(centre);
        // Half the box at the fish's scale: a width of 4 at scale 2 gives 4 * 0.5 * 2 = 4.
        const D3DXVECTOR3 half = (model->box.max - model->box.min) * (0.5f * s);
        centre = centre * s + D3DXVECTOR3(0.f, 0.f, collisionCentreOffset);
        box = AxisBox{centre - half, centre + half};
        if (spine.bones.count > 0) {
            const SpineBone& tail = spine.bones[uint32_t(spine.bones.count - 1)];
            const D3DXVECTOR3 reach(half.x, half.y, 0.f);
            for (D3DXVECTOR3 p : {D3DXVECTOR3(tail.frame._41, tail.frame._42, tail.frame._43), MiddleOfBody()}) {
                Vec3TransformCoordInPlace(p, inverseWorld);
                box.Extend(p - reach, p + reach);
            }
        }
    }
    worldCorners.FromAxisBoxTransformed(world, box);

    // The collision box turns with the head's placement but sits at the middle of the bent body,
    // hence the replaced translation row.
    collisionMatrix = world;
    bodyCentre = MiddleOfBody();
    SetRow(collisionMatrix, 3, bodyCentre);

    if (attachFrame) {
        headFrame = *attachFrame;
        PlaceMouth(headFrame);
    }
    if (morphPlayers.count > 0)
        UpdateMorphBySpeed();
}

bool Fish::PrepareDraw()
{
    if (!model || !vertexBuffers.VertexBuffer(g_CurrentDeviceIndex))
        return false;
    // The palette is cut to kMaxBones entries, however many matrices the spine has.
    const int bones = std::min<int>(spine.blendMatrices.count, BodySpine::kMaxBones);
    BindStreams();
    ID3DXEffect* shared = g_SharedEffect.CurrentEffect();
    // Without a shared effect the streams are bound all the same, and the caller goes on to draw
    // its subsets.
    if (!shared)
        return true;
    shared->SetInt(g_SharedEffect.Handle(kSharedSkinBones), 1);
    shared->SetMatrixArray(g_SharedEffect.Handle(kSharedSkinPalettes), spine.blendMatrices.items, UINT(bones));
    g_SharedEffect.SetModelInverse(inverseWorld);
    return true;
}

void Fish::Draw()
{
    if (!PrepareDraw())
        return;
    for (UINT subset = 0; subset < model->SubsetCount(); ++subset)
        DrawSubsetTextured(subset);
}

void Fish::DrawSubsets()
{
    if (!PrepareDraw())
        return;
    for (UINT subset = 0; subset < model->SubsetCount(); ++subset)
        DrawSubsetPasses(subset);
}

void Fish::AimAtTarget()
{
    if (!aimCurve || !attachFrame)
        return;
    D3DXMATRIX head = spine.Head().frame;
    const D3DXVECTOR3 mouth = MouthPosition();
    // The head keeps its present distance from the mouth when it moves: with the head at z 5, the
    // mouth at 7 and the target at 20, the offset is -2 and the head goes to 18.
    const D3DXVECTOR3 offset = Row(head, 3) - mouth;
    const D3DXVECTOR3 target = aimCurve->current;
    MatrixSetBasis(head, target - mouth, Row(head, 1));
    SetRow(head, 3, target + offset);
    spine.DragByHead(head, false);
    spine.UpdateSegments();
}
