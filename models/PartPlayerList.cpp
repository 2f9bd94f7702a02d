/*
 * Keeps the part players of one object and runs them over its vertex buffer under a single lock,
 * passing the buffer's byte size along as the limit for their writes.
 */
#include "models/PartPlayerList.h"

void PartPlayerList::StartAll()
{
    for (PartPlayer* player : *this)
        player->Start();
}

PartPlayer* PartPlayerList::FindByPartType(uint8_t type) const
{
    for (PartPlayer* player : *this)
        if (player->controller && player->controller->partType == type)
            return player;
    return nullptr;
}

void PartPlayerList::Apply(float dt, IDirect3DVertexBuffer9* vertexBuffer, UINT stride)
{
    // On each early return no player receives dt, so that time is not passed on later.
    if (count == 0 || !vertexBuffer)
        return;
    D3DVERTEXBUFFER_DESC desc;
    void* data = nullptr;
    if (FAILED(vertexBuffer->GetDesc(&desc)) || FAILED(vertexBuffer->Lock(0, 0, &data, 0)))
        return;
    const VertexSpan vertices = {static_cast<BYTE*>(data), desc.Size, stride};
    for (PartPlayer* player : *this)
        player->Apply(dt, vertices);
    vertexBuffer->Unlock();
}
