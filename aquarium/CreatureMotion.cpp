/*
 * Turns the steering summed for a creature into speed, velocity and body turns. AddSteering feeds
 * a capped sum that Integrate applies to the velocity, while the yaw and pitch methods read the
 * same sum against the axes of the owner's matrix. The magnitude cached by AddSteering sets how
 * long turns take and whether Accelerate pushes, so forces must go through AddSteering. Integrate
 * leaves the steering in place; here only Reset clears it.
 */
#include "aquarium/CreatureMotion.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsFinite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Without an owner's matrix the axes are the world's.
D3DXVECTOR3 CreatureMotion::Right() const
{
    return world ? D3DXVECTOR3(world->_11, world->_12, world->_13) : D3DXVECTOR3(1.f, 0.f, 0.f);
}

D3DXVECTOR3 CreatureMotion::Up() const
{
    return world ? D3DXVECTOR3(world->_21, world->_22, world->_23) : D3DXVECTOR3(0.f, 1.f, 0.f);
}

D3DXVECTOR3 CreatureMotion::Forward() const
{
    return world ? D3DXVECTOR3(world->_31, world->_32, world->_33) : D3DXVECTOR3(0.f, 0.f, 1.f);
}

float CreatureMotion::AddSteering(const D3DXVECTOR3& force)
{
    if (!IsFinite(force))
        return magnitude;
    steering += force;
    const float m = D3DXVec3Length(&steering);
    // The hold uses the length measured before it. A sum of (0, 2, 0) is held to y = 1, then
    // scaled by 1.2 / 2 to y = 0.6, while magnitude reads 1.2.
    steering.y = std::clamp(steering.y, -0.5f * m, 0.5f * m);
    if (m > maxForce) {
        steering *= maxForce / m;
        magnitude = maxForce;
    } else {
        magnitude = m;
    }
    return magnitude;
}

void CreatureMotion::SetSpeedLimit(float x)
{
    x = std::clamp(x, 0.f, std::max(maxForce, 0.f));
    // NaN passes through clamp unchanged, so it is caught here and stops the creature.
    if (!std::isfinite(x))
        x = 0.f;
    // x is at least 0, so speed is above 0 here and the division is defined.
    if (x < speed)
        velocity *= x / speed;
    speed = x;
}

void CreatureMotion::ClampSpeed(float x)
{
    x = std::clamp(x, 0.f, std::max(maxForce, 0.f));
    speed = std::isfinite(x) ? x : 0.f;
}

void CreatureMotion::Integrate(float dt)
{
    // The limit comes first so that braking shrinks the old velocity before the steering is added.
    // With speed 1 ahead and steering 0.5 backwards, the velocity halves to 0.5, then loses dt *
    // 0.5.
    SetSpeedLimit(speed + D3DXVec3Dot(&velocity, &steering));
    velocity += dt * steering;
    speed = D3DXVec3Length(&velocity);
}

bool CreatureMotion::YawFromSteering(float& angle) const
{
    if (!world)
        return false;
    const D3DXVECTOR3 right = Right(), up = Up(), forward = Forward();
    const D3DXVECTOR3 horizontal = steering - up * D3DXVec3Dot(&steering, &up);
    const float h2 = D3DXVec3LengthSq(&horizontal);
    if (!(h2 > 0.0001f))
        return false;
    float b = D3DXVec3Dot(&steering, &right);
    const float ahead = D3DXVec3Dot(&steering, &forward);
    // Steering that points backwards turns at least as hard as it points back, to the side it leans.
    if (ahead < 0.f) {
        // With -0.1 to the right and -0.5 ahead, b becomes -0.5. Steering straight back has no
        // side and turns right.
        if (b <= -0.01f)
            b = -std::max(-b, std::fabs(ahead));
        else if (b <= std::fabs(ahead))
            b = std::fabs(ahead);
    }
    if (b == 0.f || !std::isfinite(b))
        return false;
    // The factor 0.999 keeps rounding from pushing the cosine past 1, where acos gives NaN.
    const float c = std::clamp(0.999f * D3DXVec3Dot(&forward, &horizontal) / std::sqrt(h2), -1.f, 1.f);
    angle = b * std::acos(c);
    return true;
}

bool CreatureMotion::TurnFromSteering(float& yaw, float& rate) const
{
    float angle = 0.f;
    if (!YawFromSteering(angle))
        return false;
    yaw = angle * 0.12f;
    // At full steering the result is 0.5; with a max force of 1.2 and no steering it is 0.98.
    rate = std::max(0.f, maxForce - magnitude) * 0.4f + 0.5f;
    return true;
}

bool CreatureMotion::VerticalSteering(float& out) const
{
    const D3DXVECTOR3 up = Up();
    out = D3DXVec3Dot(&steering, &up);
    return out != 0.f;
}

bool CreatureMotion::PitchFromSteering(float& pitch, float& rate) const
{
    float a = 0.f;
    if (!VerticalSteering(a))
        return false;
    pitch = -0.1f * a;
    rate = std::max(0.f, maxForce - magnitude) + 0.2f;
    return true;
}

bool CreatureMotion::Accelerate(float x)
{
    if (!(speed + magnitude < x))
        return false;
    AddSteering(Forward() * x);
    return true;
}

void CreatureMotion::Reset()
{
    magnitude = 0.f;
    steering = D3DXVECTOR3(0.f, 0.f, 0.f);
    speed = 0.f;
    velocity = D3DXVECTOR3(0.f, 0.f, 0.f);
    turnState = D3DXVECTOR3(0.f, 0.f, 0.f);
}
