// The fish: its model set up with the spine's weights, the spine wired to its motion, its states,
// copies, pokes and the bounds and mouth it derives from the bent body.
#include "aquarium/Fish.h"
#include "aquarium/FishStates.h"
#include "tests/aquarium/TestFish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw::test {
namespace {

// Checks what a fish derives from its spine by reading the vertex buffer back and bending the
// vertices on the CPU. MakeFish supplies a ready fish, SwimWithATurn gives it a bent and placed
// body, and Placed repeats the two-bone blend on single vertices. The bounds, the mouth and the
// body centre are then compared with where those vertices land, so the swim has to come before the
// reading. The clone test uses the same swim and looks mainly at pointers, since a fish holds
// addresses into its own members.
class FishTest : public FishFixture {};

TEST_F(FishTest, ModelIsSetUpWithTheSpinesWeights)
{
    std::unique_ptr<Fish> fish = MakeFish();
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(fish->type, Fish::kObjectType);
    EXPECT_EQ(fish->stride, 40u) << "no normal maps: the layout without the tangent frame";
    ASSERT_GT(fish->spine.bones.count, 0);
    EXPECT_NEAR(fish->spine.bodyLength, 1.f, 1e-4f);
    const auto* v = static_cast<const BYTE*>(fish->vertexBuffers.LockVertexBuffer(D3DLOCK_READONLY));
    ASSERT_NE(v, nullptr);
    for (UINT i = 0; i < fish->model->vertexCount; ++i) {
        float z, weight;
        // Vertex layout used throughout: position in bytes 0 to 11, so z is at 8, the weight at
        // 12, and one byte each at 16 and 17 for the two bones.
        std::memcpy(&z, v + i * fish->stride + 8, 4);
        std::memcpy(&weight, v + i * fish->stride + 12, 4);
        const SpineWeight expected = fish->spine.WeightAt(z, 0.0001f);
        ASSERT_FLOAT_EQ(weight, expected.weight) << i;
        ASSERT_EQ(v[i * fish->stride + 16], expected.bone) << i;
        ASSERT_EQ(v[i * fish->stride + 17], expected.other) << i;
    }
    fish->vertexBuffers.UnlockVertexBuffer(false);
    // This address lies inside the fish itself, so a copied fish must point it at its own spine
    // again.
    EXPECT_EQ(fish->attachFrame, &fish->spine.Head().frame);
    ASSERT_NE(fish->currentState, nullptr);
    EXPECT_EQ(fish->currentState->index, FishStateIndex::Cruise);
    EXPECT_EQ(fish->defaultState, fish->currentState);
}

// Where the fish effect puts vertex i: between the two pieces it follows, by its weight.
D3DXVECTOR3 Placed(const Fish& fish, const BYTE* vertices, UINT i)
{
    D3DXVECTOR3 p;
    float weight;
    std::memcpy(&p, vertices + i * fish.stride, 12);
    std::memcpy(&weight, vertices + i * fish.stride + 12, 4);
    const BYTE bone = vertices[i * fish.stride + 16], other = vertices[i * fish.stride + 17];
    D3DXVECTOR3 a, b;
    D3DXVec3TransformCoord(&a, &p, &fish.spine.blendMatrices[bone]);
    D3DXVec3TransformCoord(&b, &p, &fish.spine.blendMatrices[other]);
    // The weight belongs to the bone at byte 16 and the remainder to the one at byte 17: with
    // weight 0.75, a.x = 2 and b.x = 1, the vertex lands at x = 1.75.
    return a * weight + b * (1.f - weight);
}

// The body swum for a while with a turn, as the fish's own update would.
void SwimWithATurn(Fish& fish, float scale)
{
    fish.SetScale(scale);
    D3DXMATRIX placement;
    D3DXMatrixRotationY(&placement, 0.4f);
    // D3DXMatrixRotationY writes the whole matrix, so the position has to be filled in after it.
    placement._41 = 1.f, placement._42 = 2.f, placement._43 = 3.f;
    fish.Reset(&placement);
    fish.spine.StartTurn(0.5f, 0.2f, false);
    for (int frame = 0; frame < 20; ++frame) {
        BodySpine::SetTimeStep(1.f / 60);
        fish.motion.Accelerate(0.4f);
        fish.spine.Update(1.f / 60);
        // The world matrix takes this frame's spine placement before the part controllers run; in
        // the other order they would work from the frame before.
        fish.world = fish.spine.placement;
        fish.UpdatePartControllers(1.f / 60);
    }
}

TEST_F(FishTest, BoundsHoldTheBentBodyAndTheMouthIsAtTheNose)
{
    for (float scale : {1.f, 0.8f}) {
        std::unique_ptr<Fish> fish = MakeFish();
        SwimWithATurn(*fish, scale);
        // The box starts as a point at a real corner, not at zero, which would stretch it to the
        // origin and let stray vertices pass.
        AxisBox bounds{fish->worldCorners.corners[0], fish->worldCorners.corners[0]};
        for (const D3DXVECTOR3& corner : fish->worldCorners.corners)
            bounds.Extend(corner, corner);
        const auto* v = static_cast<const BYTE*>(fish->vertexBuffers.LockVertexBuffer(D3DLOCK_READONLY));
        ASSERT_NE(v, nullptr);
        float nearestToMouth = 1e9f;
        for (UINT i = 0; i < fish->model->vertexCount; ++i) {
            const D3DXVECTOR3 p = Placed(*fish, v, i);
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_GE(p[axis], bounds.min[axis] - 0.02f) << "vertex " << i << " scale " << scale;
                EXPECT_LE(p[axis], bounds.max[axis] + 0.02f) << "vertex " << i << " scale " << scale;
            }
            const D3DXVECTOR3 gap = p - fish->MouthPosition();
            nearestToMouth = std::min(nearestToMouth, D3DXVec3Length(&gap));
        }
        EXPECT_LT(nearestToMouth, 0.06f) << "the mouth sits on the snout, scale " << scale;
        // The body centre and the collision box ride the middle of the bent, scaled body: among the
        // vertices of the ring around the model's middle, whatever the bend.
        D3DXVECTOR3 ring(0.f, 0.f, 0.f);
        int count = 0;
        for (UINT i = 0; i < fish->model->vertexCount; ++i) {
            float z;
            std::memcpy(&z, v + i * fish->stride + 8, 4);
            // The ring is picked by z in the unbent model. With a body one unit long, 0.02 either
            // way takes a slice 4% of its length.
            if (std::fabs(z) < 0.02f) {
                ring += Placed(*fish, v, i);
                ++count;
            }
        }
        // Enough vertices for a fair average, and no division by zero below.
        ASSERT_GT(count, 8);
        const D3DXVECTOR3 off = fish->bodyCentre - ring / float(count);
        // The tolerance shrinks with the fish: 0.05 at full size, 0.04 at scale 0.8.
        EXPECT_LT(D3DXVec3Length(&off), 0.05f * scale) << "scale " << scale;
        EXPECT_EQ(fish->collisionMatrix._41, fish->bodyCentre.x);
        fish->vertexBuffers.UnlockVertexBuffer(false);
    }
}

TEST_F(FishTest, AClonedFishIsAFishOfItsOwn)
{
    std::unique_ptr<Fish> fish = MakeFish();
    SwimWithATurn(*fish, 0.9f);
    std::unique_ptr<Creature> copy(fish->Clone());
    auto* clone = dynamic_cast<Fish*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->speciesId, fish->speciesId);
    EXPECT_EQ(clone->type, Fish::kObjectType);
    EXPECT_EQ(clone->spine.bones.count, fish->spine.bones.count);
    // These three pointers must lead into the clone. Copied as they stand, they would tie it to
    // the first fish's spine, timer and motion, and dangle once that fish is gone.
    EXPECT_EQ(clone->attachFrame, &clone->spine.Head().frame);
    EXPECT_EQ(clone->spine.turnTimer, &clone->turnTimer);
    EXPECT_EQ(clone->spine.motion, &clone->motion);
    EXPECT_NE(clone->vertexBuffers.VertexBuffer(0), fish->vertexBuffers.VertexBuffer(0)) << "vertices of its own";
    EXPECT_EQ(clone->currentState->index, FishStateIndex::Cruise);
    EXPECT_NE(clone->currentState, fish->currentState);
    // Placed apart, the clone swims apart.
    D3DXMATRIX there;
    D3DXMatrixTranslation(&there, -2.f, 3.f, 1.f);
    clone->Reset(&there);
    // A step of no time refreshes the derived places for the new placement without swimming any
    // further.
    clone->UpdatePartControllers(0.f);
    EXPECT_NEAR(clone->Position().x, -2.f, 1e-4f);
    EXPECT_NEAR(fish->Position().x, fish->spine.placement._41, 1e-4f);
    const D3DXVECTOR3 mouth = clone->MouthPosition();
    EXPECT_NEAR(mouth.x, -2.f, 0.05f);
    // The clone faces +z from z = 1. Half a body length at scale 0.9 is 0.45, which puts the nose
    // near 1.45.
    EXPECT_GT(mouth.z, 1.4f) << "the clone's mouth is at its own nose";
}

}  // namespace
}  // namespace tw::test
