// Keyboard accelerators: tables of keys that stand for commands.
#pragma once

#include "platform/win/message.h"
#include "platform/win/resources.h"
#include "platform/win/types.h"

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

#define RT_ACCELERATOR MAKEINTRESOURCEA(9)

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
typedef ACCEL* LPACCEL;

// From an RT_ACCELERATOR resource of the program: 8-byte entries {WORD flags, WORD key, WORD command,
// WORD padding}, the last one with flag 0x80. Null when the resource is missing or malformed.
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
HACCEL CreateAcceleratorTableA(LPACCEL entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// A key-down (virtual-key entries) or a character (the others) that matches an entry, with exactly the
// entry's Shift, Ctrl and Alt, sends WM_COMMAND (MAKEWPARAM(command, 1), 0) to the window; returns
// whether it did. The first matching entry wins.
int TranslateAcceleratorA(HWND window, HACCEL table, LPMSG message);
