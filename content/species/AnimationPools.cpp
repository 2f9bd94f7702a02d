/*
 * Generates key-framed gestures for a tidewren's skeleton from formulas. The design's kind picks a
 * table whose entries pair a length in seconds with a function from time to a pose; Keyed samples
 * that function at even steps and writes scale, rotation and translation keys for each bone. For
 * anchored entries it also derives the root's movement from the tail chain, so the pose functions
 * there need to give turns only. The finished sets pass in table order to WritePool, which packs
 * them into one archive.
 */
#include "content/species/AnimationPools.h"

#include "content/common/ArchiveBuilder.h"
#include "content/common/Shaping.h"
#include "content/species/TidewrenModel.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Keys per second; the sets' crossfade into each other.
constexpr float kKeysPerSecond = 15, kTransition = 0.3f;

// The root is 0, while the frame names and the skeleton's joints leave it out, so those are read
// at bone - 1. The T bones must stay consecutive, since TipInRoot steps through them by number.
enum Bone { kRoot, kB01, kB02, kB03, kB04, kT01, kT02, kT03, kT04 };

// A pose: each bone turned about its joint (pitch about x, yaw about y, roll about z, radians) and
// the root moved.
struct Pose {
    D3DXVECTOR3 turn[kTidewrenBones] = {};
    D3DXVECTOR3 shift{0, 0, 0};
};

// One row of a set table. The pose function receives seconds from 0 to the set's length, not a
// fraction; when anchored is true, Keyed replaces the shift it returns.
struct SetDesign {
    const char* name;
    float seconds;
    bool anchored;  // the tail's tip keeps its place
    std::function<Pose(float t)> pose;
};

// 0 at both ends, 1 in the middle, smooth at the ends.
float Bell(float t, float seconds)
{
    // Squaring brings the slope as well as the value to zero at both ends. A quarter of the way
    // through, t = 0.75 of 3 seconds, the sine is about 0.707 and the result 0.5.
    const float s = std::sin(kPi * t / seconds);
    return s * s;
}
// The gestures multiply one rise by one minus another, which needs this to stay at 0 before from
// and at 1 after to.
float Rise(float t, float from, float to) { return float(SmoothStep(from, to, t)); }
// Quickly up to 1 by attack, slowly back to 0 at the end.
float Startle(float t, float attack, float seconds)
{
    // Both branches give 1 at t = attack, so the peak has no jump.
    return t < attack ? Rise(t, 0, attack) : 1 - Rise(t, attack, seconds);
}

// The tail coiled round a dock (kind 1): forward, tighter toward the tip, the body leaning to it.
Pose Coiled(float amount)
{
    // The turns add up along the chain because they share the x axis: at amount 1 the last bone
    // stands -0.3 - 0.55 - 0.75 - 0.4 = -2 radians from the root's frame. Amount 0 is the rest
    // pose, which lets B0 ramp the amount up and B1 ramp it down again.
    Pose p;
    p.turn[kT01].x = -0.3f * amount;
    p.turn[kT02].x = -0.55f * amount;
    p.turn[kT03].x = -0.75f * amount;
    p.turn[kT04].x = -0.4f * amount;
    p.turn[kRoot].x = 0.12f * amount;
    p.turn[kB02].x = -0.08f * amount;
    return p;
}

// Adds b's turns to a's.
Pose Plus(Pose a, const Pose& b)
{
    // The angles are added axis by axis rather than composed as rotations, so the sum becomes a
    // rotation only later, in TurnOf.
    for (int i = 0; i < kTidewrenBones; ++i)
        a.turn[i] += b.turn[i];
    a.shift += b.shift;
    return a;
}

// The first kind: a seahorse's gestures.
std::vector<SetDesign> FirstKindSets()
{
    // The functions capture nothing, so each one repeats its set's length as a literal. Change
    // both together: if Bell gets a length other than the row's, the last key no longer returns to
    // the rest pose.
    return {
        {"M1", 3.0f, false,
         [](float t) {
             Pose p;
             const float e = Bell(t, 3.0f), w = 2 * kPi * t / 3.0f;
             p.turn[kB03].x = 0.16f * std::sin(w) * e;
             p.turn[kB02].x = 0.06f * std::sin(w + 0.6f) * e;
             p.turn[kB04].x = -0.05f * e;
             p.turn[kT03].x = -0.18f * e;
             p.turn[kT04].x = -0.25f * e;
             p.shift.y = 0.012f * std::sin(2 * w) * e;
             return p;
         }},
        {"N1", 3.2f, false,
         [](float t) {
             Pose p;
             const float e = Bell(t, 3.2f), w = 2 * kPi * t / 3.2f;
             p.turn[kB03].y = 0.42f * std::sin(w) * e;
             p.turn[kB02].y = 0.14f * std::sin(w) * e;
             p.turn[kB03].z = 0.08f * std::sin(w) * e;
             p.turn[kRoot].z = -0.04f * std::sin(w) * e;
             p.turn[kT02].y = -0.1f * std::sin(w) * e;
             return p;
         }},
        {"A1", 2.4f, false,
         [](float t) {
             Pose p;
             // Three cycles in 2.4 seconds. The phase falls by 0.8 from bone to bone, from +2.4 at
             // kT03 through 0 at kB01 to -1.6 at kB03, so the bend travels from the tail up the
             // body. The envelope e hides the phase offsets at both ends.
             const float e = Bell(t, 2.4f), w = 2 * kPi * 1.25f * t;
             p.turn[kRoot].x = -0.06f * e;
             p.turn[kB01].x = 0.06f * std::sin(w) * e;
             p.turn[kB02].x = 0.07f * std::sin(w - 0.8f) * e;
             p.turn[kB03].x = 0.05f * std::sin(w - 1.6f) * e;
             p.turn[kT01].x = 0.08f * std::sin(w + 0.8f) * e;
             p.turn[kT02].x = 0.1f * std::sin(w + 1.6f) * e;
             p.turn[kT03].x = 0.12f * std::sin(w + 2.4f) * e;
             p.shift.y = 0.015f * std::sin(w) * e;
             return p;
         }},
        {"A2", 2.0f, false,
         [](float t) {
             Pose p;
             // Here the lag grows down the tail instead, 0, 0.9 and 1.8 radians, so the sideways
             // wave runs toward the tip.
             const float e = Bell(t, 2.0f), w = 2 * kPi * 1.5f * t;
             p.turn[kT01].y = 0.12f * std::sin(w) * e;
             p.turn[kT02].y = 0.16f * std::sin(w - 0.9f) * e;
             p.turn[kT03].y = 0.2f * std::sin(w - 1.8f) * e;
             p.turn[kRoot].z = 0.05f * std::sin(w + 0.5f) * e;
             p.turn[kB03].y = -0.06f * std::sin(w) * e;
             return p;
         }},
        {"G1", 2.6f, false,
         [](float t) {
             Pose p;
             const float e = Bell(t, 2.6f);
             p.turn[kRoot].x = 0.12f * e;
             p.turn[kB02].x = -0.1f * e;
             p.turn[kB03].x = -0.2f * e;
             p.turn[kT01].x = -0.12f * e;
             p.turn[kT02].x = -0.2f * e;
             p.turn[kT03].x = -0.3f * e;
             return p;
         }},
        {"B0", 3.5f, true, [](float t) { return Coiled(Rise(t, 0.3f, 2.4f)); }},
        {"B1", 2.0f, true, [](float t) { return Coiled(1 - Rise(t, 0.2f, 1.8f)); }},
        {"C1", 1.1f, false,
         [](float t) {
             // Aims low at the pellet, snaps the snout up at it, and settles.
             Pose p;
             // aim falls over the same tenth of a second in which snap rises, so kB03 goes from
             // 0.2 at t = 0.45 straight to -0.38 at t = 0.55.
             const float aim = Rise(t, 0, 0.45f) * (1 - Rise(t, 0.45f, 0.55f));
             // The full snap is held from 0.55 to 0.6 seconds. Keyed places a key at about 0.582,
             // inside that hold, so the extreme pose is really sampled; a much shorter hold could
             // fall between two keys.
             const float snap = Rise(t, 0.45f, 0.55f) * (1 - Rise(t, 0.6f, 1.1f));
             p.turn[kB03].x = 0.2f * aim - 0.38f * snap;
             p.turn[kB04].x = 0.05f * aim - 0.12f * snap;
             p.turn[kB02].x = 0.08f * aim - 0.1f * snap;
             p.turn[kRoot].x = -0.04f * aim;
             return p;
         }},
        {"H1", 1.0f, false,
         [](float t) {
             Pose p;
             // The hold from 0.45 to 0.5 contains the key at 7/15 = 0.467 seconds, so the peak is
             // keyed here too.
             const float snap = Rise(t, 0.35f, 0.45f) * (1 - Rise(t, 0.5f, 1.0f));
             const float turn = Bell(t, 1.0f);
             p.turn[kB03].x = -0.32f * snap + 0.1f * turn;
             p.turn[kB03].y = 0.16f * turn;
             p.turn[kB02].y = 0.06f * turn;
             return p;
         }},
        {"D1", 1.8f, false,
         [](float t) {
             // Thrown back, the tail coiled tight and the head tucked, then easing out.
             Pose p;
             const float e = Startle(t, 0.18f, 1.8f);
             p.turn[kRoot].x = 0.32f * e;
             p.turn[kB03].x = 0.22f * e;
             p.turn[kB02].x = 0.1f * e;
             p.turn[kT01].x = -0.35f * e;
             p.turn[kT02].x = -0.5f * e;
             p.turn[kT03].x = -0.6f * e;
             p.turn[kT04].x = -0.3f * e;
             return p;
         }},
        {"I1", 1.8f, false,
         [](float t) {
             Pose p;
             // The yaw below uses a cosine, which is 1 at t = 0; only e being 0 there makes the
             // first key start at rest.
             const float e = Startle(t, 0.15f, 1.8f), w = 2 * kPi * 2.2f * t;
             p.turn[kRoot].y = 0.5f * e * std::cos(w * 0.5f);
             p.turn[kRoot].z = 0.22f * e * std::sin(w);
             p.turn[kT02].y = 0.25f * e * std::sin(w - 1);
             p.turn[kT03].y = 0.3f * e * std::sin(w - 2);
             p.turn[kB03].x = 0.15f * e;
             return p;
         }},
        {"F1", 4.0f, true,
         [](float t) {
             // Swaying on the dock in the current, looking about.
             Pose p;
             // e is 0 at both ends, so the sway vanishes there and the set starts and ends exactly
             // on Coiled(1), the pose B0 ends with.
             const float e = Bell(t, 4.0f), w = 2 * kPi * t / 4.0f;
             p.turn[kRoot].z = 0.12f * std::sin(w) * e;
             p.turn[kRoot].x = 0.06f * std::sin(2 * w) * e;
             p.turn[kB03].y = 0.28f * std::sin(w + 1) * e;
             p.turn[kB02].x = 0.05f * std::sin(2 * w) * e;
             return Plus(Coiled(1), p);
         }},
        {"F2", 4.0f, true,
         [](float t) {
             // Leaning out from the dock and snicking at what drifts by.
             Pose p;
             const float e = Bell(t, 4.0f), w = 2 * kPi * t / 4.0f;
             // Added to the coil's own lean of 0.12, this leaves the root at 0.02 in the middle of
             // the set, where e is 1.
             p.turn[kRoot].x = -0.1f * e;
             // Three cycles in the 4 seconds, around a small constant bend; kB04 turns against
             // them on the next line.
             p.turn[kB03].x = (0.12f * std::sin(3 * w) + 0.05f) * e;
             p.turn[kB04].x = -0.08f * std::sin(3 * w) * e;
             p.turn[kB02].x = -0.06f * e;
             return Plus(Coiled(1), p);
         }},
    };
}

// The second kind: slower, gentler, the long tail swaying rather than coiling.
std::vector<SetDesign> SecondKindSets()
{
    // No row here is anchored, so Keyed keeps the shift each pose gives. The rule about repeating
    // the length inside the function holds here as well.
    return {
        {"M1", 3.6f, false,
         [](float t) {
             Pose p;
             const float e = Bell(t, 3.6f), w = 2 * kPi * t / 3.6f;
             p.turn[kB03].x = 0.1f * std::sin(w) * e;
             p.turn[kB02].x = 0.05f * std::sin(w + 0.6f) * e;
             p.turn[kT02].y = 0.1f * std::sin(w) * e;
             p.turn[kT03].y = 0.14f * std::sin(w - 0.8f) * e;
             p.shift.y = 0.01f * std::sin(2 * w) * e;
             return p;
         }},
        {"N1", 3.6f, false,
         [](float t) {
             Pose p;
             const float e = Bell(t, 3.6f), w = 2 * kPi * t / 3.6f;
             p.turn[kB03].y = 0.35f * std::sin(w) * e;
             p.turn[kB02].y = 0.12f * std::sin(w) * e;
             p.turn[kRoot].z = 0.05f * std::sin(w) * e;
             return p;
         }},
        {"A1", 3.0f, false,
         [](float t) {
             Pose p;
             // 0.9 cycles per second make 2.7 cycles in 3 seconds, so the sines do not end on a
             // whole turn; only the envelope brings the last key to rest.
             const float e = Bell(t, 3.0f), w = 2 * kPi * 0.9f * t;
             p.turn[kRoot].x = -0.05f * e;
             p.turn[kB01].x = 0.04f * std::sin(w) * e;
             p.turn[kB02].x = 0.05f * std::sin(w - 0.8f) * e;
             p.turn[kT01].y = 0.08f * std::sin(w + 0.8f) * e;
             p.turn[kT02].y = 0.12f * std::sin(w + 1.6f) * e;
             p.turn[kT03].y = 0.16f * std::sin(w + 2.4f) * e;
             p.shift.y = 0.012f * std::sin(w) * e;
             return p;
         }},
        {"A2", 2.8f, false,
         [](float t) {
             Pose p;
             const float e = Bell(t, 2.8f), w = 2 * kPi * 0.7f * t;
             p.turn[kRoot].z = 0.06f * std::sin(w) * e;
             p.turn[kT01].x = 0.08f * std::sin(w) * e;
             p.turn[kT02].x = 0.1f * std::sin(w - 0.9f) * e;
             p.turn[kT03].x = 0.12f * std::sin(w - 1.8f) * e;
             return p;
         }},
        {"G1", 3.0f, false,
         [](float t) {
             Pose p;
             const float e = Bell(t, 3.0f);
             p.turn[kRoot].x = -0.1f * e;
             p.turn[kB03].x = 0.12f * e;
             p.turn[kT02].x = 0.1f * e;
             p.turn[kT03].x = 0.12f * e;
             return p;
         }},
        {"C1", 1.2f, false,
         [](float t) {
             Pose p;
             const float aim = Rise(t, 0, 0.5f) * (1 - Rise(t, 0.5f, 0.6f));
             // As in the first kind's snap, the rise starts just as aim begins to fall, and the
             // peak is held for 0.05 seconds.
             const float snap = Rise(t, 0.5f, 0.6f) * (1 - Rise(t, 0.65f, 1.2f));
             p.turn[kB03].x = 0.16f * aim - 0.3f * snap;
             p.turn[kB02].x = 0.06f * aim - 0.08f * snap;
             return p;
         }},
        {"H1", 1.1f, false,
         [](float t) {
             Pose p;
             const float snap = Rise(t, 0.4f, 0.5f) * (1 - Rise(t, 0.55f, 1.1f)), turn = Bell(t, 1.1f);
             p.turn[kB03].x = -0.26f * snap;
             p.turn[kB03].y = -0.14f * turn;
             return p;
         }},
        {"D1", 2.0f, false,
         [](float t) {
             Pose p;
             const float e = Startle(t, 0.2f, 2.0f);
             p.turn[kRoot].x = 0.25f * e;
             p.turn[kB03].x = 0.18f * e;
             p.turn[kT02].x = 0.2f * e;
             p.turn[kT03].x = 0.25f * e;
             return p;
         }},
        {"I1", 2.0f, false,
         [](float t) {
             Pose p;
             const float e = Startle(t, 0.18f, 2.0f), w = 2 * kPi * 1.8f * t;
             p.turn[kRoot].y = 0.4f * e * std::cos(w * 0.5f);
             p.turn[kRoot].z = 0.15f * e * std::sin(w);
             p.turn[kT03].y = 0.25f * e * std::sin(w - 2);
             return p;
         }},
    };
}

// The frame's local rest offset from its parent's joint (the root's is none).
D3DXVECTOR3 RestOffset(const TidewrenSkeleton& skeleton, int bone)
{
    // Joint positions all share the root's space, so a bone's offset is its joint minus its
    // parent's. A parent equal to kRoot counts as the origin, since the root has no entry in
    // joints.
    if (bone == kRoot)
        return D3DXVECTOR3(0, 0, 0);
    const int parent = TidewrenParentBone(bone - 1);
    const D3DXVECTOR3 from = parent == kRoot ? D3DXVECTOR3(0, 0, 0) : skeleton.joints[parent - 1];
    return skeleton.joints[bone - 1] - from;
}

D3DXQUATERNION TurnOf(const D3DXVECTOR3& angles)
{
    D3DXQUATERNION q;
    // The function takes yaw, pitch, roll, hence the order y, x, z. Roll is applied first, then
    // pitch, then yaw.
    D3DXQuaternionRotationYawPitchRoll(&q, angles.y, angles.x, angles.z);
    return q;
}

// Where the pose puts the tail's tip in the root's space (the root unturned and in place).
D3DXVECTOR3 TipInRoot(const TidewrenSkeleton& skeleton, const Pose& pose)
{
    D3DXMATRIX combined;
    D3DXMatrixIdentity(&combined);
    // D3DX matrices act on row vectors, so the innermost bone comes first in the product: T04,
    // T03, T02, T01. This relies on each T bone hanging from the one before it and on T01 hanging
    // from the root.
    for (int bone = kT04; bone >= kT01; --bone) {
        const D3DXVECTOR3 offset = RestOffset(skeleton, bone);
        const D3DXQUATERNION q = TurnOf(pose.turn[bone]);
        D3DXMATRIX turn, move, local;
        D3DXMatrixRotationQuaternion(&turn, &q);
        D3DXMatrixTranslation(&move, offset.x, offset.y, offset.z);
        // Turn first, then move: the bone turns about its own joint and is then placed at its rest
        // offset. The other order would swing the offset as well.
        local = turn * move;
        combined = combined * local;
    }
    // The translation row is where T04's own joint lands, so T04's turn does not affect the
    // result, while those of T01 to T03 do.
    return D3DXVECTOR3(combined._41, combined._42, combined._43);
}

AnimationSetKeys Keyed(const TidewrenSkeleton& skeleton, const SetDesign& set)
{
    AnimationSetKeys keys;
    keys.name = set.name;
    keys.transition = kTransition;
    keys.ticksPerSecond = 30;
    keys.tracks.resize(kTidewrenBones);
    for (int b = 0; b < kTidewrenBones; ++b)
        keys.tracks[size_t(b)].frame = b == kRoot ? "Scene_Root" : kTidewrenFrameNames[b - 1];
    // Rounding up keeps the spacing at or below 1/15 second: 1.1 seconds give 16.5, so 17 steps
    // and 18 keys. The lower bound of 1 prevents a division by zero for a set of no length.
    const int steps = std::max(1, int(std::ceil(set.seconds * kKeysPerSecond)));
    // The end is included, so that both the first and the last pose of the set get a key.
    for (int i = 0; i <= steps; ++i) {
        const float t = set.seconds * float(i) / float(steps);
        Pose pose = set.pose(t);
        if (set.anchored) {
            // The root moves so that the tip stays where it rests.
            const D3DXVECTOR3 tip = TipInRoot(skeleton, pose);
            D3DXMATRIX rootTurn;
            const D3DXQUATERNION q = TurnOf(pose.turn[kRoot]);
            D3DXMatrixRotationQuaternion(&rootTurn, &q);
            D3DXVECTOR3 turned;
            D3DXVec3TransformNormal(&turned, &tip, &rootTurn);
            // Wherever the root's turn carries the tip, this shift brings it back: if the tip
            // rests at y = -1 and the turned one lies at -0.7, the root moves by -0.3. In the rest
            // pose the two agree and the shift is zero.
            pose.shift = skeleton.joints[kT04 - 1] - turned;
        }
        // All tracks get a key at the same times. Only the root's translation varies; the other
        // bones repeat their rest offset, so that the turns never stretch the skeleton.
        for (int b = 0; b < kTidewrenBones; ++b) {
            FrameTrack& track = keys.tracks[size_t(b)];
            track.scales.push_back({t, D3DXVECTOR3(1, 1, 1)});
            track.rotations.push_back({t, TurnOf(pose.turn[b])});
            track.translations.push_back({t, b == kRoot ? pose.shift : RestOffset(skeleton, b)});
        }
    }
    return keys;
}

}  // namespace

std::vector<AnimationSetKeys> TidewrenPoolSets(const TidewrenDesign& design)
{
    std::vector<AnimationSetKeys> sets;
    // Any kind other than 2 gets the first table. The temporary vector lives until the loop ends,
    // so the references into it stay valid.
    for (const SetDesign& set : design.kind == 2 ? SecondKindSets() : FirstKindSets())
        sets.push_back(Keyed(design.skeleton, set));
    return sets;
}

std::string PoolFileName(int kind) { return "ASPool" + std::to_string(kind) + ".vmf"; }

bool WritePool(const std::vector<AnimationSetKeys>& sets, const std::string& path, std::string& error)
{
    ArchiveBuilder pool;
    // Entries keep the order of sets. The first one refused ends the work before WriteFile is
    // called with the path.
    for (const AnimationSetKeys& set : sets)
        if (!pool.Add(set.name + ".ami", WriteAnimationSet(set))) {
            error = "the set " + set.name + " cannot be written";
            return false;
        }
    if (!pool.WriteFile(path)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
