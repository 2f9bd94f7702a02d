// Registers a window class for a test, replacing any class of that name left by an earlier test.
#pragma once

#include "platform/win/windows.h"

bool RegisterTestClass(const char* name, WNDPROC procedure);
