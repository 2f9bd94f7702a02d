/*
 * Sways a plant by storing one weight per vertex at construction and stepping a single rotation
 * matrix in Update. The constructor needs SetModel, SetWorld and InitSway in that order: the
 * weights go into the model's vertex buffer, and Push reads inverseWorld. Push picks the axis to
 * lean about, Update eases toward it and advances the phase, and the draw overrides hand
 * swayMatrix to the shared effect before the base class draws.
 */
#include "aquarium/SwayingPlant.h"

#include "platform/win/crt.h"
#include "render/SharedEffect.h"

#include <cmath>
#include <cstring>
#include <numbers>

const D3DVERTEXELEMENT9 SwayingPlant::kTangentDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
    {0, 16, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 36, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 48, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
    D3DDECL_END(),
};

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// One period of the phase runs from -pi/2 to 3 pi/2, where sin(pi - x) = sin(x) folds it back.
constexpr float kPhaseFold = 4.712389f;
// Must equal the BLENDWEIGHT offset in kTangentDeclaration, because WriteWeights stores its float
// there.
constexpr UINT kWeightOffset = 12;  // after the position
}  // namespace

SwayingPlant::SwayingPlant(MeshFrame* newModel, const D3DXMATRIX* newWorld)
{
    D3DXMatrixIdentity(&swayMatrix);
    SetModel(newModel, kFvf, kTangentDeclaration);
    SetWorld(newWorld);
    type = SceneObjectType::SwayingPlant;
    if (newModel && newModel->sway)
        sway = *newModel->sway;
    InitSway();
}

void SwayingPlant::InitSway()
{
    amplitude = 1.f;
    targetAmplitude = 0.f;
    axis = targetAxis = D3DXVECTOR3(0.f, 0.f, 0.f);
    axisBlend = 0.f;
    phase = 0.f;
    Push(0, 1.f, D3DXVECTOR3(1.f, 0.f, 0.f));
    // Starting on the target axis avoids a visible turn from the zero axis; the random phase, 0 to
    // pi, keeps plants out of step.
    axis = targetAxis;
    phase = float(rand()) / 32767.f * kPi;
    WriteWeights();
}

float SwayingPlant::SwayWeight(float y, float minY, float maxY, float swayingShare)
{
    const float height = std::fabs(maxY - minY);
    const float base = minY + height * (1.f - swayingShare);
    const float range = height * swayingShare;
    // The foot, and a model without height, stay rigid, which also avoids dividing by zero. For y
    // 5.1 in 0 to 10 with share 0.98, base is 0.2, range 9.8 and the weight 1 - sin(pi/4), about
    // 0.29.
    if (y <= base || range <= 0.f)
        return 1.f;
    return 1.f - std::sin((y - base) / range * (kPi / 2.f));
}

void SwayingPlant::WriteWeights()
{
    if (!model)
        return;
    auto* vertices = static_cast<BYTE*>(vertexBuffers.LockVertexBuffer(0));
    if (!vertices)
        return;
    for (DWORD i = 0; i < model->vertexCount; ++i) {
        BYTE* vertex = vertices + size_t(i) * stride;
        float y = 0.f;
        std::memcpy(&y, vertex + 4, 4);
        const float weight = SwayWeight(y, model->box.min.y, model->box.max.y, sway.values[1]);
        std::memcpy(vertex + kWeightOffset, &weight, 4);
    }
    vertexBuffers.UnlockVertexBuffer(true);
}

void SwayingPlant::Push(uint32_t id, float factor, const D3DXVECTOR3& direction)
{
    pushId = id;
    if (factor > targetAmplitude)
        targetAmplitude = factor;
    D3DXVECTOR3 local, unit;
    D3DXVec3TransformNormal(&local, &direction, &inverseWorld);
    D3DXVec3Normalize(&unit, &local);
    // A local push along +x gives the axis (0, 0, -1), about which a positive angle carries the
    // top toward +x.
    targetAxis = D3DXVECTOR3(unit.z, 0.f, -unit.x);
    axisBlend = 0.f;
    // Mirrors a falling phase into the rising half without a jump: 3.0 becomes about 0.14, with
    // the same sine, so the plant next leans toward the push.
    if (phase > kPi / 2.f)
        phase = kPi - phase;
}

void SwayingPlant::Update(float dt)
{
    const bool below = amplitude < targetAmplitude;
    amplitude *= below ? 1.01f : 0.9975f;
    if (below ? amplitude >= targetAmplitude : amplitude <= targetAmplitude) {
        if (targetAmplitude == 1.f)
            amplitude = 1.f;
        else
            targetAmplitude = 1.f;
    }
    // The step is per call, not scaled by dt; after about a hundred calls the blend is 1 and axis
    // equals targetAxis.
    axisBlend = std::fmin(axisBlend + 0.01f, 1.f);
    axis = (1.f - axisBlend) * axis + axisBlend * targetAxis;
    phase += dt * sway.values[0];
    if (phase > kPhaseFold)
        phase = kPi - phase;
    D3DXMatrixRotationAxis(&swayMatrix, &axis, std::sin(phase) * sway.values[2]);
}

int SwayingPlant::DrawSubsetIfVisible(UINT subset)
{
    // The effect is shared, so each draw path must set this plant's own matrix first.
    g_SharedEffect.SetModelBlend(swayMatrix);
    return SceneObject::DrawSubsetIfVisible(subset);
}

void SwayingPlant::DrawSubsets(bool alphaPass)
{
    g_SharedEffect.SetModelBlend(swayMatrix);
    SceneObject::DrawSubsets(alphaPass);
}

void SwayingPlant::DrawWireframe()
{
    g_SharedEffect.SetModelBlend(swayMatrix);
    SceneObject::DrawWireframe();
}
