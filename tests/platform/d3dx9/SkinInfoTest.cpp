/*
 * Drives the skin info and buffer objects through their COM-style interfaces, without a device.
 * The skin test builds up one object step by step, so later checks depend on the bones set
 * earlier, and refused calls come last to show that the stored data survives them. Each object has
 * a single reference, so its final Release must return 0.
 */
#include "platform/d3dx9/d3dx9.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SkinInfo, HoldsNamesOffsetsAndCheckedInfluencesPerBone)
{
    ID3DXSkinInfo* skin = nullptr;
    ASSERT_EQ(D3DXCreateSkinInfoFVF(4, D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 3, &skin), D3D_OK);
    EXPECT_EQ(skin->GetNumBones(), 3u);
    EXPECT_EQ(skin->GetNumVertices(), 4u);
    EXPECT_EQ(skin->GetBoneName(0), nullptr);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(*skin->GetBoneOffsetMatrix(2), identity);

    char name[] = "B01";
    ASSERT_EQ(skin->SetBoneName(0, name), D3D_OK);
    name[0] = 'X';
    EXPECT_STREQ(skin->GetBoneName(0), "B01") << "the name is copied";
    D3DXMATRIX offset;
    D3DXMatrixTranslation(&offset, 0, -1, 0);
    ASSERT_EQ(skin->SetBoneOffsetMatrix(1, &offset), D3D_OK);
    EXPECT_EQ(*skin->GetBoneOffsetMatrix(1), offset);

    // Vertex 2 appears in all three lists, with weights 0.25 + 0.5 + 0.25 = 1, while the others
    // appear in one list each.
    const DWORD first[] = {0, 1, 2}, second[] = {2, 3}, third[] = {2};
    const float w1[] = {1, 0.5f, 0.25f}, w2[] = {0.5f, 1}, w3[] = {0.25f};
    ASSERT_EQ(skin->SetBoneInfluence(0, 3, first, w1), D3D_OK);
    ASSERT_EQ(skin->SetBoneInfluence(1, 2, second, w2), D3D_OK);
    ASSERT_EQ(skin->SetBoneInfluence(2, 1, third, w3), D3D_OK);
    DWORD most = 0;
    ASSERT_EQ(skin->GetMaxVertexInfluences(&most), D3D_OK);
    EXPECT_EQ(most, 3u) << "vertex 2 has all three bones";
    DWORD vertices[2] = {};
    float weights[2] = {};
    // The count is asserted first because GetBoneInfluence fills caller arrays, which here have
    // room for two entries.
    ASSERT_EQ(skin->GetNumBoneInfluences(1), 2u);
    ASSERT_EQ(skin->GetBoneInfluence(1, vertices, weights), D3D_OK);
    EXPECT_EQ(vertices[1], 3u);
    EXPECT_EQ(weights[0], 0.5f);

    // The first index is valid and the second is not, so the whole list has to be checked before
    // the stored one is replaced.
    const DWORD outside[] = {1, 4};
    EXPECT_EQ(skin->SetBoneInfluence(1, 2, outside, w2), D3DERR_INVALIDCALL) << "vertex 4 of 4";
    EXPECT_EQ(skin->GetNumBoneInfluences(1), 2u) << "a refused influence list leaves the old one";
    EXPECT_EQ(skin->SetBoneInfluence(3, 1, third, w3), D3DERR_INVALIDCALL) << "bone 3 of 3";
    EXPECT_EQ(skin->SetBoneName(3, "B04"), D3DERR_INVALIDCALL);
    EXPECT_EQ(skin->GetBoneOffsetMatrix(3), nullptr);
    EXPECT_EQ(skin->Release(), 0u);

    // skin still holds the released pointer here, so the null check after this call shows that a
    // failed create clears its output.
    EXPECT_EQ(D3DXCreateSkinInfoFVF(4, D3DFVF_NORMAL, 1, &skin), D3DERR_INVALIDCALL) << "no position";
    EXPECT_EQ(skin, nullptr);
}

TEST(Buffer, StartsZeroedAtItsSize)
{
    ID3DXBuffer* buffer = nullptr;
    ASSERT_EQ(D3DXCreateBuffer(40, &buffer), D3D_OK);
    ASSERT_EQ(buffer->GetBufferSize(), 40u);
    const BYTE zeros[40] = {};
    EXPECT_EQ(std::memcmp(buffer->GetBufferPointer(), zeros, 40), 0);
    EXPECT_EQ(buffer->Release(), 0u);
    // An empty buffer is still a valid object that must be released, but it has no data pointer.
    ASSERT_EQ(D3DXCreateBuffer(0, &buffer), D3D_OK);
    EXPECT_EQ(buffer->GetBufferSize(), 0u);
    EXPECT_EQ(buffer->GetBufferPointer(), nullptr);
    EXPECT_EQ(buffer->Release(), 0u);
}

}  // namespace
