// The blend elements of the skinned bodies' declarations.
#pragma once

#include "models/VertexElements.h"

class VertexDeclBuilder {
public:
    // Removes the BLENDWEIGHT and BLENDINDICES elements of usage index 0; then inserts after the first
    // element (the position) a BLENDWEIGHT of FLOAT1 + weights - 1 when weights is non-zero, followed
    // by a BLENDINDICES of indexType when that is non-zero; offsets repacked.
    static void SetBlendElements(D3DVERTEXELEMENT9* elements, UINT weights, BYTE indexType);
    // The blend elements of an FVF whose last beta holds the bone indices: XYZB1..XYZB5 with n betas
    // give n - 1 weights, indices as D3DCOLOR when the FVF has LASTBETA_UBYTE4; other positions none.
    static void FromFVF(D3DVERTEXELEMENT9* elements, DWORD fvf);
};
