#include "content/tanks/TankPicture.h"

#include "content/common/DdsWriter.h"
#include "core/Blob.h"
#include "core/PathString.h"
#include "platform/d3d9/test_hooks.h"
#include "render/DXDeviceList.h"
#include "render/DeviceCaps.h"
#include "render/LightHelpers.h"
#include "render/ModelEffect.h"
#include "render/SharedEffect.h"
#include "render/TextureCache.h"
#include "render/TextureLoading.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// The first light preset: white light, its gradient from (128, 255, 255) at the top to (0, 64, 128).
constexpr D3DCOLOR kGradientTop = 0xFF80FFFF, kGradientBottom = 0xFF004080;

struct GradientVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};

struct Drawable {
    const DesignModel* model;
    const DesignObject* object;
    std::vector<BuiltVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<BuiltSubset> subsets;
};

struct TranslucentEntry {
    float depth;
    const Drawable* drawable;
    size_t subset;
};

class Renderer {
public:
    Renderer(const TankDesign& design, int width, int height) : m_design(design), m_width(width), m_height(height) {}
    ~Renderer();
    bool Start(const std::string& programFolder, std::string& error);
    Image Draw();

private:
    IDirect3DTexture9* Texture(const std::string& name);
    void DrawSubset(const Drawable& d, const BuiltSubset& s);

    const TankDesign& m_design;
    int m_width, m_height;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    DXDeviceEntry m_entry{};
    EffectFile m_model;
    PathString m_savedBase;
    std::map<std::string, IDirect3DTexture9*> m_textures;
};

Renderer::~Renderer()
{
    for (auto& [name, texture] : m_textures)
        if (texture)
            texture->Release();
    m_model.Release();
    g_SharedEffect.Release();
    if (m_device) {
        g_TextureCache.OnDestroyDevice();
        g_DeviceList.RemoveAll();
        g_CurrentDevice = nullptr;
        m_device->Release();
    }
    if (m_d3d)
        m_d3d->Release();
    g_BaseFolder.Set(m_savedBase.path);
}

bool Renderer::Start(const std::string& programFolder, std::string& error)
{
    m_savedBase.Set(g_BaseFolder.path);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = UINT(m_width);
    p.BackBufferHeight = UINT(m_height);
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (!m_d3d || FAILED(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_device))) {
        error = "no headless device";
        return false;
    }
    m_entry.device = m_device;
    g_DeviceList.Add(&m_entry);
    g_CurrentDevice = m_device;
    g_CurrentDeviceIndex = 0;
    D3DCAPS9 caps{};
    m_device->GetDeviceCaps(&caps);
    g_DeviceCaps = DeviceCaps();
    g_DeviceCaps.Set(caps);
    g_TextureCache.OnCreateDevice();
    PathString base;
    base.Set(programFolder.c_str());
    base.AddBackslash();
    g_BaseFolder.Set(base.path);
    PathString shared;
    shared.Set(base.path);
    shared.Append("Shader\\Shared");
    if (!g_SharedEffect.Load(shared.path) || !LoadModelEffect(m_model, "ANModel", false, 0)) {
        error = "the effects in " + programFolder + "/Shader do not load";
        return false;
    }
    return true;
}

IDirect3DTexture9* Renderer::Texture(const std::string& name)
{
    auto at = m_textures.find(name);
    if (at != m_textures.end())
        return at->second;
    IDirect3DTexture9* texture = nullptr;
    if (const DesignTexture* t = m_design.FindTexture(name)) {
        std::unique_ptr<Blob> dds(MakeDdsTexture(t->image, t->use, t->tiling, t->format));
        if (dds && FAILED(CreateTextureFromMemory(&texture, 0, 0, dds.get(), nullptr, 0, -1)))
            texture = nullptr;
    }
    m_textures[name] = texture;
    return texture;
}

void Renderer::DrawSubset(const Drawable& d, const BuiltSubset& s)
{
    const DesignMaterial& material = d.model->materials[size_t(s.material)];
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &d.object->world);
    g_SharedEffect.SetModelMatrix(d.object->world);
    g_SharedEffect.SetModelInverse(inverse);
    ID3DXEffect* effect = m_model.CurrentEffect();
    effect->SetTexture(m_model.Handle(kModelDiffuseTexture), material.texture.empty() ? nullptr : Texture(material.texture));
    m_device->SetFVF(MeshBuilder::kFvf);
    UINT passes = 0;
    effect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
    for (UINT pass = 0; pass < passes; ++pass) {
        effect->BeginPass(pass);
        m_device->SetRenderState(D3DRS_CULLMODE, material.twoSided ? D3DCULL_NONE : D3DCULL_CCW);
        m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, s.minVertex, s.vertexCount, s.triangleCount,
                                         d.indices.data() + s.firstIndex, D3DFMT_INDEX16, d.vertices.data(),
                                         sizeof(BuiltVertex));
        effect->EndPass();
    }
    effect->End();
}

Image Renderer::Draw()
{
    const TankParams& tp = m_design.params;
    D3DXMATRIX orientation, view, projection;
    D3DXMatrixRotationYawPitchRoll(&orientation, tp.cameraAngles.y, tp.cameraAngles.x, tp.cameraAngles.z);
    orientation._41 = tp.homeEye.x;
    orientation._42 = tp.homeEye.y;
    orientation._43 = tp.homeEye.z;
    D3DXMatrixInverse(&view, nullptr, &orientation);
    D3DXMatrixPerspectiveFovLH(&projection, tp.fieldOfView, float(m_width) / float(m_height), tp.nearClip, tp.farClip);
    g_SharedEffect.SetCameraMatrices(view, orientation, projection);
    D3DLIGHT9 light{};
    InitLight(light, D3DLIGHT_DIRECTIONAL, tp.lightDirection.x, tp.lightDirection.y, tp.lightDirection.z);
    light.Diffuse = {1, 1, 1, 1};
    light.Ambient = {0.25f, 0.25f, 0.25f, 1};
    g_SharedEffect.SetLight(light);

    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
    m_device->BeginScene();
    // The background gradient, behind everything.
    const float w = float(m_width), h = float(m_height);
    const GradientVertex quad[4] = {{-0.5f, -0.5f, 0.999f, 0.001f, kGradientTop},
                                    {w + 0.5f, -0.5f, 0.999f, 0.001f, kGradientTop},
                                    {w + 0.5f, h + 0.5f, 0.999f, 0.001f, kGradientBottom},
                                    {-0.5f, h + 0.5f, 0.999f, 0.001f, kGradientBottom}};
    m_device->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(GradientVertex));
    m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);

    std::vector<Drawable> drawables;
    for (const DesignObject& object : m_design.Objects()) {
        if (object.type == 4 || object.type == 13)
            continue;
        Drawable d{&m_design.Models()[object.model], &object, {}, {}, {}};
        if (d.model->mesh.Finish(d.vertices, d.indices, d.subsets))
            drawables.push_back(std::move(d));
    }
    // Opaque and cut-out subsets, the alpha test as the scene keeps it.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    m_device->SetRenderState(D3DRS_ALPHAREF, 1);
    std::vector<TranslucentEntry> translucent;
    for (const Drawable& d : drawables)
        for (size_t i = 0; i < d.subsets.size(); ++i) {
            const SurfaceKind kind = d.model->materials[size_t(d.subsets[i].material)].kind;
            if (kind == SurfaceKind::Opaque || kind == SurfaceKind::CutOut) {
                DrawSubset(d, d.subsets[i]);
                continue;
            }
            if (kind != SurfaceKind::Glass)
                continue;
            // Depth: the largest world z of the subset's vertices.
            float depth = -1e30f;
            for (uint32_t k = 0; k < d.subsets[i].triangleCount * 3; ++k) {
                D3DXVECTOR3 p;
                D3DXVec3TransformCoord(&p, &d.vertices[d.indices[d.subsets[i].firstIndex + k]].position, &d.object->world);
                depth = std::max(depth, p.z);
            }
            translucent.push_back({depth, &d, i});
        }
    std::stable_sort(translucent.begin(), translucent.end(),
                     [](const TranslucentEntry& a, const TranslucentEntry& b) { return a.depth > b.depth; });
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_device->SetRenderState(D3DRS_ALPHAREF, 15);
    for (size_t i = 0; i < translucent.size(); ++i) {
        if (i + 1 == translucent.size())
            m_device->SetRenderState(D3DRS_ZENABLE, FALSE);
        DrawSubset(*translucent[i].drawable, translucent[i].drawable->subsets[translucent[i].subset]);
    }
    m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
    m_device->EndScene();

    std::vector<uint32_t> pixels;
    UINT rw = 0, rh = 0;
    Image picture;
    if (!tw::d3d9::ReadBackBuffer(m_device, pixels, rw, rh) || int(rw) != m_width || int(rh) != m_height)
        return picture;
    picture = Image(m_width, m_height);
    for (size_t i = 0; i < pixels.size(); ++i)
        picture.Pixels()[i] = D3DXCOLOR(pixels[i] | 0xFF000000u);
    return picture;
}

}  // namespace

Image RenderTankPicture(const TankDesign& design, const std::string& programFolder, int width, int height,
                        std::string& error)
{
    Renderer renderer(design, width, height);
    if (!renderer.Start(programFolder, error))
        return Image();
    Image picture = renderer.Draw();
    if (picture.Empty())
        error = "the back buffer could not be read";
    return picture;
}

Image ReducePicture(const Image& picture, int factor)
{
    factor = std::max(factor, 1);
    Image out(picture.Width() / factor, picture.Height() / factor);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            D3DXCOLOR sum(0, 0, 0, 0);
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i)
                    sum += picture.At(x * factor + i, y * factor + j);
            out.At(x, y) = sum / float(factor * factor);
        }
    return out;
}
