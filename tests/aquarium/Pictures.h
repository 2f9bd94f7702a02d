// Pictures a test renders, written as PNG into the folder named by TW_PICTURE_DIR (when set), so that
// they can be looked at.
#pragma once

#include <cstdint>
#include <vector>

namespace tw::test {

void SavePicture(const char* name, const std::vector<uint32_t>& pixels, int width, int height);

}  // namespace tw::test
