/*
 * Supplies a simple creature that moves by its velocity, a box-shaped body for it, and a fixture
 * that puts such creatures into a managed tank. SetUp makes the model and the tank, and Add places
 * creatures; an Update then runs the behaviour, integrates the motion and moves the world matrix.
 * UpdateDerived takes the body centre, collision matrix and head frame from that matrix. Creatures
 * share the fixture's model by raw pointer, so it must outlive them.
 */
#include "tests/aquarium/TestCreature.h"

#include "core/DataStream.h"
#include "core/MatrixHelpers.h"
#include "models/MeshCache.h"
#include "models/ModelWriter.h"
#include "models/PointSet.h"
#include "models/PointSetList.h"

namespace tw::test {

TestCreature::TestCreature(int32_t species, MeshFrame* shownModel, FishAttributes* attributeRecord)
    : Creature(species, attributeRecord)
{
    if (shownModel)
        SetModel(shownModel, kFvf, nullptr);
    FinishSetup();
    attachFrame = &headFrame;
    SetAttachPoint("mo");
    // The slots must exist before SetState indexes them. They stay null until a state is first
    // entered.
    for (int i = 0; i < kStates; ++i)
        states.Add(nullptr);
    SetState(CreatureState::Default, {});
    previousState = defaultState = states[0];
}

void TestCreature::UpdateDerived()
{
    SceneObject::UpdateDerived();
    bodyCentre = Position();
    collisionMatrix = world;
    headFrame = world;
    PlaceMouth(headFrame);
}

void TestCreature::Update(float dt)
{
    // The shared counter gives each update its own number, so the order in which creatures were
    // updated can be compared.
    updatedAt = s_updates++;
    StepBehaviour(dt);
    motion.Integrate(dt);
    D3DXMATRIX placed = world;
    placed._41 += motion.velocity.x * dt;
    placed._42 += motion.velocity.y * dt;
    placed._43 += motion.velocity.z * dt;
    // At or below this speed the velocity gives no dependable direction, so the creature keeps its
    // last heading.
    if (motion.speed > 1e-4f)
        MatrixSetBasis(placed, motion.velocity, D3DXVECTOR3(0.f, 1.f, 0.f));
    SceneObject::SetWorld(&placed);
}

Creature* TestCreature::Clone() const
{
    auto* copy = new TestCreature(speciesId, model, attributes);
    copy->CopyFrom(this, false);
    return copy;
}

void TestCreature::SetState(int stateIndex, const StateArgument& argument)
{
    // An index out of range or the state already active is ignored, so repeating a request does
    // not restart the state.
    if (stateIndex < 0 || stateIndex >= kStates || IsInState(stateIndex))
        return;
    if (!states[uint32_t(stateIndex)]) {
        BehaviourState* made = stateIndex == 0 ? new TestCruiseState(this, 0) : new RecordingState(this, stateIndex);
        states[uint32_t(stateIndex)] = made;
    }
    SwitchToState(states[uint32_t(stateIndex)], argument);
}

std::unique_ptr<MeshFrame> MakeBodyModel(float length, float height, float width)
{
    ModelNode node;
    node.name = "body";
    // Length runs along z, so a body of length 1 has its front face, and the mouth, at z 0.5.
    const D3DXVECTOR3 half(width / 2, height / 2, length / 2);
    AddBox(node, -half, half);
    BoxFromVertices(node);
    node.subsets.push_back(SubsetOf(node, 0, 0, uint32_t(node.indices.size())));
    node.materials.push_back({Material(0xFFC08040, 1, false), ""});
    std::unique_ptr<Blob> entry(WriteModelEntry(node));
    if (!entry)
        return nullptr;
    std::unique_ptr<MeshFrame> model(g_MeshCache.LoadFromBlob("body", DataStream::kMemory, entry.get()));
    if (!model)
        return nullptr;
    // The mouth: one point at the middle of the front face.
    PointSetList sets;
    auto* mouth = new PointSet;
    mouth->SetName("mo");
    mouth->vertexIndices.Add(0);
    mouth->verticesPerPoint.Add(1);
    auto* frame = new DynArray<D3DXVECTOR3>;
    frame->Add(D3DXVECTOR3(0.f, 0.f, half.z));
    mouth->frames.Add(frame);
    sets.sets.Add(mouth);
    model->SetPointSets(&sets);
    return model;
}

SceneBox OceanBox()
{
    SceneBox box;
    D3DXMatrixScaling(&box.matrix, 10.f, 6.f, 4.f);
    // Set after the scaling, which writes the whole matrix and would erase the offsets.
    box.matrix._42 = 3.f;
    box.matrix._43 = 2.f;
    return box;
}

D3DXMATRIX Placement(const D3DXVECTOR3& position, float yaw)
{
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, yaw);
    m._41 = position.x;
    m._42 = position.y;
    m._43 = position.z;
    return m;
}

void CreatureFixture::SetUp()
{
    ModelFixture::SetUp();
    // A fixed seed makes the sequence from rand repeat from test to test.
    srand(11);
    model_ = MakeBodyModel(1.0f, 0.3f, 0.15f);
    ASSERT_TRUE(model_);
    manager_ = std::make_unique<CreatureManager>();
    ocean_ = OceanBox();
    manager_->SetTankBox(&ocean_);
    manager_->ceiling = manager_->tankBox.max.y;
}

void CreatureFixture::TearDown()
{
    // The manager goes first, while the model its creatures point to still exists.
    manager_.reset();
    model_.reset();
    ModelFixture::TearDown();
}

TestCreature* CreatureFixture::Add(const D3DXVECTOR3& position, float yaw, int32_t species, FishAttributes* attributes)
{
    auto* creature = new TestCreature(species, model_.get(), attributes);
    manager_->creatures.Add(creature);
    const D3DXMATRIX m = Placement(position, yaw);
    creature->Reset(&m);
    return creature;
}

}  // namespace tw::test
