// The message queue, the loop and timers, with SDL events standing in for the user.
#include "platform/win/clock.h"
#include "platform/win/cursor.h"
#include "platform/win/host_window.h"
#include "platform/win/keys.h"
#include "platform/win/message.h"
#include "platform/win/test_hooks.h"
#include "platform/win/window.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {
// One call of the window procedure. The window is left out, so a test that creates further windows
// can't tell from a record which one it was for.
struct Seen {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};
// Holds sent as well as dispatched messages, in the order the procedure was entered. SetUp empties
// it after the creation messages, which is why tests can index it from 0.
std::vector<Seen> g_seen;
int g_depth = 0;

// Records before it acts, so the outer call of a nested send stands ahead of the inner ones.
// Everything but the self-sending message goes on to DefWindowProcA, whose effects the cursor test
// relies on.
LRESULT CALLBACK Recording(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    g_seen.push_back({message, wparam, lparam});
    // Each level sends itself wparam - 1 and adds one to the answer. Starting at 4, the calls
    // carry 4, 3, 2, 1 and 0; the last falls through to DefWindowProcA, which returns 0, so the
    // outermost result is 4 after five records.
    if (message == WM_USER + 7 && wparam > 0) {
        // Sent messages are direct calls: a procedure may send to itself again.
        ++g_depth;
        LRESULT inner = SendMessageA(window, WM_USER + 7, wparam - 1, lparam);
        --g_depth;
        return inner + 1;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

class MessageLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        // A window receives WM_LBUTTONDBLCLK only when its class has this style; without it a
        // second quick press is another WM_LBUTTONDOWN and the mouse test fails.
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = Recording;
        // The class cursor is what the mouse test expects to find set once the pointer is over the
        // client area.
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.lpszClassName = "Loop Class";
        // Classes last as long as the process, and each test registers this name again. The result
        // is ignored because before the first test there is nothing to unregister.
        UnregisterClassA("Loop Class", nullptr);
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
        m_window = CreateWindowExA(0, "Loop Class", "Loop", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 10, 10, 320, 240,
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        // Creating a visible window can leave messages waiting. They are drained first and the
        // records cleared second, as draining itself adds records.
        Drain();
        g_seen.clear();
    }
    // The queue belongs to the thread and not to the window, so what destruction leaves in it is
    // taken out here, before the next test looks.
    void TearDown() override
    {
        DestroyWindow(m_window);
        Drain();
    }

    // Takes and dispatches everything waiting, WM_QUIT included.
    void Drain()
    {
        MSG message;
        // Timer messages are removed but not dispatched, so clearing the queue runs no timer
        // procedure and changes no tick count.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            if (message.message != WM_TIMER)
                DispatchMessageA(&message);
    }

    // Returns the message numbers in the order they leave the queue. Translating before
    // dispatching lets the characters made from a key be taken by a later turn of the same loop.
    // Messages sent directly to the procedure don't pass through here and show up in g_seen alone.
    std::vector<UINT> Taken()
    {
        std::vector<UINT> taken;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(message.message);
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        return taken;
    }

    // Made-up SDL events carry this id so that they are delivered to the test's window.
    Uint32 FirstSdlId() const { return SDL_GetWindowID(tw::host::SdlWindowOf(m_window)); }

    // Text travels in an event of its own behind the key press, as SDL reports typing. With a null
    // text the key comes alone, and a character expected from it has to be derived from the key
    // itself.
    void PushKey(SDL_Keycode key, bool down, const char* text = nullptr)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = FirstSdlId();
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&event);
        if (text) {
            SDL_Event typed{};
            typed.type = SDL_TEXTINPUT;
            typed.text.windowID = FirstSdlId();
            // Copies at most the size of the event's fixed array and terminates it, cutting longer
            // text short.
            SDL_strlcpy(typed.text.text, text, sizeof(typed.text.text));
            SDL_PushEvent(&typed);
        }
    }

    HWND m_window = nullptr;
    // Must stay declared ahead of m_runtime, whose initializer uses its path: members are built in
    // declaration order and destroyed in reverse.
    TempFolder m_temp;
    PrivateRuntimeFolder m_runtime{m_temp.Path()};
};

TEST_F(MessageLoop, PostedMessagesComeBackInOrderAndQuitComesLast)
{
    // Asked for before anything is posted, yet expected last: quitting is held back until the
    // posted messages have been taken.
    PostQuitMessage(3);
    // Message i carries i and -i, so the loop below can check that both parameters stayed with
    // their message: number 4 has to arrive with 4 and -4.
    for (UINT i = 1; i <= 5; ++i)
        ASSERT_TRUE(PostMessageA(m_window, WM_USER + i, i, -LPARAM(i)));
    MSG message;
    // A look without removing leaves the message first.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, UINT(WM_USER + 1));
    // A range takes the first message inside it and leaves the others in order.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_USER + 3, WM_USER + 4, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_USER + 3));
    const UINT expected[] = {WM_USER + 1, WM_USER + 2, WM_USER + 4, WM_USER + 5};
    for (UINT number : expected) {
        ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
        EXPECT_EQ(message.message, number);
        EXPECT_EQ(message.hwnd, m_window);
        EXPECT_EQ(message.lParam, -LPARAM(message.wParam));
    }
    // GetMessageA returns FALSE for WM_QUIT, with the exit code given to PostQuitMessage in
    // wParam.
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), FALSE);
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(message.wParam, 3u);
    // The quit request is used up by being taken once.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    // The handle belongs to no window, so the post is refused at once and not queued.
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(uintptr_t(0x1234)), WM_USER, 0, 0));
}

TEST_F(MessageLoop, APostFromAnotherThreadWakesABlockedLoop)
{
    std::thread poster([this] {
        // Long enough that the loop is blocked before the message comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessageA(m_window, WM_USER + 9, 99, 0);
    });
    MSG message;
    // Nothing is queued and no timer runs, so this returns only if the post from the other thread
    // wakes the wait.
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
    poster.join();
    EXPECT_EQ(message.message, UINT(WM_USER + 9));
    EXPECT_EQ(message.wParam, 99u);
}

TEST_F(MessageLoop, PostsFromOtherThreadsAllArriveWhileWindowsComeAndGo)
{
    // Media and audio callbacks post from threads of their own while the window's thread makes and
    // destroys windows.
    constexpr int kThreads = 4, kPosts = 2000;
    // Holds the threads back until all four exist, so that their posts overlap each other and the
    // window changes below.
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kPosts; ++i)
                PostMessageA(m_window, WM_USER + 20, WPARAM(t), LPARAM(i));
        });
    go = true;
    size_t arrived = 0;
    // Counts by number and window, because creating and destroying the passing windows may queue
    // messages of their own.
    auto take = [&] {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            arrived += message.message == WM_USER + 20 && message.hwnd == m_window;
    };
    // Taking after each window keeps removals, posts and changes to the set of windows interleaved
    // for as long as the posters run.
    for (int i = 0; i < 200; ++i) {
        HWND window = CreateWindowExA(0, "Loop Class", "Passing", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr,
                                      nullptr);
        ASSERT_NE(window, nullptr);
        DestroyWindow(window);
        take();
    }
    for (std::thread& poster : posters)
        poster.join();
    // After the joins nothing more can be posted, so this last take must bring the count to 4 *
    // 2000 = 8000.
    take();
    EXPECT_EQ(arrived, size_t(kThreads) * kPosts);
}

TEST_F(MessageLoop, SentMessagesAreDirectAndReentrant)
{
    EXPECT_EQ(SendMessageA(m_window, WM_USER + 7, 4, 0), 4);
    EXPECT_EQ(g_seen.size(), 5u);
    MSG message;
    // Sent messages went straight to the procedure, so the queue holds none in this range.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_USER, WM_USER + 100, PM_REMOVE));
}

// Survives from one test to the next, as does g_handlerMs, so each test that counts ticks sets
// both first.
int g_ticks = 0;
int g_handlerMs = 0;
// Counts first and then spends g_handlerMs in Sleep. Under the manual clock that sleep moves the
// test's time, which is how a handler can outlast its interval.
void CALLBACK Tick(HWND, UINT message, UINT_PTR, DWORD)
{
    if (message == WM_TIMER)
        ++g_ticks;
    if (g_handlerMs)
        Sleep(DWORD(g_handlerMs));
}

TEST_F(MessageLoop, ASlowTimerHandlerLeavesOnePendingTickNeverABacklog)
{
    // Timers follow this clock while it exists, so due times are exact and don't depend on how
    // fast the machine runs.
    tw::test::ManualClock clock;
    g_ticks = 0;
    g_handlerMs = 40;
    ASSERT_EQ(SetTimer(m_window, 1, 15, Tick), 1u);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    clock.AdvanceMs(15);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(message.message, UINT(WM_TIMER));
    DispatchMessageA(&message);  // the handler takes 40 ms: more than two intervals
    EXPECT_EQ(g_ticks, 1);
    // The first tick ran from 15 to 55 ms, past the due times 30 and 45. Both merge into the
    // single tick found here.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_TIMER));
    g_handlerMs = 0;
    DispatchMessageA(&message);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "missed ticks piled up";
    // The merged tick was taken at 55 ms and the next is due a full interval later, at 70: nothing
    // at 69, a tick at 70. Keeping to multiples of 15 would have made one due at 60.
    clock.AdvanceMs(14);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    clock.AdvanceMs(1);
    EXPECT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(KillTimer(m_window, 1));
    // The timer is already gone, so a second kill reports failure.
    EXPECT_FALSE(KillTimer(m_window, 1));
}

TEST_F(MessageLoop, TimersWaitUntilNothingElseIsQueued)
{
    tw::test::ManualClock clock;
    SetTimer(m_window, 2, 30, nullptr);
    // Three 30 ms intervals have passed before anything is posted, yet both posts come out first
    // and a single WM_TIMER follows.
    clock.AdvanceMs(100);
    PostMessageA(m_window, WM_USER + 1, 0, 0);
    PostMessageA(m_window, WM_USER + 2, 0, 0);
    std::vector<UINT> taken = Taken();
    const std::vector<UINT> expected = {WM_USER + 1, WM_USER + 2, WM_TIMER};
    EXPECT_EQ(taken, expected);
    // A timer without a procedure reaches the window procedure with its id.
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().message, UINT(WM_TIMER));
    EXPECT_EQ(g_seen.back().wparam, 2u);
    // Killing the timer takes its due tick with it.
    clock.AdvanceMs(100);
    KillTimer(m_window, 2);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoop, ABlockedLoopCountsTimerTicksOverAFixedTime)
{
    struct Case {
        UINT interval;
        int expectedTicks;
    };
    // The ticks that fit into 1000 ms: 66 * 15 = 990 and 33 * 30 = 990, with the next ones at 1005
    // and 1020 too late. The 1000 ms timer fires exactly at the end and still counts.
    const Case cases[] = {{15, 66}, {30, 33}, {1000, 1}};
    for (const Case& c : cases) {
        tw::test::ManualClock clock;
        g_ticks = 0;
        g_handlerMs = 0;
        SetTimer(m_window, 5, c.interval, Tick);
        // The clock counts nanoseconds, so this is one second from now.
        int64_t end = clock.Now() + 1000 * 1000000LL;
        MSG message;
        // Nothing in this loop advances the clock. It ends because a blocked GetMessageA moves the
        // manual time on to the next tick.
        while (GetMessageA(&message, nullptr, 0, 0)) {
            // Tested before dispatching, so the tick that shows the time is over isn't counted,
            // while one exactly at the end is.
            if (clock.Now() > end)
                break;
            DispatchMessageA(&message);
        }
        KillTimer(m_window, 5);
        EXPECT_EQ(g_ticks, c.expectedTicks) << c.interval << " ms";
    }
}

TEST_F(MessageLoop, KeysBecomeKeyMessagesAndTranslateMakesCharacters)
{
    PushKey(SDLK_a, true, "a");
    PushKey(SDLK_a, false);
    PushKey(SDLK_e, true, "\xc3\xa9");  // é: two bytes, two WM_CHAR
    PushKey(SDLK_RETURN, true);
    std::vector<UINT> taken = Taken();
    // All events are pushed before the first message is taken, so the characters made by
    // TranslateMessage have to come ahead of keys already waiting: WM_CHAR for "a" stands before
    // the key-up. Return has no text event and still yields a character.
    const std::vector<UINT> expected = {WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_CHAR, WM_KEYDOWN, WM_CHAR};
    EXPECT_EQ(taken, expected);
    std::vector<WPARAM> characters;
    for (const Seen& seen : g_seen)
        if (seen.message == WM_CHAR)
            characters.push_back(seen.wparam);
    const std::vector<WPARAM> typed = {'a', 0xC3, 0xA9, '\r'};
    EXPECT_EQ(characters, typed);
    // A key message names the key by its capital letter, whatever character it types; the "a"
    // comes with WM_CHAR.
    EXPECT_EQ(g_seen[0].wparam, WPARAM('A'));
    EXPECT_EQ(g_seen[0].lparam & 0xFFFF, 1);  // repeat count
    // Bit 30 says the key was down before and bit 31 that it is being released; a key-up has both.
    EXPECT_EQ(g_seen[2].lparam & 0xC0000000, 0xC0000000) << "key-up transition bits";
    PushKey(SDLK_LCTRL, true);
    PushKey(SDLK_s, true);
    g_seen.clear();
    Taken();
    // Ctrl down, S down and one character: Ctrl makes no character by itself.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].wparam, WPARAM(VK_CONTROL));
    EXPECT_EQ(g_seen[2].message, UINT(WM_CHAR));
    // Ctrl keeps the low five bits of the letter: 'S' is 0x53, and 0x53 & 0x1F is 0x13, or 19.
    EXPECT_EQ(g_seen[2].wparam, 19u) << "Ctrl+S types its control code";
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
    PushKey(SDLK_s, false);
    PushKey(SDLK_LCTRL, false);
    // The key state follows the messages taken, not the events pushed, so the releases must be
    // taken before the state is read again.
    Taken();
    EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000);
}

TEST_F(MessageLoop, MouseInputSetsTheCursorFirstAndMakesDoubleClicks)
{
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = FirstSdlId();
    move.motion.x = 12;
    move.motion.y = 34;
    SDL_PushEvent(&move);
    // SDL's click count tells a double click from two single ones. The press with count 2 is
    // expected as WM_LBUTTONDBLCLK in place of a button-down, and its release stays an ordinary
    // WM_LBUTTONUP.
    for (int clicks = 1; clicks <= 2; ++clicks) {
        SDL_Event button{};
        button.type = SDL_MOUSEBUTTONDOWN;
        button.button.windowID = FirstSdlId();
        button.button.button = SDL_BUTTON_LEFT;
        button.button.clicks = Uint8(clicks);
        button.button.x = 12;
        button.button.y = 34;
        SDL_PushEvent(&button);
        button.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&button);
    }
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = FirstSdlId();
    wheel.wheel.y = 1;
    wheel.wheel.preciseY = 1.0f;
    wheel.wheel.mouseX = 12;
    wheel.wheel.mouseY = 34;
    SDL_PushEvent(&wheel);
    // Starting from no cursor makes sure that the arrow found later was set by the pointer's move.
    SetCursor(nullptr);
    Taken();
    std::vector<UINT> messages;
    for (const Seen& seen : g_seen)
        messages.push_back(seen.message);
    // The cursor question comes once, ahead of the move; the clicks and the wheel at the same spot
    // don't repeat it.
    const std::vector<UINT> expected = {WM_SETCURSOR,   WM_MOUSEMOVE,     WM_LBUTTONDOWN, WM_LBUTTONUP,
                                        WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_MOUSEWHEEL};
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(LOWORD(g_seen[0].lparam), HTCLIENT);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW)) << "the class cursor over the client area";
    EXPECT_EQ(g_seen[1].lparam, MAKELPARAM(12, 34));
    // The wheel event was given the client point 12,34, so the expected value is converted by the
    // window's own position.
    POINT screen{12, 34};
    ClientToScreen(m_window, &screen);
    EXPECT_EQ(g_seen[6].lparam, MAKELPARAM(screen.x, screen.y)) << "the wheel is in screen coordinates";
    // One notch upwards is one positive WHEEL_DELTA.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(g_seen[6].wparam), WHEEL_DELTA);
}

TEST_F(MessageLoop, CloseRequestsAndInterruptsBecomeWmClose)
{
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = FirstSdlId();
    SDL_PushEvent(&close);
    EXPECT_EQ(Taken(), std::vector<UINT>{WM_CLOSE});
}

// Uses a class of its own in place of the fixture, so that WM_CLOSE can end the loop with a
// recognizable exit code.
TEST(MessageLoopSignals, SigtermAsksTheMainWindowToClose)
{
    std::vector<UINT> seen;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
        if (message == WM_CLOSE) {
            // Code 7 shows that the loop ended by way of this procedure. Returning without
            // DefWindowProcA keeps the window alive until the test destroys it.
            PostQuitMessage(7);
            return 0;
        }
        return DefWindowProcA(window, message, wparam, lparam);
    };
    windowClass.lpszClassName = "Signal Class";
    UnregisterClassA("Signal Class", nullptr);
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "Signal Class", "Signal", WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // the loop is running: the handlers are in place
    // Without a handler in place, the default action of SIGTERM would end the whole test program
    // here.
    raise(SIGTERM);
    // Leaves when WM_QUIT is taken, and message then still holds it with the exit code.
    while (GetMessageA(&message, nullptr, 0, 0))
        DispatchMessageA(&message);
    EXPECT_EQ(message.wParam, 7u);
    DestroyWindow(window);
}
}  // namespace
