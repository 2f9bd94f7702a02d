// The one byte stream through which the system reads and writes its files: over a block of memory, a
// file, a resource compiled into the program, or a file created for writing. On top of it sit the
// length-prefixed blob (uint32 LE length, then the bytes), the packed block (core/PackedBlock.h), TGA
// images and the title texts beside scene and fish archives.
//
// Every size or count read from the stream is checked against what the stream still holds before
// anything is allocated for it. Every open first closes whatever was open.
#pragma once

#include "core/Blob.h"
#include "core/PackedBlock.h"
#include "core/PathString.h"
#include "core/TgaImage.h"
#include "platform/win/types.h"

#include <vector>

// The most of a companion text that becomes the title.
constexpr size_t kCompanionTextMax = 259;

class DataStream {
public:
    enum OpenState { kClosed = 0, kReading = 1, kWriting = 2 };
    enum Mode { kNone = 0, kMemory = 1, kFile = 2, kResource = 3 };

    DataStream() = default;
    virtual ~DataStream();
    DataStream(const DataStream&) = delete;
    DataStream& operator=(const DataStream&) = delete;

    // kMemory: over the bytes of the Blob that blobOrType points to (false without one); the Blob must
    // outlive the stream. kFile: the file at path, read-only, byte-exact. kResource: the program resource
    // named path of the type blobOrType (an LPCSTR; null means RT_RCDATA); false when missing or empty.
    bool Open(LPCSTR path, int mode, const void* blobOrType = nullptr);
    // Creates or truncates the file for writing; false when it cannot be created.
    bool OpenForWriting(LPCSTR path);
    // Writes into a buffer of the stream's own, at the position (Seek works), growing it as needed; the
    // makers of models and archives build their entries this way.
    void OpenMemoryForWriting();
    // What a memory stream wrote, as a new Blob with a NUL after the bytes, and the stream closed; null
    // when the stream is not writing to memory or memory runs out.
    Blob* TakeWritten();
    // False when closing a written file failed (its last bytes may be lost).
    bool Close();

    // The position, -1 when closed. Seek (origin 0 start, 1 current, 2 end) returns the new position;
    // a memory stream's position may lie outside the memory, where reads fail.
    long Tell() const;
    long Seek(long offset, int origin);
    // The memory's or file's size; 0 when not open.
    DWORD Size() const;

    // Memory: all length bytes or, when they are not all there, nothing and -1 (the position stays).
    // File: the C run-time's read count. -1 in other modes.
    int Read(void* buffer, DWORD length);
    // True when every byte was written; false when the file system refused any (a full disk).
    bool Write(const void* bytes, DWORD length);

    // A length-prefixed blob, with a NUL after the bytes; null when the length cannot be read, is 0, or
    // is more than the stream holds.
    Blob* ReadBlob();
    bool ReadBlobInto(Blob* blob);
    // False for a null blob or a failed write.
    bool WriteBlob(const Blob* blob);

    // From the start to the end, with a NUL after the bytes (an empty stream gives size 0); null only
    // when memory runs out or the stream cannot be read.
    Blob* ReadAll();
    bool ReadAllInto(Blob* blob);

    // A packed block's bytes (with a NUL after them); null for a "no block" flag, an empty stream,
    // sizes beyond what the stream holds, or stored bytes that do not inflate to exactly the raw size.
    Blob* ReadPackedBlock();
    // The flag, both sizes and the stored bytes; a null block writes the single byte 0.
    bool WritePackedBlock(const PackedBlock* block);
    // Compresses and writes as a packed block with flag 0x50; a null or empty blob writes the byte 0
    // (true). False when compression or a write fails (a 0 is then written in the block's place).
    bool PackAndWriteBlob(const Blob* blob);
    bool PackAndWrite(const void* buffer, DWORD size);

    // A TGA image (types 2, 3, 10, 11 without a colour map, 1 and 9 with one) or null. The pixel bytes
    // are the rest of the stream; an uncompressed image must have all its pixels there.
    TgaImage* ReadTga();
    // Sets path's extension to "txt" and reads that file: path becomes its first 259 bytes up to the
    // first NUL (line ends included); it is cleared when the file cannot be opened. Returns path.
    PathString* ReadCompanionText(PathString* path);

    int openState = kClosed;
    int mode = kNone;
    int fileHandle = -1;
    long long cursor = 0;  // memory modes: the position from base (kept as an offset: it may lie outside)
    DWORD size = 0;        // memory modes
    const BYTE* base = nullptr;

private:
    std::vector<BYTE> written_;  // the bytes of a memory stream opened for writing

    bool ReadExact(void* buffer, DWORD length);
    // Bytes from the position to the end; 0 when the position lies outside or the stream is not readable.
    uint64_t Remaining() const;
    bool ReadLength(DWORD* value);
};
