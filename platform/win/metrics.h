// System metrics: the size of the primary screen.
#pragma once

#include "platform/win/types.h"

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

// The primary display's desktop mode, in pixels. The video subsystem is started on first use; 0 when
// there is no display to ask, and for metrics other than the two above.
int GetSystemMetrics(int index);
