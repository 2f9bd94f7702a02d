// D3DX effects and effect pools over the layer's own ".fxo" text format (fxo.md beside this file).
// Handles are the effect's own objects; a handle the effect did not give out, null included, is
// refused with D3DERR_INVALIDCALL and changes nothing.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/buffer.h"
#include "platform/d3dx9/d3dx9math.h"

typedef const char* D3DXHANDLE;

// Begin flag: the pass states stay set after End instead of being restored.
#define D3DXFX_DONOTSAVESTATE 0x00000001u

struct D3DXEFFECT_DESC {
    const char* Creator;
    UINT Parameters;
    UINT Techniques;
    UINT Functions;
};

struct D3DXMACRO {
    const char* Name;
    const char* Definition;
};

// Include handlers are not supported: the format has no include statement (the content build
// resolves its sources); the pointer is accepted and ignored.
struct ID3DXInclude;

struct ID3DXEffectPool : IUnknown {};
typedef ID3DXEffectPool* LPD3DXEFFECTPOOL;

struct ID3DXEffect : IUnknown {
    virtual HRESULT GetDesc(D3DXEFFECT_DESC* desc) = 0;
    // Parent null: a top-level parameter. Parameters have no members, so a non-null parent gives null.
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) = 0;
    virtual D3DXHANDLE GetTechniqueByName(const char* name) = 0;
    // Annotations of a parameter or a technique.
    virtual D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name) = 0;

    // Values convert between float, int and bool as they are written; a value longer than the
    // parameter is cut to it.
    virtual HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) = 0;
    // Copies up to `bytes` of the value (4 bytes per component, row-major matrices).
    virtual HRESULT GetValue(D3DXHANDLE parameter, void* data, UINT bytes) = 0;
    virtual HRESULT SetBool(D3DXHANDLE parameter, BOOL value) = 0;
    virtual HRESULT SetInt(D3DXHANDLE parameter, INT value) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE parameter, float value) = 0;
    virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
    virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
    // At most the parameter's element count is written.
    virtual HRESULT SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices, UINT count) = 0;
    virtual HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) = 0;
    // The texture set, with a reference for the caller; null when none is.
    virtual HRESULT GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture) = 0;

    virtual HRESULT GetPool(ID3DXEffectPool** pool) = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;

    virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
    virtual D3DXHANDLE GetTechnique() = 0;
    // Valid: within the device's shader level and every pass compiles and links. Techniques are
    // searched in declaration order after `after` (null: from the first); S_FALSE and a null result
    // when none is left.
    virtual HRESULT FindNextValidTechnique(D3DXHANDLE after, D3DXHANDLE* next) = 0;

    virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
    virtual HRESULT BeginPass(UINT pass) = 0;
    virtual HRESULT CommitChanges() = 0;
    virtual HRESULT EndPass() = 0;
    virtual HRESULT End() = 0;

    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
typedef ID3DXEffect* LPD3DXEFFECT;

HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool);
// `data` is the text of an ".fxo" file. Errors (a parse error, a shared parameter whose type
// differs from the pool's) fail with D3DERR_INVALIDCALL, and with an error buffer the message goes
// into it.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT bytes, const D3DXMACRO* defines,
                         ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** errors);
// A missing file fails with D3DERR_NOTFOUND.
HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* path, const D3DXMACRO* defines,
                                  ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors);
