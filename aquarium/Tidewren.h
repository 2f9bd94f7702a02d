// The tank's upright sea creature, a skinned body played by animation sets: it swims by turning its
// world matrix and drifting forward, leans while drawn, chooses its animations from six rows of its
// pool, and (the first kind) anchors itself by the tail at the tank's docks.
#pragma once

#include "aquarium/DockPoint.h"
#include "aquarium/SkinnedBody.h"
#include "core/DynArray.h"

class ANAnimSet;
class ANAnimSetList;

// The tidewren's state table; the follow-the-feeder state records ChasePellet as its index, so that a
// request to chase changes nothing while it follows.
namespace TidewrenState {
enum : int {
    Idle = 0,
    GoToPoint = 1,
    ApproachViewer = 2,
    ChasePellet = 3,
    ApproachPellet = 4,
    BitePellet = 5,
    Poked = 6,
    FollowFeeder = 7,
    GoToDock = 8,
    Docked = 9,
    Count = 10,
    TableSize = 12,
};
}

// The animation rows, each the sets of the pool whose names hold one of its letters.
namespace TidewrenRow {
enum : int {
    Idle = 0,       // "MN"
    Swim = 1,       // "AG"
    Anchor = 2,     // "B": 0 curls the tail round the dock, 1 lets go
    Snap = 3,       // "CH"
    Startled = 4,   // "DI"
    Anchored = 5,   // "F"
    Count = 6,
};
}

class Tidewren : public SkinnedBody {
public:
    static constexpr float kHungerRate = 0.5f;
    static constexpr float kRoamRate = 0.02f;
    static constexpr float kAnchorMargin = 1.0f;  // seconds the anchoring row is looked ahead to its end
    static constexpr const char* kRowLetters[TidewrenRow::Count] = {"MN", "AG", "B", "CH", "DI", "F"};

    // Kind 1, the tidewren's needs rates, free swimming, upright, no dock, empty rows, idle.
    Tidewren(int32_t species, MeshFrame* newModel, FishAttributes* attributeRecord);
    // The states end first, while the body they play and the dock they hold are still there.
    ~Tidewren() override;

    // Behaviour, then swimming (turning, drifting forward, the lean) while free, then the skinned body.
    void Update(float dt) override;
    // Drawn leaning forward by the tilt about its own right axis; the outline leans with it.
    void Draw() override;
    void DrawSubsets() override;
    using SceneObject::DrawSubsets;
    int Kind() const override { return kind; }
    Creature* Clone() const override;
    // Only states 0 to 9; a state of that index already current stays as it is.
    void SetState(int stateIndex, const StateArgument& argument) override;
    // An anchored first-kind tidewren lets go of its dock; any other is startled.
    void OnPoked() override;
    // A tidewren is never chased.
    bool IsAvailable() const override { return false; }
    void ResetMotion() override;

    // The kind's mouth and rig: the controller made from the pool (kept by the model for every later
    // tidewren of it), and the six rows filled from the pool.
    void SetupRig(int newKind, ANAnimSetList* pool);
    // The mouth on "B04" with the kind's attach offset, and the tail height from "T04".
    void SetupFrames();
    // Queues a set of the row (index -1: a random one), and the controller's end margin for that row.
    // Nothing for an empty row.
    void PlayRow(int row, int index);
    // Whether the playing set is within the end margin of its end (always, without a controller).
    bool AnimationNearEnd() const;
    // The other's kind, body and rows, then the frames.
    void CopyTidewren(const Tidewren* other, bool shareBuffers);
    void CreateStateTable();

    // The tip of the tail in the world: the position moved along the up axis by the tail height.
    D3DXVECTOR3 TailAnchor() const;
    // Places the body so that the tip of its tail is at point.
    void PlaceTailAt(const D3DXVECTOR3& point);

    int kind = 1;
    int dockStage = 0;  // 0 free swimming, 1 anchoring, 2 anchored
    D3DXVECTOR3 drift{0.f, 0.f, 0.f};  // a forward velocity that decays
    float yawTarget = 0.f;
    float yawRamp = 0.f;  // seconds, 0..2
    float yawRate = 0.f;  // -0.2..0.2
    float tilt = 0.f;
    float tiltLimit = 0.f;
    float tailHeight = 0.f;  // of "T04" at rest, model units
    DockHandle dock;         // the dock held, or none
    DynArray<ANAnimSet*> rows[TidewrenRow::Count];

private:
    // Turning towards the steering, the forward drift, the velocity and the swimming lean.
    void Swim(float dt);
    // The glass and the rocks are solid: the body's middle stays inside the water's sides by its half
    // width and depth, and out of the rocks (StepAlongRocks); the drift that pressed on them stops.
    void KeepOutOfSolids(const D3DXVECTOR3& from);
    // Keeps the body's middle (offset from the origin) a little clear of the rocks: takes back what of
    // the step from from would bring it nearer, turns the body away from a rock it cannot move along,
    // and moves a middle that came nearer otherwise back out.
    void StepAlongRocks(const D3DXVECTOR3& from, const D3DXVECTOR3& offset);
    // The draw with the world matrix leaning by the tilt; the placement is upright again afterwards.
    template <typename DrawBody>
    void DrawLeaning(DrawBody draw);
};
