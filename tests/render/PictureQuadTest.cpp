/*
 * Checks the geometry and colour a PictureQuad puts into its vertex buffer by locking that buffer
 * and reading it back, with nothing drawn. The tests load a picture from a null pixel pointer,
 * since the size alone decides the tiling, then look at four vertices per tile. A changed setting
 * such as keepAspect shows in the buffer once Build() has run.
 */
#include "RenderFixture.h"

#include "render/PictureQuad.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Vertices() casts the locked memory straight to this type, so its order and 24-byte size must
// match what the quad writes.
struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

class PictureQuadTest : public tw::test::RenderFixture {
protected:
    void TearDown() override
    {
        quad_.ReleaseResources();
        RenderFixture::TearDown();
    }

    std::vector<Vertex> Vertices()
    {
        auto* buffer = static_cast<IDirect3DVertexBuffer9*>(quad_.vertexBuffers[0]);
        void* data = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        std::vector<Vertex> out(static_cast<Vertex*>(data), static_cast<Vertex*>(data) + quad_.tileCount * 4);
        buffer->Unlock();
        return out;
    }

    PictureQuad quad_;
};

TEST_F(PictureQuadTest, AWidePhotoKeepsItsAspectWithEqualBands)
{
    // A 600 x 300 photo on the unit square: drawn 1 wide and 0.5 high, centred.
    ASSERT_EQ(quad_.LoadFromMemory(nullptr, 600, 300, D3DFMT_UNKNOWN, nullptr, 0, 256), 1);
    std::vector<Vertex> v = Vertices();
    // Tiles of 256 cut 600 x 300 into 3 columns and 2 rows: 6 tiles of 4 vertices.
    ASSERT_EQ(v.size(), 24u);
    float top = -1.f, bottom = 1.f, leftmost = 1.f, rightmost = -1.f;
    for (const Vertex& p : v) {
        top = std::max(top, p.y);
        bottom = std::min(bottom, p.y);
        leftmost = std::min(leftmost, p.x);
        rightmost = std::max(rightmost, p.x);
    }
    EXPECT_FLOAT_EQ(top, 0.25f);
    EXPECT_FLOAT_EQ(bottom, -0.25f);
    EXPECT_FLOAT_EQ(leftmost, -0.5f);
    EXPECT_FLOAT_EQ(rightmost, 0.5f);
    // The last column's tile stops where the image does inside its 128-texel texture.
    const Vertex& cornerOfLast = v[5 * 4 + 2];
    EXPECT_FLOAT_EQ(cornerOfLast.u, 88.f / 128.f);
    EXPECT_FLOAT_EQ(cornerOfLast.v, 44.f / 64.f);

    quad_.keepAspect = 0;
    quad_.Build();
    v = Vertices();
    EXPECT_FLOAT_EQ(v[0].x, -0.5f);
    EXPECT_FLOAT_EQ(v[0].y, 0.5f);
    EXPECT_FLOAT_EQ(v[5 * 4 + 2].x, 0.5f);
    EXPECT_FLOAT_EQ(v[5 * 4 + 2].y, -0.5f);
}

TEST_F(PictureQuadTest, ColourBrightnessAndAlphaReachEveryVertex)
{
    ASSERT_EQ(quad_.LoadFromMemory(nullptr, 300, 300, D3DFMT_UNKNOWN, nullptr, 0, 256), 1);
    quad_.SetAlpha(0.5f);
    quad_.SetBrightness(0.25f);
    // Fractions are cut, not rounded: 0.5 * 255 = 127.5 gives 0x7F and 0.25 * 255 = 63.75 gives
    // 0x3F.
    EXPECT_EQ(quad_.colour, 0x7F3F3F3Fu);
    for (const Vertex& p : Vertices())
        EXPECT_EQ(p.colour, 0x7F3F3F3Fu);
}

}  // namespace
