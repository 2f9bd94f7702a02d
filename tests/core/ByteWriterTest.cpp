/*
 * Round-trips one packed record: values of several widths are appended, one is patched afterwards,
 * and the resulting heap Blob is read back through a DataStream opened over its memory.
 */
#include "core/Blob.h"
#include "core/ByteWriter.h"
#include "core/DataStream.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// What the writer produces reads back through the system's stream in the same order and widths.
TEST(ByteWriterTest, ValuesReadBackThroughADataStream)
{
    ByteWriter out;
    out.U8(0xAB);
    out.U16(0x1234);
    // Offset 3 (1 + 2 bytes so far). The zero written next only holds the place, which PatchU32
    // fills once the later data is in.
    const size_t lengthAt = out.Size();
    out.U32(0);
    out.I32(-5);
    out.F32(1.5f);
    out.F64(-2.25);
    out.Zeros(3);
    out.Bytes("xy", 2);
    out.PatchU32(lengthAt, 0xDEADBEEF);
    // The size is 28, so four bytes at 26 would end at 30; the tail check below shows that "xy"
    // survives.
    out.PatchU32(out.Size() - 2, 7);  // would run past the end: ignored

    std::unique_ptr<Blob> blob(out.ToBlob());
    ASSERT_TRUE(blob);
    ASSERT_EQ(blob->size, 1u + 2 + 4 + 4 + 4 + 8 + 3 + 2);
    EXPECT_EQ(blob->data[blob->size], 0) << "a NUL follows the bytes, as stream reads give them";

    DataStream in;
    ASSERT_TRUE(in.Open(nullptr, DataStream::kMemory, blob.get()));
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    float f32 = 0;
    double f64 = 0;
    char tail[5] = {};
    ASSERT_EQ(in.Read(&u8, 1), 1);
    ASSERT_EQ(in.Read(&u16, 2), 2);
    ASSERT_EQ(in.Read(&u32, 4), 4);
    ASSERT_EQ(in.Read(&i32, 4), 4);
    ASSERT_EQ(in.Read(&f32, 4), 4);
    ASSERT_EQ(in.Read(&f64, 8), 8);
    ASSERT_EQ(in.Read(tail, 5), 5);
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(i32, -5);
    EXPECT_EQ(f32, 1.5f);
    EXPECT_EQ(f64, -2.25);
    EXPECT_EQ(std::string(tail, 5), std::string("\0\0\0xy", 5));
}

}  // namespace
