// Vertex declarations, and the declarations that FVF codes stand for. Each element is read by one
// GL attribute at a location fixed by its usage, so that every program sees the same inputs.
#pragma once

#include "platform/d3d9/device_child.h"

#include <vector>

namespace tw::d3d9 {

class Device;

// Attribute locations by usage (also the names the effect services bind).
enum AttributeLocation : int {
    kAttribPosition = 0,
    kAttribBlendWeight = 1,
    kAttribBlendIndices = 2,
    kAttribNormal = 3,
    kAttribDiffuse = 4,
    kAttribSpecular = 5,
    kAttribTangent = 6,
    kAttribBinormal = 7,
    kAttribTexCoord0 = 8,  // sets 0..7 at 8..15
    kAttribCount = 16,
};

// -1 for an element that no program reads.
int AttributeFor(BYTE usage, BYTE usageIndex);
// Bytes of one element of the type; 0 for UNUSED or an unknown type.
UINT DeclTypeSize(BYTE type);
// Bytes of one vertex of the FVF; 0 for an FVF without a position.
UINT FvfVertexSize(DWORD fvf);
// The elements of an FVF, ending with the end marker.
std::vector<D3DVERTEXELEMENT9> FvfElements(DWORD fvf);

struct GlAttribute {
    int location;
    UINT stream;
    UINT offset;
    int components;      // or GL_BGRA for colours
    uint32_t type;       // GL type
    bool normalised;
};

class VertexDeclaration final : public DeviceChild<IDirect3DVertexDeclaration9, Device> {
public:
    static HRESULT Create(Device* device, const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out);
    // A declaration owned by the device (made for an FVF code).
    static VertexDeclaration* CreateInternal(Device* device, const std::vector<D3DVERTEXELEMENT9>& elements, DWORD fvf);
    void DestroyInternal() { delete this; }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceChild::GetDevice(device); }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

    const std::vector<GlAttribute>& Attributes() const { return attributes_; }
    // What the fixed-function pipeline needs to know of the layout.
    bool PreTransformed() const { return preTransformed_; }
    bool HasPosition() const { return hasPosition_; }
    bool HasNormal() const { return hasNormal_; }
    bool HasDiffuse() const { return hasDiffuse_; }
    bool HasSpecular() const { return hasSpecular_; }
    // Components of texture set i, 0 when the layout has none.
    int TexCoordSize(int set) const { return texSize_[set]; }
    uint32_t StreamMask() const { return streamMask_; }
    DWORD Fvf() const { return fvf_; }

private:
    VertexDeclaration(Device* device, bool holdsDevice);
    ~VertexDeclaration() override = default;
    bool Analyse(const D3DVERTEXELEMENT9* elements);

    std::vector<D3DVERTEXELEMENT9> elements_;
    std::vector<GlAttribute> attributes_;
    bool preTransformed_ = false, hasPosition_ = false, hasNormal_ = false, hasDiffuse_ = false, hasSpecular_ = false;
    int texSize_[8] = {};
    uint32_t streamMask_ = 0;
    DWORD fvf_ = 0;
};

inline VertexDeclaration* AsDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    return static_cast<VertexDeclaration*>(declaration);
}

}  // namespace tw::d3d9
