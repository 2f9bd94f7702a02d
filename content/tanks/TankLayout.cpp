/*
 * Small builders shared by the tank's elements: they fill matrices, textures, sway values and
 * point sets and hand them back by value or unique_ptr. Only ModelWithTexture touches the design,
 * adding the texture its returned model names.
 */
#include "content/tanks/TankLayout.h"

#include <cstring>

D3DXMATRIX Placement(const D3DXVECTOR3& at, float yaw, float scale)
{
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, yaw);
    // Only the upper 3x3 is scaled, so the position written afterwards stays in world units.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= scale;
    m._41 = at.x;
    m._42 = at.y;
    m._43 = at.z;
    return m;
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

DesignTexture Texture(std::string name, Image image, AlphaUse use, D3DFORMAT format, bool tiling)
{
    DesignTexture t;
    t.name = std::move(name);
    t.image = std::move(image);
    t.use = use;
    t.format = format;
    t.tiling = tiling;
    return t;
}

std::array<float, 16> SwayBlock(float speed, float fraction, float angle)
{
    return {speed, fraction, angle, 1.f, 1.f, 1.f, 0.1f, 10.f, 1.f, 1.f, 0, 0, 0, 0, 0, 0};
}

std::unique_ptr<PointSet> PointsOf(const MeshBuilder& mesh, uint32_t first, uint32_t end, const char* name)
{
    auto set = std::make_unique<PointSet>();
    set->SetName(name);
    auto* rest = new DynArray<D3DXVECTOR3>;
    for (uint32_t i = first; i < end; ++i) {
        // Vertex indices are stored in 16 bits, so the range must end at 65536 or below.
        set->vertexIndices.Add(uint16_t(i));
        set->verticesPerPoint.Add(1);
        rest->Add(mesh.Vertex(i).position);
    }
    set->frames.Add(rest);
    return set;
}

uint32_t Tag(const char (&text)[5])
{
    uint32_t tag = 0;
    // Copies four characters and leaves the terminator; on a little-endian machine "DEFO" becomes
    // 0x4F464544.
    std::memcpy(&tag, text, 4);
    return tag;
}


DesignModel ModelWithTexture(TankDesign& design, const std::string& name, Image image, AlphaUse use, D3DFORMAT format,
                             SurfaceKind kind, bool tiling)
{
    const std::string texture = name + ".dds";
    design.AddTexture(Texture(texture, std::move(image), use, format, tiling));
    DesignModel model;
    model.name = name;
    model.materials = {{texture, kind}};
    return model;
}
