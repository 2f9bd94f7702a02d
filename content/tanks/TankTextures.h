// The painted textures of the tanks: sand, rock skins laid over their shapes, plant blades, glass, the
// open-water backdrop, the water surface seen from below, wood, stone and the picture placeholder.
#pragma once

#include "content/common/Image.h"
#include "content/common/MeshShapes.h"

// Sand of a tiling patch: grains, shell bits and pebbles over ripples that run along x.
struct SandLook {
    D3DXCOLOR light, dark;  // the sand's two tones
    int ripples = 10;       // ripple crests across the tile
    float pebbles = 0.15f;  // share of cells with a pebble
    int seed = 0;
};
Image PaintSand(int size, const SandLook& look);
// The sand's cut face behind the front glass: layers of grains, darker downward.
Image PaintSandFace(int width, int height, const SandLook& look);

// The skin of a rock made by AddGlobe over the shape: u around, v from the top pole down, with the
// crevices of the shape shaded darker, its ridges lighter, layers and the growth of the place on top.
struct RockLook {
    D3DXCOLOR light, dark;  // the stone's tones
    D3DXCOLOR growth;       // what grows on its upper faces (algae, coralline crust)
    float growthAmount = 0.5f;
    float layers = 0.3f;    // strength of the sedimentary bands
    float pores = 0;        // small holes of porous reef rock
    int seed = 0;
};
Image PaintRockSkin(const DisplacedSphere& shape, int width, int height, const RockLook& look);

// Plant blades side by side, `blades` of them across the texture, each rounded at its tip (v = 1,
// the bottom rows) and cut out of clear texels; u across each blade's column.
struct BladeLook {
    D3DXCOLOR base, body, tip;  // sheath at the foot, the living blade, the ageing tip
    float tipAge = 0.25f;       // share of the length that ages toward the tip
    float spots = 0.3f;         // epiphytes on the blade
    float veins = 0.5f;
    int blades = 4;
    bool frond = false;  // ruffled kelp-like edges instead of straight ones
    bool lance = false;  // a leaf narrow at the foot, widest past its middle, pointed
    int seed = 0;
};
Image PaintBlades(int width, int height, const BladeLook& look);

// Faint glass: a tint with soft smudges; alpha about `alpha`, never at or below the translucent pass's
// alpha test (15 of 255).
Image PaintGlass(int size, const D3DXCOLOR& tint, float alpha, int seed);

// The open water behind the back glass: haze at the bottom with far silhouettes of the place, fading
// to clear toward the top so that the light's gradient shows through.
struct BackdropLook {
    D3DXCOLOR haze;        // the water far away, near the floor
    D3DXCOLOR veil;        // the water higher up, where the haze thins to a faint veil
    D3DXCOLOR silhouette;  // far plants and rocks
    float floor = 0.17f;    // height (0 bottom, 1 top) of the sand against the wall
    float hazeTop = 0.45f;  // height above the floor where the haze has thinned out
    int hills = 3;         // far rock outcrops
    float grass = 0.6f;    // how much far seagrass
    int seed = 0;
};
Image PaintBackdrop(int width, int height, const BackdropLook& look);

// The water surface seen from below: bright rippled light, translucent.
Image PaintSurface(int size, int seed);

// Weathered wood along v (the grain) for frames and driftwood.
Image PaintWood(int width, int height, const D3DXCOLOR& light, const D3DXCOLOR& dark, int seed);
// Worn stone blocks for the frame of a picture or a ruin: a tiling stone surface.
Image PaintStone(int size, const D3DXCOLOR& light, const D3DXCOLOR& dark, int seed);
// The placeholder shown in the picture frame while no photo is: a painted seascape.
Image PaintPlaceholder(int width, int height, int seed);
// Fired clay, worn: for amphorae and pots; u around, v down.
Image PaintTerracotta(int width, int height, int seed);
// Worn marble or limestone of columns and blocks, tiling, greener where moss has taken hold.
Image PaintMarble(int size, const D3DXCOLOR& light, const D3DXCOLOR& dark, float moss, int seed);
// A starfish's skin over a globe (u around, v from the top pole): knobbly, darker along the arms.
Image PaintStarfish(int width, int height, const D3DXCOLOR& colour, int seed);
// A cockle's skin over a globe: ribs along the meridians, growth lines across them.
Image PaintShell(int width, int height, const D3DXCOLOR& colour, int seed);
// A sea fan's net of fine branches from the foot (bottom middle) up and out, cut out of clear texels.
Image PaintFanLattice(int width, int height, const D3DXCOLOR& colour, int seed);
// Coral flesh for branches and whips: a tiling skin dotted with polyps; v along the branch.
Image PaintPolypSkin(int size, const D3DXCOLOR& colour, const D3DXCOLOR& polyp, int seed);
// A brain coral's skin over its globe: meandering ridges and valleys.
Image PaintBrainCoral(int width, int height, const D3DXCOLOR& ridge, const D3DXCOLOR& valley, int seed);
// Tentacles along v from the foot: the deeper colour below, the tips pale.
Image PaintTentacles(int width, int height, const D3DXCOLOR& colour, const D3DXCOLOR& tip);
// A clam's valve over its globe: ribs fanning from the hinge, growth bands, the rim paler; and its
// mantle, turquoise and blue with bright spots.
Image PaintClamShell(int width, int height, int seed);
Image PaintMantle(int size, int seed);
// Dark plastic of the tank's rim.
Image PaintTrim(int size);
// The porous air stone.
Image PaintAirStone(int size);
