// The camera without a device: the frustum and its culling, picking rays and projected bounds, the
// follow glide and its clamp, the viewport slide and the guards on projection and viewport.
#include "render/Camera.h"

#include "render/SharedEffect.h"
#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Compares bit for bit, so even a recalculation that differs in the last digit counts as a change.
bool SameBytes(const D3DXMATRIX& a, const D3DXMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Frustum, ClassifiesPointsAgainstEachPlane)
{
    // 90 degrees high, twice as wide: at z = 10 the view spans x -20..20 and y -10..10.
    Frustum frustum;
    // Half of 90 degrees has a tangent of 1, so the half height equals the depth and the half
    // width is twice the depth.
    frustum.Set(kPi / 2, 2.f, 1.f, 100.f);
    struct Case {
        const char* name;
        D3DXVECTOR3 point;
        int bits;
    };
    // A point on a plane counts as inside. Left and right exclude each other in the result, as do
    // top and bottom: the point behind the eye lies outside all four sides, yet only left and top
    // are reported. In the far corner case the half extents at z = 150 are 300 and 150, so -400
    // and 160 are both outside.
    const Case cases[] = {
        {"centre", {0, 0, 10}, 0},
        {"just inside the left side", {-19.9f, 0, 10}, 0},
        {"just inside the top", {0, 9.9f, 10}, 0},
        {"on the near plane", {0, 0, 1}, 0},
        {"before the near plane", {0, 0, 0.5f}, kFrustumNear},
        {"behind the eye: outside the sides as well", {0, 0, -5}, kFrustumNear | kFrustumLeft | kFrustumTop},
        {"beyond the far plane", {0, 0, 150}, kFrustumFar},
        {"left", {-25, 0, 10}, kFrustumLeft},
        {"right", {25, 0, 10}, kFrustumRight},
        {"top", {0, 12, 10}, kFrustumTop},
        {"bottom", {0, -12, 10}, kFrustumBottom},
        {"far, left and above", {-400, 160, 150}, kFrustumFar | kFrustumLeft | kFrustumTop},
        {"near, right and below", {25, -12, 0.5f}, kFrustumNear | kFrustumRight | kFrustumBottom},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frustum.ClassifyPoint(c.point), c.bits) << c.name;
    // The normals point out of the view: the near one looks back at the eye and the far one looks
    // away from it.
    EXPECT_TRUE(Near(frustum.nearNormal, {0, 0, -1}, 0) && Near(frustum.farNormal, {0, 0, 1}, 0));
    const float s = std::sqrt(0.5f);
    EXPECT_TRUE(Near(frustum.top, {0, s, -s}, 1e-6f)) << "the top side leans out at 45 degrees";
}

// A camera 10 units in front of the origin, looking along +z, 0.8 rad high at 16:9.
void PlaceTestCamera(Camera& camera)
{
    camera.SetProjection(0.8f, 16.f / 9.f, 0.5f, 60.f);
    camera.SetPoseYawPitchRoll(D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(0, 0, 0), 0.f);
}

TEST(Frustum, CullsBoxesWhollyOutsideOnePlane)
{
    Camera camera;
    PlaceTestCamera(camera);
    D3DXMATRIX turned;  // a quarter turn about y (+z to +x), moved 3 units up
    D3DXMatrixRotationY(&turned, kPi / 2);
    // Vectors are rows here, so the translation sits in the fourth row and _42 is the shift in y.
    turned._42 = 3.f;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    struct Case {
        const char* name;
        AxisBox box;
        const D3DXMATRIX* world;
        bool culled;
    };
    // With the eye at z = -10 the far plane is at z = 50. At the origin, 10 units deep, the view
    // reaches about 7.5 units sideways and 4.2 up, so a box from x 6 to 12 straddles the right
    // side. The turned box that was ahead ends up at x 10 to 14, where the view is at most 8.3
    // wide to that side. The huge box has no corner in view, but its corners do not all lie
    // outside one common plane, so it must stay.
    const Case cases[] = {
        {"at the origin", {{-1, -1, -1}, {1, 1, 1}}, &identity, false},
        {"beyond the far plane", {{-1, -1, 60}, {1, 1, 62}}, &identity, true},
        {"behind the eye", {{-1, -1, -14}, {1, 1, -12}}, &identity, true},
        {"wholly left", {{-40, -1, -1}, {-30, 1, 1}}, &identity, true},
        {"wholly above", {{-1, 20, -1}, {1, 22, 1}}, &identity, true},
        {"straddling the right side", {{6, -1, -1}, {12, 1, 1}}, &identity, false},
        {"straddling the far plane", {{-1, -1, 45}, {1, 1, 55}}, &identity, false},
        {"larger than the view, around the eye", {{-100, -100, -100}, {100, 100, 100}}, &identity, false},
        {"ahead", {{-1, -1, 10}, {1, 1, 14}}, &identity, false},
        {"the same box turned lies right of the view", {{-1, -1, 10}, {1, 1, 14}}, &turned, true},
        {"a box at the origin, turned and lifted", {{-1, -1, -1}, {1, 1, 1}}, &turned, false},
        {"turned and lifted above the top", {{-1, 10, -1}, {1, 12, 1}}, &turned, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(camera.frustum.IsAabbCulled(camera.view, *c.world, c.box), c.culled) << c.name;
        // The corner form takes no world matrix, so it can be compared only where the world is the
        // identity. Bits 2, 1 and 0 of the index choose x, y and z: corner 5 is max x, min y, max
        // z.
        if (c.world == &identity) {
            D3DXVECTOR3 corners[8];
            for (int i = 0; i < 8; ++i)
                corners[i] = {i & 4 ? c.box.max.x : c.box.min.x, i & 2 ? c.box.max.y : c.box.min.y,
                              i & 1 ? c.box.max.z : c.box.min.z};
            EXPECT_EQ(camera.frustum.IsBoxCulled(camera.view, corners), c.culled) << c.name << " as corners";
        }
    }
}

TEST(Camera, ScreenToRayRoundTripsThroughProjectionInALetterboxedViewport)
{
    Camera camera;
    // The aspect of 1 is a deliberate mismatch: setting the viewport must replace it with 1920 /
    // 1080.
    camera.SetProjection(0.8f, 1.f, 0.5f, 60.f);
    camera.SetViewportRect(RECT{0, 60, 1920, 1140});  // 16:9 inside 1920 x 1200
    ASSERT_FLOAT_EQ(camera.frustum.aspect, 16.f / 9.f);
    camera.SetPoseYawPitchRoll(D3DXVECTOR3(1, 2, -3), D3DXVECTOR3(0.3f, -0.5f, 0.1f), 8.f);

    float worst = 0;
    // Positions run from -1 to 1 across the view, and zero is its centre. The uneven values leave
    // no symmetry behind which a swapped sign or axis could hide.
    for (float sx : {-0.95f, -0.5f, 0.f, 0.3f, 0.9f}) {
        for (float sy : {-0.9f, 0.f, 0.6f, 0.95f}) {
            for (float depth : {1.f, 7.f, 40.f}) {
                D3DXVECTOR3 world, screen;
                camera.PointInView(world, depth, sx, sy);
                D3DXVec3Project(&screen, &world, &camera.viewport, &camera.projection, &camera.view, nullptr);
                D3DXVECTOR3 origin, direction;
                // Projection gives back-buffer pixels, whereas the ray wants pixels from the
                // viewport's own corner. The view centre projects to y = 600 and must be passed as
                // 600 - 60 = 540.
                camera.ScreenToRay(screen.x - float(camera.viewport.X), screen.y - float(camera.viewport.Y), origin,
                                   direction);
                ASSERT_TRUE(Near(origin, camera.eye, 1e-5f));
                // The direction has a forward component of 1, so depth along it lands on the same plane.
                const D3DXVECTOR3 along = origin + depth * direction;
                ASSERT_NEAR(D3DXVec3Dot(&direction, &camera.forward), 1.f, 1e-5f);
                D3DXVECTOR3 back;
                D3DXVec3Project(&back, &along, &camera.viewport, &camera.projection, &camera.view, nullptr);
                // The largest error on either axis is kept, so one check after the loops covers
                // all sixty points.
                worst = std::fmax(worst, std::fmax(std::fabs(back.x - screen.x), std::fabs(back.y - screen.y)));
            }
        }
    }
    EXPECT_LT(worst, 0.5f) << "pixels between a point's projection and its ray's";

    D3DXVECTOR3 origin, direction;
    camera.ScreenToRay(960, 540, origin, direction);
    EXPECT_TRUE(Near(direction, camera.forward, 1e-6f)) << "the viewport centre looks straight ahead";
}

TEST(Camera, ViewCrossSectionProjectsOntoTheViewport)
{
    Camera camera;
    PlaceTestCamera(camera);
    camera.SetViewportRect(RECT{0, 60, 1920, 1140});
    D3DXVECTOR3 corners[4];
    // The cross-section at depth 12 is about 18.0 by 10.1 units. It fills the viewport exactly, as
    // one at another depth would, because its size grows with the distance.
    camera.ViewCornersAt(12.f, corners);
    RECT bounds;
    camera.ProjectBounds(bounds, corners, 4, sizeof(D3DXVECTOR3));
    EXPECT_NEAR(bounds.left, 0, 1);
    EXPECT_NEAR(bounds.top, 60, 1);
    EXPECT_NEAR(bounds.right, 1920, 1);
    EXPECT_NEAR(bounds.bottom, 1140, 1);
    D3DXVECTOR3 screen;
    D3DXVec3Project(&screen, &corners[0], &camera.viewport, &camera.projection, &camera.view, nullptr);
    EXPECT_NEAR(screen.x, 0, 0.01) << "the first corner is the top-left";
    EXPECT_NEAR(screen.y, 60, 0.01);

    // Points read at a stride, as from a vertex buffer; none at all give an empty rectangle.
    struct Vertex {
        D3DXVECTOR3 position;
        DWORD colour;
    };
    // The first point projects to the viewport centre, y = 60 + 540 = 600. The second lies 0.1
    // units ahead of the eye, nearer than the near plane, and 100 to the left, which puts it more
    // than a million pixels off screen.
    const Vertex vertices[2] = {{{0, 0, 0}, 0}, {{-100, 0, -9.9f}, 0}};
    camera.ProjectBounds(bounds, vertices, 1, sizeof(Vertex));
    EXPECT_EQ(bounds.left, 960);
    EXPECT_EQ(bounds.top, 600);
    camera.ProjectBounds(bounds, vertices, 2, sizeof(Vertex));
    EXPECT_LT(bounds.left, -100000) << "a point far off screen stays a defined number";
    camera.ProjectBounds(bounds, vertices, 0, sizeof(Vertex));
    EXPECT_TRUE(bounds.left == 0 && bounds.top == 0 && bounds.right == 0 && bounds.bottom == 0);
}

TEST(Camera, KeepsItsProjectionUnlessTheValuesAreSensible)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float fov, aspect, nearZ, farZ;
    };
    // Each row after the first spoils a single value or relation, so a failure names the guard
    // that let it through.
    const Case cases[] = {
        {"all zero, as before any tank", 0, 0, 0, 0},
        {"no field of view", 0, 1.6f, 0.5f, 60},
        {"a field of view of half a turn", kPi, 1.6f, 0.5f, 60},
        {"a negative field of view", -0.8f, 1.6f, 0.5f, 60},
        {"no aspect", 0.8f, 0, 0.5f, 60},
        {"near at the eye", 0.8f, 1.6f, 0, 60},
        {"far not beyond near", 0.8f, 1.6f, 5, 5},
        {"a NaN", nan, 1.6f, 0.5f, 60},
        {"an infinite far plane", 0.8f, 1.6f, 0.5f, inf},
        {"an infinite aspect", 0.8f, inf, 0.5f, 60},
    };
    Camera camera;
    ASSERT_TRUE(camera.SetProjection(0.8f, 1.6f, 0.5f, 60.f));
    // Both the matrix and the frustum are kept for comparison, because a rejected call must not
    // update one without the other.
    const D3DXMATRIX projection = camera.projection;
    const Frustum frustum = camera.frustum;
    for (const Case& c : cases) {
        EXPECT_FALSE(camera.SetProjection(c.fov, c.aspect, c.nearZ, c.farZ)) << c.name;
        EXPECT_TRUE(SameBytes(camera.projection, projection)) << c.name;
        EXPECT_EQ(std::memcmp(&camera.frustum, &frustum, sizeof frustum), 0) << c.name;
    }

    // The rectangles are empty, without width, upside down and starting left of the screen. No
    // viewport was set before, so a width still at 0 shows that none was stored.
    for (const RECT& empty : {RECT{0, 0, 0, 0}, RECT{10, 10, 10, 500}, RECT{0, 500, 800, 400}, RECT{-8, 0, 800, 600}}) {
        camera.SetViewportRect(empty);
        EXPECT_EQ(camera.viewport.Width, 0u) << "an empty or misplaced rectangle is ignored";
        EXPECT_FLOAT_EQ(camera.frustum.aspect, 1.6f);
    }
}

TEST(Camera, SelectingAMissingDevicePairChangesNothing)
{
    TankCamera camera;
    PlaceTestCamera(camera);
    camera.OnDeviceListChanged();
    ASSERT_EQ(camera.devicePairs.count, 1);
    const D3DXMATRIX view = camera.view;
    // The live view is altered on purpose. A rejected index must leave the altered value in place,
    // while selecting pair 0 overwrites it with the stored matrix, so the two outcomes can be told
    // apart.
    camera.view._41 += 1.f;
    EXPECT_FALSE(camera.SelectDeviceMatrices(1));
    EXPECT_FALSE(camera.SelectDeviceMatrices(-1));
    EXPECT_EQ(camera.view._41, view._41 + 1.f);
    EXPECT_TRUE(camera.SelectDeviceMatrices(0));
    EXPECT_TRUE(SameBytes(camera.view, view)) << "pair 0 holds the view stored when it was applied";
}

// The tank of these tests: 10 x 6 x 4 units, front glass at z = -2, the home eye 10 units before it,
// seen through a 16:9 viewport, set up as the application does after a load.
const AxisBox kTank{{-5, -3, -2}, {5, 3, 2}};
const TankCameraParams kParams{0.8f, 0.5f, 60.f, {0, 0, -12}, {0, 0, 0}};

// Brings a camera to its home view in a fixed order: viewport, tank, device list, home target. Run
// then advances time in equal small steps, as frames would, so that the tests can speak in
// seconds.
struct TankView {
    static constexpr float kDt = 0.01f;

    TankView()
    {
        camera.SetViewportTarget(RECT{0, 0, 1920, 1080}, false);
        camera.SetupForTank(kTank, kParams);
        camera.OnDeviceListChanged();
        const D3DXVECTOR3 home(0, 0, 0);
        camera.SetHomeTarget(&home, 0.5f);
    }

    void Run(float seconds)
    {
        // Rounding matters because 0.01 has no exact float form: cutting off the fraction could
        // lose a step. Zero seconds makes no update at all.
        for (int steps = int(std::lround(seconds / kDt)); steps > 0; --steps)
            camera.Update(kDt);
    }

    TankCamera camera;
};

D3DXMATRIX At(const D3DXVECTOR3& p)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, p.x, p.y, p.z);
    return m;
}

TEST(TankCamera, FollowsWithinTheHomeViewAndReturnsHome)
{
    const D3DXVECTOR3 home = kParams.homeEye;
    // The follow depth is halfway to the glass (z = -7), where the view is half the home view: the eye
    // may move 3.758 units sideways and 2.114 up or down.
    const D3DXVECTOR3 reach(15.0327f / 4, 8.4559f / 4, -7.f);
    struct Case {
        const char* name;
        bool follow;
        D3DXVECTOR3 target;
        float followSeconds;
        bool thenHome;
        float homeSeconds;
        D3DXVECTOR3 eye;
    };
    // At the home depth of 10 the view is 15.03 by 8.46 units, and at the follow depth of 5 it is
    // half that. The room on each side is therefore (15.03 - 7.52) / 2 = 3.76 across and 2.11 up
    // or down, which is where the target at (9, -6) is clamped. After one second the glide is at
    // its midpoint: z = (-12 - 7) / 2 = -9.5 and x = 0.5.
    const Case cases[] = {
        {"nothing followed: the home view", false, {}, 0, false, 2, home},
        {"a target in reach: the eye ends in front of it", true, {1, 0.5f, 3}, 20, false, 0, {1, 0.5f, -7}},
        {"a target out of reach stops at the clamp", true, {9, -6, 0}, 20, false, 0, {reach.x, -reach.y, -7}},
        {"halfway there, halfway across", true, {1, 0, 0}, 1, false, 0, {0.5f, 0, -9.5f}},
        {"called home before it moved", true, {1, 0, 0}, 0, true, 2, home},
        {"called home halfway", true, {2, 1, 0}, 1, true, 3, home},
        {"called home from the target", true, {2, 1, 0}, 20, true, 3, home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TankView tank;
        TankCamera& camera = tank.camera;
        // Follow receives the address of this matrix, so it has to stay alive for as long as the
        // camera follows it.
        D3DXMATRIX target = At(c.target);
        if (c.follow)
            camera.Follow(&target);
        tank.Run(c.followSeconds);
        if (c.thenHome) {
            const D3DXVECTOR3 before = camera.eye;
            camera.Follow(nullptr);
            // One very short step exposes a jump, which the long run home afterwards would hide.
            camera.Update(0.001f);
            EXPECT_TRUE(Near(camera.eye, before, 0.01f)) << "turning back does not jump";
        }
        tank.Run(c.homeSeconds);
        EXPECT_TRUE(Near(camera.eye, c.eye, 0.02f));
        // When the camera is called home before it has moved, start and end coincide. This check
        // catches a NaN from a journey of no length.
        EXPECT_TRUE(Finite(camera.targetPoint) && Finite(camera.startPoint));
        EXPECT_TRUE(Near(g_SharedEffect.eyePosition, camera.eye, 1e-5f)) << "the shared effect sees the eye";
    }
}

TEST(TankCamera, AViewWiderThanTheHomeViewLeavesNoRoomToMove)
{
    // 21:9 is wider than the 16:9 home view: near home the view shows more than the glass.
    TankView tank;
    tank.camera.SetViewportTarget(RECT{0, 0, 2560, 1080}, false);
    D3DXMATRIX target = At({0, 0, 0});
    tank.camera.Follow(&target);
    // The run is short so that the eye is still near home. There the view is about 20 units wide
    // against 15 at home, and the room of (15 - 20) / 2 is negative, which must become 0 instead
    // of a reversed clamp. Closer to the glass the view would narrow and leave room again.
    tank.Run(0.1f);
    EXPECT_GT(tank.camera.viewSize.x, tank.camera.homeViewSize.x);
    EXPECT_EQ(tank.camera.allowedOffset.x, 0.f);
    EXPECT_EQ(tank.camera.eye.x, 0.f) << "the eye stays in front of a centred target";
}

TEST(TankCamera, AnUnfollowedObjectIsNeverReadAgain)
{
    TankView tank;
    TankCamera& camera = tank.camera;
    D3DXMATRIX followed = At({1, 1, 0}), other = At({-1, 0, 0});
    camera.Follow(&followed);
    tank.Run(0.5f);
    // Unfollow takes the object that is going away, so an owner can call it without knowing
    // whether the camera follows that object.
    camera.Unfollow(&other);
    EXPECT_TRUE(camera.IsFollowing()) << "un-following something else changes nothing";
    camera.Unfollow(&followed);
    EXPECT_FALSE(camera.IsFollowing());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    followed._41 = followed._42 = followed._43 = nan;  // as freed memory might read
    // Three seconds cover the whole way home. A single read of the matrix during that time would
    // carry the NaN into the eye.
    tank.Run(3);
    EXPECT_TRUE(Near(camera.eye, kParams.homeEye, 1e-4f));
}

TEST(TankCamera, AnAllZeroTankRecordLeavesAFiniteView)
{
    TankView tank;
    TankCamera& camera = tank.camera;
    const D3DXMATRIX projection = camera.projection;
    // Zero field of view and zero planes are refused by the projection guard, so the matrix from
    // the earlier set-up stays in use. Following and returning afterwards run on a tank without
    // size.
    camera.SetupForTank(AxisBox{{0, 0, 0}, {0, 0, 0}}, TankCameraParams{});
    EXPECT_TRUE(SameBytes(camera.projection, projection));
    D3DXMATRIX target = At({1, 1, 1});
    camera.Follow(&target);
    tank.Run(1);
    camera.Follow(nullptr);
    tank.Run(1);
    EXPECT_TRUE(Finite(camera.eye) && Finite(camera.forward));
    // The fourth row holds the view's translation, which is computed from the eye and would show a
    // bad position.
    for (float v : camera.view.m[3])
        EXPECT_TRUE(std::isfinite(v));
}

TEST(TankCamera, ViewportSlidesAtItsSpeedAndEndsOnTheTarget)
{
    TankView tank;
    TankCamera& camera = tank.camera;
    camera.SetViewportTarget(RECT{0, 0, 1920, 1200}, false);
    // The first call jumps to the full screen, which gives the slide a known start. From there the
    // top edge has 60 pixels to go down and the bottom edge 60 to go up.
    camera.SetViewportTarget(RECT{0, 60, 1920, 1140}, true);
    ASSERT_TRUE(camera.IsSliding());
    struct Step {
        float dt;
        DWORD y, height;
        bool sliding;
    };
    // Both edges move 64 pixels a second and are cut to whole pixels separately. After 0.516
    // seconds they are at 33.02 and 1166.98, hence 33 and 1166, a height of 1133. Ten seconds
    // would carry them 640 pixels, so the edges have to stop at the target.
    const Step steps[] = {
        {0.5f, 32, 1136, true},    // 32 pixels in half a second at each edge
        {0.016f, 33, 1133, true},  // about one pixel in a frame
        {0.25f, 49, 1101, true},
        {10.f, 60, 1080, false},   // and stops on the target
        {1.f, 60, 1080, false},
    };
    for (const Step& s : steps) {
        camera.Update(s.dt);
        EXPECT_EQ(camera.viewport.X, 0u);
        EXPECT_EQ(camera.viewport.Width, 1920u);
        EXPECT_EQ(camera.viewport.Y, s.y) << "after " << s.dt;
        EXPECT_EQ(camera.viewport.Height, s.height) << "after " << s.dt;
        EXPECT_EQ(camera.IsSliding(), s.sliding) << "after " << s.dt;
        const float aspect = 1920.f / float(camera.viewport.Height);
        EXPECT_FLOAT_EQ(camera.frustum.aspect, aspect);
        // The horizontal scale is the vertical one divided by the aspect, so multiplying it back
        // must give the vertical scale at every stage of the slide.
        EXPECT_NEAR(camera.projection._11 * aspect, camera.projection._22, 1e-5f) << "the projection follows";
    }

    camera.SetViewportTarget(RECT{0, 0, 1920, 1200}, true);
    camera.Update(0.5f);
    camera.SetViewportTarget(RECT{240, 0, 1680, 1200}, false);
    EXPECT_FALSE(camera.IsSliding()) << "a change at once stops the slide";
    camera.SetViewportTarget(RECT{0, 0, 0, 0}, true);
    EXPECT_FALSE(camera.IsSliding()) << "an empty rectangle is ignored";
    // Another second passes to show that neither the interrupted slide nor the ignored rectangle
    // moves anything. The rectangle gives edges, not sizes, so the width is 1680 - 240 = 1440.
    camera.Update(1.f);
    EXPECT_EQ(camera.viewport.X, 240u);
    EXPECT_EQ(camera.viewport.Width, 1440u);
    EXPECT_EQ(camera.viewport.Height, 1200u);
}

}  // namespace
