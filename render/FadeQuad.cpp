/*
 * Lets one screen quad draw on each device by pointing the base class's buffer at the current
 * device's copy.
 */
#include "render/FadeQuad.h"

#include "render/DXDeviceList.h"

FadeQuad::~FadeQuad() { FadeQuad::ReleaseBuffer(); }

void FadeQuad::ReleaseBuffer()
{
    // The buffer is element 0 of the array, which holds its reference.
    buffer = nullptr;
    buffers.ReleaseAll();
}

HRESULT FadeQuad::Upload()
{
    if (buffers.count > 0) {
        // The upload has to go to the master, and Draw may have left another device's copy here.
        buffer = buffers.VertexBuffer(0);
        HRESULT hr = ScreenQuad::Upload();
        buffers.ReplicateVertexBuffer(false);
        return hr;
    }
    HRESULT hr = ScreenQuad::Upload();
    if (FAILED(hr))
        return hr;
    buffers.SetVertexBuffer(buffer);
    return hr;
}

HRESULT FadeQuad::Draw()
{
    buffer = buffers.VertexBuffer(g_CurrentDeviceIndex);
    return ScreenQuad::Draw();
}
