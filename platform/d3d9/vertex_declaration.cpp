/*
 * Translates Direct3D vertex layouts into the attribute descriptions that OpenGL needs. A layout
 * comes either as an element array from the caller, through Create, or as an FVF code that
 * FvfElements expands into such an array for CreateInternal. Both ways end in Analyse, which runs
 * once on a new declaration because it appends: it keeps the elements for GetDeclaration and
 * derives the attributes, the mask of streams read and the flags for what is present.
 * FvfVertexSize computes the stride of an FVF code separately and has to agree with the offsets
 * FvfElements gives.
 */
#include "platform/d3d9/vertex_declaration.h"

#include "platform/d3d9/device.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace tw::d3d9 {
namespace {

// Puts the element in stream 0 at the running offset and moves that on by the type's size, so the
// order of the calls is the order in memory.
void Push(std::vector<D3DVERTEXELEMENT9>& out, UINT& offset, BYTE type, BYTE usage, BYTE index)
{
    out.push_back({0, WORD(offset), type, D3DDECLMETHOD_DEFAULT, usage, index});
    offset += DeclTypeSize(type);
}

// Each set has two bits, starting at bit 16, so set 1 uses bits 18 and 19. Two components are
// coded as 0, hence the default: a code that says nothing about a set means 2.
int TexCoordComponents(DWORD fvf, int set)
{
    switch ((fvf >> (set * 2 + 16)) & 3) {
    case D3DFVF_TEXTUREFORMAT1: return 1;
    case D3DFVF_TEXTUREFORMAT3: return 3;
    case D3DFVF_TEXTUREFORMAT4: return 4;
    default: return 2;
    }
}

}  // namespace

// Gives -1 for a usage without an attribute, such as point size, and Analyse then makes none for
// that element. Both position usages share one location; Analyse tells them apart through
// preTransformed_.
int AttributeFor(BYTE usage, BYTE usageIndex)
{
    switch (usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT: return usageIndex == 0 ? kAttribPosition : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return usageIndex == 0 ? kAttribBlendWeight : -1;
    case D3DDECLUSAGE_BLENDINDICES: return usageIndex == 0 ? kAttribBlendIndices : -1;
    case D3DDECLUSAGE_NORMAL: return usageIndex == 0 ? kAttribNormal : -1;
    case D3DDECLUSAGE_COLOR: return usageIndex == 0 ? kAttribDiffuse : usageIndex == 1 ? kAttribSpecular : -1;
    case D3DDECLUSAGE_TANGENT: return usageIndex == 0 ? kAttribTangent : -1;
    case D3DDECLUSAGE_BINORMAL: return usageIndex == 0 ? kAttribBinormal : -1;
    case D3DDECLUSAGE_TEXCOORD: return usageIndex < 8 ? kAttribTexCoord0 + usageIndex : -1;
    default: return -1;
    }
}

UINT DeclTypeSize(BYTE type)
{
    // Bytes by D3DDECLTYPE number: entries 0 to 3 are one to four floats, 4 is a colour, 16 is
    // four half floats. Numbers past the table, D3DDECLTYPE_UNUSED among them, give 0, which
    // Analyse rejects.
    static const UINT sizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    return type < sizeof(sizes) / sizeof(sizes[0]) ? sizes[type] : 0;
}

// Walks the parts in the fixed order an FVF vertex stores them. Position, normal and one
// two-component texture set give offsets 0, 12 and 24 in a 32-byte vertex. Without a valid
// position the result is just the end marker.
std::vector<D3DVERTEXELEMENT9> FvfElements(DWORD fvf)
{
    std::vector<D3DVERTEXELEMENT9> out;
    UINT offset = 0;
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    // Tested before the range below, because the code of D3DFVF_XYZRHW lies between D3DFVF_XYZ and
    // D3DFVF_XYZB5.
    if (position == D3DFVF_XYZRHW) {
        Push(out, offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
    } else if (position == D3DFVF_XYZW) {
        Push(out, offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
    } else if (position >= D3DFVF_XYZ && position <= D3DFVF_XYZB5) {
        Push(out, offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        // Codes rise by 2 for each beta from D3DFVF_XYZRHW, which is 4: D3DFVF_XYZB1 is 6 and
        // gives 1, D3DFVF_XYZB5 is 14 and gives 5. D3DFVF_XYZ is 2, below that base, so it is
        // handled apart.
        int betas = position == D3DFVF_XYZ ? 0 : int(position - D3DFVF_XYZRHW) / 2;
        BYTE indexType = (fvf & D3DFVF_LASTBETA_UBYTE4)     ? D3DDECLTYPE_UBYTE4
                         : (fvf & D3DFVF_LASTBETA_D3DCOLOR) ? D3DDECLTYPE_D3DCOLOR
                                                            : D3DDECLTYPE_UNUSED;
        // A last-beta flag turns the last beta into packed indices: D3DFVF_XYZB4 with UBYTE4 has
        // three weights at offset 12 and indices at 24. With plain D3DFVF_XYZ this gives -1, and
        // the checks below add nothing.
        int weights = indexType != D3DDECLTYPE_UNUSED ? betas - 1 : betas;
        if (weights > 0)
            Push(out, offset, BYTE(D3DDECLTYPE_FLOAT1 + std::min(weights, 4) - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
        if (weights > 4)
            offset += 4 * (weights - 4);  // a fifth weight has no element of its own
        if (betas > 0 && indexType != D3DDECLTYPE_UNUSED)
            Push(out, offset, indexType, D3DDECLUSAGE_BLENDINDICES, 0);
    } else {
        out.push_back(D3DDECL_END());
        return out;
    }
    if (fvf & D3DFVF_NORMAL)
        Push(out, offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE)
        Push(out, offset, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE)
        Push(out, offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR)
        Push(out, offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    // The count field can say up to 15, but the loop stops at 8 sets.
    int sets = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    for (int set = 0; set < sets && set < 8; ++set)
        Push(out, offset, BYTE(D3DDECLTYPE_FLOAT1 + TexCoordComponents(fvf, set) - 1), D3DDECLUSAGE_TEXCOORD,
             BYTE(set));
    out.push_back(D3DDECL_END());
    return out;
}

UINT FvfVertexSize(DWORD fvf)
{
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    UINT size;
    if (position == D3DFVF_XYZRHW || position == D3DFVF_XYZW)
        size = 16;
    else if (position >= D3DFVF_XYZ && position <= D3DFVF_XYZB5)
        size = 12 + (position == D3DFVF_XYZ ? 0 : 4 * ((position - D3DFVF_XYZRHW) / 2));
    else
        return 0;
    size += (fvf & D3DFVF_NORMAL) ? 12 : 0;
    size += (fvf & D3DFVF_PSIZE) ? 4 : 0;
    size += (fvf & D3DFVF_DIFFUSE) ? 4 : 0;
    size += (fvf & D3DFVF_SPECULAR) ? 4 : 0;
    const int sets = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    for (int set = 0; set < sets && set < 8; ++set)
        size += 4 * UINT(TexCoordComponents(fvf, set));
    return size;
}

VertexDeclaration::VertexDeclaration(Device* device, bool holdsDevice) : DeviceChild(device, holdsDevice) {}

// On false the declaration may be partly filled, so Create throws it away.
bool VertexDeclaration::Analyse(const D3DVERTEXELEMENT9* elements)
{
    for (int i = 0;; ++i) {
        const D3DVERTEXELEMENT9& e = elements[i];
        // The end marker must be looked for first: its stream 0xFF and its unused type would fail
        // the checks below. The length check bounds the walk when no marker turns up.
        if (e.Stream == 0xFF)
            break;
        if (i >= MAXD3DDECLLENGTH || e.Stream >= kStreamCount || DeclTypeSize(e.Type) == 0)
            return false;
        // Stored before the usage is looked up, so GetDeclaration also returns elements that feed
        // no attribute.
        elements_.push_back(e);
        int location = AttributeFor(e.Usage, e.UsageIndex);
        if (location < 0)
            continue;
        // Starts as four plain floats; the cases change only what differs.
        GlAttribute a{location, e.Stream, e.Offset, 4, GL_FLOAT, false};
        switch (e.Type) {
        case D3DDECLTYPE_FLOAT1: a.components = 1; break;
        case D3DDECLTYPE_FLOAT2: a.components = 2; break;
        case D3DDECLTYPE_FLOAT3: a.components = 3; break;
        case D3DDECLTYPE_FLOAT4: break;
        // GL_BGRA in place of a count makes GL read the bytes B, G, R, A as red, green, blue,
        // alpha; it requires normalised data.
        case D3DDECLTYPE_D3DCOLOR: a.components = GL_BGRA, a.type = GL_UNSIGNED_BYTE, a.normalised = true; break;
        case D3DDECLTYPE_UBYTE4: a.type = GL_UNSIGNED_BYTE; break;
        case D3DDECLTYPE_UBYTE4N: a.type = GL_UNSIGNED_BYTE, a.normalised = true; break;
        case D3DDECLTYPE_SHORT2: a.components = 2, a.type = GL_SHORT; break;
        case D3DDECLTYPE_SHORT4: a.type = GL_SHORT; break;
        case D3DDECLTYPE_SHORT2N: a.components = 2, a.type = GL_SHORT, a.normalised = true; break;
        case D3DDECLTYPE_SHORT4N: a.type = GL_SHORT, a.normalised = true; break;
        case D3DDECLTYPE_USHORT2N: a.components = 2, a.type = GL_UNSIGNED_SHORT, a.normalised = true; break;
        case D3DDECLTYPE_USHORT4N: a.type = GL_UNSIGNED_SHORT, a.normalised = true; break;
        // GL takes packed 10-10-10-2 data only with a component count of 4 or GL_BGRA, so the 4
        // stays.
        case D3DDECLTYPE_UDEC3: a.type = GL_UNSIGNED_INT_2_10_10_10_REV; break;
        case D3DDECLTYPE_DEC3N: a.type = GL_INT_2_10_10_10_REV, a.normalised = true; break;
        case D3DDECLTYPE_FLOAT16_2: a.components = 2, a.type = GL_HALF_FLOAT; break;
        case D3DDECLTYPE_FLOAT16_4: a.type = GL_HALF_FLOAT; break;
        default: continue;
        }
        attributes_.push_back(a);
        // Only streams that feed an attribute are marked: streams 0 and 2 give 5.
        streamMask_ |= 1u << e.Stream;
        if (location == kAttribPosition) {
            hasPosition_ = true;
            preTransformed_ = e.Usage == D3DDECLUSAGE_POSITIONT;
        }
        hasNormal_ |= location == kAttribNormal;
        hasDiffuse_ |= location == kAttribDiffuse;
        hasSpecular_ |= location == kAttribSpecular;
        // Relies on the texture coordinate locations being consecutive and above all others.
        // GL_BGRA is an enum value, not a count, so it is stored as 4.
        if (location >= kAttribTexCoord0)
            texSize_[location - kAttribTexCoord0] = a.components == GL_BGRA ? 4 : a.components;
    }
    // Stored with the rest, so the count from GetDeclaration includes it.
    elements_.push_back(D3DDECL_END());
    return true;
}

HRESULT VertexDeclaration::Create(Device* device, const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out)
{
    if (!out || !elements)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    VertexDeclaration* declaration = new VertexDeclaration(device, true);
    if (!declaration->Analyse(elements)) {
        declaration->Release();
        return D3DERR_INVALIDCALL;
    }
    *out = declaration;
    return D3D_OK;
}

// Takes no hold on the device, unlike Create. The result of Analyse is not looked at, so the
// elements must be well formed and end with the marker, as those from FvfElements do.
VertexDeclaration* VertexDeclaration::CreateInternal(Device* device, const std::vector<D3DVERTEXELEMENT9>& elements,
                                                     DWORD fvf)
{
    VertexDeclaration* declaration = new VertexDeclaration(device, false);
    declaration->Analyse(elements.data());
    declaration->fvf_ = fvf;
    return declaration;
}

// The count is written, never read as a capacity: the array needs room for every element and the
// end marker, 4 entries for three elements. Passing null for the array first gives the size.
HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count)
{
    if (!count)
        return D3DERR_INVALIDCALL;
    *count = UINT(elements_.size());
    if (elements)
        std::copy(elements_.begin(), elements_.end(), elements);
    return D3D_OK;
}

}  // namespace tw::d3d9
