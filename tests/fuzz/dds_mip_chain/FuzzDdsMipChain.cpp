// The renderer's walk over a DDS mip chain on arbitrary bytes: every level it hands out must lie inside
// the image, whatever the header claims.
#include "core/Blob.h"
#include "render/DdsMipChain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Blob image;
    if (size == 0 || size > 0xFFFFFFFFu || !image.Assign((DWORD)size, data))
        return 0;
    for (UINT level = 0; level < 16; ++level) {
        UINT width, height;
        D3DFORMAT format;
        const BYTE* bits = WalkDdsMipChain(&image, level, &width, &height, &format);
        if (!bits)
            break;
        size_t bytes = GetLevelSize(width, height, format);
        if (bits < image.data || bits + bytes > image.data + image.size)
            __builtin_trap();
        volatile BYTE last = bits[bytes - 1];
        (void)last;
    }
    return 0;
}
