// Vertex layouts of FVF codes, recognised declarations, element-list editing, the skinned bodies'
// blend elements and planar texture coordinates.
#include "models/FvfLayout.h"
#include "models/PlanarTexCoords.h"
#include "models/VertexDeclBuilder.h"
#include "models/VertexDeclInfo.h"

#include "tests/support/MathAsserts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Sets 1 and 2 get three floats while set 0 keeps the default two, so with D3DFVF_TEX3 the sets
// take 8 + 12 + 12 = 32 bytes.
constexpr DWORD kTex3Sizes = D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2);

// Offsets and size are in bytes, while positionFloats is in floats and includes the betas. Offset
// 0 marks an absent part, which is unambiguous because the position comes first.
struct LayoutCase {
    const char* what;
    DWORD fvf;
    UINT size, positionFloats, betas, normal, pointSize, diffuse, specular, sets;
    std::vector<UINT> setOffsets;
};

TEST(FvfLayout, SizesAndOffsetsOfTheLayoutsInUse)
{
    // Offsets add up in the fixed FVF order. In "fish with tangents", XYZB2 takes 5 floats or 20
    // bytes, the normal ends at 32, set 0 at 40, set 1 at 52 and set 2 at 64.
    // D3DFVF_LASTBETA_UBYTE4 changes how the last beta is read and adds no bytes.
    const LayoutCase cases[] = {
        {"plain model", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32, 3, 0, 12, 0, 0, 0, 1, {24}},
        {"two 2-float sets", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2, 40, 3, 0, 12, 0, 0, 0, 2, {24, 32}},
        {"scene object with tangents", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX3 | kTex3Sizes, 56, 3, 0, 12, 0, 0, 0,
         3, {24, 32, 44}},
        {"swaying plant", D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX3 | kTex3Sizes, 60, 4, 1, 16, 0, 0, 0, 3,
         {28, 36, 48}},
        {"fish", D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1, 40, 5, 2, 20, 0, 0, 0, 1, {32}},
        {"fish with tangents", D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX3 | kTex3Sizes, 64, 5,
         2, 20, 0, 0, 0, 3, {32, 40, 52}},
        {"tidewren", D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX3 | kTex3Sizes, 72, 7, 4, 28,
         0, 0, 0, 3, {40, 48, 60}},
        {"screen quad", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28, 4, 0, 0, 0, 16, 0, 1, {20}},
        {"world quad", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24, 3, 0, 0, 0, 12, 0, 1, {16}},
        {"every part", D3DFVF_XYZB5 | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 |
                           D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE4(1),
         76, 8, 5, 32, 44, 48, 52, 2, {56, 60}},
        {"no position", D3DFVF_NORMAL | D3DFVF_TEX1, 0, 0, 0, 0, 0, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FvfLayout layout;
        EXPECT_EQ(layout.FromFVF(c.fvf), c.size);
        EXPECT_EQ(layout.vertexSize, c.size);
        EXPECT_EQ(layout.vertexSize, D3DXGetFVFVertexSize(c.fvf)) << "agrees with the device's sizes";
        EXPECT_EQ(layout.positionFloats, c.positionFloats);
        EXPECT_EQ(layout.betas, c.betas);
        EXPECT_EQ(layout.normalOffset, c.normal);
        EXPECT_EQ(layout.pointSizeOffset, c.pointSize);
        EXPECT_EQ(layout.diffuseOffset, c.diffuse);
        EXPECT_EQ(layout.specularOffset, c.specular);
        ASSERT_EQ(layout.texCoordSets, c.sets);
        for (UINT i = 0; i < c.sets; ++i)
            EXPECT_EQ(layout.texCoordOffsets[i], c.setOffsets[i]) << "set " << i;
    }
}

// A list of (usage, type) pairs as a declaration with packed offsets.
std::vector<D3DVERTEXELEMENT9> Decl(std::initializer_list<std::pair<BYTE, BYTE>> parts)
{
    // Filling the vector with end markers closes the list wherever the parts stop and leaves spare
    // slots for inserts in place, as long as fewer than kMaxDeclElements parts are given.
    std::vector<D3DVERTEXELEMENT9> out(kMaxDeclElements, D3DVERTEXELEMENT9 D3DDECL_END());
    UINT i = 0;
    for (auto [usage, type] : parts)
        out[i++] = {0, 0, type, D3DDECLMETHOD_DEFAULT, usage, 0};
    RecomputeDeclOffsets(out.data());
    return out;
}

// The (usage, type, offset) triples of a list up to its end marker.
std::vector<std::tuple<int, int, int>> Shape(const D3DVERTEXELEMENT9* elements)
{
    std::vector<std::tuple<int, int, int>> out;
    // Has no bound other than the end marker, so a list without one must not be passed in.
    for (UINT i = 0; !IsDeclEnd(elements[i]); ++i)
        out.emplace_back(elements[i].Usage, elements[i].Type, elements[i].Offset);
    return out;
}

using U = D3DDECLUSAGE;
constexpr BYTE F1 = D3DDECLTYPE_FLOAT1, F2 = D3DDECLTYPE_FLOAT2, F3 = D3DDECLTYPE_FLOAT3, C4 = D3DDECLTYPE_D3DCOLOR;

// The templates the scene objects and the skinned bodies start from.
std::vector<D3DVERTEXELEMENT9> SceneDecl()
{
    return Decl({{U::D3DDECLUSAGE_POSITION, F3}, {U::D3DDECLUSAGE_NORMAL, F3}, {U::D3DDECLUSAGE_TEXCOORD, F2},
                 {U::D3DDECLUSAGE_TANGENT, F3}, {U::D3DDECLUSAGE_BINORMAL, F3}});
}
std::vector<D3DVERTEXELEMENT9> SkinnedTemplate()
{
    // Already holds weights and indices, 16 bytes between position and normal, so an edit has to
    // replace or remove them instead of just inserting.
    return Decl({{U::D3DDECLUSAGE_POSITION, F3}, {U::D3DDECLUSAGE_BLENDWEIGHT, F3}, {U::D3DDECLUSAGE_BLENDINDICES, C4},
                 {U::D3DDECLUSAGE_NORMAL, F3}, {U::D3DDECLUSAGE_TEXCOORD, F2}, {U::D3DDECLUSAGE_TANGENT, F3},
                 {U::D3DDECLUSAGE_BINORMAL, F3}});
}

TEST(VertexDeclBuilder, BlendElementsOfTheSceneAndFishDeclarations)
{
    using T = std::tuple<int, int, int>;
    // Offsets here count from the start of the normal; the four elements take 44 bytes.
    const std::vector<T> tail = {{D3DDECLUSAGE_NORMAL, F3, 0}, {D3DDECLUSAGE_TEXCOORD, F2, 12},
                                 {D3DDECLUSAGE_TANGENT, F3, 20}, {D3DDECLUSAGE_BINORMAL, F3, 32}};
    // The rest of the template, moved by the bytes the blend elements take.
    auto with = [&](std::vector<T> head, int shift) {
        // Taken by value, so the shared tail stays unshifted for the next row.
        for (T t : tail) {
            std::get<2>(t) += shift;
            head.push_back(t);
        }
        return head;
    };
    struct Case {
        const char* what;
        std::vector<D3DVERTEXELEMENT9> start;
        DWORD fvf;  // 0: SetBlendElements (weights, indexType) instead
        UINT weights;
        // Zero means no index element here: the plant row expects one FLOAT1 weight at 12 and the
        // normal right after it at 16.
        BYTE indexType;
        // D3DFVF_LASTBETA_UBYTE4 turns the last beta into the indices. XYZB3 with it leaves two
        // weights: FLOAT2 at 12, indices at 20, the tail from 24, and 24 + 44 = 68 bytes.
        std::vector<T> want;
        UINT size;
    } cases[] = {
        {"scene object: no blending", SkinnedTemplate(), D3DFVF_XYZ | D3DFVF_NORMAL, 0, 0,
         with({{D3DDECLUSAGE_POSITION, F3, 0}}, 12), 56},
        {"fish", SceneDecl(), D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 0, 0,
         with({{D3DDECLUSAGE_POSITION, F3, 0}, {D3DDECLUSAGE_BLENDWEIGHT, F1, 12}, {D3DDECLUSAGE_BLENDINDICES, C4, 16}},
              20),
         64},
        {"skinned, three betas", SkinnedTemplate(), D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4, 0, 0,
         with({{D3DDECLUSAGE_POSITION, F3, 0}, {D3DDECLUSAGE_BLENDWEIGHT, F2, 12}, {D3DDECLUSAGE_BLENDINDICES, C4, 20}},
              24),
         68},
        {"skinned, four betas", SkinnedTemplate(), D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4, 0, 0,
         with({{D3DDECLUSAGE_POSITION, F3, 0}, {D3DDECLUSAGE_BLENDWEIGHT, F3, 12}, {D3DDECLUSAGE_BLENDINDICES, C4, 24}},
              28),
         72},
        {"betas without indices", SkinnedTemplate(), D3DFVF_XYZB3, 0, 0,
         with({{D3DDECLUSAGE_POSITION, F3, 0}, {D3DDECLUSAGE_BLENDWEIGHT, F2, 12}}, 20), 64},
        {"swaying plant", SceneDecl(), 0, 1, 0,
         with({{D3DDECLUSAGE_POSITION, F3, 0}, {D3DDECLUSAGE_BLENDWEIGHT, F1, 12}}, 16), 60},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fvf)
            VertexDeclBuilder::FromFVF(c.start.data(), c.fvf);
        else
            VertexDeclBuilder::SetBlendElements(c.start.data(), c.weights, c.indexType);
        EXPECT_EQ(Shape(c.start.data()), c.want);
        // Shape tells where elements start but not where the last one ends. The size covers that:
        // the fish's binormal at 52 ends a 64-byte vertex.
        VertexDeclInfo info;
        info.Init(c.start.data());
        EXPECT_EQ(info.vertexSize, c.size);
    }
}

TEST(VertexElements, EditingKeepsTheListPackedAndEnded)
{
    auto list = SceneDecl();
    UINT size = 0;
    EXPECT_EQ(FindDeclEnd(list.data(), &size), 5u);
    EXPECT_EQ(size, 56u);
    EXPECT_EQ(FindDeclElement(list.data(), D3DDECLUSAGE_TANGENT), &list[3]);
    EXPECT_EQ(FindDeclElement(list.data(), D3DDECLUSAGE_COLOR), nullptr);

    const auto before = Shape(list.data());
    EXPECT_FALSE(RemoveDeclElements(list.data(), D3DDECLUSAGE_BLENDWEIGHT));
    EXPECT_FALSE(RemoveDeclElement(list.data(), D3DDECLUSAGE_TEXCOORD, 1));
    EXPECT_EQ(Shape(list.data()), before) << "nothing to remove leaves the list as it was";

    // Taking out 12 bytes of normal and 8 of texture coordinates moves the tangent from 32 to 12
    // and the binormal from 44 to 24.
    EXPECT_TRUE(RemoveDeclElements(list.data(), D3DDECLUSAGE_NORMAL));
    EXPECT_TRUE(RemoveDeclElement(list.data(), D3DDECLUSAGE_TEXCOORD, 0));
    using T = std::tuple<int, int, int>;
    EXPECT_EQ(Shape(list.data()),
              (std::vector<T>{{D3DDECLUSAGE_POSITION, F3, 0}, {D3DDECLUSAGE_TANGENT, F3, 12}, {D3DDECLUSAGE_BINORMAL, F3, 24}}));

    // Offset 99 fits nowhere in this list; the wanted 12 and 40 show that inserting works the
    // offsets out anew instead of keeping the caller's.
    const D3DVERTEXELEMENT9 colour = {0, 99, C4, 0, D3DDECLUSAGE_COLOR, 0};
    // The new element goes in front of the one pointed to; a null position, as in the next call,
    // puts it last, before the end marker.
    EXPECT_TRUE(InsertDeclElement(list.data(), colour, &list[1]));
    EXPECT_TRUE(InsertDeclElement(list.data(), colour, nullptr));
    EXPECT_EQ(Shape(list.data()), (std::vector<T>{{D3DDECLUSAGE_POSITION, F3, 0}, {D3DDECLUSAGE_COLOR, C4, 12},
                                                  {D3DDECLUSAGE_TANGENT, F3, 16}, {D3DDECLUSAGE_BINORMAL, F3, 28},
                                                  {D3DDECLUSAGE_COLOR, C4, 40}}));

    // These elements start zeroed and hold no end marker, so Shape relies on the copy bringing the
    // marker along.
    std::vector<D3DVERTEXELEMENT9> copy(kMaxDeclElements);
    CopyVertexElements(copy.data(), list.data());
    EXPECT_EQ(Shape(copy.data()), Shape(list.data()));
    EmptyVertexDecl(copy.data());
    EXPECT_EQ(FindDeclEnd(copy.data()), 0u);

    // A full list takes no more, and one without an end marker is read no further than the most.
    std::vector<D3DVERTEXELEMENT9> full(kMaxDeclElements, D3DVERTEXELEMENT9{0, 0, F1, 0, D3DDECLUSAGE_TEXCOORD, 0});
    EXPECT_EQ(FindDeclEnd(full.data(), &size), kMaxDeclElements - 1);
    EXPECT_EQ(size, 4 * (kMaxDeclElements - 1));
    // The marker now sits in the last slot behind kMaxDeclElements - 1 elements. One more would
    // push it out of the vector, so the insert must refuse and leave it in place.
    full.back() = D3DDECL_END();
    EXPECT_FALSE(InsertDeclElement(full.data(), colour, nullptr));
    EXPECT_TRUE(IsDeclEnd(full.back()));
}

TEST(VertexDeclInfo, RecognisesTheElementsOfTheirKindsAndTypes)
{
    std::vector<D3DVERTEXELEMENT9> list = Decl({
        {D3DDECLUSAGE_POSITION, F3},
        {D3DDECLUSAGE_BLENDWEIGHT, F2},
        {D3DDECLUSAGE_BLENDINDICES, D3DDECLTYPE_UBYTE4},
        {D3DDECLUSAGE_NORMAL, D3DDECLTYPE_SHORT4},  // not a type a normal may have
        {D3DDECLUSAGE_NORMAL, F3},
        {D3DDECLUSAGE_COLOR, C4},
        {D3DDECLUSAGE_TEXCOORD, F2},
        {D3DDECLUSAGE_TEXCOORD, F3},  // replaces the first set 0
        {D3DDECLUSAGE_TANGENT, F3},
    });
    // Decl gives its elements usage index 0, so those with index 3 and 1 are written by hand over
    // the end markers after the nine parts. Their offsets are 0 until the recompute below.
    list[9] = {0, 0, F2, 0, D3DDECLUSAGE_TEXCOORD, 3};
    list[10] = {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 1};
    list[11] = D3DDECL_END();
    RecomputeDeclOffsets(list.data());
    VertexDeclInfo info;
    info.Init(list.data());
    EXPECT_EQ(info.length, 11u);
    // The refused SHORT4 normal still adds its 8 bytes: it is passed over as the normal but
    // remains part of the vertex.
    EXPECT_EQ(info.vertexSize, 12u + 8 + 4 + 8 + 12 + 4 + 8 + 12 + 12 + 8 + 16);
    EXPECT_EQ(info.position, &info.elements[0]);
    EXPECT_EQ(info.blendWeights, &info.elements[1]);
    EXPECT_EQ(info.blendIndices, &info.elements[2]);
    EXPECT_EQ(info.normal, &info.elements[4]);
    EXPECT_EQ(info.diffuse, &info.elements[5]);
    EXPECT_EQ(info.texCoords[0], &info.elements[7]);
    EXPECT_EQ(info.tangent, &info.elements[8]);
    EXPECT_EQ(info.texCoords[3], &info.elements[9]);
    EXPECT_EQ(info.specular, &info.elements[10]);
    EXPECT_EQ(info.binormal, nullptr);
    // Counts distinct sets, here 0 and 3; it is neither the highest index plus one nor the three
    // texture elements in the list.
    EXPECT_EQ(info.texCoordSets, 2u);

    VertexDeclInfo copy = info;
    EXPECT_EQ(copy.normal, &copy.elements[4]) << "a copy points into its own list";
    // A null declaration fails and also drops the copied contents, instead of leaving the earlier
    // list in place.
    EXPECT_FALSE(copy.InitFromDeclaration(nullptr));
    EXPECT_EQ(copy.length, 0u);
    EXPECT_EQ(copy.position, nullptr);
}

TEST(PlanarTexCoords, ProjectsTransformedPositionsOntoTheChosenPlane)
{
    // Must match the FVF code below byte for byte: 44 bytes, with uv as set 0 at 24 and t as set 1
    // at 32.
    struct Vertex {
        float p[3], n[3], uv[2], t[3];
    };
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1);
    std::vector<Vertex> v = {{{1, 2, 3}, {}, {}, {7, 7, 7}}, {{-2, 0.5f, 4}, {}, {}, {7, 7, 7}}};
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 1, 0, -1);
    const float scale[2] = {0.5f, 0.25f};
    struct Case {
        int axes;
        const D3DXMATRIX* matrix;
        // Each coordinate is position times scale plus 0.5. The first vertex on XZ gives 1 * 0.5 +
        // 0.5 = 1 and 3 * 0.25 + 0.5 = 1.25; moved by (1, 0, -1) it has x 2 and z 2, hence 1.5 and
        // 1.
        float want[2][2];
    } cases[] = {
        {kPlanarXZ, nullptr, {{1.f, 1.25f}, {-0.5f, 1.5f}}},
        {kPlanarXY, nullptr, {{1.f, 1.f}, {-0.5f, 0.625f}}},
        {kPlanarYZ, nullptr, {{1.5f, 1.25f}, {0.75f, 1.5f}}},
        {kPlanarXZ, &move, {{1.5f, 1.f}, {0.f, 1.25f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axes);
        EXPECT_EQ(GeneratePlanarTexCoords(v.data(), fvf, 2, scale, 0, c.axes, c.matrix), 2u);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(Near(v[size_t(i)].uv, c.want[i], 2, 1e-6f));
    }
    // Only 2-float sets are written.
    EXPECT_EQ(GeneratePlanarTexCoords(v.data(), fvf, 2, scale, 1, kPlanarXZ, nullptr), 3u);
    // The results match the float count of the requested set. Set 2 is absent and its size bits
    // are zero, which in an FVF means two floats, so a result of 2 does not prove that anything
    // was written.
    EXPECT_EQ(GeneratePlanarTexCoords(v.data(), fvf, 2, scale, 2, kPlanarXZ, nullptr), 2u) << "no such set";
    // Compared with tolerance 0, since t must stay untouched: a write to set 1 or one running past
    // uv would show here.
    for (const auto& vertex : v)
        EXPECT_TRUE(Near(vertex.t, D3DXVECTOR3(7, 7, 7), 3, 0));
}

}  // namespace
