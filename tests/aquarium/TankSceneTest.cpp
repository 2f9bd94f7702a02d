// Tanks loaded from archives written as the content makers write them: the class of each record,
// the scene's lists, the marker boxes and the tank parameters, what a damaged or incomplete archive
// leaves, and the far-to-near order of the translucent subsets.
#include "aquarium/AnimatedDecor.h"
#include "aquarium/DockPoint.h"
#include "aquarium/ObstacleObject.h"
#include "aquarium/PictureObject.h"
#include "aquarium/SwayingPlant.h"
#include "aquarium/WaterShadowObject.h"
#include "models/MeshCache.h"
#include "tests/aquarium/TankFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

namespace tw::test {
namespace {

// Builds a thin box two units high carrying a byte copy of the default sway record with one value
// replaced. For a record of type 0 that value decides the class: 1 gives a SwayingPlant, while
// 0.999 gives a plain SceneObject of type 2.
ModelNode Plant(float markValue)
{
    ModelNode node = BoxModel({-0.1f, 0.f, -0.1f}, {0.1f, 2.f, 0.1f});
    SwayRecord sway = SwayingPlant::kDefaultSway;
    sway.values[3] = markValue;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&sway);
    node.sway.assign(bytes, bytes + sizeof sway);
    return node;
}

// Glass of an opaque foot and three translucent panes: back (z 2), side (up to z 1.5), front (z -2).
ModelNode Glass()
{
    ModelNode node = BoxModel({-4.f, -3.f, -2.f}, {4.f, -2.9f, 2.f});
    AddPane(node, -4.f, -3.f, 4.f, 3.f, 2.f, true, 0x40C0E0FF);
    // The side pane is laid out corner by corner because it runs along z at x -4, from 1.5 to
    // -1.5, whereas the AddPane calls here take a single z.
    const uint32_t first = AddQuad(node, {-4.f, 3.f, 1.5f}, {-4.f, 3.f, -1.5f}, {-4.f, -3.f, -1.5f}, {-4.f, -3.f, 1.5f},
                                   {1, 0, 0});
    // The material index is read before the material is appended, so the current size is the index
    // the next line will fill. Swapping the two lines would point the subset one past its
    // material. The six indices are the quad's two triangles.
    node.subsets.push_back(SubsetOf(node, uint32_t(node.materials.size()), first, first + 6));
    node.materials.push_back({Material(0x40C0E0FF, D3DCULL_NONE, true), ""});
    AddPane(node, -4.f, -3.f, 4.f, 3.f, -2.f, true, 0x20FFFFFF);
    // Comes after the last pane so that the box is worked out with the panes' vertices present,
    // not just those of the low foot.
    BoxFromVertices(node);
    return node;
}

std::vector<std::pair<std::string, ModelNode>> SampleModels()
{
    ModelNode clam = BoxModel({-0.3f, 0.f, -0.3f}, {0.3f, 0.2f, 0.3f});
    // The tag turns a record of type 0 into an AnimatedDecor of type 10. Stored little-endian, the
    // number's bytes are 44 45 46 4F.
    clam.partControllerTag = 0x4F464544;  // "DEFO"
    ModelNode picture;
    // The picture lies at z 1.9, on the near face of the frame box. It is not translucent, so it
    // adds nothing to the depth list.
    AddPane(picture, -1.f, 0.f, 1.f, 1.5f, 1.9f, false, 0xFFFFFFFF);
    return {{"TWRock", BoxModel({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})},
            {"TWGrass", Plant(1.f)},
            {"TWWeed", Plant(0.999f)},
            {"TWClam", clam},
            {"TWHull", BoxModel({-0.6f, -0.6f, -0.6f}, {0.6f, 0.6f, 0.6f})},
            {"TWSand", BoxModel({-5.f, -3.2f, -2.f}, {5.f, -3.f, 2.f})},
            {"rock_pframe01", BoxModel({-1.2f, -0.2f, 1.9f}, {1.2f, 1.7f, 2.f})},
            {"t2_picture", picture},
            {"TWGlass", Glass()}};
}

// The numbers at the line ends are the places the objects take in scene_.objects, and the tests
// address them that way: the glass is 10 and the lid 11. Inserting a record in the middle shifts
// the later ones and the expected tables with them.
std::string SampleModelInfo()
{
    ModelInfoWriter w;
    const float shadow[2] = {0.07f, 0.4f};
    w.Object(0, w.Model("TWRock"), At(-2, -2.5f, 0), "rock left", false);  // 0
    w.Object(0, w.Model("TWGrass"), At(-1, -3, 0), nullptr, false);       // 1 a plant by its sway mark
    w.Object(0, w.Model("TWWeed"), At(1, -3, 0), nullptr, false);         // 2 a sway block of another mark
    w.Object(1, w.Model("TWGrass"), At(2, -3, 0), nullptr, false);        // 3 a plant by its record
    w.Object(0, w.Model("TWClam"), At(0, -3, 1), nullptr, false);         // 4 decor by its tag
    w.Object(4, w.Model("TWHull"), At(-2, -2.5f, 0), nullptr, false);     // 5
    // The two shadow floats travel with this type 12 record and are expected back, in the same
    // order, in the object's waterShadow.
    w.Object(12, w.Model("TWSand"), At(0, 0, 0), "sand", false, shadow);  // 6
    w.Object(13, w.Model("TWRock"), At(3, -1, 1), nullptr, false);        // 7
    w.Object(0, w.Model("rock_pframe01"), At(0, 0, 0), nullptr, false);   // 8
    w.Object(0, w.Model("t2_picture"), At(0, 0, 0), nullptr, false);      // 9
    w.Object(0, w.Model("TWGlass"), At(0, 0, 0), "glass", false);         // 10
    // The flag set here puts the object in the draw-last list. It remains in the opaque list too.
    w.Object(0, w.Model("TWRock"), At(2, 2, 0), "lid", true);             // 11
    return BytesOf(w);
}

// Two pairs of names differ in the case of their letters to test two matching rules. The second
// "Ocean" sits at (9, 9, 9), far from the first, so choosing the wrong one would change the
// expected water bounds.
std::vector<BoxSpec> SampleBoxes()
{
    return {{"ocean", {0, 0, 0}, {10, 6, 4}},         {"Ocean", {9, 9, 9}, {1, 1, 1}},
            {"bubble", {1.5f, -2.5f, 0.5f}, {1, 1, 1}}, {"DockLeft", {-3, -2, 1}, {0.3f, 0.3f, 0.3f}},
            {"dockRight", {3, -2, 1}, {0.3f, 0.3f, 0.3f}}, {"PalmTree2", {-1, -2, 0}, {1, 2, 1}}};
}

// Returns a fresh, complete tank on each call, so a test can drop or replace one entry and know
// that the rest is intact.
TankSpec SampleTank()
{
    TankSpec spec;
    spec.models = SampleModels();
    spec.modelInfo = SampleModelInfo();
    spec.seaSet = BytesOfParams(SampleTankParams());
    spec.boxes = SampleBoxes();
    return spec;
}

// The entry with its object count raised past the records it holds; the count follows the names
// "TWRock", "TWGrass" and "NotInTheArchive".
std::string MoreObjects(std::string info)
{
    // Two bytes come before the names, and each name takes two bytes more than its letters: 2 + 8
    // + 9 + 17 = 36. Changing the names registered by the caller moves the count and breaks this
    // offset.
    const size_t countAt = 2 + (1 + 7) + (1 + 8) + (1 + 16);
    // Overwriting one byte is enough, since 3 and 9 both fit in it. The records themselves are
    // untouched, so the data runs out after the third.
    info[countAt] = 9;
    return info;
}

using TankSceneTest = TankFixture;

TEST_F(TankSceneTest, LoadTableGivesEachRecordItsClassAndTheScenesLists)
{
    ASSERT_TRUE(scene_.LoadTank(WriteTank("Sample", SampleTank()).c_str()));
    scene_.RefreshAfterLoad();
    ASSERT_EQ(scene_.objects.count, 12);
    // The type listed is the one the object has after loading, which can differ from the one in
    // its record: objects 1, 2 and 4 are written as type 0 and end up as 1, 2 and 10.
    const struct {
        const std::type_info& kind;
        uint8_t type;
    } expected[] = {
        {typeid(SceneObject), 0},      {typeid(SwayingPlant), 1},     {typeid(SceneObject), 2},
        {typeid(SwayingPlant), 1},     {typeid(AnimatedDecor), 10},   {typeid(ObstacleObject), 4},
        {typeid(WaterShadowObject), 12}, {typeid(MarkerObject), 13},  {typeid(PhotoFrameObject), 0},
        {typeid(PictureObject), 0},    {typeid(SceneObject), 0},      {typeid(SceneObject), 0},
    };
    for (int i = 0; i < scene_.objects.count; ++i) {
        SCOPED_TRACE(i);
        SceneObject* object = scene_.objects[uint32_t(i)];
        // Applied to the dereferenced pointer, typeid gives the object's exact run-time class, so
        // a derived class in place of a plain SceneObject fails here, where a dynamic_cast would
        // accept it.
        EXPECT_EQ(typeid(*object), expected[i].kind);
        EXPECT_EQ(object->type, expected[i].type);
        // Plants draw with the blend effect and the other objects with the model effect, so the
        // choice follows the final type, not the type in the record.
        EXPECT_EQ(object->effect, object->type == 1 ? &scene_.blendEffect : &scene_.modelEffect);
    }
    EXPECT_STREQ(scene_.objects[0]->name, "rock left");
    EXPECT_STREQ(scene_.objects[1]->name, "TWGrass.vmf") << "an object without a name keeps its model's";
    const auto& sand = static_cast<const WaterShadowObject&>(*scene_.objects[6]);
    EXPECT_EQ(sand.waterShadow[0], 0.07f);
    EXPECT_EQ(sand.waterShadow[1], 0.4f);

    // Turns a list of pointers into load positions, so that both membership and order can be
    // compared as plain numbers.
    auto indices = [&](const DynArray<SceneObject*>& list) {
        std::vector<int> out;
        for (SceneObject* object : list)
            out.push_back(scene_.objects.IndexOf(object));
        return out;
    };
    // Objects 5 and 7, the obstacle and the marker, are missing from this list. The glass is in it
    // even though its panes are also queued in the depth list.
    EXPECT_EQ(indices(scene_.opaqueList), (std::vector<int>{11, 10, 9, 8, 6, 4, 3, 2, 1, 0})) << "reverse load order";
    EXPECT_EQ(indices(scene_.animatedList), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(indices(scene_.obstacleList), (std::vector<int>{5}));
    EXPECT_EQ(indices(scene_.drawLastList), (std::vector<int>{11}));

    // The first box named "ocean" ignoring case; the bubbles rise from the centre of "bubble"; one
    // dock, since names are matched with their case.
    ASSERT_EQ(scene_.boxes.count, 6);
    ASSERT_EQ(scene_.ocean, scene_.boxes[0]);
    // The box has its centre at the origin and measures 10 by 6 by 4, so the bounds are half of
    // that to either side.
    EXPECT_EQ(scene_.oceanBox.min, D3DXVECTOR3(-5, -3, -2));
    EXPECT_EQ(scene_.oceanBox.max, D3DXVECTOR3(5, 3, 2));
    EXPECT_EQ(scene_.bubbleSource, D3DXVECTOR3(1.5f, -2.5f, 0.5f));
    ASSERT_EQ(g_DockPointList.count, 1);
    EXPECT_EQ(g_DockPointList[0].Position(), D3DXVECTOR3(-3, -2, 1));
    EXPECT_EQ(std::memcmp(&g_TankParams, BytesOfParams(SampleTankParams()).data(), TankParams::Size), 0);

    // With the camera in front, every object is in view and the glass's panes are listed far to near.
    PlaceCamera();
    scene_.Cull();
    ASSERT_EQ(scene_.depthList.count, 3);
    SceneObject* glass = scene_.objects[10];
    // A pane's depth is its greatest z. The side pane runs from -1.5 to 1.5 and counts as 1.5; its
    // middle would give 0.
    const float depths[] = {2.f, 1.5f, -2.f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene_.depthList[uint32_t(i)].object, glass);
        // Subset 0 is the opaque foot, so the panes are subsets 1 to 3, and they were added in the
        // far-to-near order expected here.
        EXPECT_EQ(scene_.depthList[uint32_t(i)].subset, uint32_t(i + 1));
        EXPECT_FLOAT_EQ(scene_.depthList[uint32_t(i)].depth, depths[i]);
    }
    EXPECT_EQ(scene_.LastDepthEntry(), &scene_.depthList[2]) << "the front pane comes last";
}

TEST_F(TankSceneTest, IncompleteArchivesKeepWhatTheyShould)
{
    // The tank before: two rocks.
    TankSpec before = SampleTank();
    // Two objects are enough to tell the old scene from the new one, which has 12. The old tank
    // keeps the sample boxes, so its ocean is set.
    ModelInfoWriter w;
    w.Object(0, w.Model("TWRock"), At(-1, 0, 0), nullptr, false);
    w.Object(0, w.Model("TWRock"), At(1, 0, 0), nullptr, false);
    before.modelInfo = BytesOf(w);
    const std::string previousTank = WriteTank("Previous", before);
    const int previousCount = 2;

    struct Case {
        const char* what;
        TankSpec spec;
        bool loads;
        int objects;  // -1: the previous scene stays
        bool oceanBox;
    };
    TankSpec noInfo = SampleTank(), noModels = SampleTank(), noSeaSet = SampleTank(), noBoxes = SampleTank();
    noInfo.modelInfo.reset();
    noModels.withModelArchive = false;
    noSeaSet.seaSet.reset();
    noBoxes.boxes.reset();
    // The case without marker boxes has to stay last, because the checks after the loop look at
    // the scene it leaves behind.
    const Case cases[] = {
        {"no \"Model.info\"", noInfo, false, -1, true},
        {"no \"Model.vmf\"", noModels, false, -1, true},
        {"no \"SeaSet.AN\": the new objects, no marker boxes", noSeaSet, false, 12, false},
        {"no marker boxes", noBoxes, true, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reloading the old tank before each case keeps one case's result from passing for the
        // next one's.
        ASSERT_TRUE(scene_.LoadTank(previousTank.c_str()));
        // A false result does not mean that the scene is unchanged: without "SeaSet.AN" the load
        // fails, yet the 12 new objects are in place and the ocean is null.
        EXPECT_EQ(scene_.LoadTank(WriteTank("Tank", c.spec).c_str()), c.loads);
        EXPECT_EQ(scene_.objects.count, c.objects < 0 ? previousCount : c.objects);
        EXPECT_EQ(scene_.ocean != nullptr, c.oceanBox);
    }
    // Without marker boxes the water is the scene's box and the bubbles rise from its centre.
    EXPECT_EQ(scene_.boxes.count, 0);
    EXPECT_EQ(scene_.oceanBox.min, scene_.sceneBox.min);
    EXPECT_EQ(scene_.oceanBox.max, scene_.sceneBox.max);
    D3DXVECTOR3 centre;
    scene_.sceneBox.Centre(centre);
    EXPECT_EQ(scene_.bubbleSource, centre);
    EXPECT_EQ(g_DockPointList.count, 0);
    EXPECT_FALSE(scene_.LoadTank((folder_ / "Scene/NoSuchTank").c_str()));
    EXPECT_EQ(scene_.objects.count, 12) << "a missing archive leaves the scene";
}

TEST_F(TankSceneTest, ShortAndLongParameterBlocksCopyWhatTheyHold)
{
    TankParams before;
    // The filler 0x11 marks bytes that loading did not touch, while 0x7F below marks bytes past
    // the end of the real block.
    std::memset(&before, 0x11, sizeof before);
    const std::string whole = BytesOfParams(SampleTankParams());
    for (size_t size : {size_t(40), size_t(112), size_t(200)}) {
        SCOPED_TRACE(size);
        TankSpec spec = SampleTank();
        std::string bytes = whole;
        // Shortens the block to 40 bytes, leaves it whole at 112, or pads it to 200. The padding
        // must not reach the parameters.
        bytes.resize(size, '\x7F');
        spec.seaSet = bytes;
        // The parameters are global and survive a load, so the filler must be restored for each
        // size.
        g_TankParams = before;
        ASSERT_TRUE(scene_.LoadTank(WriteTank("Sized", spec).c_str()));
        const auto* after = reinterpret_cast<const uint8_t*>(&g_TankParams);
        const size_t copied = std::min<size_t>(size, TankParams::Size);
        EXPECT_EQ(std::memcmp(after, whole.data(), copied), 0);
        for (size_t i = copied; i < TankParams::Size; ++i)
            ASSERT_EQ(after[i], 0x11) << "byte " << i << " stays as the previous tank left it";
    }
}

TEST_F(TankSceneTest, DamagedRecordsEndTheReadingKeepingTheObjectsBefore)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    D3DXMATRIX broken = At(0, 0, 0);
    // One bad element on the diagonal is enough to spoil the matrix; its position stays finite.
    broken._22 = nan;
    struct Case {
        const char* what;
        std::string info;
        int objects;
    };
    // Registers three names before any record, which fixes their indices at 0, 1 and 2 and makes 3
    // the first invalid one. MoreObjects also depends on exactly these names in this order.
    auto tank = [&](auto build) {
        ModelInfoWriter w;
        w.Model("TWRock");
        w.Model("TWGrass");
        w.Model("NotInTheArchive");
        build(w);
        return BytesOf(w);
    };
    const std::string whole = tank([](ModelInfoWriter& w) {
        for (int i = 0; i < 3; ++i)
            w.Object(0, 0, At(float(i), 0, 0), "rock", false);
    });
    const Case cases[] = {
        {"whole", whole, 3},
        {"a model index equal to the model count", tank([](ModelInfoWriter& w) {
             // The third record is sound but is not read, because the bad index before it ends the
             // reading: one object, not two.
             w.Object(0, 0, At(0, 0, 0), nullptr, false);
             w.Object(0, 3, At(1, 0, 0), nullptr, false);
             w.Object(0, 0, At(2, 0, 0), nullptr, false);
         }),
         1},
        {"a model that did not load", tank([](ModelInfoWriter& w) {
             w.Object(0, 1, At(0, 0, 0), nullptr, false);
             w.Object(0, 2, At(1, 0, 0), nullptr, false);
         }),
         1},
        {"a world matrix that is not a number", tank([&](ModelInfoWriter& w) {
             w.Object(0, 0, At(0, 0, 0), nullptr, false);
             w.Object(0, 0, broken, nullptr, false);
             w.Object(12, 0, broken, nullptr, false);
             w.Object(0, 0, At(2, 0, 0), nullptr, false);
         }),
         2},
        {"the last record cut short", whole.substr(0, whole.size() - 3), 2},
        {"the object count promising more", MoreObjects(whole), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TankSpec spec = SampleTank();
        spec.modelInfo = c.info;
        // Keeps the first two models, "TWRock" and "TWGrass", so indices 0 and 1 can be loaded and
        // index 2 cannot.
        spec.models.erase(spec.models.begin() + 2, spec.models.end());
        ASSERT_TRUE(scene_.LoadTank(WriteTank("Damaged", spec).c_str()));
        EXPECT_EQ(scene_.objects.count, c.objects);
    }
    scene_.Clear();
    EXPECT_EQ(g_MeshCache.count, 0) << "models no object holds are let go";
}

TEST_F(TankSceneTest, ClearLeavesNoListReferringToAnObject)
{
    ASSERT_TRUE(scene_.LoadTank(WriteTank("Sample", SampleTank()).c_str()));
    scene_.RefreshAfterLoad();
    PlaceCamera();
    scene_.Cull();
    // Makes sure the depth list held something before Clear; otherwise finding it empty afterwards
    // would prove nothing.
    ASSERT_GT(scene_.depthList.count, 0);
    scene_.Clear();
    // Counts are not negative, so a sum of zero means that each list is empty.
    EXPECT_EQ(scene_.objects.count + scene_.opaqueList.count + scene_.animatedList.count +
                  scene_.obstacleList.count + scene_.drawLastList.count + scene_.depthList.count + scene_.boxes.count,
              0);
    EXPECT_EQ(scene_.LastDepthEntry(), nullptr) << "an empty depth list has no last entry";
    EXPECT_EQ(scene_.ocean, nullptr);
    // A frame whose camera looks away keeps the lists as they are: empty now.
    camera_->SetPoseYawPitchRoll(D3DXVECTOR3(0, 0, -9), D3DXVECTOR3(0, 3.14159f, 0), 0.f);
    camera_->Apply();
    scene_.Cull();
    EXPECT_EQ(scene_.depthList.count, 0);
}

TEST_F(TankSceneTest, DepthListRunsFarToNearWhateverTheLoadOrder)
{
    // Six one-pane objects at depths in a shuffled order, each pane its own translucent model.
    const float depths[] = {0.5f, -1.5f, 3.f, 1.f, -0.5f, 2.f};
    TankSpec spec = SampleTank();
    spec.models.clear();
    ModelNode pane;
    // The pane lies at z 0 in its own model, so its depth in the scene equals the z of its
    // object's world matrix. The check on _43 below relies on this.
    AddPane(pane, -0.5f, -0.5f, 0.5f, 0.5f, 0.f, true, 0x80FFFFFF);
    spec.models.push_back({"TWPane", pane});
    ModelInfoWriter w;
    for (float z : depths)
        w.Object(0, w.Model("TWPane"), At(0, 0, z), nullptr, false);
    spec.modelInfo = BytesOf(w);
    ASSERT_TRUE(scene_.LoadTank(WriteTank("Panes", spec).c_str()));
    scene_.RefreshAfterLoad();
    PlaceCamera();
    scene_.Cull();
    ASSERT_EQ(scene_.depthList.count, 6);
    const float sorted[] = {3.f, 2.f, 1.f, 0.5f, -0.5f, -1.5f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(scene_.depthList[uint32_t(i)].depth, sorted[i]);
        EXPECT_FLOAT_EQ(scene_.depthList[uint32_t(i)].object->world._43, sorted[i]);
    }
    // An object out of the camera's view leaves the list.
    const D3DXMATRIX above = At(0, 40, 3);
    // Object 2 was loaded with depth 3 and headed the list. Moved 40 units up it is culled, and
    // the pane at depth 2 becomes the first.
    scene_.objects[2]->SetWorld(&above);
    scene_.Cull();
    EXPECT_EQ(scene_.depthList.count, 5);
    EXPECT_FLOAT_EQ(scene_.depthList[0].depth, 2.f);
}

}  // namespace
}  // namespace tw::test
