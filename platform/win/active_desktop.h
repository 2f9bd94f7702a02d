// The shell's Active Desktop interface and its item record, as the saver and the set-up program switch
// their desktop item off. Linux has no Active Desktop: CoCreateInstance answers REGDB_E_CLASSNOTREG.
#pragma once

#include "platform/win/com.h"

inline constexpr CLSID CLSID_ActiveDesktop = {0x75048700, 0xEF1F, 0x11D0, {0x98, 0x88, 0x00, 0x60, 0x97, 0xDE, 0xAC, 0xF9}};
inline constexpr IID IID_IActiveDesktop = {0xF490EB00, 0x1240, 0x11D1, {0x98, 0x88, 0x00, 0x60, 0x97, 0xDE, 0xAC, 0xF9}};

struct COMPPOS {
    DWORD dwSize;
    int iLeft;
    int iTop;
    DWORD dwWidth;
    DWORD dwHeight;
    int izIndex;
    BOOL fCanResize;
    BOOL fCanResizeX;
    BOOL fCanResizeY;
    int iPreferredLeftPercent;
    int iPreferredTopPercent;
};
static_assert(sizeof(COMPPOS) == 44);

// The wide-character item record in its first form.
struct COMPONENT {
    DWORD dwSize;
    DWORD dwID;
    int iComponentType;
    BOOL fChecked;
    BOOL fDirty;
    BOOL fNoScroll;
    COMPPOS cpPos;
    WCHAR wszFriendlyName[260];
    WCHAR wszSource[2084];
    WCHAR wszSubscribedURL[2084];
};
static_assert(sizeof(COMPONENT) == 8924);

#define COMP_ELEM_CHECKED 0x00000002u
#define AD_APPLY_SAVE 0x00000001u
#define AD_APPLY_HTMLGEN 0x00000002u
#define AD_APPLY_REFRESH 0x00000004u

struct IActiveDesktop : IUnknown {
    virtual HRESULT ApplyChanges(DWORD flags) = 0;
    virtual HRESULT ModifyDesktopItem(const COMPONENT* component, DWORD flags) = 0;
    virtual HRESULT GetDesktopItemCount(int* count, DWORD reserved) = 0;
    virtual HRESULT GetDesktopItem(int index, COMPONENT* component, DWORD reserved) = 0;
};
