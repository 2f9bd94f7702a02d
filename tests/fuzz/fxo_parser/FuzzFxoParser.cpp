// The effect text reader on arbitrary bytes: it must answer, never read outside the text, and what it
// accepts must hold together (defaults sized to their types, samplers naming texture parameters).
#include "platform/d3dx9/fxo_parser.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tw::d3dx9::FxSource source;
    std::string error;
    if (!tw::d3dx9::ParseFxo(std::string_view(reinterpret_cast<const char*>(data), size), source, error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    for (const tw::d3dx9::FxParameter& p : source.parameters)
        if (p.defaults.size() != size_t(p.type.Components()))
            __builtin_trap();
    for (const tw::d3dx9::FxTechnique& t : source.techniques)
        for (const tw::d3dx9::FxPass& pass : t.passes) {
            if (pass.vertex.empty())
                __builtin_trap();
            for (const tw::d3dx9::FxSampler& s : pass.samplers) {
                bool found = false;
                for (const tw::d3dx9::FxParameter& p : source.parameters)
                    found |= p.name == s.texture && p.type.type == tw::d3dx9::FxType::Texture;
                if (!found)
                    __builtin_trap();
            }
        }
    return 0;
}
