/*
 * Builds tangent frames in two passes over a locked mesh. The first adds the directions of growing
 * u and v, and the face normals, of the triangles to sums kept per vertex; the second makes those
 * sums perpendicular to the vertex normal and of unit length and writes them back into the
 * vertices. The element lookups and the allocations come before the locks, so a failure there has
 * nothing to unlock.
 */
#include "platform/d3dx9/tangent.h"

#include "platform/d3dx9/d3dx9math.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The element of the usage and index among elements of the accepted types, or null.
const D3DVERTEXELEMENT9* FindElement(const D3DVERTEXELEMENT9* elements, BYTE usage, DWORD index, BYTE minType,
                                     BYTE maxType)
{
    // The type test is a numeric range: the float types are consecutive, so FLOAT2 to FLOAT4 also
    // admits FLOAT3. Only stream 0 counts, the one vertex buffer a mesh has. The walk ends at the
    // 0xFF marker, which the list must contain.
    for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e)
        if (e->Stream == 0 && e->Usage == usage && e->UsageIndex == index && e->Type >= minType && e->Type <= maxType)
            return e;
    return nullptr;
}

D3DXVECTOR3 Read3(const BYTE* vertex, const D3DVERTEXELEMENT9* e)
{
    D3DXVECTOR3 v;
    std::memcpy(&v, vertex + e->Offset, sizeof v);
    return v;
}

// The part of v across the unit n, made unit; false when nothing is left of it.
bool Perpendicular(D3DXVECTOR3& v, const D3DXVECTOR3& n)
{
    // n must be of unit length. With n = (0, 1, 0) and v = (3, 4, 0) the dot product is 4, which
    // leaves (3, 0, 0) and finally (1, 0, 0). On failure v holds the tiny remainder, and callers
    // have to replace it.
    v -= n * D3DXVec3Dot(&n, &v);
    const float length = D3DXVec3Length(&v);
    // Written as a negated comparison so that a NaN length fails as well.
    if (!(length > 1e-12f))
        return false;
    v /= length;
    return true;
}

// Takes du to the nearer of its wrapped values.
float Wrapped(float d) { return d - std::round(d); }

}  // namespace

HRESULT D3DXComputeTangent(ID3DXMesh* mesh, DWORD texStage, DWORD tangentIndex, DWORD binormalIndex, DWORD wrap,
                           const DWORD*)
{
    if (!mesh)
        return D3DERR_INVALIDCALL;
    D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
    if (FAILED(mesh->GetDeclaration(elements)))
        return D3DERR_INVALIDCALL;
    const auto* position = FindElement(elements, D3DDECLUSAGE_POSITION, 0, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT3);
    const auto* normal = FindElement(elements, D3DDECLUSAGE_NORMAL, 0, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT3);
    const auto* uv = FindElement(elements, D3DDECLUSAGE_TEXCOORD, texStage, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT4);
    const auto* tangent = FindElement(elements, D3DDECLUSAGE_TANGENT, tangentIndex, D3DDECLTYPE_FLOAT3,
                                      D3DDECLTYPE_FLOAT3);
    const auto* binormal = FindElement(elements, D3DDECLUSAGE_BINORMAL, binormalIndex, D3DDECLTYPE_FLOAT3,
                                       D3DDECLTYPE_FLOAT3);
    // The normal and the binormal are optional: face normals stand in for the first, and the
    // second is simply not written.
    if (!position || !uv || !tangent)
        return D3DERR_INVALIDCALL;

    const DWORD vertexCount = mesh->GetNumVertices(), faceCount = mesh->GetNumFaces();
    const DWORD stride = mesh->GetNumBytesPerVertex();
    const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
    std::vector<D3DXVECTOR3> us, vs, faceNormals;
    try {
        us.assign(vertexCount, D3DXVECTOR3(0, 0, 0));
        vs.assign(vertexCount, D3DXVECTOR3(0, 0, 0));
        faceNormals.assign(vertexCount, D3DXVECTOR3(0, 0, 0));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    BYTE* vertices;
    const void* indices;
    HRESULT hr = mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices));
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, const_cast<void**>(&indices)))) {
        mesh->UnlockVertexBuffer();
        return hr;
    }

    // Per face, the directions in which u and v grow (Lengyel's construction), summed at its corners.
    for (DWORD f = 0; f < faceCount; ++f) {
        DWORD corner[3];
        for (int k = 0; k < 3; ++k)
            corner[k] = wide ? static_cast<const DWORD*>(indices)[3 * f + k] : static_cast<const WORD*>(indices)[3 * f + k];
        // A face with an index beyond the vertices is left out whole, before any of its corners is
        // used to address the buffer or the sums.
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
            continue;
        D3DXVECTOR3 p[3];
        float t[3][2];
        for (int k = 0; k < 3; ++k) {
            const BYTE* vertex = vertices + size_t(corner[k]) * stride;
            p[k] = Read3(vertex, position);
            // Takes two floats only, so any further components of a wider texture set are ignored.
            std::memcpy(t[k], vertex + uv->Offset, sizeof t[k]);
        }
        const D3DXVECTOR3 e1 = p[1] - p[0], e2 = p[2] - p[0];
        float du1 = t[1][0] - t[0][0], dv1 = t[1][1] - t[0][1];
        float du2 = t[2][0] - t[0][0], dv2 = t[2][1] - t[0][1];
        if (wrap) {
            // An edge from u = 0.9 to u = 0.1 has du = -0.8, which becomes 0.2: the short way
            // across the seam.
            du1 = Wrapped(du1), dv1 = Wrapped(dv1), du2 = Wrapped(du2), dv2 = Wrapped(dv2);
        }
        D3DXVECTOR3 faceNormal;
        D3DXVec3Cross(&faceNormal, &e1, &e2);
        const float r = du1 * dv2 - du2 * dv1;
        // The cross product is left unnormalised, so its length, twice the triangle's area, makes
        // larger faces weigh more. It is added before the test of r because a face with useless
        // texture coordinates still has a normal.
        for (int k = 0; k < 3; ++k)
            faceNormals[corner[k]] += faceNormal;
        // r is twice the signed area of the triangle in texture space. Near zero the three
        // coordinates lie on one line, no direction can be derived and the division below would
        // blow up.
        if (std::fabs(r) < 1e-20f)
            continue;
        // For e1 = (2, 0, 0) with (du, dv) = (1, 0) and e2 = (0, 2, 0) with (0, 1), r is 1, uDir
        // is (2, 0, 0) and vDir is (0, 2, 0).
        const D3DXVECTOR3 uDir = (e1 * dv2 - e2 * dv1) / r, vDir = (e2 * du1 - e1 * du2) / r;
        for (int k = 0; k < 3; ++k) {
            us[corner[k]] += uDir;
            vs[corner[k]] += vDir;
        }
    }

    for (DWORD i = 0; i < vertexCount; ++i) {
        BYTE* vertex = vertices + size_t(i) * stride;
        D3DXVECTOR3 n = normal ? Read3(vertex, normal) : faceNormals[i];
        // A zero normal, or a vertex that no face touches, gets the z axis, since normalising
        // needs a length.
        if (!(D3DXVec3Length(&n) > 1e-12f))
            n = D3DXVECTOR3(0, 0, 1);
        D3DXVec3Normalize(&n, &n);
        D3DXVECTOR3 u = us[i], v = vs[i];
        if (!Perpendicular(u, n)) {
            // The x axis serves unless n nearly lies along it. With |n.x| below 0.9 at least about
            // 0.43 of its length remains across n, so the second Perpendicular call succeeds.
            u = std::fabs(n.x) < 0.9f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0);
            Perpendicular(u, n);
        }
        // Removing n first and then u keeps v perpendicular to both, as u is already perpendicular
        // to n. The sign of v comes from the texture, so mirrored coordinates keep their own
        // handedness; the cross product serves only when nothing of v is left.
        if (!Perpendicular(v, n) || !Perpendicular(v, u)) {
            D3DXVec3Cross(&v, &n, &u);
            D3DXVec3Normalize(&v, &v);
        }
        std::memcpy(vertex + tangent->Offset, &u, sizeof u);
        if (binormal)
            std::memcpy(vertex + binormal->Offset, &v, sizeof v);
    }
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    return D3D_OK;
}
