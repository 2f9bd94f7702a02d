// The pieces every tank is assembled from: the glass box, the sand bed, the open-water backdrop,
// rocks with their obstacle hulls, swaying seagrass, the air stone with its bubble box, the picture
// frame and a marker. Each adds its textures, models and placed objects to the design. Names of
// models and textures begin with the tank's prefix, so that they are unique across all content.
#pragma once

#include "content/tanks/TankDesign.h"
#include "content/tanks/TankTextures.h"

#include <functional>

// The sand's surface height over the floor, for the bed and for everything set on it.
using SandHeight = std::function<float(float x, float z)>;

// The water's box, which every piece is placed against.
struct WaterVolume {
    float x0 = -5, x1 = 5, y0 = 0, y1 = 6, z0 = -2, z1 = 2;
};

// Glass panes just outside the water: back, sides and the surface seen from below faintly tinted, the
// front pane its own fainter subset (the nearest translucent entry, drawn last), seams at the back
// corners; a water-shadow object that takes a little of the caustic light.
void AddGlass(TankDesign& design, const std::string& prefix, const WaterVolume& water);

struct SandBed {
    SandHeight height;
    SandLook look;
    float uvScale = 0.4f;  // texture repeats per unit
};
// The sand as a height field over the whole floor, its rows crowded toward the front glass, with its
// cut face showing behind the front glass; a water-shadow object.
void AddSandBed(TankDesign& design, const std::string& prefix, const WaterVolume& water, const SandBed& sand);

// The open water painted on a translucent wall just inside the back glass; a water-shadow object.
void AddBackdrop(TankDesign& design, const std::string& prefix, const WaterVolume& water, const BackdropLook& look);

struct RockSpec {
    std::string name;  // model name (the hull's is name + "h")
    DisplacedSphere shape;
    RockLook look;
    D3DXVECTOR3 at;    // where its floor ring meets the sand
    float yaw = 0;
    float sink = 0.05f;  // how deep the floor ring lies under the sand
    float lift = 0;      // above the sand, for a rock set on another
};
// A rock set into the sand and its invisible obstacle hull; returns the rock's top.
float AddRock(TankDesign& design, const RockSpec& rock, const SandHeight& sand);

struct SeagrassSpec {
    std::string name;
    BladeLook look;
    std::string atlas;  // texture name of the blades
    D3DXVECTOR3 at;     // the clump's foot (y from the sand)
    int blades = 20;
    float radius = 0.35f;  // of the clump's foot
    float height = 2.5f;   // of its tallest blades
    float width = 0.09f;
    float spread = 0.6f;  // how far blades arc over: radians at the tips of the tallest, about
    int seed = 0;
    // Selected as a swaying plant by its record (type 1) or by its sway block (type 0).
    bool byRecord = true;
    float swaySpeed = 0.9f;
    float swayAngle = 0.09f;
};
// A clump of swaying seagrass; returns its object's index.
int AddSeagrass(TankDesign& design, const SeagrassSpec& grass, const SandHeight& sand);

// A dock for the tidewrens at the point, by a plant's stems; its name holds "Dock". The point must lie
// in the water and outside every hull: the design has a problem when it does not.
void AddDock(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, const WaterVolume& water);
// A zone that keeps creatures out of a plant clump: a box of the half sizes about the centre, its name
// holding "Tree". Creatures feel a zone out to twice its half sizes, so the half sizes shrink where that
// reach would touch a wall of the water (with a little room to spare).
void AddZone(TankDesign& design, const std::string& name, const D3DXVECTOR3& centre, const D3DXVECTOR3& half,
             const WaterVolume& water);

// The air stone standing on the sand at x (the horizontal centre) and z, with the "bubble" box just
// above it and a marker object at its foot.
void AddAirStone(TankDesign& design, const std::string& prefix, float x, float z, const SandHeight& sand);

// Small life on the sand, set on its surface: a starfish of five arms, a ribbed cockle shell.
void AddStarfish(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size,
                 const D3DXCOLOR& colour, const SandHeight& sand);
void AddShell(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size,
              const D3DXCOLOR& colour, const SandHeight& sand);

// Reef life. Each stands on the sand at (at.x, at.z) raised by at.y (for one set on a rock).
struct CoralLook {
    D3DXCOLOR colour, detail;
    int seed = 0;
};
// A sea fan: a net of fine branches cut out of a gently curved, double-sided sheet, swaying a little.
void AddSeaFan(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size,
               const CoralLook& look, const SandHeight& sand);
// A branching coral: tapered branches that split, spreading in every direction.
void AddBranchingCoral(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float size,
                       const CoralLook& look, const SandHeight& sand);
// A brain coral: a low dome of meandering ridges.
void AddBrainCoral(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float radius,
                   const CoralLook& look, const SandHeight& sand);
// Tube sponges: a cluster of hollow, porous tubes from one foot.
void AddTubeSponge(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, int tubes, float height,
                   const CoralLook& look, const SandHeight& sand);
// Sea whips: thin, tall, swaying rods from one foot.
void AddSeaWhips(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, int count, float height,
                 const CoralLook& look, const SandHeight& sand);
// An anemone: a short column crowned with tentacles that sway; selected by its sway block.
void AddAnemone(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float size, const CoralLook& look,
                const SandHeight& sand);

// Ruins. A column of marble, fluted between its base and its broken top: standing, or fallen on its
// side with its axis turned by yaw and half sunk into the sand.
void AddColumn(TankDesign& design, const std::string& name, const std::string& marble, const D3DXVECTOR3& at,
               float height, float radius, bool fallen, float yaw, int seed, const SandHeight& sand);
// A block of dressed stone, tilted as it fell and sunk a little.
void AddBlock(TankDesign& design, const std::string& name, const std::string& marble, const D3DXVECTOR3& at,
              const D3DXVECTOR3& size, float yaw, float tilt, const SandHeight& sand);
// An amphora lying on its side, half buried.
void AddAmphora(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float size, float yaw,
                const SandHeight& sand);

// Animated decor. A giant clam whose upper valve opens on its hinge and closes again (a point set
// "lid" played by a morph controller), showing its bright mantle; selected by its block's tag "DEFO"
// (the record's type 0) or by its record (type 10).
void AddClam(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size, bool byRecord,
             const SandHeight& sand);
// Kelp: tall fronds from one holdfast, a wave running up them (a point set "kelp" played by a box-wave
// controller); selected by its record (type 10) or by its point sets (type 0).
void AddKelp(TankDesign& design, const std::string& name, const std::string& frondTexture, const D3DXVECTOR3& at,
             float height, int fronds, bool byRecord, const SandHeight& sand);

// A picture on a stone tablet standing in the sand: the frame ("_PFRAME") and the picture ("_PICTURE"),
// whose first four vertices are its corners in world space (bottom-right, bottom-left, top-right,
// top-left), its texture the painted placeholder.
void AddPictureFrame(TankDesign& design, const std::string& prefix, const D3DXVECTOR3& at, float yaw, float width,
                     const SandHeight& sand);
