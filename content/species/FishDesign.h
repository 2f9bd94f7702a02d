// A fish species as its maker describes it: a body lofted from height and width profiles along its
// length, fins as membranes between a base on the body and an outline, the eyes and the mouth, the
// painters of its two textures, and its attributes. BuildFish makes the model from it.
#pragma once

#include "aquarium/FishAttributes.h"
#include "models/PartControllerParams.h"
#include "platform/d3dx9/d3dx9math.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The fins' slots in the fin texture, side by side.
enum class FinKind { Caudal, Dorsal, Anal, Pectoral, Pelvic };
constexpr int kFinKinds = 5;

// The body, nose at z = 0 and the tail toward -z; s runs from 0 at the nose to 1 at the tail fin's root.
struct BodyProfile {
    float length = 1;
    // Half-heights above and below the centre line, the half-width and the centre line's height.
    std::function<float(float s)> top, bottom, width, centre;
    // Cross-sections from elliptic (0) toward boxy (1).
    float squareness = 0;
};

// A membrane from base(a) to tip(a), a from 0 to 1 along its base and b from 0 at the base to 1 at the
// edge; sag(a, b) bends it off the straight line (droop, a cupped fan). Fins that stand in the body's
// middle plane get a back face of their own; a paired fin is described on the right (x > 0) and
// mirrored, a single sheet facing outward.
struct FinDesign {
    FinKind kind = FinKind::Dorsal;
    bool paired = false;
    // A paired fin with a back face of its own on each side (a leaf seen from either side), and how
    // far its normals lean up toward the light (0 none), so that both faces catch it.
    bool bothFaces = false;
    float normalLift = 0;
    std::function<D3DXVECTOR3(float a)> base, tip;
    std::function<D3DXVECTOR3(float a, float b)> sag;
    int columns = 6, rows = 4;
    // A ripple running through the fin: the axes, speed, frequency, size and falloff; the box and wave
    // length are the fin's. Named by its point set.
    std::optional<BoxWaveParams> wave;
    std::string waveName;
    // A beat about a hinge at the base's middle (the pectoral fins, "pel" and "per"); box and hinge
    // point are the fin's.
    std::optional<HingeParams> beat;
};

struct EyeDesign {
    float s = 0.15f;        // along the body
    float height = 0.3f;    // above the centre line, as a fraction of the top half-height
    float radius = 0.04f;
    float bulge = 0.5f;     // how much of the eye stands out of the head, as a fraction of its radius
    EyeParams turning;      // the gaze's limits and times
};

// The lower jaw: the vertices in front of s with the hinge below the centre line there, opening by
// gape degrees about a sideways axis in short gulps, beats per second.
struct MouthDesign {
    float s = 0.07f;
    float gape = 14;
    float beats = 0.8f;
};

struct FishDesign {
    int id = 0;
    std::string name;
    BodyProfile body;
    std::vector<FinDesign> fins;
    EyeDesign eye;
    MouthDesign mouth;
    // Texture sizes and painters: the body by (s, v), v from the dorsal line (0) round the side to
    // the belly (1), the same on both sides; the eye by (u, v) over its picture, the pupil at the
    // centre and +u forward; a fin by its kind and (a, b).
    int bodyWidth = 256, bodyHeight = 128, finSlotWidth = 64, finHeight = 128;
    std::function<D3DXCOLOR(double s, double v)> paintBody;
    std::function<D3DXCOLOR(double u, double v)> paintEye;
    std::function<D3DXCOLOR(FinKind kind, double a, double b)> paintFin;
    FishAttributeBlock attributes = {};
};
