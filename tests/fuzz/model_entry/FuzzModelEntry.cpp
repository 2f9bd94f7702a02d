// The model reader on arbitrary bytes, over a headless device so that geometry is read into real
// buffers: whatever it accepts is picked, copied, placed with its part controllers moving it, and
// deleted, and must stay inside what it read.
#include "core/Blob.h"
#include "core/DataStream.h"
#include "models/MeshCache.h"
#include "models/MeshFrame.h"
#include "models/MeshInstance.h"
#include "models/PartControllerSet.h"
#include "models/PartPlayerList.h"
#include "models/PointSetList.h"
#include "render/DXDeviceList.h"

#include <cstdlib>

namespace {

// Makes a 16 by 16 windowed device. Null comes back if Direct3D cannot start or if CreateDevice
// fails, because device starts as null and the result code is not looked at.
IDirect3DDevice9* MakeDevice()
{
    // The final 0 leaves a video driver already chosen in the environment as it is.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d)
        return nullptr;
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 16;
    p.BackBufferHeight = 16;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IDirect3DDevice9* device = MakeDevice();
    g_CurrentDevice = device;
    g_CurrentDeviceIndex = 0;
    Blob entry;
    // The size is compared before the cast to DWORD, which would cut it short; an empty input
    // skips Assign and goes on with an empty entry.
    if (size > 0xFFFFFFFFu || (size && !entry.Assign(DWORD(size), data)))
        return 0;
    MeshFrame* model = g_MeshCache.LoadFromBlob(nullptr, DataStream::kMemory, &entry);
    if (!model)
        return 0;
    // Both rays pass through the origin, one along +z, the other straight down.
    const Ray rays[2] = {{D3DXVECTOR3(0, 0, -100), D3DXVECTOR3(0, 0, 1)}, {D3DXVECTOR3(0, 100, 0), D3DXVECTOR3(0, -1, 0)}};
    for (const Ray& ray : rays) {
        PickResult result;
        model->PickTree(ray, false, nullptr, &result);
        model->PickTree(ray, true, nullptr, &result);
    }
    MeshFrame copy(*model);
    {
        // The inner scope destroys the instance and the players before the model they use is
        // deleted.
        MeshInstance instance;
        instance.SetMesh(0, model);
        if (model->pointSets)
            model->pointSets->BindVertexStride(instance.stride);
        PartPlayerList players;
        g_PartControllerSets.Acquire(model)->CreatePlayers(&players);
        players.StartAll();
        for (float dt : {0.0f, 0.25f, 3.0f})
            players.Apply(dt, instance.vertexBuffers.VertexBuffer(0), instance.stride);
        // Pairs with Acquire and is keyed by the model's pointer, so it has to run before the
        // delete.
        g_PartControllerSets.Release(model);
    }
    delete model;
    return 0;
}
