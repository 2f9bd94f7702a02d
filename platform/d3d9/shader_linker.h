// Programs linked from the current shaders: both GLSL shaders of the effect services, or one of them
// with the fixed-function half generated for the current states.
#pragma once

#include "platform/d3d9/fixed_function.h"

#include <memory>
#include <unordered_map>

namespace tw::d3d9 {

class VertexShader;
class PixelShader;

class ShaderLinker {
public:
    ShaderLinker() = default;
    ShaderLinker(const ShaderLinker&) = delete;
    ShaderLinker& operator=(const ShaderLinker&) = delete;
    ~ShaderLinker();

    // Null when the code does not compile or link.
    Program* Get(const VertexShader* vertex, const PixelShader* pixel, const FfKey& key);
    // Drops every program made with the shader.
    void Forget(const void* shader);

private:
    struct Key {
        const void* vertex;
        const void* pixel;
        FfKey fixed;
        bool operator==(const Key& other) const
        {
            return vertex == other.vertex && pixel == other.pixel && fixed == other.fixed;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    std::unordered_map<Key, std::unique_ptr<Program>, KeyHash> programs_;
};

// The effect services' code is wrapped: its main runs first, then the layer's part (the clip-space
// conventions after a vertex shader, the alpha test after a pixel shader). Vertex code that starts
// with a #version line gets TW_COLOUR_INTERPOLATION defined after it: "flat" when its colours feed a
// flat-shaded fixed-function fragment half, else nothing.
std::string WrapVertexShader(const std::string& source, bool flatColours = false);
std::string WrapPixelShader(const std::string& source);

}  // namespace tw::d3d9
