// Editing of vertex-declaration element lists. Every list ends with the end marker (stream 0xFF,
// type UNUSED) and lives in an array of kMaxDeclElements; a list without an end marker within that
// many elements counts as ending at its last one, so that no operation reads past the array.
#pragma once

#include "platform/d3d9/d3d9.h"

// The most elements of a list, its end marker included.
constexpr UINT kMaxDeclElements = MAXD3DDECLLENGTH + 1;

bool IsDeclEnd(const D3DVERTEXELEMENT9& element);
// Bytes of one element of the type (FLOAT1 4 ... FLOAT4 16, D3DCOLOR 4, UBYTE4 4, ...); 0 for UNUSED.
UINT DeclElementSize(BYTE type);

// Copies src up to and including its end marker.
void CopyVertexElements(D3DVERTEXELEMENT9* dst, const D3DVERTEXELEMENT9* src);
// Makes the list empty: only the end marker.
void EmptyVertexDecl(D3DVERTEXELEMENT9* elements);
// The end marker's position, and (when size is given) the sum of the element sizes before it.
UINT FindDeclEnd(const D3DVERTEXELEMENT9* elements, UINT* size = nullptr);
// The first element with the usage, or null.
D3DVERTEXELEMENT9* FindDeclElement(D3DVERTEXELEMENT9* elements, BYTE usage);
const D3DVERTEXELEMENT9* FindDeclElement(const D3DVERTEXELEMENT9* elements, BYTE usage);
// Gives each element the sum of the sizes before it as its offset; answers the total size.
UINT RecomputeDeclOffsets(D3DVERTEXELEMENT9* elements);
// Removes the first element with the usage (and usage index) and repacks the offsets; false, the
// list unchanged, when there is none.
bool RemoveDeclElements(D3DVERTEXELEMENT9* elements, BYTE usage);
bool RemoveDeclElement(D3DVERTEXELEMENT9* elements, BYTE usage, BYTE usageIndex);
// Inserts element before position `before` and repacks the offsets; at the end marker or beyond it
// (or null) the element is appended after all the others. False, the list unchanged, when full.
bool InsertDeclElement(D3DVERTEXELEMENT9* elements, const D3DVERTEXELEMENT9& element,
                       const D3DVERTEXELEMENT9* before);
