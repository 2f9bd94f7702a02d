/*
 * Turns a part's rest points about a hinge line by an angle that pulses with time. The controller
 * holds what its players share: parameters, each point's blend factor and phase offset, and the
 * rest normals; a player keeps its own phase and stop blending. BindPointSet must come before
 * AttachToModel, which reads normals through the point set, and Setup before Apply, which indexes
 * the arrays Setup fills.
 */
#include "models/HingeController.h"

#include "core/AxisBox.h"
#include "models/MeshFrame.h"
#include "models/PointSet.h"

#include <cmath>
#include <cstring>

bool HingeController::ParamsValid() const
{
    // waveNumber starts a run of 5 consecutive floats, so the field order of HingeParams matters
    // here. The frequency must be above 0 because Setup divides by it.
    return AllFinite(&params.frequency, 1) && AllFinite(&params.waveNumber, 5) && AllFinite(params.boxMin, 3) &&
           AllFinite(params.boxMax, 3) && AllFinite(params.hingePoint, 3) && IsAxis(params.axis) &&
           params.frequency > 0;
}

std::unique_ptr<PartPlayer> HingeController::CreatePlayer() { return std::make_unique<HingePlayer>(this); }

void HingeController::AttachToModel(MeshFrame* root)
{
    if (!root || !pointSet)
        return;
    normalOffset = root->NormalOffset();
    pointSet->ReadVertexNormals(*root, &restNormals);
}

bool HingeController::BindPointSet(PointSet* set)
{
    if (!PartController::BindPointSet(set))
        return false;
    if (!(params.flags & HingeParams::kComputed)) {
        params.flags |= HingeParams::kComputed;
        AxisBox box;
        set->FrameBox(0, &box);
        params.boxMin = box.min;
        params.boxMax = box.max;
        set->PointNearestAxisPlane(0, 0, &params.hingePoint);
    }
    Setup();
    return true;
}

bool HingeController::Rebind()
{
    params.flags &= ~HingeParams::kComputed;
    return BindPointSet(pointSet);
}

void HingeController::Setup()
{
    period = 1.0f / params.frequency;
    const uint32_t a = params.axis;
    const float extent = std::fabs(params.boxMax[a] - params.boxMin[a]);
    const float inverseExtent = extent != 0 ? 1.0f / extent : 1.0f;
    const float centreX = (params.boxMin.x + params.boxMax.x) / 2;
    sign = (centreX > params.hingePoint.x ? 1.0f : -1.0f) * float(M_PI) / 180.0f;
    along.RemoveAll();
    offsets.RemoveAll();
    for (const D3DXVECTOR3& p : restPositions) {
        // With a box from 2 to 6 along the axis, a point at 3 gets t = 0.25; with waveNumber 2 its
        // offset is 0.25 * 2 * pi, about 1.57.
        const float t = (p[a] - params.boxMin[a]) * inverseExtent;
        along.Add(t);
        offsets.Add(t * params.waveNumber * float(M_PI));
    }
}

float HingePlayer::Pulse(UINT point) const
{
    const auto& c = *static_cast<const HingeController*>(controller);
    const float m = std::fmod(phase + c.offsets[point], c.period);
    // o runs from -0.5 to 0.5 over a beat. 32 * 0.5^5 is 1, so the ends give 0; the fifth power
    // keeps the middle flat: o = 0.25 still gives 0.97.
    const float o = m * c.params.frequency - 0.5f;
    return 1 - std::fabs(32 * o * o * o * o * o);
}

void HingePlayer::Apply(float dt, const VertexSpan& vertices)
{
    auto& c = *static_cast<HingeController*>(controller);
    const HingeParams& p = c.params;
    phase += dt * speedFactor;
    const UINT points = UINT(c.along.count);
    if (held.count != int32_t(points)) {
        held.RemoveAll();
        weights.RemoveAll();
        for (UINT i = 0; i < points; ++i) {
            held.Add(0.0f);
            weights.Add(0.0f);
        }
    }
    // Amplitude 0 puts both ends of the swing at the raised angles, so the angle stays constant;
    // amplitude 1 swings from the rest angles at w = 0 to the raised ones at w = 1.
    const float u0 = p.raisedUp + (p.restUp - p.raisedUp) * amplitude;
    const float d0 = p.raisedDown + (p.restDown - p.raisedDown) * amplitude;
    const D3DXVECTOR3 towards(c.sign > 0 ? 1.0f : -1.0f, 0, 0);
    D3DXVECTOR3 axis(0, 0, 0);
    axis[p.axis] = 1;
    for (UINT i = 0; i < points && i < UINT(c.work.count); ++i) {
        float w = Pulse(i);
        if (stopValue < 0)
            held[i] = stopValue * w + 1;
        if (stopCounter > 0) {
            // k is the share of the held pose: it rises to 1 as the counter runs out while
            // stopping and falls to 0 while starting again. With frequency 2 and counter 0.125, k
            // is 0.75 or 0.25.
            const float k = stopValue < 0 ? 1 - stopCounter * p.frequency : stopCounter * p.frequency;
            w += k * (held[i] - w);
        } else if (stopValue < 0) {
            w = held[i];
        }
        const float up = u0 + (p.raisedUp - u0) * w, down = d0 + (p.raisedDown - d0) * w;
        const float angle = (down + (up - down) * c.along[i]) * c.sign;
        D3DXMATRIX turn;
        D3DXMatrixRotationAxis(&turn, &axis, angle);
        // Starts from the rest position, so rounding does not build up over frames. The rotation
        // is about the origin, hence the hinge point taken off here and added back after.
        const D3DXVECTOR3 arm = c.restPositions[i] - p.hingePoint;
        D3DXVec3TransformCoord(&c.work[i], &arm, &turn);
        c.work[i] += p.hingePoint;
        weights[i] = w;
    }
    c.WriteWork(vertices);
    // Normals lean towards the fin's side by how far the beat has swung.
    if (c.normalOffset && c.pointSet && uint64_t(c.normalOffset) + sizeof(D3DXVECTOR3) <= vertices.stride) {
        const DynArray<PointVertexOffset>& pairs = c.pointSet->vertexOffsets;
        for (int32_t j = 0; j < pairs.count && j < c.restNormals.count; ++j) {
            const PointVertexOffset& o = pairs[uint32_t(j)];
            const uint64_t at = uint64_t(o.offset) + c.normalOffset;
            if (o.point >= points || at + sizeof(D3DXVECTOR3) > vertices.size)
                continue;
            const float lean = std::fabs(weights[o.point]) * 2 / float(M_PI);
            const D3DXVECTOR3& rest = c.restNormals[uint32_t(j)];
            const D3DXVECTOR3 normal = rest + (towards - rest) * lean;
            std::memcpy(vertices.data + at, &normal, sizeof normal);
        }
    }
    stopCounter = std::fmax(stopCounter - dt, 0.0f);
}
