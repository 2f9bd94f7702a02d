/*
 * Records two Direct3D state blocks per device from one callback and uses them as a pair: the
 * first keeps the device's own values, the second holds the wanted ones. Record comes first; then
 * Begin and End bracket the drawing on one device. The arrays are indexed by device number.
 */
#include "render/StateBlockPair.h"

#include "render/DXDeviceList.h"

StateBlockPair::~StateBlockPair()
{
    Release();
    blocks[0].RemoveAll();
    blocks[1].RemoveAll();
}

void StateBlockPair::BeginRecording()
{
    // Slots are added once, for the device count at that moment.
    if (blocks[0].count == 0)
        for (DynArray<IDirect3DStateBlock9*>& array : blocks)
            for (int i = 0; i < g_DeviceList.DeviceCount(); ++i)
                array.Add(nullptr);
    g_CurrentDevice->BeginStateBlock();
}

void StateBlockPair::Record(void (*callback)(int device))
{
    if (!callback || !g_CurrentDevice)
        return;
    for (int i = 0; i < g_DeviceList.DeviceCount(); ++i) {
        g_DeviceList.MakeCurrent(i);
        if (!g_CurrentDevice)
            continue;
        // The callback runs twice per device and must set the same states both times, or End would
        // not restore everything Begin changes.
        for (DynArray<IDirect3DStateBlock9*>& array : blocks) {
            BeginRecording();
            callback(i);
            IDirect3DStateBlock9* block = nullptr;
            if (FAILED(g_CurrentDevice->EndStateBlock(&block)))
                block = nullptr;
            if (i < array.count) {
                if (array[uint32_t(i)])
                    array[uint32_t(i)]->Release();
                array[uint32_t(i)] = block;
            } else if (block) {
                block->Release();
            }
        }
    }
    g_DeviceList.MakeCurrent(0);
}

void StateBlockPair::Begin()
{
    const int i = g_CurrentDeviceIndex;
    if (i < 0 || i >= blocks[0].count || !blocks[0][uint32_t(i)] || !blocks[1][uint32_t(i)])
        return;
    // Capture refreshes just the states named in the block and must precede Apply. A second Begin
    // before End would save the wanted states as the old ones.
    blocks[0][uint32_t(i)]->Capture();
    blocks[1][uint32_t(i)]->Apply();
}

void StateBlockPair::End()
{
    const int i = g_CurrentDeviceIndex;
    if (i >= 0 && i < blocks[0].count && blocks[0][uint32_t(i)])
        blocks[0][uint32_t(i)]->Apply();
}

void StateBlockPair::Apply()
{
    const int i = g_CurrentDeviceIndex;
    if (i >= 0 && i < blocks[1].count && blocks[1][uint32_t(i)])
        blocks[1][uint32_t(i)]->Apply();
}

void StateBlockPair::Release()
{
    for (DynArray<IDirect3DStateBlock9*>& array : blocks)
        for (IDirect3DStateBlock9*& block : array)
            if (block) {
                block->Release();
                block = nullptr;
            }
}
