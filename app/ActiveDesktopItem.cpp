/*
 * Switches off a desktop item through the shell's IActiveDesktop COM object. Uncheck creates that
 * object, walks the items by index until a friendly name matches, clears the checked field and
 * applies the change. The object then stays in desktop for the other methods, which give 0, -1 or
 * false while it is null, until the next Uncheck, a Release or the destructor.
 */
#include "app/ActiveDesktopItem.h"

#include "platform/win/text.h"

#include <cstring>

namespace {
// Active Desktop answers S_FALSE where it did nothing.
bool Succeeded(HRESULT hr) { return hr >= 0 && hr != S_FALSE; }

WCHAR FoldCase(WCHAR c) { return c >= u'A' && c <= u'Z' ? WCHAR(c - u'A' + u'a') : c; }

// A match needs both terminators inside bound: "Tank" and "tank" agree at the fifth step, while
// two buffers equal for all bound characters without a zero count as different.
bool SameNameIgnoringCase(const WCHAR* a, const WCHAR* b, size_t bound)
{
    for (size_t i = 0; i < bound; ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
        if (!a[i])
            return true;
    }
    return false;
}
}  // namespace

void ActiveDesktopItem::Release()
{
    if (desktop) {
        desktop->Release();
        desktop = nullptr;
    }
}

bool ActiveDesktopItem::Uncheck(const char* name)
{
    // Without this, a second Uncheck would overwrite the pointer and leak the first object's
    // reference.
    Release();
    void* created = nullptr;
    if (!Succeeded(CoCreateInstance(CLSID_ActiveDesktop, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveDesktop, &created)))
        return false;
    desktop = static_cast<IActiveDesktop*>(created);
    COMPONENT item;
    if (FindItem(name, &item) < 0 || !SetItemChecked(&item, FALSE))
        return false;
    return Succeeded(desktop->ApplyChanges(AD_APPLY_SAVE | AD_APPLY_HTMLGEN | AD_APPLY_REFRESH));
}

int ActiveDesktopItem::GetItemCount()
{
    int count = 0;
    if (!desktop || !Succeeded(desktop->GetDesktopItemCount(&count, 0)))
        return 0;
    return count;
}

bool ActiveDesktopItem::GetItem(int index, COMPONENT* item)
{
    std::memset(item, 0, sizeof *item);
    item->dwSize = sizeof *item;
    return desktop && Succeeded(desktop->GetDesktopItem(index, item, 0));
}

int ActiveDesktopItem::FindItem(const char* name, COMPONENT* item)
{
    // Length -1 converts the terminator too, so wide ends in zero; a name that needs more than 259
    // characters does not fit and gives -1.
    WCHAR wide[260] = {};
    if (!name || !MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 260))
        return -1;
    int count = GetItemCount();
    for (int i = 0; i < count; ++i)
        if (GetItem(i, item) && SameNameIgnoringCase(item->wszFriendlyName, wide, 260))
            return i;
    return -1;
}

bool ActiveDesktopItem::ModifyItem(const COMPONENT* item, DWORD flags)
{
    return desktop && Succeeded(desktop->ModifyDesktopItem(item, flags));
}

bool ActiveDesktopItem::SetItemChecked(COMPONENT* item, BOOL checked)
{
    item->fChecked = checked;
    return ModifyItem(item, COMP_ELEM_CHECKED);
}
