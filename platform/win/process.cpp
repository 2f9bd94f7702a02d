/*
 * Translates between Windows command lines and host argument lists, and starts programs with them.
 * CreateProcessA splits the command line, turns paths into host paths and hands everything to
 * Spawn, which records the new process id in g_children. ReapFinishedChildren empties that list as
 * programs end; it runs before each start and when a process handle's object is destroyed. The
 * command line text and the child list each have their own lock.
 */
#include "platform/win/process.h"

#include "platform/win/errors.h"
#include "platform/win/host_handles.h"
#include "platform/win/host_path.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

extern char** environ;

namespace {

// Guards the text and the flag together. The flag is separate because an empty command line is a
// valid recorded value.
std::mutex g_commandLineLock;
std::string g_commandLine;
bool g_commandLineSet = false;

std::mutex g_childrenLock;
std::vector<pid_t> g_children;  // started programs not yet reaped

// Closing a process handle collects the program's exit status once it has ended, so that no
// finished program lingers as a zombie.
class ProcessObject : public tw::host::KernelObject {
public:
    // The object holds no process id: destroying it sweeps the whole list, and a program still
    // running stays listed for a later sweep.
    ~ProcessObject() override { tw::host::ReapFinishedChildren(); }
};

// Carries no state; it gives hThread a handle of its own that the caller can close.
class ThreadObject : public tw::host::KernelObject {};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> HostArguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < all.size()) {
        // The host ends each argument with a NUL, so empty ones survive: "a", NUL, NUL, "b", NUL
        // gives "a", "" and "b".
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        arguments.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

}  // namespace

namespace tw::host {

std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (i > 0)
            line += ' ';
        if (i == 0) {
            // A program name cannot hold a quote on Windows, so quotes are dropped rather than escaped.
            std::string name;
            for (char c : argument)
                if (c != '"')
                    name += c;
            bool quote = name.find_first_of(" \t") != std::string::npos;
            line += quote ? "\"" + name + "\"" : name;
            continue;
        }
        // Backslashes alone need no quoting, since they are literal unless a quote follows.
        if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Before a quote, each backslash is doubled and one more escapes the quote: one
            // backslash and a quote become three backslashes and a quote. Before any other
            // character the backslashes go out as they came.
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

std::vector<std::string> SplitCommandLine(const char* commandLine)
{
    std::vector<std::string> arguments;
    if (!commandLine)
        return arguments;
    const char* p = commandLine;
    std::string name;
    // Backslashes have no special meaning in the program name, so a quoted folder path ending in
    // one still closes at its quote.
    if (*p == '"') {
        for (++p; *p && *p != '"'; ++p)
            name += *p;
        if (*p == '"')
            ++p;
    } else {
        for (; *p && !IsBlank(*p); ++p)
            name += *p;
    }
    // Added even when empty, so any non-null command line gives at least one element;
    // CreateProcessA relies on this when it reads arguments[0].
    arguments.push_back(name);
    for (;;) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            break;
        std::string argument;
        bool quoted = false;
        while (*p && (quoted || !IsBlank(*p))) {
            if (*p == '\\') {
                size_t backslashes = 0;
                while (*p == '\\') {
                    ++backslashes;
                    ++p;
                }
                if (*p == '"') {
                    // Each pair gives one backslash. Three before a quote give one backslash and a
                    // literal quote; two give one backslash and leave the quote for the next
                    // round, where it opens or closes quoting.
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2) {
                        argument += '"';
                        ++p;
                    }
                } else {
                    argument.append(backslashes, '\\');
                }
            } else if (*p == '"') {
                if (quoted && p[1] == '"') {  // "" inside quotes is a literal quote
                    argument += '"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                argument += *p++;
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

void SetCommandLine(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        arguments.emplace_back(argv[i]);
    std::lock_guard guard(g_commandLineLock);
    g_commandLine = JoinCommandLine(arguments);
    g_commandLineSet = true;
}

int Spawn(const std::string& program, const std::vector<std::string>& arguments,
          const std::vector<std::string>* environment, const std::string* currentDirectory)
{
    // Collects programs whose handles were never closed, so they do not pile up between starts.
    ReapFinishedChildren();
    std::vector<char*> argv;
    // The pointers borrow from the caller's strings, which must stay unchanged until the spawn
    // call returns. The cast only fits the C signature.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (environment) {
        for (const std::string& entry : *environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (currentDirectory)
        posix_spawn_file_actions_addchdir_np(&actions, currentDirectory->c_str());
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The dispositions of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set
    // to reset.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Group 0 means a new group numbered after the child's own process id. These attributes take
    // effect only through the flags set next.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    char** env = environment ? envp.data() : environ;
    int error = program.find('/') == std::string::npos
                    ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), env)
                    : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number instead of setting errno.
    if (error != 0) {
        SetLastError(ErrorFromErrno(error));
        return -1;
    }
    std::lock_guard guard(g_childrenLock);
    g_children.push_back(pid);
    return pid;
}

void ReapFinishedChildren()
{
    std::lock_guard guard(g_childrenLock);
    for (size_t i = 0; i < g_children.size();) {
        // Asks for each recorded id, not for any child, so programs started by other code keep
        // their exit status. WNOHANG keeps the lock from being held while a program runs.
        pid_t result = waitpid(g_children[i], nullptr, WNOHANG);
        if (result == 0) {
            ++i;
            continue;
        }
        // Finished and collected, or already collected by someone who waited for it.
        g_children.erase(g_children.begin() + long(i));
    }
}

}  // namespace tw::host

LPSTR GetCommandLineA()
{
    std::lock_guard guard(g_commandLineLock);
    if (!g_commandLineSet) {
        g_commandLine = tw::host::JoinCommandLine(HostArguments());
        g_commandLineSet = true;
    }
    // Points into the shared string, so the pointer is good only until SetCommandLine replaces the
    // text; record the arguments before anyone asks for them.
    return g_commandLine.data();
}

BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                    LPSTARTUPINFOA, LPPROCESS_INFORMATION processInformation)
{
    const DWORD supported = CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS | CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS;
    if (inheritHandles || (creationFlags & ~supported) || (!application && !commandLine) || !processInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> arguments = tw::host::SplitCommandLine(commandLine ? commandLine : application);
    // An application given alone is one path, not a command line: splitting "C:\My Game\a.exe" at
    // its space would give a wrong argv[0].
    if (!commandLine && application)
        arguments = {application};
    // Only the file to run is converted to a host path; argv[0] stays as written.
    std::string program = tw::host::HostPath(application ? application : arguments[0].c_str());
    if (program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }

    std::vector<std::string> environmentList;
    // Stops at the empty string that ends the block: "A=1", NUL, "B=2", NUL, NUL gives two
    // entries. A block that starts with a NUL gives the child an empty environment, not this
    // process's.
    if (environment)
        for (const char* entry = static_cast<const char*>(environment); *entry; entry += std::strlen(entry) + 1)
            environmentList.emplace_back(entry);
    std::string folder;
    if (currentDirectory) {
        folder = tw::host::HostPath(currentDirectory);
        // Execute permission on a folder is the right to enter it. Checking here gives a folder
        // error instead of a general spawn failure.
        if (folder.empty() || access(folder.c_str(), X_OK) != 0) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }

    int pid = tw::host::Spawn(program, arguments, environment ? &environmentList : nullptr,
                              currentDirectory ? &folder : nullptr);
    if (pid < 0)
        return FALSE;
    processInformation->hProcess = tw::host::AddHandle(std::make_unique<ProcessObject>());
    processInformation->hThread = tw::host::AddHandle(std::make_unique<ThreadObject>());
    processInformation->dwProcessId = DWORD(pid);
    // On Linux the first thread's id equals the process id.
    processInformation->dwThreadId = DWORD(pid);
    return TRUE;
}
