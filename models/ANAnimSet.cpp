/*
 * Reads and writes the binary record of a keyframed animation set. Reading goes strictly forward
 * through one stream: header, bone table, set description, then the keys of each animation, which
 * are handed to a D3DX set that the object owns. Writing asks that D3DX set for its names and keys
 * and lays them down in the same order, so the two paths must change together.
 */
#include "models/ANAnimSet.h"

#include "core/Blob.h"
#include "core/PackFile.h"
#include "models/BlockReader.h"
#include "models/BlockWriter.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The header's fields, in their stored order.
struct Header {
    uint32_t flags;
    float speedFactor;
    float transition;
};
// ReadRecord copies stored bytes straight over this struct and Write stores it whole, so padding
// or a new field would change the record.
static_assert(sizeof(Header) == 12);

constexpr uint16_t kLongBoneNames = 0x1;

// A uint8 length and that many bytes, kept up to the first NUL and cut to keep bytes; the stored
// length goes to length.
bool ReadName(BlockReader& in, char (&text)[256], size_t keep, uint8_t& length)
{
    if (!in.Value(length) || !in.Bytes(text, length))
        return false;
    // length is at most 255, so the terminator has room in the 256 bytes.
    text[length] = '\0';
    // Only the text is cut: a stored name of 100 bytes with keep 63 leaves at most 63 in text,
    // while length still says 100.
    text[PackNameLength(text, keep)] = '\0';
    return true;
}

template <typename Key>
bool ReadKeys(BlockReader& in, uint32_t count, std::vector<Key>& keys)
{
    // Checked before the resize, so that a corrupted count fails here instead of asking for a huge
    // buffer.
    if (!in.Fits(count, sizeof(Key)))
        return false;
    keys.resize(count);
    return in.Bytes(keys.data(), uint64_t(count) * sizeof(Key));
}

// get fills a buffer that must already hold count keys. With no keys neither the getter nor the
// writer is called, and that counts as success.
template <typename Key>
bool WriteKeys(BlockWriter& out, UINT count, HRESULT (ID3DXKeyframedAnimationSet::*get)(UINT, Key*),
               ID3DXKeyframedAnimationSet* set, UINT animation)
{
    std::vector<Key> keys(count);
    return count == 0 || (SUCCEEDED((set->*get)(animation, keys.data())) &&
                          out.Bytes(keys.data(), uint64_t(count) * sizeof(Key)));
}

}  // namespace

ANAnimSet::~ANAnimSet()
{
    if (set)
        set->Release();
}

ANAnimSet::ReadResult ANAnimSet::ReadRecord(DataStream& stream)
{
    if (set) {
        set->Release();
        set = nullptr;
    }
    outputCount = 0;
    std::unique_ptr<Blob> header(stream.ReadBlob());
    if (!header)
        return kBroken;
    Header fields = {flags, speedFactor, transition};
    // A short header replaces only the fields it covers: 8 bytes set flags and speed factor, and
    // transition keeps the value the object had.
    std::memcpy(&fields, header->data, std::min<size_t>(header->size, sizeof fields));
    flags = fields.flags;
    speedFactor = fields.speedFactor;
    transition = fields.transition;

    BlockReader in(stream);
    uint16_t boneCount = 0, boneFlags = 0;
    if (!in.Value(boneCount) || !in.Value(boneFlags))
        return kBroken;
    const uint32_t nameSize = boneFlags & kLongBoneNames ? 32 : 8;
    bones.RemoveAll();
    // This check covers the whole table, which is why the reads in the loop go unchecked: 10 bones
    // with 8-byte names need 10 * (8 + 128) = 1360 bytes.
    if (!in.Fits(boneCount, nameSize + 2 * sizeof(D3DXMATRIX)) || !bones.Reserve(boneCount))
        return kBroken;
    for (uint32_t i = 0; i < boneCount; ++i) {
        // Zeroed first, so that an 8-byte name is followed by 24 zero bytes in its field.
        ANBoneRef entry = {};
        in.Bytes(entry.name, nameSize);
        in.Value(entry.a);
        in.Value(entry.b);
        bones.Add(entry);
    }

    char name[256];
    uint8_t length = 0;
    double skipped = 0, ticksPerSecond = 0;
    uint32_t playback = 0, animations = 0;
    if (!ReadName(in, name, kMaxNameLength, length) || !in.Value(skipped) || !in.Value(ticksPerSecond) ||
        !in.Value(playback) || !in.Value(animations) || !in.Fits(animations, 1))
        return kBroken;
    // A set that cannot be made still has its animations read, so that the stream stays in step.
    D3DXCreateKeyframedAnimationSet(name, ticksPerSecond, D3DXPLAYBACK_TYPE(playback), animations, 0, nullptr, &set);
    std::vector<D3DXKEY_QUATERNION> rotations;
    std::vector<D3DXKEY_VECTOR3> scales, translations;
    for (uint32_t i = 0; i < animations; ++i) {
        if (!ReadName(in, name, 255, length))
            return kBroken;
        // The stored length decides, not the text: a name that begins with a NUL still has counts
        // and keys after it to be read past.
        if (length == 0)
            continue;
        uint32_t r = 0, s = 0, t = 0;
        if (!in.Value(r) || !in.Value(s) || !in.Value(t) || !ReadKeys(in, r, rotations) || !ReadKeys(in, s, scales) ||
            !ReadKeys(in, t, translations))
            return kBroken;
        // The stream stores rotations before scales, but D3DX takes scales first, in the counts as
        // in the pointers.
        if (set && SUCCEEDED(set->RegisterAnimationSRTKeys(name, s, r, t, scales.data(), rotations.data(),
                                                           translations.data(), nullptr)))
            ++outputCount;
    }
    return set ? kRead : kNoSet;
}

bool ANAnimSet::ReadFromBlob(const char* name, int mode, const Blob* blob)
{
    DataStream stream;
    return blob && stream.Open(name, mode, blob) && Read(stream);
}

bool ANAnimSet::Write(DataStream& out) const
{
    if (!set || bones.count > 0xFFFF)
        return false;
    BlockWriter w(out);
    const Header fields = {flags, speedFactor, transition};
    w.Value(uint32_t(sizeof fields));
    w.Value(fields);
    w.Value(uint16_t(bones.count));
    // Entries go out as whole ANBoneRef structs, so the flag for 32-byte names has to be set.
    w.Value(kLongBoneNames);
    for (const ANBoneRef& entry : bones)
        w.Value(entry);
    w.ShortText(set->GetName());
    w.Value(0.0);
    w.Value(set->GetSourceTicksPerSecond());
    w.Value(uint32_t(set->GetPlaybackType()));
    const UINT animations = set->GetNumAnimations();
    w.Value(uint32_t(animations));
    for (UINT i = 0; i < animations && w.Ok(); ++i) {
        const char* animation = nullptr;
        // An empty name would be stored as length 0, which ReadRecord takes for an entry with
        // nothing after it; the key counts would then be read as the next animation.
        if (FAILED(set->GetAnimationNameByIndex(i, &animation)) || !animation || !*animation)
            return false;
        const UINT r = set->GetNumRotationKeys(i), s = set->GetNumScaleKeys(i), t = set->GetNumTranslationKeys(i);
        if (!w.ShortText(animation) || !w.Value(uint32_t(r)) || !w.Value(uint32_t(s)) || !w.Value(uint32_t(t)) ||
            !WriteKeys(w, r, &ID3DXKeyframedAnimationSet::GetRotationKeys, set, i) ||
            !WriteKeys(w, s, &ID3DXKeyframedAnimationSet::GetScaleKeys, set, i) ||
            !WriteKeys(w, t, &ID3DXKeyframedAnimationSet::GetTranslationKeys, set, i))
            return false;
    }
    return w.Ok();
}

const ANBoneRef* ANAnimSet::FindBone(const char* name) const
{
    if (!name)
        return nullptr;
    // The length is bounded by the field, since a name of 32 bytes has no NUL.
    for (const ANBoneRef& entry : bones)
        if (PackNamesEqual(entry.name, strnlen(entry.name, sizeof entry.name), name, std::strlen(name)))
            return &entry;
    return nullptr;
}

const char* ANAnimSet::Name() const { return set ? set->GetName() : ""; }
