/*
 * Exercises command lines, child processes, named semaphores and shell opening against the real
 * host. The test program serves as its own child: started with TW_SPAWN_PROBE set, the initializer
 * of g_probe writes a report and exits with 7 before any test, and the parent waits for that exit
 * before it reads the report. Recording a command line lasts for the process, so the check of the
 * host's own line must run before it.
 */
#include "platform/win/errors.h"
#include "platform/win/handles.h"
#include "platform/win/module.h"
#include "platform/win/process.h"
#include "platform/win/semaphore.h"
#include "platform/win/shell.h"

#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// When this test program is started by the CreateProcessA test with TW_SPAWN_PROBE set, it reports
// what it was given into that file and ends before any test runs.
const bool g_probe = [] {
    // Unset in an ordinary run, where the initializer returns at once and the tests go ahead.
    const char* report = std::getenv("TW_SPAWN_PROBE");
    if (!report)
        return false;
    std::string text;
    {
        // The kernel ends each argument with a NUL, shown as a bar. An empty first argument
        // therefore appears as a bar at the very start.
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        for (char c; in.get(c);)
            text += c ? c : '|';
    }
    char folder[PATH_MAX];
    text += "\ncwd=" + std::string(getcwd(folder, sizeof(folder)) ? folder : "?");
    // Gives 1 when the process leads its own group, the effect expected of
    // CREATE_NEW_PROCESS_GROUP.
    text += "\nownGroup=" + std::to_string(getpgid(0) == getpid());
    int extra = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        // Leaves out the standard streams 0 to 2 and the descriptor that reading this folder
        // opened itself; what remains was inherited.
        while (dirent* entry = readdir(fds))
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) > 2 && std::atoi(entry->d_name) != dirfd(fds))
                ++extra;
        closedir(fds);
    }
    text += "\ninherited=" + std::to_string(extra);
    text += "\nextra=" + std::string(std::getenv("TW_EXTRA") ? std::getenv("TW_EXTRA") : "");
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file. That has to happen before _exit, which flushes no streams.
    std::ofstream(report) << text << "\n";
    _exit(7);
}();

// Gives the exit code, or -1 when the wait fails or a signal ended the child. It works on the
// process id because that is the host's own, and it also reaps the child.
int WaitFor(DWORD pid)
{
    int status = 0;
    if (waitpid(pid_t(pid), &status, 0) != pid_t(pid))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(CommandLine, JoinsArgumentsWithWindowsQuoting)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"/opt/tidewren/Tidewren.scr", "/s"}, "/opt/tidewren/Tidewren.scr /s"},
        {{"/home/j smith/Tidewren.scr", "/p", "1234"}, "\"/home/j smith/Tidewren.scr\" /p 1234"},
        {{"", "-r", "Launch"}, " -r Launch"},
        {{"prog", ""}, "prog \"\""},
        {{"prog", "a b", "c\"d", "e\\f", "g\\\"h", "tail\\"}, "prog \"a b\" \"c\\\"d\" e\\f \"g\\\\\\\"h\" tail\\"},
        {{"prog", "x y\\"}, "prog \"x y\\\\\""},
        {{"pr\"og"}, "prog"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tw::host::JoinCommandLine(c.arguments), c.line);
}

TEST(CommandLine, SplitsLikeTheCRunTimeAndRoundTrips)
{
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    } cases[] = {
        {" -r Launch", {"", "-r", "Launch"}},
        {"\"C:\\Program Files\\Tidewren.scr\" /p 5", {"C:\\Program Files\\Tidewren.scr", "/p", "5"}},
        {"\"unclosed name /s", {"unclosed name /s"}},
        {"prog \"a b\" \"c\\\"d\" e\\f \"g\\\\\\\"h\" tail\\", {"prog", "a b", "c\"d", "e\\f", "g\\\"h", "tail\\"}},
        {"prog \"\" x", {"prog", "", "x"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
        {"prog\tx  \t y", {"prog", "x", "y"}},
    };
    // The first word ends at its closing quote and keeps backslashes as they are. In later words
    // quotes may open midway, so a"b c"d is ab cd, and a doubled quote inside quotes gives one. An
    // unclosed quote runs to the end of the line.
    for (const Case& c : cases)
        EXPECT_EQ(tw::host::SplitCommandLine(c.line), c.arguments) << c.line;

    // The program name has a space but no quote, as joining would drop a quote there and the round
    // trip could not hold.
    std::vector<std::string> awkward = {"/a b/prog", "", "x y", "q\"uote", "back\\\\", "end\\ \\"};
    EXPECT_EQ(tw::host::SplitCommandLine(tw::host::JoinCommandLine(awkward).c_str()), awkward);
}

TEST(CommandLine, GetCommandLineReflectsTheRecordedArguments)
{
    std::string before = GetCommandLineA();
    EXPECT_NE(before.find("test_platform_win"), std::string::npos);  // read from the host until recorded
    char program[] = "/opt/tide wren/Tidewren.scr";
    char mode[] = "/p";
    char window[] = "77";
    char* argv[] = {program, mode, window, nullptr};
    tw::host::SetCommandLine(3, argv);
    EXPECT_STREQ(GetCommandLineA(), "\"/opt/tide wren/Tidewren.scr\" /p 77");
}

TEST(CreateProcess, StartsTheProgramWithItsCommandLineAloneInItsGroup)
{
    TempFolder temp;
    std::string report = temp / "report.txt";
    // The file serves to create the folder Work, which becomes the child's working directory.
    temp.Write("Work/placeholder", "");
    // A descriptor that is not close-on-exec must still not reach the child.
    int leaked = open(tw::host::ProgramPath().c_str(), O_RDONLY);
    ASSERT_GE(leaked, 0);

    // The block is a run of NUL-terminated strings closed by one more NUL. The NULs are appended
    // as characters because a literal is appended only up to its first one.
    std::string environment = "TW_SPAWN_PROBE=" + report + '\0' + "TW_EXTRA=given" + '\0' + '\0';
    // The leading space makes the child's first argument empty; the program to run is named
    // separately in the call.
    std::string commandLine = " -r Launch \"two words\"";
    // Written in the wrong case and with a backslash. The report must name the folder as it is on
    // disk, Work.
    std::string folder = temp.Path() + "WORK\\";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(tw::host::ProgramPath().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                               CREATE_NEW_PROCESS_GROUP, environment.data(), folder.c_str(), &startup, &info));
    EXPECT_EQ(WaitFor(info.dwProcessId), 7);
    // The process and thread handles stay valid after the child has been reaped and are closed one
    // by one.
    EXPECT_TRUE(CloseHandle(info.hProcess));
    EXPECT_TRUE(CloseHandle(info.hThread));
    close(leaked);
    // The no inherited descriptors reported here include the one opened above, which was still
    // open in the parent when the child started.
    EXPECT_EQ(TempFolder::Read(report), "|-r|Launch|two words|\ncwd=" + temp.Path() + "Work\nownGroup=1\ninherited=0\nextra=given\n");
    EXPECT_EQ(tw::host::JoinCommandLine(tw::host::SplitCommandLine(commandLine.c_str())), commandLine);
}

TEST(CreateProcess, ReportsWhatCannotBeStarted)
{
    TempFolder temp;
    PROCESS_INFORMATION info{};
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    char line[] = "x";
    EXPECT_FALSE(CreateProcessA((temp / "none").c_str(), line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // Handle inheritance is refused as a parameter error even though the program exists.
    EXPECT_FALSE(CreateProcessA("/bin/true", line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(CreateProcessA("/bin/true", line, nullptr, nullptr, FALSE, 0x4 /* suspended */, nullptr, nullptr, &startup, &info));
    // The program exists here, so the error has to name the folder as the cause.
    EXPECT_FALSE(CreateProcessA("/bin/true", line, nullptr, nullptr, FALSE, 0, nullptr, (temp / "gone").c_str(), &startup, &info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));

    // Without an application the first word names the program, found on PATH when it has no folder.
    char trueLine[] = "true --ignored";
    ASSERT_TRUE(CreateProcessA(nullptr, trueLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(WaitFor(info.dwProcessId), 0);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    // The handle was closed on the line before, so closing it again fails.
    EXPECT_FALSE(CloseHandle(info.hThread));
}

TEST(Semaphore, OpensOnlyAnExistingOneAndReleasesIt)
{
    // The process id keeps test programs running side by side from sharing a semaphore.
    const std::string name = "Tidewren.scr.test-" + std::to_string(getpid());
    EXPECT_EQ(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    // One user's sessions (their runtime folders) keep their semaphores apart.
    TempFolder temp;
    std::string elsewhere;
    {
        // The other runtime folder is in force only inside this block, long enough to map the same
        // name under it.
        PrivateRuntimeFolder other(temp / "other");
        elsewhere = tw::host::SemaphoreHostName(name.c_str());
    }
    PrivateRuntimeFolder runtime(temp.Path());
    std::string host = tw::host::SemaphoreHostName(name.c_str());
    // The host name starts with the user's id and ends with the name asked for; what lies between
    // must differ from one runtime folder to another.
    std::string prefix = "/tidewren-" + std::to_string(getuid()) + "-";
    EXPECT_EQ(host.rfind(prefix, 0), 0u) << host;
    EXPECT_EQ(host.substr(host.size() - name.size() - 1), "-" + name);
    EXPECT_NE(host, elsewhere);
    std::string mapped = tw::host::SemaphoreHostName("Global\\a/b");
    // A POSIX semaphore name can't hold a slash after its first character, so slash and backslash
    // both become underscores. The tail compared is the 11 characters of -Global_a_b.
    EXPECT_EQ(mapped.substr(mapped.size() - 11), "-Global_a_b");
    // Created directly on the host with a count of 0, in the part of the waiting program. O_EXCL
    // makes a leftover of the same name an error.
    sem_t* waiter = sem_open(host.c_str(), O_CREAT | O_EXCL, 0600, 0);
    ASSERT_NE(waiter, SEM_FAILED);

    HANDLE semaphore = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name.c_str());
    ASSERT_NE(semaphore, nullptr);
    LONG previous = -1;
    // The previous count is the one before the release: 0, then 1 after one was added. Adding 2
    // more leaves the 3 read below.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 1);
    // A release of zero is refused and leaves the count alone.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
    int value = -1;
    sem_getvalue(waiter, &value);
    EXPECT_EQ(value, 3);
    // The host side can take one without blocking, so releases through the handle do reach a
    // waiter.
    EXPECT_EQ(sem_trywait(waiter), 0);
    EXPECT_TRUE(CloseHandle(semaphore));
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    sem_close(waiter);
    // A named semaphore outlives the process until it is unlinked; closing it isn't enough.
    sem_unlink(host.c_str());
}

TEST(ShellExecute, RefusesWhatItCannotOpen)
{
    TempFolder temp;
    // The call returns its error code dressed as an instance handle, so it is compared as a
    // number.
    auto code = [](HINSTANCE result) { return reinterpret_cast<intptr_t>(result); };
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", (temp / "missing.htm").c_str(), nullptr, nullptr, 1)), SE_ERR_FNF);
    // A name with a leading dash is looked up like a missing file and not handed on as an option.
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "-help", nullptr, temp.Path().c_str(), 1)), SE_ERR_FNF);
    // The file is missing here and in the next case too, yet the answer isn't SE_ERR_FNF: an
    // unsupported verb or parameters are turned down before the file is looked for.
    EXPECT_EQ(code(ShellExecuteA(nullptr, "print", (temp / "x").c_str(), nullptr, nullptr, 1)), SE_ERR_NOASSOC);
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", (temp / "x").c_str(), "--flag", nullptr, 1)), SE_ERR_NOASSOC);
    EXPECT_EQ(code(ShellExecuteA(nullptr, nullptr, "", nullptr, nullptr, 1)), SE_ERR_FNF);
}
