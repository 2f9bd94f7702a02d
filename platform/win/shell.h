// The shell's known folders and document opening.
#pragma once

#include "platform/win/types.h"

#define CSIDL_PERSONAL 0x0005
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// CSIDL_PERSONAL, the documents folder: the XDG documents folder (XDG_DOCUMENTS_DIR of
// user-dirs.dirs in the user's config folder), else $HOME/Documents, else $HOME; the first of them that
// is an existing folder, so the answer always exists. The path has no trailing separator and fits
// MAX_PATH, or the call fails (E_FAIL). Every other folder: E_INVALIDARG.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
