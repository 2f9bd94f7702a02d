// A tidewren species as its maker describes it: the skeleton (the model root "Scene_Root" at the
// origin, "B01".."B04" from the body up to the snout, "T01".."T04" down the tail to its tip straight
// below the origin), the body lofted along a spine through the joints, the snout, eyes and fins, the
// painters of its textures, and its attributes. BuildTidewren makes the skinned model from it and
// AnimationPools the sets that pose its skeleton.
#pragma once

#include "aquarium/FishAttributes.h"
#include "content/species/FishDesign.h"

#include <functional>
#include <string>
#include <vector>

// The frames of a tidewren's skeleton, in the order of its bones after the root.
constexpr int kTidewrenFrames = 8;
extern const char* const kTidewrenFrameNames[kTidewrenFrames];  // "B01".."B04", "T01".."T04"

struct TidewrenSkeleton {
    // The rest position in model space of each frame's joint, in kTidewrenFrameNames' order; "B01"
    // and "T01" hang from the root, each other frame from the one before it.
    D3DXVECTOR3 joints[kTidewrenFrames];
    // Where the snout ends, beyond "B04", and where the tail ends, at "T04".
    D3DXVECTOR3 snoutTip;
};

// A tube along a smooth path through points, its half-sizes across (x) and in the path's own plane at
// each point; the body from the crown of the head down to the tail's tip, or the snout.
struct TubeDesign {
    std::vector<D3DXVECTOR3> path;
    std::vector<D3DXVECTOR2> halfSize;
    int stations = 24, around = 12;
    float squareness = 0;  // ridged, boxy sections (the bony plates of a seahorse) toward 1
    bool capEnd = false;
};

struct TidewrenDesign {
    int id = 0;
    uint8_t kind = 1;
    std::string name;
    TidewrenSkeleton skeleton;
    TubeDesign body, snout;
    // Knobs on the body (a crown), textured as the snout is.
    std::vector<TubeDesign> knobs;
    // Eyes on the head: the right one's centre (the left mirrors it), radius and gaze.
    D3DXVECTOR3 eyeCentre{0, 0, 0};
    float eyeRadius = 0.03f;
    EyeParams gaze;
    // Fins and skin flaps: the pectoral fins beat (a FinDesign with a beat), the others may ripple.
    std::vector<FinDesign> fins;
    // Painters: the body by (u round it from its back, v along it from the head to the tail's tip),
    // the snout the same from its root to its tip, the eye and the fins as a fish's.
    int bodyWidth = 128, bodyHeight = 256, finSlotWidth = 64, finHeight = 128;
    std::function<D3DXCOLOR(double u, double v)> paintBody, paintSnout;
    std::function<D3DXCOLOR(double u, double v)> paintEye;
    std::function<D3DXCOLOR(FinKind kind, double a, double b)> paintFin;
    FishAttributeBlock attributes = {};
};
