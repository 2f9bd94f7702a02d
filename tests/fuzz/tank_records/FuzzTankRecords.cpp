// A tank whose "Model.info" and marker-box entry are arbitrary bytes, over a fixed "Model.vmf" of a
// rock, a plant and a decor model on a headless device: the input's first two bytes give the length of
// "Model.info", the rest is the marker-box entry. Whatever loads is listed, culled, sorted, moved and
// drawn, then cleared.
#include "aquarium/SceneBox.h"
#include "aquarium/SwayingPlant.h"
#include "aquarium/TankParams.h"
#include "aquarium/TankScene.h"
#include "content/common/ArchiveBuilder.h"
#include "core/Blob.h"
#include "core/PackFile.h"
#include "models/MeshCache.h"
#include "models/ModelWriter.h"
#include "render/Camera.h"
#include "render/DXDeviceList.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Gives null when Direct3D or the device cannot be made, and the fuzz entry point then returns at
// once for every input.
IDirect3DDevice9* MakeDevice()
{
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

struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

// A box of two subsets, the second translucent.
ModelNode Box()
{
    ModelNode node;
    node.fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the signs of x, y and z, so i = 5 is the corner (1, -1, 1).
        const Vertex v = {i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f, 0, 1, 0, 0, 0};
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
        node.vertices.insert(node.vertices.end(), bytes, bytes + sizeof v);
    }
    // Two triangles over corners 0 to 3, the z = -1 face, then two over corners 4 to 7, the z = 1
    // face; the other four sides are left open.
    node.indices = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6};
    // The back subset starts at index 6, past the 2 * 3 indices of the front one, and uses the
    // four vertices from 4 on.
    MeshSubset front = {0, 0, 2, 0, 4, {}}, back = {1, 6, 2, 4, 4, {}};
    node.subsets = {front, back};
    ModelMaterial opaque, clear;
    opaque.material.cullMode = D3DCULL_NONE;
    clear.material.cullMode = D3DCULL_NONE;
    clear.material.alphaFlag = 1;
    // The order counts: the subsets name their materials by position, so the translucent one has
    // to be second.
    node.materials = {opaque, clear};
    node.box = {{-1, -1, -1}, {1, 1, 1}};
    return node;
}

// Each model is an archive of its own with a single "m8" entry, and the three are nested in an
// outer archive under their file names. The caller owns the result.
Blob* ModelArchive()
{
    ModelNode plant = Box();
    const SwayRecord sway = SwayingPlant::kDefaultSway;
    const auto* swayBytes = reinterpret_cast<const uint8_t*>(&sway);
    plant.sway.assign(swayBytes, swayBytes + sizeof sway);
    ModelNode decor = Box();
    decor.partControllerTag = 0x4F464544;
    const std::pair<const char*, ModelNode> models[] = {{"A.vmf", Box()}, {"B.vmf", plant}, {"C.vmf", decor}};
    ArchiveBuilder archive;
    for (const auto& [name, node] : models) {
        ArchiveBuilder model;
        model.Add("m8", WriteModelEntry(node));
        archive.Add(name, model.ToMemory());
    }
    return archive.ToMemory();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IDirect3DDevice9* device = MakeDevice();
    if (!device)
        return 0;
    g_CurrentDevice = device;
    g_CurrentDeviceIndex = 0;
    // True for the first input only, since the list is not emptied between inputs.
    if (g_DeviceList.count == 0) {
        // The list owns its entries.
        auto* entry = new DXDeviceEntry{};
        entry->device = device;
        // The entry gets a reference of its own beside the one the static pointer holds.
        device->AddRef();
        g_DeviceList.Add(entry);
    }
    static std::unique_ptr<Blob> models(ModelArchive());
    static TankScene scene;
    static TankCamera camera;

    // Both length bytes must exist before they are read, and size - 2 would wrap around below 2.
    if (size < 2)
        return 0;
    // The length is little-endian and clamped to what is there: bytes 05 01 ask for 261, but an
    // input of 10 bytes gives 8 and leaves nothing for the marker boxes.
    const size_t infoSize = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    TankParams params{};
    params.fieldOfView = 0.8f;
    params.nearClip = 0.5f;
    params.farClip = 40.f;
    params.homeEye = D3DXVECTOR3(0.f, 0.f, -9.f);
    ArchiveBuilder tank;
    tank.Add("Model.info", data + 2, infoSize);
    // The builder is handed a raw pointer that is not deleted here, so it gets a fresh copy, while
    // the static models stay for the next input.
    Blob* modelCopy = new Blob;
    modelCopy->Assign(models->size, models->data);
    tank.Add("Model.vmf", modelCopy);
    tank.Add("SeaSet.AN", &params, sizeof params);
    // With no bytes left over the entry is missing altogether, not present and empty.
    if (size > infoSize + 2)
        tank.Add(kSceneBoxEntryName, data + 2 + infoSize, size - 2 - infoSize);
    // Declared before archive, which is opened over this memory, so that it is destroyed after it.
    std::unique_ptr<Blob> bytes(tank.ToMemory());
    PackFile archive;
    if (!bytes || !archive.Open(nullptr, PackFile::Memory, bytes.get(), false))
        return 0;

    if (scene.LoadTankArchive(archive)) {
        scene.RefreshAfterLoad();
        // The camera is fitted to the box of the loaded scene, so this has to follow a successful
        // load.
        camera.SetupForTank(scene.oceanBox, g_TankParams.CameraParams());
        camera.SetViewportRect(RECT{0, 0, 16, 16});
        scene.Cull();
        scene.FrameMove(0.1f);
        scene.DrawOpaque();
        for (const DepthEntry& e : scene.depthList)
            e.object->DrawSubsetIfVisible(e.subset);
        scene.DrawLastObjects();
        scene.DrawWireframe();
    }
    // Outside the if, because the scene is static and a load that failed halfway could otherwise
    // leave objects for the next input. The scene is cleared before the model cache.
    scene.Clear();
    g_MeshCache.DeleteAll();
    return 0;
}
