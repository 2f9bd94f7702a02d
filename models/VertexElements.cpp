/*
 * Edits vertex-declaration lists in place, with no stored length: each operation finds the end
 * marker again through FindDeclEnd. Inserting and removing shift the tail of the array, marker
 * included, and then recompute the offsets from the element types. Offsets held by the caller's
 * elements therefore do not survive an edit, and pointers into the list may afterwards lead to a
 * different element.
 */
#include "models/VertexElements.h"

#include "platform/d3d9/vertex_declaration.h"

#include <cstring>

namespace {

const D3DVERTEXELEMENT9 kDeclEnd = D3DDECL_END();

// Removes the element at `at` and repacks the offsets.
void EraseAt(D3DVERTEXELEMENT9* elements, UINT at)
{
    const UINT end = FindDeclEnd(elements);
    // end - at elements follow the removed one, counting the marker: with the marker at 5,
    // removing 2 moves elements 3, 4 and 5.
    std::memmove(elements + at, elements + at + 1, sizeof(D3DVERTEXELEMENT9) * (end - at));
    RecomputeDeclOffsets(elements);
}

}  // namespace

bool IsDeclEnd(const D3DVERTEXELEMENT9& element) { return element.Stream == 0xFF; }

UINT DeclElementSize(BYTE type) { return tw::d3d9::DeclTypeSize(type); }

UINT FindDeclEnd(const D3DVERTEXELEMENT9* elements, UINT* size)
{
    UINT at = 0, total = 0;
    // Stops at the last slot without examining it, so the result is at most kMaxDeclElements - 1
    // and writing a marker there stays inside the array.
    while (at + 1 < kMaxDeclElements && !IsDeclEnd(elements[at]))
        total += DeclElementSize(elements[at++].Type);
    if (size)
        *size = total;
    return at;
}

void CopyVertexElements(D3DVERTEXELEMENT9* dst, const D3DVERTEXELEMENT9* src)
{
    const UINT end = FindDeclEnd(src);
    std::memmove(dst, src, sizeof(D3DVERTEXELEMENT9) * end);
    // The marker is written, not copied, so an unterminated source still gives a terminated list.
    dst[end] = kDeclEnd;
}

void EmptyVertexDecl(D3DVERTEXELEMENT9* elements) { elements[0] = kDeclEnd; }

const D3DVERTEXELEMENT9* FindDeclElement(const D3DVERTEXELEMENT9* elements, BYTE usage)
{
    const UINT end = FindDeclEnd(elements);
    for (UINT i = 0; i < end; ++i)
        if (elements[i].Usage == usage)
            return elements + i;
    return nullptr;
}

D3DVERTEXELEMENT9* FindDeclElement(D3DVERTEXELEMENT9* elements, BYTE usage)
{
    return const_cast<D3DVERTEXELEMENT9*>(FindDeclElement(static_cast<const D3DVERTEXELEMENT9*>(elements), usage));
}

UINT RecomputeDeclOffsets(D3DVERTEXELEMENT9* elements)
{
    const UINT end = FindDeclEnd(elements);
    UINT offset = 0;
    for (UINT i = 0; i < end; ++i) {
        elements[i].Offset = WORD(offset);
        // FLOAT3, D3DCOLOR and FLOAT2 get offsets 0, 12 and 16, and the total is 24.
        offset += DeclElementSize(elements[i].Type);
    }
    return offset;
}

bool RemoveDeclElements(D3DVERTEXELEMENT9* elements, BYTE usage)
{
    D3DVERTEXELEMENT9* found = FindDeclElement(elements, usage);
    if (!found)
        return false;
    EraseAt(elements, UINT(found - elements));
    return true;
}

bool RemoveDeclElement(D3DVERTEXELEMENT9* elements, BYTE usage, BYTE usageIndex)
{
    const UINT end = FindDeclEnd(elements);
    for (UINT i = 0; i < end; ++i) {
        if (elements[i].Usage == usage && elements[i].UsageIndex == usageIndex) {
            EraseAt(elements, i);
            return true;
        }
    }
    return false;
}

bool InsertDeclElement(D3DVERTEXELEMENT9* elements, const D3DVERTEXELEMENT9& element, const D3DVERTEXELEMENT9* before)
{
    const UINT end = FindDeclEnd(elements);
    // The list needs end + 1 slots now and one more after the insertion; a marker already in the
    // last slot leaves no room.
    if (end + 2 > kMaxDeclElements)
        return false;
    // Copied before the shift, because element may refer to an entry of this same list that the
    // move overwrites.
    const D3DVERTEXELEMENT9 copy = element;
    UINT at = before && before >= elements && before < elements + end ? UINT(before - elements) : end;
    // The count takes in the marker; when appending, the marker is the only thing moved.
    std::memmove(elements + at + 1, elements + at, sizeof(D3DVERTEXELEMENT9) * (end + 1 - at));
    elements[at] = copy;
    RecomputeDeclOffsets(elements);
    return true;
}
