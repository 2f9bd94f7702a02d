// D3DX buffers: a block of bytes handed between the D3DX services and their callers.
#pragma once

#include "platform/win/com.h"
#include "platform/win/types.h"

struct ID3DXBuffer : IUnknown {
    // Null for a buffer of 0 bytes.
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// A buffer of size bytes, all zero; a size of 0 gives an empty buffer. E_OUTOFMEMORY when the bytes
// cannot be had.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);
