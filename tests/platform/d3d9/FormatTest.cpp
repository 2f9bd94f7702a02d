/*
 * Checks the row pitch and row count of plain and block-compressed formats against a table of
 * sizes.
 */
#include "platform/d3d9/format.h"

#include <gtest/gtest.h>

namespace tw::d3d9 {
namespace {

TEST(FormatTest, PitchesAndRowsOfBlocks)
{
    // DXT sizes round up to whole 4x4 blocks: width 10 is 3 blocks of 8 bytes, so 24, and height 3
    // is one row. Plain rows have no padding.
    struct Case {
        D3DFORMAT format;
        uint32_t width, height, pitch, rows;
    } cases[] = {{D3DFMT_A8R8G8B8, 10, 3, 40, 3}, {D3DFMT_R5G6B5, 10, 3, 20, 3}, {D3DFMT_A8, 10, 3, 10, 3},
                 {D3DFMT_DXT1, 10, 3, 24, 1}, {D3DFMT_DXT5, 2, 2, 16, 1}, {D3DFMT_DXT3, 16, 16, 64, 4}};
    for (const Case& c : cases) {
        const FormatInfo* info = FindFormat(c.format);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(RowPitch(*info, c.width), c.pitch) << c.format;
        EXPECT_EQ(RowCount(*info, c.height), c.rows) << c.format;
    }
}

}  // namespace
}  // namespace tw::d3d9
