// Food pellets: drops from a short pool, the drift and the floor, pellets in a mouth, the cone
// searches, handles of eaten pellets, the colour for the light, a pool without a device, and a
// picture of pellets drifting in front of the camera.
#include "aquarium/FoodManager.h"

#include "core/NoiseTable.h"
#include "core/PackFile.h"
#include "render/Camera.h"
#include "render/FrameTimer.h"
#include "render/TextureCache.h"
#include "tests/aquarium/Pictures.h"
#include "tests/aquarium/WaterFixture.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tw::test {
namespace {

// Runs a fixed pool of pellets whose nodes pass between a free list and a live list. Drop links
// nodes at the head of the live list, Update moves them, retires some and writes the squares to
// draw, and Release or Clear hands them back. The tests lean on that head order to get hold of a
// particular pellet, and change its fields directly to set up a case. Update takes the frame's
// length as an argument but the noise follows g_FrameTimer.runTime, so a test sets that clock
// before it updates. The picture test at the end opens a device of its own and checks pixels
// instead of fields.
class FoodManagerTest : public WaterFixture {
protected:
    void SetUp() override
    {
        WaterFixture::SetUp();
        // Eight pellets, sized between 0.05 and 0.08. The small pool lets a test run it dry with a
        // drop or two.
        ASSERT_TRUE(food_.Create(8, 0.05f, 0.08f));
        food_.RestoreDeviceObjects();
        g_FrameTimer.runTime = 0.0;
    }

    void TearDown() override
    {
        // The buffers go before the base fixture takes down what they were made on.
        food_.InvalidateDeviceObjects();
        food_.ReleaseBuffers();
        WaterFixture::TearDown();
    }

    int LiveCount() const
    {
        int n = 0;
        for (const FoodPellet* p = food_.liveList; p; p = p->next)
            ++n;
        return n;
    }

    FoodManager food_;
};

TEST_F(FoodManagerTest, DropsWhatThePoolStillHolds)
{
    EXPECT_EQ(food_.Drop(D3DXVECTOR3(0, 3, 2), 5, 0.2f, 0.02f), 5);
    // A drop larger than the pool's remainder is cut short, not refused, and the return value
    // tells how many pellets came out: 8 - 5 = 3.
    EXPECT_EQ(food_.Drop(D3DXVECTOR3(0, 3, 2), 8, 0.2f, 0.02f), 3) << "eight asked for with three free";
    EXPECT_EQ(food_.Drop(D3DXVECTOR3(0, 3, 2), 1, 0.2f, 0.02f), 0);
    EXPECT_EQ(LiveCount(), 8);
    EXPECT_EQ(food_.freeList, nullptr);
    for (const FoodPellet* p = food_.liveList; p; p = p->next) {
        // Equality, not a bit test: a new pellet must carry no mouth or target flag from an
        // earlier life of its node.
        EXPECT_EQ(p->flags, FoodPellet::kLive);
        EXPECT_EQ(p->approachCount, 0);
        EXPECT_EQ(p->sinkSpeed, 0.02f);
        EXPECT_EQ(p->initialSpeed, 0.02f);
        EXPECT_GE(p->size, 0.05f);
        EXPECT_LE(p->size, 0.08f);
        EXPECT_GE(p->driftIndex, 0);
        EXPECT_LE(p->driftIndex, 254);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_LE(std::fabs(p->position[axis] - D3DXVECTOR3(0, 3, 2)[axis]), 0.2f);
    }
    // Freed pellets go back to the pool for the next drop.
    food_.Release(food_.liveList);
    // The first release unlinked the old head, so liveList now names another pellet and two nodes
    // are freed in all.
    food_.Release(food_.liveList);
    EXPECT_EQ(LiveCount(), 6);
    EXPECT_EQ(food_.Drop(D3DXVECTOR3(0, 3, 2), 8, 0.2f, 0.02f), 2);
    food_.Clear();
    EXPECT_EQ(LiveCount(), 0);
    // Clear gave back all eight nodes, so asking for twenty yields eight.
    EXPECT_EQ(food_.Drop(D3DXVECTOR3(0, 3, 2), 20, 0.f, 0.02f), 8);
}

TEST_F(FoodManagerTest, PelletsDriftByTheNoiseAndVanishBelowTheFloor)
{
    food_.floorHeight = 0.3f;  // 0.05 of a tank 6 high
    food_.Drop(D3DXVECTOR3(1, 2, 2), 8, 0.5f, 0.02f);
    struct Before {
        D3DXVECTOR3 position;
        int driftIndex;
    };
    // Saved in list order so that entry i can be matched with pellet i after the update. That
    // holds while no pellet leaves the list: they start at y = 1.5 or higher, well above the floor
    // at 0.3.
    std::vector<Before> before;
    for (const FoodPellet* p = food_.liveList; p; p = p->next)
        before.push_back({p->position, p->driftIndex});
    g_FrameTimer.runTime = 12.25;
    const float dt = 1.f / 60;
    food_.Update(dt, 0.5f);
    EXPECT_EQ(food_.drawnCount, 8);
    size_t i = 0;
    for (const FoodPellet* p = food_.liveList; p; p = p->next, ++i) {
        D3DXVECTOR3 drift;
        g_NoiseTables.Sample(drift, before[i].driftIndex, 12.25);
        // One frame moves a pellet by its drift times sink speed x dt x 60 and no further.
        EXPECT_TRUE(Near(p->position, before[i].position + drift * (0.02f * dt * 60.f)));
    }

    // A pellet stepping below the floor is gone in that same update and not drawn.
    FoodPellet* low = food_.liveList->next;
    // One frame moves the pellet by 0.02 times its drift, so a downward drift of more than 0.005
    // covers the 0.0001 left above the floor. It is second in the list, so the removal also has to
    // join its neighbours.
    low->position.y = 0.3f + 1e-4f;
    low->sinkSpeed = 0.02f;
    // Taken while the pellet is still alive, to prove afterwards that the update ended this life.
    const PelletHandle handle = food_.HandleOf(low);
    // The sample below and the update must read the noise at the same time, or the sign checked
    // here would not be the one applied.
    g_FrameTimer.runTime = 0.0;
    D3DXVECTOR3 drift;
    g_NoiseTables.Sample(drift, low->driftIndex, 0.0);
    ASSERT_LT(drift.y, 0.f) << "this pellet's drift must sink";
    food_.Update(dt, 0.5f);
    EXPECT_EQ(food_.drawnCount, 7);
    EXPECT_EQ(LiveCount(), 7);
    EXPECT_EQ(food_.Resolve(handle), nullptr);
}

TEST_F(FoodManagerTest, PelletsInAMouthOrAtRestAndWornOutOnes)
{
    food_.Drop(D3DXVECTOR3(0, 3, 2), 3, 0.f, 0.02f);
    FoodPellet* held = food_.liveList;
    FoodPellet* resting = held->next;
    FoodPellet* worn = resting->next;
    // The flag is added to kLive, not put in its place. This pellet keeps its sink speed of 0.02,
    // so the flag alone must hold it still.
    held->flags |= FoodPellet::kInMouth;
    held->position = D3DXVECTOR3(1, 1, 1);
    resting->sinkSpeed = 0.f;
    resting->position = D3DXVECTOR3(-1, 2, 3);
    worn->approachCount = FoodManager::kApproachLimit;
    // Half a second would carry a free pellet by 0.02 x 0.5 x 60 = 0.6 times its drift, so one
    // that moved by mistake would be plain to see.
    food_.Update(0.5f, 0.5f);
    EXPECT_EQ(LiveCount(), 2) << "a pellet approached 100 times is given up";
    EXPECT_EQ(food_.drawnCount, 1) << "only the resting pellet is drawn";
    EXPECT_TRUE(Near(held->position, D3DXVECTOR3(1, 1, 1), 0.f)) << "a pellet in a mouth is not moved";
    EXPECT_TRUE(Near(resting->position, D3DXVECTOR3(-1, 2, 3), 0.f));
    // Just one square is read, because squares are packed from the start of the buffer and skipped
    // pellets leave no gap. Vertices 0 and 5 are opposite corners, so their midpoint is the
    // pellet's centre whatever its size.
    const std::vector<ParticleVertex> v = Vertices(food_.buffers, 1);
    EXPECT_FLOAT_EQ((v[0].x + v[5].x) / 2, -1.f) << "the drawn square is the resting pellet's";
    EXPECT_FLOAT_EQ((v[0].y + v[5].y) / 2, 2.f);
}

TEST_F(FoodManagerTest, ConesFindFreePelletsByDistanceAndAngle)
{
    // A mouth at the origin looking along +x, its matrix scaled by 3 as a scaled head's would be.
    D3DXMATRIX mouth;
    D3DXMatrixIdentity(&mouth);
    // The forward axis is the third row, here (3, 0, 0). Its length must be divided out, or the
    // cosines would come out three times too large.
    mouth._11 = 0, mouth._13 = -3;
    mouth._22 = 3;
    mouth._31 = 3, mouth._33 = 0;
    struct Case {
        D3DXVECTOR3 pellet;
        float radius, cosine;
        bool found;
    };
    // The limits are cosines of the half angle, so a wider cone has a smaller one, below zero past
    // 90 degrees. The pellet at (1, 0.5, 0) has cosine 1 / 1.118 = 0.89 and passes cos30 at about
    // 0.87; the one at (1, 0.7, 0) has 0.82 and fails it, but passes cos60 at 0.5. Behind the
    // mouth, (-1, 0, 1.1) gives -0.67, still above cos135 at -0.71.
    const float cos30 = std::cos(0.524646f), cos60 = std::cos(1.04615f), cos135 = std::cos(2.356195f);
    const Case cases[] = {
        {{1.0f, 0, 0}, 2.f, cos30, true},
        {{1.0f, 0.5f, 0}, 2.f, cos30, true},     // 26.6 degrees off the axis
        {{1.0f, 0.7f, 0}, 2.f, cos30, false},    // 35 degrees
        {{1.0f, 0.7f, 0}, 4.f, cos60, true},
        {{2.5f, 0, 0}, 2.f, cos30, false},       // too far
        {{2.0f, 0, 0}, 2.f, cos30, false},       // exactly at the radius: not within
        {{-1.0f, 0, 0}, 8.f, 0.f, false},        // behind
        {{0.f, 0, 1.0f}, 8.f, 0.f, true},        // square to the side: cosine 0 takes it
        {{-1.0f, 0, 1.1f}, 12.f, cos135, true},  // 132 degrees
        {{-1.0f, 0, 0.5f}, 12.f, cos135, false}, // 153 degrees
    };
    for (const Case& c : cases) {
        food_.Clear();
        // A spread of 0 puts the pellet exactly on the given point, which the case right at the
        // radius depends on.
        food_.Drop(c.pellet, 1, 0.f, 0.02f);
        EXPECT_EQ(food_.FindInCone(mouth, c.radius, c.cosine) != nullptr, c.found)
            << c.pellet.x << " " << c.pellet.y << " " << c.pellet.z << " within " << c.radius;
    }

    // A targeted pellet is not found again: each pellet has one chaser. The newest comes first.
    food_.Clear();
    food_.Drop(D3DXVECTOR3(1.5f, 0, 0), 1, 0.f, 0.02f);
    // The pointer is taken before the next drop, which puts a new pellet at the head.
    FoodPellet* far = food_.liveList;
    food_.Drop(D3DXVECTOR3(1.f, 0, 0), 1, 0.f, 0.02f);
    FoodPellet* near = food_.liveList;
    EXPECT_EQ(food_.FindInCone(mouth, 2.f, cos30), near);
    near->flags |= FoodPellet::kTargeted;
    EXPECT_EQ(food_.FindInCone(mouth, 2.f, cos30), far);
    far->flags |= FoodPellet::kTargeted;
    EXPECT_EQ(food_.FindInCone(mouth, 2.f, cos30), nullptr);

    // A mouth without a forward axis looks nowhere.
    D3DXMATRIX flat = mouth;
    // A zero axis makes every dot product 0, which would meet the cosine limit of 0 used below.
    // The search therefore has to turn down an axis without length on its own account.
    flat._31 = flat._32 = flat._33 = 0.f;
    food_.Clear();
    food_.Drop(D3DXVECTOR3(1.f, 0, 0), 1, 0.f, 0.02f);
    EXPECT_EQ(food_.FindInCone(flat, 8.f, 0.f), nullptr);
}

TEST_F(FoodManagerTest, HandlesResolveOnlyTheLifeTheyWereTakenFrom)
{
    food_.Drop(D3DXVECTOR3(0, 3, 2), 1, 0.f, 0.02f);
    FoodPellet* pellet = food_.liveList;
    const PelletHandle handle = food_.HandleOf(pellet);
    ASSERT_TRUE(handle);
    EXPECT_EQ(food_.Resolve(handle), pellet);
    food_.Release(pellet);
    EXPECT_EQ(food_.Resolve(handle), nullptr) << "eaten";
    food_.Drop(D3DXVECTOR3(0, 3, 2), 1, 0.f, 0.02f);
    // Asserted, since the next check means something only if the node really is reused. Seven
    // other nodes were free, so the one released last is handed out first.
    ASSERT_EQ(food_.liveList, pellet) << "the same node is dropped again";
    EXPECT_EQ(food_.Resolve(handle), nullptr) << "a new life of the node is another pellet";
    EXPECT_EQ(food_.Resolve(food_.HandleOf(pellet)), pellet);
    // A new pool gives none of the old handles back.
    const PelletHandle last = food_.HandleOf(pellet);
    // All eight nodes of the new pool are made live, so the old handle's node is in use again and
    // the generation alone can tell the two apart. Generations must therefore not start over with
    // a new pool.
    ASSERT_TRUE(food_.Create(8, 0.05f, 0.08f));
    food_.Drop(D3DXVECTOR3(0, 3, 2), 8, 0.f, 0.02f);
    EXPECT_EQ(food_.Resolve(last), nullptr);
    EXPECT_EQ(food_.Resolve(PelletHandle{}), nullptr);
    // The pool has eight nodes, so 99 has to be caught by a range check before any node is read,
    // even with a generation that was once valid.
    EXPECT_EQ(food_.Resolve(PelletHandle{99, last.generation}), nullptr);
    EXPECT_FALSE(food_.HandleOf(nullptr));
}

TEST_F(FoodManagerTest, ColourFollowsTheLightWithinOneByte)
{
    struct Case {
        float luminance;
        D3DCOLOR colour;
    };
    // The values fit luminance plus 0.1, held between 0 and 1, times 255 and cut to a whole
    // number: 0.4 gives 127.5, so 0x7F in all four channels. Without the limits, 1.5 would give
    // 408 and spill into the neighbouring channel.
    const Case cases[] = {
        {0.95f, 0xFFFFFFFFu}, {1.5f, 0xFFFFFFFFu}, {0.4f, 0x7F7F7F7Fu}, {-0.1f, 0u}, {-3.f, 0u},
    };
    for (const Case& c : cases) {
        // No pellet is alive here, yet the colour must reach the vertices of the whole pool, not
        // just those in use.
        food_.Update(0.f, c.luminance);
        EXPECT_EQ(food_.colour, c.colour) << c.luminance;
        for (const ParticleVertex& v : Vertices(food_.buffers, food_.capacity))
            ASSERT_EQ(v.colour, c.colour) << c.luminance;
    }
}

TEST(FoodManagerWithoutDeviceTest, PelletsLiveAndSinkWithoutABuffer)
{
    FoodManager food;
    // Constructing a manager is enough to make it the global one; Create is not needed for that.
    EXPECT_EQ(g_FoodManager, &food);
    ASSERT_TRUE(food.Create(4, 0.05f, 0.08f));
    EXPECT_EQ(food.buffers.VertexBuffer(0), nullptr);
    // Puts the floor out of reach, so that all four pellets are still there after a hundred
    // frames.
    food.floorHeight = -100.f;
    food.Drop(D3DXVECTOR3(0, 3, 2), 4, 0.1f, 0.02f);
    for (int frame = 0; frame < 100; ++frame)
        food.Update(1.f / 60, 0.5f);
    EXPECT_EQ(food.drawnCount, 4);
    // Must return quietly although there is no buffer to draw from.
    food.Draw(false);
    // A pool of no pellets is refused and the old one is gone as well: the calls below find
    // neither free nor live pellets.
    EXPECT_FALSE(food.Create(0, 0.05f, 0.08f));
    EXPECT_EQ(food.Drop(D3DXVECTOR3(0, 3, 2), 4, 0.1f, 0.02f), 0);
    food.Update(1.f / 60, 0.5f);
    // With an empty live list the answer is null, whatever the matrix holds.
    EXPECT_EQ(food.FindInCone(D3DXMATRIX(), 10.f, 0.f), nullptr);
}

// Pellets drifting in the front third of a tank, through the tank camera, over dark water.
class FoodPictureTest : public WaterFixture {
protected:
    static constexpr UINT W = 640, H = 360;

    void SetUp() override
    {
        WaterFixture::SetUp();
        // The texture and the buffers below are made for this device, so it has to be open before
        // them.
        scene_ = OpenPictureDevice(W, H, entry_);
        ASSERT_NE(scene_, nullptr);
        PackFile archive;
        ASSERT_TRUE(archive.Open((std::string(TW_PROGRAM_DIR) + "/System.vmf").c_str(), PackFile::File, nullptr, true));
        food_.texture = g_TextureCache.LoadFromArchive(&archive, "Food.dds", 0, -1);
        ASSERT_NE(food_.texture, nullptr);
        ASSERT_TRUE(food_.Create(64, 0.0512f, 0.08f));
        food_.RestoreDeviceObjects();
        camera_.SetViewportRect(RECT{0, 0, LONG(W), LONG(H)});
        camera_.SetupForTank(AxisBox{{-5.f, 0.f, 0.f}, {5.f, 6.f, 4.f}},
                             TankCameraParams{0.8f, 0.1f, 60.f, D3DXVECTOR3(0.f, 3.f, -6.9f), D3DXVECTOR3(0.f, 0.f, 0.f)});
        camera_.Apply();
        food_.floorHeight = 0.3f;
    }

    void TearDown() override
    {
        // The pellets let go of their device objects while the picture device is still open.
        food_.InvalidateDeviceObjects();
        food_.ReleaseBuffers();
        ClosePictureDevice(scene_, entry_);
        WaterFixture::TearDown();
    }

    std::vector<uint32_t> Render()
    {
        scene_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kWater, 1.f, 0);
        scene_->BeginScene();
        food_.Draw(false);
        scene_->EndScene();
        std::vector<uint32_t> pixels;
        UINT w = 0, h = 0;
        // EXPECT, because googletest's ASSERT macros return without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(tw::d3d9::ReadBackBuffer(scene_, pixels, w, h));
        return pixels;
    }

    // The clear colour doubles as the test for an untouched pixel: anything that differs from it
    // was drawn by a pellet.
    static constexpr D3DCOLOR kWater = 0xFF0E3A52;
    IDirect3DDevice9* scene_ = nullptr;
    TankCamera camera_;
    FoodManager food_;
};

TEST_F(FoodPictureTest, PelletsShowAsSmallFlakesWhereTheyDrift)
{
    // Two handfuls dropped a little below the water line near the front glass.
    food_.Drop(D3DXVECTOR3(-1.5f, 4.2f, 0.8f), 6, 0.3f, 0.02f);
    food_.Drop(D3DXVECTOR3(1.2f, 3.6f, 1.2f), 6, 0.3f, 0.02f);
    for (int frame = 0; frame < 30; ++frame)
        food_.Update(1.f / 60, 0.8f);
    // Every projected pellet is looked up below, so all twelve must have been drawn.
    ASSERT_EQ(food_.drawnCount, 12);
    const std::vector<uint32_t> pixels = Render();
    SavePicture("food_pellets", pixels, W, H);

    // Every pellet shows at its projected place, lighter than the water; nothing shows elsewhere.
    int covered = 0;
    for (uint32_t c : pixels)
        covered += c != kWater;
    for (const FoodPellet* p = food_.liveList; p; p = p->next) {
        D3DXVECTOR3 screen;
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // Pellet positions are already in world space, hence the identity. The viewport turns the
        // result into pixel coordinates.
        D3DXVec3Project(&screen, &p->position, &camera_.viewport, &camera_.projection, &camera_.view, &identity);
        ASSERT_GE(screen.x, 0.f);
        ASSERT_LT(screen.x, float(W));
        // Rows follow one another, and fractions are cut off: a pellet at (100.7, 50.2) reads
        // pixel 50 x 640 + 100 = 32100.
        const uint32_t c = pixels[size_t(screen.y) * W + size_t(screen.x)];
        EXPECT_NE(c, kWater) << "pellet at " << screen.x << ", " << screen.y;
        // Compares the red byte, the water's darkest channel at 14, where a light flake stands out
        // most.
        EXPECT_GT(int(c >> 16 & 0xFF), int(kWater >> 16 & 0xFF)) << "pellets are lighter than the water";
    }
    // Bounds on the total, so on the average flake: from 3 by 3 up to 20 by 20 pixels, or 108 to
    // 4800 of the picture's 230400.
    EXPECT_GT(covered, 12 * 9) << "each pellet covers a few pixels";
    EXPECT_LT(covered, 12 * 400) << "pellets are small flakes, not patches";

    // Cleared food shows nothing at the next draw, before any update.
    food_.Clear();
    // The draw must not go by the count or the vertices left from the last update, or the twelve
    // old flakes would appear once more.
    for (uint32_t c : Render())
        ASSERT_EQ(c, kWater);
}

}  // namespace
}  // namespace tw::test
