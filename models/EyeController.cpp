/*
 * Turns the points of two eyes to random looks, holding each look for a random time. Binding a
 * point set finds the two eye centres once and keeps them in the controller's parameters. Each
 * player then counts down its gaze, jumps to its target, rewrites the vertices and draws the next
 * target through Start.
 */
#include "models/EyeController.h"

#include "models/PointSet.h"
#include "platform/win/crt.h"

#include <cmath>

std::unique_ptr<PartPlayer> EyeController::CreatePlayer() { return std::make_unique<EyePlayer>(this); }

bool EyeController::BindPointSet(PointSet* set)
{
    if (!PartController::BindPointSet(set))
        return false;
    // The flag lives in the parameters, so parameters that arrive with it set keep their own
    // centres.
    if (!(params.flags & EyeParams::kComputed)) {
        params.flags |= EyeParams::kComputed;
        D3DXVECTOR3 sum[2] = {{0, 0, 0}, {0, 0, 0}};
        int count[2] = {0, 0};
        for (const D3DXVECTOR3& p : restPositions) {
            // x = 0 belongs to the right side; Apply must split the points the same way, or they
            // would turn about the wrong centre.
            const int side = p.x < 0 ? 0 : 1;
            sum[side] += p;
            ++count[side];
        }
        if (count[0])
            params.leftCentre = sum[0] / float(count[0]);
        if (count[1])
            params.rightCentre = sum[1] / float(count[1]);
    }
    return true;
}

void EyePlayer::Start()
{
    const EyeParams& p = static_cast<const EyeController*>(controller)->params;
    // The difference of two draws is centred on zero and favours small angles.
    const auto signedRandom = [] { return float(rand() - rand()) / 32767.f; };
    // Limits count by magnitude: a limit of -0.3 holds 0.5 to 0.3.
    const auto clamp = [](float v, float limit) { return std::fmax(-std::fabs(limit), std::fmin(v, std::fabs(limit))); };
    targetYaw = clamp(signedRandom() * p.largestYaw, p.largestYaw);
    targetRoll = clamp(signedRandom() * p.largestRoll, p.largestRoll);
    gaze = RandomBetween(p.shortestGaze, p.longestGaze);
}

void EyePlayer::Apply(float dt, const VertexSpan& vertices)
{
    if (yaw == targetYaw && roll == targetRoll)
        return;
    // The turn waits for the call after the countdown runs out: gaze 0.01 with dt 0.03 becomes
    // -0.02 and still returns.
    if (gaze > 0) {
        gaze -= dt;
        return;
    }
    auto& c = *static_cast<EyeController*>(controller);
    yaw = targetYaw;
    roll = targetRoll;
    D3DXMATRIX turn[2];
    // Opposite signs mirror the turn between the eyes.
    D3DXMatrixRotationYawPitchRoll(&turn[0], -yaw, 0, -roll);
    D3DXMatrixRotationYawPitchRoll(&turn[1], yaw, 0, roll);
    const D3DXVECTOR3 centre[2] = {c.params.leftCentre, c.params.rightCentre};
    for (int32_t i = 0; i < c.restPositions.count && i < c.work.count; ++i) {
        const D3DXVECTOR3& rest = c.restPositions[uint32_t(i)];
        const int side = rest.x < 0 ? 0 : 1;
        // Starting from the rest position, not the last result, keeps rotations from accumulating.
        const D3DXVECTOR3 arm = rest - centre[side];
        D3DXVec3TransformCoord(&c.work[uint32_t(i)], &arm, &turn[side]);
        c.work[uint32_t(i)] += centre[side];
    }
    c.WriteWork(vertices);
    Start();
}
