// The command line and starting programs. Programs are started with posix_spawn, never through a
// shell: each in a process group of its own, with no descriptor of this process but the standard
// input, output and error, and the signal mask and dispositions reset.
#pragma once

#include "platform/win/types.h"

#include <string>
#include <vector>

#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NO_WINDOW 0x08000000u
#define NORMAL_PRIORITY_CLASS 0x00000020u

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
typedef STARTUPINFOA* LPSTARTUPINFOA;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

// The command line this program was started with, rebuilt from its arguments the way Windows would
// quote them (see tw::host::JoinCommandLine); main records them with tw::host::SetCommandLine.
LPSTR GetCommandLineA();

// Starts application (or, when it is null, the first word of commandLine) with the arguments that
// commandLine splits into by the Windows rules; argv[0] is the first word of the command line as
// written, so the new process sees the same command line. The environment block (NUL-separated
// "NAME=value" strings ending in an empty one) and the current folder default to this process's.
// Inherited handles are refused (ERROR_INVALID_PARAMETER): nothing is passed on. Creation flags other
// than the four above are refused likewise. The caller closes both returned handles.
BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);

namespace tw::host {
// Records main's arguments for GetCommandLineA. Without it GetCommandLineA reads the arguments the
// process was started with from the host.
void SetCommandLine(int argc, char** argv);
// Windows quoting: the program name is quoted when it holds a space or tab (an empty name stays
// empty); other arguments are quoted when empty or holding a space, tab or quote, with backslashes
// doubled before a quote.
std::string JoinCommandLine(const std::vector<std::string>& arguments);
// The reverse: the program name runs to the closing quote (or to the end without one) or to the first
// space or tab; then the C run-time rules for the arguments.
std::vector<std::string> SplitCommandLine(const char* commandLine);
// posix_spawn as described above; searches PATH when the program has no "/". The process id, or -1
// with the last error set.
int Spawn(const std::string& program, const std::vector<std::string>& arguments,
          const std::vector<std::string>* environment, const std::string* currentDirectory);
// Collects the exit status of every finished program this process started and no one waits for.
void ReapFinishedChildren();
}  // namespace tw::host
