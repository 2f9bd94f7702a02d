/*
 * Checks how a flexible vertex format code turns into a vertex size and into a list of declaration
 * elements, against byte counts worked out by hand.
 */
#include "platform/d3d9/vertex_declaration.h"

#include <gtest/gtest.h>

namespace tw::d3d9 {
namespace {

TEST(VertexFormatTest, FvfVertexSizes)
{
    // Sizes add up field by field: a position with RHW takes 16 bytes, a colour 4 and a two-float
    // coordinate set 8, which makes 28. A code without a position gives 0.
    struct Case {
        DWORD fvf;
        UINT size;
    } cases[] = {
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2, 40},
        {D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX1, 36},
        {D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 36},
        {D3DFVF_XYZB5, 32},
        {D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 24},
        {D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_SPECULAR, 20},
        {D3DFVF_NORMAL, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FvfVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

TEST(VertexFormatTest, LastBetaHoldsTheBoneIndices)
{
    std::vector<D3DVERTEXELEMENT9> e = FvfElements(D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL);
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[1].Usage, D3DDECLUSAGE_BLENDWEIGHT);
    EXPECT_EQ(e[1].Type, D3DDECLTYPE_FLOAT2);
    EXPECT_EQ(e[2].Usage, D3DDECLUSAGE_BLENDINDICES);
    // A 12-byte position and two float weights of 8 bytes put the indices at 20; these take 4
    // bytes, so the normal starts at 24.
    EXPECT_EQ(e[2].Offset, 20);
    EXPECT_EQ(e[3].Usage, D3DDECLUSAGE_NORMAL);
    EXPECT_EQ(e[3].Offset, 24);
    EXPECT_EQ(e[4].Stream, 0xFF);
}

}  // namespace
}  // namespace tw::d3d9
