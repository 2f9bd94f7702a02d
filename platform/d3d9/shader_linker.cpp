/*
 * Turns the bound shaders into a linked GL program and keeps it for the next draw with the same
 * key. On a miss, Get wraps the source of a shader that is set, generates the half that is not,
 * and links the two. Keys hold bare addresses, so Forget must run when a shader dies, before a new
 * one can get its address. Forget and the destructor delete GL names and need the context current.
 */
#include "platform/d3d9/shader_linker.h"

#include "platform/d3d9/shader.h"

#include <epoxy/gl.h>

#include <cstring>

namespace tw::d3d9 {
namespace {

std::string RenameMain(const std::string& source)
{
    std::string out = source;
    size_t at = out.find("void main(");
    // Nine characters cover "void main" and leave the bracket: "void main() {" becomes "void
    // twUserMain() {".
    if (at != std::string::npos)
        out.replace(at, 9, "void twUserMain");
    return out;
}

}  // namespace

std::string WrapVertexShader(const std::string& source, bool flatColours)
{
    // The colour outputs' interpolation must match the generated fragment half's.
    std::string out = RenameMain(source);
    // GLSL wants #version ahead of other code, so the define goes on the line after it.
    const size_t versionEnd = out.rfind("#version", 0) == 0 ? out.find('\n') : std::string::npos;
    const std::string define =
        std::string("#define TW_COLOUR_INTERPOLATION") + (flatColours ? " flat" : "") + "\n";
    if (versionEnd != std::string::npos)
        out.insert(versionEnd + 1, define);
    // Depth goes from 0..w to -w..w: z = 0 gives -w, z = w gives w. The fixup is scaled by w so
    // that it survives the division by w.
    return out +
           "\nuniform vec4 twFixup;\n"
           "void main() {\n"
           "    twUserMain();\n"
           "    gl_Position = vec4(gl_Position.x + gl_Position.w * twFixup.x, -gl_Position.y + gl_Position.w * twFixup.y,\n"
           "                       2.0 * gl_Position.z - gl_Position.w, gl_Position.w);\n"
           "}\n";
}

std::string WrapPixelShader(const std::string& source)
{
    // Alpha is rounded to the 0 to 255 scale before the comparison: 0.5 gives floor(128.0), so
    // 128.
    return RenameMain(source) +
           "\nuniform float twAlphaRef;\nuniform int twAlphaFunc;\n"
           "void main() {\n"
           "    twUserMain();\n"
           "    float a = floor(twFragColor.a * 255.0 + 0.5), r = twAlphaRef;\n"
           "    bool pass = twAlphaFunc == 1 ? false : twAlphaFunc == 2 ? a < r : twAlphaFunc == 3 ? a == r :\n"
           "                twAlphaFunc == 4 ? a <= r : twAlphaFunc == 5 ? a > r : twAlphaFunc == 6 ? a != r :\n"
           "                twAlphaFunc == 7 ? a >= r : true;\n"
           "    if (!pass) discard;\n"
           "}\n";
}

size_t ShaderLinker::KeyHash::operator()(const Key& key) const
{
    return FfKeyHash()(key.fixed) ^ (std::hash<const void*>()(key.vertex) * 31) ^ std::hash<const void*>()(key.pixel);
}

ShaderLinker::~ShaderLinker()
{
    for (auto& [key, program] : programs_)
        glDeleteProgram(program->name);
}

Program* ShaderLinker::Get(const VertexShader* vertex, const PixelShader* pixel, const FfKey& fixed)
{
    Key key{vertex, pixel, {}};
    std::memset(&key.fixed, 0, sizeof key.fixed);
    // With both shaders set the fixed part stays zero, so changes of fixed-function state do not
    // link the same pair again.
    if (!vertex || !pixel)
        key.fixed = fixed;
    auto found = programs_.find(key);
    if (found != programs_.end())
        return found->second.get();
    std::string vs = vertex ? WrapVertexShader(vertex->Source(), !pixel && fixed.flat) : VertexSource(fixed);
    std::string fs = pixel ? WrapPixelShader(pixel->Source()) : FragmentSource(fixed);
    std::unique_ptr<Program> program = BuildProgram(vs, fs);
    // A failure is not stored, so the next Get with this key builds again.
    if (!program)
        return nullptr;
    Program* result = program.get();
    programs_.emplace(key, std::move(program));
    return result;
}

void ShaderLinker::Forget(const void* shader)
{
    for (auto it = programs_.begin(); it != programs_.end();) {
        if (it->first.vertex == shader || it->first.pixel == shader) {
            glDeleteProgram(it->second->name);
            it = programs_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace tw::d3d9
