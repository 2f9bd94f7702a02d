// The "Model.info" layout: what the makers' writer produces is what the record readers take back, and
// damaged entries end the reading without reading past them.
#include "aquarium/ModelInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turned as well as moved, so the matrix has more in it than a translation. The position is
// written after the rotation and is not turned by it.
D3DXMATRIX Placed(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, 0.5f);
    m._41 = x, m._42 = y, m._43 = z;
    return m;
}

// One record together with its variable part. The defaults matter: waterShadow stays zero for
// types that have no such block, and drawLast for an empty block.
struct ReadObject {
    ModelInfoRecord head;
    std::string name;
    uint8_t drawLast = 0;
    float waterShadow[2] = {};
};

// The records read back the way the tank scene walks them; false where the reading stopped early.
bool ReadAll(const Blob& entry, std::vector<std::string>& names, std::vector<ReadObject>& objects)
{
    DataStream in;
    if (!in.Open(nullptr, DataStream::kMemory, &entry) || !ModelInfo::ReadModelNames(in, names))
        return false;
    // The object count is 16 bits wide and follows directly after the model names.
    uint16_t count = 0;
    if (!ModelInfo::ReadExact(in, &count, 2))
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        ReadObject object;
        uint32_t length = 0;
        // The parts have no offsets of their own, so they can only be read in this order, and each
        // read starts where the one before it ended.
        if (!ModelInfo::ReadExact(in, &object.head, sizeof object.head) || !ModelInfo::ReadName(in, object.name) ||
            !ModelInfo::ReadBlock(in, &object.drawLast, 1, length))
            return false;
        // Only type 12 carries this second block. Asking for it on another type would eat the
        // start of the next record.
        if (object.head.type == ModelInfo::kWaterShadowType &&
            !ModelInfo::ReadBlock(in, object.waterShadow, sizeof object.waterShadow, length))
            return false;
        // Added only once all parts have been read, so a record that is cut short never shows up
        // in objects.
        objects.push_back(object);
    }
    return true;
}

std::unique_ptr<Blob> SampleTank()
{
    ModelInfoWriter writer;
    // Object takes the index that Model returns, so a model has to be named before an object can
    // use it.
    const uint16_t rock = writer.Model("TWRock01");
    const uint16_t grass = writer.Model("TWGrass01");
    EXPECT_EQ(writer.Model("TWRock01"), rock) << "a model is named once";
    const float shadow[2] = {0.07f, 0.4f};
    writer.Object(0, rock, Placed(1, 0, 2), "rock left", false);
    writer.Object(1, grass, Placed(-2, 0, 1), nullptr, false);
    writer.Object(12, rock, Placed(0, -3, 0), "sand", false, shadow);
    writer.Object(0, grass, Placed(0, 0, -2), "front glass", true);
    // Write hands over a new Blob, which the caller's pointer then deletes.
    return std::unique_ptr<Blob>(writer.Write());
}

TEST(ModelInfo, WhatTheWriterWritesReadsBackRecordByRecord)
{
    std::unique_ptr<Blob> entry = SampleTank();
    ASSERT_TRUE(entry);
    std::vector<std::string> names;
    std::vector<ReadObject> objects;
    ASSERT_TRUE(ReadAll(*entry, names, objects));
    EXPECT_EQ(names, (std::vector<std::string>{"TWRock01", "TWGrass01"}));
    ASSERT_EQ(objects.size(), 4u);
    // Model indices follow the order of first naming, rock 0 and grass 1. The null name given to
    // the second object reads back as an empty string.
    const struct {
        uint8_t type;
        uint16_t model;
        const char* name;
        uint8_t drawLast;
        float x;
    } expected[] = {{0, 0, "rock left", 0, 1}, {1, 1, "", 0, -2}, {12, 0, "sand", 0, 0}, {0, 1, "front glass", 1, 0}};
    for (size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objects[i].head.version, 1);
        EXPECT_EQ(objects[i].head.type, expected[i].type);
        EXPECT_EQ(objects[i].head.modelIndex, expected[i].model);
        EXPECT_EQ(objects[i].name, expected[i].name);
        EXPECT_EQ(objects[i].drawLast, expected[i].drawLast);
        EXPECT_EQ(objects[i].head.world._41, expected[i].x);
    }
    EXPECT_EQ(objects[2].waterShadow[0], 0.07f);
    EXPECT_EQ(objects[2].waterShadow[1], 0.4f);

    // The layout to the byte: 2 + (1 + 9) + (1 + 10) + 2, then the first record: 68 + 1 + 10 + 4 + 1.
    ASSERT_GE(entry->size, 25u + 84u);
    // The length byte counts the NUL: eight characters and one more make 9, hence the nine bytes
    // compared next.
    EXPECT_EQ(entry->data[2], 9);
    EXPECT_EQ(std::memcmp(entry->data + 3, "TWRock01", 9), 0);
    EXPECT_EQ(entry->data[23], 4) << "object count";
    EXPECT_EQ(entry->data[25 + 68], 10) << "name length with its NUL";
    uint32_t block = 0;
    // Past the 68 bytes of the record come the length byte and ten bytes of "rock left", which is
    // 11 more.
    std::memcpy(&block, entry->data + 25 + 68 + 11, 4);
    EXPECT_EQ(block, 1u) << "block length";
}

TEST(ModelInfo, AnEntryCutAnywhereStopsTheReadingWithoutReadingPastIt)
{
    std::unique_ptr<Blob> whole = SampleTank();
    ASSERT_TRUE(whole);
    size_t lastCount = 0;
    // Tries each length below the full one, so the cut falls once at every byte, including inside
    // the counts and lengths.
    for (DWORD size = 0; size < whole->size; ++size) {
        Blob cut;
        ASSERT_TRUE(cut.Assign(size, whole->data));
        std::vector<std::string> names;
        std::vector<ReadObject> objects;
        EXPECT_FALSE(ReadAll(cut, names, objects)) << size;
        EXPECT_GE(objects.size(), lastCount) << "more of the entry never gives fewer objects";
        lastCount = objects.size();
    }
    // Even with a single byte missing the fourth object is incomplete, and ReadAll adds complete
    // ones only.
    EXPECT_EQ(lastCount, 3u) << "cut inside the last record, the first three remain";
}

TEST(ModelInfo, DamagedLengthsAndNamesAreBounded)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;  // one object part
        uint8_t type;
        bool ok;
        std::string name;
        uint8_t drawLast;
    };
    // Builds the bytes that follow a record: the name with its own length byte, a block length,
    // then the block. The length is given apart from the block so that the two can disagree.
    auto part = [](std::vector<uint8_t> name, uint32_t blockLength, std::vector<uint8_t> block) {
        std::vector<uint8_t> out = name;
        // Lowest byte first: a length of 1 becomes 1, 0, 0, 0.
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(blockLength >> (8 * i)));
        out.insert(out.end(), block.begin(), block.end());
        return out;
    };
    // A block longer than its destination fills what fits and is still consumed whole: of length 5
    // the first byte is kept and four are skipped. The length 0xFFFFFFF0 would be -16 in a signed
    // 32-bit integer, so it also catches a signed comparison.
    const Case cases[] = {
        {"plain", part({4, 'a', 'b', 'c', 0}, 1, {1}), 0, true, "abc", 1},
        {"a name without its NUL is cut at its length", part({3, 'a', 'b', 'c'}, 1, {1}), 0, true, "abc", 1},
        {"a name that ends early", part({5, 'a', 0, 'x', 'y', 0}, 1, {1}), 0, true, "a", 1},
        {"a longer block keeps its first byte", part({0}, 5, {1, 9, 9, 9, 9}), 0, true, "", 1},
        {"an empty block leaves the flag", part({0}, 0, {}), 0, true, "", 0},
        {"a name past the end", {200, 'a', 'b'}, 0, false, "", 0},
        {"a block length past the end", part({0}, 0xFFFFFFF0u, {1}), 0, false, "", 0},
        {"a water-shadow block missing", part({0}, 1, {0}), 12, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Blob entry;
        ASSERT_TRUE(entry.Assign(DWORD(c.bytes.size()), c.bytes.data()));
        DataStream in;
        ASSERT_TRUE(in.Open(nullptr, DataStream::kMemory, &entry));
        std::string name;
        uint8_t drawLast = 0;
        uint32_t length = 0;
        // Reads in record order and stops at the first failure. A null destination of size 0
        // consumes the water-shadow block without storing it.
        const bool ok = ModelInfo::ReadName(in, name) && ModelInfo::ReadBlock(in, &drawLast, 1, length) &&
                        (c.type != ModelInfo::kWaterShadowType || ModelInfo::ReadBlock(in, nullptr, 0, length));
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(drawLast, c.drawLast);
            EXPECT_EQ(in.Tell(), long(c.bytes.size())) << "the whole part is consumed";
        }
        // Skipping must accept and refuse exactly the same parts as reading does, and it needs a
        // stream of its own because the first one has already moved on.
        DataStream again;
        ASSERT_TRUE(again.Open(nullptr, DataStream::kMemory, &entry));
        EXPECT_EQ(ModelInfo::SkipObjectPart(again, c.type), c.ok);
    }
}

}  // namespace
