// Effects: parameters hold their values (shared ones in the pool); a pass sets its states, shaders
// and textures on the device at BeginPass and hands the values to the GL program of every draw
// until EndPass. Matrices go to GLSL transposed, so that effect code multiplies row vectors on the
// left (`v * M`) exactly as the system's maths does.
#include "platform/d3dx9/effect.h"

#include "platform/d3d9/effect_support.h"
#include "platform/d3d9/layer_profile.h"
#include "platform/d3dx9/fxo_parser.h"
#include "platform/d3dx9/host_file.h"
#include "platform/win/com_object.h"

#include <epoxy/gl.h>

#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace tw::d3dx9 {
namespace {

using host::ComObject;

// One parameter's value: numbers as raw 32-bit words, or a texture on which it holds a reference.
// Copying is deleted because two copies would release the same texture twice.
struct Value {
    FxValueType type;
    std::vector<uint32_t> words;
    IDirect3DBaseTexture9* texture = nullptr;

    Value() = default;
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value()
    {
        if (texture)
            texture->Release();
    }
};

// Shares values by parameter name between the effects created with it. The map keeps each value,
// and any texture in it, until the pool dies, even when no effect uses it any more.
class EffectPool final : public ComObject<ID3DXEffectPool> {
public:
    // The pool's value of a shared parameter, made on first sight; null when the name is already
    // shared with another type.
    std::shared_ptr<Value> Share(const FxParameter& parameter)
    {
        auto found = values_.find(parameter.name);
        // A later effect gets the value as it stands now, and its own defaults are ignored: the
        // first effect to name the parameter sets the starting value.
        if (found != values_.end())
            return found->second->type == parameter.type ? found->second : nullptr;
        auto value = std::make_shared<Value>();
        value->type = parameter.type;
        value->words = parameter.defaults;
        values_.emplace(parameter.name, value);
        return value;
    }

private:
    std::unordered_map<std::string, std::shared_ptr<Value>> values_;
};

// Tells what a handle points at, so that Get can refuse a technique handle passed where a
// parameter is wanted before it casts.
enum class Kind { Parameter, Technique, Annotation };

// The common base of whatever a D3DXHANDLE can point at; the handle is the address of this base.
// It has no virtual destructor, so objects must be owned through their concrete type, as the
// vectors of unique_ptr do.
struct Object {
    explicit Object(Kind k) : kind(k) {}
    Kind kind;
};

// Like the other desc pointers, this one points into the effect's source_, which must therefore
// stay unchanged once Build has run.
struct Annotation : Object {
    explicit Annotation(const FxAnnotation& a) : Object(Kind::Annotation), desc(&a) {}
    const FxAnnotation* desc;
};

struct Parameter : Object {
    Parameter() : Object(Kind::Parameter) {}
    const FxParameter* desc = nullptr;
    std::shared_ptr<Value> value;
    std::vector<std::unique_ptr<Annotation>> annotations;
};

// The shader pointers are plain counted references: copying a Pass adds none, and the effect's
// destructor releases them once for the copy kept in the technique.
struct Pass {
    const FxPass* desc = nullptr;
    IDirect3DVertexShader9* vertex = nullptr;
    IDirect3DPixelShader9* pixel = nullptr;
    // Commit looks entries up by sampler position, so entry s must belong to sampler s and each
    // sampler's texture must name exactly one parameter.
    std::vector<size_t> samplerTextures;  // parameter index of each sampler's texture
};

struct Technique : Object {
    Technique() : Object(Kind::Technique) {}
    const FxTechnique* desc = nullptr;
    // False once a shader of any pass fails to compile or link. The technique can still be found
    // by name, but FindNextValidTechnique passes over it.
    bool links = true;
    std::vector<Pass> passes;
    std::vector<std::unique_ptr<Annotation>> annotations;
};

// The GLSL type of one element; Prelude adds the array size. One row gives a scalar or vector: a
// float of 3 columns is vec3, an int of 4 is ivec4.
std::string GlslType(const FxValueType& t)
{
    const char* scalar = t.type == FxType::Float ? "float" : t.type == FxType::Int ? "int" : "bool";
    const char* prefix = t.type == FxType::Float ? "" : t.type == FxType::Int ? "i" : "b";
    if (t.rows == 1)
        return t.columns == 1 ? scalar : std::string(prefix) + "vec" + std::to_string(t.columns);
    if (t.rows == t.columns)
        return "mat" + std::to_string(t.rows);
    // GLSL names columns first, so 4 rows by 3 columns is mat3x4, and a vec4 row vector times it
    // gives a vec3.
    return "mat" + std::to_string(t.columns) + "x" + std::to_string(t.rows);
}

// Declarations every stage of a pass sees: the parameters as uniforms and the pass's samplers.
std::string Prelude(const FxSource& source, const FxPass& pass, bool vertex)
{
    // GLSL wants the version directive ahead of everything but comments and white space, so the
    // pass's own code is appended after this text and must not carry a directive of its own.
    std::string s = "#version 330 core\n";
    // Every parameter but the textures is declared in both stages, used or not. The linker drops
    // the unused ones, and their location of -1 makes BeforeDraw skip them.
    for (const FxParameter& p : source.parameters) {
        if (p.type.type == FxType::Texture)
            continue;
        s += "uniform " + GlslType(p.type) + " " + p.name;
        if (p.type.elements)
            s += "[" + std::to_string(p.type.elements) + "]";
        s += ";\n";
    }
    // The sampler uniform is named after its unit and the file's name becomes a macro for it. A
    // sampler Base on unit 2 gives the uniform twSampler2, the define of Base as twSampler2, and
    // the flag BaseBound, which BeforeDraw sets.
    for (const FxSampler& sampler : pass.samplers) {
        const std::string unit = "twSampler" + std::to_string(sampler.unit);
        s += "uniform sampler2D " + unit + ";\n#define " + sampler.name + " " + unit + "\nuniform bool " +
             sampler.name + "Bound;\n";
    }
    if (vertex) {
        s += "in vec4 aPosition;\nin vec4 aBlendWeight;\nin vec4 aBlendIndices;\nin vec3 aNormal;\n"
             "in vec4 aDiffuse;\nin vec4 aSpecular;\nin vec3 aTangent;\nin vec3 aBinormal;\n";
        for (int i = 0; i < 8; ++i)
            s += "in vec4 aTex" + std::to_string(i) + ";\n";
        // A pass without fragment code sets a null pixel shader, which leaves pixels to the
        // fixed-function stages; the vertex code then hands over its colours and texture
        // coordinates through these fixed names.
        if (pass.fragment.empty())
            s += "TW_COLOUR_INTERPOLATION out vec4 twDiffuse;\nTW_COLOUR_INTERPOLATION out vec4 twSpecular;\n"
                 "out vec4 twTexCoord0;\nout vec4 twTexCoord1;\n";
    } else {
        s += "out vec4 twFragColor;\n";
    }
    return s;
}

int ShaderLevel(IDirect3DDevice9* device)
{
    D3DCAPS9 caps{};
    if (FAILED(device->GetDeviceCaps(&caps)))
        return 0;
    // The low word holds major and minor version a byte each, so 1.4 reads 0x104 and 2.0 reads
    // 0x200.
    const DWORD version = caps.PixelShaderVersion & 0xFFFF;
    return version >= 0x200 ? 3 : version >= 0x104 ? 2 : version >= 0x101 ? 1 : 0;
}

// Expects Build once, then Begin, BeginPass, draws, EndPass and End in that order. Setters change
// only the stored values; Commit, run by BeginPass and CommitChanges, snapshots them, and
// BeforeDraw uploads the snapshot to the program about to draw.
class Effect final : public ComObject<ID3DXEffect>, public d3d9::ProgramClient {
public:
    Effect(IDirect3DDevice9* device, EffectPool* pool, FxSource source)
        : device_(device), pool_(pool), source_(std::move(source))
    {
        device_->AddRef();
        if (pool_)
            pool_->AddRef();
    }

    // False with a message when a shared parameter clashes with the pool.
    bool Build(std::string& error)
    {
        // The loops take references into source_ and keep their addresses. On failure the effect
        // is left half built, and the caller's only step is to release it.
        for (const FxParameter& p : source_.parameters) {
            auto parameter = std::make_unique<Parameter>();
            parameter->desc = &p;
            // A shared parameter in an effect made without a pool gets a private value like any
            // other.
            if (p.shared && pool_) {
                parameter->value = pool_->Share(p);
                if (!parameter->value) {
                    error = "shared parameter " + p.name + " has another type in the pool";
                    return false;
                }
            } else {
                parameter->value = std::make_shared<Value>();
                parameter->value->type = p.type;
                parameter->value->words = p.defaults;
            }
            for (const FxAnnotation& a : p.annotations)
                parameter->annotations.push_back(Register(std::make_unique<Annotation>(a)));
            // Register notes the object's address before the move; moving a unique_ptr leaves the
            // object where it is, so the handle stays good.
            parameters_.push_back(Register(std::move(parameter)));
        }
        for (const FxTechnique& t : source_.techniques) {
            auto technique = std::make_unique<Technique>();
            technique->desc = &t;
            for (const FxAnnotation& a : t.annotations)
                technique->annotations.push_back(Register(std::make_unique<Annotation>(a)));
            for (const FxPass& p : t.passes) {
                Pass pass;
                pass.desc = &p;
                const std::string vs = Prelude(source_, p, true) + p.vertex;
                const std::string fs = p.fragment.empty() ? std::string() : Prelude(source_, p, false) + p.fragment;
                // The device is given NUL-terminated GLSL text through the token pointer. The
                // result codes are not looked at, because a failed creation shows as a pointer
                // still null in the test below.
                device_->CreateVertexShader(reinterpret_cast<const DWORD*>(vs.c_str()), &pass.vertex);
                if (!fs.empty())
                    device_->CreatePixelShader(reinterpret_cast<const DWORD*>(fs.c_str()), &pass.pixel);
                // A shader that does not build rules out its technique, not the effect, so a file
                // can list techniques for several devices and Build still succeeds.
                if (!pass.vertex || (!fs.empty() && !pass.pixel) ||
                    !d3d9::ShadersLink(device_, vs.c_str(), fs.empty() ? nullptr : fs.c_str()))
                    technique->links = false;
                for (const FxSampler& sampler : p.samplers)
                    for (size_t i = 0; i < source_.parameters.size(); ++i)
                        if (source_.parameters[i].name == sampler.texture)
                            pass.samplerTextures.push_back(i);
                technique->passes.push_back(pass);
            }
            techniques_.push_back(Register(std::move(technique)));
        }
        // Starts on the first technique, in file order, that links and fits the device; failing
        // that on the first of all, or on none when the file has no techniques.
        D3DXHANDLE first = nullptr;
        FindNextValidTechnique(nullptr, &first);
        technique_ = first ? Get<Technique>(first, Kind::Technique)
                           : techniques_.empty() ? nullptr : techniques_.front().get();
        return true;
    }

    HRESULT GetDesc(D3DXEFFECT_DESC* desc) override
    {
        const d3d9::LayerCall call;
        if (!desc)
            return D3DERR_INVALIDCALL;
        desc->Creator = "Tidewren fxo";
        desc->Parameters = UINT(parameters_.size());
        desc->Techniques = UINT(techniques_.size());
        desc->Functions = 0;
        return D3D_OK;
    }

    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override
    {
        const d3d9::LayerCall call;
        // Parameters form a flat list without members, so looking inside a parent finds nothing.
        if (parent || !name)
            return nullptr;
        for (auto& p : parameters_)
            if (p->desc->name == name)
                return AsHandle(p.get());
        return nullptr;
    }

    D3DXHANDLE GetTechniqueByName(const char* name) override
    {
        const d3d9::LayerCall call;
        if (!name)
            return nullptr;
        for (auto& t : techniques_)
            if (t->desc->name == name)
                return AsHandle(t.get());
        return nullptr;
    }

    // Only parameters and techniques carry annotations here; any other handle, an annotation's
    // included, gives null.
    D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name) override
    {
        const d3d9::LayerCall call;
        if (!name)
            return nullptr;
        const std::vector<std::unique_ptr<Annotation>>* list = nullptr;
        if (Parameter* p = Get<Parameter>(object, Kind::Parameter))
            list = &p->annotations;
        else if (Technique* t = Get<Technique>(object, Kind::Technique))
            list = &t->annotations;
        if (!list)
            return nullptr;
        for (auto& a : *list)
            if (a->desc->name == name)
                return AsHandle(a.get());
        return nullptr;
    }

    // Copies the bytes as they are, with no conversion, so they must already have the parameter's
    // type. The copy is cut to the value's size: 64 bytes into a float4 write 16. Fewer bytes
    // leave the rest of the value unchanged.
    HRESULT SetValue(D3DXHANDLE handle, const void* data, UINT bytes) override
    {
        const d3d9::LayerCall call;
        Parameter* p = Numeric(handle);
        if (!p || !data)
            return D3DERR_INVALIDCALL;
        std::vector<uint32_t>& words = p->value->words;
        std::memcpy(words.data(), data, std::min<size_t>(bytes, words.size() * 4));
        return D3D_OK;
    }

    HRESULT GetValue(D3DXHANDLE handle, void* data, UINT bytes) override
    {
        const d3d9::LayerCall call;
        if (!data)
            return D3DERR_INVALIDCALL;
        if (Parameter* p = Numeric(handle)) {
            std::memcpy(data, p->value->words.data(), std::min<size_t>(bytes, p->value->words.size() * 4));
            return D3D_OK;
        }
        if (Annotation* a = Get<Annotation>(handle, Kind::Annotation)) {
            if (a->desc->type.type == FxType::String) {
                // For a string the caller receives a pointer, not characters, so bytes should be
                // sizeof(const char*). The text belongs to the effect and must not be used after
                // it is gone.
                const char* text = a->desc->text.c_str();
                std::memcpy(data, &text, std::min<size_t>(bytes, sizeof text));
            } else {
                std::memcpy(data, a->desc->words.data(), std::min<size_t>(bytes, a->desc->words.size() * 4));
            }
            return D3D_OK;
        }
        return D3DERR_INVALIDCALL;
    }

    HRESULT SetBool(D3DXHANDLE handle, BOOL value) override
    {
        const d3d9::LayerCall call;
        const int v = value ? 1 : 0;
        return Write(handle, &v, 1);
    }
    HRESULT SetInt(D3DXHANDLE handle, INT value) override
    {
        const d3d9::LayerCall call;
        return Write(handle, &value, 1);
    }
    HRESULT SetFloat(D3DXHANDLE handle, float value) override
    {
        const d3d9::LayerCall call;
        return Write(handle, &value, 1);
    }

    HRESULT SetVector(D3DXHANDLE handle, const D3DXVECTOR4* vector) override
    {
        const d3d9::LayerCall call;
        Parameter* p = Numeric(handle);
        // Matrices are refused. Write cuts the four components to the value's size, so a float3
        // takes x, y and z and drops w.
        if (!p || !vector || p->desc->type.rows != 1)
            return D3DERR_INVALIDCALL;
        return Write(handle, &vector->x, 4);
    }

    HRESULT SetMatrix(D3DXHANDLE handle, const D3DXMATRIX* matrix) override
    {
        const d3d9::LayerCall call;
        return SetMatrixArray(handle, matrix, 1);
    }

    // Packs the top left rows by columns of each matrix without gaps. For 4 rows by 3 columns that
    // is m[0][0..2], m[1][0..2] and so on, 12 words a matrix, with the fourth column dropped and
    // the next matrix starting at word 12.
    HRESULT SetMatrixArray(D3DXHANDLE handle, const D3DXMATRIX* matrices, UINT count) override
    {
        const d3d9::LayerCall call;
        Parameter* p = Numeric(handle);
        if (!p || !matrices || p->desc->type.type != FxType::Float || p->desc->type.rows == 1)
            return D3DERR_INVALIDCALL;
        const FxValueType& t = p->desc->type;
        // Elements is 0 for a parameter that is not an array, which still has room for one matrix.
        // Surplus matrices are ignored, and array elements past count keep their values.
        const UINT elements = std::min<UINT>(count, UINT(t.elements ? t.elements : 1));
        uint32_t* out = p->value->words.data();
        for (UINT e = 0; e < elements; ++e)
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.columns; ++c)
                    std::memcpy(out++, &matrices[e].m[r][c], 4);
        return D3D_OK;
    }

    HRESULT SetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9* texture) override
    {
        const d3d9::LayerCall call;
        Parameter* p = Get<Parameter>(handle, Kind::Parameter);
        if (!p || p->desc->type.type != FxType::Texture)
            return D3DERR_INVALIDCALL;
        // The new texture is referenced before the old one is released; in the other order,
        // setting the same texture again could destroy it when the value held the last reference.
        if (texture)
            texture->AddRef();
        if (p->value->texture)
            p->value->texture->Release();
        p->value->texture = texture;
        return D3D_OK;
    }

    HRESULT GetPool(ID3DXEffectPool** pool) override
    {
        const d3d9::LayerCall call;
        if (!pool)
            return D3DERR_INVALIDCALL;
        *pool = pool_;
        if (pool_)
            pool_->AddRef();
        return D3D_OK;
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        const d3d9::LayerCall call;
        if (!device)
            return D3DERR_INVALIDCALL;
        *device = device_;
        device_->AddRef();
        return D3D_OK;
    }

    HRESULT SetTechnique(D3DXHANDLE handle) override
    {
        const d3d9::LayerCall call;
        Technique* t = Get<Technique>(handle, Kind::Technique);
        // The technique is fixed between Begin and End, because the saved states and pass_ belong
        // to the one Begin saw.
        if (!t || inBegin_)
            return D3DERR_INVALIDCALL;
        technique_ = t;
        return D3D_OK;
    }

    D3DXHANDLE GetTechnique() override
    {
        const d3d9::LayerCall call;
        return technique_ ? AsHandle(technique_) : nullptr;
    }

    // Searches in file order from the start, or from just past the given technique. The end of the
    // list returns S_FALSE, which is still a success code, so callers must test the handle and not
    // only SUCCEEDED.
    HRESULT FindNextValidTechnique(D3DXHANDLE after, D3DXHANDLE* next) override
    {
        const d3d9::LayerCall call;
        if (!next)
            return D3DERR_INVALIDCALL;
        *next = nullptr;
        size_t start = 0;
        if (after) {
            Technique* t = Get<Technique>(after, Kind::Technique);
            if (!t)
                return D3DERR_INVALIDCALL;
            // The walk must end: Get accepts only techniques that Build registered, and each of
            // those is in this list.
            while (techniques_[start].get() != t)
                ++start;
            ++start;
        }
        const int level = ShaderLevel(device_);
        for (size_t i = start; i < techniques_.size(); ++i)
            if (techniques_[i]->links && techniques_[i]->desc->level <= level) {
                *next = AsHandle(techniques_[i].get());
                return D3D_OK;
            }
        return S_FALSE;
    }

    HRESULT Begin(UINT* passes, DWORD flags) override
    {
        const d3d9::LayerCall call;
        if (!technique_ || inBegin_)
            return D3DERR_INVALIDCALL;
        // The states are saved before any pass changes them. With the flag set, saved_ stays null
        // and End restores nothing.
        if (!(flags & D3DXFX_DONOTSAVESTATE))
            SaveStates();
        inBegin_ = true;
        if (passes)
            *passes = UINT(technique_->passes.size());
        return D3D_OK;
    }

    HRESULT BeginPass(UINT index) override
    {
        const d3d9::LayerCall call;
        if (!inBegin_ || inPass_ || index >= technique_->passes.size())
            return D3DERR_INVALIDCALL;
        // Commit and BeforeDraw both read pass_, so it is set first. The pointer stays valid
        // because the vector of passes does not change after Build.
        pass_ = &technique_->passes[index];
        const FxPass& desc = *pass_->desc;
        for (const FxState& s : desc.renderStates)
            device_->SetRenderState(D3DRENDERSTATETYPE(s.state), s.value);
        for (const FxState& s : desc.stageStates)
            device_->SetTextureStageState(s.index, D3DTEXTURESTAGESTATETYPE(s.state), s.value);
        for (const FxSampler& sampler : desc.samplers)
            for (const FxState& s : sampler.states)
                device_->SetSamplerState(s.index, D3DSAMPLERSTATETYPE(s.state), s.value);
        device_->SetVertexShader(pass_->vertex);
        device_->SetPixelShader(pass_->pixel);
        inPass_ = true;
        Commit();
        // Registered last, when the snapshot is already filled, since BeforeDraw reads it on the
        // draws that follow.
        d3d9::SetProgramClient(device_, this);
        return D3D_OK;
    }

    // A value set inside a pass reaches the draws only after this call; until then they go on with
    // the snapshot taken at BeginPass.
    HRESULT CommitChanges() override
    {
        const d3d9::LayerCall call;
        if (!inPass_)
            return D3DERR_INVALIDCALL;
        Commit();
        return D3D_OK;
    }

    HRESULT EndPass() override
    {
        const d3d9::LayerCall call;
        if (!inPass_)
            return D3DERR_INVALIDCALL;
        // Only the uploads stop here. The pass's states, shaders and textures stay on the device
        // until End applies the saved block or something else replaces them.
        d3d9::ClearProgramClient(device_, this);
        inPass_ = false;
        pass_ = nullptr;
        return D3D_OK;
    }

    HRESULT End() override
    {
        const d3d9::LayerCall call;
        if (!inBegin_)
            return D3DERR_INVALIDCALL;
        // An open pass is closed before the states are restored, so a caller may leave out the
        // last EndPass.
        if (inPass_)
            EndPass();
        if (saved_) {
            saved_->Apply();
            saved_->Release();
            saved_ = nullptr;
        }
        inBegin_ = false;
        return D3D_OK;
    }

    // The saved states are a state block, which a reset may not outlive.
    HRESULT OnLostDevice() override
    {
        const d3d9::LayerCall call;
        // Once the block is dropped, an End that follows still closes the effect but restores no
        // states.
        if (saved_) {
            saved_->Release();
            saved_ = nullptr;
        }
        return D3D_OK;
    }
    HRESULT OnResetDevice() override
    {
        const d3d9::LayerCall call;
        return D3D_OK;
    }

    // The glUniform calls act on the program in use, so this one must already be current. Uniforms
    // stay with their program, so nothing is sent while program and serial match the last upload.
    // Only one program is remembered: draws with A, B and A again upload three times.
    void BeforeDraw(uint32_t program) override
    {
        const d3d9::LayerCall call;
        if (!pass_ || (program == uploadedProgram_ && serial_ == uploadedSerial_))
            return;
        uploadedProgram_ = program;
        uploadedSerial_ = serial_;
        std::vector<int>& locations = Locations(program);
        for (size_t i = 0; i < parameters_.size(); ++i) {
            const int at = locations[i];
            if (at < 0)
                continue;
            const FxValueType& t = parameters_[i]->desc->type;
            const GLsizei count = t.elements ? t.elements : 1;
            // The words come from the snapshot and not from the live value, which may have changed
            // since the last Commit.
            const uint32_t* words = snapshot_[i].data();
            const float* f = reinterpret_cast<const float*>(words);
            const GLint* n = reinterpret_cast<const GLint*>(words);
            // Integers and bools share the iv calls, since GLSL bool uniforms accept integers and
            // take nonzero as true.
            if (t.type != FxType::Float) {
                switch (t.columns) {
                case 1: glUniform1iv(at, count, n); break;
                case 2: glUniform2iv(at, count, n); break;
                case 3: glUniform3iv(at, count, n); break;
                default: glUniform4iv(at, count, n); break;
                }
            } else if (t.rows == 1) {
                switch (t.columns) {
                case 1: glUniform1fv(at, count, f); break;
                case 2: glUniform2fv(at, count, f); break;
                case 3: glUniform3fv(at, count, f); break;
                default: glUniform4fv(at, count, f); break;
                }
            } else {
                UploadMatrix(at, t, count, f);
            }
        }
        for (size_t s = 0; s < pass_->samplerTextures.size(); ++s) {
            // Sampler flags follow the parameters in the location list: with 5 parameters, the
            // flag of sampler 1 is entry 6.
            const int at = locations[parameters_.size() + s];
            if (at >= 0)
                glUniform1i(at, parameters_[pass_->samplerTextures[s]]->value->texture ? 1 : 0);
        }
    }

private:
    ~Effect() override
    {
        const d3d9::LayerCall call;
        // An effect destroyed inside Begin still restores the device, which needs the saved block
        // and the device reference alive.
        if (inBegin_)
            End();
        d3d9::ClearProgramClient(device_, this);
        for (auto& t : techniques_)
            for (Pass& p : t->passes) {
                if (p.vertex)
                    p.vertex->Release();
                if (p.pixel)
                    p.pixel->Release();
            }
        // Cleared by hand so that private values release their textures while the device is still
        // referenced; left to the member destructors, that would come after the release below.
        // Shared values live on in the pool.
        parameters_.clear();
        if (pool_)
            pool_->Release();
        device_->Release();
    }

    static D3DXHANDLE AsHandle(const Object* object) { return reinterpret_cast<D3DXHANDLE>(object); }

    // Makes an object's address acceptable to Get. An object not passed through here would have
    // its handle refused everywhere.
    template <class T>
    std::unique_ptr<T> Register(std::unique_ptr<T> object)
    {
        handles_.insert(object.get());
        return object;
    }

    template <class T>
    T* Get(D3DXHANDLE handle, Kind kind) const
    {
        const Object* object = reinterpret_cast<const Object*>(handle);
        // The address is looked up before kind is read, so an unknown handle is refused without
        // being dereferenced. The cast below relies on callers pairing T with its own Kind.
        if (!handle || !handles_.count(object) || object->kind != kind)
            return nullptr;
        return static_cast<T*>(const_cast<Object*>(object));
    }

    Parameter* Numeric(D3DXHANDLE handle) const
    {
        Parameter* p = Get<Parameter>(handle, Kind::Parameter);
        return p && p->desc->type.type != FxType::Texture ? p : nullptr;
    }

    // Writes the first components of the value, converting floats and ints to the parameter's type.
    template <class T>
    HRESULT Write(D3DXHANDLE handle, const T* values, size_t count)
    {
        Parameter* p = Numeric(handle);
        if (!p)
            return D3DERR_INVALIDCALL;
        std::vector<uint32_t>& words = p->value->words;
        // Values beyond the parameter's size are dropped, and words beyond count keep what they
        // hold.
        for (size_t i = 0; i < std::min(count, words.size()); ++i) {
            if (p->desc->type.type == FxType::Float) {
                const float f = float(values[i]);
                std::memcpy(&words[i], &f, 4);
            } else if (p->desc->type.type == FxType::Int) {
                // Fractions are cut toward zero: SetFloat of 2.7 stores 2 in an int parameter, 1
                // in a bool and 2.7 in a float. A float meant for an int must fit 32 bits.
                words[i] = uint32_t(int32_t(values[i]));
            } else {
                words[i] = values[i] != T(0);
            }
        }
        return D3D_OK;
    }

    static void UploadMatrix(int at, const FxValueType& t, GLsizei count, const float* f)
    {
        // GLSL's matCxR has C columns of R rows; transposing keeps the file's row-major order.
        const int shape = t.columns * 10 + t.rows;
        // Columns are the tens and rows the units, so 4 rows by 3 columns is 34 and goes to the
        // 3x4 call, matching the mat3x4 of GlslType. Shapes with a side outside 2 to 4 are not
        // uploaded.
        switch (shape) {
        case 22: glUniformMatrix2fv(at, count, GL_TRUE, f); break;
        case 33: glUniformMatrix3fv(at, count, GL_TRUE, f); break;
        case 44: glUniformMatrix4fv(at, count, GL_TRUE, f); break;
        case 23: glUniformMatrix2x3fv(at, count, GL_TRUE, f); break;
        case 32: glUniformMatrix3x2fv(at, count, GL_TRUE, f); break;
        case 24: glUniformMatrix2x4fv(at, count, GL_TRUE, f); break;
        case 42: glUniformMatrix4x2fv(at, count, GL_TRUE, f); break;
        case 34: glUniformMatrix3x4fv(at, count, GL_TRUE, f); break;
        case 43: glUniformMatrix4x3fv(at, count, GL_TRUE, f); break;
        default: break;
        }
    }

    // The pass's textures go to the device and the values are taken for the draws that follow.
    void Commit()
    {
        const FxPass& desc = *pass_->desc;
        for (size_t s = 0; s < desc.samplers.size(); ++s)
            device_->SetTexture(desc.samplers[s].unit, parameters_[pass_->samplerTextures[s]]->value->texture);
        snapshot_.resize(parameters_.size());
        for (size_t i = 0; i < parameters_.size(); ++i)
            snapshot_[i] = parameters_[i]->value->words;
        // A new serial makes the next BeforeDraw upload again even when the program is the same as
        // before.
        ++serial_;
    }

    // Asks GL for the locations once per program and keeps them. References into an unordered_map
    // survive later insertions, so the caller may hold the result. Needs pass_ set for the sampler
    // names.
    std::vector<int>& Locations(uint32_t program)
    {
        auto found = locations_.find(program);
        if (found != locations_.end())
            return found->second;
        std::vector<int> at;
        // Textures take a place with -1 so that entry i always belongs to parameter i.
        for (auto& p : parameters_)
            at.push_back(p->desc->type.type == FxType::Texture ? -1 : glGetUniformLocation(program, p->desc->name.c_str()));
        for (const FxSampler& s : pass_->desc->samplers)
            at.push_back(glGetUniformLocation(program, (s.name + "Bound").c_str()));
        return locations_.emplace(program, std::move(at)).first->second;
    }

    // Records every state the technique's passes set, then captures their current values.
    void SaveStates()
    {
        // While a block is being recorded, the calls below go into it and not to the device. If
        // recording cannot start, saved_ stays null and End restores nothing.
        if (FAILED(device_->BeginStateBlock()))
            return;
        for (const Pass& pass : technique_->passes) {
            const FxPass& desc = *pass.desc;
            for (const FxState& s : desc.renderStates)
                device_->SetRenderState(D3DRENDERSTATETYPE(s.state), s.value);
            for (const FxState& s : desc.stageStates)
                device_->SetTextureStageState(s.index, D3DTEXTURESTAGESTATETYPE(s.state), s.value);
            for (const FxSampler& sampler : desc.samplers) {
                // Only the fact that the texture and shaders are set matters here; the nulls are
                // replaced by Capture.
                device_->SetTexture(sampler.unit, nullptr);
                for (const FxState& s : sampler.states)
                    device_->SetSamplerState(s.index, D3DSAMPLERSTATETYPE(s.state), s.value);
            }
            device_->SetVertexShader(nullptr);
            device_->SetPixelShader(nullptr);
        }
        // Capture overwrites the recorded values with the device's current ones. Without it, End
        // would apply the values of the passes in place of those from before Begin.
        if (SUCCEEDED(device_->EndStateBlock(&saved_)) && saved_)
            saved_->Capture();
    }

    IDirect3DDevice9* device_;
    // Null for an effect made without a pool; otherwise a counted reference, like device_.
    EffectPool* pool_;
    FxSource source_;
    std::vector<std::unique_ptr<Parameter>> parameters_;
    std::vector<std::unique_ptr<Technique>> techniques_;
    std::unordered_set<const Object*> handles_;
    Technique* technique_ = nullptr;
    // Set only from BeginPass to EndPass; BeforeDraw does nothing while it is null.
    Pass* pass_ = nullptr;
    bool inBegin_ = false, inPass_ = false;
    IDirect3DStateBlock9* saved_ = nullptr;
    std::vector<std::vector<uint32_t>> snapshot_;
    // Counts the Commits. The first makes it 1, so it differs from the initial uploadedSerial_ of
    // 0 and the first draw uploads.
    uint64_t serial_ = 0, uploadedSerial_ = 0;
    uint32_t uploadedProgram_ = 0;
    // Uniform locations per GL program: one per parameter, then one per sampler of the pass.
    std::unordered_map<uint32_t, std::vector<int>> locations_;
};

// The message with its NUL.
void Report(ID3DXBuffer** errors, const std::string& message)
{
    // Without an errors pointer, or when no buffer can be had, the message is dropped and the
    // caller still gets its error code.
    if (errors && SUCCEEDED(D3DXCreateBuffer(DWORD(message.size() + 1), errors)))
        std::memcpy((*errors)->GetBufferPointer(), message.c_str(), message.size() + 1);
}

}  // namespace
}  // namespace tw::d3dx9

HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool)
{
    if (!pool)
        return D3DERR_INVALIDCALL;
    *pool = new tw::d3dx9::EffectPool();
    return D3D_OK;
}

// Macros, include handler and flags are accepted but ignored. Both outputs are nulled before the
// work starts, so a failure past the argument checks leaves no stale effect pointer.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT bytes, const D3DXMACRO*, ID3DXInclude*,
                         DWORD, ID3DXEffectPool* pool, ID3DXEffect** effect, ID3DXBuffer** errors)
{
    using namespace tw::d3dx9;
    if (errors)
        *errors = nullptr;
    if (!effect)
        return D3DERR_INVALIDCALL;
    *effect = nullptr;
    if (!device || !data)
        return D3DERR_INVALIDCALL;
    FxSource source;
    std::string error;
    if (!ParseFxo(std::string_view(static_cast<const char*>(data), bytes), source, error)) {
        Report(errors, error);
        return D3DERR_INVALIDCALL;
    }
    // The cast is unchecked, so pool must be null or come from D3DXCreateEffectPool.
    auto* made = new Effect(device, static_cast<EffectPool*>(pool), std::move(source));
    if (!made->Build(error)) {
        // Releasing runs the destructor, which frees whatever Build had made; the message survives
        // in the local string.
        made->Release();
        Report(errors, error);
        return D3DERR_INVALIDCALL;
    }
    *effect = made;
    return D3D_OK;
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* path, const D3DXMACRO* defines,
                                  ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors)
{
    if (errors)
        *errors = nullptr;
    if (!effect || !path)
        return D3DERR_INVALIDCALL;
    *effect = nullptr;
    std::vector<BYTE> text;
    // An unreadable file gives D3DERR_NOTFOUND and no message; the errors buffer is filled only
    // for text that fails to parse or build.
    if (!tw::d3dx::ReadHostFile(path, text))
        return D3DERR_NOTFOUND;
    return D3DXCreateEffect(device, text.data(), UINT(text.size()), defines, include, flags, pool, effect, errors);
}
