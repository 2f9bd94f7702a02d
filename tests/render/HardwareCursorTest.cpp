/*
 * Builds a small archive of cursor bitmaps, loads it into a HardwareCursor and inspects the
 * surfaces, hot spots and selection that result. An image holds two frames, one above the other,
 * which loading splits into firstFrames and secondFrames. The fixture publishes its device in
 * g_CurrentDevice before a test runs and releases the cursor's surfaces before the device goes.
 * The last test needs no archive, as it covers the fallback to the Windows cursor.
 */
#include "core/Blob.h"
#include "core/PackFile.h"
#include "core/PackWriter.h"
#include "render/DXDeviceList.h"
#include "render/HardwareCursor.h"
#include "tests/platform/d3d9/DeviceFixture.h"
#include "tests/platform/d3dx9/ImageWriters.h"
#include "tests/support/TempFolder.h"

namespace tw::test {
namespace {

constexpr uint32_t kKey = 0xFF00FF00u;

class HardwareCursorTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        g_CurrentDevice = device_;
    }
    void TearDown() override
    {
        // cursor_ is a member and outlives TearDown, so its surfaces are let go here, before the
        // base class tears down.
        cursor_.ReleaseSurfaces();
        g_CurrentDevice = nullptr;
        DeviceFixture::TearDown();
    }

    // An archive of `count` cursor images of 24 x 48: a red (top) and blue (bottom) square of 8 x 8 on
    // the green key.
    void WriteArchive(int count)
    {
        Pixels pixels(24 * 48, kKey);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                pixels[size_t(y) * 24 + x] = 0xFFFF0000u;
                // The lower frame starts at image row 24, hence y + 24.
                pixels[size_t(y + 24) * 24 + x] = 0xFF0000FFu;
            }
        const Bytes bmp = WriteBmp(pixels, 24, 48, 24, false);
        PackWriter writer;
        for (int i = 0; i < count; ++i) {
            Blob* blob = new Blob;
            blob->Assign(DWORD(bmp.size()), bmp.data());
            writer.AddBlob(blob, ("Cursor" + std::to_string(i) + ".bmp").c_str(), 0);
        }
        path_ = folder_ / "System.vmf";
        ASSERT_EQ(writer.Write(path_.c_str(), false, false), 1);
        ASSERT_TRUE(archive_.Open(path_.c_str(), PackFile::File, nullptr, false));
    }

    static uint32_t At(IDirect3DSurface9* surface, int x, int y)
    {
        D3DLOCKED_RECT locked;
        surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        // Pitch counts bytes and may exceed the width of a row, so the step to row y is taken on a
        // byte pointer before the cast.
        uint32_t value = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
        surface->UnlockRect();
        return value;
    }

    TempFolder folder_;
    std::string path_;
    PackFile archive_;
    HardwareCursor cursor_;
};

TEST_F(HardwareCursorTest, FramesFromAGreenKeyedBitmap)
{
    WriteArchive(1);
    ASSERT_EQ(cursor_.LoadCursors(&archive_, kKey), 1);
    ASSERT_EQ(cursor_.CursorCount(), 1);
    IDirect3DSurface9* first = cursor_.firstFrames.items[0];
    IDirect3DSurface9* second = cursor_.secondFrames.items[0];
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    D3DSURFACE_DESC desc;
    first->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 32u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    struct Case {
        int x, y;
        uint32_t first, second;
    } cases[] = {{0, 0, 0xFFFF0000u, 0xFF0000FFu}, {7, 7, 0xFFFF0000u, 0xFF0000FFu}, {8, 0, 0u, 0u},
                 {23, 23, 0u, 0u},                {24, 0, 0u, 0u},                 {0, 24, 0u, 0u}};
    // (23, 23) is the last pixel of the 24 x 24 frame, while (24, 0) and (0, 24) lie in the part
    // of the 32 x 32 surface beyond it. Image row 24 holds blue, so a 0 at (0, 24) of the first
    // surface shows that the second frame did not run into it.
    for (const Case& c : cases) {
        EXPECT_EQ(At(first, c.x, c.y), c.first) << c.x << "," << c.y;
        EXPECT_EQ(At(second, c.x, c.y), c.second) << c.x << "," << c.y;
    }
    cursor_.SetHotSpot(0, 5, 0);
    cursor_.SetHotSpot(3, 1, 1);  // ignored: no such cursor
    cursor_.Select(0, true);
    EXPECT_EQ(cursor_.selected, second);
    EXPECT_EQ(cursor_.selectedHotSpot.x, 5);
}

TEST_F(HardwareCursorTest, LoadingAgainLeavesExactlyTheNewCursors)
{
    WriteArchive(3);
    ASSERT_EQ(cursor_.LoadCursors(&archive_, kKey), 3);
    cursor_.ReleaseSurfaces();
    EXPECT_EQ(cursor_.CursorCount(), 3) << "the lists keep their length";
    EXPECT_EQ(cursor_.firstFrames.items[1], nullptr);
    // The three emptied entries have to be replaced; appending to the lists would give 6.
    ASSERT_EQ(cursor_.LoadCursors(&archive_, kKey), 3);
    EXPECT_EQ(cursor_.CursorCount(), 3);
    EXPECT_EQ(cursor_.hotSpots.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(cursor_.firstFrames.items[i], nullptr);
    EXPECT_EQ(cursor_.LoadCursors(nullptr, kKey), 0);
    EXPECT_EQ(cursor_.CursorCount(), 0);
}

TEST_F(HardwareCursorTest, FullScreenWithNothingSelectedShowsTheWindowsCursor)
{
    cursor_.windowed = 0;
    cursor_.Show(true);
    ASSERT_NE(cursor_.windowCursor, nullptr);
    EXPECT_EQ(cursor_.selected, cursor_.windowCursor);
    EXPECT_EQ(At(cursor_.windowCursor, 0, 0), 0xFF000000u) << "the arrow's tip";
    // Windowed, nothing is put in place of a missing selection.
    cursor_.selected = nullptr;
    // The first argument says windowed: the missing selection stays null here and is filled in by
    // the full-screen call below.
    cursor_.ApplyForMode(true, 640, 480);
    EXPECT_EQ(cursor_.selected, nullptr);
    cursor_.ApplyForMode(false, 640, 480);
    EXPECT_EQ(cursor_.selected, cursor_.windowCursor);
    // Hidden: the empty image is shown, the selection stays.
    cursor_.SetVisible(false);
    EXPECT_NE(cursor_.emptyCursor, nullptr);
    EXPECT_EQ(cursor_.selected, cursor_.windowCursor);
}

}  // namespace
}  // namespace tw::test
