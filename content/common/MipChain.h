// A texture's full mip chain, level 0 down to 1 x 1, each level made from the one above by a 2 x 2 box
// filter in the way the texture's alpha is used.
#pragma once

#include "content/common/Image.h"

#include <vector>

enum class AlphaUse {
    Opaque,   // alpha is 1 everywhere
    CutOut,   // alpha is 0 or 1 at every level (tested, never blended); colour dilated into clear texels
    Blended,  // premultiplied colour, alpha averaged with it
    Straight,  // colour not premultiplied (blended by its alpha): averaged weighted by alpha, dilated
               // into clear texels
};

// Level 0 is the image itself; a cut-out image has its alpha made binary at 0.5 first. Cut-out levels
// keep the share of solid texels that level 0 has, so that thin blades neither vanish nor thicken at
// a distance. Tiling images filter across their edges.
std::vector<Image> BuildMipChain(const Image& top, AlphaUse use, bool tiling);
