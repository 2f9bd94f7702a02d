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

#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

// The verb "open" (or none) hands a document or a URL ("scheme:...") to the desktop's opener,
// xdg-open, started without a shell with the document as its one argument; a relative path is made
// absolute first (against directory when given), so it never reads as an option. The result is above
// 32 on success; SE_ERR_FNF for a missing file; SE_ERR_NOASSOC for another verb, for parameters (a
// document takes none) and when no opener can be started. show is not used: the opener decides.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);
