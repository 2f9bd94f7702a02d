/*
 * Moves bytes between callers and a memory block, a resource or a C run-time file handle, and
 * builds the record formats on top. The opening calls set openState and mode, by which the later
 * calls choose between memory and the file handle. The record readers fetch their bytes through
 * ReadExact, and the writers all end in Write. Returned Blobs and images belong to the caller. A
 * failed record read leaves the position where it stopped, so a caller that wants to try again
 * must seek back first.
 */
#include "core/DataStream.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/win/crt_io.h"
#include "platform/win/resources.h"

namespace {

// Casting each byte before its shift keeps a high top byte out of a signed int's sign bit. Bytes
// 50 01 00 00 give 0x150, or 336.
DWORD LoadLe32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
WORD LoadLe16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
void StoreLe32(BYTE* p, DWORD v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}

// Hands a fresh read's bytes over to an existing Blob.
bool MoveInto(Blob* read, Blob* to)
{
    if (!read)
        return false;
    // The buffer changes owner without a copy; clearing read->data stops the delete from freeing
    // bytes that now belong to the other Blob.
    to->Adopt(read->size, read->data);
    read->data = nullptr;
    delete read;
    return true;
}

}  // namespace

DataStream::~DataStream() { Close(); }

bool DataStream::Open(LPCSTR path, int openMode, const void* blobOrType)
{
    // openState and mode are set only once the source is found, so a false return leaves the
    // stream closed, with the earlier source gone too.
    Close();
    if (openMode == kMemory) {
        const Blob* blob = static_cast<const Blob*>(blobOrType);
        if (!blob)
            return false;
        // These bytes are borrowed: Close forgets base without freeing it.
        base = blob->data;
        size = blob->size;
    } else if (openMode == kFile) {
        if (!path)
            return false;
        fileHandle = _open(path, _O_RDONLY | _O_BINARY);
        if (fileHandle < 0)
            return false;
    } else if (openMode == kResource) {
        LPCSTR type = blobOrType ? static_cast<LPCSTR>(blobOrType) : RT_RCDATA;
        HRSRC resource = path ? FindResourceA(nullptr, path, type) : nullptr;
        HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
        const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
        const DWORD bytesSize = resource ? SizeofResource(nullptr, resource) : 0;
        if (!bytes || bytesSize == 0)
            return false;
        base = bytes;
        size = bytesSize;
    } else {
        return false;
    }
    cursor = 0;
    mode = openMode;
    openState = kReading;
    return true;
}

bool DataStream::OpenForWriting(LPCSTR path)
{
    Close();
    if (!path)
        return false;
    fileHandle = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fileHandle < 0)
        return false;
    // mode stays kNone for a written file; Write, Seek and Tell reach it through fileHandle.
    openState = kWriting;
    return true;
}

void DataStream::OpenMemoryForWriting()
{
    Close();
    mode = kMemory;
    openState = kWriting;
}

Blob* DataStream::TakeWritten()
{
    if (mode != kMemory || openState != kWriting)
        return nullptr;
    // Write keeps the buffer within UINT32_MAX, so the cast loses nothing. The stream closes even
    // when no Blob can be made, and the written bytes go with it.
    Blob* blob = Blob::WithTerminator(DWORD(written_.size()));
    if (blob && !written_.empty())
        std::memcpy(blob->data, written_.data(), written_.size());
    Close();
    return blob;
}

bool DataStream::Close()
{
    bool ok = true;
    if (fileHandle >= 0)
        ok = _close(fileHandle) == 0;
    openState = kClosed;
    mode = kNone;
    fileHandle = -1;
    cursor = 0;
    size = 0;
    base = nullptr;
    written_.clear();
    written_.shrink_to_fit();
    return ok;
}

long DataStream::Tell() const
{
    if (mode == kMemory || mode == kResource)
        return long(cursor);
    if (fileHandle >= 0)
        return _tell(fileHandle);
    return -1;
}

long DataStream::Seek(long offset, int origin)
{
    if (mode == kMemory || mode == kResource) {
        long long from;
        switch (origin) {
        case 0: from = 0; break;
        case 1: from = cursor; break;
        case 2: from = size; break;
        default: return -1;
        }
        // Nothing is clamped: with size 100, Seek(-10, 2) gives 90 and Seek(5, 2) gives 105.
        cursor = from + offset;
        return long(cursor);
    }
    if (fileHandle >= 0)
        return _lseek(fileHandle, offset, origin);
    return -1;
}

DWORD DataStream::Size() const
{
    if (mode == kMemory || mode == kResource)
        return size;
    if (fileHandle >= 0) {
        const long length = _filelength(fileHandle);
        return length > 0 && length <= long(UINT32_MAX) ? DWORD(length) : 0;
    }
    return 0;
}

uint64_t DataStream::Remaining() const
{
    if (openState != kReading)
        return 0;
    // A cursor outside the memory counts as nothing left, which keeps the unsigned result from
    // wrapping to a huge number.
    if (mode == kMemory || mode == kResource)
        return cursor >= 0 && cursor <= (long long)size ? uint64_t(size - cursor) : 0;
    const long length = _filelength(fileHandle);
    const long position = _tell(fileHandle);
    return length >= 0 && position >= 0 && position <= length ? uint64_t(length - position) : 0;
}

int DataStream::Read(void* buffer, DWORD length)
{
    if (openState != kReading || length > DWORD(INT_MAX))
        return -1;
    if (mode == kMemory || mode == kResource) {
        // The cursor is tested first, so size - cursor is not negative. At 90 of 100, a read of 10
        // succeeds and one of 11 is refused whole.
        if (cursor < 0 || cursor > (long long)size || length > size - cursor)
            return -1;
        // An empty Blob can leave base null, which memcpy must not be given.
        if (length)
            std::memcpy(buffer, base + cursor, length);
        cursor += length;
        return int(length);
    }
    // One _read may return fewer bytes than asked; ReadExact loops for callers that need them all.
    return _read(fileHandle, buffer, length);
}

bool DataStream::ReadExact(void* buffer, DWORD length)
{
    if (mode != kFile)
        return Read(buffer, length) == int(length);
    BYTE* to = static_cast<BYTE*>(buffer);
    while (length > 0) {
        const DWORD chunk = length > DWORD(INT_MAX) ? DWORD(INT_MAX) : length;
        const int got = Read(to, chunk);
        // 0 is the end of the file and -1 an error. Either way the bytes read so far are in the
        // buffer and the file position has moved.
        if (got <= 0)
            return false;
        to += got;
        length -= DWORD(got);
    }
    return true;
}

bool DataStream::Write(const void* bytes, DWORD length)
{
    if (openState != kWriting || (length && !bytes))
        return false;
    if (mode == kMemory) {
        const uint64_t end = uint64_t(cursor) + length;
        if (cursor < 0 || end > UINT32_MAX)
            return false;
        try {
            // Past the end, resize zeroes the gap: 4 bytes written, a seek to 10 and a write of 2
            // give 12 bytes, with 4 to 9 zero.
            if (end > written_.size())
                written_.resize(size_t(end));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (length)
            std::memcpy(written_.data() + cursor, bytes, length);
        cursor = (long long)end;
        size = DWORD(written_.size());
        return true;
    }
    const BYTE* from = static_cast<const BYTE*>(bytes);
    while (length > 0) {
        // _write returns an int, so a chunk stops at 1 GiB. A short count leads to another call
        // for the rest, and 0 counts as failure so the loop cannot spin.
        const unsigned chunk = length > (1u << 30) ? (1u << 30) : length;
        const int written = _write(fileHandle, from, chunk);
        if (written <= 0)
            return false;
        from += written;
        length -= DWORD(written);
    }
    return true;
}

bool DataStream::ReadLength(DWORD* value)
{
    BYTE bytes[4];
    if (!ReadExact(bytes, 4))
        return false;
    *value = LoadLe32(bytes);
    return true;
}

Blob* DataStream::ReadBlob()
{
    DWORD length = 0;
    // Remaining is taken after the prefix, so it counts just the bytes behind it.
    if (!ReadLength(&length) || length == 0 || length > Remaining())
        return nullptr;
    Blob* blob = Blob::WithTerminator(length);
    if (blob && !ReadExact(blob->data, length)) {
        delete blob;
        return nullptr;
    }
    return blob;
}

// A failed read leaves the old contents of blob in place.
bool DataStream::ReadBlobInto(Blob* blob) { return blob && MoveInto(ReadBlob(), blob); }

bool DataStream::WriteBlob(const Blob* blob)
{
    if (!blob)
        return false;
    // An empty Blob goes out as four zero bytes, which ReadBlob answers with null.
    BYTE length[4];
    StoreLe32(length, blob->size);
    return Write(length, 4) && Write(blob->data, blob->size);
}

Blob* DataStream::ReadAll()
{
    // Rewinding first makes the result independent of earlier reads.
    if (openState != kReading || Seek(0, 0) != 0)
        return nullptr;
    const DWORD total = Size();
    Blob* blob = Blob::WithTerminator(total);
    if (blob && total && !ReadExact(blob->data, total)) {
        delete blob;
        return nullptr;
    }
    return blob;
}

bool DataStream::ReadAllInto(Blob* blob) { return blob && MoveInto(ReadAll(), blob); }

Blob* DataStream::ReadPackedBlock()
{
    BYTE flag = 0;
    // A flag of 0 is a whole record of one byte, so the stream then stands at the next record; any
    // other value is taken as a block.
    if (!ReadExact(&flag, 1) || flag == 0)
        return nullptr;
    BYTE sizes[8];
    if (!ReadExact(sizes, 8))
        return nullptr;
    PackedBlock block;
    block.flag = flag;
    block.rawSize = LoadLe32(sizes);
    block.storedSize = LoadLe32(sizes + 4);
    if (block.storedSize > Remaining())
        return nullptr;
    // Equal sizes mark bytes stored uncompressed. Here the check on storedSize bounds rawSize as
    // well.
    if (block.storedSize == block.rawSize) {
        Blob* blob = Blob::WithTerminator(block.rawSize);
        if (blob && block.rawSize && !ReadExact(blob->data, block.rawSize)) {
            delete blob;
            return nullptr;
        }
        return blob;
    }
    // rawSize cannot be checked against the stream, so it is held to what the stored bytes could
    // inflate to. The product is 64-bit so it cannot wrap, and a stored size of 0 fails here.
    if (uint64_t(block.rawSize) > uint64_t(block.storedSize) * kDeflateMaxExpansion)
        return nullptr;
    block.stored = new (std::nothrow) BYTE[block.storedSize ? block.storedSize : 1];
    if (!block.stored || !ReadExact(block.stored, block.storedSize))
        return nullptr;
    return UnpackBlock(&block);
}

bool DataStream::WritePackedBlock(const PackedBlock* block)
{
    if (!block) {
        const BYTE none = 0;
        return Write(&none, 1);
    }
    // The flag lies at 0, the raw size at 1 and the stored size at 5. The flag must not be 0, or a
    // reader would take the sizes for the next record.
    BYTE header[9];
    header[0] = block->flag;
    StoreLe32(header + 1, block->rawSize);
    StoreLe32(header + 5, block->storedSize);
    return Write(header, 9) && Write(block->stored, block->storedSize);
}

bool DataStream::PackAndWrite(const void* buffer, DWORD bytes)
{
    if (!buffer || bytes == 0)
        return WritePackedBlock(nullptr);
    PackedBlock* block = PackBytes(static_cast<const BYTE*>(buffer), bytes);
    if (!block) {
        // The 0 holds the block's place, so a reader stays in step with whatever is written next.
        WritePackedBlock(nullptr);
        return false;
    }
    // A result as long as the input is the input itself (DeflateBuffer), so readers take it as raw.
    block->flag = kPackedBlockFlag;
    const bool ok = WritePackedBlock(block);
    delete block;
    return ok;
}

bool DataStream::PackAndWriteBlob(const Blob* blob)
{
    return blob ? PackAndWrite(blob->data, blob->size) : WritePackedBlock(nullptr);
}

TgaImage* DataStream::ReadTga()
{
    BYTE h[kTgaHeaderSize];
    if (!ReadExact(h, kTgaHeaderSize))
        return nullptr;
    TgaImage* image = new (std::nothrow) TgaImage;
    if (!image)
        return nullptr;
    image->idLength = h[0];
    image->colourMapType = h[1];
    image->imageType = h[2];
    image->colourMapFirst = LoadLe16(h + 3);
    image->colourMapLength = LoadLe16(h + 5);
    image->colourMapEntryBits = h[7];
    image->xOrigin = LoadLe16(h + 8);
    image->yOrigin = LoadLe16(h + 10);
    image->width = LoadLe16(h + 12);
    image->height = LoadLe16(h + 14);
    image->pixelDepth = h[16];
    image->descriptor = h[17];

    const BYTE type = image->imageType;
    const bool valid = image->colourMapType == 0   ? (type == 2 || type == 3 || type == 10 || type == 11)
                       : image->colourMapType == 1 ? (type == 1 || type == 9)
                                                   : false;
    // The id length is checked before the seek because a memory stream accepts positions past its
    // end.
    bool ok = valid && image->idLength <= Remaining() && Seek(image->idLength, 1) >= 0;
    // Entry bits round up to whole bytes: 256 entries of 24 bits take 768 bytes, and of 15 bits
    // 512.
    if (ok && image->colourMapType == 1) {
        // A palette larger than its 16-bit count can say cannot be kept whole.
        const uint32_t paletteBytes = uint32_t((image->colourMapEntryBits + 7) / 8) * image->colourMapLength;
        ok = paletteBytes <= 0xFFFF && paletteBytes <= Remaining();
        if (ok && paletteBytes) {
            image->paletteByteCount = WORD(paletteBytes);
            image->palette = static_cast<BYTE*>(std::malloc(paletteBytes));
            ok = image->palette && ReadExact(image->palette, paletteBytes);
        }
    }
    if (ok) {
        // Counted after the id and palette. 640 x 480 at 24 bits needs 921600 bytes; the product
        // is 64-bit because 16-bit sides can exceed 32 bits.
        const uint64_t rest = Remaining();
        // Uncompressed pixels must all be there; run-length data is checked by its decoder.
        const uint64_t needed = (type == 1 || type == 2 || type == 3)
                                    ? uint64_t(image->width) * image->height * ((image->pixelDepth + 7) / 8)
                                    : 0;
        ok = rest <= UINT32_MAX && rest >= needed;
        if (ok) {
            image->pixelByteCount = DWORD(rest);
            // Asking for at least 1 byte makes null mean out of memory, even for a run-length
            // image with nothing left.
            image->pixels = static_cast<BYTE*>(std::malloc(rest ? size_t(rest) : 1));
            ok = image->pixels && (rest == 0 || ReadExact(image->pixels, DWORD(rest)));
        }
    }
    if (!ok) {
        delete image;
        return nullptr;
    }
    return image;
}

PathString* DataStream::ReadCompanionText(PathString* path)
{
    if (!path)
        return path;
    path->SetExtension("txt");
    DataStream text;
    if (!text.Open(path->path, kFile)) {
        path->Clear();
        return path;
    }
    if (Blob* blob = text.ReadAll()) {
        // The NUL from ReadAll bounds the scan: a 10-byte text without a NUL of its own gives 10,
        // a 300-byte one 259. The path buffer must hold 260 bytes with the NUL added below.
        const size_t n = strnlen(reinterpret_cast<const char*>(blob->data), kCompanionTextMax);
        std::memcpy(path->path, blob->data, n);
        path->path[n] = 0;
        delete blob;
    }
    return path;
}
