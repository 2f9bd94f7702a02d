// Comparison of rendered pixels with a committed reference picture (an uncompressed 32-bit TGA). With
// TW_UPDATE_REFERENCES=1 in the environment the picture is written anew instead, and the comparison
// fails, so that a rewrite is never mistaken for a pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tw::test {

// Rasterisers may differ on edges: at most one pixel in 200 may differ by more than the tolerance per
// channel. The picture must also show something: more than one pixel in 100 not of the background
// colour (0xRRGGBB).
::testing::AssertionResult MatchesReference(const std::vector<uint32_t>& pixels, int width, int height,
                                            const std::string& path, uint32_t background);

}  // namespace tw::test
