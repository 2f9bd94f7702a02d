// What moves in a tank: a swaying plant and an opening clam beside a rock, drawn through the scene's
// passes a second apart.
#include "aquarium/AnimatedDecor.h"
#include "aquarium/SwayingPlant.h"
#include "models/PartControllerParams.h"
#include "models/PointSetList.h"
#include "platform/win/crt.h"
#include "render/SharedEffect.h"
#include "tests/aquarium/TankFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tw::test {
namespace {

// A clam: a flat box whose top four corners open upward over its morph's frames.
ModelNode Clam(PointSetList& sets)
{
    ModelNode node = BoxModel({-0.6f, 0.f, -0.4f}, {0.6f, 0.3f, 0.4f});
    auto* lid = new PointSet();
    lid->SetName("lid");
    auto* closed = new DynArray<D3DXVECTOR3>();
    auto* open = new DynArray<D3DXVECTOR3>();
    const auto* v = reinterpret_cast<const Vertex*>(node.vertices.data());
    for (uint16_t i = 0; i < node.vertices.size() / sizeof(Vertex); ++i) {
        // Vertices of the bottom are left out of the set and so keep their place while the lid
        // moves.
        if (v[i].y < 0.3f)
            continue;
        lid->vertexIndices.Add(i);
        // Each vertex is a point of its own, so indices and frame positions match one to one and
        // the three lists must grow together.
        lid->verticesPerPoint.Add(1);
        closed->Add(D3DXVECTOR3(v[i].x, v[i].y, v[i].z));
        // The lid rises by 0.8 and its edge at positive z also moves out by 0.3: the corner (0.6,
        // 0.3, 0.4) opens to (0.6, 1.1, 0.7).
        open->Add(D3DXVECTOR3(v[i].x, v[i].y + 0.8f, v[i].z + (v[i].z > 0 ? 0.3f : 0.f)));
    }
    lid->frames.Add(closed);
    lid->frames.Add(open);
    sets.sets.Add(lid);
    // The node only points to the caller's list, so that list has to outlive the node.
    node.pointSets = &sets;
    node.partControllerTag = 0x4F464544;  // "DEFO"
    MorphParams morph;
    morph.sequenceTime = 1.5f;
    morph.holdMin = morph.holdMax = 0.f;
    node.partControllers = {{"lid", kPartMorph, 0, PartControllerRecord::ParamsOf(morph)}};
    // Widened to hold the open pose as well, 0.3 + 0.8 = 1.1 in y and 0.4 + 0.3 = 0.7 in z. The
    // closed box alone would leave the open lid outside its bounds.
    node.box = {{-0.6f, 0.f, -0.4f}, {0.6f, 1.1f, 0.7f}};
    return node;
}

// Adds two ways of drawing to the tank fixture: the whole scene, and one object by itself as a
// mask of the pixels it covers.
class SceneMotionTest : public TankFixture {
protected:
    // The scene's opaque pass, lit from the front.
    std::vector<uint32_t> Draw()
    {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
        device_->BeginScene();
        // Culling comes right before the draw, so it sees the objects where the last FrameMove put
        // them.
        scene_.Cull();
        scene_.DrawOpaque();
        device_->EndScene();
        ReadBack();
        return pixels_;
    }
    // The pixels an object covers, drawn alone.
    std::vector<bool> Covered(SceneObject* object)
    {
        // The target is cleared to black, so a pixel with any colour belongs to the object. Drawn
        // alone, it also covers pixels that another object hides in the full picture.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
        device_->BeginScene();
        object->DrawSubsets(false);
        device_->EndScene();
        ReadBack();
        std::vector<bool> out(pixels_.size());
        for (size_t i = 0; i < pixels_.size(); ++i)
            out[i] = (pixels_[i] & 0xFFFFFF) != 0;
        return out;
    }
};

TEST_F(SceneMotionTest, PlantsAndDecorMoveAndRocksStayStill)
{
    PointSetList lid;
    ModelNode grass = BoxModel({-0.3f, 0.f, -0.3f}, {0.3f, 4.f, 0.3f});
    SwayRecord sway = SwayingPlant::kDefaultSway;
    // This value is the factor on the sine of the phase, so the plant leans up to 0.3 to either
    // side.
    sway.values[2] = 0.3f;
    const auto* swayBytes = reinterpret_cast<const uint8_t*>(&sway);
    grass.sway.assign(swayBytes, swayBytes + sizeof sway);
    TankSpec spec;
    spec.models = {{"TWGrass", grass}, {"TWRock", BoxModel({-0.7f, 0.f, -0.5f}, {0.7f, 1.f, 0.5f})}, {"TWClam", Clam(lid)}};
    ModelInfoWriter w;
    w.Object(0, w.Model("TWGrass"), At(-3.f, -2.5f, 0.f), nullptr, false);
    w.Object(0, w.Model("TWRock"), At(0.f, -2.5f, 0.f), nullptr, false);
    w.Object(0, w.Model("TWClam"), At(3.f, -2.5f, 0.f), nullptr, false);
    spec.modelInfo = BytesOf(w);
    spec.seaSet = BytesOfParams(SampleTankParams());
    spec.boxes = std::vector<BoxSpec>{{"ocean", {0, 0, 0}, {10, 6, 4}}};
    // A fixed seed, so whatever the load takes from rand is the same on each run.
    srand(3);
    ASSERT_TRUE(scene_.LoadTank(WriteTank("Moving", spec).c_str()));
    scene_.RefreshAfterLoad();
    // The plant and the clam are the animated ones; the rock gets no place in that list.
    ASSERT_EQ(scene_.animatedList.count, 2);
    PlaceCamera();
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0.3f, -0.5f, 1.f};
    light.Diffuse = {1, 1, 1, 1};
    light.Ambient = {0.3f, 0.3f, 0.3f, 1};
    g_SharedEffect.SetLight(light);
    // The tank is already loaded when the light is set, so the scene has to pass the new light on
    // to its objects.
    scene_.UpdateLighting();

    scene_.FrameMove(0.02f);
    // The masks are taken at the same moment as the first picture, with no FrameMove between them.
    // Objects stand in the order they were written: plant, rock, clam.
    const std::vector<bool> plant = Covered(scene_.objects[0]), rock = Covered(scene_.objects[1]),
                            clam = Covered(scene_.objects[2]);
    const std::vector<uint32_t> before = Draw();
    // Fifty steps of 0.02 make the one second between the two pictures.
    for (int i = 0; i < 50; ++i)
        scene_.FrameMove(0.02f);
    const std::vector<uint32_t> after = Draw();
    // Where an object is drawn before or after; the two moving ones may sweep over their surroundings.
    const std::vector<bool> plantLater = Covered(scene_.objects[0]), clamLater = Covered(scene_.objects[2]);
    int plantChanged = 0, clamChanged = 0, rockChanged = 0, elsewhere = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const bool changed = (before[i] & 0xFFFFFF) != (after[i] & 0xFFFFFF);
        if (!changed)
            continue;
        // The moving objects claim a pixel first, at either moment. What is left for the rock are
        // pixels that neither of them ever covered in the two masks, so there any change at all is
        // an error.
        if (plant[i] || plantLater[i])
            ++plantChanged;
        else if (clam[i] || clamLater[i])
            ++clamChanged;
        else if (rock[i])
            ++rockChanged;
        else
            ++elsewhere;
    }
    EXPECT_GT(plantChanged, 20) << "the plant sways";
    EXPECT_GT(clamChanged, 20) << "the clam opens";
    EXPECT_EQ(rockChanged, 0) << "the rock stands still";
    EXPECT_EQ(elsewhere, 0);
}

}  // namespace
}  // namespace tw::test
