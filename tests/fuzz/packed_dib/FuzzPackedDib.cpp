// The BMP and TGA readers of packed DIBs on arbitrary bytes, then every way the GUI draws what they
// read: whole, stretched, as frames and as nine-slices. A block must always hold what its header says.
#include "render/GUISkinImage.h"

#include <cstdint>

namespace {

void CheckBlock(const PackedDib& dib)
{
    if (!dib.memory)
        return;
    const BITMAPINFOHEADER* header = PackedDib::LockBlock(dib.memory);
    if (!header || header->biWidth != dib.width || header->biHeight != dib.height)
        __builtin_trap();
    GlobalUnlock(dib.memory);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Blob blob;
    if (!blob.Assign(DWORD(size), data))
        return 0;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 64, 64);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    const int pick = size ? data[size - 1] : 0;
    for (const char* name : {"Skin.bmp", "Skin.tga"}) {
        GUISkinImage image;
        if (!image.Load(uint32_t(1 + pick % 5), name, 1, &blob))
            continue;
        CheckBlock(image);
        image.DrawAt(dc, -3, 2);
        const RECT destination{0, 0, 7 + pick % 50, 3 + pick % 31};
        PackedDib::Draw(dc, &destination, image.memory, nullptr);
        image.DrawFrame(dc, 1, 1, pick % 7);
        image.DrawNineSlice(dc, 2, 3, 2 + pick % 61, 3 + pick % 37, pick % 3);
    }
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return 0;
}
