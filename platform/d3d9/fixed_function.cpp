/*
 * Builds the GLSL programs that stand in for Direct3D's fixed-function pipeline and feeds them
 * their uniforms. MakeKey reduces the device state and vertex layout to an FfKey of the choices
 * that shape the shader text; FixedFunction::Get looks the key up and, on a miss, generates, links
 * and caches a program. Values such as matrices, material and light colours stay out of the key
 * and go through Upload, which sends a group only when its version differs. The GL context must be
 * current for all calls into GL, and the program must be in use for Upload.
 */
#include "platform/d3d9/fixed_function.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/vertex_declaration.h"

#include <epoxy/gl.h>

#include <cmath>

namespace tw::d3d9 {
namespace {

// Direct3D multiplies row vectors from the left, so a is applied before b. The product is built in
// a local, which lets out be the same matrix as a or b.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out)
{
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    out = r;
}

// The inverse transpose of the upper 3x3, which carries normals (row vectors) into view space.
void NormalMatrix(const D3DMATRIX& m, float out[9])
{
    float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
    float co[9] = {e * i - f * h, f * g - d * i, d * h - e * g, c * h - b * i, a * i - c * g,
                   b * g - a * h, b * f - c * e, c * d - a * f, a * e - b * d};
    float det = a * co[0] + b * co[1] + c * co[2];
    // A matrix that flattens space has no inverse; it yields all zeros instead of infinities. A
    // uniform scale of 2 has cofactors 4 and determinant 8, so normals come out scaled by 0.5
    // unless NORMALIZENORMALS is on.
    float s = std::fabs(det) > 1e-20f ? 1.f / det : 0.f;
    // The inverse is the transposed cofactors over the determinant; its transpose is the cofactors.
    for (int k = 0; k < 9; ++k)
        out[k] = co[k] * s;
}

// Indexed by D3DCMP values 1 to 8; entry 0 is a filler, since an alphaFunc of 0 emits no test. The
// names a and r are locals that FragmentSource declares just before it uses the text.
const char* kCompare[] = {"", "false", "a < r", "a == r", "a <= r", "a > r", "a != r", "a >= r", "true"};

// Writes the GLSL expression for one texture-stage argument. The names it uses are locals and
// uniforms of FragmentSource, and the suffix picks vec3 or float to suit the colour or alpha half
// of the stage.
std::string Argument(DWORD arg, int stage, bool alpha)
{
    std::string source;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: source = "vDiffuse"; break;
    case D3DTA_TEXTURE: source = "tex" + std::to_string(stage); break;
    case D3DTA_TFACTOR: source = "twTFactor"; break;
    case D3DTA_SPECULAR: source = "vSpecular"; break;
    default: source = "cur"; break;
    }
    // The two flags nest: a texture argument with both of them at stage 0 becomes vec4((vec4(1.0)
    // - tex0).a).rgb.
    if (arg & D3DTA_COMPLEMENT)
        source = "(vec4(1.0) - " + source + ")";
    if (arg & D3DTA_ALPHAREPLICATE)
        source = "vec4(" + source + ".a)";
    return source + (alpha ? ".a" : ".rgb");
}

// Joins two arguments that are both vec3 or both float; the scalar constants work with either.
// Results may leave 0..1 because FragmentSource clamps the finished stage. MODULATE has no case of
// its own and takes the default, together with the operations not listed.
std::string Operation(DWORD op, const std::string& a1, const std::string& a2, int stage)
{
    switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE2X: return "(" + a1 + " * " + a2 + " * 2.0)";
    case D3DTOP_MODULATE4X: return "(" + a1 + " * " + a2 + " * 4.0)";
    case D3DTOP_ADD: return "(" + a1 + " + " + a2 + ")";
    case D3DTOP_ADDSIGNED: return "(" + a1 + " + " + a2 + " - 0.5)";
    case D3DTOP_SUBTRACT: return "(" + a1 + " - " + a2 + ")";
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", vDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(" + a2 + ", " + a1 + ", tex" + std::to_string(stage) + ".a)";
    default: return "(" + a1 + " * " + a2 + ")";
    }
}

// Returns 1 for the vertex diffuse colour, 2 for the specular one and 0 for the material, which is
// also the fallback when the vertex lacks the colour asked for.
uint8_t ResolveSource(DWORD source, bool hasDiffuse, bool hasSpecular)
{
    if (source == D3DMCS_COLOR1 && hasDiffuse)
        return 1;
    if (source == D3DMCS_COLOR2 && hasSpecular)
        return 2;
    return 0;
}

const char* SourceExpression(uint8_t source, const char* material)
{
    return source == 1 ? "aDiffuse" : source == 2 ? "aSpecular" : material;
}

GLuint Compile(GLenum type, const std::string& source)
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Direct3D's row-major matrices for row vectors have the same memory layout as GL's column-major
// ones for column vectors, so nothing is transposed and the shader writes matrix * vector. A
// location of -1 means the program does not use the uniform.
void MatrixUniform(int location, const D3DMATRIX& m)
{
    if (location >= 0)
        glUniformMatrix4fv(location, 1, GL_FALSE, &m._11);
}

void ColourUniform(int location, const D3DCOLORVALUE& c)
{
    if (location >= 0)
        glUniform4f(location, c.r, c.g, c.b, c.a);
}

void Vec4FromColour(D3DCOLOR c, float out[4])
{
    out[0] = float((c >> 16) & 0xFF) / 255.f;
    out[1] = float((c >> 8) & 0xFF) / 255.f;
    out[2] = float(c & 0xFF) / 255.f;
    out[3] = float(c >> 24) / 255.f;
}

}  // namespace

// Hashes the raw bytes of the key, padding included, so equal keys are sure to hash alike only if
// they were zeroed before being filled, as MakeKey does.
size_t FfKeyHash::operator()(const FfKey& key) const
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&key);
    size_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof key; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Settings that are switched off leave their fields at the zero of the memset, so that states
// differing only there share one program: with lighting off, for instance, the material sources
// and light types do not split the cache.
FfKey MakeKey(const DeviceState& s, const VertexDeclaration& layout)
{
    FfKey key;
    std::memset(&key, 0, sizeof key);
    const DWORD* rs = s.renderStates;
    key.preTransformed = layout.PreTransformed();
    key.hasNormal = layout.HasNormal();
    key.hasDiffuse = layout.HasDiffuse();
    key.hasSpecular = layout.HasSpecular();
    key.lighting = rs[D3DRS_LIGHTING] && !key.preTransformed;
    key.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    key.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
    // An ALWAYS test is the same as none, and the range check keeps the value a valid index into
    // kCompare.
    key.alphaFunc = rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS && rs[D3DRS_ALPHAFUNC] >= 1 &&
                            rs[D3DRS_ALPHAFUNC] <= 8
                        ? uint8_t(rs[D3DRS_ALPHAFUNC])
                        : 0;
    if (key.lighting) {
        key.normalise = rs[D3DRS_NORMALIZENORMALS] != 0;
        key.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        const bool vertexColour = rs[D3DRS_COLORVERTEX] != 0;
        const bool d = vertexColour && key.hasDiffuse, sp = vertexColour && key.hasSpecular;
        key.diffuseSource = ResolveSource(rs[D3DRS_DIFFUSEMATERIALSOURCE], d, sp);
        key.ambientSource = ResolveSource(rs[D3DRS_AMBIENTMATERIALSOURCE], d, sp);
        key.specularSource = ResolveSource(rs[D3DRS_SPECULARMATERIALSOURCE], d, sp);
        key.emissiveSource = ResolveSource(rs[D3DRS_EMISSIVEMATERIALSOURCE], d, sp);
        for (DWORD i = 0; i < kLightCount; ++i)
            key.lightTypes[i] = s.lightEnabled[i] ? uint8_t(s.lights[i].Type) : 0;
    }
    bool active = true;
    for (int stage = 0; stage < 2; ++stage) {
        const DWORD* ts = s.stageStates[stage];
        FfStage& st = key.stages[stage];
        // Once a stage is off, active stays false and the following stage is off as well, whatever
        // its own states say.
        active = active && ts[D3DTSS_COLOROP] != D3DTOP_DISABLE && ts[D3DTSS_COLOROP] <= 26;
        if (!active) {
            st.colourOp = D3DTOP_DISABLE;
            continue;
        }
        st.colourOp = uint8_t(ts[D3DTSS_COLOROP]);
        st.colourArg1 = uint8_t(ts[D3DTSS_COLORARG1]);
        st.colourArg2 = uint8_t(ts[D3DTSS_COLORARG2]);
        st.alphaOp = uint8_t(ts[D3DTSS_ALPHAOP]);
        st.alphaArg1 = uint8_t(ts[D3DTSS_ALPHAARG1]);
        st.alphaArg2 = uint8_t(ts[D3DTSS_ALPHAARG2]);
        st.textureBound = s.textures[stage] != nullptr;
        st.texCoordSet = uint8_t(ts[D3DTSS_TEXCOORDINDEX] & 7);
        st.texCoordSize = uint8_t(layout.TexCoordSize(st.texCoordSet));
    }
    return key;
}

// Generates the vertex shader for a key. The key's choices are settled here as text, so the shader
// does not test them at run time; the out names and qualifiers have to match the inputs of
// FragmentSource.
std::string VertexSource(const FfKey& k)
{
    std::string s = "#version 330 core\n"
                    "layout(location = 0) in vec4 aPosition;\n"
                    "layout(location = 3) in vec3 aNormal;\n"
                    "layout(location = 4) in vec4 aDiffuse;\n"
                    "layout(location = 5) in vec4 aSpecular;\n";
    // One bit per coordinate set already declared: both stages may read the same set, and a second
    // declaration of the same input would not compile.
    uint32_t declared = 0;
    for (int stage = 0; stage < 2; ++stage) {
        const FfStage& st = k.stages[stage];
        if (st.colourOp != D3DTOP_DISABLE && st.texCoordSize && !(declared & (1u << st.texCoordSet))) {
            s += "layout(location = " + std::to_string(kAttribTexCoord0 + st.texCoordSet) + ") in vec4 aTex" +
                 std::to_string(st.texCoordSet) + ";\n";
            declared |= 1u << st.texCoordSet;
        }
    }
    const char* interpolation = k.flat ? "flat " : "";
    s += std::string(interpolation) + "out vec4 twDiffuse;\n" + interpolation +
         "out vec4 twSpecular;\n"
         "out vec4 twTexCoord0;\nout vec4 twTexCoord1;\n"
         "uniform mat4 twWvp;\nuniform mat4 twWv;\nuniform mat3 twNormalMatrix;\n"
         "uniform vec4 twScreen;\nuniform vec4 twFixup;\n"
         "uniform vec4 twMaterialDiffuse, twMaterialAmbient, twMaterialSpecular, twMaterialEmissive;\n"
         "uniform float twMaterialPower;\nuniform vec4 twAmbient;\n"
         "uniform vec4 twLightDiffuse[8], twLightSpecular[8], twLightAmbient[8];\n"
         "uniform vec4 twLightPosition[8], twLightDirection[8], twLightAttenuation[8];\n"
         "void main() {\n";
    // Multiplying by w undoes the divide GL performs later, so the position lands on its pixel
    // while w still gives perspective-correct interpolation. Depth goes from Direct3D's 0..1 to
    // GL's -1..1.
    if (k.preTransformed) {
        // Render-target pixels, centres on integers; rhw is 1 / w.
        s += "    float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;\n"
             "    gl_Position = vec4((aPosition.xy * twScreen.xy + twScreen.zw) * w, (2.0 * aPosition.z - 1.0) * w, w);\n";
    } else {
        // The fixup is multiplied by clip.w so that after the divide it is a constant shift. y is
        // negated, which puts the top row of the image at the bottom of the GL window, as in the
        // pre-transformed path; z goes from 0..w to -w..w.
        s += "    vec4 clip = twWvp * vec4(aPosition.xyz, 1.0);\n"
             "    gl_Position = vec4(clip.x + clip.w * twFixup.x, -clip.y + clip.w * twFixup.y, 2.0 * clip.z - clip.w, clip.w);\n";
    }
    s += k.hasDiffuse ? "    vec4 diffuse = aDiffuse;\n" : "    vec4 diffuse = vec4(1.0);\n";
    s += k.hasSpecular ? "    vec4 specular = aSpecular;\n" : "    vec4 specular = vec4(0.0);\n";
    if (k.lighting) {
        // Lighting happens in view space, where the eye is at the origin. Without a normal N is
        // zero, so lights add only their ambient part.
        s += "    vec3 P = (twWv * vec4(aPosition.xyz, 1.0)).xyz;\n";
        s += k.hasNormal ? "    vec3 N = twNormalMatrix * aNormal;\n" : "    vec3 N = vec3(0.0);\n";
        if (k.normalise && k.hasNormal)
            s += "    N = normalize(N);\n";
        s += std::string("    vec4 Md = ") + SourceExpression(k.diffuseSource, "twMaterialDiffuse") + ";\n" +
             "    vec4 Ma = " + SourceExpression(k.ambientSource, "twMaterialAmbient") + ";\n" +
             "    vec4 Ms = " + SourceExpression(k.specularSource, "twMaterialSpecular") + ";\n" +
             "    vec4 Me = " + SourceExpression(k.emissiveSource, "twMaterialEmissive") + ";\n" +
             "    vec3 ambient = twAmbient.rgb, lit = vec3(0.0), shine = vec3(0.0);\n"
             "    vec3 V = " + (k.localViewer ? "normalize(-P)" : "vec3(0.0, 0.0, -1.0)") + ";\n";
        // The loop is unrolled into the text, one braced block per enabled light, so the blocks
        // can reuse the names L and atten. A light keeps its own index, because Upload sends the
        // arrays with all slots in place.
        for (DWORD i = 0; i < kLightCount; ++i) {
            if (!k.lightTypes[i])
                continue;
            std::string n = std::to_string(i);
            s += "    {\n";
            if (k.lightTypes[i] == D3DLIGHT_DIRECTIONAL) {
                s += "        vec3 L = -twLightDirection[" + n + "].xyz;\n        float atten = 1.0;\n";
            } else {
                // k holds the three attenuation factors and, in w, the range. Factors of 1, 0.5
                // and 0 at distance 2 give 1 / 2 = 0.5; the lower bound of 1e-6 stops a division
                // by zero when the factors are all 0.
                s += "        vec3 d = twLightPosition[" + n + "].xyz - P;\n"
                     "        float dist = length(d);\n"
                     "        vec3 L = dist > 0.0 ? d / dist : vec3(0.0);\n"
                     "        vec4 k = twLightAttenuation[" + n + "];\n"
                     "        float atten = dist > k.w ? 0.0 : 1.0 / max(k.x + k.y * dist + k.z * dist * dist, 1e-6);\n";
            }
            s += "        float NdotL = max(dot(N, L), 0.0);\n"
                 "        ambient += twLightAmbient[" + n + "].rgb * atten;\n"
                 "        lit += twLightDiffuse[" + n + "].rgb * NdotL * atten;\n";
            if (k.specularEnable)
                s += "        if (NdotL > 0.0) shine += twLightSpecular[" + n +
                     "].rgb * pow(max(dot(N, normalize(L + V)), 0.0), twMaterialPower) * atten;\n";
            s += "    }\n";
        }
        // Ambient and direct light add up before the clamp, so only the total saturates. Alpha
        // comes from the diffuse source alone and no light changes it.
        s += "    diffuse = clamp(vec4(Me.rgb + Ma.rgb * ambient + Md.rgb * lit, Md.a), 0.0, 1.0);\n"
             "    specular = clamp(vec4(Ms.rgb * shine, Ms.a), 0.0, 1.0);\n";
    }
    s += "    twDiffuse = diffuse;\n    twSpecular = specular;\n";
    for (int stage = 0; stage < 2; ++stage) {
        const FfStage& st = k.stages[stage];
        std::string out = "    twTexCoord" + std::to_string(stage) + " = ";
        if (st.colourOp != D3DTOP_DISABLE && st.texCoordSize)
            s += out + "aTex" + std::to_string(st.texCoordSet) + ";\n";
        else
            s += out + "vec4(0.0, 0.0, 0.0, 1.0);\n";
    }
    s += "}\n";
    return s;
}

// Generates the fragment shader, in which cur carries the result from stage to stage. It starts as
// the diffuse colour, so with stage 0 disabled the vertex colour goes straight to the specular sum
// and the alpha test.
std::string FragmentSource(const FfKey& k)
{
    const char* interpolation = k.flat ? "flat " : "";
    std::string s = std::string("#version 330 core\n") + interpolation + "in vec4 twDiffuse;\n" + interpolation +
                    "in vec4 twSpecular;\n"
                    "in vec4 twTexCoord0;\nin vec4 twTexCoord1;\n"
                    "uniform sampler2D twSampler0;\nuniform sampler2D twSampler1;\n"
                    "uniform vec4 twTFactor;\nuniform float twAlphaRef;\n"
                    "out vec4 twFragColor;\n"
                    "void main() {\n"
                    "    vec4 vDiffuse = twDiffuse;\n    vec4 vSpecular = twSpecular;\n    vec4 cur = vDiffuse;\n";
    for (int stage = 0; stage < 2; ++stage) {
        const FfStage& st = k.stages[stage];
        if (st.colourOp == D3DTOP_DISABLE)
            break;
        std::string n = std::to_string(stage);
        // An unbound texture samples as opaque white.
        s += "    vec4 tex" + n + " = " +
             (st.textureBound ? "texture(twSampler" + n + ", twTexCoord" + n + ".xy)" : std::string("vec4(1.0)")) +
             ";\n";
        std::string colour = Operation(st.colourOp, Argument(st.colourArg1, stage, false),
                                       Argument(st.colourArg2, stage, false), stage);
        std::string alpha = st.alphaOp == D3DTOP_DISABLE
                                ? std::string("cur.a")
                                : Operation(st.alphaOp, Argument(st.alphaArg1, stage, true),
                                            Argument(st.alphaArg2, stage, true), stage);
        s += "    cur = clamp(vec4(" + colour + ", " + alpha + "), 0.0, 1.0);\n";
    }
    // Specular is added once, after the last stage, and leaves alpha alone, so it cannot change
    // the alpha test.
    if (k.specularEnable)
        s += "    cur.rgb = min(cur.rgb + vSpecular.rgb, vec3(1.0));\n";
    if (k.alphaFunc) {
        // Alpha is rounded to a whole number in 0..255, the scale of twAlphaRef, so that equality
        // tests work: 0.5 becomes floor(128.0) = 128.
        s += "    float a = floor(cur.a * 255.0 + 0.5), r = twAlphaRef;\n"
             "    if (!(" + std::string(kCompare[k.alphaFunc]) + ")) discard;\n";
    }
    s += "    twFragColor = cur;\n}\n";
    return s;
}

uint32_t LinkProgram(const std::string& vertex, const std::string& fragment)
{
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    static const char* const kNames[kAttribCount] = {
        "aPosition", "aBlendWeight", "aBlendIndices", "aNormal", "aDiffuse", "aSpecular", "aTangent", "aBinormal",
        "aTex0", "aTex1", "aTex2", "aTex3", "aTex4", "aTex5", "aTex6", "aTex7"};
    // Locations take effect at the next link, so they must be bound before glLinkProgram. The
    // order of kNames is the attribute numbering, in step with the layout qualifiers that
    // VertexSource writes.
    for (int i = 0; i < kAttribCount; ++i)
        glBindAttribLocation(program, GLuint(i), kNames[i]);
    glBindFragDataLocation(program, 0, "twFragColor");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

std::unique_ptr<Program> BuildProgram(const std::string& vertex, const std::string& fragment)
{
    auto program = std::make_unique<Program>();
    program->name = LinkProgram(vertex, fragment);
    if (!program->name)
        return nullptr;
    program->FindUniforms();
    return program;
}

// Looks up each uniform by name; one the program lacks yields -1. The generated shaders have no
// twAlphaFunc, as their test is fixed in the text, so alphaFunc is -1 for them.
void Program::FindUniforms()
{
    auto at = [&](const char* uniform) { return glGetUniformLocation(name, uniform); };
    wvp = at("twWvp"), wv = at("twWv"), normalMatrix = at("twNormalMatrix");
    screen = at("twScreen"), fixup = at("twFixup");
    materialDiffuse = at("twMaterialDiffuse"), materialAmbient = at("twMaterialAmbient");
    materialSpecular = at("twMaterialSpecular"), materialEmissive = at("twMaterialEmissive");
    materialPower = at("twMaterialPower"), ambient = at("twAmbient");
    lightDiffuse = at("twLightDiffuse"), lightSpecular = at("twLightSpecular"), lightAmbient = at("twLightAmbient");
    lightPosition = at("twLightPosition"), lightDirection = at("twLightDirection");
    lightAttenuation = at("twLightAttenuation");
    textureFactor = at("twTFactor"), alphaRef = at("twAlphaRef"), alphaFunc = at("twAlphaFunc");
    // Sampler twSamplerN reads unit N. glUniform1i acts on the program in use, so this one is made
    // current for the moment and the previous one put back.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(name);
    for (int unit = 0; unit < 16; ++unit) {
        std::string sampler = "twSampler" + std::to_string(unit);
        int location = at(sampler.c_str());
        if (location >= 0)
            glUniform1i(location, unit);
    }
    glUseProgram(GLuint(previous));
}

// The GL names are freed here, so the context that owns them must still be current.
FixedFunction::~FixedFunction()
{
    for (auto& [key, program] : programs_)
        glDeleteProgram(program->name);
}

// The cache owns the program, and the pointer stays valid as the map grows because the map holds
// unique_ptrs. A failed build is not remembered: the next call with that key tries again.
Program* FixedFunction::Get(const FfKey& key)
{
    auto found = programs_.find(key);
    if (found != programs_.end())
        return found->second.get();
    std::unique_ptr<Program> program = BuildProgram(VertexSource(key), FragmentSource(key));
    if (!program)
        return nullptr;
    Program* result = program.get();
    programs_.emplace(key, std::move(program));
    return result;
}

// Brings the uniforms of p up to date, group by group, and notes the version sent. Each program
// keeps its own versions, so one left unused for a while catches up at its next upload. The
// glUniform calls act on the program in use, which must be p.
void FixedFunction::Upload(Program& p, const Device& device, const uint32_t* versions)
{
    const DeviceState& s = device.State();
    if (p.versions[kUniformTransform] != versions[kUniformTransform]) {
        const D3DMATRIX& world = s.transforms[10];
        const D3DMATRIX& view = s.transforms[0];
        const D3DMATRIX& projection = s.transforms[1];
        D3DMATRIX wv, wvp;
        Multiply(world, view, wv);
        Multiply(wv, projection, wvp);
        MatrixUniform(p.wvp, wvp);
        MatrixUniform(p.wv, wv);
        if (p.normalMatrix >= 0) {
            float n[9];
            NormalMatrix(wv, n);
            glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, n);
        }
        p.versions[kUniformTransform] = versions[kUniformTransform];
    }
    if (p.versions[kUniformViewport] != versions[kUniformViewport]) {
        const D3DVIEWPORT9& vp = s.viewport;
        // For a 640 pixel wide viewport at X 0, pixel 0 maps to 1 / 640 - 1, which is window
        // position 0.5. One pixel spans 2 / 640, so the 1 / 640 of the fixup is half a pixel.
        const float w = float(vp.Width), h = float(vp.Height);
        // Pre-transformed: pixel x maps to GL window x + 0.5 inside the viewport.
        if (p.screen >= 0)
            glUniform4f(p.screen, 2.f / w, 2.f / h, (1.f - 2.f * float(vp.X)) / w - 1.f,
                        (1.f - 2.f * float(vp.Y)) / h - 1.f);
        // Transformed: Direct3D's pixel centres lie half a pixel from GL's; y runs down.
        if (p.fixup >= 0)
            glUniform4f(p.fixup, 1.f / w, 1.f / h, 0.f, 0.f);
        p.versions[kUniformViewport] = versions[kUniformViewport];
    }
    if (p.versions[kUniformMaterial] != versions[kUniformMaterial]) {
        ColourUniform(p.materialDiffuse, s.material.Diffuse);
        ColourUniform(p.materialAmbient, s.material.Ambient);
        ColourUniform(p.materialSpecular, s.material.Specular);
        ColourUniform(p.materialEmissive, s.material.Emissive);
        if (p.materialPower >= 0)
            glUniform1f(p.materialPower, s.material.Power);
        p.versions[kUniformMaterial] = versions[kUniformMaterial];
    }
    // Light positions and directions are sent in view space, so a change of the view matrix has to
    // change this version as well as the transform one. The global ambient colour belongs to this
    // group too.
    if (p.versions[kUniformLights] != versions[kUniformLights]) {
        float ambient[4];
        Vec4FromColour(s.renderStates[D3DRS_AMBIENT], ambient);
        if (p.ambient >= 0)
            glUniform4fv(p.ambient, 1, ambient);
        float diffuse[kLightCount][4], specular[kLightCount][4], lightAmbient[kLightCount][4];
        float position[kLightCount][4], direction[kLightCount][4], attenuation[kLightCount][4];
        const D3DMATRIX& v = s.transforms[0];
        for (DWORD i = 0; i < kLightCount; ++i) {
            const D3DLIGHT9& l = s.lights[i];
            const float c[3][4] = {{l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Diffuse.a},
                                   {l.Specular.r, l.Specular.g, l.Specular.b, l.Specular.a},
                                   {l.Ambient.r, l.Ambient.g, l.Ambient.b, l.Ambient.a}};
            std::memcpy(diffuse[i], c[0], sizeof c[0]);
            std::memcpy(specular[i], c[1], sizeof c[1]);
            std::memcpy(lightAmbient[i], c[2], sizeof c[2]);
            const D3DVECTOR& P = l.Position;
            const D3DVECTOR& D = l.Direction;
            // A position takes the translation row of the view matrix; the direction below does
            // not, and is normalised because the shader uses it as it stands.
            position[i][0] = P.x * v._11 + P.y * v._21 + P.z * v._31 + v._41;
            position[i][1] = P.x * v._12 + P.y * v._22 + P.z * v._32 + v._42;
            position[i][2] = P.x * v._13 + P.y * v._23 + P.z * v._33 + v._43;
            position[i][3] = 1.f;
            float dx = D.x * v._11 + D.y * v._21 + D.z * v._31;
            float dy = D.x * v._12 + D.y * v._22 + D.z * v._32;
            float dz = D.x * v._13 + D.y * v._23 + D.z * v._33;
            float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            float inv = len > 0.f ? 1.f / len : 0.f;
            direction[i][0] = dx * inv, direction[i][1] = dy * inv, direction[i][2] = dz * inv, direction[i][3] = 0.f;
            attenuation[i][0] = l.Attenuation0, attenuation[i][1] = l.Attenuation1;
            // A range of 0 or less becomes so large that the distance check does not cut the light
            // off.
            attenuation[i][2] = l.Attenuation2, attenuation[i][3] = l.Range > 0.f ? l.Range : 1e30f;
        }
        if (p.lightDiffuse >= 0) {
            glUniform4fv(p.lightDiffuse, kLightCount, &diffuse[0][0]);
            glUniform4fv(p.lightSpecular, kLightCount, &specular[0][0]);
            glUniform4fv(p.lightAmbient, kLightCount, &lightAmbient[0][0]);
            glUniform4fv(p.lightPosition, kLightCount, &position[0][0]);
            glUniform4fv(p.lightDirection, kLightCount, &direction[0][0]);
            glUniform4fv(p.lightAttenuation, kLightCount, &attenuation[0][0]);
        }
        p.versions[kUniformLights] = versions[kUniformLights];
    }
    if (p.versions[kUniformFactors] != versions[kUniformFactors]) {
        float factor[4];
        Vec4FromColour(s.renderStates[D3DRS_TEXTUREFACTOR], factor);
        if (p.textureFactor >= 0)
            glUniform4fv(p.textureFactor, 1, factor);
        if (p.alphaRef >= 0)
            glUniform1f(p.alphaRef, float(s.renderStates[D3DRS_ALPHAREF] & 0xFF));
        if (p.alphaFunc >= 0) {
            // A switched-off test is sent as ALWAYS, so one value covers both states.
            DWORD func = s.renderStates[D3DRS_ALPHATESTENABLE] ? s.renderStates[D3DRS_ALPHAFUNC] : D3DCMP_ALWAYS;
            glUniform1i(p.alphaFunc, GLint(func));
        }
        p.versions[kUniformFactors] = versions[kUniformFactors];
    }
}

}  // namespace tw::d3d9
