// The small images of the System archive, painted: the stream bubble, the single bubble's four wobble
// frames, the four floating-particle cells and the food pellet. Bubbles and particles are blended as
// premultiplied colour (ONE / INVSRCALPHA), the pellet with straight alpha.
//
// The quads of stream bubbles, particles and pellets show the image's top row at their bottom edge,
// so those images are painted upside down; the single bubble's quads show each frame upright.
#pragma once

#include "content/common/Image.h"

// 32 x 32: a thin rim, a nearly clear inside, one sharp highlight.
Image PaintStreamBubble();
// 64 x 256: four 64 x 64 frames stacked top to bottom, the bubble's outline wobbling from one to the next.
Image PaintPoolBubbles();
// 32 x 128: four 32 x 32 cells stacked top to bottom: a soft mote, a fleck, a clump and a faint wisp.
Image PaintParticles();
// 32 x 32: a round, lit pellet, straight alpha, colour carried into the clear texels.
Image PaintFoodPellet();
