/*
 * Runs a child process for a test and watches it by polling its output file and its exit state.
 * Start spawns it, the waiting methods look every 10 ms, and whichever one sees the process end
 * reaps it and keeps the status in m_exit. A positive m_pid means a child not yet reaped, and zero
 * means there is none, so no signal goes to a process id that the system may have reused. The free
 * functions build on this to find lines in output, wait for windows and repeat a start.
 */
#include "tests/support/StandInProcess.h"

#include "platform/win/window.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

StandInProcess::~StandInProcess()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool StandInProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder, const std::string& outputFile)
{
    // The argv pointers lead into these strings, so words must not change between here and the
    // spawn.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so a relative outputFile is resolved inside
    // folder.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // Only standard output is redirected; standard error stays the test's own.
    if (!outputFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int failed = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // After a failed spawn the id is unspecified, and the destructor would signal whatever it
    // held.
    if (failed)
        m_pid = 0;
    return !failed;
}

bool StandInProcess::WaitForLine(const std::string& file, const std::string& line)
{
    // A generous bound: only a broken stand-in takes this long, and the test then fails.
    for (int round = 0; round < 3000; ++round) {
        if (HasLine(TempFolder::Read(file), line))
            return true;
        int status = 0;
        // With WNOHANG the call returns 0 while the child still runs.
        if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // The file is read again because the child may have written the line between the first
            // read and its end.
            return HasLine(TempFolder::Read(file), line);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int StandInProcess::Wait()
{
    // A process that should end but hangs fails its test instead of stalling the whole run.
    return Wait(60 * 1000);
}

int StandInProcess::Wait(int timeoutMs)
{
    // Skipped when the child was already reaped, perhaps by WaitForLine; the status kept then is
    // returned below, or -1 if nothing was ever started.
    for (int waited = 0; m_pid > 0 && waited < timeoutMs; waited += 10) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return m_exit;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (m_pid <= 0)
        return m_exit;
    // SIGKILL cannot be caught, so the blocking wait after it does not depend on the child's
    // cooperation.
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = 0;
    m_exit = -1;
    return -1;
}

std::string StandInProcess::FirstLine(const std::string& file)
{
    for (int round = 0; round < 6000; ++round) {
        std::string text = TempFolder::Read(file);
        size_t end = text.find('\n');
        // Text without a newline may be half written, so polling goes on until one appears.
        if (end != std::string::npos)
            return text.substr(0, end);
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// Only the name's pointer is kept, so the string must outlive the object; a literal does.
ScopedVariable::ScopedVariable(const char* name, const std::string& value) : m_name(name)
{
    if (const char* previous = std::getenv(name)) {
        m_had = true;
        m_previous = previous;
    }
    setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable()
{
    if (m_had)
        setenv(m_name, m_previous.c_str(), 1);
    else
        unsetenv(m_name);
}

// The program must be the object that start launches, since its process is the one ended between
// attempts. False comes only from start itself, so *line has to be read to learn what the last
// attempt found.
bool StartWhileAnotherRuns(StandInProcess& program, const std::function<bool(std::string* line)>& start,
                           std::string* line)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!start(line))
            return false;
        if (line->find("no other instance running") == std::string::npos)
            return true;
        kill(program.Pid(), SIGTERM);
        // Reaping the old process first leaves the object free for the next start.
        program.Wait();
    }
    return true;
}

bool HasLine(const std::string& text, const std::string& line)
{
    size_t start = 0;
    // After a final newline start equals the size, and the next search finds nothing and ends the
    // loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return false;  // an unfinished last line is still being written
        // Compares the whole stretch between newlines, so "ready" does not match a line "ready
        // now".
        if (text.compare(start, end - start, line) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The timeout counts only the sleeps, not the time spent in find; with zero or less, find is not
// called at all.
HWND WaitForWindow(const std::function<HWND()>& find, int timeoutMs)
{
    // A query the instance left unanswered holds it back for a while, so asking more often gains nothing.
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        if (HWND found = find())
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

HWND WaitForInstanceWindow(const char* className, const char* title, int timeoutMs)
{
    return WaitForWindow([&] { return FindWindowExA(nullptr, nullptr, className, title); }, timeoutMs);
}
