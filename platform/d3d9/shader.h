// Vertex and pixel shaders: GLSL 330 code that the effect services hand to the device. A shader is
// device state like any other; the device links each pair it draws with once.
#pragma once

#include "platform/d3d9/device_child.h"

#include <string>

namespace tw::d3d9 {

class Device;

class VertexShader final : public DeviceChild<IDirect3DVertexShader9, Device> {
public:
    VertexShader(Device* device, std::string source);
    HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceChild::GetDevice(device); }
    const std::string& Source() const { return source_; }

private:
    ~VertexShader() override;
    std::string source_;
};

class PixelShader final : public DeviceChild<IDirect3DPixelShader9, Device> {
public:
    PixelShader(Device* device, std::string source);
    HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceChild::GetDevice(device); }
    const std::string& Source() const { return source_; }

private:
    ~PixelShader() override;
    std::string source_;
};

}  // namespace tw::d3d9
