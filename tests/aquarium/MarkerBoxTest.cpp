// Marker boxes read from their entry bytes, the docks and zones made from them.
#include "aquarium/DockPoint.h"
#include "aquarium/SceneBox.h"
#include "aquarium/TankZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// One marker box in a form that is easy to state in a test. Entry turns it into record bytes, so a
// name or key longer than its field is how a test gets a field without a terminating NUL.
struct BoxSpec {
    std::string name;  // written into the 59-byte field, cut when longer
    D3DXMATRIX matrix;
    std::vector<std::pair<std::string, int32_t>> tags;  // keys written into 8 bytes, cut when longer
};

// The centre goes straight into the fourth row after the scaling, so it is in world units and not
// scaled itself. BoxMatrix(10, 0, 0, 2, 1, 1) therefore takes the local point (1, 0, 0) to (12, 0,
// 0).
D3DXMATRIX BoxMatrix(float cx, float cy, float cz, float sx = 1.f, float sy = 1.f, float sz = 1.f)
{
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, sx, sy, sz);
    m._41 = cx, m._42 = cy, m._43 = cz;
    return m;
}

void Append(std::vector<uint8_t>& out, const void* bytes, size_t size)
{
    const auto* b = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), b, b + size);
}

// The entry as a tank archive stores it; count -1 writes the number of boxes.
std::vector<uint8_t> Entry(const std::vector<BoxSpec>& boxes, int64_t count = -1)
{
    std::vector<uint8_t> out;
    // A given count goes into the first four bytes unchanged while the records still come from
    // boxes, so an entry can claim 1000000000 boxes and hold two.
    const uint32_t n = count < 0 ? uint32_t(boxes.size()) : uint32_t(count);
    Append(out, &n, 4);
    for (const BoxSpec& spec : boxes) {
        // Zeroed first, so a name shorter than the field ends in NULs; one of 59 characters or
        // more fills it and leaves none.
        SceneBoxRecord record{};
        std::memcpy(record.name, spec.name.data(), std::min(spec.name.size(), sizeof record.name));
        // Four different values, so that a reader which swaps two of the fields fails the checks.
        record.value0 = 7;
        record.value1 = 0x1234;
        record.value2 = 8;
        record.value3 = 9;
        std::memcpy(record.matrix, static_cast<const float*>(spec.matrix), sizeof record.matrix);
        record.tagCount = uint32_t(spec.tags.size());
        Append(out, &record, sizeof record);
        for (const auto& [key, value] : spec.tags) {
            // A tag is 12 bytes: eight of key, then a four-byte value. "longerkey" is stored as
            // "longerke" with no NUL.
            char field[12] = {};
            std::memcpy(field, key.data(), std::min<size_t>(key.size(), 8));
            std::memcpy(field + 8, &value, 4);
            Append(out, field, sizeof field);
        }
    }
    return out;
}

TEST(SceneBoxListTest, ReadsEveryFieldAndFindsByNameIgnoringCase)
{
    // The first two names differ only in case, so a lookup that ignores case matches both and the
    // order in the list decides.
    const std::vector<BoxSpec> specs = {
        {"Ocean", BoxMatrix(0, 3, 2, 10, 6, 4), {{"depth", 5}, {"sevench", -2}}},
        {"ocean", BoxMatrix(9, 9, 9), {}},
        {"bubble", BoxMatrix(0.5f, 0.2f, 1.5f, 0.2f, 0.2f, 0.2f), {}},
    };
    const std::vector<uint8_t> bytes = Entry(specs);
    SceneBoxList list;
    ASSERT_TRUE(list.Load(bytes.data(), bytes.size()));
    ASSERT_EQ(list.count, 3);
    const SceneBox* ocean = list.Find("OCEAN");
    ASSERT_EQ(ocean, list[0]) << "the first of two names that differ only in case";
    EXPECT_STREQ(ocean->name, "Ocean");
    EXPECT_EQ(ocean->value0, 7);
    EXPECT_EQ(ocean->value1, 0x1234);
    EXPECT_EQ(ocean->value2, 8);
    EXPECT_EQ(ocean->value3, 9);
    ASSERT_EQ(ocean->tags.count, 2);
    EXPECT_STREQ(ocean->tags[0].key, "depth");
    EXPECT_EQ(ocean->tags[0].value, 5);
    EXPECT_STREQ(ocean->tags[1].key, "sevench");
    EXPECT_EQ(ocean->tags[1].value, -2);
    EXPECT_EQ(list.Find("bubble"), list[2]);
    EXPECT_EQ(list.Find("Dock"), nullptr);
    EXPECT_EQ(list.Find(nullptr), nullptr);

    AxisBox bounds;
    // The matrix scales a box of one unit about its centre, so each side lies half the scale away:
    // min x is 0 - 10 / 2 = -5, max y is 3 + 6 / 2 = 6, min z is 2 - 4 / 2 = 0.
    ocean->Bounds(bounds, 1.f);
    EXPECT_FLOAT_EQ(bounds.min.x, -5.f);
    EXPECT_FLOAT_EQ(bounds.max.y, 6.f);
    EXPECT_FLOAT_EQ(bounds.min.z, 0.f);
    list.Clear();
    EXPECT_EQ(list.count, 0);
}

TEST(SceneBoxListTest, RotatedBoxBoundsUseItsOwnAxes)
{
    D3DXMATRIX scale, turn, m;
    D3DXMatrixScaling(&scale, 2.f, 1.f, 1.f);
    D3DXMatrixRotationY(&turn, float(M_PI / 4));
    // With row vectors the left matrix applies first. Scaling before turning keeps the rows at
    // lengths 2, 1 and 1, from which the extents can be recovered.
    D3DXMatrixMultiply(&m, &scale, &turn);
    m._41 = 1.f;
    SceneBox box;
    box.matrix = m;
    // Row length times the factor: 2 * 0.5 = 1 along the box's x axis and 1 * 0.5 = 0.5 along its
    // z axis, whatever the turn.
    const D3DXVECTOR3 half = box.HalfExtents(0.5f);
    EXPECT_NEAR(half.x, 1.f, 1e-5f);
    EXPECT_NEAR(half.z, 0.5f, 1e-5f);
    AxisBox bounds;
    // Factor 2 doubles the half extent of 1, so x runs from 1 - 2 to 1 + 2. A world-aligned box
    // drawn around the turned one would reach about 2.12 to each side instead.
    box.Bounds(bounds, 2.f);
    EXPECT_NEAR(bounds.min.x, -1.f, 1e-5f);
    EXPECT_NEAR(bounds.max.x, 3.f, 1e-5f);
}

// The entry is outside input: what is cut short, too long or not finite must not reach the list.
TEST(SceneBoxListTest, DamagedEntriesKeepTheWholeBoxesBeforeTheDamage)
{
    const std::string longName(80, 'L');
    const float nan = std::numeric_limits<float>::quiet_NaN();
    D3DXMATRIX broken = BoxMatrix(0, 0, 0);
    broken._22 = nan;
    // The second box has no tags, so its record is the end of the entry and cutting five bytes
    // damages that record and not a tag.
    const std::vector<BoxSpec> good = {{"first", BoxMatrix(1, 0, 0), {{"a", 1}}}, {"second", BoxMatrix(2, 0, 0), {}}};
    const std::vector<uint8_t> whole = Entry(good);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int boxes;
    };
    // Damage to the layout ends the reading, since the place of the next record is no longer
    // known. A matrix that is not finite leaves the layout intact, so only that box is dropped and
    // the one behind it still counts, which gives 2.
    std::vector<Case> cases = {
        {"shorter than the count", {1, 0, 0}, 0},
        {"count only", Entry({}, 0), 0},
        {"count above the records", Entry(good, 1000000000), 2},
        {"last record cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 5), 1},
        {"tag count past the entry",
         [&] {
             // Offset 4 skips the box count, so this is the first record's tag count. 0x40000000
             // tags of 12 bytes make 0x300000000, whose low 32 bits are 0: a size check done in 32
             // bits would let it pass.
             std::vector<uint8_t> b = whole;
             const uint32_t huge = 0x40000000;
             std::memcpy(b.data() + 4 + offsetof(SceneBoxRecord, tagCount), &huge, 4);
             return b;
         }(),
         0},
        {"matrix not finite", Entry({good[0], {"broken", broken, {}}, good[1]}), 2},
        {"name without NUL", Entry({{longName, BoxMatrix(0, 0, 0), {{"longerkey", 3}}}}), 1},
    };
    for (const Case& c : cases) {
        SceneBoxList list;
        // Load succeeds even where no box survives; the count is what tells how much was usable.
        EXPECT_TRUE(list.Load(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(list.count, c.boxes) << c.what;
    }
    // Takes the last entry of the table, so the case with the long name has to stay last.
    SceneBoxList cut;
    cut.Load(cases.back().bytes.data(), cases.back().bytes.size());
    // Compared as a whole string, which also shows that the name ends after 59 characters and does
    // not run on into the fields behind it.
    EXPECT_EQ(std::string(cut[0]->name), std::string(59, 'L'));
    EXPECT_STREQ(cut[0]->tags[0].key, "longerk") << "keys hold seven characters";

    // Null bytes are the input that makes Load fail, with or without a size beside them.
    SceneBoxList none;
    EXPECT_FALSE(none.Load(nullptr));
    EXPECT_FALSE(none.Load(nullptr, 10));
}

// Holds one box list and one dock list for a whole test. Load can be called again within a test,
// and the docks are then collected anew into the same list, as when one tank follows another.
class DockPointTest : public ::testing::Test {
protected:
    void Load(const std::vector<BoxSpec>& specs)
    {
        const std::vector<uint8_t> bytes = Entry(specs);
        boxes_.Clear();
        boxes_.Load(bytes.data(), bytes.size());
        docks_.Collect(boxes_);
    }

    SceneBoxList boxes_;
    DockPointList docks_;
    // Stand-ins: the list only compares and stores the pointers.
    Tidewren* const first_ = reinterpret_cast<Tidewren*>(0x1000);
    Tidewren* const second_ = reinterpret_cast<Tidewren*>(0x2000);
};

TEST_F(DockPointTest, DocksComeFromNamesHoldingDockCaseSensitively)
{
    // "dockRight" is passed over for its small d, while "BackDock2" counts because the word may
    // stand anywhere in the name. Docks keep the order of the boxes, so index 1 is the one at z =
    // 2.
    Load({{"DockLeft", BoxMatrix(-3, 1, 0), {}}, {"dockRight", BoxMatrix(3, 1, 0), {}}, {"ocean", BoxMatrix(0, 0, 0), {}},
          {"BackDock2", BoxMatrix(0, 1, 2), {}}});
    ASSERT_EQ(docks_.count, 2);
    EXPECT_FLOAT_EQ(docks_[0].Position().x, -3.f);
    EXPECT_FLOAT_EQ(docks_[1].Position().z, 2.f);
    EXPECT_EQ(docks_[0].occupancy, 0u);
}

TEST_F(DockPointTest, NearestFreeDockSkipsTakenAndExcludedDocks)
{
    // From x = 1.5 DockA is 3.5 away, while DockB and DockC share one place 0.5 away. The tie goes
    // to the lower index.
    Load({{"DockA", BoxMatrix(-2, 0, 0), {}}, {"DockB", BoxMatrix(2, 0, 0), {}}, {"DockC", BoxMatrix(2, 0, 0), {}}});
    const D3DXVECTOR3 right(1.5f, 0, 0);
    const DockHandle b = docks_.FindNearestFree(right, {});
    EXPECT_EQ(b.index, 1) << "the first of equally near docks";
    EXPECT_EQ(docks_.FindNearestFree(right, b).index, 2) << "the excluded dock is skipped though free and nearest";

    // FindNearestFree only looks, so the dock it found is still free and Occupy, given the same
    // point, picks it too.
    EXPECT_EQ(docks_.Occupy(first_, right, {}), b);
    EXPECT_EQ(docks_.Resolve(b)->occupancy, 1u);
    EXPECT_EQ(docks_.Resolve(b)->firstOccupant, first_);
    // The same tidewren asks twice and gets two docks: Occupy does not give up a dock taken
    // earlier, so the caller has to release it.
    EXPECT_EQ(docks_.Occupy(second_, right, {}).index, 2);
    EXPECT_EQ(docks_.Occupy(second_, right, {}).index, 0) << "only the far dock is left";
    EXPECT_FALSE(docks_.Occupy(second_, right, {})) << "every dock taken";
}

TEST_F(DockPointTest, ReleaseFreesOnlyForItsOccupant)
{
    Load({{"Dock", BoxMatrix(0, 0, 0), {}}});
    const D3DXVECTOR3 here(0, 0, 0);
    const DockHandle dock = docks_.Occupy(first_, here, {});
    ASSERT_TRUE(dock);
    EXPECT_FALSE(docks_.Occupy(second_, here, {}));
    // Release compares the given pointer with the stored occupants before it changes anything.
    docks_.Release(dock, second_);
    EXPECT_EQ(docks_.Resolve(dock)->occupancy, 1u) << "a tidewren in neither slot releases nothing";
    docks_.Release(dock, first_);
    EXPECT_EQ(docks_.Resolve(dock)->occupancy, 0u);
    EXPECT_EQ(docks_.Resolve(dock)->firstOccupant, nullptr);
    EXPECT_EQ(docks_.Occupy(second_, here, {}), dock) << "the freed dock can be taken again";
}

// A tank load rebuilds the list while tidewrens still hold docks of the old one.
TEST_F(DockPointTest, HandlesOfAnEarlierTankAreHarmless)
{
    Load({{"DockA", BoxMatrix(0, 0, 0), {}}, {"DockB", BoxMatrix(1, 0, 0), {}}});
    // The handle carries an index and the generation of the list it came from. Here it names
    // DockB, the second dock.
    const DockHandle held = docks_.Occupy(first_, D3DXVECTOR3(1, 0, 0), {});
    ASSERT_EQ(held.index, 1);

    // The new list has one dock, so index 1 is also out of range and both parts of the handle are
    // out of date.
    Load({{"DockNew", BoxMatrix(5, 0, 0), {}}});
    EXPECT_EQ(docks_.Resolve(held), nullptr) << "reads as a dock whose occupancy became 0";
    docks_.Release(held, first_);
    const DockHandle fresh = docks_.FindNearestFree(D3DXVECTOR3(0, 0, 0), held);
    EXPECT_EQ(fresh.index, 0) << "a stale exclusion excludes nothing";
    EXPECT_EQ(docks_.Resolve(fresh)->occupancy, 0u);

    // Now index 1 exists again at the same place, and only the generation tells the old DockB from
    // the new one.
    Load({{"DockA", BoxMatrix(0, 0, 0), {}}, {"DockB", BoxMatrix(1, 0, 0), {}}});
    docks_.Release(held, first_);
    EXPECT_EQ(docks_.Resolve(DockHandle{1, docks_.generation})->occupancy, 0u)
        << "the same index in a list of the same shape is still another dock";
    // Null is the answer both for an empty handle and for an index past the end, 5 of 2 docks,
    // even with the current generation.
    EXPECT_EQ(docks_.Resolve(DockHandle{}), nullptr);
    EXPECT_EQ(docks_.Resolve(DockHandle{5, docks_.generation}), nullptr);
}

TEST(TankZoneSetTest, RepelsByLocalOffsetWithinReach)
{
    TankZoneSet zones;
    // Constructing a set also makes it the one g_TankZoneSet points to.
    EXPECT_EQ(g_TankZoneSet, &zones);
    // A box 2 units wide at x = 10, so one zone unit is 2 world units along x.
    ASSERT_TRUE(zones.AddZone(2, BoxMatrix(10, 0, 0, 2, 1, 1), 1.f, 99));

    struct Case {
        D3DXVECTOR3 point;
        bool inside;
        D3DXVECTOR3 push;
    };
    // The expected weight is 2 minus the local distance, but at most 1. At local (1, 1, 0) the
    // distance is 1.414, which leaves 0.586.
    const float w = 2.f - std::sqrt(2.f);
    // Reach is tested on each local axis: x = 12.1 is local 1.05 and therefore outside, though the
    // corner (1, 1, 0) is farther away and inside. The push follows the local direction, so (12,
    // 1, 0) gives equal x and y and not the 2 to 1 of the world offset.
    const Case cases[] = {
        {{10, 0, 0}, true, {0, 0, 0}},              // at the centre: inside, no push
        {{12, 0, 0}, true, {1, 0, 0}},              // local (1, 0, 0): weight 1
        {{8, 0, 0}, true, {-1, 0, 0}},
        {{12, 1, 0}, true, {w / std::sqrt(2.f), w / std::sqrt(2.f), 0}},  // local (1, 1, 0): weight 0.586
        {{10.5f, 0, 0}, true, {1, 0, 0}},           // close in: weight 1
        {{12.1f, 0, 0}, false, {0, 0, 0}},          // past reach 1 on x
        {{10, 0, -1.5f}, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starts at 9, so the check fails if Repel leaves the output untouched; a point outside
        // must still get a zero push.
        D3DXVECTOR3 out(9, 9, 9);
        EXPECT_EQ(zones.Repel(0, c.point, out, 1.f), c.inside) << c.point.x << "," << c.point.y << "," << c.point.z;
        EXPECT_NEAR(out.x, c.push.x, 1e-5f);
        EXPECT_NEAR(out.y, c.push.y, 1e-5f);
        EXPECT_NEAR(out.z, c.push.z, 1e-5f);
    }
    D3DXVECTOR3 out;
    // The same point got a full push with key 0, so the refusal can only come from the key, which
    // is the zone's own 2.
    EXPECT_FALSE(zones.Repel(2, D3DXVECTOR3(12, 0, 0), out, 1.f)) << "a zone does not push its own key";
    zones.Clear();
    EXPECT_FALSE(zones.Repel(0, D3DXVECTOR3(10, 0, 0), out, 1.f));
}

TEST(TankZoneSetTest, ZonesAddUpAndFlatOrBrokenBoxesAreRefused)
{
    TankZoneSet zones;
    ASSERT_TRUE(zones.AddZone(2, BoxMatrix(0, 0, 0), 1.f, 99));
    ASSERT_TRUE(zones.AddZone(2, BoxMatrix(1, 0, 0), 1.f, 99));
    D3DXVECTOR3 out;
    // The point is 0.5 from both centres, so each zone pushes with weight 1, one to +x and one to
    // -x. The result is still true: it says that a zone was hit, not that the push is non-zero.
    EXPECT_TRUE(zones.Repel(0, D3DXVECTOR3(0.5f, 0, 0), out, 1.f));
    EXPECT_NEAR(out.x, 0.f, 1e-5f) << "pushes of both sides cancel";

    // A y scale of 0 gives a matrix without an inverse, so no point could be turned into a local
    // offset.
    D3DXMATRIX flat = BoxMatrix(0, 0, 0, 1, 0, 1);
    D3DXMATRIX broken = BoxMatrix(0, 0, 0);
    broken._41 = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(zones.AddZone(2, flat, 1.f, 99));
    EXPECT_FALSE(zones.AddZone(2, broken, 1.f, 99));
    // A refused box must not leave a half-made zone behind.
    EXPECT_EQ(zones.count, 2);
}

}  // namespace
