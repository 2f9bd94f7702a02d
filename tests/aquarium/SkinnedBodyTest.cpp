// The skinned body and the tidewren's rig: the tree copied and bound to the skin, the declaration
// fitted to the layout drawn, the mouth and tail taken from the frames, the rows filled from the pool;
// bones without frames, trees replaced under a controller, and poses that never drift.
#include "aquarium/SkinnedBody.h"

#include "aquarium/AquariumCreatures.h"
#include "aquarium/Tidewren.h"
#include "core/DataStream.h"
#include "models/ANAnimSet.h"
#include "models/ANController.h"
#include "models/MeshCache.h"
#include "models/SkinData.h"
#include "models/VertexElements.h"
#include "tests/aquarium/TidewrenFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace tw::test {
namespace {

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

// Every node of the tree with its parent (null for the root).
template <typename Visit>
void ForEachNode(const ANFrameNode* node, const ANFrameNode* parent, Visit&& visit)
{
    for (; node; node = node->nextSibling.get()) {
        visit(*node, parent);
        ForEachNode(node->firstChild.get(), node, visit);
    }
}

using SkinnedBodyTest = TidewrenFixture;

TEST_F(SkinnedBodyTest, ARiggedTidewrenTakesItsMouthAndTailFromItsFramesAndItsRowsFromThePool)
{
    struct Case {
        int kind;
        D3DXVECTOR3 offset;  // of the mouth from the snout's tip, in unit lengths
        int rowSizes[TidewrenRow::Count];
    };
    const Case cases[] = {
        {1, {0.f, -0.02f, 0.01f}, {2, 2, 2, 2, 2, 2}},
        {2, {0.f, 0.02f, 0.04f}, {2, 2, 0, 2, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Tidewren* tidewren = Add(c.kind, D3DXVECTOR3(1.f, 2.f, 2.f));
        EXPECT_EQ(tidewren->Kind(), c.kind);
        EXPECT_EQ(tidewren->type, SkinnedBody::kObjectType);
        EXPECT_NEAR(tidewren->tailHeight, TidewrenRig::kTipHeight, 1e-5f);
        ASSERT_NE(tidewren->attachNode, nullptr);
        EXPECT_STREQ(tidewren->attachNode->source->name, "B04");
        for (int row = 0; row < TidewrenRow::Count; ++row)
            EXPECT_EQ(tidewren->rows[row].count, c.rowSizes[row]) << "row " << row;

        // At rest the mouth is the snout's tip plus the kind's offset, wherever the body is placed.
        tidewren->Update(0.f);
        const D3DXVECTOR3 tip(0.f, 0.66f, 0.34f);
        const D3DXVECTOR3 expected = D3DXVECTOR3(1.f, 2.f, 2.f) + tip + c.offset * tidewren->motion.unitLength;
        EXPECT_LT(Distance(tidewren->MouthPosition(), expected), 1e-3f);
        EXPECT_LT(Distance(tidewren->TailAnchor(), D3DXVECTOR3(1.f, 2.f + TidewrenRig::kTipHeight, 2.f)), 1e-4f);

        // The bones drive the body's own tree, never the shared model's frames.
        ASSERT_NE(tidewren->skin, nullptr);
        for (uint32_t bone = 0; bone < tidewren->skin->BoneCount(); ++bone) {
            const D3DXMATRIX* matrix = tidewren->boneMatrices[bone];
            ASSERT_NE(matrix, nullptr);
            bool inTree = false;
            ForEachNode(&tidewren->frames, nullptr,
                        [&](const ANFrameNode& node, const ANFrameNode*) { inTree |= &node.matrix == matrix; });
            EXPECT_TRUE(inTree) << "bone " << bone;
        }
    }
}

TEST_F(SkinnedBodyTest, TheManagerMakesATidewrenOfTheArchivesKindFromASkinnedModelAndClonesItWhole)
{
    AquariumCreatures creatures;
    for (int kind = 1; kind <= 2; ++kind)
        TidewrenRig::FillPool(creatures.animationPools[kind - 1], kind);
    struct Case {
        uint8_t kindByte;
        int kind;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}}) {
        SCOPED_TRACE(int(c.kindByte));
        std::unique_ptr<Creature> made(creatures.CreateCreature(10103, models_[c.kind - 1].get(), &attributes_, c.kindByte));
        ASSERT_TRUE(made);
        ASSERT_EQ(made->Kind(), c.kind);
        auto* tidewren = static_cast<Tidewren*>(made.get());
        ASSERT_TRUE(tidewren->controller);
        EXPECT_EQ(tidewren->controller->registry, &creatures.animationPools[c.kind - 1]);
        EXPECT_EQ(tidewren->rows[TidewrenRow::Anchor].count, c.kind == 1 ? 2 : 0);

        // A clone (as the manager makes a second of a species) has the kind, rows and rig of its own.
        std::unique_ptr<Creature> copy(made->Clone());
        ASSERT_TRUE(copy);
        auto* twin = static_cast<Tidewren*>(copy.get());
        EXPECT_EQ(twin->Kind(), c.kind);
        ASSERT_TRUE(twin->controller);
        EXPECT_NE(twin->controller.get(), tidewren->controller.get());
        EXPECT_EQ(twin->rows[TidewrenRow::Swim].count, tidewren->rows[TidewrenRow::Swim].count);
        EXPECT_NE(twin->attachNode, nullptr);
        EXPECT_NEAR(twin->tailHeight, TidewrenRig::kTipHeight, 1e-5f);
        twin->PlayRow(TidewrenRow::Startled, 0);
        twin->SkinnedBody::Update(kStep);
        EXPECT_EQ(twin->controller->currentSet, twin->rows[TidewrenRow::Startled][0]->set);
    }
}

TEST_F(SkinnedBodyTest, TheDeclarationIsTheLayoutDrawnWhateverBlendElementsTheModelHas)
{
    struct Case {
        DWORD modelFvf;
        UINT weights;  // blend weights of the declaration
        bool indices;
    };
    const Case cases[] = {
        {D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4, 2, true},
        // No bone slots in the model: the slots are added to the layout drawn, and to its declaration.
        {D3DFVF_XYZB3, 2, true},
        {D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4, 0, true},
        {D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4, 3, true},
        {D3DFVF_XYZ, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelFvf);
        ModelNode node;
        node.name = "Layout";
        node.fvf = c.modelFvf | D3DFVF_NORMAL | D3DFVF_TEX1;
        const UINT size = D3DXGetFVFVertexSize(node.fvf);
        node.vertices.assign(3 * size, 0);
        for (int v = 0; v < 3; ++v) {
            const float p[3] = {float(v == 1), float(v == 2), 0.f};
            std::memcpy(&node.vertices[size_t(v) * size], p, sizeof p);
        }
        node.indices = {0, 1, 2};
        node.box = {{0.f, 0.f, 0.f}, {1.f, 1.f, 0.f}};
        node.subsets = {SubsetOf(node, 0, 0, 3)};
        node.materials = {{Material(0xFFFFFFFF, D3DCULL_CCW, false), ""}};
        std::unique_ptr<MeshFrame> model = Read(BytesOf(std::unique_ptr<Blob>(WriteModelEntry(node)).get()));
        ASSERT_TRUE(model);

        SkinnedBody body(1, model.get(), nullptr);
        IDirect3DVertexDeclaration9* declaration = body.declarations.Declaration(0);
        ASSERT_NE(declaration, nullptr);
        D3DVERTEXELEMENT9 elements[kMaxDeclElements];
        UINT count = kMaxDeclElements;
        ASSERT_EQ(declaration->GetDeclaration(elements, &count), D3D_OK);
        EXPECT_EQ(D3DXGetDeclVertexSize(elements, 0), body.stride) << "the declaration spans the whole vertex";
        const D3DVERTEXELEMENT9* weights = FindDeclElement(elements, D3DDECLUSAGE_BLENDWEIGHT);
        EXPECT_EQ(weights ? UINT(weights->Type - D3DDECLTYPE_FLOAT1 + 1) : 0u, c.weights);
        EXPECT_EQ(FindDeclElement(elements, D3DDECLUSAGE_BLENDINDICES) != nullptr, c.indices);
    }
}

TEST_F(SkinnedBodyTest, ABoneWithoutAFrameStaysOutOfThePaletteAndTheOthersAreStillBound)
{
    // The model's tail frame renamed after loading: its bone finds no node in a body's copy of the tree.
    MeshFrame* tail = models_[0]->FindByName("T03");
    ASSERT_NE(tail, nullptr);
    tail->SetName("X03");
    const D3DXMATRIX modelTail = tail->localMatrix;
    Tidewren* tidewren = Add(1, D3DXVECTOR3(0.f, 3.f, 2.f));
    const uint32_t missing = 1;  // the skin's bone "T03"
    EXPECT_EQ(tidewren->boneMatrices[missing], nullptr);
    for (uint32_t bone = 0; bone < tidewren->skin->BoneCount(); ++bone) {
        if (bone != missing) {
            EXPECT_NE(tidewren->boneMatrices[bone], nullptr) << "bone " << bone;
        }
    }

    D3DXMATRIX palette[SkinData::kMaxPalette];
    Run(2.f);
    const uint32_t filled = tidewren->skin->FillPalette(0, tidewren->boneMatrices.get(), palette);
    ASSERT_GT(filled, missing);
    EXPECT_TRUE(palette[missing] == D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_TRUE(tail->localMatrix == modelTail) << "the model's frame is never written";
    EXPECT_TRUE(tidewren->IsFinite());
}

TEST_F(SkinnedBodyTest, ACopiedBodyPlaysIntoItsOwnTree)
{
    Tidewren* first = Add(1, D3DXVECTOR3(-2.f, 3.f, 2.f));
    Tidewren* second = Add(1, D3DXVECTOR3(2.f, 3.f, 2.f));
    Run(0.5f);
    // The second becomes a copy of the first: a new tree, and the controller that wrote into the old
    // one gone with it.
    second->CopyTidewren(first, false);
    ASSERT_TRUE(second->controller);
    ANFrameNode* head = second->frames.FindByName("B04");
    ASSERT_NE(head, nullptr);
    for (const ANOutputRest& output : second->controller->rests) {
        bool inTree = false;
        ForEachNode(&second->frames, nullptr,
                    [&](const ANFrameNode& node, const ANFrameNode*) { inTree |= &node.matrix == output.matrix; });
        EXPECT_TRUE(inTree) << output.name;
    }
    second->PlayRow(TidewrenRow::Startled, 0);
    const D3DXMATRIX before = head->matrix;
    Run(0.5f);
    EXPECT_FALSE(head->matrix == before) << "the copy's own head moves";
    EXPECT_TRUE(second->IsFinite());
}

TEST_F(SkinnedBodyTest, WithoutAControllerTheTreeKeepsItsRestPoseUnderTheScale)
{
    SkinnedBody body(10103, models_[0].get(), nullptr);
    ASSERT_FALSE(body.controller);
    body.SetScale(0.9f);
    for (int frame = 0; frame < 300; ++frame)
        body.Update(kStep);
    const ANFrameNode* tip = body.frames.FindByName("T04");
    ASSERT_NE(tip, nullptr);
    EXPECT_NEAR(tip->matrix._42, 0.9f * TidewrenRig::kTipHeight, 1e-5f) << "combining never compounds";
    EXPECT_NEAR(tip->matrix._11, 0.9f, 1e-5f);
}

}  // namespace
}  // namespace tw::test
