// Decor: small life on the sand, the clam that opens, and the picture in its frame.
#pragma once

#include "content/tanks/TankLayout.h"
#include "content/tanks/TankTextures.h"

#include <string>

// Small life on the sand, set on its surface: a starfish of five arms, a ribbed cockle shell.
void AddStarfish(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size,
                 const D3DXCOLOR& colour, const SandHeight& sand);

void AddShell(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size,
              const D3DXCOLOR& colour, const SandHeight& sand);

// Animated decor. A giant clam whose upper valve opens on its hinge and closes again (a point set
// "lid" played by a morph controller), showing its bright mantle; selected by its block's tag "DEFO"
// (the record's type 0) or by its record (type 10).
void AddClam(TankDesign& design, const std::string& name, const D3DXVECTOR3& at, float yaw, float size, bool byRecord,
             const SandHeight& sand);

// A picture on a stone tablet standing in the sand: the frame ("_PFRAME") and the picture ("_PICTURE"),
// whose first four vertices are its corners in world space (bottom-right, bottom-left, top-right,
// top-left), its texture the painted placeholder.
void AddPictureFrame(TankDesign& design, const std::string& prefix, const D3DXVECTOR3& at, float yaw, float width,
                     const SandHeight& sand);
