// Stands in for another running instance in the tests: makes a window (and, when asked, an owned dialog),
// publishes it and answers requests until the window is destroyed. What happens is appended, one line at a
// time, to the report file named first on the command line:
//   ready                 the windows exist and the instance is published
//   close main|dialog     WM_APP + 5 reached that window
//   destroy main|dialog   WM_DESTROY reached it
//   forward               the main window (or its dialog) became the foreground window, not minimised
// Options: --class NAME, --title TEXT, --mode N (published run mode), --parent N (a child of another
// program's window N), --minimised, --dialog, --silent (never answers).
#include "platform/win/host_instances.h"
#include "platform/win/instances.h"
#include "platform/win/window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const char* g_report = nullptr;
HWND g_main = nullptr;
constexpr UINT kCloseRequest = WM_APP + 5;
constexpr UINT kEcho = WM_USER + 1;

void Report(const std::string& line)
{
    int fd = open(g_report, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return;
    std::string text = line + "\n";
    (void)!write(fd, text.data(), text.size());
    close(fd);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    const char* which = window == g_main ? "main" : "dialog";
    switch (message) {
    case kCloseRequest:
        // Slow on purpose: a sender that returned before the answer would see no report yet.
        usleep(100 * 1000);
        Report(std::string("close ") + which);
        SendMessageA(window, WM_CLOSE, 0, 0);
        return 0x5A;
    case kEcho:
        return static_cast<LRESULT>(wparam) * 1000 + lparam;
    case WM_DESTROY:
        Report(std::string("destroy ") + which);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    g_report = argv[1];
    std::string className = "Marelune Tidewren Class";
    std::string title = "Marelune Tidewren Demo";
    HWND parent = nullptr;
    bool minimised = false;
    bool dialog = false;
    bool silent = false;
    for (int i = 2; i < argc; ++i) {
        std::string option = argv[i];
        bool hasValue = i + 1 < argc;
        if (option == "--class" && hasValue)
            className = argv[++i];
        else if (option == "--title" && hasValue)
            title = argv[++i];
        else if (option == "--mode" && hasValue)
            tw::SetInstanceRunMode(std::atoi(argv[++i]));
        else if (option == "--parent" && hasValue)
            parent = reinterpret_cast<HWND>(std::strtoull(argv[++i], nullptr, 10));
        else if (option == "--minimised")
            minimised = true;
        else if (option == "--dialog")
            dialog = true;
        else if (option == "--silent")
            silent = true;
        else
            return 2;
    }

    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = className.c_str();
    if (!RegisterClassExA(&windowClass))
        return 3;
    DWORD style = WS_VISIBLE | (parent ? WS_CHILD : 0) | (minimised ? WS_MINIMIZE : 0);
    g_main = CreateWindowExA(0, className.c_str(), title.c_str(), style, 0, 0, 640, 360, parent, nullptr,
                             nullptr, nullptr);
    if (!g_main || !tw::host::InstancePublished())
        return 4;
    if (dialog && !CreateWindowExA(0, className.c_str(), "Settings", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, g_main,
                                   nullptr, nullptr, nullptr))
        return 5;
    Report("ready");

    bool forward = false;
    while (IsWindow(g_main)) {
        if (silent) {
            pause();
            continue;
        }
        tw::host::WaitInstanceRequests(1000);
        tw::host::PollInstanceRequests();
        if (!forward && IsWindow(g_main) && GetForegroundWindow() && !IsIconic(g_main)) {
            forward = true;
            Report("forward");
        }
    }
    return 0;
}
