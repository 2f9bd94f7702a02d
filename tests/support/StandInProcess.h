// A process that tests start and stop: the instance stand-in or the program itself. The environment is
// the test's own at the time of Start (so a private XDG_RUNTIME_DIR set before reaches it).
#pragma once

#include "platform/win/types.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class StandInProcess {
public:
    StandInProcess() = default;
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    // Starts program with arguments in folder (empty: the current one), its output into outputFile
    // (empty: inherited).
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& folder = "", const std::string& outputFile = "");
    // Waits until the file holds the line, or the process (when one was started) ended; true when the
    // line is there.
    bool WaitForLine(const std::string& file, const std::string& line);
    // Waits for the end, at most that long: the exit status, or -1 when it did not exit normally or was
    // still running and had to be killed. Without a time, a minute.
    int Wait();
    int Wait(int timeoutMs);
    // The first line the process wrote into the file (without its newline), once it is there; empty when
    // the process ended or a minute passed without one.
    std::string FirstLine(const std::string& file);
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = 0;
    int m_exit = -1;  // once reaped
};

// Sets an environment variable for as long as it lives (a private XDG_RUNTIME_DIR, HOME, ...).
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_had = false;
    std::string m_previous;
};

// Points XDG_RUNTIME_DIR at a folder of its own for as long as it lives.
class PrivateRuntimeFolder : public ScopedVariable {
public:
    explicit PrivateRuntimeFolder(const std::string& folder) : ScopedVariable("XDG_RUNTIME_DIR", folder) {}
};

// The window that find answers, once another instance answers the window queries (its loop does, after its
// device and content are ready: a while, under the sanitizers); null after the time passed.
HWND WaitForWindow(const std::function<HWND()>& find, int timeoutMs);
// The same for a top-level window of that class and title.
HWND WaitForInstanceWindow(const char* className, const char* title, int timeoutMs);

// Starts program through start (true once the start-up line is in *line) while the test knows another
// instance runs. One too busy to answer within a start's short wait (a loaded machine under the sanitizers
// gets there) counts as absent; a start whose line says it found none is ended and made again, a few times.
bool StartWhileAnotherRuns(StandInProcess& program, const std::function<bool(std::string* line)>& start,
                           std::string* line);

// Whether text holds line as one whole line.
bool HasLine(const std::string& text, const std::string& line);
