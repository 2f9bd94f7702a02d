/*
 * Keeps a bitmap as one packed global block and moves it between files, callers and device
 * contexts. The loaders check a file's sizes, fill a temporary object and hand its block over with
 * Detach and Attach, so a failure on the way leaves the present image alone. Each access to a
 * block goes through LockBlock, which checks the header against the block's real size, except in
 * Allocate, which is still writing that header. The width, height and depth members are copies
 * that Attach refreshes.
 */
#include "render/PackedDib.h"

#include "core/DataStream.h"

#include <cstring>
#include <memory>

namespace {

// Built byte by byte, so the source needs no alignment.
DWORD LoadLe32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
WORD LoadLe16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }

constexpr WORD kBmpType = 0x4D42;  // "BM"
constexpr BYTE kTgaTrueColour = 2;
constexpr BYTE kTgaTopOrigin = 0x20;

bool DepthTaken(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

// A negative height means rows stored top-down. In 64 bits even the smallest 32-bit height can be
// negated without overflow.
int64_t Magnitude(int64_t value) { return value < 0 ? -value : value; }

// The sides are bounded before they are multiplied, so the product fits 64 bits. An image of 8000
// x 6000 at 24 bits needs 144,000,000 bytes and is refused, since the limit is 134,217,728; at 8
// bits it needs 48,000,000 and passes.
bool SizesTaken(int64_t width, int64_t height, int bits)
{
    return DepthTaken(bits) && width > 0 && width <= PackedDib::kMaxSide && height != 0 &&
           Magnitude(height) <= PackedDib::kMaxSide &&
           PackedDib::RowBytes(width, bits) * Magnitude(height) <= PackedDib::kMaxImageBytes;
}

// A locked block's header and its pixels, unlocked when it goes.
struct LockedBlock {
    HGLOBAL block;
    BITMAPINFOHEADER* header;

    explicit LockedBlock(HGLOBAL memory) : block(memory), header(PackedDib::LockBlock(memory)) {}
    ~LockedBlock()
    {
        // A null header means LockBlock has already undone its own lock, so unlocking here would
        // unbalance the count.
        if (header)
            GlobalUnlock(block);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    BYTE* Palette() const { return reinterpret_cast<BYTE*>(header) + sizeof(BITMAPINFOHEADER); }
    BYTE* Pixels() const { return reinterpret_cast<BYTE*>(header) + PackedDib::PixelOffset(header->biBitCount); }
};

}  // namespace

PackedDib::PackedDib(int w, int h, int bits) { Allocate(w, h, bits); }

PackedDib::~PackedDib() { Free(); }

void PackedDib::Free() { Attach(nullptr); }

bool PackedDib::Allocate(int w, int h, int bits)
{
    if (!SizesTaken(w, h, bits))
        return false;
    const int64_t imageBytes = RowBytes(w, bits) * Magnitude(h);
    // GHND gives a movable, zero-filled block. For 10 x 3 at 8 bits the rows take 12 bytes each,
    // so the block is 40 + 1024 + 36 = 1100 bytes.
    HGLOBAL block = GlobalAlloc(GHND, PixelOffset(bits) + size_t(imageBytes));
    auto* header = block ? static_cast<BITMAPINFOHEADER*>(GlobalLock(block)) : nullptr;
    if (!header) {
        if (block)
            GlobalFree(block);
        return false;
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = w;
    header->biHeight = h;
    header->biPlanes = 1;
    header->biBitCount = WORD(bits);
    header->biCompression = BI_RGB;
    header->biSizeImage = DWORD(imageBytes);
    header->biXPelsPerMeter = 72;
    header->biYPelsPerMeter = 72;
    header->biClrUsed = PaletteEntries(bits);
    header->biClrImportant = 0;
    // Balances the lock above before ownership passes on; Attach takes a lock of its own to read
    // the sizes.
    GlobalUnlock(block);
    Attach(block);
    return true;
}

void PackedDib::Attach(HGLOBAL block)
{
    // Attaching the block already held must not free it; that call just reads its sizes again.
    if (memory && memory != block)
        GlobalFree(memory);
    memory = block;
    width = height = bitsPerPixel = 0;
    // A null block or one that fails the checks leaves the sizes at zero, though a non-null block
    // is still owned and freed later.
    if (LockedBlock locked(block); locked.header) {
        width = locked.header->biWidth;
        height = locked.header->biHeight;
        bitsPerPixel = locked.header->biBitCount;
    }
}

HGLOBAL PackedDib::Detach()
{
    HGLOBAL block = memory;
    memory = nullptr;
    width = height = bitsPerPixel = 0;
    return block;
}

BITMAPINFOHEADER* PackedDib::LockBlock(HGLOBAL block)
{
    if (!block)
        return nullptr;
    const SIZE_T size = GlobalSize(block);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    if (!header)
        return nullptr;
    // The order matters: the block must hold a header before its fields are read, and the sizes
    // must be within limits before the byte count is worked out. GlobalSize may round up, so a
    // larger block is accepted.
    if (size < sizeof(BITMAPINFOHEADER) || header->biSize != sizeof(BITMAPINFOHEADER) ||
        !SizesTaken(header->biWidth, header->biHeight, header->biBitCount) ||
        size < PixelOffset(header->biBitCount) +
                   uint64_t(RowBytes(header->biWidth, header->biBitCount) * Magnitude(header->biHeight))) {
        GlobalUnlock(block);
        return nullptr;
    }
    return header;
}

bool PackedDib::LoadBmp(const char* path, int streamMode, const Blob* blob)
{
    DataStream stream;
    // Both headers are read as raw bytes and decoded by offset, so structure packing plays no
    // part.
    BYTE file[sizeof(BITMAPFILEHEADER)], info[sizeof(BITMAPINFOHEADER)];
    if (!stream.Open(path, streamMode, blob) || stream.Read(file, sizeof file) != int(sizeof file) ||
        LoadLe16(file) != kBmpType || stream.Read(info, sizeof info) != int(sizeof info))
        return false;
    const uint64_t streamSize = stream.Size();
    const uint64_t headerSize = LoadLe32(info);
    const int32_t w = int32_t(LoadLe32(info + 4));
    const int32_t h = int32_t(LoadLe32(info + 8));
    const int bits = LoadLe16(info + 14);
    const DWORD compression = LoadLe32(info + 16);
    const uint64_t coloursUsed = LoadLe32(info + 32);
    // A header longer than 40 bytes is accepted because later BMP headers begin with the same
    // fields; paletteAt then skips the whole of it.
    if (headerSize < sizeof(BITMAPINFOHEADER) || compression != BI_RGB || !SizesTaken(w, h, bits))
        return false;
    // Up to 8 bits the palette holds the colours in use (all 2^depth when 0 is given); deeper files may
    // carry a table for palette displays, which is passed over.
    const uint64_t fullPalette = PaletteEntries(bits);
    const uint64_t fileColours = bits <= 8 && coloursUsed == 0 ? fullPalette : coloursUsed;
    // More colours than the depth allows would run past the block's palette into its rows.
    if (bits <= 8 && fileColours > fullPalette)
        return false;
    const uint64_t paletteAt = sizeof(BITMAPFILEHEADER) + headerSize;
    // An 8-bit file with a 40-byte header and a colour count of 0 has its palette at 54 and ends
    // it at 54 + 1024 = 1078.
    const uint64_t afterPalette = paletteAt + 4 * fileColours;
    // The rows start where the file says, when that lies past the palette; else right after it.
    const uint64_t pixelsAt = LoadLe32(file + 10) >= afterPalette ? LoadLe32(file + 10) : afterPalette;
    const uint64_t imageBytes = uint64_t(RowBytes(w, bits) * Magnitude(h));
    // Checked before allocating, so a short file cannot cause a large allocation. The sums are
    // 64-bit and cannot wrap.
    if (pixelsAt + imageBytes > streamSize)
        return false;

    PackedDib loaded;
    if (!loaded.Allocate(w, h, bits))
        return false;
    {
        // The inner scope ends the lock before the block is detached below.
        LockedBlock locked(loaded.memory);
        if (!locked.header)
            return false;
        // Entries beyond the file's own colours stay zero, that is black, from the zeroed
        // allocation.
        if (bits <= 8 && (stream.Seek(long(paletteAt), 0) != long(paletteAt) ||
                          stream.Read(locked.Palette(), DWORD(4 * fileColours)) != int(4 * fileColours)))
            return false;
        if (stream.Seek(long(pixelsAt), 0) != long(pixelsAt) ||
            stream.Read(locked.Pixels(), DWORD(imageBytes)) != int(imageBytes))
            return false;
    }
    Attach(loaded.Detach());
    return true;
}

bool PackedDib::LoadTga(const char* path, int streamMode, const Blob* blob)
{
    DataStream stream;
    if (!stream.Open(path, streamMode, blob))
        return false;
    const std::unique_ptr<TgaImage> tga(stream.ReadTga());
    if (!tga || tga->imageType != kTgaTrueColour || tga->pixelDepth != 32 || tga->width == 0 || tga->height == 0)
        return false;
    // Four bytes a pixel always give a multiple of 4, so these rows have the same length as the
    // block's and need no padding.
    const size_t rowBytes = size_t(tga->width) * 4;
    // Guards the copy below, which trusts the width and height for its reads.
    if (tga->pixelByteCount < rowBytes * tga->height)
        return false;
    PackedDib loaded;
    if (!loaded.Allocate(tga->width, tga->height, 32))
        return false;
    {
        LockedBlock locked(loaded.memory);
        if (!locked.header)
            return false;
        // TGA rows run bottom-up like the block's unless the descriptor puts the origin at the top.
        const bool topOrigin = tga->descriptor & kTgaTopOrigin;
        for (int row = 0; row < tga->height; ++row) {
            // With three rows and a top origin, block row 0 takes stored row 2, the bottom of the
            // picture.
            const int stored = topOrigin ? tga->height - 1 - row : row;
            std::memcpy(locked.Pixels() + rowBytes * row, tga->pixels + rowBytes * stored, rowBytes);
        }
    }
    Attach(loaded.Detach());
    return true;
}

void PackedDib::Draw(HDC dc, const RECT* destination, HGLOBAL block, const RECT* source)
{
    if (!destination)
        return;
    LockedBlock locked(block);
    if (!locked.header)
        return;
    const BITMAPINFOHEADER& header = *locked.header;
    const LONG rows = LONG(Magnitude(header.biHeight));
    const RECT whole{0, 0, header.biWidth, rows};
    const RECT& from = source ? *source : whole;
    const int sourceWidth = from.right - from.left, sourceHeight = from.bottom - from.top;
    const int width = destination->right - destination->left, height = destination->bottom - destination->top;
    // The DIB's own y counts from its bottom row when its rows run bottom-up.
    const int dibY = header.biHeight > 0 ? rows - from.bottom : from.top;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(&header);
    // Equal sizes are copied pixel for pixel, leaving the stretch mode of the DC untouched.
    if (width == sourceWidth && height == sourceHeight) {
        SetDIBitsToDevice(dc, destination->left, destination->top, DWORD(width), DWORD(height), from.left, dibY, 0,
                          UINT(rows), locked.Pixels(), info, DIB_RGB_COLORS);
        return;
    }
    const int previous = SetStretchBltMode(dc, HALFTONE);
    StretchDIBits(dc, destination->left, destination->top, width, height, from.left, dibY, sourceWidth, sourceHeight,
                  locked.Pixels(), info, DIB_RGB_COLORS, SRCCOPY);
    // The DC belongs to the caller, so its mode is put back; zero means that setting it had
    // failed.
    if (previous)
        SetStretchBltMode(dc, previous);
}

void PackedDib::DrawAt(HDC dc, int x, int y) const
{
    // The destination has the image's own size, with the sign of a top-down height removed, so
    // Draw takes its unstretched path.
    const RECT destination{x, y, x + width, y + (height < 0 ? -height : height)};
    Draw(dc, &destination, memory, nullptr);
}
