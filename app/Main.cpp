// The program: records its command line and runs WinMain.
#include "app/AquariumApp.h"
#include "platform/win/windows.h"

#include <cstdio>

AquariumApp g_App;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    bool started = g_App.Start(instance);
    // Start-up says what it decided before the loop runs.
    std::printf("%s\n", g_App.DescribeStartup().c_str());
    std::fflush(stdout);
    if (started) {
        g_App.RunSaver();
        g_App.RelaunchOnExit();
    }
    g_App.ReleaseExitSemaphore(1);
    return 0;
}

int main(int argc, char** argv)
{
    tw::host::SetCommandLine(argc, argv);
    return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
}
