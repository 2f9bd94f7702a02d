/*
 * Moves a camera smoothly between a home position and a followed target, and slides its viewport
 * to a new rectangle. Follow and its sister methods set the end points, the direction and the
 * blend; Update advances the blend by time, and UpdateFollowView turns it into an eye position, 0
 * being the start point and 1 the target. Setup comes first, as it fills the home view that the
 * clamping relies on. TankCamera adds a shifted view for a second device.
 */
#include "render/Camera.h"

#include "render/DXDeviceList.h"
#include "render/SharedEffect.h"

#include <algorithm>
#include <cmath>

FollowCamera::FollowCamera() { g_FollowCamera = this; }

FollowCamera::~FollowCamera()
{
    // A camera made later may have registered itself meanwhile and must stay.
    if (g_FollowCamera == this)
        g_FollowCamera = nullptr;
}

void FollowCamera::ApplyProjection()
{
    for (int i = 0; i < g_DeviceList.DeviceCount(); ++i) {
        g_DeviceList.MakeCurrent(i);
        Camera::ApplyProjection();
    }
    g_DeviceList.MakeCurrent(0);
    UpdateFollowView();
}

void FollowCamera::Apply()
{
    StoreDeviceMatrices();
    Camera::Apply();
}

void FollowCamera::ApplyView()
{
    g_SharedEffect.SetCameraMatrices(view, inverseView, projection);
    Camera::ApplyView();
}

void FollowCamera::ApplyViewport(const D3DVIEWPORT9* given)
{
    for (int i = 0; i < g_DeviceList.DeviceCount(); ++i) {
        g_DeviceList.MakeCurrent(i);
        Camera::ApplyViewport(given);
    }
    g_DeviceList.MakeCurrent(0);
}

void FollowCamera::UpdateFollowView()
{
    // Measured from the eye as it stands before this move. Half the spare size is allowed each
    // way: a home view 20 wide and a view 12 wide leave 4 to either side.
    ViewSizeAt(viewSize, tankBox.min.z - eye.z);
    // A view wider than the home view leaves no room to move, never a negative range.
    allowedOffset.x = std::max(0.f, (homeViewSize.x - viewSize.x) / 2);
    allowedOffset.y = std::max(0.f, (homeViewSize.y - viewSize.y) / 2);
    ClampLookAt(targetPoint);
    const D3DXVECTOR3 newEye = startPoint + blend * (targetPoint - startPoint);
    SetPoseYawPitchRoll(newEye, homeAngles, 0.f);
}

void FollowCamera::ClampLookAt(D3DXVECTOR3& point) const
{
    point.x = std::clamp(point.x, homeEye.x - allowedOffset.x, homeEye.x + allowedOffset.x);
    point.y = std::clamp(point.y, homeEye.y - allowedOffset.y, homeEye.y + allowedOffset.y);
}

void FollowCamera::Setup(const FollowCameraSetup& setup)
{
    tankBox = setup.box;
    fovY = setup.view.fovY;
    nearZ = setup.view.nearZ;
    farZ = setup.view.farZ;
    homeEye = setup.view.homeEye;
    homeAngles = setup.view.homeAngles;
    // Until a home target is set, the follow view is the home view.
    startPoint = homeEye;
    // The home size is taken under the fixed aspect and the viewport's own aspect is set only
    // afterwards, so homeViewSize does not vary with the window's shape.
    SetProjection(fovY, kFixedAspect, nearZ, farZ);
    ViewSizeAt(homeViewSize, tankBox.min.z - homeEye.z);
    const float aspect = viewport.Width && viewport.Height ? float(viewport.Width) / float(viewport.Height)
                                                           : kFixedAspect;
    SetProjection(fovY, aspect, nearZ, farZ);
    SetPoseYawPitchRoll(homeEye, homeAngles, 0.f);
}

void FollowCamera::SetHomeTarget(const D3DXVECTOR3* point, float homeBlend)
{
    if (point)
        targetPoint = *point;
    startPoint = homeEye;
    // A homeBlend of 0 gives the home eye's depth and 1 the box's lowest z; between -10 and 10,
    // 0.5 gives 0.
    followDepth = homeEye.z + (tankBox.min.z - homeEye.z) * homeBlend;
    targetPoint.z = followDepth;
    UpdateFollowView();
}

void FollowCamera::Follow(const D3DXMATRIX* target)
{
    followTarget = target;
    if (target) {
        followDirection = 1;
        targetPoint = D3DXVECTOR3(target->_41, target->_42, followDepth);
        if (blend == 0.f) {
            startPoint = homeEye;
        } else {
            // Already under way, so the new path begins at the current eye and nothing jumps.
            blend = 0.f;
            startPoint = eye;
        }
        return;
    }
    followDirection = -1;
    if (followDepth == eye.z) {
        targetPoint = eye;
        blend = 1.f;
    } else if (blend > 0.f) {
        // The target that puts the current eye on the way home at the current blend.
        targetPoint = (eye - (1.f - blend) * homeEye) / blend;
    } else {
        targetPoint = homeEye;
    }
    // The blend now counts from home: with home x 0, eye x 3 and blend 0.5 the target became 6,
    // and 0 + 0.5 * 6 is 3 again.
    startPoint = homeEye;
}

void FollowCamera::Unfollow(const D3DXMATRIX* target)
{
    if (target && followTarget == target)
        Follow(nullptr);
}

void FollowCamera::SetFollowDirection(int direction)
{
    followTarget = nullptr;
    followDirection = direction > 0 ? 1 : -1;
    blend = direction > 0 ? 1.f : 0.f;
    if (g_CurrentDevice)
        UpdateFollowView();
}

void FollowCamera::SetViewportTarget(const RECT& rect, bool animate)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top || rect.left < 0 || rect.top < 0)
        return;
    // With no viewport yet there is nothing to slide from.
    if (!animate || !viewport.Width || !viewport.Height) {
        slideActive = false;
        SetViewportRect(rect);
        return;
    }
    slideEdges[0] = float(viewport.X);
    slideEdges[1] = float(viewport.Y);
    slideEdges[2] = float(viewport.X + viewport.Width);
    slideEdges[3] = float(viewport.Y + viewport.Height);
    slideTarget[0] = float(rect.left);
    slideTarget[1] = float(rect.top);
    slideTarget[2] = float(rect.right);
    slideTarget[3] = float(rect.bottom);
    slideActive = true;
}

void FollowCamera::Update(float dt)
{
    if (slideActive) {
        const float step = kSlideSpeed * dt;
        bool arrived = true;
        for (int i = 0; i < 4; ++i) {
            const float gap = slideTarget[i] - slideEdges[i];
            // Each edge moves on its own and lands exactly on its target, which the == below
            // needs: a gap of 12 with step 5 closes in 5, 5 and 2.
            slideEdges[i] = std::fabs(gap) <= step ? slideTarget[i] : slideEdges[i] + std::copysign(step, gap);
            arrived = arrived && slideEdges[i] == slideTarget[i];
        }
        slideActive = !arrived;
        SetViewportRect(RECT{LONG(slideEdges[0]), LONG(slideEdges[1]), LONG(slideEdges[2]), LONG(slideEdges[3])});
    }

    if (followTarget) {
        // Once arrived, the target is set only part of the way from the eye, so the camera trails:
        // a gap of 8 at dt 0.1 moves it 0.4.
        if (blend == 1.f) {
            targetPoint.x = eye.x + (followTarget->_41 - eye.x) * dt / 2;
            targetPoint.y = eye.y + (followTarget->_42 - eye.y) * dt / 2;
        } else {
            targetPoint.x = followTarget->_41;
            targetPoint.y = followTarget->_42;
        }
    }

    const bool atHome = followDirection < 0 && blend == 0.f;
    const bool resting = !followTarget && followDirection > 0 && blend == 1.f;
    if (atHome || resting)
        return;
    // The blend changes by half of dt, so a full trip takes 2 units of time; the clamp lets the
    // exact tests against 0 and 1 succeed.
    blend = std::clamp(blend + float(followDirection) * dt / 2, 0.f, 1.f);
    UpdateFollowView();
}

void TankCamera::StoreDeviceMatrices()
{
    Camera::StoreDeviceMatrices();
    if (devicePairs.count < 2)
        return;
    // The second device looks from one view width to the right, held within the same range as the
    // first.
    D3DXVECTOR3 moved = eye + viewSize.x * right;
    ClampLookAt(moved);
    CameraMatrixPair& pair = devicePairs.items[1];
    pair.inverseView = inverseView;
    // Row 4 of the inverse view is the eye position; the view is then inverted from it so that the
    // two agree.
    pair.inverseView._41 = moved.x;
    pair.inverseView._42 = moved.y;
    pair.inverseView._43 = moved.z;
    D3DXMatrixInverse(&pair.view, nullptr, &pair.inverseView);
}

void TankCamera::SetupForTank(const AxisBox& oceanBox, const TankCameraParams& params)
{
    Setup(FollowCameraSetup{oceanBox, params});
}

void TankCamera::OnDeviceListChanged()
{
    const int devices = g_DeviceList.DeviceCount();
    devicePairs.RemoveAll();
    for (int i = 0; i < devices; ++i)
        devicePairs.Add({view, inverseView});
    // Drops the target and sets the blend to 0, the home end.
    SetFollowDirection(-1);
}
