// The base of every animal of the tank (fish and tidewrens): a scene object with a species, a motion
// record that sums steering forces, needs that drift with time, a table of behaviour states, the
// prioritised steering forces (obstacles, zones, school, walls, leader), the neighbours the creature
// manager finds each frame, a mouth with its food search, part controllers and a collision box.
// Bodies (fish, skinned tidewrens) turn the steering into movement; the states decide what to steer for.
#pragma once

#include "aquarium/BehaviourState.h"
#include "aquarium/CreatureMotion.h"
#include "aquarium/CreatureNeeds.h"
#include "aquarium/SceneObject.h"
#include "core/DynArray.h"
#include "models/CollisionInstance.h"
#include "models/PartPlayerList.h"

#include <cstdint>
#include <memory>

class Creature;
class FishAttributes;
class FishSchool;
class PartControllerSet;
struct FoodPellet;
struct LinearMover;

// What a creature knows of one neighbour this frame: how near it is, how much it counts (1 close, 0 at
// the sum of both body lengths) and the push it gives towards or away from it.
struct NeighbourEntry {
    Creature* creature;
    float distance;
    float weight;
    D3DXVECTOR3 offset;
};

// Part types of the players a creature drives.
namespace CreaturePart {
enum : uint8_t {
    Mouth = 2,
    LeftFin = 3,
    RightFin = 4,
    DorsalMorph = 5,
    BodyMorph = 8,
};
}

class Creature : public SceneObject {
public:
    static constexpr float kMaxForce = 1.2f;
    static constexpr float kObstaclePriority = 99999.f;

    explicit Creature(int32_t species, FishAttributes* attributeRecord = nullptr);
    // The states exit as in ResetStates; the part-controller set is given back.
    ~Creature() override;

    // The world-setting slot: Reset.
    void SetWorld(const D3DXMATRIX* matrix) final { Reset(matrix); }
    using SceneObject::CopyFrom;

    // 0 for every creature but the tidewrens, which answer their kind.
    virtual int Kind() const { return 0; }
    // s times the species' size factor becomes the motion scale; the body length and the collision
    // box follow it.
    virtual void SetScale(float s);
    // Species, zone key, attributes and attach point, then the scene object's copy.
    virtual void CopyFrom(const Creature* other, bool shareBuffers);
    // A new creature like this one; none in the base.
    virtual Creature* Clone() const { return nullptr; }
    // After the model is bound: part controllers, unit length, scale 1.
    virtual void FinishSetup();
    virtual void BindPartControllers();
    // The part players on the creature's own vertices, then the derived data.
    virtual void UpdatePartControllers(float dt);
    // Each kind of creature has its own table; nothing in the base.
    virtual void SetState(int stateIndex, const StateArgument& argument)
    {
        (void)stateIndex;
        (void)argument;
    }
    virtual void OnPoked() {}
    // Not pushed into an obstacle and in a state that may be interrupted.
    virtual bool IsAvailable() const;
    virtual void ResetMotion() { motion.Reset(); }
    virtual void ScaleSpeed(float f) { motion.SetSpeedLimit(f * motion.speed); }
    // Above minSpeed, the speed shrinks by f squared; true when it did.
    virtual bool SlowDown(float minSpeed, float f);
    virtual bool IsNotAvoiding() const { return obstacleContact == 0.f; }
    virtual bool IsFree() const { return IsNotAvoiding() && crowd == 0.f; }
    virtual void ResetPriority() { priority = basePriority; }
    // The push back into the middle of the water as the body centre nears the ocean box's sides.
    virtual bool ComputeWallAvoidance(D3DXVECTOR3& out) const;
    virtual bool ApplyWallAvoidance();
    // Stops rising steering at the water's top (or the top of the view at the tank's back) and sinking
    // steering at its bottom; true when it stopped it.
    virtual bool ClampVertical();
    // The push out of the first obstacle the collision box touches, or back across the water's side
    // when the body centre is past it; it stands for all the steering.
    virtual bool AvoidObstacles(float dt);
    // The offsets of the neighbours at least as urgent as this one, at the max force.
    virtual void ComputeSchoolForce(D3DXVECTOR3& out, const Creature* excluded) const;
    virtual bool ApplySchoolForce(const Creature* excluded);
    virtual bool ApplyZoneRepulsion();
    // Alignment with the school's heading when near its leader, a pull towards the leader when far.
    virtual void ComputeLeaderFollow(D3DXVECTOR3& out) const;
    virtual bool ApplyLeaderFollow();
    virtual void OpenMouth(float duration);
    // The fin players beat forwards at their normal rate again; the turn state is cleared.
    virtual void ResetFins();
    // The fin players beat slowly backwards at the rate given.
    virtual void SetFinRate(float rate);
    // The body turns its mouth along the aim curve; nothing in the base.
    virtual void AimAtTarget() {}

    // No aim curve, the motion reset, max force 1.2, then the world matrix.
    virtual void Reset(const D3DXMATRIX* matrix);

    // The state's update every frame; at each needs interval the needs tick and the state checks.
    void StepBehaviour(float dt);
    void Dash(float f);
    // The mouth point: the centre of the model's point set of that name (plus the attach offset),
    // in the attach frame's space.
    void SetAttachPoint(const char* pointSetName);
    // The mouth matrix from the attach frame in world space: its axes, the attach point as position.
    void PlaceMouth(const D3DXMATRIX& attachFrameWorld);
    // A free pellet ahead of the mouth, searched in ever wider and longer cones.
    FoodPellet* FindPellet() const;
    // Clearing or replacing a curve marks the old one finished.
    void SetAimCurve(LinearMover* curve);
    // True (no force) when within arrival body lengths of point; else steers there by gain.
    bool SeekPoint(const D3DXVECTOR3& point, float arrival, float gain);
    // The same from another point of the body (the mouth, the tail); radius in body lengths, set to
    // the distance in body lengths when not arrived.
    bool SeekPointFrom(const D3DXVECTOR3& target, const D3DXVECTOR3& from, float& radius, float gain);
    // As SeekPointFrom, but the radius given is in world units.
    bool SeekPointFromRaw(const D3DXVECTOR3& target, const D3DXVECTOR3& from, float& radius, float gain);
    // The neighbour of the greatest weight (the first of equal ones); null when none qualifies.
    const NeighbourEntry* StrongestNeighbour(bool otherSpeciesOnly, bool availableOnly) const;
    // Both the current and the previous state become the default one, then the two exit.
    void ResetStates();
    // The previous state becomes current with the base priority of a new state; the one that was current
    // exits, then the new one resumes.
    void ReturnToPreviousState();
    // The current state ends when its partner is the creature that goes; it is forgotten first.
    void ForgetPartner(const Creature* gone);
    void SetMorphRange(float low, float high);
    void UpdateMorphBySpeed();
    // A distance in body lengths; the distance itself when the body has no length.
    float InBodyLengths(float distance) const;
    // Whether the placement, the motion and the body centre are all finite numbers.
    bool IsFinite() const;

    D3DXVECTOR3 Position() const { return {world._41, world._42, world._43}; }
    D3DXVECTOR3 MouthPosition() const { return {mouthMatrix._41, mouthMatrix._42, mouthMatrix._43}; }
    D3DXVECTOR3 Forward() const { return {world._31, world._32, world._33}; }

    int32_t speciesId;
    int32_t zoneKey = 0;
    float needsTimer = 0.f;
    float needsInterval = 1.0f;
    CreatureMotion motion;
    CreatureNeeds needs;
    LinearMover* aimCurve = nullptr;       // the curve a state moves the mouth along; not owned
    FishAttributes* attributes = nullptr;  // the species' record of the attribute cache, or none
    OwnedPtrArray<BehaviourState> states;  // made lazily by the kind's SetState
    BehaviourState* currentState = nullptr;
    BehaviourState* previousState = nullptr;
    BehaviourState* defaultState = nullptr;
    PartControllerSet* partControllers = nullptr;  // the model's, one reference held
    PartPlayerList partPlayers;
    DynArray<PartPlayer*> morphPlayers;  // started morph players of partPlayers
    D3DXVECTOR3 attachOffset{0.f, 0.f, 0.03f};  // unit lengths
    D3DXVECTOR3 attachPoint{0.f, 0.f, 0.f};     // the mouth, in the attach frame's space
    const D3DXMATRIX* attachFrame = nullptr;     // the frame that carries the mouth; none without one
    D3DXMATRIX headFrame;                         // the bodies' copy of that frame
    float basePriority = 0.f;
    float priority = 0.f;
    float schoolWeight = 1.0f;
    float crowd = 0.f;
    DynArray<NeighbourEntry> neighbours;
    FishSchool* school = nullptr;
    float obstacleContact = 0.f;  // 0 when clear, else the push along the velocity
    float obstacleContactTime = 0.f;
    CollisionBox collisionBox{D3DXVECTOR3(0.f, 0.f, 0.f)};
    float collisionCentreOffset = 0.f;  // along the forward axis, for the bodies to place the box
    D3DXMATRIX collisionMatrix;
    std::unique_ptr<CollisionInstance> collisionInstance;
    D3DXVECTOR3 bodyCentre{0.f, 0.f, 0.f};  // kept by the body
    D3DXMATRIX mouthMatrix;                  // the attach frame's axes at the world mouth point
    MotionTimer turnTimer;
    MotionTimer burstTimer;

protected:
    // Whether the current state records that index; SetState of every kind begins with it.
    bool IsInState(int stateIndex) const { return currentState && currentState->index == stateIndex; }
    // The rest of SetState: the current state exits, the given one becomes current with the base
    // priority 0 and enters.
    void SwitchToState(BehaviourState* state, const StateArgument& argument);

private:
    // Whether the body centre lies past the ocean box's sides; inward then points back in across them.
    bool OutsideWater(D3DXVECTOR3& inward) const;
    void StartMorphPart(uint8_t partType);
    void ReleasePartControllers();
};
