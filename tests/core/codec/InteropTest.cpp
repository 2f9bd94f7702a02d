// Both directions against zlib's raw deflate on the generated corpus.
#include <gtest/gtest.h>
#include <zlib.h>

#include <tuple>

#include "core/Deflate.h"
#include "core/Inflate.h"
#include "tests/core/codec/Corpus.h"
#include "tests/core/codec/ZlibOracle.h"

namespace {

// Decodes with our decoder into a buffer of exactly the expected size.
void ExpectInflatesTo(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& expected)
{
    std::vector<uint8_t> out(expected.size() + 1);
    size_t produced = 0;
    ASSERT_EQ(InflateRaw(stream.data(), stream.size(), out.data(), out.size(), &produced), InflateResult::Ok);
    ASSERT_EQ(produced, expected.size());
    out.resize(produced);
    EXPECT_TRUE(out == expected);
    if (!expected.empty()) {
        std::vector<uint8_t> exact(expected.size());
        EXPECT_EQ(InflateBuffer(stream.data(), DWORD(stream.size()), exact.data(), DWORD(exact.size())), 1);
        EXPECT_TRUE(exact == expected);
    }
}

class FromZlib : public testing::TestWithParam<std::tuple<std::string, int, int>> {};

TEST_P(FromZlib, DecodesByteForByte)
{
    const auto [name, level, strategy] = GetParam();
    const CorpusItem item = MakeCorpusItem(name);
    const auto stream = ZlibDeflate(item.bytes, level, strategy);
    ASSERT_FALSE(stream.empty());
    ExpectInflatesTo(stream, item.bytes);
}

std::string FromZlibName(const testing::TestParamInfo<FromZlib::ParamType>& info)
{
    static const char* const strategies[] = {"default", "filtered", "huffman", "rle", "fixed"};
    return std::get<0>(info.param) + "_level" + std::to_string(std::get<1>(info.param)) + "_" +
           strategies[std::get<2>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Levels, FromZlib,
                         testing::Combine(testing::ValuesIn(CorpusNames(true)), testing::Range(0, 10),
                                          testing::Values(Z_DEFAULT_STRATEGY)),
                         FromZlibName);
// The strategies change the block kinds and match choices, which the smaller items already show; the
// 10 MB item stays out of them to keep the sanitizer run short.
INSTANTIATE_TEST_SUITE_P(Strategies, FromZlib,
                         testing::Combine(testing::ValuesIn(CorpusNames(false)), testing::Values(1, 6, 9),
                                          testing::Values(Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED)),
                         FromZlibName);

class ToZlib : public testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(ToZlib, ZlibDecodesOurStream)
{
    const auto [name, level] = GetParam();
    const CorpusItem item = MakeCorpusItem(name);
    DeflateStream stream;
    ASSERT_TRUE(DeflateRaw(item.bytes.data(), item.bytes.size(), level, stream));
    const auto back = ZlibInflate(stream.bytes.get(), stream.size, item.bytes.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == item.bytes);
    // And our own decoder agrees.
    ExpectInflatesTo(std::vector<uint8_t>(stream.bytes.get(), stream.bytes.get() + stream.size), item.bytes);
}

std::string ToZlibName(const testing::TestParamInfo<ToZlib::ParamType>& info)
{
    return std::get<0>(info.param) + "_level" + std::to_string(std::get<1>(info.param));
}

// The 10 MB item goes through two levels only, one greedy and one lazy: under the sanitizers each
// encoding of it takes many seconds.
INSTANTIATE_TEST_SUITE_P(Levels, ToZlib, testing::Combine(testing::ValuesIn(CorpusNames(false)), testing::Range(1, 10)),
                         ToZlibName);
INSTANTIATE_TEST_SUITE_P(Large, ToZlib, testing::Combine(testing::Values("mixed_10m"), testing::Values(1, 6)),
                         ToZlibName);

}  // namespace
