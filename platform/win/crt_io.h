// The C run-time's file calls, with the layer's path rules ("\" and "/" both separate, missing names
// found ignoring letter case). The glibc calls of the same purpose (open, fopen, ...) are left alone:
// system code calls these names instead.
//
//   _open/_read/_write/_close/_lseek/_tell/_filelength: descriptors of the C run-time, always binary
//     (byte-exact); _O_TEXT is refused. Files made with _S_IWRITE get mode 0666 less the umask,
//     without it 0444 less the umask (read-only, as on Windows).
//   tw_fopen: fopen with Windows modes: "b" binary, otherwise text, where "\n" is written as CR LF and
//     CR LF reads as "\n"; ftell and fseek positions are the file's byte offsets. New files get mode
//     0666 less the umask.
//   _access: 0 exists, 2 writable, 4 readable, 6 both.
// Opening a folder as a file fails with EACCES. Descriptors are never inherited by started programs.
// Failures return -1 (or null) and set errno, as the C run-time does.
#pragma once

#include <cstdio>

#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000
#define _O_NOINHERIT 0x0080

#define _S_IWRITE 0x0080
#define _S_IREAD 0x0100

int _open(const char* path, int flags, int permission = _S_IREAD | _S_IWRITE);
int _read(int fd, void* buffer, unsigned int count);
int _write(int fd, const void* buffer, unsigned int count);
int _close(int fd);
long _lseek(int fd, long offset, int origin);
long _tell(int fd);
long _filelength(int fd);
int _access(const char* path, int mode);

FILE* tw_fopen(const char* path, const char* mode);
