#include "models/BoxWaveController.h"

#include "core/AxisBox.h"
#include "models/PointSet.h"

#include <cmath>

namespace {

// a / b, 0 where b is 0.
float SafeRatio(float a, float b) { return b != 0 ? a / b : 0.0f; }

}  // namespace

bool BoxWaveController::ParamsValid() const
{
    return AllFinite(&params.fSecondRatio, 6) && AllFinite(params.min, 3) && AllFinite(params.max, 3) &&
           IsAxis(params.iMainAxie) && IsAxis(params.iFalloffAxie) && IsAxis(params.iWaveSizeAxie);
}

std::unique_ptr<PartPlayer> BoxWaveController::CreatePlayer() { return std::make_unique<BoxWavePlayer>(this); }

bool BoxWaveController::BindPointSet(PointSet* set)
{
    if (!PartController::BindPointSet(set))
        return false;
    Setup();
    return true;
}

bool BoxWaveController::Rebind()
{
    AxisBox old, now;
    if (!pointSet || restPositions.count == 0 || !pointSet->FrameBox(0, &now))
        return PartController::Rebind();
    ComputeStridedBounds(&old, restPositions.items, sizeof(D3DXVECTOR3), UINT(restPositions.count));
    const D3DXVECTOR3 oldDiagonal = old.max - old.min, newDiagonal = now.max - now.min;
    const float r = SafeRatio(D3DXVec3Length(&newDiagonal), D3DXVec3Length(&oldDiagonal));
    params.min = now.min + (params.min - old.min) * r;
    params.max = now.min + (params.max - old.min) * r;
    params.fMainLength *= r;
    params.fWaveSize *= r;
    return BindPointSet(pointSet);
}

float BoxWaveController::Falloff(const D3DXVECTOR3& p) const
{
    const float a = params.fFalloffRatio;
    if (a == 0)
        return 1.0f;
    const int k = int(params.iFalloffAxie), m = int(params.iMainAxie);
    const float b = params.fSecondRatio, width = params.max[k] - params.min[k], length = params.fMainLength;
    const float across = p[k] - params.min[k], along = p[m] - params.min[m];
    float c;
    if (b == 0)
        c = SafeRatio(across, width);
    else if (b > 0)
        c = SafeRatio(across - b * along, width - b * length);
    else
        c = SafeRatio(across + b * (length - along), width + b * length);
    const float d = a * c + 1 - (a >= 0 ? a : 0);
    return d > 1 ? 1.0f : d < 0 ? 0.0f : d * d;
}

void BoxWaveController::Setup()
{
    inverseMainLength = SafeRatio(1, params.fMainLength);
    inverseFalloffWidth = SafeRatio(1, std::fabs(params.max[params.iFalloffAxie] - params.min[params.iFalloffAxie]));
    const float wave = params.fFreq * float(M_PI) * inverseMainLength;
    phases.RemoveAll();
    falloffs.RemoveAll();
    for (const D3DXVECTOR3& p : restPositions) {
        phases.Add(wave * (p[params.iMainAxie] - params.min[params.iMainAxie]));
        falloffs.Add(Falloff(p));
    }
}

void BoxWavePlayer::Apply(float dt, const VertexSpan& vertices)
{
    auto& c = *static_cast<BoxWaveController*>(controller);
    const BoxWaveParams& p = c.params;
    phase += speedFactor * p.fSpeed * dt;
    c.work = c.restPositions;
    const float size = amplitude * p.fWaveSize;
    for (int32_t i = 0; i < c.work.count && i < c.phases.count; ++i) {
        const uint32_t at = uint32_t(i);
        const float e = std::sin(c.phases[at] + phase) * size * c.falloffs[at];
        c.work[at][p.iWaveSizeAxie] += e;
        const float g = std::fmin(std::fabs(e) * c.inverseFalloffWidth, 1.0f);
        c.work[at][p.iFalloffAxie] *= 1 - 0.1f * g;
    }
    c.WriteWork(vertices);
}
