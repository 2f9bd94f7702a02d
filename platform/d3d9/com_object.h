// Reference counting of the layer's COM objects: AddRef and Release return the true count, and the
// last Release deletes the object.
#pragma once

#include "platform/win/com.h"

namespace tw::d3d9 {

template <class Interface>
class ComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ULONG refs_ = 1;
};

}  // namespace tw::d3d9
