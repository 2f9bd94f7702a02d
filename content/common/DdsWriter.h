// DDS images as the texture loaders read them (render/DdsMipChain.h, the D3DX image reader): the
// 128-byte header, then every level of the chain packed back to back.
#pragma once

#include "content/common/MipChain.h"
#include "platform/d3dx9/d3dx9.h"

#include <vector>

struct Blob;

// The levels (each half the one before, as BuildMipChain makes them) in A8R8G8B8, X8R8G8B8, DXT1 or DXT5;
// null for another format, no levels or levels of the wrong sizes.
Blob* WriteDds(const std::vector<Image>& levels, D3DFORMAT format);

// The image's full chain for its alpha use, written in the format; DXT1 only for opaque images (it
// keeps no colour in clear texels).
Blob* MakeDdsTexture(const Image& top, AlphaUse use, bool tiling, D3DFORMAT format);
