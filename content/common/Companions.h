// The files that stand beside a tank or species archive for the lists that show it: the thumbnail
// "<base>.bmp" (24-bit, as the packed-bitmap reader takes it) and the title "<base>.txt" (the text as
// it stands, no line end).
#pragma once

#include "content/common/Image.h"

#include <string>

// Writes the bytes as the whole file; false when it cannot.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);
// base is the archive's path without its extension.
bool WriteCompanions(const std::string& base, const Image& thumbnail, const std::string& title);
