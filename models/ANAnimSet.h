// One keyframed animation set with its playback settings and bone reference table, as an "ami" entry
// or a model's controller block stores it.
//
// Record, little-endian: a length-prefixed header (flags, speed factor, transition; only the first
// min(length, 12) bytes are taken); the bone table (uint16 count, uint16 flags with bit 0 for 32-byte
// names, else 8-byte names, then per entry the name and matrices A and B); the set (uint8 name length and
// the name, a float64 that is skipped, float64 ticks per second, uint32 playback type, uint32 animation
// count, then per animation a uint8 name length (0: an empty entry, nothing follows), the name, uint32
// rotation, scale and translation key counts and the keys in that order).
#pragma once

#include <cstdint>

#include "core/DynArray.h"
#include "platform/d3dx9/animation_set.h"

struct Blob;
class DataStream;

// An entry of the bone reference table: the bone's name (zero-padded, not always terminated) and its
// two reference matrices; the skin binding corrects bones by matrix A.
struct ANBoneRef {
    char name[32];
    D3DXMATRIX a;
    D3DXMATRIX b;
};
static_assert(sizeof(ANBoneRef) == 160);

class ANAnimSet {
public:
    static constexpr uint32_t kLoop = 0x1;          // flags: the set plays on at its end while nothing is queued
    static constexpr uint32_t kMaxNameLength = 63;  // of the set's name; longer names are cut
    // The least bytes a record takes: a header of one byte with its length, the bone table's counts,
    // the set's name length, skipped value, ticks, playback type and animation count.
    static constexpr uint64_t kSmallestRecord = 4 + 1 + 4 + 1 + 8 + 8 + 4 + 4;

    // How a record read ended: a whole record with its set, a whole record whose set could not be made
    // (dropped by its readers, the stream stays in step), or a record cut off or corrupted (the stream
    // is out of step: nothing after it can be read).
    enum ReadResult { kRead, kNoSet, kBroken };

    uint32_t flags = kLoop;
    float speedFactor = 1.0f;
    float transition = 0.0f;  // seconds of crossfade into this set
    uint32_t outputCount = 0;  // animations registered with the set
    ID3DXKeyframedAnimationSet* set = nullptr;  // owned
    DynArray<ANBoneRef> bones;

    ANAnimSet() = default;
    virtual ~ANAnimSet();
    ANAnimSet(const ANAnimSet&) = delete;
    ANAnimSet& operator=(const ANAnimSet&) = delete;

    // Reads one record; true for kRead. Every count is checked against the stream before anything is
    // allocated for it. An animation whose keys the set refuses is left out.
    ReadResult ReadRecord(DataStream& stream);
    bool Read(DataStream& stream) { return ReadRecord(stream) == kRead; }
    // A memory stream over the entry's bytes; the name and mode are those of the entry read.
    bool ReadFromBlob(const char* name, int mode, const Blob* blob);
    // Writes the record of this set (bone names as 32 bytes); false without a set, for a set or
    // animation name too long for its length byte, or when a write fails.
    bool Write(DataStream& out) const;

    // The entry of the bone named name, ignoring case; null when none.
    const ANBoneRef* FindBone(const char* name) const;
    // The D3DX set's name, "" without a set.
    const char* Name() const;
};
