/*
 * Keeps each shader's GLSL text and, when a shader dies, has its device forget it, since linked
 * programs are found by shader address.
 */
#include "platform/d3d9/shader.h"

#include "platform/d3d9/device.h"

namespace tw::d3d9 {

VertexShader::VertexShader(Device* device, std::string source) : DeviceChild(device), source_(std::move(source)) {}

PixelShader::PixelShader(Device* device, std::string source) : DeviceChild(device), source_(std::move(source)) {}

VertexShader::~VertexShader() { device_->ForgetShader(this); }

PixelShader::~PixelShader() { device_->ForgetShader(this); }

}  // namespace tw::d3d9
