/*
 * Opens files, or reads them whole into memory, in binary mode, so that the bytes arrive without
 * newline translation.
 */
#include "platform/d3dx9/host_file.h"

#include "platform/win/crt_io.h"

#include <algorithm>

namespace tw::d3dx {

FILE* OpenHostFile(const char* path)
{
    if (!path)
        return nullptr;
    return tw_fopen(path, "rb");
}

bool ReadHostFile(const char* path, std::vector<BYTE>& bytes)
{
    bytes.clear();
    if (!path)
        return false;
    int fd = _open(path, _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return false;
    long size = _filelength(fd);
    bool ok = size >= 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        size_t done = 0;
        // An empty file skips the loop and succeeds with no bytes.
        while (ok && done < bytes.size()) {
            // _read takes at most an unsigned int at a time.
            unsigned int chunk = static_cast<unsigned int>(std::min<size_t>(bytes.size() - done, 1u << 30));
            int got = _read(fd, bytes.data() + done, chunk);
            // A return of 0 here means the file ended before its reported size; it counts as
            // failure, so callers get the whole content or nothing.
            if (got <= 0)
                ok = false;
            else
                done += static_cast<size_t>(got);
        }
    }
    _close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

}  // namespace tw::d3dx
