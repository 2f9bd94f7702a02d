// The tank itself: the glass box, the sand bed, the open-water backdrop, the air stone with its bubble
// box and marker, and the marker boxes where tidewrens dock and where creatures keep out.
#pragma once

#include "content/tanks/TankLayout.h"
#include "content/tanks/TankTextures.h"

#include <string>

struct SandBed {
    SandHeight height;
    SandLook look;
    float uvScale = 0.4f;  // texture repeats per unit
};
// Glass panes just outside the water: back, sides and the surface seen from below faintly tinted, the
// front pane its own fainter subset (the nearest translucent entry, drawn last), seams at the back
// corners, and the opaque rim of the tank's stand below and beside the front pane; a water-shadow
// object that takes a little of the caustic light.
void AddGlass(TankDesign& design, const std::string& prefix, const WaterVolume& water);

// The sand as a height field over the whole floor, its rows crowded toward the front glass, with its
// cut face showing behind the front glass; a water-shadow object.
void AddSandBed(TankDesign& design, const std::string& prefix, const WaterVolume& water, const SandBed& sand);

// The open water painted on translucent walls just inside the left, back and right glass, one painting
// round all three; a water-shadow object.
void AddBackdrop(TankDesign& design, const std::string& prefix, const WaterVolume& water, const BackdropLook& look);

// The air stone standing on the sand at x (the horizontal centre) and z, with the "bubble" box just
// above it and a marker object at its foot.
void AddAirStone(TankDesign& design, const std::string& prefix, float x, float z, const SandHeight& sand);

// A dock for the tidewrens at the point, by a plant's stems; its name holds "Dock". The point must lie
// in the water and outside every hull: the design has a problem when it does not.
void AddDock(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, const WaterVolume& water);

// A zone that keeps creatures out of a plant clump: a box of the half sizes about the centre, its name
// holding "Tree". Creatures feel a zone out to twice its half sizes, so the half sizes shrink where that
// reach would touch a wall of the water (with a little room to spare).
void AddZone(TankDesign& design, const std::string& name, const D3DXVECTOR3& centre, const D3DXVECTOR3& half,
             const WaterVolume& water);
