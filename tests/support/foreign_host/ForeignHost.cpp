// Stands in for another program that hosts a preview or desktop window: makes a top-level X11 window of
// the size given (default 320 x 240), writes its number as X11 tools print it ("0x..." and a newline) to
// standard output, and keeps the window until the process is killed.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    unsigned width = argc > 2 ? unsigned(std::atoi(argv[1])) : 320;
    unsigned height = argc > 2 ? unsigned(std::atoi(argv[2])) : 240;
    Display* display = XOpenDisplay(nullptr);
    if (!display || !width || !height)
        return 2;
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", static_cast<unsigned long>(window));
    std::fflush(stdout);
    XEvent event;
    for (;;)
        XNextEvent(display, &event);
}
