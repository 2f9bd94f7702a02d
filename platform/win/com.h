// The COM base interface. Interfaces are C++ classes with virtual methods; AddRef and Release return
// the true reference count, and an object deletes itself when Release brings it to zero.
#pragma once

#include "platform/win/types.h"

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

#define CLSCTX_INPROC_SERVER 0x1u
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154u)

// The COM classes the system creates. No class is registered here yet, so every creation answers
// REGDB_E_CLASSNOTREG with a null object (there is no Active Desktop on Linux: that one never will be).
HRESULT CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId, void** object);
