/*
 * Keeps the registered classes and answers window calls from one table that holds both this
 * process's windows and proxies for windows of other instances. A call first looks for a local
 * entry and works on it directly. For a proxy it either asks the owning instance for a fresh
 * description or sends it a message or action, which arrives there in DeliverSend or DeliverAction
 * and runs through the same public functions. A class must be registered before a window can be
 * created from it. Foreground and focus are two handles shared by the functions here, and
 * DestroyWindow clears them so that they don't outlive their window.
 */
#include "platform/win/window.h"

#include "platform/win/cursor.h"
#include "platform/win/display.h"
#include "platform/win/host_events.h"
#include "platform/win/host_geometry.h"
#include "platform/win/host_instances.h"
#include "platform/win/host_sdl_window.h"
#include "platform/win/keys.h"
#include "platform/win/message.h"
#include "platform/win/test_hooks.h"
#include "platform/win/window_table.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <strings.h>

namespace {
using tw::host::WindowEntry;
namespace wire = tw::host::wire;

// Creation copies these values into the window's entry, so unregistering a class doesn't change
// windows already made from it. The name keeps the case it was registered with, and GetClassNameA
// reports it that way.
struct WindowClass {
    std::string name;
    WNDPROC procedure = nullptr;
    UINT style = 0;
    HCURSOR cursor = nullptr;
};

// Registered classes by lower-case name.
std::map<std::string, WindowClass>& Classes()
{
    // Built on first use, so a class can be registered even while other static objects are still
    // being constructed.
    static std::map<std::string, WindowClass> classes;
    return classes;
}

// Null until SetForegroundWindow picks a local window, and null again once another instance has
// accepted the foreground request.
HWND g_foreground = nullptr;
HWND g_focus = nullptr;  // the window that last asked for or gained the keyboard focus

// Folds ASCII letters only, whatever the locale; other bytes pass through. Registration and lookup
// must both use it, or their keys would differ.
std::string Lower(const char* text)
{
    std::string lower = text ? text : "";
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Class names and titles compare ignoring case; a null pattern matches anything.
bool Matches(const char* pattern, const std::string& text) { return !pattern || strcasecmp(pattern, text.c_str()) == 0; }

// Cuts the text to fit, always terminates it and returns the length without the terminator:
// "Window" with size 4 stores "Win" and returns 3. A missing buffer or a size below 1 writes
// nothing and returns 0.
int CopyText(const std::string& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

// Null for proxies as well as for unknown handles, so callers can't change a proxy's entry by
// mistake.
WindowEntry* Local(HWND window)
{
    WindowEntry* entry = tw::host::FindWindowEntry(window);
    return entry && !entry->remote ? entry : nullptr;
}

bool IsLocal(HWND window) { return Local(window) != nullptr; }

// A window of this process whose parent is another program's window (a preview or desktop host).
bool HasForeignParent(const WindowEntry& entry)
{
    // The lookup also finds proxies, so a parent that is a known window of another instance
    // doesn't count as foreign.
    return (entry.style & WS_CHILD) && entry.parent && !tw::host::FindWindowEntry(entry.parent);
}

// The current description of instance pid; proxies of windows it no longer lists are forgotten.
bool Refresh(uint32_t pid, wire::InstanceInfo* info)
{
    // If the query fails, the list stays empty and the prune drops all proxies of that instance.
    // Entry pointers to proxies must therefore not be used after this call.
    bool ok = tw::host::QueryInstance(pid, info);
    std::vector<uint64_t> listed;
    if (ok)
        for (const wire::WindowInfo& window : info->windows)
            listed.push_back(window.handle);
    tw::host::PruneProxies(pid, listed);
    return ok;
}

struct RemoteWindow {
    uint32_t pid = 0;
    wire::WindowInfo info;
};

// Asks the owning instance each time rather than trusting stored data. The result is empty for a
// local or unknown handle, for an instance that doesn't answer and for a window it no longer
// lists.
std::optional<RemoteWindow> Remote(HWND window)
{
    WindowEntry* entry = tw::host::FindWindowEntry(window);
    if (!entry || !entry->remote)
        return std::nullopt;
    // Copied out first because Refresh may prune the very entry these come from.
    uint32_t pid = entry->pid;
    uint64_t handle = entry->remoteHandle;
    wire::InstanceInfo info;
    if (!Refresh(pid, &info))
        return std::nullopt;
    for (const wire::WindowInfo& listed : info.windows)
        if (listed.handle == handle)
            return RemoteWindow{pid, listed};
    return std::nullopt;
}

// A relation of a remote window as a handle here: its instance's own windows get proxies.
HWND RemoteRelation(uint32_t pid, uint64_t value, bool local)
{
    // Zero means that there is no such relation. A value that isn't local to the instance is
    // another program's window number, which means the same in each process and so is passed on
    // unchanged.
    if (!value)
        return nullptr;
    return local ? tw::host::ProxyFor(pid, value) : reinterpret_cast<HWND>(value);
}

// Holds copies of the strings, so a list stays readable when a callback destroys windows during
// the walk.
struct Candidate {
    HWND window;
    std::string className;
    std::string title;
};

// Top-level windows: this process's first, then each other instance's.
std::vector<Candidate> TopLevel(bool withForeignParents)
{
    std::vector<Candidate> found;
    for (HWND window : tw::host::LocalWindows()) {
        const WindowEntry& entry = *tw::host::FindWindowEntry(window);
        if (!(entry.style & WS_CHILD) || (withForeignParents && HasForeignParent(entry)))
            found.push_back({window, entry.className, entry.title});
    }
    for (uint32_t pid : tw::host::OtherInstances()) {
        wire::InstanceInfo info;
        if (!Refresh(pid, &info))
            continue;
        for (const wire::WindowInfo& window : info.windows) {
            bool child = window.flags & wire::kChild;
            // The parent number is tested too, because a parent of zero also leaves kParentLocal
            // clear.
            if (!child || (withForeignParents && window.parent && !(window.flags & wire::kParentLocal)))
                found.push_back({tw::host::ProxyFor(pid, window.handle), window.className, window.title});
        }
    }
    return found;
}

// Direct children of a window here, of a proxy's window, or of another program's window number.
std::vector<Candidate> Children(HWND parent)
{
    std::vector<Candidate> found;
    WindowEntry* entry = tw::host::FindWindowEntry(parent);
    // A proxy's children are sought in its own instance alone, by the handle value used there.
    if (entry && entry->remote) {
        uint32_t pid = entry->pid;
        uint64_t handle = entry->remoteHandle;
        wire::InstanceInfo info;
        if (Refresh(pid, &info))
            for (const wire::WindowInfo& window : info.windows)
                if ((window.flags & wire::kChild) && (window.flags & wire::kParentLocal) && window.parent == handle)
                    found.push_back({tw::host::ProxyFor(pid, window.handle), window.className, window.title});
        return found;
    }
    for (HWND window : tw::host::LocalWindows()) {
        const WindowEntry& child = *tw::host::FindWindowEntry(window);
        if ((child.style & WS_CHILD) && child.parent == parent)
            found.push_back({window, child.className, child.title});
    }
    // A known local parent ends the search here. The other instances are asked only about numbers
    // that the table doesn't know, since their windows may be embedded in the same foreign host.
    if (entry)
        return found;
    uint64_t value = reinterpret_cast<uint64_t>(parent);
    for (uint32_t pid : tw::host::OtherInstances()) {
        wire::InstanceInfo info;
        if (!Refresh(pid, &info))
            continue;
        for (const wire::WindowInfo& window : info.windows)
            if ((window.flags & wire::kChild) && !(window.flags & wire::kParentLocal) && window.parent == value)
                found.push_back({tw::host::ProxyFor(pid, window.handle), window.className, window.title});
    }
    return found;
}

// Goes depth first, each window before its children, and a zero from the callback ends the whole
// walk. A window's children are listed after its own callback, so children made by that callback
// are still visited.
bool EnumDescendants(HWND parent, WNDENUMPROC callback, LPARAM lparam)
{
    for (const Candidate& child : Children(parent)) {
        if (!callback(child.window, lparam))
            return false;
        if (!EnumDescendants(child.window, callback, lparam))
            return false;
    }
    return true;
}

// FALSE covers a local or unknown window, a failed delivery, a refused request and a remote
// function that itself returned zero; callers can't tell these apart.
BOOL Act(HWND window, wire::Action action, int argument)
{
    WindowEntry* entry = tw::host::FindWindowEntry(window);
    if (!entry || !entry->remote)
        return FALSE;
    wire::Result result;
    wire::ActionRequest request{entry->remoteHandle, static_cast<uint32_t>(action), argument};
    if (!tw::host::ActOnInstance(entry->pid, request, &result) ||
        result.status != static_cast<uint32_t>(wire::Status::Ok))
        return FALSE;
    return result.value ? TRUE : FALSE;
}

// A new window's rectangle: CW_USEDEFAULT centres 800 x 600 on the primary display.
RECT InitialRect(int x, int y, int width, int height)
{
    // The width alone decides about the default size and x alone about the default position, so y
    // is ignored when x is CW_USEDEFAULT. On a 1920 x 1080 display at 0,0 the defaults give left
    // (1920 - 800) / 2 = 560 and top (1080 - 600) / 2 = 240, hence the rectangle 560, 240, 1360,
    // 840. Negative sizes become zero.
    RECT screen = tw::host::DisplayBounds(0);
    if (width == CW_USEDEFAULT) {
        width = 800;
        height = 600;
    }
    if (x == CW_USEDEFAULT) {
        x = screen.left + (screen.right - screen.left - width) / 2;
        y = screen.top + (screen.bottom - screen.top - height) / 2;
    }
    return {x, y, x + std::max(width, 0), y + std::max(height, 0)};
}

// A child's top-level ancestor among this process's windows (itself when its parent is another program's).
HWND TopLevelOf(HWND window)
{
    // The limit of 64 levels ends the loop even if the parent links form a circle.
    for (int depth = 0; depth < 64; ++depth) {
        WindowEntry* entry = Local(window);
        if (!entry || !(entry->style & WS_CHILD) || !IsLocal(entry->parent))
            return window;
        window = entry->parent;
    }
    return window;
}

// Climbs owner links to the last local window; a window without a local owner, a child window or
// null comes back unchanged. The popup record is kept on the window found here, not on owners in
// between.
HWND TopOwner(HWND window)
{
    for (int depth = 0; depth < 64; ++depth) {
        WindowEntry* entry = Local(window);
        if (!entry || (entry->style & WS_CHILD) || !IsLocal(entry->owner))
            return window;
        window = entry->owner;
    }
    return window;
}
}  // namespace

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpszClassName[0] ||
        !windowClass->lpfnWndProc)
        return 0;
    std::string key = Lower(windowClass->lpszClassName);
    auto& classes = Classes();
    // A name already taken is refused even when it differs only in case, and the first
    // registration stays.
    if (classes.count(key))
        return 0;
    classes[key] = WindowClass{windowClass->lpszClassName, windowClass->lpfnWndProc, windowClass->style,
                               windowClass->hCursor};
    // The first class gets 0xC001. Classes are looked up here by name, not by this number.
    return static_cast<ATOM>(0xC000 + classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    return Classes().erase(Lower(className)) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE, LPVOID)
{
    auto found = Classes().find(Lower(className));
    if (found == Classes().end())
        return nullptr;
    // Checked before anything is stored, so this failure leaves nothing to undo.
    if ((style & WS_CHILD) && !parent)
        return nullptr;
    WindowEntry entry;
    entry.className = found->second.name;
    entry.title = windowName ? windowName : "";
    entry.style = style;
    entry.exStyle = exStyle;
    (style & WS_CHILD ? entry.parent : entry.owner) = parent;
    entry.procedure = found->second.procedure;
    entry.thread = static_cast<uint32_t>(gettid());
    entry.minimised = style & WS_MINIMIZE;
    entry.visible = style & WS_VISIBLE;
    entry.classStyle = found->second.style;
    entry.classCursor = found->second.cursor;
    // The menu is kept only for windows without WS_CHILD, as only those get room for a menu bar in
    // their frame.
    if (!(style & WS_CHILD))
        entry.menu = menu;
    entry.rect = InitialRect(x, y, width, height);
    // The entry has to be in the table before the host window is made, because CreateHostWindow
    // receives just the handle. If that fails, the entry is taken out again. The local variable
    // has been moved from and must not be read after this.
    HWND window = tw::host::AddLocalWindow(std::move(entry));
    if (!tw::host::CreateHostWindow(window)) {
        tw::host::RemoveWindowEntry(window);
        return nullptr;
    }
    // A window shown with an owner is activated over it.
    if (!(style & WS_CHILD) && (style & WS_VISIBLE))
        if (WindowEntry* owner = Local(TopOwner(parent)))
            owner->lastActivePopup = window;
    // Comes last, when the window is complete, so a failed creation publishes nothing.
    tw::host::PublishInstance();
    return window;
}

// Works from the top down: the window hears WM_DESTROY while its children and owned windows still
// exist, then those go, then its own host window and entry.
BOOL DestroyWindow(HWND window)
{
    WindowEntry* entry = Local(window);
    if (!entry || entry->destroying)
        return FALSE;
    // Set before the message, so a handler that calls DestroyWindow on the same window gets FALSE
    // instead of starting again.
    entry->destroying = true;
    SendMessageA(window, WM_DESTROY, 0, 0);
    for (HWND other : tw::host::LocalWindows()) {
        // Looked up anew for each handle, since a nested call may already have removed that
        // window.
        WindowEntry* related = Local(other);
        if (related && (related->parent == window || related->owner == window))
            DestroyWindow(other);
    }
    if (g_foreground == window)
        g_foreground = nullptr;
    if (g_focus == window)
        g_focus = nullptr;
    // The entry is removed last, so the handle still resolves while the host window and the queued
    // messages are cleaned up.
    tw::host::DestroyHostWindow(window);
    tw::host::ForgetWindowMessages(window);
    tw::host::RemoveWindowEntry(window);
    // An instance without windows is no longer announced; the next successful CreateWindowExA
    // publishes it again.
    if (tw::host::LocalWindows().empty())
        tw::host::UnpublishInstance();
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SETCURSOR:
        // The class cursor over the client area; elsewhere the window manager's.
        if (LOWORD(lparam) == HTCLIENT) {
            // Without a class cursor, or for a window that isn't local, this falls through to
            // FALSE.
            if (WindowEntry* entry = Local(window))
                if (entry->classCursor) {
                    SetCursor(entry->classCursor);
                    return TRUE;
                }
        }
        return FALSE;
    case WM_NCHITTEST:
        return HTCLIENT;
    // Non-zero tells the sender that the background needs no more erasing.
    case WM_ERASEBKGND:
        return 1;
    case WM_SYSKEYDOWN:
        // Alt+F4 (bit 29: Alt was down) closes the top-level window, through its system command.
        if (wparam == VK_F4 && (lparam & (LPARAM(1) << 29)))
            SendMessageA(TopLevelOf(window), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // Windows reserves the low four bits of the command for itself, so they are masked off:
        // 0xF063 is handled as 0xF060.
        switch (wparam & 0xFFF0) {
        case SC_CLOSE:
            // Sent through the window's own procedure, so a program can handle WM_CLOSE itself and
            // keep the window open. The window is destroyed only if the message comes back to this
            // function.
            SendMessageA(window, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(window, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(window, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(window, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    WindowEntry* entry = tw::host::FindWindowEntry(window);
    if (!entry)
        return 0;
    if (!entry->remote) {
        // A local procedure runs directly on the calling thread, before this function returns and
        // without passing through the queue.
        WNDPROC procedure = entry->procedure;
        return procedure ? procedure(window, message, wparam, lparam) : 0;
    }
    // Pointers in the parameters would mean nothing in another process, so such messages stop
    // here. The 0 looks the same as a real answer of 0.
    if (!wire::CrossesProcesses(message))
        return 0;
    wire::Result result;
    wire::SendRequest request{entry->remoteHandle, message, static_cast<uint64_t>(wparam),
                              static_cast<int64_t>(lparam)};
    if (!tw::host::SendToInstance(entry->pid, request, &result) ||
        result.status != static_cast<uint32_t>(wire::Status::Ok))
        return 0;
    return static_cast<LRESULT>(result.value);
}

HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName)
{
    std::vector<Candidate> candidates = parent ? Children(parent) : TopLevel(false);
    auto start = candidates.begin();
    // The search resumes behind this window, so passing each result back in walks through all the
    // matches. A handle that isn't among the candidates, such as a window destroyed meanwhile,
    // ends the search with null rather than starting over.
    if (childAfter) {
        start = std::find_if(candidates.begin(), candidates.end(),
                             [&](const Candidate& c) { return c.window == childAfter; });
        if (start == candidates.end())
            return nullptr;
        ++start;
    }
    for (auto it = start; it != candidates.end(); ++it)
        if (Matches(className, it->className) && Matches(windowName, it->title))
            return it->window;
    return nullptr;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM lparam)
{
    if (!callback)
        return FALSE;
    // The list is complete before the first callback runs, so windows created by a callback aren't
    // visited and one destroyed by it may still be passed on.
    for (const Candidate& window : TopLevel(true))
        if (!callback(window.window, lparam))
            return FALSE;
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lparam)
{
    if (!callback)
        return FALSE;
    if (!parent)
        return EnumWindows(callback, lparam);
    return EnumDescendants(parent, callback, lparam) ? TRUE : FALSE;
}

int GetClassNameA(HWND window, LPSTR buffer, int size)
{
    if (WindowEntry* entry = Local(window))
        return CopyText(entry->className, buffer, size);
    if (auto remote = Remote(window))
        return CopyText(remote->info.className, buffer, size);
    // An unknown or vanished window still leaves a terminated empty string in the buffer.
    return CopyText("", buffer, size);
}

int GetWindowTextA(HWND window, LPSTR buffer, int size)
{
    // Reads the stored title; the window's procedure isn't asked.
    if (WindowEntry* entry = Local(window))
        return CopyText(entry->title, buffer, size);
    if (auto remote = Remote(window))
        return CopyText(remote->info.title, buffer, size);
    return CopyText("", buffer, size);
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    WindowEntry* entry = Local(window);
    if (!entry)
        return FALSE;
    // Null clears the title. The entry changes first because the sync receives only the handle.
    entry->title = text ? text : "";
    tw::host::SyncHostWindow(window);
    return TRUE;
}

HWND GetParent(HWND window)
{
    if (WindowEntry* entry = Local(window)) {
        if (entry->style & WS_CHILD)
            return entry->parent;
        return entry->style & WS_POPUP ? entry->owner : nullptr;
    }
    // The flags say whether the number is a handle inside that instance, which needs a proxy, or
    // another program's window number.
    if (auto remote = Remote(window)) {
        const wire::WindowInfo& info = remote->info;
        if (info.flags & wire::kChild)
            return RemoteRelation(remote->pid, info.parent, info.flags & wire::kParentLocal);
        if (info.flags & wire::kPopup)
            return RemoteRelation(remote->pid, info.owner, info.flags & wire::kOwnerLocal);
    }
    return nullptr;
}

BOOL IsIconic(HWND window)
{
    if (WindowEntry* entry = Local(window))
        return entry->minimised;
    auto remote = Remote(window);
    return remote && (remote->info.flags & wire::kMinimised) ? TRUE : FALSE;
}

// For a proxy this asks its instance again, so a window closed there since the last call gives
// FALSE.
BOOL IsWindow(HWND window) { return IsLocal(window) || Remote(window) ? TRUE : FALSE; }

HWND GetLastActivePopup(HWND window)
{
    if (WindowEntry* entry = Local(window)) {
        // The record isn't cleared when a popup goes away, so it is checked on reading: the popup
        // must still exist, be visible and lead up to this window through its owners. Otherwise
        // the window itself is the answer.
        WindowEntry* popup = Local(entry->lastActivePopup);
        return popup && popup->visible && TopOwner(entry->lastActivePopup) == window ? entry->lastActivePopup
                                                                                      : window;
    }
    if (auto remote = Remote(window))
        return remote->info.lastActivePopup ? tw::host::ProxyFor(remote->pid, remote->info.lastActivePopup) : window;
    return nullptr;
}

BOOL BringWindowToTop(HWND window)
{
    if (IsLocal(window))
        return TRUE;
    return Act(window, wire::Action::BringToTop, 0);
}

BOOL SetForegroundWindow(HWND window)
{
    if (IsLocal(window)) {
        g_foreground = window;
        // If a dialog is owned by a main window, the main window remembers the dialog as its last
        // active popup. TopOwner moves only to local windows, so the lookup can't be null when the
        // owner differs from the window.
        HWND owner = TopOwner(window);
        if (owner != window)
            Local(owner)->lastActivePopup = window;
        return TRUE;
    }
    if (!Act(window, wire::Action::SetForeground, 0))
        return FALSE;
    // The foreground now belongs to another instance, so no window of this process may be reported
    // as having it.
    g_foreground = nullptr;
    return TRUE;
}

HWND GetForegroundWindow() { return IsLocal(g_foreground) ? g_foreground : nullptr; }

BOOL EnableWindow(HWND window, BOOL enable)
{
    WindowEntry* entry = Local(window);
    if (!entry)
        return FALSE;
    BOOL wasDisabled = (entry->style & WS_DISABLED) ? TRUE : FALSE;
    entry->style = enable ? (entry->style & ~WS_DISABLED) : (entry->style | WS_DISABLED);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window)
{
    WindowEntry* entry = Local(window);
    return entry && !(entry->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND SetActiveWindow(HWND window)
{
    WindowEntry* entry = Local(window);
    if (!entry || (entry->style & WS_CHILD))
        return nullptr;
    // Read before the next call overwrites it.
    HWND previous = GetForegroundWindow();
    SetForegroundWindow(window);
    return previous;
}

HWND SetFocus(HWND window)
{
    if (!IsLocal(window))
        return nullptr;
    HWND previous = IsLocal(g_focus) ? g_focus : nullptr;
    // Recorded before the host confirms, so a second SetFocus straight afterwards already returns
    // this window. NoteFocus later brings the record in line with the host's events.
    g_focus = window;
    tw::host::FocusHostWindow(window);
    return previous;
}

BOOL ShowWindow(HWND window, int command)
{
    WindowEntry* entry = Local(window);
    if (!entry)
        return Act(window, wire::Action::Show, command);
    // The old state is saved because the steps below compare against it to choose the rectangle
    // and to decide about WM_SIZE.
    BOOL wasVisible = entry->visible;
    bool wasMinimised = entry->minimised;
    bool wasMaximised = entry->maximised;
    switch (command) {
    case SW_HIDE:
        entry->visible = false;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        entry->visible = true;
        entry->minimised = true;
        break;
    case SW_MAXIMIZE:
        entry->visible = true;
        entry->minimised = false;
        // A child window is shown and un-minimised, but doesn't become maximised.
        entry->maximised = !(entry->style & WS_CHILD);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        entry->visible = true;
        // Restoring a minimised window brings back its maximised state; restoring again ends that.
        if (!wasMinimised)
            entry->maximised = false;
        entry->minimised = false;
        break;
    // Commands such as SW_SHOW only make the window visible and leave the minimised and maximised
    // states alone.
    default:
        entry->visible = true;
        break;
    }
    RECT rect = entry->rect;
    if (entry->maximised && !wasMaximised) {
        // Saved on the way into the maximised state and used on the way out. Minimising a
        // maximised window changes neither flag comparison here, so both rectangles survive it.
        entry->restoredRect = entry->rect;
        // GetMonitorInfoA needs the structure's size filled in beforehand.
        MONITORINFO monitor{sizeof(MONITORINFO), {}, {}, 0};
        GetMonitorInfoA(MonitorFromRect(&entry->rect, MONITOR_DEFAULTTONEAREST), &monitor);
        rect = monitor.rcWork;
    } else if (!entry->maximised && wasMaximised) {
        rect = entry->restoredRect;
    }
    if (entry->minimised != wasMinimised || entry->maximised != wasMaximised) {
        // Both flags can be set at once; minimised wins.
        int type = entry->minimised ? SIZE_MINIMIZED : entry->maximised ? SIZE_MAXIMIZED : SIZE_RESTORED;
        // A minimised window keeps its rectangle; WM_SIZE then carries an empty size.
        entry->rect = rect;
        // The rectangle is stored and the host window updated before WM_SIZE goes out, so a
        // handler that asks for the size sees the new one. The entry isn't used after the message,
        // since the handler may destroy the window.
        tw::host::SyncHostWindow(window);
        SIZE size = entry->minimised ? SIZE{0, 0} : tw::host::ClientSize(window);
        SendMessageA(window, WM_SIZE, WPARAM(type), MAKELPARAM(size.cx, size.cy));
    } else {
        tw::host::SyncHostWindow(window);
    }
    return wasVisible;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId)
{
    // Both values stay 0 for an unknown window or an instance that doesn't answer.
    DWORD pid = 0;
    DWORD thread = 0;
    if (WindowEntry* entry = Local(window)) {
        pid = static_cast<DWORD>(getpid());
        thread = entry->thread;
    } else if (auto remote = Remote(window)) {
        pid = remote->pid;
        thread = remote->info.thread;
    }
    if (processId)
        *processId = pid;
    return thread;
}

namespace tw::test {
void SimulateSuspend()
{
    // Posted rather than sent, so the windows get the message from their queue as the loop runs.
    for (HWND window : tw::host::LocalTopLevelWindows())
        PostMessageA(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
}
}  // namespace tw::test

namespace tw::host {
// A loss counts only for the window still on record. If the gain for B arrives before the loss for
// A, B keeps the focus.
void NoteFocus(HWND window, bool gained)
{
    if (gained)
        g_focus = window;
    else if (g_focus == window)
        g_focus = nullptr;
}

// The reply to another instance's query, built afresh from the table, so titles and states are
// current without a separate update.
wire::InstanceInfo DescribeLocalWindows()
{
    wire::InstanceInfo info;
    for (HWND window : LocalWindows()) {
        const WindowEntry& entry = *FindWindowEntry(window);
        wire::WindowInfo described;
        described.handle = reinterpret_cast<uint64_t>(window);
        described.parent = reinterpret_cast<uint64_t>(entry.parent);
        described.owner = reinterpret_cast<uint64_t>(entry.owner);
        HWND popup = GetLastActivePopup(window);
        // Zero stands for the window itself; GetLastActivePopup on the asking side turns it back
        // into the caller's own handle.
        described.lastActivePopup = popup == window ? 0 : reinterpret_cast<uint64_t>(popup);
        described.thread = entry.thread;
        described.flags = (entry.style & WS_CHILD ? wire::kChild : 0) | (entry.style & WS_POPUP ? wire::kPopup : 0) |
                          (IsLocal(entry.parent) ? wire::kParentLocal : 0) |
                          (IsLocal(entry.owner) ? wire::kOwnerLocal : 0) | (entry.minimised ? wire::kMinimised : 0) |
                          (entry.visible ? wire::kVisible : 0);
        described.className = entry.className;
        described.title = entry.title;
        info.windows.push_back(std::move(described));
    }
    return info;
}

// The receiving end of SendMessageA. The handle comes from outside and the window may be gone by
// now, so it is checked first. A proxy is refused too, which keeps a request from being passed on
// to a third instance.
wire::Result DeliverSend(const wire::SendRequest& request)
{
    HWND window = reinterpret_cast<HWND>(request.window);
    if (!IsLocal(window))
        return {static_cast<uint32_t>(wire::Status::NoWindow), 0};
    LRESULT value = SendMessageA(window, request.message, static_cast<WPARAM>(request.wparam),
                                 static_cast<LPARAM>(request.lparam));
    return {static_cast<uint32_t>(wire::Status::Ok), static_cast<int64_t>(value)};
}

// Since the window is known to be local, the functions called here take their local branch and
// don't send the action out again.
wire::Result DeliverAction(const wire::ActionRequest& request)
{
    HWND window = reinterpret_cast<HWND>(request.window);
    if (!IsLocal(window))
        return {static_cast<uint32_t>(wire::Status::NoWindow), 0};
    BOOL value = FALSE;
    switch (static_cast<wire::Action>(request.action)) {
    case wire::Action::Show:
        value = ShowWindow(window, request.argument);
        break;
    case wire::Action::BringToTop:
        value = BringWindowToTop(window);
        break;
    case wire::Action::SetForeground:
        value = SetForegroundWindow(window);
        break;
    // An action this instance doesn't know is refused, which the sender's Act reports as FALSE.
    default:
        return {static_cast<uint32_t>(wire::Status::Refused), 0};
    }
    return {static_cast<uint32_t>(wire::Status::Ok), value};
}
}  // namespace tw::host
