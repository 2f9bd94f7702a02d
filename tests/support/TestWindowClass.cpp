/*
 * Registers a class with just a name and a procedure, the other fields zero.
 */
#include "tests/support/TestWindowClass.h"

bool RegisterTestClass(const char* name, WNDPROC procedure)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = name;
    // Registering a name twice fails, so any old class goes first; there may be none, hence the
    // ignored result.
    UnregisterClassA(name, nullptr);
    return RegisterClassExA(&windowClass) != 0;
}
