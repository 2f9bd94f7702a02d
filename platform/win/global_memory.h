// Global memory blocks: fixed blocks whose handle is their address, and movable blocks reached through
// GlobalLock. Blocks never move here; a movable handle is a number of its own, never reused.
#pragma once

#include "platform/win/types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// Null (ERROR_NOT_ENOUGH_MEMORY) when the memory cannot be had; sizes above 1 GiB are refused.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Null for an unknown handle or a block of 0 bytes. Each lock counts.
LPVOID GlobalLock(HGLOBAL memory);
// TRUE while locks remain; FALSE once the block is unlocked (error NO_ERROR) or was not locked.
BOOL GlobalUnlock(HGLOBAL memory);
// Null on success; the handle itself (ERROR_INVALID_HANDLE) when it names no block.
HGLOBAL GlobalFree(HGLOBAL memory);
// The size asked for; 0 for an unknown handle.
SIZE_T GlobalSize(HGLOBAL memory);
