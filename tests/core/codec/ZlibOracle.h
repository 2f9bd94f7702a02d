// zlib's raw deflate (window bits -15) as the reference the codec is checked against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& input, int level, int strategy);
// The inflated bytes when the stream ends properly and inflates to exactly expectedSize bytes.
std::optional<std::vector<uint8_t>> ZlibInflate(const uint8_t* stream, size_t size, size_t expectedSize);
