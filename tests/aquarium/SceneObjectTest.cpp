// Scene objects on their own: the type a model asks for, the sway weights and the sway step, the
// objects' part of their record written and read back, and what their draws leave out.
#include "aquarium/AnimatedDecor.h"
#include "aquarium/ObstacleObject.h"
#include "aquarium/PictureObject.h"
#include "aquarium/SwayingPlant.h"
#include "aquarium/WaterShadowObject.h"
#include "models/ANController.h"
#include "models/MeshCache.h"
#include "models/PointSetList.h"
#include "models/SkinData.h"
#include "platform/win/crt.h"
#include "models/VertexElements.h"
#include "render/DeviceCaps.h"
#include "render/DeviceTexture.h"
#include "render/ModelEffect.h"
#include "render/SharedEffect.h"
#include "tests/aquarium/TankFixture.h"
#include "ImageWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace tw::test {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(ClassifySceneObject, TheModelDecidesOnlyWhenTheRecordLeavesTheTypeZero)
{
    // Single bits, so that a case can give a model several features and show which of them wins.
    enum Feature { Skin = 1, Controller = 2, Acting = 4, Deforming = 8, Points = 16, Sway = 32, Child = 64 };
    // The first match decides: skin or animation controller gives 8, tag ACTI 11, tag DEFO or
    // point sets 10, a sway block 1 or 2, a child frame 5. A stored type other than 0 is left
    // alone, so 4 stays 4 in spite of the skin.
    const struct {
        const char* what;
        int features;
        // Goes into values[3] of the sway block. Exactly 1.0 makes the model type 1; 0.999 already
        // makes it type 2.
        float swayMark;
        uint8_t stored;
        uint8_t expected;
    } cases[] = {
        {"nothing", 0, 0, 0, 0},
        {"a skin comes before a sway block", Skin | Sway, 1.f, 0, 8},
        {"an animation controller", Controller | Points, 1.f, 0, 8},
        {"tag ACTI", Acting | Sway, 1.f, 0, 11},
        {"tag DEFO", Deforming | Sway, 1.f, 0, 10},
        {"point sets", Points | Sway, 1.f, 0, 10},
        {"a plant's sway block", Sway | Child, 1.f, 0, 1},
        {"another sway block: exactly 1.0 or not", Sway, 0.999f, 0, 2},
        {"a child frame", Child, 0, 0, 5},
        {"the record's type stands", Skin | Sway, 1.f, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MeshFrame root;
        if (c.features & Skin) {
            root.skin = std::make_unique<SkinData>();
            // One matrix, so the skin is not an empty one.
            ASSERT_TRUE(root.skin->offsetMatrices.Add(D3DXMATRIX()));
        }
        if (c.features & Controller)
            root.controller = std::make_unique<ANController>();
        if (c.features & Acting)
            std::memcpy(&root.partControllerTag, "ACTI", 4);
        // Copied as four characters without a NUL, so the tag is compared by its bytes in memory.
        if (c.features & Deforming)
            std::memcpy(&root.partControllerTag, "DEFO", 4);
        if (c.features & Points) {
            root.pointSets = std::make_unique<PointSetList>();
            root.pointSets->sets.Add(new PointSet());
        }
        if (c.features & Sway) {
            root.sway = std::make_unique<SwayRecord>(SwayingPlant::kDefaultSway);
            root.sway->values[3] = c.swayMark;
        }
        if (c.features & Child)
            root.firstChild = std::make_unique<MeshFrame>();
        // Passed by reference: it goes in as the record's type and comes out as the type to use.
        uint8_t type = c.stored;
        ClassifySceneObject(&root, type);
        EXPECT_EQ(type, c.expected);
    }
}

TEST(SwayingPlant, WeightsFallFromTheFootToTheTip)
{
    // A model from y 0 to 10 swaying over its top half (share 0.5): the base of the sway lies at 5.
    const struct {
        // Up to the base the weight is 1; above it, it is 1 - sin of a quarter turn times the
        // share of the way to the tip. At 7.5 that is half way, so 1 - sin(pi / 4) = 0.293, and at
        // 10 it is 0.
        float y, weight;
    } cases[] = {{0.f, 1.f}, {4.f, 1.f}, {5.f, 1.f}, {7.5f, 1.f - std::sin(kPi / 4.f)}, {10.f, 0.f}};
    for (const auto& c : cases)
        EXPECT_NEAR(SwayingPlant::SwayWeight(c.y, 0.f, 10.f, 0.5f), c.weight, 1e-6f) << c.y;
    // With no height there is nothing to divide by, and weight 1 means the vertex holds still.
    EXPECT_EQ(SwayingPlant::SwayWeight(3.f, 3.f, 3.f, 0.98f), 1.f) << "a flat model does not sway";
}

// Builds models in memory and puts them through the mesh cache, so that objects can be tested
// without a tank around them.
class SceneObjectTest : public TankFixture {
protected:
    // A cached model from a node, named like a tank's model, with its textures in its archive.
    MeshFrame* Cached(const ModelNode& node, const char* name,
                      std::vector<std::pair<std::string, std::string>> textures = {})
    {
        std::unique_ptr<Blob> entry(WriteModelEntry(node));
        // The model entry goes into the same archive as its textures, where the material's texture
        // names can be found.
        textures.push_back({"m8", BytesOf(entry.get())});
        const std::string archive = ArchiveBytes(textures, name);
        auto blob = BlobOf(archive);
        // The archive and its blob end with this call, while the returned frame is used long after
        // it.
        return g_MeshCache.LoadFromFile((std::string(name) + ".vmf").c_str(), DataStream::kMemory, blob.get());
    }
    MeshFrame* Grass()
    {
        ModelNode node = BoxModel({-0.2f, 0.f, -0.2f}, {0.2f, 2.f, 0.2f});
        SwayRecord sway = SwayingPlant::kDefaultSway;
        // This value is the speed of the sway: at 1 the phase grows by one radian a second.
        sway.values[0] = 1.f;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&sway);
        node.sway.assign(bytes, bytes + sizeof sway);
        return Cached(node, "TWGrass");
    }
    void Clear() { ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0), D3D_OK); }
};

TEST_F(SceneObjectTest, APlantsFootHoldsAndItsTipSways)
{
    MeshFrame* model = Grass();
    ASSERT_NE(model, nullptr);
    srand(7);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1, 0, 0);
    SwayingPlant plant(model, &world);
    EXPECT_EQ(plant.type, 1);
    EXPECT_EQ(plant.stride, 36u) << "position, sway weight, normal, one texture set";
    const auto* v = static_cast<const BYTE*>(plant.vertexBuffers.LockVertexBuffer(D3DLOCK_READONLY));
    ASSERT_NE(v, nullptr);
    // The box has vertices only at y 0 and y 2, its foot and its tip, so no weight between 0 and 1
    // occurs. Position y lies at byte 4 of a vertex and the weight at byte 12, directly behind the
    // position.
    for (size_t i = 0; i < plant.model->vertexCount; ++i) {
        float y, weight;
        std::memcpy(&y, v + i * plant.stride + 4, 4);
        std::memcpy(&weight, v + i * plant.stride + 12, 4);
        EXPECT_FLOAT_EQ(weight, y == 0.f ? 1.f : 0.f) << "foot 1, top 0";
    }
    plant.vertexBuffers.UnlockVertexBuffer(false);
    // The start phase is random, so only its range can be checked.
    EXPECT_GE(plant.phase, 0.f);
    EXPECT_LE(plant.phase, kPi);
    EXPECT_EQ(plant.axis, D3DXVECTOR3(0, 0, -1)) << "swaying across x";

    // One period of sin: with speed 1 the phase passes 3 pi / 2 and folds to -pi / 2 without a jump.
    plant.phase = 4.7f;
    // Taken before the step, to be compared with the angle after the fold. Phase 4.7 + 0.02 = 4.72
    // passes 3 pi / 2 = 4.712 and becomes 4.72 - 2 pi = -1.563, which has the same sine.
    float before = std::sin(plant.phase) * plant.sway.values[2];
    plant.Update(0.02f);
    EXPECT_LT(plant.phase, 0.f);
    // The sine changes by no more than its argument, so one step may move the angle by at most 0.1
    // * 0.02 = 0.002; the rest of the tolerance is for rounding.
    EXPECT_NEAR(std::sin(plant.phase) * plant.sway.values[2], before, 0.1f * 0.02f + 1e-4f);
    float longest = 0.f;
    // 400 steps of 1/60 second are 6.67 seconds, longer than the 6.28 of a full period at speed 1,
    // so the widest lean to both sides is passed.
    for (int i = 0; i < 400; ++i) {
        plant.Update(1.f / 60.f);
        // For a turn about z, _12 is the sine of the angle up to its sign. The limit of 1 keeps
        // asin from returning NaN after rounding.
        const float angle = std::asin(std::fmin(1.f, std::fabs(plant.swayMatrix._12)));
        longest = std::fmax(longest, angle);
    }
    EXPECT_NEAR(longest, 0.1f, 0.005f) << "the amplitude is the sway block's";
    // The amplitude field is a separate factor and stays at 1; the 0.1 comes from the sway block.
    EXPECT_EQ(plant.amplitude, 1.f);
}

TEST_F(SceneObjectTest, EveryKindWritesItsPartAsItReadsIt)
{
    MeshFrame* model = Cached(BoxModel({-1, -1, -1}, {1, 1, 1}), "TWRock");
    ASSERT_NE(model, nullptr);
    WaterShadowObject written(model, nullptr);
    written.drawLast = 1;
    written.waterShadow[0] = 0.25f;
    written.waterShadow[1] = -3.5f;
    // The object owns its name as memory from the C heap, so the old one is freed and the new one
    // has to come from strdup, not from new.
    free(written.name);
    written.name = strdup("sand");
    DataStream out;
    out.OpenMemoryForWriting();
    ASSERT_TRUE(written.Save(out));
    // The written bytes now belong to this pointer. There are 23: six for the name, five for the
    // flag block and twelve for the water-shadow block with its length.
    std::unique_ptr<Blob> bytes(out.TakeWritten());
    // The object's part as the record holds it: name with its NUL, a one-byte block, the values.
    EXPECT_EQ(BytesOf(bytes.get()), std::string("\x05sand\0\x01\0\0\0\x01\x08\0\0\0", 15) +
                                        std::string(reinterpret_cast<const char*>(written.waterShadow), 8));

    WaterShadowObject read(model, nullptr);
    DataStream in;
    ASSERT_TRUE(in.Open(nullptr, DataStream::kMemory, bytes.get()));
    ASSERT_TRUE(read.Load(in, 1));
    EXPECT_STREQ(read.name, "sand");
    EXPECT_EQ(read.drawLast, 1);
    EXPECT_EQ(read.waterShadow[0], 0.25f);
    EXPECT_EQ(read.waterShadow[1], -3.5f);

    // A plain object reads only its own part: the same bytes give it the name and the flag.
    SceneObject plain(model, nullptr, true);
    // A second stream over the same blob starts again at the first byte. The plain object stops
    // after 6 + 5 = 11 bytes, and a caller that knows the type has to deal with the rest.
    DataStream again;
    ASSERT_TRUE(again.Open(nullptr, DataStream::kMemory, bytes.get()));
    ASSERT_TRUE(plain.Load(again, 1));
    EXPECT_EQ(again.Tell(), 11) << "the water-shadow block is not the plain object's";
    EXPECT_EQ(plain.drawLast, 1);
}

TEST_F(SceneObjectTest, CopyFromTakesThePlacementButNotTheKind)
{
    MeshFrame* model = Cached(BoxModel({-1, -1, -1}, {1, 1, 1}), "TWRock");
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 3, 0, 0);
    // An object of another kind with its own drawLast, so that a copy which took over too much
    // would show it.
    ObstacleObject source(model, &world);
    source.drawLast = 1;
    source.SetEffect(&scene_.modelEffect);
    SceneObject copy;
    // World, effect and the subset count come from the source; type and drawLast keep the values
    // of a new object.
    copy.CopyFrom(&source, false);
    EXPECT_EQ(copy.world._41, 3.f);
    EXPECT_EQ(copy.effect, &scene_.modelEffect);
    EXPECT_EQ(copy.opaqueSubsetCount, 1);
    EXPECT_EQ(copy.type, 0);
    EXPECT_EQ(copy.drawLast, 0);
    copy.CopyFrom(static_cast<const SceneObject*>(nullptr), false);
    EXPECT_EQ(copy.world._41, 3.f) << "a null source changes nothing";
}

TEST_F(SceneObjectTest, ASingularWorldGetsNoLightAndAnIdentityInverse)
{
    MeshFrame* model = Cached(BoxModel({-1, -1, -1}, {1, 1, 1}), "TWRock");
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0.f, -1.f, 0.f};
    light.Diffuse = {1, 1, 1, 1};
    g_SharedEffect.SetLight(light);
    D3DXMATRIX flat;
    // A y scale of 0 makes the determinant 0, so the world has no inverse to carry the light into
    // the model.
    D3DXMatrixScaling(&flat, 1.f, 0.f, 1.f);
    SceneObject object(model, &flat, true);
    EXPECT_EQ(object.lightInModel, D3DXVECTOR3(0, 0, 0));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(std::memcmp(&object.inverseWorld, &identity, sizeof identity), 0);
    D3DXMATRIX turned;
    // A quarter turn about z takes the model's +x to the world's +y. lightInModel points towards
    // the light, which is up in the world, so in the model it becomes +x.
    D3DXMatrixRotationZ(&turned, kPi / 2.f);
    object.SetWorld(&turned);
    EXPECT_NEAR(object.lightInModel.x, 1.f, 1e-5f) << "the light, straight down in the world, comes from +x in the model";
}

// Two kinds showing one model each draw with their own layout, and what one leaves out stays out.
TEST_F(SceneObjectTest, ObjectsDrawWhatTheyShouldAndNothingElse)
{
    // A red pane hidden by its cull byte in front of a green one.
    ModelNode node;
    // The first pane lies at z 0.5 and becomes green, the second at z -0.5 becomes red. If the red
    // one were drawn it would cover the green.
    AddPane(node, -1, -1, 1, 1, 0.5f, false, 0xFFFFFFFF);
    AddPane(node, -1, -1, 1, 1, -0.5f, false, 0xFFFFFFFF);
    node.materials[0].texture = "green.bmp";
    node.materials[1].texture = "red.bmp";
    node.materials[1].material.cullMode = 0;
    MeshFrame* model = Cached(node, "TWPanes",
                              {{"green.bmp", WriteBmp(Pixels(16, 0xFF00FF00), 4, 4, 24, false)},
                               {"red.bmp", WriteBmp(Pixels(16, 0xFFFF0000), 4, 4, 24, false)}});
    ASSERT_NE(model, nullptr);
    g_TankParams = SampleTankParams();
    scene_.oceanBox = {{-5, -3, -2}, {5, 3, 2}};
    PlaceCamera();
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0.f, 0.f, 1.f};
    light.Diffuse = {1, 1, 1, 1};
    light.Ambient = {0.2f, 0.2f, 0.2f, 1};
    g_SharedEffect.SetLight(light);

    // Draws one object on black and counts clearly red and clearly green pixels. Lighting changes
    // the brightness, so a channel counts by thresholds and not by an exact colour; black adds to
    // neither.
    auto draw = [&](SceneObject& object) {
        Clear();
        device_->BeginScene();
        object.Draw();
        device_->EndScene();
        ReadBack();
        int red = 0, green = 0;
        for (uint32_t p : pixels_) {
            red += ((p >> 16) & 0xFF) > 0x80 && ((p >> 8) & 0xFF) < 0x40;
            green += ((p >> 8) & 0xFF) > 0x80 && ((p >> 16) & 0xFF) < 0x40;
        }
        return std::pair(red, green);
    };
    SceneObject plain(model, nullptr, true);
    plain.SetEffect(&scene_.modelEffect);
    SwayingPlant plant(model, nullptr);
    plant.SetEffect(&scene_.blendEffect);
    // Both objects show the same cached model. A layout stored in the model would be overwritten
    // by whichever object came last.
    EXPECT_EQ(model->declarations.count, 0) << "the objects keep their layouts to themselves";
    EXPECT_NE(plain.declarations.Declaration(0), plant.declarations.Declaration(0));
    EXPECT_NE(plain.stride, plant.stride);

    const auto [plainRed, plainGreen] = draw(plain);
    EXPECT_EQ(plainRed, 0) << "a subset whose cull byte is 0 is not drawn";
    EXPECT_GT(plainGreen, int(pixels_.size() / 40));
    // Kept for the comparison after the plant has drawn.
    const std::vector<uint32_t> alone = pixels_;
    // An identity matrix stands the plant upright, with no Update needed.
    plant.swayMatrix = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const auto [plantRed, plantGreen] = draw(plant);
    EXPECT_EQ(plantRed, 0);
    EXPECT_GT(plantGreen, int(pixels_.size() / 40)) << "the plant draws in its own layout";
    // Drawn again right after the plant, so a vertex layout or stride left set on the device would
    // change the picture.
    draw(plain);
    EXPECT_EQ(pixels_, alone) << "and the plain object in its own after it";

    // An effect that did not load draws nothing and keeps the frame as it was.
    EffectFile missing;
    // Two ways of having nothing to draw with, a file that was never loaded and a null effect.
    // Both must leave the cleared target black, so both counts are 0.
    plain.SetEffect(&missing);
    EXPECT_EQ(draw(plain), std::pair(0, 0));
    plain.SetEffect(nullptr);
    EXPECT_EQ(draw(plain), std::pair(0, 0));
}

// An effect that shows the normal map it is given (blue without one), at the centre of the view.
constexpr const char* kShowsNormalMap = R"(fxo 1;
parameter float4x4 g_mModel shared;
parameter float4x4 g_mViewProj shared;
parameter texture DiffuseTexture;
parameter texture BumpmapTexture;
technique TE_PS20 level 3 { pass P {
    sampler 1 BumpSampler = BumpmapTexture { MINFILTER = 1; MAGFILTER = 1; }
    vertex %{ void main() { gl_Position = vec4((vec4(aPosition.xyz, 1.0) * g_mModel).xyz, 1.0) * g_mViewProj; } %}
    fragment %{ void main() { twFragColor = BumpSamplerBound ? texture(BumpSampler, vec2(0.5)) : vec4(0.0, 0.0, 1.0, 1.0); } %}
} }
technique TE_LINE level 0 { pass P { vertex %{ void main() { gl_Position = aPosition; } %} fragment %{ void main() { twFragColor = vec4(1.0); } %} } }
)";

TEST_F(SceneObjectTest, OneObjectsNormalMapNeverShowsOnTheNext)
{
    // The effect is loaded by name from the test's folder, so the file has to be there before
    // LoadModelEffect is called.
    folder_.Write("Shader/ShowsNormalMap.fxo", kShowsNormalMap);
    EffectFile effect;
    ASSERT_TRUE(LoadModelEffect(effect, "ShowsNormalMap", false, 0));
    ModelNode node;
    // Large enough to cover the centre of the view, which is the one pixel that is read.
    AddPane(node, -3, -3, 3, 3, 0.f, false, 0xFFFFFFFF);
    node.materials[0].texture = "plain.bmp";
    const std::string plain = WriteBmp(Pixels(16, 0xFF808080), 4, 4, 24, false);
    MeshFrame* mapped = Cached(node, "TWMapped", {{"plain.bmp", plain}});
    // A different texture name, so the two models do not share one cached texture. Sharing it
    // would give the second model the red map as well.
    node.materials[0].texture = "other.bmp";
    MeshFrame* unmapped = Cached(node, "TWUnmapped", {{"other.bmp", plain}});
    ASSERT_TRUE(mapped && unmapped && mapped->textures[0] && unmapped->textures[0]);
    // The first model's texture has a red normal map.
    IDirect3DTexture9* red = MakeTexture(2, 2, D3DFMT_A8R8G8B8, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
    // The texture's pair takes over the only reference to the map, so it is not released here.
    mapped->textures[0]->pairs[0].companion = red;
    g_TankParams = SampleTankParams();
    scene_.oceanBox = {{-5, -3, -2}, {5, 3, 2}};
    PlaceCamera();
    SceneObject first(mapped, nullptr, true), second(unmapped, nullptr, true);
    first.SetEffect(&effect);
    second.SetEffect(&effect);
    auto centre = [&](SceneObject& object) {
        Clear();
        device_->BeginScene();
        object.Draw();
        device_->EndScene();
        ReadBack();
        return Pixel(int(kWidth) / 2, int(kHeight) / 2) & 0xFFFFFF;
    };
    // The order matters: the object without a map is drawn right after the one with it, so a map
    // left bound would turn the second result red. The third draw shows that the first object
    // still binds its own.
    EXPECT_EQ(centre(first), 0xFF0000u) << "the object's own normal map";
    EXPECT_EQ(centre(second), 0x0000FFu) << "none on the next object";
    EXPECT_EQ(centre(first), 0xFF0000u);
    effect.Release();
}

TEST_F(SceneObjectTest, TangentsOnlyWhereAPixelShaderCanUseTheNormalMaps)
{
    ModelNode node = BoxModel({-1, -1, -1}, {1, 1, 1});
    node.materials[0].texture = "rock.bmp";
    const std::string rock = WriteBmp(Pixels(16, 0xFF808080), 4, 4, 24, false);
    // Tangents need all three at once: a normal map, a shader level that can use it, and a caller
    // who asks for them. Then a vertex grows from 32 to 56 bytes; with one of them missing it
    // stays at 32.
    const struct {
        const char* what;
        int level;
        bool normalMap;
        bool withTangents;
        UINT stride;
    } cases[] = {
        {"normal maps at level 3", 3, true, true, 56},
        {"no normal maps", 3, false, true, 32},
        {"normal maps without the pixel-shader paths", 1, true, true, 32},
        {"no tangents asked for", 3, true, false, 32},
    };
    IDirect3DTexture9* bump = MakeTexture(2, 2, D3DFMT_A8R8G8B8, {0xFF8080FF, 0xFF8080FF, 0xFF8080FF, 0xFF8080FF});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The model goes by the same name in every case, so without this the cache could return
        // the one from the case before, with that case's normal map. The object of that case is
        // gone by now.
        g_MeshCache.DeleteAll();
        MeshFrame* model = Cached(node, "TWRock", {{"rock.bmp", rock}});
        ASSERT_TRUE(model && model->textures[0]);
        model->textures[0]->pairs[0].companion = c.normalMap ? bump : nullptr;
        // Each model that gets the map holds a reference of its own. The one from MakeTexture
        // stays with the test until the Release after the loop.
        if (c.normalMap)
            bump->AddRef();
        // Has to be set before the object is made, because the constructor chooses the layout.
        g_DeviceCaps.shaderLevel = c.level;
        SceneObject object(model, nullptr, c.withTangents);
        EXPECT_EQ(object.stride, c.stride);
        D3DVERTEXELEMENT9 elements[kMaxDeclElements];
        UINT count = kMaxDeclElements;
        IDirect3DVertexDeclaration9* declaration = object.declarations.Declaration(0);
        // Without a request for tangents the object makes no declaration at all, yet its stride is
        // still 32.
        ASSERT_EQ(declaration != nullptr, c.withTangents);
        if (declaration) {
            // count goes in as the room in the array and comes back as the number of elements.
            ASSERT_EQ(declaration->GetDeclaration(elements, &count), D3D_OK);
            EXPECT_EQ(FindDeclElement(elements, D3DDECLUSAGE_TANGENT) != nullptr, c.stride == 56);
            UINT size = 0;
            FindDeclEnd(elements, &size);
            // The end of the last element must equal the stride, or the device would step through
            // the vertices out of line with the layout.
            EXPECT_EQ(size, c.stride) << "the declaration describes the vertices";
        }
    }
    bump->Release();
    // The caps are global, so the level is put back for the tests that follow.
    g_DeviceCaps.shaderLevel = 3;
}

}  // namespace
}  // namespace tw::test
