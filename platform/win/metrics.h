// System metrics: the screen, the displays and the window frame.
#pragma once

#include "platform/win/types.h"

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

// SM_CXSCREEN and SM_CYSCREEN: the primary display's desktop mode, in pixels. The video subsystem is
// started on first use; 0 when there is no display to ask. The frame metrics are the window services'
// own frame (window.h); the others describe every display together. Unknown metrics answer 0.
int GetSystemMetrics(int index);
