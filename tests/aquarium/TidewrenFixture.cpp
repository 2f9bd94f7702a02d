/*
 * Builds the tank a tidewren test runs in and takes it down again. SetUp makes the device first,
 * then a model and a pool for each kind, and last the creature manager with its food, tank box and
 * feeding cursor. Add and SetDocks put creatures and docks into that tank during a test. Kinds
 * count from 1 and index the arrays as kind - 1. TearDown lets go of the cursor and the manager
 * before the models and pools its creatures were built on.
 */
#include "tests/aquarium/TidewrenFixture.h"

#include "platform/win/crt.h"

namespace tw::test {

void TidewrenFixture::SetUp()
{
    ModelFixture::SetUp();
    MakeDevice();
    srand(5);
    for (int kind = 1; kind <= 2; ++kind) {
        models_[kind - 1] = TidewrenRig::MakeModel(folder_);
        ASSERT_TRUE(models_[kind - 1]);
        TidewrenRig::FillPool(pools_[kind - 1], kind);
    }
    attributes_.block.fNormalSpeed = 0.08f;
    attributes_.block.fSizeFactor = 1.f;
    manager_ = std::make_unique<CreatureManager>();
    ASSERT_TRUE(manager_->food.Create(64, 0.0512f, 0.08f));
    D3DXMatrixScaling(&ocean_.matrix, 10.f, 6.f, 4.f);
    // Half the height and half the depth are added back, so that a box centred on its origin has
    // its floor at y = 0 and its front glass at z = 0.
    ocean_.matrix._42 = 3.f;
    ocean_.matrix._43 = 2.f;
    manager_->SetTankBox(&ocean_);
    manager_->ceiling = manager_->tankBox.max.y;
    g_FeedingCursor = &cursor_;
}

void TidewrenFixture::TearDown()
{
    g_FeedingCursor = nullptr;
    manager_.reset();
    g_DockPointList.Collect(SceneBoxList());
    docks_.Clear();
    for (auto& model : models_)
        model.reset();
    for (auto& pool : pools_)
        pool.Clear();
    ReleaseDevice();
    ModelFixture::TearDown();
}

Tidewren* TidewrenFixture::Add(int kind, const D3DXVECTOR3& position, float yaw)
{
    auto* tidewren = new Tidewren(kind == 2 ? 10109 : 10103, models_[kind - 1].get(), &attributes_);
    tidewren->SetupRig(kind, &pools_[kind - 1]);
    tidewren->SetScale(1.f);
    manager_->creatures.Add(tidewren);
    D3DXMATRIX placement;
    D3DXMatrixRotationY(&placement, yaw);
    placement._41 = position.x;
    placement._42 = position.y;
    placement._43 = position.z;
    tidewren->Reset(&placement);
    return tidewren;
}

void TidewrenFixture::SetDocks(const std::vector<D3DXVECTOR3>& places)
{
    docks_.Clear();
    for (size_t i = 0; i < places.size(); ++i) {
        auto* box = new SceneBox;
        std::snprintf(box->name, sizeof box->name, "Dock%zu", i + 1);
        D3DXMatrixScaling(&box->matrix, 0.2f, 0.2f, 0.2f);
        box->matrix._41 = places[i].x;
        box->matrix._42 = places[i].y;
        box->matrix._43 = places[i].z;
        docks_.Add(box);
    }
    g_DockPointList.Collect(docks_);
}

int TableIndexOf(const Tidewren* tidewren)
{
    for (int i = 0; i < tidewren->states.count; ++i)
        if (tidewren->states[uint32_t(i)] && tidewren->states[uint32_t(i)] == tidewren->currentState)
            return i;
    return -1;
}

}  // namespace tw::test
