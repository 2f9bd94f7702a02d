// The steering and speed of a creature: forces of one frame are summed into a steering vector capped
// at the max force, which also caps the speed; the bodies integrate it into a velocity and read turns
// and pitches from it in the owner's own axes.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

// A timer of the body (a turn, a burst) started by the states; it runs while elapsed < duration.
struct MotionTimer {
    double elapsed = 0.0;
    double duration = 0.0;

    bool Running() const { return elapsed < duration; }
};

struct CreatureMotion {
    float scale = 1.0f;
    float unitLength = 0.0f;  // twice the model's bounding radius, model units
    float bodyLength = 0.0f;  // scale x unit length
    float maxForce = 1.2f;
    D3DXVECTOR3 turnState{0.f, 0.f, 0.f};  // moves every spine node while a burst runs
    float magnitude = 0.0f;  // of the steering, as the last AddSteering measured it
    D3DXVECTOR3 steering{0.f, 0.f, 0.f};
    float speed = 0.0f;
    D3DXVECTOR3 velocity{0.f, 0.f, 0.f};
    const D3DXMATRIX* world = nullptr;  // the owner's: rows right, up, forward, position

    // Adds the force (a force that is not finite adds nothing). The vertical part of the sum is held
    // within half its length, and the sum is scaled down to the max force when longer. Returns the
    // magnitude: the length before the vertical hold, or the max force when scaled.
    float AddSteering(const D3DXVECTOR3& force);
    bool IsSaturated() const { return magnitude >= maxForce; }
    // speed = x within 0..max force; a lower speed scales the velocity with it.
    void SetSpeedLimit(float x);
    // speed = x within 0..max force, the velocity untouched.
    void ClampSpeed(float x);
    // The steering along the velocity changes the speed limit, then the velocity takes the steering.
    void Integrate(float dt);
    // The turn towards the steering about the owner's up axis (positive to the right): false when the
    // steering has no horizontal part or gives no side.
    bool YawFromSteering(float& angle) const;
    // A turn for the body: 0.12 of the yaw, over a time that grows as the steering weakens.
    bool TurnFromSteering(float& yaw, float& rate) const;
    // The steering along the owner's up axis; false when it is 0.
    bool VerticalSteering(float& out) const;
    bool PitchFromSteering(float& pitch, float& rate) const;
    // Pushes forward by x when the speed and the steering together fall short of x.
    bool Accelerate(float x);
    void Reset();

    D3DXVECTOR3 Right() const;
    D3DXVECTOR3 Up() const;
    D3DXVECTOR3 Forward() const;
};
