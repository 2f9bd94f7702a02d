/*
 * Lets running instances of one user find and call each other over Unix sockets named by process
 * id in a private folder. The serving side publishes a nonblocking listener, and
 * PollInstanceRequests accepts, collects, answers and closes connections, one request on each. The
 * asking side lists the folder with OtherInstances and makes each call through Exchange, under a
 * single deadline. The listener, the timeout and the record of unanswered processes are shared
 * without a lock, so these calls belong on one thread.
 */
#include "platform/win/instances.h"

#include "platform/win/host_instances.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tw::host {
namespace {
using Clock = std::chrono::steady_clock;

int g_runMode = 0;
// Serves three ends: the limit for a request sent out, the age at which an incoming connection is
// dropped, and the time allowed for writing a reply.
int g_timeoutMs = 5000;
// A description is asked for while an instance starts: an instance that is busy that long or hung counts
// as absent, and is not asked again for a while, so a start decides within about a second.
constexpr int kListTimeoutMs = 1000;
constexpr auto kUnansweredHold = std::chrono::seconds(10);
std::map<uint32_t, std::chrono::steady_clock::time_point> g_unanswered;  // pid -> when it failed to answer

struct Connection {
    int fd = -1;
    std::vector<uint8_t> received;
    // Set when the connection is accepted and not renewed by later data, so a peer that sends
    // slowly still runs out of time.
    Clock::time_point since;
    bool ended = false;  // the peer sent all it will send
};

// The published listener; the process that opened it removes its socket at exit.
struct Listener {
    int fd = -1;
    // A forked child inherits the descriptor but has another process id; comparing the two keeps
    // it from removing its parent's socket.
    pid_t owner = 0;
    std::string path;
    std::vector<Connection> pending;

    ~Listener()
    {
        if (fd >= 0 && owner == getpid())
            UnpublishInstance();
    }
};

Listener& TheListener()
{
    static Listener listener;
    return listener;
}

// The kernel supplies the peer's user and process id, so neither depends on what the peer writes.
// An expectedPid of 0 accepts any process of this user, as the listener needs; a caller of a known
// instance passes its id.
bool SameUser(int fd, pid_t expectedPid)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof(peer))
        return false;
    return peer.uid == getuid() && (expectedPid == 0 || peer.pid == expectedPid);
}

bool MakeAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // The terminating zero needs room too. A path that is too long is refused, because a shortened
    // one would name a different socket.
    if (path.size() >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

int RemainingMs(Clock::time_point deadline)
{
    // Fractions are cut off, so with 0.9 ms left this gives 0, which the callers take as no time
    // left.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// An entry name of the folder: "PID" or "PID.new" (a socket being published); 0 for anything else.
pid_t PidOfEntry(const char* name, bool* published)
{
    // "1234" gives 1234 with published true, "1234.new" gives 1234 with published false, and
    // "1234x" or ".new" gives 0. When no digit is found, published is left untouched.
    long value = 0;
    const char* p = name;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 0x7FFFFFFF)
            return 0;
    }
    if (p == name)
        return 0;
    *published = *p == '\0';
    if (!*published && std::strcmp(p, ".new") != 0)
        return 0;
    return static_cast<pid_t>(value);
}

// Removes a socket entry of the registry folder, never anything else.
void RemoveStale(const std::string& path)
{
    // lstat looks at the entry itself, so a symbolic link to a socket is not taken for one and
    // stays.
    struct stat info{};
    if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == getuid())
        unlink(path.c_str());
}

std::string SocketPath(const std::string& folder, uint32_t pid) { return folder + "/" + std::to_string(pid); }

bool WriteAll(int fd, const std::vector<uint8_t>& bytes, Clock::time_point deadline)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer an ordinary error; without it the SIGPIPE would by
        // default end the process. The socket may take only part of the bytes, hence the loop.
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waiting{fd, POLLOUT, 0};
            // Each wait gets only what is left until the deadline, so many short pauses cannot add
            // up to more than the caller allowed.
            int left = RemainingMs(deadline);
            if (left == 0 || poll(&waiting, 1, left) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

// Gathers exactly size bytes, however the stream splits them. A peer that closes early gives false
// with the buffer partly filled; a size of 0 succeeds without reading, as an empty payload needs.
bool ReadExactly(int fd, uint8_t* bytes, size_t size, Clock::time_point deadline)
{
    size_t got = 0;
    while (got < size) {
        ssize_t n = recv(fd, bytes + got, size - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        pollfd waiting{fd, POLLIN, 0};
        int left = RemainingMs(deadline);
        if (left == 0 || poll(&waiting, 1, left) <= 0)
            return false;
    }
    return true;
}

// One request to the instance pid and its reply's payload.
bool Exchange(uint32_t pid, const std::vector<uint8_t>& request, wire::Op op, std::vector<uint8_t>* payload)
{
    std::string folder = InstanceFolder();
    // A request to this very process would wait for an answer that the waiting thread itself has
    // to give.
    if (folder.empty() || pid == 0 || pid == static_cast<uint32_t>(getpid()))
        return false;
    auto unanswered = g_unanswered.find(pid);
    if (unanswered != g_unanswered.end()) {
        // A process that failed to answer at second 100 is turned down without a connection until
        // second 110; then its entry is dropped and it is asked again.
        if (Clock::now() - unanswered->second < kUnansweredHold)
            return false;
        g_unanswered.erase(unanswered);
    }
    std::string path = SocketPath(folder, pid);
    sockaddr_un address;
    if (!MakeAddress(path, &address))
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // With the default of 5000 ms a description gets 1000 ms and other requests the full 5000; a
    // shorter setting such as 200 ms holds for both.
    int timeoutMs = op == wire::Op::List ? std::min(g_timeoutMs, kListTimeoutMs) : g_timeoutMs;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool ok = false;
    // A Unix stream socket connects or fails at once even when nonblocking, so no wait for the
    // connection is needed. With the listener's backlog full it fails with EAGAIN, and the request
    // is given up.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        // A socket nobody listens on is left from an instance that is gone.
        if (errno == ECONNREFUSED)
            RemoveStale(path);
    } else if (SameUser(fd, static_cast<pid_t>(pid)) && WriteAll(fd, request, deadline)) {
        uint8_t head[wire::kHeaderSize];
        wire::Header header;
        if (ReadExactly(fd, head, sizeof(head), deadline) && wire::DecodeHeader(head, sizeof(head), &header) &&
            header.op == static_cast<uint16_t>(op)) {
            // DecodeHeader has already held the length to kMaxPayload, so the other side cannot
            // make this grow beyond 64 KiB.
            payload->resize(header.length);
            ok = ReadExactly(fd, payload->data(), payload->size(), deadline);
        }
        // A failure before the deadline, such as a closed connection or a wrong header, is not
        // recorded, so that process may be asked again at once.
        if (!ok && Clock::now() >= deadline)
            g_unanswered[pid] = Clock::now();
    }
    close(fd);
    return ok;
}

// Setting the descriptor to -1 makes a second call harmless; closing the old number again could
// hit a descriptor opened since.
void Drop(Connection& connection)
{
    if (connection.fd >= 0)
        close(connection.fd);
    connection.fd = -1;
}

// The answer to one complete request.
std::vector<uint8_t> Answer(const wire::Header& header, const uint8_t* payload)
{
    wire::Result refused{static_cast<uint32_t>(wire::Status::Refused), 0};
    switch (static_cast<wire::Op>(header.op)) {
    case wire::Op::List: {
        wire::InstanceInfo info = DescribeLocalWindows();
        // Set here over whatever the description holds: QueryInstance compares this id with the
        // one it asked.
        info.pid = static_cast<uint32_t>(getpid());
        info.runMode = g_runMode;
        return wire::EncodeListReply(info);
    }
    case wire::Op::Send: {
        wire::SendRequest request;
        // The message is checked on the receiving side as well, before it can reach a window,
        // whatever the sender checked.
        if (!wire::DecodeSendRequest(payload, header.length, &request) || !wire::CrossesProcesses(request.message))
            return wire::EncodeResult(wire::Op::Send, refused);
        return wire::EncodeResult(wire::Op::Send, DeliverSend(request));
    }
    case wire::Op::Action: {
        wire::ActionRequest request;
        if (!wire::DecodeActionRequest(payload, header.length, &request))
            return wire::EncodeResult(wire::Op::Action, refused);
        return wire::EncodeResult(wire::Op::Action, DeliverAction(request));
    }
    }
    // An unknown operation gets no bytes at all: the caller writes nothing and closes, and the
    // peer sees the stream end.
    return {};
}

void AcceptPending(Listener& listener)
{
    // Empties the backlog in one go; once nobody is waiting, accept4 fails with EAGAIN and the
    // loop ends.
    for (;;) {
        int fd = accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A process of another user is cut off before a byte of its request is read.
        if (!SameUser(fd, 0)) {
            close(fd);
            continue;
        }
        listener.pending.push_back(Connection{fd, {}, Clock::now(), false});
    }
}

// Reads what has arrived; false when the connection failed or sent too much.
bool Receive(Connection& connection)
{
    uint8_t buffer[4096];
    // Reads until the socket is empty or the peer has finished. The cap is one full message, 12 +
    // 65536 bytes, so a peer that keeps sending cannot fill the memory.
    while (!connection.ended) {
        ssize_t n = recv(connection.fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            connection.received.insert(connection.received.end(), buffer, buffer + n);
            if (connection.received.size() > wire::kHeaderSize + wire::kMaxPayload)
                return false;
        } else if (n == 0) {
            connection.ended = true;
        } else if (errno != EINTR) {
            // An empty socket is the normal way out and leaves the connection usable; other errors
            // give it up.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }
    return true;
}
}  // namespace

std::string InstanceFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = "/tmp/tidewren-" + std::to_string(getuid());
    // "/run/user/1000/" gives "/run/user/1000/tidewren"; an unset or relative value leaves the
    // folder under /tmp, told apart by user id.
    if (runtime && runtime[0] == '/') {
        folder = runtime;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        folder += "/tidewren";
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info{};
    // EEXIST says only that something has the name, so its kind and owner are checked now. lstat
    // also turns down a symbolic link that leads to a proper folder.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return {};
    // A folder left open to the group or others is narrowed to its owner; when that fails it is
    // not used.
    if ((info.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0)
        return {};
    return folder;
}

bool PublishInstance()
{
    Listener& listener = TheListener();
    if (listener.fd >= 0)
        return true;
    std::string folder = InstanceFolder();
    if (folder.empty())
        return false;
    std::string path = SocketPath(folder, static_cast<uint32_t>(getpid()));
    std::string building = path + ".new";
    sockaddr_un address;
    // The address is made from the longer ".new" name, so when this fits, the final path fits as
    // well.
    if (!MakeAddress(building, &address))
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // bind fails on a name that exists, so a leftover from an earlier process with the same id has
    // to go first.
    unlink(building.c_str());
    // Listening before the socket takes its final name: a named socket that refuses is always stale.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 16) != 0 ||
        rename(building.c_str(), path.c_str()) != 0) {
        unlink(building.c_str());
        close(fd);
        return false;
    }
    listener.fd = fd;
    listener.owner = getpid();
    listener.path = path;
    return true;
}

void UnpublishInstance()
{
    Listener& listener = TheListener();
    if (listener.fd < 0)
        return;
    // A forked child closes its copy of the descriptor but leaves the name, through which its
    // parent is still reached.
    if (listener.owner == getpid())
        unlink(listener.path.c_str());
    close(listener.fd);
    // From here on the listener counts as unpublished: a second call returns early, and
    // PublishInstance may open a new one.
    listener.fd = -1;
    for (Connection& connection : listener.pending)
        Drop(connection);
    listener.pending.clear();
}

bool InstancePublished() { return TheListener().fd >= 0; }

int PollInstanceRequests()
{
    Listener& listener = TheListener();
    if (listener.fd < 0)
        return 0;
    AcceptPending(listener);
    int answered = 0;
    // With 5000 ms, a connection accepted 6 seconds ago is dropped unanswered, even if its request
    // has just become complete.
    Clock::time_point oldest = Clock::now() - std::chrono::milliseconds(g_timeoutMs);
    // Indices, not iterators: a window procedure run below may unpublish and clear the list.
    for (size_t i = 0; i < listener.pending.size();) {
        Connection& connection = listener.pending[i];
        bool usable = Receive(connection) && connection.since > oldest;
        wire::Header header;
        bool headed = connection.received.size() >= wire::kHeaderSize;
        if (usable && headed && !wire::DecodeHeader(connection.received.data(), wire::kHeaderSize, &header))
            usable = false;
        bool complete = headed && connection.received.size() >= wire::kHeaderSize + header.length;
        // An unfinished request stays in the list with what it has so far, and the next poll goes
        // on from there. If the peer has finished sending, the rest cannot come and the connection
        // is dropped.
        if (usable && !complete && !connection.ended) {
            ++i;
            continue;
        }
        // The size has to match exactly: bytes beyond the announced payload void the request, as a
        // connection carries just one.
        usable = usable && complete && connection.received.size() == wire::kHeaderSize + header.length;
        // Taken out of the list before Answer runs, since a window procedure may poll again or
        // unpublish, which would answer this request twice or leave the reference dangling. The
        // index stays put because the next connection moves into its place.
        Connection taken = std::move(connection);
        listener.pending.erase(listener.pending.begin() + static_cast<std::ptrdiff_t>(i));
        if (usable) {
            std::vector<uint8_t> reply = Answer(header, taken.received.data() + wire::kHeaderSize);
            WriteAll(taken.fd, reply, Clock::now() + std::chrono::milliseconds(g_timeoutMs));
            ++answered;
        }
        Drop(taken);
    }
    return answered;
}

bool WaitInstanceRequests(int timeoutMs)
{
    Listener& listener = TheListener();
    if (listener.fd < 0)
        return false;
    // Accepted connections are watched along with the listener: the rest of a half-received
    // request arrives on its own socket and does not wake the listener.
    std::vector<pollfd> waiting{{listener.fd, POLLIN, 0}};
    for (const Connection& connection : listener.pending)
        waiting.push_back({connection.fd, POLLIN, 0});
    int ready;
    do
        ready = poll(waiting.data(), waiting.size(), timeoutMs < 0 ? -1 : timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Zero and negative values become 1 ms, so a deadline lies ahead when a request starts.
void SetInstanceRequestTimeout(int milliseconds) { g_timeoutMs = milliseconds > 0 ? milliseconds : 1; }

std::vector<uint32_t> OtherInstances()
{
    std::vector<uint32_t> pids;
    std::string folder = InstanceFolder();
    if (folder.empty())
        return pids;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return pids;
    while (dirent* entry = readdir(dir)) {
        bool published = false;
        pid_t pid = PidOfEntry(entry->d_name, &published);
        if (pid <= 0 || pid == getpid())
            continue;
        // Signal 0 only tests whether the process exists. ESRCH alone means it is gone; a process
        // that may not be signalled fails with EPERM and is kept. A live process whose entry still
        // ends in ".new" is neither listed nor removed.
        if (kill(pid, 0) != 0 && errno == ESRCH)
            RemoveStale(folder + "/" + entry->d_name);
        else if (published)
            pids.push_back(static_cast<uint32_t>(pid));
    }
    closedir(dir);
    std::sort(pids.begin(), pids.end());
    return pids;
}

bool QueryInstance(uint32_t pid, wire::InstanceInfo* info)
{
    std::vector<uint8_t> payload;
    // The reply is decoded only after a successful exchange, and it has to carry the process id
    // that was asked. On false, info may be partly filled.
    return Exchange(pid, wire::EncodeListRequest(), wire::Op::List, &payload) &&
           wire::DecodeListReply(payload.data(), payload.size(), info) && info->pid == pid;
}

bool SendToInstance(uint32_t pid, const wire::SendRequest& request, wire::Result* result)
{
    std::vector<uint8_t> payload;
    // True means that a well-formed reply came, not that the message was delivered: the status in
    // the result may still be NoWindow or Refused.
    return Exchange(pid, wire::EncodeSendRequest(request), wire::Op::Send, &payload) &&
           wire::DecodeResult(payload.data(), payload.size(), result);
}

bool ActOnInstance(uint32_t pid, const wire::ActionRequest& request, wire::Result* result)
{
    std::vector<uint8_t> payload;
    return Exchange(pid, wire::EncodeActionRequest(request), wire::Op::Action, &payload) &&
           wire::DecodeResult(payload.data(), payload.size(), result);
}
}  // namespace tw::host

namespace tw {
// Only stores the value; later list replies carry it, and instances that asked before are not
// told.
void SetInstanceRunMode(int runMode) { host::g_runMode = runMode; }
}  // namespace tw
