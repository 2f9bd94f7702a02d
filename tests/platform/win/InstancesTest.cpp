/*
 * Runs the window functions against a second process and checks that its windows can be found,
 * described, messaged and activated from here. The processes meet in a registry folder under
 * XDG_RUNTIME_DIR, where an instance listens on a Unix socket named after its process id. A
 * fixture points that variable at a temporary folder, StartOther launches the process and waits
 * until it is ready, and the process writes what happens to it into a report file that the tests
 * read. Further tests cover the upkeep of the folder, malformed requests and the refusal of other
 * users.
 */
#include "platform/win/host_instances.h"
#include "platform/win/window.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr const char* kClass = "Marelune Tidewren Class";
constexpr const char* kTitle = "Marelune Tidewren Demo";

BOOL CALLBACK Collect(HWND window, LPARAM lparam)
{
    // lparam carries the address of the caller's vector. Returning TRUE keeps the enumeration
    // going, so the vector ends up with all windows it offers.
    reinterpret_cast<std::vector<HWND>*>(lparam)->push_back(window);
    return TRUE;
}

std::string TextOf(HWND window)
{
    char text[300];
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// A process id that is surely gone: a child that has ended and been reaped.
pid_t EndedPid()
{
    pid_t pid = fork();
    // _exit leaves without running the exit handlers or flushing the buffers copied from the test
    // process.
    if (pid == 0)
        _exit(0);
    // Until it is reaped, an ended child still holds its process id and would look alive to a
    // check by signal.
    waitpid(pid, nullptr, 0);
    return pid;
}

// Another instance, started by the test in the test's private registry folder.
class OtherInstance : public ::testing::Test {
protected:
    // The timeout is not part of the fixture, so a test that shortens it would otherwise affect
    // the tests after it. TearDown also runs when an ASSERT has ended the test early.
    void TearDown() override { tw::host::SetInstanceRequestTimeout(5000); }

    bool StartOther(const std::vector<std::string>& options)
    {
        // The report path goes first, then the options. Waiting for "ready" lets a test look for
        // the window straight away; without it, the search could run before the window exists.
        std::vector<std::string> arguments{m_report};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return m_other.Start(TW_STANDIN_PATH, arguments) && m_other.WaitForLine(m_report, "ready");
    }
    std::string Report() const { return TempFolder::Read(m_report); }
    // This calls InstanceFolder, which also resets the folder's mode to 0700, so take the path
    // before loosening the permissions.
    std::string SocketOf(pid_t pid) const { return tw::host::InstanceFolder() + "/" + std::to_string(pid); }

    // The order matters: the members below are initialised from m_temp. Destruction runs the other
    // way, so m_other goes first, while its folder still exists.
    TempFolder m_temp;
    PrivateRuntimeFolder m_runtime{m_temp.Path()};
    std::string m_report = m_temp / "report";
    StandInProcess m_other;
};
}  // namespace

TEST_F(OtherInstance, ItsWindowIsFoundAndDescribed)
{
    ASSERT_TRUE(StartOther({"--mode", "4"}));
    HWND found = FindWindowExA(nullptr, nullptr, kClass, kTitle);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, "marelune tidewren class", nullptr), found);
    EXPECT_TRUE(IsWindow(found));
    char name[64];
    // The result is the length without the terminator: 8 + 1 + 8 + 1 + 5 = 23.
    EXPECT_EQ(GetClassNameA(found, name, sizeof(name)), 23);
    EXPECT_STREQ(name, kClass);
    EXPECT_EQ(TextOf(found), kTitle);
    EXPECT_EQ(GetParent(found), nullptr);
    EXPECT_FALSE(IsIconic(found));
    // With no popup open, a window is its own last active popup.
    EXPECT_EQ(GetLastActivePopup(found), found);
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(found, &pid), static_cast<DWORD>(m_other.Pid()));
    EXPECT_EQ(pid, static_cast<DWORD>(m_other.Pid()));
    EXPECT_EQ(GetForegroundWindow(), nullptr);

    tw::host::wire::InstanceInfo info;
    ASSERT_TRUE(tw::host::QueryInstance(static_cast<uint32_t>(m_other.Pid()), &info));
    EXPECT_EQ(info.runMode, 4);
}

TEST_F(OtherInstance, SentMessagesCarryTheirValuesAndTheAnswer)
{
    ASSERT_TRUE(StartOther({}));
    HWND found = FindWindowExA(nullptr, nullptr, kClass, kTitle);
    ASSERT_NE(found, nullptr);
    // The other process answers wparam * 1000 + lparam, so 7 and 42 give 7042. Swapped or lost
    // values would give another number.
    EXPECT_EQ(SendMessageA(found, WM_USER + 1, 7, 42), 7042);
    // A system message could carry a pointer of this process: it does not cross.
    EXPECT_EQ(SendMessageA(found, WM_DESTROY, 0, 0), 0);
    EXPECT_TRUE(IsWindow(found));
    EXPECT_EQ(Report(), "ready\n");
}

TEST_F(OtherInstance, ACloseRequestReturnsOnlyAfterItWasHandled)
{
    ASSERT_TRUE(StartOther({}));
    HWND found = FindWindowExA(nullptr, nullptr, kClass, kTitle);
    ASSERT_NE(found, nullptr);
    // The report is read right after the call, without waiting, so both lines must have been
    // written before the answer 0x5A came back.
    EXPECT_EQ(SendMessageA(found, WM_APP + 5, 0, 0), 0x5A);
    EXPECT_TRUE(HasLine(Report(), "close main"));
    EXPECT_TRUE(HasLine(Report(), "destroy main"));
    // The process must have ended before the checks below, which expect its window and its
    // registration to be gone.
    EXPECT_EQ(m_other.Wait(), 0);
    EXPECT_FALSE(IsWindow(found));
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, kClass, kTitle), nullptr);
    EXPECT_TRUE(tw::host::OtherInstances().empty());
}

TEST_F(OtherInstance, AMinimisedWindowIsRestoredAndBroughtForward)
{
    ASSERT_TRUE(StartOther({"--minimised"}));
    HWND found = FindWindowExA(nullptr, nullptr, kClass, kTitle);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(IsIconic(found));
    EXPECT_TRUE(ShowWindow(found, SW_RESTORE));
    EXPECT_FALSE(IsIconic(found));
    EXPECT_TRUE(BringWindowToTop(found));
    EXPECT_TRUE(SetForegroundWindow(found));
    EXPECT_TRUE(m_other.WaitForLine(m_report, "forward"));
}

TEST_F(OtherInstance, ADialogIsItsLastActivePopup)
{
    ASSERT_TRUE(StartOther({"--dialog"}));
    HWND main = FindWindowExA(nullptr, nullptr, kClass, kTitle);
    ASSERT_NE(main, nullptr);
    HWND popup = GetLastActivePopup(main);
    ASSERT_NE(popup, main);
    EXPECT_EQ(TextOf(popup), "Settings");
    // For an owned popup, GetParent gives the owner.
    EXPECT_EQ(GetParent(popup), main);
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, kClass, "Settings"), popup);
}

TEST_F(OtherInstance, AChildOfAHostWindowIsWalkedButNotFoundAsTopLevel)
{
    ASSERT_TRUE(StartOther({"--parent", "44040199"}));
    // 44040199 is 0x2A00007, the same number the other process was given as its parent. Searching
    // with no parent skips the window, while EnumWindows still lists it; searching under this
    // handle finds it.
    HWND host = reinterpret_cast<HWND>(uintptr_t(44040199));
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, kClass, kTitle), nullptr);
    std::vector<HWND> top;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&top));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(TextOf(top[0]), kTitle);
    EXPECT_EQ(GetParent(top[0]), host);
    std::vector<HWND> hosted;
    EnumChildWindows(host, Collect, reinterpret_cast<LPARAM>(&hosted));
    EXPECT_EQ(hosted, top);
    EXPECT_EQ(FindWindowExA(host, nullptr, kClass, kTitle), top[0]);
}

TEST_F(OtherInstance, AnInstanceThatDoesNotAnswerFailsAfterTheTimeout)
{
    ASSERT_TRUE(StartOther({"--silent"}));
    tw::host::SetInstanceRequestTimeout(200);
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, kClass, kTitle), nullptr);
    // Silence does not count as being gone: the instance stays listed, unlike one whose socket
    // refuses the connection.
    EXPECT_EQ(tw::host::OtherInstances(), std::vector<uint32_t>{static_cast<uint32_t>(m_other.Pid())});
}

TEST_F(OtherInstance, AMalformedRequestIsDroppedAndTheInstanceStillAnswers)
{
    ASSERT_TRUE(StartOther({}));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = SocketOf(m_other.Pid());
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    struct Case {
        std::string request;
        size_t answer;  // bytes of the answer: 0 when the connection is dropped, else a refusal
    };
    // Lengths are explicit because the headers contain zero bytes. The literals are split so that
    // "abcd" is not read as more hex digits of the escape before it. In the last case header and
    // size agree and only the body is too short, so it gets an answer: a 12-byte header plus a
    // 16-byte result, 28 in all.
    const Case cases[] = {
        {"GET / HTTP/1.0\r\n\r\n", 0},
        {std::string("TWIR\x01\x00\x01\x00\xff\xff\xff\xff", 12), 0},      // a payload beyond the limit
        {std::string("TWIR\x01\x00\x01\x00\x00\x00\x00\x00" "tail", 16), 0},  // more than one request
        {std::string("TWIR\x01\x00\x02\x00\x04\x00\x00\x00" "abcd", 16), 28}, // a send request cut short
    };
    for (const Case& c : cases) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_GT(send(fd, c.request.data(), c.request.size(), MSG_NOSIGNAL), 0);
        uint8_t reply[64];
        // MSG_WAITALL keeps reading until 64 bytes have come or the connection ends. A result of
        // 28 or 0 therefore also shows that the instance closed its side.
        ssize_t got = recv(fd, reply, sizeof(reply), MSG_WAITALL);
        EXPECT_EQ(got, static_cast<ssize_t>(c.answer)) << c.request;
        if (c.answer) {
            tw::host::wire::Result result;
            ASSERT_TRUE(tw::host::wire::DecodeResult(reply + 12, got - 12, &result));
            EXPECT_EQ(result.status, static_cast<uint32_t>(tw::host::wire::Status::Refused));
        }
        close(fd);
    }
    HWND found = FindWindowExA(nullptr, nullptr, kClass, kTitle);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SendMessageA(found, WM_USER + 1, 1, 2), 1002);
}

TEST_F(OtherInstance, SocketsOfEndedProcessesAreRemovedAndNothingElse)
{
    std::string folder = tw::host::InstanceFolder();
    ASSERT_FALSE(folder.empty());
    pid_t ended = EndedPid();
    std::vector<std::string> stale{folder + "/" + std::to_string(ended), folder + "/" + std::to_string(ended) + ".new"};
    for (const std::string& path : stale) {
        // Binding creates the socket file and closing the descriptor leaves it behind, as a
        // process that ended abruptly would.
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        close(fd);
    }
    // A regular file named after an ended process must survive: the name alone is no reason to
    // delete.
    std::string notASocket = m_temp.Write("tidewren/" + std::to_string(EndedPid()), "kept");

    ASSERT_TRUE(StartOther({}));
    EXPECT_EQ(tw::host::OtherInstances(), std::vector<uint32_t>{static_cast<uint32_t>(m_other.Pid())});
    for (const std::string& path : stale)
        EXPECT_NE(access(path.c_str(), F_OK), 0) << path;
    EXPECT_EQ(TempFolder::Read(notASocket), "kept");
}

TEST_F(OtherInstance, ASocketThatRefusesIsRemoved)
{
    ASSERT_TRUE(StartOther({"--silent"}));
    std::string path = SocketOf(m_other.Pid());
    // The instance is killed without removing its socket; nobody listens on it any more.
    kill(m_other.Pid(), SIGKILL);
    // Waiting makes sure the listening socket is closed, so that the next connection is refused
    // instead of timing out.
    m_other.Wait();
    ASSERT_EQ(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, kClass, kTitle), nullptr);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// The registry folder as the layer finds it, from XDG_RUNTIME_DIR.
class RegistryFolder : public ::testing::Test {
protected:
    TempFolder m_temp;
    PrivateRuntimeFolder m_runtime{m_temp.Path()};
    std::string m_folder = m_temp / "tidewren";
};

TEST_F(RegistryFolder, IsMadePrivateAndKeptPrivate)
{
    EXPECT_EQ(tw::host::InstanceFolder(), m_folder);
    struct stat info{};
    ASSERT_EQ(lstat(m_folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Loosened on purpose: the next call must repair the mode, not just accept the existing
    // folder.
    chmod(m_folder.c_str(), 0755);
    EXPECT_EQ(tw::host::InstanceFolder(), m_folder);
    ASSERT_EQ(lstat(m_folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(RegistryFolder, ASymbolicLinkOrAFileIsRefused)
{
    std::string elsewhere = m_temp / "elsewhere";
    // The target is a private folder of the same user, so the link itself is the only ground for
    // refusal.
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), m_folder.c_str()), 0);
    EXPECT_EQ(tw::host::InstanceFolder(), "");
    EXPECT_FALSE(tw::host::PublishInstance());
    unlink(m_folder.c_str());
    m_temp.Write("tidewren", "a file");
    EXPECT_EQ(tw::host::InstanceFolder(), "");
}

TEST(RegistryFolderFallback, WithoutARuntimeFolderItIsPerUserUnderTmp)
{
    ScopedVariable runtime("XDG_RUNTIME_DIR", "");
    // The user id keeps users apart in the shared /tmp: user 1000 gets /tmp/tidewren-1000.
    EXPECT_EQ(tw::host::InstanceFolder(), "/tmp/tidewren-" + std::to_string(getuid()));
}

TEST_F(OtherInstance, AnotherUsersRequestIsRefused)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    ASSERT_TRUE(StartOther({}));
    // Open the way to the socket, so that only the instance's own check stands between.
    std::string folder = tw::host::InstanceFolder();
    std::string path = SocketOf(m_other.Pid());
    // Mode 0711 lets others pass through a folder without listing it, and connecting needs write
    // permission on the socket. No call to InstanceFolder may come between here and the child's
    // connection, as it would close the folder again.
    ASSERT_EQ(chmod(m_temp.Path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
    ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    std::vector<uint8_t> request = tw::host::wire::EncodeListRequest();
    pid_t child = fork();
    if (child == 0) {
        // The group has to change first: once the user id is given up, the process may no longer
        // change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            _exit(3);
        // MSG_NOSIGNAL turns a connection already closed by the instance into an error. SIGPIPE
        // would kill the child, and the WIFEXITED check would fail.
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char reply[64];
        // Closed unread, the connection may end in a reset rather than an orderly end: no answer either way.
        _exit(recv(fd, reply, sizeof(reply), 0) > 0 ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: cannot become another user, 3: cannot connect, 1: answered";
    // The folder is made private again before use, and the instance still answers its own user.
    EXPECT_EQ(tw::host::InstanceFolder(), folder);
    EXPECT_NE(FindWindowExA(nullptr, nullptr, kClass, kTitle), nullptr);
}
