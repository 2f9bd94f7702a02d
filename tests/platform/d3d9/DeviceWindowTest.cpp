// The device and its window: full screen on creation and Reset, the cursor it shares with the window
// services, and a release that outlives the window.
#include "platform/d3d9/d3d9.h"
#include "platform/win/metrics.h"
#include "platform/win/window.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TestWindowClass.h"
#include "tests/support/TempFolder.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace {

class DeviceWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RegisterTestClass("Device Window Class", DefWindowProcA));
        // WS_POPUP | WS_VISIBLE, as a full-screen program makes its window.
        window_ = CreateWindowExA(0, "Device Window Class", "Device", 0x90000000u, 100, 100, 320, 240, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
    }
    void TearDown() override
    {
        if (window_)
            DestroyWindow(window_);
        if (d3d_) {
            EXPECT_EQ(d3d_->Release(), 0u);
        }
    }
    D3DPRESENT_PARAMETERS Parameters(BOOL windowed) const
    {
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window_;
        p.Windowed = windowed;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return p;
    }
    IDirect3DDevice9* Create(BOOL windowed)
    {
        D3DPRESENT_PARAMETERS p = Parameters(windowed);
        IDirect3DDevice9* device = nullptr;
        EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
                  D3D_OK);
        return device;
    }
    bool CoversTheScreen() const
    {
        RECT client{};
        GetClientRect(window_, &client);
        return client.right == GetSystemMetrics(SM_CXSCREEN) && client.bottom == GetSystemMetrics(SM_CYSCREEN);
    }
    bool OnTop() const { return (GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

    TempFolder temp_;
    PrivateRuntimeFolder runtime_{temp_.Path()};
    HWND window_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
};

TEST_F(DeviceWindow, AFullScreenDeviceCoversTheScreenUntilResetToAWindowOrReleased)
{
    IDirect3DDevice9* device = Create(FALSE);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(CoversTheScreen());
    EXPECT_TRUE(OnTop());
    // A back buffer sized from the window takes the screen's size.
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DSURFACE_DESC desc{};
    backBuffer->GetDesc(&desc);
    backBuffer->Release();
    EXPECT_EQ(int(desc.Width), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(int(desc.Height), GetSystemMetrics(SM_CYSCREEN));

    D3DPRESENT_PARAMETERS windowed = Parameters(TRUE);
    ASSERT_EQ(device->Reset(&windowed), D3D_OK);
    EXPECT_FALSE(OnTop());
    // The program places the window again after the switch.
    SetWindowPos(window_, nullptr, 10, 10, 320, 240, SWP_NOZORDER);
    D3DPRESENT_PARAMETERS full = Parameters(FALSE);
    ASSERT_EQ(device->Reset(&full), D3D_OK);
    EXPECT_TRUE(CoversTheScreen());
    EXPECT_TRUE(OnTop());

    EXPECT_EQ(device->Release(), 0u);
    EXPECT_FALSE(OnTop());
}

TEST_F(DeviceWindow, AWindowedDeviceLeavesItsWindowWhereItIs)
{
    IDirect3DDevice9* device = Create(TRUE);
    ASSERT_NE(device, nullptr);
    RECT client{};
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    EXPECT_FALSE(OnTop());
    EXPECT_EQ(device->Release(), 0u);
}

TEST_F(DeviceWindow, TheDeviceCursorShowsOnlyThroughTheWindowServices)
{
    IDirect3DDevice9* device = Create(TRUE);
    ASSERT_NE(device, nullptr);
    // The offscreen driver makes no cursor images: a shown device cursor without one puts nothing on
    // screen, and the previous visibility still answers.
    EXPECT_FALSE(device->ShowCursor(TRUE));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_TRUE(device->ShowCursor(FALSE));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(device->Release(), 0u);
}

TEST_F(DeviceWindow, ADeviceAndItsResourcesReleaseAfterTheWindowIsGone)
{
    IDirect3DDevice9* device = Create(TRUE);
    ASSERT_NE(device, nullptr);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.f, 0), D3D_OK);
    DestroyWindow(window_);
    window_ = nullptr;
    // Without a window nothing is shown, and nothing fails.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);  // bound, but only the device holds on to it
    EXPECT_EQ(device->Release(), 0u);
}

}  // namespace
