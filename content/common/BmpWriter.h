// Uncompressed 24-bit BMP files laid out as the packed-bitmap reader takes them: the 14-byte file
// header, the 40-byte info header, then the rows bottom-up, each padded to 4 bytes.
#pragma once

#include "content/common/Image.h"

struct Blob;

Blob* WriteBmp(const Image& image);
