// The fixed-function pipeline as GLSL: programs generated from the vertex layout and the states
// that shape them, cached by that key, with the uniforms each program last received.
#pragma once

#include "platform/d3d9/device_state.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace tw::d3d9 {

class Device;
class VertexDeclaration;

struct FfStage {
    uint8_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
    uint8_t textureBound;
    uint8_t texCoordSize;  // components of the stage's texture set, 0 when the layout has none
    uint8_t texCoordSet;
};

// Every byte shapes the code; equal keys share a program.
struct FfKey {
    uint8_t preTransformed, hasNormal, hasDiffuse, hasSpecular;
    uint8_t lighting, normalise, localViewer, specularEnable, flat, alphaFunc;
    // Colour sources resolved against the layout: 0 material, 1 vertex diffuse, 2 vertex specular.
    uint8_t diffuseSource, ambientSource, specularSource, emissiveSource;
    uint8_t lightTypes[kLightCount];  // 0 for a disabled light
    FfStage stages[2];

    bool operator==(const FfKey& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

struct FfKeyHash {
    size_t operator()(const FfKey& key) const;
};

// Uniform locations of a program (fixed function or linked shaders), and the group versions it has.
struct Program {
    uint32_t name = 0;
    int wvp = -1, wv = -1, normalMatrix = -1, screen = -1, fixup = -1;
    int materialDiffuse = -1, materialAmbient = -1, materialSpecular = -1, materialEmissive = -1, materialPower = -1;
    int ambient = -1, lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1,
        lightDirection = -1, lightAttenuation = -1;
    int textureFactor = -1, alphaRef = -1, alphaFunc = -1;
    uint32_t versions[8] = {};

    void FindUniforms();
};

FfKey MakeKey(const DeviceState& state, const VertexDeclaration& layout);
std::string VertexSource(const FfKey& key);
std::string FragmentSource(const FfKey& key);
// Compiles and links; 0 on failure.
uint32_t LinkProgram(const std::string& vertex, const std::string& fragment);
// A linked program with its uniforms found; null on failure.
std::unique_ptr<Program> BuildProgram(const std::string& vertex, const std::string& fragment);

class FixedFunction {
public:
    FixedFunction() = default;
    FixedFunction(const FixedFunction&) = delete;
    FixedFunction& operator=(const FixedFunction&) = delete;
    ~FixedFunction();

    // The program for the key, linked once; null when it cannot be built.
    Program* Get(const FfKey& key);
    // Brings the program's uniforms up to the device's state.
    static void Upload(Program& program, const Device& device, const uint32_t* versions);

private:
    std::unordered_map<FfKey, std::unique_ptr<Program>, FfKeyHash> programs_;
};

}  // namespace tw::d3d9
