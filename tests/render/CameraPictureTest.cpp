// A unit cube seen through the tank camera on a headless 1920 x 1200 back buffer with a 16:9
// letterbox, cleared as the saver clears: black bars, then the view. The picture is written to
// pictures/camera_letterbox_1920x1200.png in the build folder for looking at.
#include "render/Camera.h"
#include "render/DXDeviceList.h"
#include "tests/platform/d3d9/DeviceFixture.h"
#include "tests/platform/d3dx9/ImageWriters.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr UINT kWidth = 1920, kHeight = 1200;
constexpr RECT kLetterbox{0, 60, 1920, 1140};
constexpr D3DCOLOR kWater = 0xFF103048;

struct ColourVertex {
    float x, y, z;
    D3DCOLOR colour;
};

// The faces of the cube from -0.5 to 0.5, each as four corners clockwise seen from outside
// (corner i: x from bit 2, y from bit 1, z from bit 0), with a colour shaded as if lit from above left.
void MakeCube(std::vector<ColourVertex>& vertices)
{
    struct Face {
        int corners[4];
        D3DCOLOR colour;
    };
    const Face faces[6] = {
        {{2, 6, 4, 0}, 0xFFD08A30},  // front (-z)
        {{7, 3, 1, 5}, 0xFF684418},  // back
        {{6, 7, 5, 4}, 0xFF9C6624},  // right (+x)
        {{3, 2, 0, 1}, 0xFFE0A050},  // left
        {{3, 7, 6, 2}, 0xFFF4C878},  // top (+y)
        {{0, 4, 5, 1}, 0xFF503410},  // bottom
    };
    auto corner = [](int i) {
        return D3DXVECTOR3(i & 4 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 1 ? 0.5f : -0.5f);
    };
    for (const Face& face : faces) {
        for (int k : {0, 1, 2, 0, 2, 3}) {
            const D3DXVECTOR3 p = corner(face.corners[k]);
            vertices.push_back({p.x, p.y, p.z, face.colour});
        }
    }
}

class CameraPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS p = tw::test::HeadlessParameters(kWidth, kHeight);
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_),
                  D3D_OK);
        entry_.device = device_;
        g_DeviceList.Add(&entry_);
        g_CurrentDevice = device_;
        g_CurrentDeviceIndex = 0;
    }

    void TearDown() override
    {
        g_DeviceList.RemoveAll();
        g_CurrentDevice = nullptr;
        if (device_) {
            EXPECT_EQ(device_->Release(), 0u);
        }
        if (d3d_)
            d3d_->Release();
    }

    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    DXDeviceEntry entry_{};
};

TEST_F(CameraPictureTest, UnitCubeIsCentredInTheLetterboxAndTheBarsAreBlack)
{
    // The home eye 3.5 units from the cube along the view axis, looking down onto its top, front and left.
    const D3DXVECTOR3 angles(0.45f, 0.6f, 0.f);
    D3DXMATRIX turn;
    D3DXMatrixRotationYawPitchRoll(&turn, angles.y, angles.x, angles.z);
    const D3DXVECTOR3 forward(turn._31, turn._32, turn._33);
    TankCamera camera;
    camera.SetViewportTarget(kLetterbox, false);
    camera.SetupForTank(AxisBox{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                        TankCameraParams{0.8f, 0.5f, 60.f, -3.5f * forward, angles});
    camera.OnDeviceListChanged();
    const D3DXVECTOR3 centre(0, 0, 0);
    camera.SetHomeTarget(&centre, 0.5f);
    ASSERT_EQ(camera.eye, -3.5f * forward);

    D3DMATRIX applied;
    ASSERT_EQ(device_->GetTransform(D3DTS_VIEW, &applied), D3D_OK);
    EXPECT_EQ(std::memcmp(&applied, &camera.view, sizeof applied), 0) << "the camera's view is on the device";
    ASSERT_EQ(device_->GetTransform(D3DTS_PROJECTION, &applied), D3D_OK);
    EXPECT_EQ(std::memcmp(&applied, &camera.projection, sizeof applied), 0);
    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(device_->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Y, 60u);
    EXPECT_EQ(viewport.Height, 1080u);
    EXPECT_FLOAT_EQ(camera.frustum.aspect, 16.f / 9.f);

    // Bars first, over the whole back buffer; then the view inside the camera's viewport.
    const D3DVIEWPORT9 whole{0, 0, kWidth, kHeight, 0.f, 1.f};
    camera.ApplyViewport(&whole);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0), D3D_OK);
    camera.ApplyViewport(nullptr);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kWater, 1.f, 0), D3D_OK);
    std::vector<ColourVertex> cube;
    MakeCube(cube);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(cube.size() / 3), cube.data(), sizeof(ColourVertex)),
              D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);

    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    ASSERT_TRUE(tw::d3d9::ReadBackBuffer(device_, pixels, w, h));
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    {
        const std::filesystem::path folder = std::filesystem::path(TW_PROGRAM_DIR).parent_path() / "pictures";
        std::filesystem::create_directories(folder);
        const std::string png = WritePng(pixels, int(w), int(h), PNG_COLOR_TYPE_RGB, 8);
        std::ofstream(folder / "camera_letterbox_1920x1200.png", std::ios::binary)
            .write(png.data(), std::streamsize(png.size()));
    }
    auto at = [&](LONG x, LONG y) { return pixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFFu; };

    int lit = 0;
    for (LONG y = 0; y < LONG(kHeight); ++y)
        if (y < kLetterbox.top || y >= kLetterbox.bottom)
            for (LONG x = 0; x < LONG(kWidth); ++x)
                lit += at(x, y) != 0;
    EXPECT_EQ(lit, 0) << "pixels of the bars that are not black";

    // The cube's pixels: neither the water nor black.
    RECT drawn{LONG(kWidth), LONG(kHeight), -1, -1};
    for (LONG y = kLetterbox.top; y < kLetterbox.bottom; ++y) {
        for (LONG x = 0; x < LONG(kWidth); ++x) {
            const uint32_t c = at(x, y);
            EXPECT_NE(c, 0u) << "black inside the view at " << x << ", " << y;
            if (c == 0 || c == (kWater & 0xFFFFFFu))
                continue;
            drawn = {std::min(drawn.left, x), std::min(drawn.top, y), std::max(drawn.right, x + 1),
                     std::max(drawn.bottom, y + 1)};
        }
        if (HasFailure())
            return;
    }
    D3DXVECTOR3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = {i & 4 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 1 ? 0.5f : -0.5f};
    RECT projected;
    camera.ProjectBounds(projected, corners, 8, sizeof(D3DXVECTOR3));
    EXPECT_NEAR(drawn.left, projected.left, 1);
    EXPECT_NEAR(drawn.top, projected.top, 1);
    EXPECT_NEAR(drawn.right, projected.right, 2);
    EXPECT_NEAR(drawn.bottom, projected.bottom, 2);
    // Centred: the cube's centre is the viewport's centre.
    D3DXVECTOR3 onScreen;
    D3DXVec3Project(&onScreen, &centre, &camera.viewport, &camera.projection, &camera.view, nullptr);
    EXPECT_NEAR(onScreen.x, 960.f, 0.01f);
    EXPECT_NEAR(onScreen.y, 600.f, 0.01f);
    // Perspective makes the nearer bottom larger, so the outline's centre lies a little below.
    const LONG size = drawn.bottom - drawn.top;
    EXPECT_GT(size, 300);
    EXPECT_NEAR((drawn.left + drawn.right) / 2, 960, size / 10);
    EXPECT_NEAR((drawn.top + drawn.bottom) / 2, 600, size / 10);
    EXPECT_EQ(at(960, 600), 0xD08A30u) << "the front face is at the centre";
    EXPECT_EQ(at((drawn.left + drawn.right) / 2, drawn.top + 20), 0xF4C878u) << "the top shows above it";
}

}  // namespace
