// Reads any bytes as a model's skin block; a block that reads is written again, read back, and every
// combination's palette is filled, so that the checked ids and influences are really used.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Blob.h"
#include "core/DataStream.h"
#include "models/SkinData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Blob bytes;
    bytes.Assign(DWORD(size), data);
    DataStream in;
    SkinData skin;
    if (!in.Open(nullptr, DataStream::kMemory, &bytes) || !skin.Read(in))
        return 0;
    D3DXMATRIX palette[SkinData::kMaxPalette];
    for (uint32_t i = 0; i <= skin.combinationCount; ++i)
        skin.FillPalette(i, nullptr, palette);
    AxisBox box = {}, bounds;
    skin.ComputeBounds(&bounds, box, nullptr, nullptr, 0);

    DataStream out;
    out.OpenMemoryForWriting();
    if (!skin.Write(out))
        return 0;
    Blob* written = out.TakeWritten();
    DataStream again;
    SkinData copy;
    // What the writer made of a block the reader took, the reader takes again.
    if (!written || !again.Open(nullptr, DataStream::kMemory, written) || !copy.Read(again) ||
        copy.BoneCount() != skin.BoneCount() || copy.combinationCount != skin.combinationCount)
        std::abort();
    delete written;
    return 0;
}
