/*
 * Writes a test's pixels as an RGB PNG into the folder the environment names, and does nothing
 * when that variable is unset or empty.
 */
#include "tests/aquarium/Pictures.h"

#include <png.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ImageWriters.h"

namespace tw::test {

void SavePicture(const char* name, const std::vector<uint32_t>& pixels, int width, int height)
{
    const char* folder = std::getenv("TW_PICTURE_DIR");
    if (!folder || !*folder)
        return;
    // Copied, because the caller's pixels are const.
    Pixels opaque(pixels);
    for (uint32_t& p : opaque)
        p |= 0xFF000000u;
    std::ofstream(std::string(folder) + "/" + name + ".png", std::ios::binary)
        << WritePng(opaque, width, height, PNG_COLOR_TYPE_RGB, 8);
}

}  // namespace tw::test
