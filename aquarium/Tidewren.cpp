#include "aquarium/Tidewren.h"

#include "aquarium/CreatureManager.h"
#include "aquarium/FishAttributes.h"
#include "aquarium/ObstacleList.h"
#include "aquarium/RandomValues.h"
#include "aquarium/TidewrenStates.h"
#include "core/MatrixHelpers.h"
#include "models/ANAnimSet.h"
#include "models/ANAnimSetList.h"
#include "models/ANController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The mouth's offset from the centre of the "mo" group, in unit lengths, by kind.
const D3DXVECTOR3 kAttachOffsetKind1(0.f, -0.02f, 0.01f);
const D3DXVECTOR3 kAttachOffsetKind2(0.f, 0.02f, 0.04f);

constexpr float kYawRampTime = 2.f;  // seconds a yaw of one side ramps in
constexpr float kMaxYawRate = 0.2f;
constexpr float kTiltFloor = -0.1f;
constexpr float kRockClearance = 0.02f;  // how near the rocks a step may take the body's middle

}  // namespace

Tidewren::Tidewren(int32_t species, MeshFrame* newModel, FishAttributes* attributeRecord)
    : SkinnedBody(species, newModel, attributeRecord)
{
    needs.hungerRate = kHungerRate;
    needs.roamRate = kRoamRate;
    CreateStateTable();
}

Tidewren::~Tidewren() { ResetStates(); }

void Tidewren::CreateStateTable()
{
    states.DeleteAll();
    for (int i = 0; i < TidewrenState::TableSize; ++i)
        states.Add(nullptr);
    currentState = previousState = defaultState = nullptr;
    SetState(TidewrenState::Idle, {});
    previousState = defaultState = states[TidewrenState::Idle];
}

void Tidewren::SetState(int stateIndex, const StateArgument& argument)
{
    if (stateIndex < 0 || stateIndex >= TidewrenState::Count || stateIndex >= states.count)
        return;
    if (IsInState(stateIndex))
        return;
    BehaviourState*& entry = states.items[stateIndex];
    if (!entry) {
        switch (stateIndex) {
        case TidewrenState::Idle: entry = new TidewrenIdleState(this); break;
        case TidewrenState::GoToPoint: entry = new TidewrenGoToPointState(this); break;
        case TidewrenState::ApproachViewer: entry = new TidewrenApproachViewerState(this); break;
        case TidewrenState::ChasePellet: entry = new TidewrenChasePelletState(this); break;
        case TidewrenState::ApproachPellet: entry = new TidewrenApproachPelletState(this); break;
        case TidewrenState::BitePellet: entry = new TidewrenBitePelletState(this); break;
        case TidewrenState::Poked: entry = new TidewrenPokedState(this); break;
        case TidewrenState::FollowFeeder: entry = new TidewrenFollowFeederState(this); break;
        case TidewrenState::GoToDock: entry = new TidewrenGoToDockState(this); break;
        case TidewrenState::Docked: entry = new TidewrenDockedState(this); break;
        }
    }
    SwitchToState(entry, argument);
}

void Tidewren::OnPoked()
{
    if (kind == 1 && dockStage == 2)
        ReturnToPreviousState();
    else
        SetState(TidewrenState::Poked, {});
}

void Tidewren::ResetMotion()
{
    yawTarget = yawRamp = yawRate = 0.f;
    drift = D3DXVECTOR3(0.f, 0.f, 0.f);
    motion.Reset();
}

void Tidewren::SetupFrames()
{
    attachOffset = kind == 2 ? kAttachOffsetKind2 : kAttachOffsetKind1;
    AttachToFrame("B04", "mo");
    // The tree is combined at rest from the model root now, so this is the tip's height in the model.
    if (const ANFrameNode* tip = frames.FindByName("T04"))
        tailHeight = tip->matrix._42;
}

void Tidewren::SetupRig(int newKind, ANAnimSetList* pool)
{
    kind = newKind;
    SetupFrames();
    if (!pool)
        return;
    std::unique_ptr<ANController> made(pool->CreateController(0, 2, 30));
    if (!made)
        return;
    SetController(made.get());
    // Kept by the model, so that every later tidewren of it (a copy, a clone) clones this one.
    if (model)
        model->controller = std::move(made);
    for (int row = 0; row < TidewrenRow::Count; ++row) {
        rows[row].RemoveAll();
        for (const char* letter = kRowLetters[row]; *letter; ++letter) {
            const char text[2] = {*letter, 0};
            pool->SelectByName(rows[row], text);
        }
    }
}

void Tidewren::PlayRow(int row, int index)
{
    if (row < 0 || row >= TidewrenRow::Count || !controller)
        return;
    const DynArray<ANAnimSet*>& sets = rows[row];
    if (sets.count == 0)
        return;
    const int last = sets.count - 1;
    const int chosen = index < 0 ? std::min(int(RandomUnit() * float(sets.count)), last) : std::min(index, last);
    if (!sets[chosen]->set)
        return;
    controller->Queue(sets[chosen]->set);
    controller->endMargin = row == TidewrenRow::Anchor ? kAnchorMargin : 0.f;
}

bool Tidewren::AnimationNearEnd() const
{
    if (!controller)
        return true;
    // The set a state just asked for has not started yet: it is not near its end, whatever the one
    // before it (perhaps stopped on its last pose) is.
    if (controller->pendingSet || controller->queue.count > 0)
        return false;
    return controller->IsNearEnd(controller->endMargin);
}

void Tidewren::CopyTidewren(const Tidewren* other, bool shareBuffers)
{
    if (!other)
        return;
    kind = other->kind;
    SkinnedBody::CopyFrom(other, shareBuffers);
    for (int row = 0; row < TidewrenRow::Count; ++row)
        rows[row] = other->rows[row];
    SetupFrames();
}

Creature* Tidewren::Clone() const
{
    auto* copy = new Tidewren(speciesId, nullptr, attributes);
    copy->CopyTidewren(this, false);
    return copy;
}

D3DXVECTOR3 Tidewren::TailAnchor() const
{
    const D3DXVECTOR3 up(world._21, world._22, world._23);
    return Position() + up * (tailHeight * motion.scale);
}

void Tidewren::PlaceTailAt(const D3DXVECTOR3& point)
{
    const D3DXVECTOR3 up(world._21, world._22, world._23);
    const D3DXVECTOR3 position = point - up * (tailHeight * motion.scale);
    world._41 = position.x;
    world._42 = position.y;
    world._43 = position.z;
}

void Tidewren::Swim(float dt)
{
    motion.Integrate(dt);

    float y = 0.f;
    if (!turnTimer.Running()) {
        float yaw = 0.f, rate = 0.f;
        if (motion.TurnFromSteering(yaw, rate)) {
            y = yaw;
            if (std::fabs(yaw) > 0.5f) {
                yawTarget = yaw;
                turnTimer = {0.0, double(rate)};
            }
        }
    }
    if (turnTimer.Running()) {
        y = yawTarget;
        turnTimer.elapsed = std::min(turnTimer.elapsed + double(dt), turnTimer.duration);
    }
    // A turn that keeps its side eases in over the ramp time; one that is no longer asked for, or is
    // asked for the other way, eases off.
    if (y != 0.f && (yawRate == 0.f || (yawRate > 0.f) == (y > 0.f))) {
        if (yawRamp < kYawRampTime) {
            yawRamp = std::min(yawRamp + dt, kYawRampTime);
            y *= std::sin(yawRamp * std::numbers::pi_v<float> / 2.f);
        }
        yawRate = std::clamp(yawRate + 0.15f * y, -kMaxYawRate, kMaxYawRate);
    } else {
        yawRamp = 0.f;
        yawRate *= 1.f - dt;
    }
    if (std::fabs(yawRate) < 0.001f)
        yawRate = 0.f;
    if (yawRate != 0.f)
        MatrixRotateBasisY(world, dt * yawRate);

    const float s = motion.speed;
    const D3DXVECTOR3 forward = Forward();
    const float normalSpeed = attributes ? attributes->block.fNormalSpeed : 1.f;
    const float b = s * normalSpeed * motion.bodyLength * dt;
    const D3DXVECTOR3 from = Position();
    drift += forward * b;
    world._41 += dt * drift.x;
    world._42 += dt * drift.y;
    world._43 += dt * drift.z;
    float vertical = 0.f;
    if (b != 0.f && motion.VerticalSteering(vertical) && !ClampVertical())
        world._42 += b * vertical;
    KeepOutOfSolids(from);
    drift *= 1.f - dt;
    motion.velocity = forward * s;
    if (kind == 1)
        tilt = (1.f - dt / 4.f) * (tilt + 0.1f * s * dt);
}

void Tidewren::StepAlongRocks(const D3DXVECTOR3& from, const D3DXVECTOR3& offset)
{
    // The middle keeps a clearance from the rocks. Nearer (its pose bobs it, a turn swings it, or it
    // was placed there), it is moved out to the clearance along the nearest surface's normal.
    D3DXVECTOR3 start = from, away(0.f, 0.f, 0.f);
    float clearance = g_ObstacleList->Clearance(bodyCentre, kRockClearance, &away);
    if (clearance < kRockClearance) {
        start += away * (kRockClearance - clearance);
        clearance = g_ObstacleList->Clearance(start + offset, kRockClearance);
    }
    // A step keeps the middle out of the rocks, and no nearer to them than the clearance or than it
    // already is. The whole step; else, against a rock, its level part or its rising or sinking alone,
    // so that the body slides along the rock; else none, and the body turns away at its full rate.
    const float least = std::min(clearance, kRockClearance);
    const D3DXVECTOR3 step = Position() - from;
    const D3DXVECTOR3 tries[3] = {step, {step.x, 0.f, step.z}, {0.f, step.y, 0.f}};
    int taken = 0;
    for (; taken < 3; ++taken) {
        if (!(D3DXVec3LengthSq(&tries[taken]) > 0.f))
            continue;
        const float after = g_ObstacleList->Clearance(start + offset + tries[taken], kRockClearance);
        if (after > 0.f && after >= least)
            break;
    }
    const D3DXVECTOR3 to = taken < 3 ? start + tries[taken] : start;
    world._41 = to.x;
    world._42 = to.y;
    world._43 = to.z;
    // The drift goes on along the level; the rock takes it when the level part of the step is not taken.
    if (taken > 1)
        drift = D3DXVECTOR3(0.f, 0.f, 0.f);
    if (taken == 3 && D3DXVec3LengthSq(&step) > 0.f)
        yawRate = yawRate < 0.f ? -kMaxYawRate : kMaxYawRate;
}

void Tidewren::KeepOutOfSolids(const D3DXVECTOR3& from)
{
    // Where the body's middle lies from its origin, as the last bounds found it.
    const D3DXVECTOR3 offset = bodyCentre - from;
    if (g_ObstacleList)
        StepAlongRocks(from, offset);
    const D3DXVECTOR3 centre = Position() + offset;
    if (!g_CreatureManager || !g_CreatureManager->hasOcean)
        return;
    const AxisBox& water = g_CreatureManager->tankBox;
    const float margin[3] = {collisionBox.half.x, 0.f, collisionBox.half.z};
    for (int axis : {0, 2}) {
        const float middle = 0.5f * (water.min[axis] + water.max[axis]);
        const float low = std::min(water.min[axis] + margin[axis], middle);
        const float high = std::max(water.max[axis] - margin[axis], middle);
        const float inside = std::clamp(centre[axis], low, high);
        if (inside == centre[axis])
            continue;
        world.m[3][axis] += inside - centre[axis];
        // The glass takes the drift that pressed against it.
        if ((inside > centre[axis]) == (drift[axis] < 0.f))
            drift[axis] = 0.f;
    }
}

void Tidewren::Update(float dt)
{
    StepBehaviour(dt);
    if (dockStage == 0)
        Swim(dt);
    else if (kind == 1)
        tilt = tilt > 0.01f ? tilt * (1.f - 2.f * dt) : tilt - 0.1f * dt;
    if (tilt > tiltLimit)
        tilt *= 1.f - dt / 2.f;
    tilt = std::max(tilt, kTiltFloor);
    SkinnedBody::Update(dt);
}

template <typename DrawBody>
void Tidewren::DrawLeaning(DrawBody draw)
{
    if (tilt == 0.f) {
        draw();
        return;
    }
    // The lean is the drawing's only: the placement, its inverse and the mouth stay upright.
    const D3DXMATRIX upright = world, uprightInverse = inverseWorld;
    const D3DXVECTOR3 right(world._11, world._12, world._13);
    MatrixRotateAxisKeepPosition(world, right, tilt);
    MatrixInverseTo(world, inverseWorld);
    draw();
    world = upright;
    inverseWorld = uprightInverse;
}

void Tidewren::Draw()
{
    DrawLeaning([this] { SkinnedBody::Draw(); });
}

void Tidewren::DrawSubsets()
{
    DrawLeaning([this] { SkinnedBody::DrawSubsets(); });
}
