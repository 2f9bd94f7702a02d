// Reads any bytes as an "ami" animation-set record and as a model's controller block, then plays
// every set read through a controller, so that odd keys reach the sampling and blending.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/Blob.h"
#include "core/DataStream.h"
#include "models/ANAnimSet.h"
#include "models/ANAnimSetList.h"
#include "models/ANController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Blob bytes;
    bytes.Assign(DWORD(size), data);

    ANAnimSetList pool;
    {
        auto set = std::make_unique<ANAnimSet>();
        if (set->ReadFromBlob("fuzz.ami", DataStream::kMemory, &bytes))
            pool.Add(set.release());
    }
    ANController block;
    block.registry = &pool;
    DataStream stream;
    if (stream.Open(nullptr, DataStream::kMemory, &bytes))
        block.Read(stream);

    std::unique_ptr<ANController> player(pool.CreateController(0, 0, 0));
    if (!player)
        return 0;
    D3DXMATRIX outputs[8];
    UINT registered = 0;
    for (const ANAnimSet* set : pool.sets)
        for (UINT i = 0; i < set->set->GetNumAnimations() && registered < 8; ++i) {
            const char* name = nullptr;
            set->set->GetAnimationNameByIndex(i, &name);
            D3DXMatrixIdentity(&outputs[registered]);
            player->RegisterOutput(name, &outputs[registered++], nullptr, nullptr, nullptr);
        }
    for (const ANAnimSet* set : pool.sets) {
        player->Queue(set->set);
        for (int step = 0; step < 4; ++step)
            player->Advance(0.3f);
        player->IsNearEnd(0.1f);
        player->RemainingTime();
    }
    return 0;
}
