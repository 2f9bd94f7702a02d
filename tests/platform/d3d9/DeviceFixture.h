// A headless device with a small back buffer, and helpers that draw and read pixels back.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/test_hooks.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw::test {

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

using tw::d3d9::HeadlessParameters;

class DeviceFixture : public ::testing::Test {
protected:
    static constexpr UINT kWidth = 160, kHeight = 120;

    void SetUp() override;
    void TearDown() override;

    D3DPRESENT_PARAMETERS Parameters() const;
    // The back buffer pixel at (x, y), as A8R8G8B8.
    D3DCOLOR Pixel(int x, int y);
    void ReadBack();
    // A pre-transformed quad covering pixels [x, x + w) x [y, y + h), texels on pixel centres.
    void DrawQuad(float x, float y, float w, float h, D3DCOLOR colour, float z = 0.f);
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, D3DFORMAT format, const std::vector<uint32_t>& argb);

    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    std::vector<uint32_t> pixels_;
};

// Channels within a tolerance.
::testing::AssertionResult ColourNear(D3DCOLOR actual, D3DCOLOR expected, int tolerance = 2);

}  // namespace tw::test
