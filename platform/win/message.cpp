/*
 * Merges three sources into one message stream: a queue filled by posts and input, a quit flag,
 * and a list of timers. PeekMessageA and GetMessageA go through Take, which pumps host events and
 * requests from other instances, then tries the sources in that order; WaitForMessage sleeps in
 * short slices until one has something. A key-down gets a serial from QueueInput, AttachText files
 * text under it, and TranslateMessage turns that text into character messages. The mutex guards
 * the queue and the typed text, but not the quit flag and timers, which belong to the window's
 * thread.
 */
#include "platform/win/message.h"

#include "platform/win/clock.h"
#include "platform/win/errors.h"
#include "platform/win/host_clock.h"
#include "platform/win/host_events.h"
#include "platform/win/cursor.h"
#include "platform/win/host_instances.h"
#include "platform/win/keys.h"
#include "platform/win/window_table.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#define ERROR_INVALID_WINDOW_HANDLE 1400L

namespace {
struct Timer {
    HWND window;
    UINT_PTR id;
    int64_t interval;  // nanoseconds
    TIMERPROC procedure;
    int64_t deadline;
};

struct Queue {
    std::mutex mutex;  // guards messages: PostMessageA may come from other threads
    std::deque<MSG> messages;
    DWORD nextSerial = 1;
    // Ordered by serial, so the first entry is the oldest until the serial wraps.
    std::map<DWORD, std::string> typed;  // key-down serial -> its text
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimer = 0x7FFF0000;  // ids of timers without a window
};

Queue& TheQueue()
{
    static Queue queue;
    return queue;
}

constexpr int kMaxWaitSliceMs = 10;  // a blocked wait still polls the instance registry this often

bool IsLocalWindow(HWND window)
{
    tw::host::WindowEntry* entry = tw::host::FindWindowEntry(window);
    return entry && !entry->remote;
}

// Whether a message for target passes the window filter: the window itself or one of its descendants.
bool WindowPasses(HWND filter, HWND target)
{
    if (!filter)
        return true;
    // The walk goes from the target up through its parents. The limit of 64 steps keeps it finite
    // even if the parent links form a loop.
    for (int depth = 0; target && depth < 64; ++depth) {
        if (target == filter)
            return true;
        tw::host::WindowEntry* entry = tw::host::FindWindowEntry(target);
        // A window without WS_CHILD ends the walk, so a top-level window does not pass the filter
        // of the window stored as its parent.
        if (!entry || entry->remote || !(entry->style & WS_CHILD))
            return false;
        target = entry->parent;
    }
    return false;
}

bool NumberPasses(UINT first, UINT last, UINT message)
{
    if (first == 0 && last == 0)
        return true;
    return message >= first && message <= last;
}

MSG Make(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return tw::host::MakeMessage(window, message, wparam, lparam);
}

void Append(MSG message)
{
    Queue& queue = TheQueue();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.messages.push_back(message);
    }
    // The wake comes after the lock is released, so the woken thread does not have to wait for
    // this one to let go of the mutex.
    tw::host::WakeHostWait();
}

void Pump()
{
    tw::host::PumpHostEvents();
    tw::host::PollInstanceRequests();
}

// Finds the oldest message that passes both filters; those skipped keep their place and order.
std::optional<MSG> TakeQueued(HWND window, UINT first, UINT last, bool remove)
{
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
        if (!WindowPasses(window, it->hwnd) || !NumberPasses(first, last, it->message))
            continue;
        MSG found = *it;
        if (remove)
            queue.messages.erase(it);
        return found;
    }
    return std::nullopt;
}

std::optional<MSG> TakeTimer(HWND window, UINT first, UINT last, bool remove)
{
    if (!NumberPasses(first, last, WM_TIMER))
        return std::nullopt;
    Queue& queue = TheQueue();
    int64_t now = tw::host::CurrentClock().Now();
    Timer* due = nullptr;
    // The timer that has been due longest wins; with equal deadlines the one earlier in the list
    // does.
    for (Timer& timer : queue.timers)
        if (timer.deadline <= now && WindowPasses(window, timer.window) && (!due || timer.deadline < due->deadline))
            due = &timer;
    if (!due)
        return std::nullopt;
    MSG made = Make(due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->procedure));
    // Counting from now merges missed ticks. With a 10 ms interval and a deadline at 100 ms, a
    // take at 137 ms sets the next deadline to 147 ms, not 110 ms. A peek without removal leaves
    // the timer due.
    if (remove)
        due->deadline = now + due->interval;
    return made;
}

// The earliest timer deadline, in nanoseconds on the current clock.
std::optional<int64_t> NextDeadline()
{
    std::optional<int64_t> next;
    for (const Timer& timer : TheQueue().timers)
        if (!next || timer.deadline < *next)
            next = timer.deadline;
    return next;
}

bool Take(MSG* message, HWND window, UINT first, UINT last, bool remove)
{
    Pump();
    // TakeQueued hands back a copy and has released the mutex by now, so a window procedure run by
    // the SendMessageA below can post messages without deadlocking.
    if (std::optional<MSG> queued = TakeQueued(window, first, last, remove)) {
        // The cursor is set for the window before the move that it belongs to is handled.
        if (remove && queued->message == WM_MOUSEMOVE && IsLocalWindow(queued->hwnd))
            SendMessageA(queued->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(queued->hwnd),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        *message = *queued;
        return true;
    }
    Queue& queue = TheQueue();
    // WM_QUIT belongs to no window, so only the number range is checked here. It is delivered
    // once: removing it clears the flag.
    if (queue.quit && NumberPasses(first, last, WM_QUIT)) {
        *message = Make(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
        if (remove)
            queue.quit = false;
        return true;
    }
    if (std::optional<MSG> timer = TakeTimer(window, first, last, remove)) {
        *message = *timer;
        return true;
    }
    return false;
}

// Looks at the same three sources as Take but takes nothing from them.
bool Ready()
{
    Queue& queue = TheQueue();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        if (!queue.messages.empty())
            return true;
    }
    if (queue.quit)
        return true;
    std::optional<int64_t> next = NextDeadline();
    return next && *next <= tw::host::CurrentClock().Now();
}

// Blocks until a message can be taken.
void WaitForMessage()
{
    tw::host::Clock& clock = tw::host::CurrentClock();
    for (;;) {
        Pump();
        if (Ready())
            return;
        std::optional<int64_t> deadline = NextDeadline();
        int hostDeadline = tw::host::HostEventDeadline();
        // A negative value means that the host has no deadline. Otherwise it is in milliseconds
        // from now, so 5 becomes 5,000,000 ns added to the clock, and the earlier of this and the
        // timer deadline counts.
        if (hostDeadline >= 0) {
            int64_t host = clock.Now() + int64_t(hostDeadline) * 1000000;
            deadline = deadline ? std::min(*deadline, host) : host;
        }
        if (deadline && clock.IsManual()) {
            // Nothing arrives while a manual clock stands still: let the time until the deadline pass.
            clock.Pass(*deadline - clock.Now());
            continue;
        }
        int slice = kMaxWaitSliceMs;
        // Rounds up to whole milliseconds so that the wait does not end just short of the
        // deadline: 2.3 ms left gives 3. A deadline 40 ms away is cut to 10, and one already past
        // gives 0.
        if (deadline)
            slice = int(std::clamp<int64_t>((*deadline - clock.Now() + 999999) / 1000000, 0, kMaxWaitSliceMs));
        tw::host::WaitHostEvents(slice);
    }
}
}  // namespace

BOOL PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove)
{
    if (!message)
        return FALSE;
    return Take(message, window, first, last, remove & PM_REMOVE) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG message, HWND window, UINT first, UINT last)
{
    if (!message)
        return -1;
    while (!Take(message, window, first, last, true))
        WaitForMessage();
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage()
{
    WaitForMessage();
    return TRUE;
}

BOOL TranslateMessage(const MSG* message)
{
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return FALSE;
    Queue& queue = TheQueue();
    std::string text;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        // The text is removed as it is read, so one key-down cannot type it twice.
        auto found = queue.typed.find(message->lPrivate);
        if (found != queue.typed.end()) {
            text = found->second;
            queue.typed.erase(found);
        }
    }
    if (text.empty()) {
        // Keys that type a control code rather than text.
        switch (message->wParam) {
        case VK_RETURN: text = "\r"; break;
        case VK_BACK: text = "\b"; break;
        case VK_TAB: text = "\t"; break;
        case VK_ESCAPE: text = "\x1b"; break;
        default:
            // Ctrl+C, for example, gives 'C' - 'A' + 1 = 3. With Alt also down, no control code is
            // made.
            if (message->wParam >= 'A' && message->wParam <= 'Z' && (GetKeyState(VK_CONTROL) & 0x8000) &&
                !(GetKeyState(VK_MENU) & 0x8000))
                text = std::string(1, char(message->wParam - 'A' + 1));
            break;
        }
    }
    if (text.empty())
        return FALSE;
    UINT charMessage = message->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    std::lock_guard<std::mutex> lock(queue.mutex);
    // Inserting into a deque invalidates its iterators, so each round continues from the one that
    // insert returns. Stepping past it keeps the bytes in order: the two bytes C3 A9 of one
    // character go to positions 0 and 1, ahead of what was already queued.
    auto at = queue.messages.begin();
    for (char byte : text) {
        MSG made = *message;
        made.message = charMessage;
        // The cast keeps bytes above 0x7F positive: 0xC3 arrives as 195 rather than sign-extended.
        made.wParam = static_cast<unsigned char>(byte);
        made.lPrivate = 0;
        at = queue.messages.insert(at, made) + 1;
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    if (!message)
        return 0;
    if (message->message == WM_TIMER && message->lParam) {
        // Only a live timer's own procedure is called: a posted WM_TIMER cannot name code to run.
        for (const Timer& timer : TheQueue().timers)
            if (timer.window == message->hwnd && timer.id == message->wParam &&
                reinterpret_cast<LPARAM>(timer.procedure) == message->lParam) {
                // The procedure may set or kill timers and so change the list being walked. It is
                // therefore copied out first, and the function returns right after the call
                // without touching the list again.
                TIMERPROC procedure = timer.procedure;
                procedure(message->hwnd, WM_TIMER, message->wParam, timeGetTime());
                return 0;
            }
        return 0;
    }
    // Messages posted to the thread have no window procedure to go to, so they end here with
    // result 0.
    if (!message->hwnd || !IsLocalWindow(message->hwnd))
        return 0;
    return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (window && !tw::host::IsLocalWindowHandle(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Append(Make(window, message, wparam, lparam));
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    Queue& queue = TheQueue();
    // Quitting is a flag and not a queued message, which lets everything already queued come out
    // first. A second call before delivery replaces the exit code.
    queue.quit = true;
    queue.quitCode = exitCode;
    tw::host::WakeHostWait();
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure)
{
    if (window && !IsLocalWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Queue& queue = TheQueue();
    // Windows raises intervals below 10 ms to 10 ms.
    int64_t interval = int64_t(std::max<UINT>(milliseconds, 10)) * 1000000;
    int64_t deadline = tw::host::CurrentClock().Now() + interval;
    if (!window) {
        // An id of 0 never matches, so it always makes a new timer. A nonzero id that is not in
        // use is also replaced by a new one, the first being 0x7FFF0001.
        auto same = std::find_if(queue.timers.begin(), queue.timers.end(),
                                 [&](const Timer& t) { return !t.window && t.id == id && id; });
        if (same == queue.timers.end()) {
            id = ++queue.nextThreadTimer;
            queue.timers.push_back({nullptr, id, interval, procedure, deadline});
        } else {
            *same = {nullptr, id, interval, procedure, deadline};
        }
        return id;
    }
    // Setting a timer again overwrites its entry in place, which also restarts its interval from
    // now.
    auto same = std::find_if(queue.timers.begin(), queue.timers.end(),
                             [&](const Timer& t) { return t.window == window && t.id == id; });
    if (same == queue.timers.end())
        queue.timers.push_back({window, id, interval, procedure, deadline});
    else
        *same = {window, id, interval, procedure, deadline};
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    auto& timers = TheQueue().timers;
    // A null window matches the timers set without one. If a WM_TIMER with a procedure was taken
    // before the kill, DispatchMessageA no longer finds its timer and drops it.
    auto removed = std::erase_if(timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    return removed ? TRUE : FALSE;
}

namespace tw::host {
MSG MakeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The host's pointer is read on the window's thread only; a post from another thread carries the
    // position read last.
    static std::atomic<uint64_t> lastPointer{0};
    MSG made{};
    made.hwnd = window;
    made.message = message;
    made.wParam = wparam;
    made.lParam = lparam;
    made.time = timeGetTime();
    if (OnLoopThread()) {
        GetCursorPos(&made.pt);
        // Both coordinates share one atomic value, so another thread cannot see the x of one
        // reading with the y of another. The uint32_t casts stop a negative y from spilling into
        // the upper half: (-5, 7) is stored as 0xFFFFFFFB00000007.
        lastPointer = (uint64_t(uint32_t(made.pt.x)) << 32) | uint32_t(made.pt.y);
    } else {
        uint64_t last = lastPointer;
        made.pt = {LONG(int32_t(last >> 32)), LONG(int32_t(uint32_t(last)))};
    }
    return made;
}

// Gives the message a serial and returns it, so that the caller can attach the typed text with
// AttachText later.
DWORD QueueInput(const MSG& message)
{
    Queue& queue = TheQueue();
    MSG made = message;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        made.lPrivate = queue.nextSerial++;
        // Serial 0 is skipped on wrap-around because MakeMessage leaves it in messages that did
        // not come through here.
        if (!queue.nextSerial)
            queue.nextSerial = 1;
        queue.messages.push_back(made);
    }
    return made.lPrivate;
}

void AttachText(DWORD serial, const std::string& utf8)
{
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    // Text waits only for key-downs still queued or just taken; older text is dropped.
    if (queue.typed.size() > 64)
        queue.typed.erase(queue.typed.begin());
    // Appending joins the pieces when text for one key-down arrives in several parts.
    queue.typed[serial] += utf8;
}

void ForgetWindowMessages(HWND window)
{
    Queue& queue = TheQueue();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        std::erase_if(queue.messages, [&](const MSG& m) { return m.hwnd == window; });
    }
    // The window's timers must go too, or TakeTimer would keep making WM_TIMER messages for a
    // handle that is being forgotten.
    std::erase_if(queue.timers, [&](const Timer& t) { return t.window == window; });
}
}  // namespace tw::host
