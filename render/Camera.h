// The view of the 3D scene: Camera (eye, axes, view and projection, viewport and frustum, and the
// questions the rest of the system asks of the view), FollowCamera (a home pose from the tank, a glide
// towards a creature and back, a sliding viewport) and TankCamera, the aquarium's camera.
#pragma once

#include "core/AxisBox.h"
#include "core/DynArray.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

// Bits of Frustum::ClassifyPoint; 0 means inside.
enum FrustumBits : int {
    kFrustumNear = 0x01,
    kFrustumFar = 0x02,
    kFrustumLeft = 0x10,
    kFrustumRight = 0x20,
    kFrustumBottom = 0x40,
    kFrustumTop = 0x80,
};

// The view volume in view space: the eye at the origin looking along +z.
struct Frustum {
    float fovY = 0.f, aspect = 0.f, nearZ = 0.f, farZ = 0.f;
    D3DXVECTOR3 nearNormal{0.f, 0.f, -1.f};
    D3DXVECTOR3 farNormal{0.f, 0.f, 1.f};
    // Outward unit normals of the four side planes, which pass through the eye.
    D3DXVECTOR3 left{0.f, 0.f, 0.f}, right{0.f, 0.f, 0.f}, top{0.f, 0.f, 0.f}, bottom{0.f, 0.f, 0.f};

    void Set(float fovY, float aspect, float nearZ, float farZ);
    int ClassifyPoint(const D3DXVECTOR3& v) const;
    // True (culled) when every point, taken into view space by view, is outside one and the same plane.
    bool IsOutside(const D3DXMATRIX& view, const D3DXVECTOR3* points, int count) const;
    bool IsBoxCulled(const D3DXMATRIX& view, const D3DXVECTOR3 corners[8]) const;
    // The eight corners of box, placed by world.
    bool IsAabbCulled(const D3DXMATRIX& view, const D3DXMATRIX& world, const AxisBox& box) const;
};

// out = normalise (a x b); zero when a and b are parallel or either is zero.
void Vec3SetCrossNormalized(D3DXVECTOR3& out, const D3DXVECTOR3& a, const D3DXVECTOR3& b);

// One device's view and inverse view.
struct CameraMatrixPair {
    D3DXMATRIX view;
    D3DXMATRIX inverseView;
};
static_assert(sizeof(CameraMatrixPair) == 128);

class Camera {
public:
    Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;
    virtual ~Camera();

    // Aspect from the rectangle, projection rebuilt with the frustum's field of view and depths, view
    // applied, viewport = rectangle (MinZ 0, MaxZ 1). A rectangle without area or with a negative
    // origin is ignored.
    virtual void SetViewportRect(const RECT& rect);
    // The given viewport, or the stored one when null, on the current device.
    virtual void ApplyViewport(const D3DVIEWPORT9* viewport);
    virtual void ApplyProjection();
    virtual void Apply();
    virtual void ApplyView();
    // Inverse view = rows right, up, forward, eye.
    virtual void UpdateWorldMatrix();
    // False, changing nothing, when index is not below the pair count.
    virtual bool SelectDeviceMatrices(int index);
    virtual void StoreDeviceMatrices();
    // angles: pitch, yaw, roll (radians).
    virtual void SetPoseYawPitchRoll(const D3DXVECTOR3& pivot, const D3DXVECTOR3& angles, float distance);

    // False, keeping the previous projection and frustum, unless every value is finite, the field of
    // view lies in (0, pi), the aspect is positive and 0 < near < far.
    bool SetProjection(float fovY, float aspect, float nearZ, float farZ);
    // Axes from the rows of orientation (right, up, forward, pivot); the eye stands distance behind
    // the pivot.
    void SetOrientation(const D3DXMATRIX& orientation, float distance);
    // The ray under viewport pixel (x, y) (the viewport's origin already subtracted); direction is
    // not normalised and has a forward component of 1.
    void ScreenToRay(float x, float y, D3DXVECTOR3& origin, D3DXVECTOR3& direction) const;
    // The point distance in front of the eye at screen factors sx, sy in -1..1 (-1, -1 bottom-left).
    void PointInView(D3DXVECTOR3& out, float distance, float sx, float sy) const;
    // The view's cross-section at distance: top-left, top-right, bottom-left, bottom-right.
    void ViewCornersAt(float distance, D3DXVECTOR3 out[4]) const;
    // out.x = width, out.y = height of the view's cross-section at distance.
    void ViewSizeAt(D3DXVECTOR2& out, float distance) const;
    // The screen rectangle (back-buffer pixels, truncated) around count points read every stride
    // bytes; no points give an empty rectangle at 0, 0.
    void ProjectBounds(RECT& rect, const void* points, int count, int stride) const;

    D3DXVECTOR3 eye{0.f, 0.f, 0.f};
    D3DXVECTOR3 up{0.f, 0.f, 0.f}, forward{0.f, 0.f, 0.f}, right{0.f, 0.f, 0.f};
    Frustum frustum;
    D3DXMATRIX view;
    D3DXMATRIX inverseView;  // the camera's world matrix
    D3DXMATRIX projection;
    D3DVIEWPORT9 viewport{0, 0, 0, 0, 0.f, 1.f};
    DynArray<CameraMatrixPair> devicePairs;  // one per device
    D3DXVECTOR3 pivot{0.f, 0.f, 0.f};
    D3DXVECTOR3 angles{0.f, 0.f, 0.f};  // pitch, yaw, roll
    float distance = 0.f;
    D3DXMATRIX orientation;
    int changed = 0;  // set whenever the view is applied
};

// The camera fields of a tank's parameter block, as they lie at its head.
struct TankCameraParams {
    float fovY;
    float nearZ;
    float farZ;
    D3DXVECTOR3 homeEye;
    D3DXVECTOR3 homeAngles;  // pitch, yaw, roll
};
static_assert(sizeof(TankCameraParams) == 36);

struct FollowCameraSetup {
    AxisBox box;  // the tank's water; its minimum z is the front glass
    TankCameraParams view;
};

class FollowCamera : public Camera {
public:
    static constexpr float kFixedAspect = 1.7777778f;  // 16:9, until the viewport is known
    static constexpr float kSlideSpeed = 64.f;         // viewport edge pixels per second

    FollowCamera();
    ~FollowCamera() override;

    // On every device (the main device current again afterwards), then the follow view again.
    void ApplyProjection() override;
    void Apply() override;
    // Hands view, inverse view and projection to the shared effect first.
    void ApplyView() override;
    // The stored viewport on every device.
    void ApplyViewport(const D3DVIEWPORT9* viewport) override;
    virtual void UpdateFollowView();

    void Setup(const FollowCameraSetup& setup);
    // point (or null to keep the target's x and y) becomes the home target; blend places the follow
    // depth between the home eye (0) and the tank front (1).
    void SetHomeTarget(const D3DXVECTOR3* point, float blend);
    // Glides towards the object placed by target, or home when null. The matrix is read every frame
    // until the camera follows something else.
    void Follow(const D3DXMATRIX* target);
    // Goes home when the camera follows target; for every path that deletes what it follows.
    void Unfollow(const D3DXMATRIX* target);
    void SetFollowDirection(int direction);
    // At once (stopping any slide) or sliding from the current viewport. A rectangle without area or
    // with a negative origin is ignored.
    void SetViewportTarget(const RECT& rect, bool animate);
    void Update(float dt);
    void ClampLookAt(D3DXVECTOR3& point) const;

    bool IsFollowing() const { return followTarget != nullptr; }
    bool IsSliding() const { return slideActive; }

    AxisBox tankBox{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}};
    float fovY = 0.f, nearZ = 0.f, farZ = 0.f;
    D3DXVECTOR3 homeEye{0.f, 0.f, 0.f};
    D3DXVECTOR3 homeAngles{0.f, 0.f, 0.f};
    D3DXVECTOR2 homeViewSize{0.f, 0.f};  // at the tank front, seen from home

    const D3DXMATRIX* followTarget = nullptr;
    int followDirection = -1;  // +1 towards the target, -1 home
    float blend = 0.f;         // 0 = home, 1 = at the target
    float followDepth = 0.f;
    D3DXVECTOR3 targetPoint{0.f, 0.f, 0.f};
    D3DXVECTOR3 startPoint{0.f, 0.f, 0.f};
    D3DXVECTOR2 viewSize{0.f, 0.f};       // at the tank front, from the current eye
    D3DXVECTOR2 allowedOffset{0.f, 0.f};  // of the target from home

    bool slideActive = false;
    float slideEdges[4] = {0.f, 0.f, 0.f, 0.f};   // left, top, right, bottom
    float slideTarget[4] = {0.f, 0.f, 0.f, 0.f};
};

class TankCamera : public FollowCamera {
public:
    // With a second device, its pair looks from one view width to the right.
    void StoreDeviceMatrices() override;

    void SetupForTank(const AxisBox& oceanBox, const TankCameraParams& params);
    // One matrix pair per device, then home.
    void OnDeviceListChanged();
};

// The scene camera and its follow face; set by the constructors, cleared by the destructors.
extern Camera* g_Camera;
extern FollowCamera* g_FollowCamera;
