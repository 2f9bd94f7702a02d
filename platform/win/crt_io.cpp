/*
 * Carries the Windows run-time's file calls over to POSIX descriptors. Opening goes through
 * OpenHost, which maps the path and refuses folders; the descriptor calls then pass nearly
 * straight through. tw_fopen gives a plain fdopen stream for binary mode, and for text mode a
 * fopencookie stream whose callbacks share one heap-allocated TextStream. Its descriptor may stand
 * beyond what the reader has been given, so writing and seeking first work from the delivered
 * position and drop the read-ahead.
 */
#include "platform/win/crt_io.h"

#include "platform/win/host_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

// Opens a host file, refusing folders the way Windows does.
int OpenHost(const char* path, int flags, mode_t mode)
{
    std::string host = tw::host::HostPath(path);
    if (host.empty()) {
        errno = ENOENT;
        return -1;
    }
    int fd = open(host.c_str(), flags | O_CLOEXEC, mode);
    // Opening a folder for writing fails here with EISDIR; it gets the same EACCES as the check
    // below gives.
    if (fd < 0)
        return errno == EISDIR ? (errno = EACCES, -1) : -1;
    // Linux lets a folder be opened read-only, so success alone does not prove that this is a
    // file.
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// A text-mode stream over a descriptor: "\n" goes out as CR LF, CR LF comes in as "\n". The stream
// reads ahead into a buffer of its own and hands out each CR LF's "\n" alone, so the position the C
// library derives (the end of what was handed out, less what it has not passed on yet) is the file's.
struct TextStream {
    int fd;
    char raw[4096];
    size_t start = 0;  // raw[start, end) is read from the file but not handed out
    // With 4096 bytes read and start at 100, the descriptor stands at 4096 but Delivered() gives
    // 100.
    size_t end = 0;

    // The file position of the end of what was handed out.
    off_t Delivered() const { return lseek(fd, 0, SEEK_CUR) - off_t(end - start); }
    void Discard() { start = end = 0; }
};

// Reads more raw bytes after the ones kept; the count, 0 at the end of the file, -1 on error.
ssize_t ReadMore(TextStream& s)
{
    // Callers keep at most one byte, a CR awaiting its successor, so there is room to read and a 0
    // really means the end of the file.
    std::memmove(s.raw, s.raw + s.start, s.end - s.start);
    s.end -= s.start;
    s.start = 0;
    ssize_t got;
    do
        got = read(s.fd, s.raw + s.end, sizeof(s.raw) - s.end);
    while (got < 0 && errno == EINTR);
    if (got > 0)
        s.end += size_t(got);
    return got;
}

ssize_t TextRead(void* cookie, char* buffer, size_t size)
{
    TextStream& s = *static_cast<TextStream*>(cookie);
    size_t out = 0;
    while (out < size) {
        if (s.start == s.end) {
            if (out > 0)
                break;
            ssize_t got = ReadMore(s);
            if (got <= 0)
                return got;
        }
        char c = s.raw[s.start];
        if (c == '\r') {
            // A CR in the last place cannot be judged without the next byte. Bytes already
            // gathered are returned first, and the CR then opens the next call.
            if (s.start + 1 == s.end) {
                if (out > 0)
                    break;
                ssize_t got = ReadMore(s);
                if (got < 0)
                    return -1;
                if (got == 0) {  // a CR at the end of the file stays a CR
                    buffer[out++] = c;
                    ++s.start;
                    continue;
                }
            }
            if (s.raw[s.start + 1] == '\n') {
                // Raw "ab", CR LF, "cd" comes back in three calls: "ab", "\n", "cd". Only the
                // middle one covers more raw bytes than it returns.
                if (out > 0)
                    break;
                buffer[0] = '\n';
                s.start += 2;
                return 1;
            }
        }
        buffer[out++] = c;
        ++s.start;
    }
    return ssize_t(out);
}

bool WriteAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t wrote = write(fd, bytes, size);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += wrote;
        size -= size_t(wrote);
    }
    return true;
}

ssize_t TextWrite(void* cookie, const char* buffer, size_t size)
{
    TextStream& s = *static_cast<TextStream*>(cookie);
    // Unread read-ahead has moved the descriptor too far; without stepping back, the text would
    // land after bytes the caller has not seen.
    if (s.end > s.start && lseek(s.fd, s.Delivered(), SEEK_SET) < 0)
        return -1;
    s.Discard();
    std::string out;
    out.reserve(size + size / 16 + 2);
    for (size_t i = 0; i < size; ++i) {
        if (buffer[i] == '\n')
            out += '\r';
        out += buffer[i];
    }
    // Reports the caller's count, not the expanded one: "a\nb" puts 4 bytes in the file and
    // returns 3.
    return WriteAll(s.fd, out.data(), out.size()) ? ssize_t(size) : -1;
}

int TextSeek(void* cookie, off64_t* offset, int origin)
{
    TextStream& s = *static_cast<TextStream*>(cookie);
    // A relative seek starts from what was handed out, not from the descriptor. Offsets count raw
    // file bytes, so a CR LF is two.
    off_t moved = origin == SEEK_CUR ? lseek(s.fd, s.Delivered() + *offset, SEEK_SET) : lseek(s.fd, *offset, origin);
    if (moved < 0)
        return -1;
    // Dropped only after the seek has succeeded, so a failed one leaves the buffer and the
    // descriptor in step.
    s.Discard();
    *offset = moved;
    return 0;
}

int TextClose(void* cookie)
{
    // The stream owns both the descriptor and this record; the record is freed even when close
    // reports an error.
    TextStream* s = static_cast<TextStream*>(cookie);
    int result = close(s->fd);
    delete s;
    return result;
}

}  // namespace

int _open(const char* path, int flags, int permission)
{
    if (flags & _O_TEXT) {
        errno = EINVAL;
        return -1;
    }
    int access = flags & 3;
    if (access == 3) {
        errno = EINVAL;
        return -1;
    }
    int host = access == _O_WRONLY ? O_WRONLY : access == _O_RDWR ? O_RDWR : O_RDONLY;
    if (flags & _O_APPEND)
        host |= O_APPEND;
    if (flags & _O_CREAT)
        host |= O_CREAT;
    if (flags & _O_TRUNC)
        host |= O_TRUNC;
    if (flags & _O_EXCL)
        host |= O_EXCL;
    // Matters only when a file is created: without _S_IWRITE it becomes read-only, otherwise the
    // umask trims 0666.
    mode_t mode = (permission & _S_IWRITE) ? 0666 : 0444;
    return OpenHost(path, host, mode);
}

int _read(int fd, void* buffer, unsigned int count)
{
    // The result is an int, so a larger count could not be reported.
    if (count > INT_MAX)
        count = INT_MAX;
    ssize_t got;
    do
        got = read(fd, buffer, count);
    while (got < 0 && errno == EINTR);
    return int(got);
}

int _write(int fd, const void* buffer, unsigned int count)
{
    if (count > INT_MAX)
        count = INT_MAX;
    ssize_t wrote;
    // Only an interrupted call is repeated; a short write is returned as it is, and the caller
    // must deal with the rest.
    do
        wrote = write(fd, buffer, count);
    while (wrote < 0 && errno == EINTR);
    return int(wrote);
}

int _close(int fd) { return close(fd); }

long _lseek(int fd, long offset, int origin)
{
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) {
        errno = EINVAL;
        return -1;
    }
    return long(lseek(fd, offset, origin));
}

long _tell(int fd) { return long(lseek(fd, 0, SEEK_CUR)); }

long _filelength(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return -1;
    return long(info.st_size);
}

int _access(const char* path, int mode)
{
    // Leaves 0, 2, 4 and 6 as valid modes; 0 asks only whether the path exists.
    if (mode & ~6) {
        errno = EINVAL;
        return -1;
    }
    std::string host = tw::host::HostPath(path);
    int wanted = F_OK;
    if (mode & 2)
        wanted |= W_OK;
    if (mode & 4)
        wanted |= R_OK;
    return access(host.c_str(), wanted);
}

FILE* tw_fopen(const char* path, const char* mode)
{
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    bool binary = false, update = false;
    char kind = mode[0];
    // Text is the default, the last of b and t wins, and other letters are ignored. Stopping at
    // the comma keeps a suffix such as ",ccs=UTF-8" from being read as flags.
    for (const char* m = mode + 1; *m && *m != ','; ++m) {
        if (*m == 'b')
            binary = true;
        else if (*m == 't')
            binary = false;
        else if (*m == '+')
            update = true;
    }
    int flags;
    switch (kind) {
    case 'r':
        flags = update ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    int fd = OpenHost(path, flags, 0666);
    if (fd < 0)
        return nullptr;
    const char* hostMode = kind == 'r' ? (update ? "r+" : "r") : kind == 'w' ? (update ? "w+" : "w") : (update ? "a+" : "a");
    FILE* file;
    if (binary) {
        file = fdopen(fd, hostMode);
    } else {
        cookie_io_functions_t functions{TextRead, TextWrite, TextSeek, TextClose};
        TextStream* stream = new TextStream{};
        stream->fd = fd;
        file = fopencookie(stream, hostMode, functions);
        // No stream exists to call TextClose, so the record and the descriptor are released here.
        if (!file) {
            delete stream;
            close(fd);
            return nullptr;
        }
        return file;
    }
    if (!file)
        close(fd);
    return file;
}
