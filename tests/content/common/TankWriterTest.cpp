/*
 * Checks that what the tank writer produces loads back unchanged. Each test fills the structures
 * in memory, has the writer turn them into a Blob that the test then owns, checks its exact size,
 * and loads the bytes through the structures' own readers to compare.
 */
#include "content/common/TankWriter.h"

#include "core/Blob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

TEST(TankWriter, ParameterBlocksAreAlwaysWhole)
{
    TankParams params{};
    params.fieldOfView = 0.8f;
    params.homeEye = {0, 3, -8.8f};
    params.lightDirection = {0.3f, -1, 0.4f};
    params.causticParam1 = 0.45f;
    std::unique_ptr<Blob> bytes(WriteTankParams(params));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size, 112u);
    TankParams read{};
    read.Read(bytes->data, bytes->size);
    // Compared byte by byte, so the fields left at their initial value count as much as the four
    // set above.
    EXPECT_EQ(std::memcmp(&read, &params, sizeof params), 0);
}

TEST(TankWriter, MarkerBoxesReadBackWithTheirValuesAndTags)
{
    SceneBoxList boxes;
    const char* names[] = {"ocean", "bubble", "DockLeft", "PlantTree1"};
    for (int i = 0; i < 4; ++i) {
        auto* box = new SceneBox;
        std::strcpy(box->name, names[i]);
        // This writes the whole matrix, so the translation in _41 has to be set after it.
        D3DXMatrixScaling(&box->matrix, 1.f + float(i), 2, 3);
        box->matrix._41 = float(i);
        box->value0 = uint8_t(i);
        box->value1 = uint16_t(1000 + i);
        box->value3 = 7;
        if (i == 2) {
            SceneBoxTag tag{};
            std::strcpy(tag.key, "keyname");
            tag.value = -5;
            box->tags.Add(tag);
        }
        boxes.Add(box);
    }
    std::unique_ptr<Blob> bytes(WriteSceneBoxes(boxes));
    ASSERT_TRUE(bytes);
    // Only box 2 carries a tag, hence one SceneBoxTag beside the four records.
    EXPECT_EQ(bytes->size, 4 + 4 * sizeof(SceneBoxRecord) + sizeof(SceneBoxTag));
    SceneBoxList read;
    ASSERT_TRUE(read.Load(bytes.get()));
    ASSERT_EQ(read.count, 4);
    for (int i = 0; i < 4; ++i) {
        const SceneBox* box = read[uint32_t(i)];
        EXPECT_STREQ(box->name, names[i]);
        EXPECT_EQ(box->matrix, boxes[uint32_t(i)]->matrix);
        EXPECT_EQ(box->value0, i);
        EXPECT_EQ(box->value1, 1000 + i);
        EXPECT_EQ(box->value3, 7);
    }
    ASSERT_EQ(read[2]->tags.count, 1);
    EXPECT_STREQ(read[2]->tags[0].key, "keyname");
    EXPECT_EQ(read[2]->tags[0].value, -5);
    // The box was written as "ocean", so the lookup has to ignore case.
    EXPECT_TRUE(read.Find("OCEAN"));

    // Fills the whole name field and spoils the box, so it comes after the comparisons.
    std::memset(boxes[1]->name, 'n', SceneBoxRecord::NameSize);
    EXPECT_EQ(WriteSceneBoxes(boxes), nullptr) << "a name with no room for its NUL";
}

}  // namespace
