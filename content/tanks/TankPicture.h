// A tank design rendered from its home camera on the headless device, as the tank draws it: the
// background gradient of the first light preset, the opaque subsets, then the translucent ones far to
// near with the nearest drawn last without the depth test.
#pragma once

#include "content/tanks/TankDesign.h"

#include <string>

// programFolder holds "Shader\" with the built effects. Empty on failure, with the reason in error.
Image RenderTankPicture(const TankDesign& design, const std::string& programFolder, int width, int height,
                        std::string& error);

// The picture box-filtered down by a whole factor in each direction.
Image ReducePicture(const Image& picture, int factor);
