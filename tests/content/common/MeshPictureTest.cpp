// Builder geometry drawn as the tank draws its models: the model effect, the vertex layout the builder
// writes, back faces culled as the device does by default. The fronts must be what shows.
#include "content/common/MeshShapes.h"

#include "render/LightHelpers.h"
#include "render/ModelEffect.h"
#include "render/SharedEffect.h"
#include "tests/render/EffectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

namespace tw::test {
namespace {

class MeshPictureTest : public EffectFixture {
protected:
    void SetUp() override
    {
        // The shared effect is loaded before the model effect, and both need the device that the
        // base fixture keeps.
        EffectFixture::SetUp();
        ASSERT_TRUE(LoadShared());
        ASSERT_TRUE(LoadModelEffect(model_, "ANModel", false, 0));
        D3DXMATRIX view, inverse, projection, identity;
        // In this left-handed view the eye sits at z = -4 and looks along +z, so a shape around
        // the origin shows its -z side in the middle of the picture.
        const D3DXVECTOR3 eye(0, 0, -4), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixInverse(&inverse, nullptr, &view);
        D3DXMatrixPerspectiveFovLH(&projection, 0.8f, float(kWidth) / float(kHeight), 0.5f, 20.f);
        g_SharedEffect.SetCameraMatrices(view, inverse, projection);
        // The identity is its own inverse, so one matrix serves as both model matrix and inverse.
        D3DXMatrixIdentity(&identity);
        g_SharedEffect.SetModelMatrix(identity);
        g_SharedEffect.SetModelInverse(identity);
        // Light from behind the viewer: surfaces facing the eye are bright, those facing away dark.
        D3DLIGHT9 light{};
        InitLight(light, D3DLIGHT_DIRECTIONAL, 0.f, 0.f, 1.f);
        light.Diffuse = {1.f, 1.f, 1.f, 1.f};
        light.Ambient = {0.1f, 0.1f, 0.1f, 1.f};
        g_SharedEffect.SetLight(light);
    }

    void TearDown() override
    {
        // The effect holds on to the device that made it, so it goes before the base fixture tears
        // down.
        model_.Release();
        EffectFixture::TearDown();
    }

    // Draws the whole mesh over a black target and reads the result back for Brightness. The
    // subsets are not used: the full index list goes out in one call, with one material for all of
    // it.
    void Draw(const MeshBuilder& mesh)
    {
        std::vector<BuiltVertex> vertices;
        std::vector<uint16_t> indices;
        std::vector<BuiltSubset> subsets;
        ASSERT_TRUE(mesh.Finish(vertices, indices, subsets));
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0), D3D_OK);
        model_.SelectTechnique(kModelTechniquePS20, true);
        ID3DXEffect* effect = model_.CurrentEffect();
        ASSERT_NE(effect, nullptr);
        // The vertex format must describe BuiltVertex exactly, since the draw call below steps
        // through the array by that struct's size.
        device_->SetFVF(MeshBuilder::kFvf);
        UINT passes = 0;
        // With this flag the effect neither saves nor restores device state, so whatever its
        // passes set stays set after End.
        ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        for (UINT p = 0; p < passes; ++p) {
            ASSERT_EQ(effect->BeginPass(p), D3D_OK);
            // Set after BeginPass, because a pass may apply render states of its own as it begins.
            // This mode drops triangles whose corners run anticlockwise on screen and keeps the
            // clockwise fronts.
            device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
            ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertices.size()), UINT(indices.size() / 3),
                                                      indices.data(), D3DFMT_INDEX16, vertices.data(),
                                                      sizeof(BuiltVertex)),
                      D3D_OK);
            ASSERT_EQ(effect->EndPass(), D3D_OK);
        }
        ASSERT_EQ(effect->End(), D3D_OK);
        ReadBack();
    }

    // Reads the green byte, bits 8 to 15, from the rows stored one after another. It shows the
    // picture of the latest Draw.
    int Brightness(int x, int y) { return int((pixels_[size_t(y) * kWidth + size_t(x)] >> 8) & 0xFF); }

    EffectFile model_;
};

TEST_F(MeshPictureTest, ClosedShapesShowTheirLitFronts)
{
    const std::pair<const char*, std::function<void(MeshBuilder&)>> shapes[] = {
        {"rock", [](MeshBuilder& m) {
             DisplacedSphere rock;
             rock.radii = {1.2f, 0.9f, 1.f};
             rock.seed = 3;
             AddGlobe(m, 16, 32, rock);
         }},
        {"lathe", [](MeshBuilder& m) {
             // Each point is a radius and a height. The profile starts and ends at radius 0, which
             // closes the shape at both poles.
             AddLathe(m, {{0, -1}, {0.8f, -1}, {1, 0}, {0.6f, 1}, {0, 1}}, 32);
         }},
        {"loft", [](MeshBuilder& m) {
             LoftShape tube;
             // The tube runs along the line of sight, so the eye sees it end-on and the cap at z =
             // -1 is what fills the middle of the view.
             tube.path = {{0, 0, -1}, {0, 0, 0}, {0, 0, 1}};
             tube.scale = {0.9f, 0.9f, 0.9f};
             tube.profile = CircleProfile(24);
             tube.capStart = tube.capEnd = true;
             AddLoft(m, tube);
         }},
    };
    for (const auto& [name, build] : shapes) {
        SCOPED_TRACE(name);
        MeshBuilder mesh;
        build(mesh);
        Draw(mesh);
        // The middle of the view faces the eye and the light: bright. Wound the other way, the far
        // inside would show there, facing away from the light.
        EXPECT_GT(Brightness(kWidth / 2, kHeight / 2), 200);
        EXPECT_LT(Brightness(2, 2), 5) << "the corners stay clear";
    }
}

TEST_F(MeshPictureTest, DoubleSidedRibbonsAreLitOnBothSides)
{
    RibbonShape blade;
    for (int i = 0; i <= 4; ++i) {
        blade.spine.push_back({0, -1.2f + 0.6f * float(i), 0});
        blade.width.push_back(1.2f);
    }
    for (float turn : {0.f, 3.14159265f}) {
        // A turn of 0 points the side along +x and the front at the eye. A turn of pi points it
        // along -x, so the front looks away and the rear copy has to show, lit by normals of its
        // own.
        blade.side = {std::cos(turn), 0, std::sin(turn)};
        MeshBuilder mesh;
        AddRibbon(mesh, blade);
        Draw(mesh);
        EXPECT_GT(Brightness(kWidth / 2, kHeight / 2), 200) << "seen from side " << turn;
    }
    // The side still points along -x from the last round of the loop. Without the rear copy there
    // is nothing left to draw, and the middle keeps the black of the clear.
    blade.doubleSided = false;
    MeshBuilder single;
    AddRibbon(single, blade);
    Draw(single);
    EXPECT_LT(Brightness(kWidth / 2, kHeight / 2), 5) << "a one-sided ribbon turned away is culled";
}

}  // namespace
}  // namespace tw::test
