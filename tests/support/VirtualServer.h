// A private X server (Xvfb) for tests that need a real display: windows, full screen, embedding, input.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>

// Xlib's names, declared here so that tests need not include Xlib (its macros clash with GoogleTest).
typedef struct _XDisplay Display;
typedef unsigned long KeySym;

class VirtualServer {
public:
    // Starts Xvfb on a display number nobody uses, with one screen of that size and depth.
    explicit VirtualServer(int width = 800, int height = 600, int depth = 24);
    ~VirtualServer();
    VirtualServer(const VirtualServer&) = delete;
    VirtualServer& operator=(const VirtualServer&) = delete;

    // The test's own connection; null when the server did not start.
    Display* display() const { return m_display; }
    // ":N".
    const std::string& name() const { return m_name; }

    // Points this process (and the processes it starts) at the server: DISPLAY and the x11 video
    // driver. False when the video already runs on another driver in this process.
    bool UseForThisProcess() const;

    // Real input through the XTEST extension, as a person's pointer and keyboard make it.
    void MovePointer(int x, int y) const;
    // Presses the keys in order and lets them go in reverse order.
    void PressKeys(std::initializer_list<KeySym> keys) const;
    // Sends the requests made so far and waits until the server has handled them.
    void Sync() const;
    // A mapped top-level window of another program (the test's own connection), at (0, 0).
    unsigned long CreateWindow(int width, int height) const;
    // Gives the window (an X11 window number; 0 = the root) the keyboard focus.
    void Focus(unsigned long window) const;
    // Changes the screen's size through RandR, as a display settings change does; false when it fails.
    bool SetScreenSize(int width, int height) const;
    // How many windows the window (an X11 window number) holds, and the size of the first; -1 when it does
    // not exist.
    int ChildCount(unsigned long window, int* firstWidth = nullptr, int* firstHeight = nullptr) const;

private:
    void Stop();
    pid_t m_pid = 0;
    Display* m_display = nullptr;
    std::string m_name;
};
