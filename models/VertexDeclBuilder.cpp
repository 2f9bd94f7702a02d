/*
 * Rewrites the blend part of a vertex declaration in place: FromFVF turns an FVF's beta count into
 * a weight count and index type, and SetBlendElements swaps the old blend elements for matching
 * ones.
 */
#include "models/VertexDeclBuilder.h"

#include "models/FvfLayout.h"

void VertexDeclBuilder::SetBlendElements(D3DVERTEXELEMENT9* elements, UINT weights, BYTE indexType)
{
    RemoveDeclElement(elements, D3DDECLUSAGE_BLENDWEIGHT, 0);
    RemoveDeclElement(elements, D3DDECLUSAGE_BLENDINDICES, 0);
    // Each goes right after the first element, so the weights, inserted last, come before the indices.
    if (indexType) {
        const D3DVERTEXELEMENT9 indices = {0, 0, indexType, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0};
        InsertDeclElement(elements, indices, elements + 1);
    }
    if (weights) {
        // FLOAT1 to FLOAT4 are consecutive, so 3 weights give FLOAT3; more than 4 are held to
        // FLOAT4.
        const BYTE type = BYTE(D3DDECLTYPE_FLOAT1 + (weights > 4 ? 4 : weights) - 1);
        const D3DVERTEXELEMENT9 blend = {0, 0, type, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0};
        InsertDeclElement(elements, blend, elements + 1);
    }
}

void VertexDeclBuilder::FromFVF(D3DVERTEXELEMENT9* elements, DWORD fvf)
{
    FvfLayout layout;
    layout.FromFVF(fvf);
    const UINT weights = layout.betas > 0 ? layout.betas - 1 : 0;
    // 0 is also the value of FLOAT1, which is no index type here, so it can mean no indices.
    const BYTE indexType = layout.betas > 0 && (fvf & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_D3DCOLOR : 0;
    SetBlendElements(elements, weights, indexType);
}
