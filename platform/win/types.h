// The Windows base types, handles, result codes and small macros that the system is written against.
// Sizes follow Windows, not LP64: LONG and DWORD are 32 bits, so records stored in files keep their layout.
#pragma once

#include <cstddef>
#include <cstdint>

// An int, so any nonzero value counts as true; test against FALSE or zero, not for equality with
// TRUE.
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef float FLOAT;
typedef double DOUBLE;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef int32_t HRESULT;
typedef char16_t WCHAR;  // UTF-16 code unit, as Windows' wide strings
typedef WORD ATOM;
typedef DWORD COLORREF;

// These follow the pointer width, unlike LONG and DWORD. Message parameters and results can
// therefore carry a pointer or handle, which a DWORD would cut on a 64-bit build.
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;

typedef void* HANDLE;
// Each name gets its own struct that is declared but not defined, so passing an HWND where an HDC
// is expected does not compile, and a handle cannot be dereferenced by mistake.
#define TW_DECLARE_HANDLE(name) \
    struct name##__;            \
    typedef name##__* name
TW_DECLARE_HANDLE(HWND);
TW_DECLARE_HANDLE(HINSTANCE);
TW_DECLARE_HANDLE(HDC);
TW_DECLARE_HANDLE(HBITMAP);
TW_DECLARE_HANDLE(HFONT);
TW_DECLARE_HANDLE(HBRUSH);
TW_DECLARE_HANDLE(HPEN);
TW_DECLARE_HANDLE(HRGN);
TW_DECLARE_HANDLE(HKEY);
TW_DECLARE_HANDLE(HICON);
TW_DECLARE_HANDLE(HMENU);
TW_DECLARE_HANDLE(HACCEL);
TW_DECLARE_HANDLE(HMONITOR);
TW_DECLARE_HANDLE(HRSRC);
TW_DECLARE_HANDLE(HGLOBAL);
// An alias, not a new type: module and instance handles mix without a cast.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
// Being void*, it accepts bitmaps, fonts, brushes and pens without a cast; turning it back into
// one of them needs a cast.
typedef void* HGDIOBJ;
#undef TW_DECLARE_HANDLE

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define MAX_PATH 260
// All bits set, so it is not null: a null test does not catch it, and a call that fails with null,
// such as OpenSemaphoreA, is not caught by comparing with it.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INFINITE 0xFFFFFFFFu

// By Windows convention right and bottom lie just outside the area, so the width is right - left
// with no 1 added.
struct RECT {
    LONG left, top, right, bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT {
    LONG x, y;
};
typedef POINT* LPPOINT;

struct SIZE {
    LONG cx, cy;
};
typedef SIZE* LPSIZE;

// 100-nanosecond intervals since 1601-01-01 (UTC).
struct FILETIME {
    // The time is (high << 32) | low. The struct is only aligned for 32-bit access, so combine the
    // halves rather than cast its address to a 64-bit pointer.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// The halves overlay QuadPart with the low one first, which fits a little-endian machine: LowPart
// 5 and HighPart 1 read as 0x100000005.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// Stops the build if a changed field type or padding would alter the layout of these records.
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8 && sizeof(FILETIME) == 8 && sizeof(GUID) == 16);

// Result codes.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
// The sign bit alone decides, so S_FALSE, which is 1, counts as success; comparing with S_OK would
// treat it as a failure.
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// Severity 1, facility 7 and code 5 give 0x80070005, the value of E_ACCESSDENIED.
#define MAKE_HRESULT(sev, fac, code) \
    ((HRESULT)(((uint32_t)(sev) << 31) | ((uint32_t)(fac) << 16) | ((uint32_t)(code))))
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001u)
#define E_NOINTERFACE ((HRESULT)0x80004002u)
#define E_POINTER ((HRESULT)0x80004003u)
#define E_ABORT ((HRESULT)0x80004004u)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFu)
#define E_ACCESSDENIED ((HRESULT)0x80070005u)
#define E_HANDLE ((HRESULT)0x80070006u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)

// Word and byte packing.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xFFFF))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xFF))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xFF))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))
// The DWORD cast prevents sign extension: with 0x8000 in the high half MAKELONG is negative, and
// widening it directly to 64 bits would fill the upper half with ones.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to short restores the sign, so 0xFFFB reads as -5; LOWORD alone would give 65531 for a
// point left of the origin.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// Red sits in the lowest byte: RGB(1, 2, 3) is 0x00030201.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) (LOBYTE(c))
#define GetGValue(c) (LOBYTE(((WORD)(c)) >> 8))
#define GetBValue(c) (LOBYTE((c) >> 16))

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

typedef size_t SIZE_T;
typedef GUID* LPGUID;

// A GDI palette entry. The image services take palettes only to keep their signatures; no format here
// is palettised.
struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};
