// The procedural spine that bends a fish: five mass points pulled by springs behind a head node,
// pushed sideways by the swim wave and by turn impulses, smoothed by a B-spline along which a row of
// rigid body pieces is laid from head to tail. Each piece gives one blend matrix; every vertex of the
// fish blends between two of them by the weight written once into its vertices. The spine also moves
// its creature: it integrates the motion record, turns the steering into turns and pitches of the
// head, and hands back the velocity and the world placement.
#pragma once

#include "aquarium/BSplinePath.h"
#include "aquarium/CreatureMotion.h"
#include "core/AxisBox.h"
#include "core/DynArray.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

struct FishAttributeBlock;

// The body's step of this frame (the frame time, at most 0.04 s) and the share of a chain node's
// velocity kept over it (1e-9 per second).
extern float g_SpineTimeStep;
extern float g_SpineDamping;

// One rigid piece of the body, head first.
struct SpineBone {
    float bindZ;        // the piece's head end on the model's z axis
    float length;       // along z
    D3DXMATRIX frame;   // current orientation, its position the head end
};

// A mass point of the chain; rows of frame: right, up, forward, position.
struct SpineSegment {
    float restLength = 0.f;  // to the node before it (0 for the head node)
    float stiffness = 1.f;
    float forceFactor = 1.f;
    D3DXVECTOR3 velocity{0.f, 0.f, 0.f};
    D3DXVECTOR3 force{0.f, 0.f, 0.f};
    D3DXMATRIX frame;
    SpineSegment* next = nullptr;

    SpineSegment();
    // Over this node and every node after it.
    void ScaleVelocities(float factor);

    D3DXVECTOR3 Position() const { return {frame._41, frame._42, frame._43}; }
    D3DXVECTOR3 Right() const { return {frame._11, frame._12, frame._13}; }
    D3DXVECTOR3 Up() const { return {frame._21, frame._22, frame._23}; }
    D3DXVECTOR3 Forward() const { return {frame._31, frame._32, frame._33}; }
    void SetPosition(const D3DXVECTOR3& p) { frame._41 = p.x, frame._42 = p.y, frame._43 = p.z; }
};

// Which two pieces a vertex follows and how much of the first.
struct SpineWeight {
    uint8_t bone;
    uint8_t other;
    float weight;  // of bone; 1 - weight of other
};

// The pieces and their blend matrices.
class SpineChain {
public:
    DynArray<SpineBone> bones;
    float pivotFraction = 0.5f;  // of the body length from the head back to the creature's origin
    float bodyLength = 0.f;      // L, model units
    float dragFactor = 0.9f;     // how much of the head's forward movement drags the body along
    DynArray<D3DXMATRIX> blendMatrices;  // one per bone
};

class BodySpine : public SpineChain {
public:
    static constexpr int kNodeCount = 5;
    // The most pieces a body has: one blend matrix each in the effect's palette.
    static constexpr int kMaxBones = 20;
    // A model shorter than this along z still gets a body this long, so that nothing divides by 0.
    static constexpr float kShortestBody = 0.001f;

    // The frame's dt (seconds) becomes the shared step; a dt that is not a positive number gives 0.
    static void SetTimeStep(float dt);

    BodySpine();
    BodySpine(const BodySpine&) = delete;
    BodySpine& operator=(const BodySpine&) = delete;

    // The pieces and nodes for a model box and segment count (0: 8), a straight path through them.
    void BuildFromMesh(const AxisBox& box, int segmentCount);
    // Bones, body length and nodes of other (the nodes linked among this spine's own), then the path.
    void CopyFrom(const BodySpine& other);
    // Stiffness, wave frequency, pivot and drag from the species' block (kept, not owned).
    void SetAttributes(const FishAttributeBlock* block);
    // The motion record the spine integrates (not owned); its unit length becomes L.
    void BindMotion(CreatureMotion* record);
    // The chain at rest, straight behind the head, for the owner's placement.
    void Reset(const D3DXMATRIX& matrix);
    // The head at the owner's placement moved forward by L x pivot, then dragged there.
    void PlaceAt(const D3DXMATRIX& matrix, bool rebuild);
    // Rebuild: the chain laid straight behind the head. Otherwise the body follows a share of the
    // head's forward movement, and the head node takes the head matrix.
    void DragByHead(const D3DXMATRIX& head, bool rebuild);
    // A turn of angle over duration seconds: 1 when a turn impulse started, 0 when only nudged (a slow
    // turn, or one while a turn runs, unless random; random also shortens the duration at random).
    int StartTurn(float angle, float duration, bool random);
    // A push of the head up or down (a positive angle pitches down) over duration seconds.
    void StartPitch(float angle, float duration);
    // One frame: motion, turns, pitch, swim wave, thrust, the chain, the pieces, then the velocity and
    // the owner's placement.
    void Update(float dt);
    // The path through the nodes (tail first) and the pieces along it.
    void UpdateSegments();
    // The chain back where it was (a step not taken), at rest, its pieces and the owner's placement
    // with it.
    void Restore(const SpineSegment (&saved)[kNodeCount]);
    // The head keeps only the part of its velocity that does not run against the outward unit normal.
    void StopVelocityInto(const D3DXVECTOR3& outward);

    // The pieces a vertex at model z follows: the piece it lies in, blended smoothly toward the next
    // piece on either side (1 in the middle of a piece, 0.5 at a border).
    SpineWeight WeightAt(float z, float tolerance) const;
    // WeightAt for every vertex of the declaration's layout, written into its blend weight and (as
    // bytes 0 and 1) its blend indices, where the declaration has them.
    void WriteVertexWeights(BYTE* vertices, UINT count, const D3DVERTEXELEMENT9* declaration, float tolerance) const;
    // Where a point of the model lies on the bent body, placed as the effect places the vertices.
    D3DXVECTOR3 PointOnBody(const D3DXVECTOR3& modelPoint) const;
    // The same into a vertex buffer, no further than it holds; false when it cannot be locked.
    bool WriteVertexWeights(IDirect3DVertexBuffer9* buffer, UINT count, const D3DVERTEXELEMENT9* declaration,
                            float tolerance) const;

    SpineSegment& Head() { return nodes[0]; }
    const SpineSegment& Head() const { return nodes[0]; }
    const SpineSegment& Tail() const { return nodes[kNodeCount - 1]; }

    SpineSegment nodes[kNodeCount];
    float pitchStrength = 0.f;
    MotionTimer pitchTimer;
    float turnImpulse = 0.f;
    float turnNudge = 0.f;
    float spineScale = 0.f;  // 120 x L
    CreatureMotion* motion = nullptr;                  // the owner's
    const FishAttributeBlock* attributes = nullptr;    // the species'
    MotionTimer* turnTimer = nullptr;                   // the owner's
    MotionTimer* burstTimer = nullptr;                  // the owner's
    float wavePhase = 0.f;        // 0..1
    float waveFrequency = 1.0f;   // cycles per second
    float waveAmplitude = 0.2f;
    BSplinePath path;
    // The owner's world matrix as the last Update left it: the head node moved back by L x pivot.
    D3DXMATRIX placement;
    // Where the chain may be, when set: the water less the body's own thickness. The glass stops a
    // body that the steering has not yet turned, so that it never swims through it.
    AxisBox water{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
    bool keepInWater = false;

private:
    void BuildSegments(const AxisBox& box, int segmentCount);
    void BuildSegmentMatrices();
    void LinkNodes();
    void SwimWave(float dt);
    void TurnForces(float dt);
    void PitchForce(float dt);
    void IntegrateChain(float dt);
    void KeepInWater();
    // The owner's world matrix from the head node.
    void PlaceOwner();
};
