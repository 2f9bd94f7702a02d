/*
 * Checks cloning and copying of vertex and index buffers, and the per-device arrays, by writing
 * known values, running the helper and locking the result to compare. SetUp makes the fixture's
 * device current through two globals, and TearDown empties the global device list before the
 * device goes. The two tests with a DXPerDeviceArray fill that list first, with CreateWindows and
 * then CreateDevices.
 */
#include "render/DXDeviceList.h"
#include "render/DXPerDeviceArray.h"
#include "render/VertexBufferHelpers.h"
#include "tests/platform/d3d9/DeviceFixture.h"

#include <cstring>

namespace tw::test {
namespace {

class DeviceBuffersTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // device_ comes from the base fixture, so the global can be set only after the base SetUp.
        g_CurrentDevice = device_;
        g_CurrentDeviceIndex = 0;
    }
    void TearDown() override
    {
        // Entry 0 of the list can hold a reference to the device, so the list is emptied while the
        // fixture still has its own.
        g_DeviceList.Destroy();
        g_CurrentDevice = nullptr;
        DeviceFixture::TearDown();
    }

    // Makes a managed buffer exactly as long as the floats and fills it. The caller owns the
    // returned reference.
    IDirect3DVertexBuffer9* Buffer(DWORD fvf, const std::vector<float>& floats)
    {
        IDirect3DVertexBuffer9* vb = nullptr;
        EXPECT_EQ(device_->CreateVertexBuffer(UINT(floats.size() * 4), 0, fvf, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
        void* data = nullptr;
        // Offset 0 with size 0 locks the whole buffer.
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, floats.data(), floats.size() * 4);
        vb->Unlock();
        return vb;
    }

    // Takes the length from the buffer's description, so comparing the result with an expected
    // vector checks the size as well as the values.
    std::vector<float> Contents(IDirect3DVertexBuffer9* vb)
    {
        D3DVERTEXBUFFER_DESC desc;
        vb->GetDesc(&desc);
        std::vector<float> out(desc.Size / 4);
        void* data = nullptr;
        vb->Lock(0, 0, &data, D3DLOCK_READONLY);
        std::memcpy(out.data(), data, desc.Size);
        vb->Unlock();
        return out;
    }
};

// Carries the bits over unchanged, so that a packed colour can sit among float vertex data. The
// value must not be a NaN, which never compares equal: 0xFF112233 has exponent 254 and is finite,
// while 0xFFFFFFFF would be a NaN.
float AsFloat(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

TEST_F(DeviceBuffersTest, FvfConversionTable)
{
    const float colour = AsFloat(0xFF112233u);
    // Each row is a single vertex. Fields that the target lacks are dropped and fields that the
    // source lacks become zero, while the rest move to their new offsets. In the first row the
    // normal 4, 5, 6 goes, a zero colour takes its place, and the texture coordinates 7, 8 move
    // from index 6 to index 4.
    struct Case {
        const char* name;
        DWORD from, to;
        std::vector<float> source, expected;
    } cases[] = {
        {"normal to diffuse", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
         {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 0, 7, 8}},
        {"three weights to one", D3DFVF_XYZB3 | D3DFVF_TEX1, D3DFVF_XYZB1 | D3DFVF_TEX1,
         {1, 2, 3, 0.5f, 0.3f, 0.2f, 9, 10}, {1, 2, 3, 0.5f, 9, 10}},
        {"one weight to three", D3DFVF_XYZB1 | D3DFVF_NORMAL, D3DFVF_XYZB3 | D3DFVF_NORMAL,
         {1, 2, 3, 0.7f, 0, 1, 0}, {1, 2, 3, 0.7f, 0, 0, 0, 1, 0}},
        {"diffuse kept, specular dropped", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
         D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, {1, 2, 3, colour, colour, 5, 6}, {1, 2, 3, colour, 5, 6}},
        {"two sets to one", D3DFVF_XYZ | D3DFVF_TEX2, D3DFVF_XYZ | D3DFVF_TEX1, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5}},
        {"one set to two", D3DFVF_XYZ | D3DFVF_TEX1, D3DFVF_XYZ | D3DFVF_TEX2, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 0, 0}},
    };
    for (const Case& c : cases) {
        IDirect3DVertexBuffer9* source = Buffer(c.from, c.source);
        IDirect3DVertexBuffer9* copy = CloneVertexBufferFVF(device_, source, c.to, 0, D3DPOOL_MANAGED);
        ASSERT_NE(copy, nullptr) << c.name;
        EXPECT_EQ(Contents(copy), c.expected) << c.name;
        D3DVERTEXBUFFER_DESC desc;
        copy->GetDesc(&desc);
        EXPECT_EQ(desc.FVF, c.to);
        copy->Release();
        source->Release();
    }
}

TEST_F(DeviceBuffersTest, CloneKeepsUsageAndPoolAndBytesWhenAsked)
{
    IDirect3DVertexBuffer9* source = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(40, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_SYSTEMMEM, &source, nullptr), D3D_OK);
    void* data = nullptr;
    source->Lock(0, 0, &data, 0);
    // The products wrap in a byte: at index 39, 273 is stored as 17.
    for (int i = 0; i < 40; ++i)
        static_cast<uint8_t*>(data)[i] = uint8_t(i * 7);
    source->Unlock();
    // With FVF 0 and usage DWORD(-1) the clone follows the source. The managed pool passed here
    // gives way to the source's system memory, as the description below shows.
    IDirect3DVertexBuffer9* copy = CloneVertexBufferFVF(device_, source, 0, DWORD(-1), D3DPOOL_MANAGED);
    ASSERT_NE(copy, nullptr);
    D3DVERTEXBUFFER_DESC desc;
    copy->GetDesc(&desc);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_WRITEONLY));
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(desc.Size, 40u);
    copy->Lock(0, 0, &data, D3DLOCK_READONLY);
    EXPECT_EQ(static_cast<uint8_t*>(data)[39], uint8_t(39 * 7));
    copy->Unlock();
    copy->Release();
    source->Release();
}

TEST_F(DeviceBuffersTest, CopiesStayInsideBothBuffers)
{
    IDirect3DVertexBuffer9* big = Buffer(D3DFVF_XYZ, {1, 2, 3, 4, 5, 6});
    IDirect3DVertexBuffer9* small = Buffer(D3DFVF_XYZ, {0, 0, 0});
    // The copy is cut to the shorter buffer, here 12 of 24 bytes, and that still counts as
    // success. A null buffer does not.
    EXPECT_TRUE(CopyVertexBufferData(small, big));
    EXPECT_EQ(Contents(small), (std::vector<float>{1, 2, 3}));
    EXPECT_FALSE(CopyVertexBufferData(nullptr, big));
    IDirect3DIndexBuffer9* wide = nullptr;
    ASSERT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &wide, nullptr), D3D_OK);
    void* data = nullptr;
    wide->Lock(0, 0, &data, 0);
    // 65535 is the largest index that 16 bits can hold.
    const uint32_t indices[3] = {0, 7, 65535};
    std::memcpy(data, indices, 12);
    wide->Unlock();
    // The clone comes out with 16-bit indices although the source has 32-bit ones, so three
    // indices shrink from 12 bytes to 6.
    IDirect3DIndexBuffer9* narrow = CloneIndexBuffer(device_, wide, DWORD(-1), D3DPOOL_MANAGED);
    ASSERT_NE(narrow, nullptr);
    D3DINDEXBUFFER_DESC desc;
    narrow->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(desc.Size, 6u);
    narrow->Lock(0, 0, &data, D3DLOCK_READONLY);
    EXPECT_EQ(static_cast<uint16_t*>(data)[2], 65535);
    narrow->Unlock();
    narrow->Release();
    wide->Release();
    big->Release();
    small->Release();
}

TEST_F(DeviceBuffersTest, BlendWeightCounts)
{
    EXPECT_EQ(BlendWeightCount(D3DFVF_XYZ), 0);
    // The fourth component of a transformed position is not a blend weight.
    EXPECT_EQ(BlendWeightCount(D3DFVF_XYZRHW), 0);
    EXPECT_EQ(BlendWeightCount(D3DFVF_XYZB1), 1);
    // The position type is a numbered field within the FVF rather than a set of separate flags, so
    // the normal's bit must not disturb the count.
    EXPECT_EQ(BlendWeightCount(D3DFVF_XYZB5 | D3DFVF_NORMAL), 5);
}

TEST_F(DeviceBuffersTest, WithTheCapAtOneAnArrayHoldsOneElementAndNoCopy)
{
    g_DeviceList.cap = 1;
    // The false result does not end the test: CreateDevices still fills entry 0.
    ASSERT_FALSE(g_DeviceList.CreateWindows(nullptr, nullptr));
    g_DeviceList.CreateDevices();
    // AddRef answers the new count: one for the fixture, one for entry 0 and one for this probe,
    // which the Release below takes back.
    EXPECT_EQ(device_->AddRef(), 3u) << "entry 0 holds the main device";
    device_->Release();
    IDirect3DVertexBuffer9* vb = Buffer(D3DFVF_XYZ, {1, 2, 3});
    DXPerDeviceArray array;
    array.SetVertexBuffer(vb);
    EXPECT_EQ(array.count, 1);
    // The array holds the buffer itself rather than a clone, which is why the 9 written through
    // the array shows up in vb.
    EXPECT_EQ(array.VertexBuffer(0), vb);
    float* data = static_cast<float*>(array.LockVertexBuffer(0));
    ASSERT_NE(data, nullptr);
    data[0] = 9;
    array.UnlockVertexBuffer(true);
    EXPECT_EQ(Contents(vb)[0], 9.f);
    // D3DDECL_END marks the end of the elements, since no count is passed.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    DXPerDeviceArray declarations;
    EXPECT_EQ(declarations.CreateVertexDeclarations(elements), D3D_OK);
    EXPECT_EQ(declarations.count, 1);
    EXPECT_NE(declarations.Declaration(0), nullptr);
}

TEST_F(DeviceBuffersTest, DestroyKeepsTheMainEntry)
{
    g_DeviceList.CreateWindows(nullptr, nullptr);
    g_DeviceList.CreateDevices();
    g_DeviceList.Destroy();
    // Destroy keeps the entry and clears its device. The second CreateDevices needs that entry, or
    // the array would find no device to serve.
    ASSERT_EQ(g_DeviceList.count, 1);
    EXPECT_EQ(g_DeviceList.items[0]->device, nullptr);
    // Device objects made again after the deletion still find one device.
    g_DeviceList.CreateDevices();
    IDirect3DVertexBuffer9* vb = Buffer(D3DFVF_XYZ, {1, 2, 3});
    DXPerDeviceArray array;
    array.SetVertexBuffer(vb);
    EXPECT_EQ(array.count, 1);
    EXPECT_EQ(g_DeviceList.DeviceCount(), 1);
}

}  // namespace
}  // namespace tw::test
