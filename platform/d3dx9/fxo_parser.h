// The ".fxo" effect text (grammar in fxo.md) read into a description that effects are built from.
#pragma once

#include "platform/win/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace tw::d3dx9 {

enum class FxType { Bool, Int, Float, Texture, String };

struct FxValueType {
    FxType type = FxType::Float;
    int rows = 1, columns = 1;
    int elements = 0;  // 0: not an array

    // 32-bit components of the whole value (textures and strings have none).
    int Components() const
    {
        return type == FxType::Texture || type == FxType::String ? 0 : rows * columns * (elements ? elements : 1);
    }
    bool operator==(const FxValueType&) const = default;
};

struct FxAnnotation {
    FxValueType type;
    std::string name;
    std::vector<uint32_t> words;  // floats as their bits, ints and bools as numbers
    std::string text;             // string annotations
};

struct FxParameter {
    FxValueType type;
    std::string name;
    bool shared = false;
    std::vector<uint32_t> defaults;  // Components() words, zero where the file gives none
    std::vector<FxAnnotation> annotations;
};

struct FxState {
    DWORD index;  // stage or sampler unit; 0 for render states
    DWORD state;
    DWORD value;
};

struct FxSampler {
    DWORD unit;
    std::string name;     // the GLSL name of the sampler
    std::string texture;  // the texture parameter it reads
    std::vector<FxState> states;
};

struct FxPass {
    std::string name;
    std::vector<FxState> renderStates;
    std::vector<FxState> stageStates;
    std::vector<FxSampler> samplers;
    std::string vertex;
    std::string fragment;  // empty: the fixed-function fragment stage
};

struct FxTechnique {
    std::string name;
    int level = 0;
    std::vector<FxAnnotation> annotations;
    std::vector<FxPass> passes;
};

struct FxSource {
    std::vector<FxParameter> parameters;
    std::vector<FxTechnique> techniques;
};

// False with a message naming the line on any error.
bool ParseFxo(std::string_view text, FxSource& out, std::string& error);

}  // namespace tw::d3dx9
