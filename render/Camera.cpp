/*
 * Turns a pose into view matrices, a field of view into a projection and a culling volume, and
 * answers questions about what lies where on screen. A pose goes through SetOrientation, which
 * derives the eye, the view and its inverse, and then Apply sends the view to the current device.
 * Projection and frustum change together in SetProjection, so culling matches what is drawn. The
 * picking and measuring methods only read this state and need the pose, projection and viewport
 * set beforehand.
 */
#include "render/Camera.h"

#include "core/BoxCorners.h"
#include "render/DXDeviceList.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Camera* g_Camera = nullptr;
FollowCamera* g_FollowCamera = nullptr;

void Vec3SetCrossNormalized(D3DXVECTOR3& out, const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &a, &b);
    D3DXVec3Normalize(&out, &cross);
}

void Frustum::Set(float fov, float aspectRatio, float nearDistance, float farDistance)
{
    fovY = fov;
    aspect = aspectRatio;
    nearZ = nearDistance;
    farZ = farDistance;
    // Half the height of the near plane: a field of view of 90 degrees with near 1 and aspect 2
    // gives h = 1 and w = 2.
    const float h = std::tan(fov / 2) * nearDistance;
    const float w = h * aspectRatio;
    D3DXVECTOR3 bottomLeft(-w, -h, nearDistance), topLeft(-w, h, nearDistance);
    D3DXVECTOR3 bottomRight(w, -h, nearDistance), topRight(w, h, nearDistance);
    for (D3DXVECTOR3* corner : {&bottomLeft, &topLeft, &bottomRight, &topRight})
        D3DXVec3Normalize(corner, corner);
    // The order of the operands makes each normal point outwards, which ClassifyPoint relies on;
    // swapping two would turn that side inside out.
    Vec3SetCrossNormalized(left, bottomLeft, topLeft);
    Vec3SetCrossNormalized(right, topRight, bottomRight);
    Vec3SetCrossNormalized(top, topLeft, topRight);
    Vec3SetCrossNormalized(bottom, bottomRight, bottomLeft);
}

// The comparisons are strict, so a point exactly on a plane counts as inside.
int Frustum::ClassifyPoint(const D3DXVECTOR3& v) const
{
    int bits = 0;
    if (v.z < nearZ)
        bits |= kFrustumNear;
    if (v.z > farZ)
        bits |= kFrustumFar;
    if (D3DXVec3Dot(&v, &left) > 0)
        bits |= kFrustumLeft;
    else if (D3DXVec3Dot(&v, &right) > 0)
        bits |= kFrustumRight;
    if (D3DXVec3Dot(&v, &top) > 0)
        bits |= kFrustumTop;
    else if (D3DXVec3Dot(&v, &bottom) > 0)
        bits |= kFrustumBottom;
    return bits;
}

bool Frustum::IsOutside(const D3DXMATRIX& viewMatrix, const D3DXVECTOR3* points, int count) const
{
    // Keeps the bits that all points so far share. Points with 0x11 and 0x10 leave 0x10 and are
    // culled; 0x10 and 0x20 leave 0, so a shape spanning the view is kept even though no point is
    // inside. A count of 0 returns true.
    int common = 0xFF;
    for (int i = 0; i < count; ++i) {
        D3DXVECTOR3 v;
        D3DXVec3TransformCoord(&v, &points[i], &viewMatrix);
        const int bits = ClassifyPoint(v);
        common &= bits;
        if (bits == 0 || common == 0)
            return false;
    }
    return true;
}

bool Frustum::IsBoxCulled(const D3DXMATRIX& viewMatrix, const D3DXVECTOR3 corners[8]) const
{
    return IsOutside(viewMatrix, corners, 8);
}

bool Frustum::IsAabbCulled(const D3DXMATRIX& viewMatrix, const D3DXMATRIX& world, const AxisBox& box) const
{
    BoxCorners corners;
    corners.FromAxisBoxTransformed(world, box);
    return IsOutside(viewMatrix, corners.corners, 8);
}

Camera::Camera()
{
    // Identity leaves 1 in _11 and _22 of the projection, by which ScreenToRay and ViewSizeAt
    // divide, even before the first SetProjection.
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&inverseView);
    D3DXMatrixIdentity(&projection);
    D3DXMatrixIdentity(&orientation);
    g_Camera = this;
}

Camera::~Camera()
{
    // A camera made later may have taken the global over, and destroying the older one must not
    // clear it.
    if (g_Camera == this)
        g_Camera = nullptr;
}

bool Camera::SetProjection(float fov, float aspect, float nearZ, float farZ)
{
    // Checked before anything is written, so a refusal leaves matrix and frustum in step. The
    // finite test is what stops an infinite far distance, which would pass farZ > nearZ.
    const bool sensible = std::isfinite(fov) && std::isfinite(aspect) && std::isfinite(nearZ) &&
                          std::isfinite(farZ) && fov > 0 && fov < std::numbers::pi_v<float> && aspect > 0 &&
                          nearZ > 0 && farZ > nearZ;
    if (!sensible)
        return false;
    D3DXMatrixPerspectiveFovLH(&projection, fov, aspect, nearZ, farZ);
    frustum.Set(fov, aspect, nearZ, farZ);
    ApplyProjection();
    return true;
}

void Camera::SetViewportRect(const RECT& rect)
{
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || rect.left < 0 || rect.top < 0)
        return;
    // Reuses the stored field of view and depths, so SetProjection has to have succeeded once;
    // until then this call is refused and only the view and viewport are updated.
    SetProjection(frustum.fovY, float(width) / float(height), frustum.nearZ, frustum.farZ);
    Apply();
    viewport = {DWORD(rect.left), DWORD(rect.top), DWORD(width), DWORD(height), 0.f, 1.f};
    ApplyViewport(nullptr);
}

void Camera::ApplyViewport(const D3DVIEWPORT9* given)
{
    // Without a device nothing is sent, but the stored state stays usable for culling and picking.
    if (g_CurrentDevice)
        g_CurrentDevice->SetViewport(given ? given : &viewport);
}

void Camera::ApplyProjection()
{
    if (g_CurrentDevice)
        g_CurrentDevice->SetTransform(D3DTS_PROJECTION, &projection);
}

void Camera::Apply()
{
    ApplyView();
    // Only set in this class, not cleared; whoever watches for changes resets it.
    changed = 1;
}

void Camera::ApplyView()
{
    if (g_CurrentDevice)
        g_CurrentDevice->SetTransform(D3DTS_VIEW, &view);
}

void Camera::UpdateWorldMatrix()
{
    // The inverse of a view made of unit, mutually perpendicular axes, so no general inversion is
    // needed. The axes and eye must be current before the call.
    inverseView = D3DXMATRIX(right.x, right.y, right.z, 0.f, up.x, up.y, up.z, 0.f, forward.x, forward.y, forward.z,
                             0.f, eye.x, eye.y, eye.z, 1.f);
}

bool Camera::SelectDeviceMatrices(int index)
{
    if (index < 0 || index >= devicePairs.count)
        return false;
    // Eye and axes keep their values, so ScreenToRay follows the selected pair while PointInView
    // still works from the main pose.
    view = devicePairs.items[index].view;
    inverseView = devicePairs.items[index].inverseView;
    ApplyView();
    return true;
}

void Camera::StoreDeviceMatrices()
{
    // Fills existing pairs with the same current matrices; it does not change their number.
    for (CameraMatrixPair& pair : devicePairs)
        pair = {view, inverseView};
}

void Camera::SetPoseYawPitchRoll(const D3DXVECTOR3& newPivot, const D3DXVECTOR3& newAngles, float newDistance)
{
    pivot = newPivot;
    angles = newAngles;
    distance = newDistance;
    // The angles are stored as pitch, yaw, roll, but the function takes yaw first, hence y, x, z.
    D3DXMatrixRotationYawPitchRoll(&orientation, newAngles.y, newAngles.x, newAngles.z);
    // SetOrientation reads the pivot back from this row, so it must be filled before that call.
    orientation._41 = newPivot.x;
    orientation._42 = newPivot.y;
    orientation._43 = newPivot.z;
    SetOrientation(orientation, newDistance);
    Apply();
}

void Camera::SetOrientation(const D3DXMATRIX& m, float newDistance)
{
    right = D3DXVECTOR3(m._11, m._12, m._13);
    up = D3DXVECTOR3(m._21, m._22, m._23);
    forward = D3DXVECTOR3(m._31, m._32, m._33);
    pivot = D3DXVECTOR3(m._41, m._42, m._43);
    distance = newDistance;
    // With the pivot at the origin, forward (0, 0, 1) and distance 10, the eye is at (0, 0, -10)
    // and the view's last row ends in z = 10, which puts the pivot at depth 10.
    eye = pivot - newDistance * forward;
    view = D3DXMATRIX(right.x, up.x, forward.x, 0.f, right.y, up.y, forward.y, 0.f, right.z, up.z, forward.z, 0.f,
                      -D3DXVec3Dot(&eye, &right), -D3DXVec3Dot(&eye, &up), -D3DXVec3Dot(&eye, &forward), 1.f);
    UpdateWorldMatrix();
}

void Camera::ScreenToRay(float x, float y, D3DXVECTOR3& origin, D3DXVECTOR3& direction) const
{
    // Without a viewport every pixel is the centre of the view.
    const float vx = viewport.Width ? (2 * x / float(viewport.Width) - 1) / projection._11 : 0.f;
    // Pixel rows grow downwards and view y upwards, hence the minus sign. For a height of 600, y =
    // 0 maps to 1, 300 to 0 and 600 to -1 before the division undoes the projection's scale.
    const float vy = viewport.Height ? -(2 * y / float(viewport.Height) - 1) / projection._22 : 0.f;
    const D3DXMATRIX& m = inverseView;
    direction = D3DXVECTOR3(vx * m._11 + vy * m._21 + m._31, vx * m._12 + vy * m._22 + m._32,
                            vx * m._13 + vy * m._23 + m._33);
    origin = D3DXVECTOR3(m._41, m._42, m._43);
}

void Camera::ViewSizeAt(D3DXVECTOR2& out, float at) const
{
    // _22 is the cotangent of half the field of view, so at 90 degrees and distance 10 the height
    // is 20; an aspect of 1.5 makes the width 30.
    out.y = 2 * at / projection._22;
    out.x = out.y * frustum.aspect;
}

void Camera::PointInView(D3DXVECTOR3& out, float at, float sx, float sy) const
{
    D3DXVECTOR2 size;
    ViewSizeAt(size, at);
    // The factors span the whole size from -1 to 1, so each is applied to half of it.
    out = eye + at * forward + (sx * size.x / 2) * right + (sy * size.y / 2) * up;
}

void Camera::ViewCornersAt(float at, D3DXVECTOR3 out[4]) const
{
    PointInView(out[0], at, -1.f, 1.f);
    PointInView(out[1], at, 1.f, 1.f);
    PointInView(out[2], at, -1.f, -1.f);
    PointInView(out[3], at, 1.f, -1.f);
}

namespace {

// Truncation towards zero that stays defined for values no int holds (points behind the eye, NaN).
LONG TruncateToPixel(float v)
{
    // Below 2^31, so the clamped value fits a LONG. NaN is tested first because std::clamp would
    // pass it through.
    constexpr float kLimit = 1e9f;
    return std::isnan(v) ? 0 : LONG(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

void Camera::ProjectBounds(RECT& rect, const void* points, int count, int stride) const
{
    if (!points || count <= 0) {
        rect = {0, 0, 0, 0};
        return;
    }
    float minX = 1e38f, minY = 1e38f, maxX = -1e38f, maxY = -1e38f;
    const auto* bytes = static_cast<const BYTE*>(points);
    for (int i = 0; i < count; ++i) {
        const auto* point = reinterpret_cast<const D3DXVECTOR3*>(bytes + ptrdiff_t(i) * stride);
        D3DXVECTOR3 screen;
        // The null world matrix means the points are already in world space.
        D3DXVec3Project(&screen, point, &viewport, &projection, &view, nullptr);
        // A NaN coordinate fails these comparisons and leaves the bounds as they were.
        minX = screen.x < minX ? screen.x : minX;
        minY = screen.y < minY ? screen.y : minY;
        maxX = screen.x > maxX ? screen.x : maxX;
        maxY = screen.y > maxY ? screen.y : maxY;
    }
    rect = {TruncateToPixel(minX), TruncateToPixel(minY), TruncateToPixel(maxX), TruncateToPixel(maxY)};
}
