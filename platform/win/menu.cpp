/*
 * Answers menu and icon calls: the loaders fail with an error code, while GetMenu and SetMenu read
 * and change the menu handle in the window's table entry.
 */
#include "platform/win/menu.h"

#include "platform/win/errors.h"
#include "platform/win/host_geometry.h"
#include "platform/win/host_sdl_window.h"
#include "platform/win/message.h"
#include "platform/win/resources.h"
#include "platform/win/window_table.h"

HMENU LoadMenuA(HINSTANCE, LPCSTR)
{
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HICON LoadIconA(HINSTANCE, LPCSTR)
{
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HMENU GetMenu(HWND window)
{
    tw::host::WindowEntry* entry = tw::host::FindWindowEntry(window);
    return entry && !entry->remote ? entry->menu : nullptr;
}

BOOL SetMenu(HWND window, HMENU menu)
{
    tw::host::WindowEntry* entry = tw::host::FindWindowEntry(window);
    // A child window or a window of another instance cannot take a menu bar.
    if (!entry || entry->remote || (entry->style & WS_CHILD))
        return FALSE;
    if (entry->menu == menu)
        return TRUE;
    // The window keeps its rectangle: the menu bar takes its height from the client area.
    SIZE before = tw::host::ClientSize(window);
    entry->menu = menu;
    tw::host::SyncHostWindow(window);
    SIZE after = tw::host::ClientSize(window);
    // The sizes from before and after the change are compared, so a menu that leaves the client
    // area as it was sends no WM_SIZE.
    if (before.cx != after.cx || before.cy != after.cy) {
        int type = entry->maximised ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessageA(window, WM_SIZE, WPARAM(type), MAKELPARAM(after.cx, after.cy));
    }
    return TRUE;
}

BOOL DestroyMenu(HMENU menu) { return menu ? TRUE : FALSE; }
