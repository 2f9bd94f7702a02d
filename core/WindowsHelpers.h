// Small helpers over the Windows services: the version class, finding and bringing forward another
// program's window, starting a program, opening a document, and bounded text copies.
#pragma once

#include "platform/win/types.h"

#include <cstddef>

// The class of the running Windows version: 1 Win32s; 2, 3, 4, 6 the 9x family by minor version and
// build; 7 to 10 the NT family by major version (below 4, 4, 5, above 5); 0 otherwise.
int GetOSVersionClass();

// Finds a top-level window by class and title (FindWindowExA), else the first window or child window,
// depth first, whose class and title (each read up to 64 characters) equal the patterns ignoring
// case; a null pattern matches anything. Null when none is found. A window of the foreground window's
// thread that is not minimised is returned untouched; otherwise its last active popup is returned and,
// with activate, restored when minimised, brought to the top and made the foreground window.
HWND FindAndActivateWindow(const char* className, const char* title, bool activate);
// The window the last search found (never its popup); null when it found none.
HWND GetFoundWindow();
void RestoreAndActivateWindow(HWND window);

// CreateProcessA with an empty start-up record, nothing inherited, the caller's environment and folder.
BOOL RunProgram(const char* application, const char* commandLine, DWORD creationFlags);
// ShellExecuteA with the verb "open"; above 32 means success.
INT_PTR OpenDocument(const char* path, int showCommand);

// Converts ANSI text to UTF-16 into at most length - 1 characters and always stores a zero at
// length - 1; length -1 means the text's length + 1. Nothing for a null pointer or a length below 1.
void ToWide(WCHAR* wide, const char* text, int length);
// n = -1 copies the whole text with its NUL; otherwise at most n - 1 bytes and a NUL, a longer text cut
// at a character boundary (a UTF-8 sequence is never split). Nothing for a null dst or src or n = 0.
void CopyBounded(char* dst, const char* src, int n);
// Where a cut at length or before it leaves whole characters: length, moved back over the bytes that
// continue a UTF-8 sequence. text holds at least length + 1 bytes.
size_t CharacterBoundary(const char* text, size_t length);
// A text that fills its field of size bytes without a NUL is cut at a character boundary within it.
void TerminateWithin(char* text, size_t size);
