// A tank as the aquarium shows it, rendered from the archive in the program folder's "Scene\" on the
// headless device: the tank scene loads it, the tank camera takes its home view, the lighting its light
// and first preset's gradient, the water effects its caustics and bubbles; after a few seconds of
// simulated time the frame is drawn in the aquarium's order (background, opaque objects, translucent
// subsets far to near with the nearest last without the depth test, bubbles). No creatures.
// The thumbnails are taken after kThumbnailSeconds: bubbles have risen, plants have begun to sway.
#pragma once

#include "content/common/Image.h"
#include "render/Camera.h"

#include <string>

constexpr float kThumbnailSeconds = 4.f;

// programFolder holds "Scene\", "Shader\" and, for the caustics and bubbles, "System.vmf". A camera
// given replaces the tank's home view; seconds of simulated time pass before the picture. Empty on
// failure, with the reason in error.
Image RenderTankPicture(const std::string& programFolder, const std::string& tank, int width, int height,
                        const TankCameraParams* camera, float seconds, std::string& error);
