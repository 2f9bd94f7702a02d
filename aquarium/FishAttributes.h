// A species' attribute record, read from the "att" (an X file of the built-in templates) and "att+"
// entries of its fish archive, and the cache that keeps one record per species id for the whole run.
#pragma once

#include "core/Blob.h"
#include "core/DynArray.h"

#include <cstddef>
#include <cstdint>

class PackFile;

// Swimming, schooling and body parameters, 136 bytes little-endian as "att" and "att+" give them.
struct FishAttributeBlock {
    float fSchoolPower;     // 0 = the species never schools
    float fNormalSpeed;     // scales thrust, swim-wave frequency and a tidewren's speed
    float fMaxSpeed;
    float fNormalWaveSize;  // swim-wave amplitude of the body
    float fNormalFreq;      // swim-wave cycles per second; also enters the body stiffness
    float fElasticity;      // body stiffness factor
    uint8_t bBool[4];
    uint8_t reserved28[32];
    float fPivotFraction;  // of the body length from the head back to the creature's origin
    float fDragFactor;     // how much the head's forward motion drags the body along
    uint8_t reserved68[4];
    float fSchoolRange;  // times fSchoolPower: the school's range factor
    uint8_t reserved76[8];
    float fSizeFactor;  // multiplies the creature's scale
    float fPitchLimit;  // forward-axis height beyond which no further pitch that way starts
    uint8_t reserved92[40];
    uint8_t SegmentCount;  // spine segments
    uint8_t reserved133[3];
};
static_assert(sizeof(FishAttributeBlock) == 136);
static_assert(offsetof(FishAttributeBlock, bBool) == 24 && offsetof(FishAttributeBlock, fPivotFraction) == 60 &&
              offsetof(FishAttributeBlock, fDragFactor) == 64 && offsetof(FishAttributeBlock, fSchoolRange) == 72 &&
              offsetof(FishAttributeBlock, fSizeFactor) == 84 && offsetof(FishAttributeBlock, fPitchLimit) == 88 &&
              offsetof(FishAttributeBlock, SegmentCount) == 132);

// The defaults that "att" values of 0 stand for: size 1.0, 8 segments, pivot 0.5, drag 0.1 (also for
// 0.9 within 0.001), pitch limit 0.6.
void SanitizeFishAttributes(FishAttributeBlock* block);

// A named deformer of the "att" file with its part controller's data; kept, used by nothing.
struct DeformerEntry {
    enum Kind { kOther = 0, kBoxWave = 1, kHinge = 2, kMorph = 3, kEye = 4 };

    char name[32] = {};  // lower-cased
    int32_t kind = kOther;
    Blob parameters;
};

class FishAttributes {
public:
    explicit FishAttributes(int32_t speciesId) : key(speciesId) {}
    virtual ~FishAttributes() = default;
    FishAttributes(const FishAttributes&) = delete;
    FishAttributes& operator=(const FishAttributes&) = delete;

    // The block zeroed, then the first "att" entry read as an X file, then the first "att+" entry's
    // bytes laid over the block as they stand. Missing entries leave the block as it is.
    void Load(PackFile* archive);
    // FishAtt2 data (its first 128 bytes, sanitised) and SubDeformer entries; false when the bytes do
    // not open as an X file.
    bool ReadXFile(const Blob* bytes);
    // The first min(size, 136) bytes over the block, with no defaults applied.
    void ReadRawBlock(const Blob* bytes);

    int32_t key;
    OwnedPtrArray<DeformerEntry> deformers;
    FishAttributeBlock block = {};
};

class FishAttributeCache {
public:
    // The record of that species: the one kept, else a new one loaded from the archive (which may be
    // null) and kept, even when the archive gave it nothing. Null only when memory runs out.
    FishAttributes* Get(int32_t key, PackFile* archive);
    // Deletes every record; the creature manager calls it when it clears every creature.
    void Clear() { records.DeleteAll(); }

    OwnedPtrArray<FishAttributes> records;
};

extern FishAttributeCache g_FishAttributeCache;
