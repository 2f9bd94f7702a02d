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
