// A species' attribute file ("att") and raw block ("att+") from any bytes: whatever reads must leave
// deformer entries whose names end inside their fields, and a block that a body's spine swims by.
#include "aquarium/BodySpine.h"
#include "aquarium/CreatureMotion.h"
#include "aquarium/FishAttributes.h"
#include "core/Blob.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    Blob bytes;
    if (size && !bytes.Assign(DWORD(size), data))
        return 0;
    FishAttributes attributes(10201);
    attributes.ReadXFile(&bytes);
    for (const DeformerEntry* entry : attributes.deformers) {
        if (!std::memchr(entry->name, 0, sizeof entry->name))
            std::abort();
        if (entry->parameters.size && !entry->parameters.data)
            std::abort();
    }
    FishAttributes raw(10201);
    raw.ReadRawBlock(&bytes);
    for (const FishAttributes* record : {&attributes, &raw}) {
        AxisBox box;
        box.min = D3DXVECTOR3(-0.1f, -0.2f, -0.5f);
        box.max = D3DXVECTOR3(0.1f, 0.2f, 0.5f);
        BodySpine spine;
        spine.BuildFromMesh(box, record->block.SegmentCount);
        spine.SetAttributes(&record->block);
        CreatureMotion motion;
        spine.BindMotion(&motion);
        D3DXMATRIX place;
        D3DXMatrixIdentity(&place);
        spine.Reset(place);
        BodySpine::SetTimeStep(1.f / 60.f);
        spine.StartTurn(0.5f, 1.f, false);
        for (int frame = 0; frame < 4; ++frame)
            spine.Update(1.f / 60.f);
        spine.WeightAt(0.f, 0.01f);
    }
    return 0;
}
