// The X-file service: templates registered from text or binary X files, and files enumerated as trees
// of typed data objects whose bytes are laid out member by member as their templates declare them.
#pragma once

#include "platform/win/com.h"
#include "platform/win/types.h"

// Result codes of the X-file service (facility 0x876).
#define D3DXFERR_BADOBJECT MAKE_HRESULT(1, 0x876, 900)
#define D3DXFERR_BADVALUE MAKE_HRESULT(1, 0x876, 901)
#define D3DXFERR_FILENOTFOUND MAKE_HRESULT(1, 0x876, 905)
#define D3DXFERR_BADFILETYPE MAKE_HRESULT(1, 0x876, 908)
#define D3DXFERR_BADFILEVERSION MAKE_HRESULT(1, 0x876, 909)
#define D3DXFERR_BADFILEFLOATSIZE MAKE_HRESULT(1, 0x876, 910)
#define D3DXFERR_PARSEERROR MAKE_HRESULT(1, 0x876, 912)
#define D3DXFERR_BADARRAYSIZE MAKE_HRESULT(1, 0x876, 913)
#define D3DXFERR_BADDATAREFERENCE MAKE_HRESULT(1, 0x876, 914)

typedef DWORD D3DXF_FILELOADOPTIONS;
#define D3DXF_FILELOAD_FROMFILE 0x00    // the source is a path (char*)
#define D3DXF_FILELOAD_FROMMEMORY 0x03  // the source is a D3DXF_FILELOADMEMORY

struct D3DXF_FILELOADMEMORY {
    LPCVOID lpMemory;
    SIZE_T dSize;
};

struct ID3DXFileEnumObject;
struct ID3DXFileData;

// The template registry. QueryInterface answers IUnknown only, here and on the objects below.
struct ID3DXFile : IUnknown {
    // Parses the whole file at once; on any fault nothing is created and *enumObject is null.
    virtual HRESULT CreateEnumObject(LPCVOID source, D3DXF_FILELOADOPTIONS options,
                                     ID3DXFileEnumObject** enumObject) = 0;
    // The data is an X file holding only templates; either every template of it is registered or none.
    // A template whose name is known already keeps its first definition.
    virtual HRESULT RegisterTemplates(LPCVOID data, SIZE_T size) = 0;
};

// One parsed file: its top-level data objects. It holds its ID3DXFile.
struct ID3DXFileEnumObject : IUnknown {
    virtual HRESULT GetFile(ID3DXFile** file) = 0;
    virtual HRESULT GetChildren(SIZE_T* count) = 0;
    virtual HRESULT GetChild(SIZE_T index, ID3DXFileData** data) = 0;
};

// One data object; it holds its enumeration object, which owns the parsed data.
struct ID3DXFileData : IUnknown {
    virtual HRESULT GetEnum(ID3DXFileEnumObject** enumObject) = 0;
    // With a null name, *size receives the size the name needs with its NUL (1 for an unnamed object).
    // A buffer too small receives the name cut at a character boundary, NUL-terminated, and the call
    // answers D3DXFERR_BADVALUE with the size needed in *size.
    virtual HRESULT GetName(LPSTR name, SIZE_T* size) = 0;
    // The object's own GUID; all zero when the file gives none.
    virtual HRESULT GetId(GUID* id) = 0;
    // The data bytes stay valid while the object lives; Unlock only balances Lock.
    virtual HRESULT Lock(SIZE_T* size, LPCVOID* data) = 0;
    virtual HRESULT Unlock() = 0;
    // The GUID of the object's template.
    virtual HRESULT GetType(GUID* type) = 0;
    // Whether this object was reached through a reference ("{ name }") rather than written in place.
    virtual BOOL IsReference() = 0;
    virtual HRESULT GetChildren(SIZE_T* count) = 0;
    virtual HRESULT GetChild(SIZE_T index, ID3DXFileData** data) = 0;
};

HRESULT D3DXFileCreate(ID3DXFile** file);
