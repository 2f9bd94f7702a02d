/*
 * Creates nothing: the out pointer is cleared, then creation is refused.
 */
#include "platform/win/com.h"

HRESULT CoCreateInstance(REFCLSID, LPUNKNOWN, DWORD, REFIID, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return REGDB_E_CLASSNOTREG;
}
