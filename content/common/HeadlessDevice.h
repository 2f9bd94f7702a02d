// A device on the headless display, with the render layer's shared services made ready for it: the device
// list, the caps, the texture cache, the program folder and the shared effect. The makers draw their
// thumbnails with it and the benchmarks their frames.
#pragma once

#include "core/PathString.h"
#include "platform/d3d9/d3d9.h"
#include "render/DXDeviceList.h"

#include <string>

class HeadlessDevice {
public:
    HeadlessDevice() = default;
    HeadlessDevice(const HeadlessDevice&) = delete;
    HeadlessDevice& operator=(const HeadlessDevice&) = delete;
    // Whatever the owner made on the device must be gone before this runs.
    ~HeadlessDevice();

    // A back buffer of width x height with a depth buffer, the effects read from programFolder/Shader.
    bool Open(const std::string& programFolder, int width, int height, std::string& error);
    IDirect3DDevice9* Device() const { return m_device; }

private:
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    DXDeviceEntry m_entry{};
    PathString m_savedBase;
    bool m_sharedLoaded = false;
};
