/*
 * Turns a Windows message box request into an SDL one and maps the answer back to a Windows button
 * id. MessageBoxA first makes room on the screen, then asks the test hook if one is set, and
 * starts SDL video only when no hook answers. The type bits are split three ways: button set, icon
 * and default button.
 */
#include "platform/win/message_box.h"

#include "platform/win/host_sdl_window.h"
#include "platform/win/host_window.h"
#include "platform/win/test_hooks.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <vector>

namespace {
// The hook lives inside the function, so it is built on first use and can be set during static
// initialisation.
tw::test::MessageBoxHook& Hook()
{
    static tw::test::MessageBoxHook hook;
    return hook;
}

struct Button {
    int id;
    const char* label;
};

std::vector<Button> Buttons(UINT type)
{
    // The button set is a number in the low four bits, not separate flags: 0x103 & 0xF is 3,
    // Yes/No/Cancel.
    switch (type & 0xF) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
    }
}

Uint32 Icon(UINT type)
{
    // Question (0x20) and asterisk (0x40) both end up as information.
    switch (type & 0xF0) {
    case MB_ICONHAND: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
    }
}
}  // namespace

namespace tw::test {
void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }
}  // namespace tw::test

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const char* shownText = text ? text : "";
    const char* shownCaption = caption ? caption : "Error";
    // Even a box answered by a test is prepared as a real one.
    tw::host::LeaveFullScreenForBox();
    if (Hook())
        return Hook()({owner, shownText, shownCaption, type});
    if (!tw::host::EnsureVideo()) {
        std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
        return 0;
    }
    std::vector<Button> buttons = Buttons(type);
    int defaultIndex = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    // MB_YESNO with MB_DEFBUTTON3 gives index 2, past the two buttons, so the first one takes
    // Return.
    if (defaultIndex >= int(buttons.size()))
        defaultIndex = 0;
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        if (int(i) == defaultIndex)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // A lone OK also answers Escape.
        if (buttons[i].id == IDCANCEL || (buttons.size() == 1))
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, buttons[i].id, buttons[i].label});
    }
    SDL_MessageBoxData box{};
    box.flags = Icon(type);
    box.window = tw::host::SdlWindowOf(owner);
    box.title = shownCaption;
    box.message = shownText;
    box.numbuttons = int(data.size());
    // SDL gets a pointer into data, which must outlive the call below.
    box.buttons = data.data();
    int answer = 0;
    if (SDL_ShowMessageBox(&box, &answer) != 0) {
        std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
        return 0;
    }
    // Closing the box without a button answers as Escape would.
    return answer >= 0 ? answer : (buttons.size() == 1 ? IDOK : IDCANCEL);
}
