// The saver's item on the Active Desktop, switched off when the Desktop-mode saver closes (and by the
// set-up program). The thread must have COM already.
#pragma once

#include "platform/win/active_desktop.h"

class ActiveDesktopItem {
public:
    ActiveDesktopItem() = default;
    ActiveDesktopItem(const ActiveDesktopItem&) = delete;
    ActiveDesktopItem& operator=(const ActiveDesktopItem&) = delete;
    ~ActiveDesktopItem() { Release(); }

    // Unchecks the first item whose friendly name equals name (ignoring case) and applies the change;
    // false when there is no such item or no Active Desktop.
    bool Uncheck(const char* name);
    void Release();

    int GetItemCount();
    bool GetItem(int index, COMPONENT* item);
    // The index of the item, or -1; the item's record is left in item.
    int FindItem(const char* name, COMPONENT* item);
    bool ModifyItem(const COMPONENT* item, DWORD flags);
    bool SetItemChecked(COMPONENT* item, BOOL checked);

    IActiveDesktop* desktop = nullptr;
};
