#include "models/ANKeyTrack.h"

#include "models/BlockReader.h"
#include "models/BlockWriter.h"

#include <algorithm>

namespace {

template <typename Key>
bool ReadKeys(BlockReader& in, DynArray<Key>& keys)
{
    uint32_t count = 0;
    if (!in.Value(count) || !in.Fits(count, sizeof(Key)))
        return false;
    if (!keys.Reserve(count))
        return in.Fail();
    if (!in.Bytes(keys.items, uint64_t(count) * sizeof(Key)))
        return false;
    keys.count = int32_t(count);
    if (count > 1 && keys[0].Time > keys[count - 1].Time)
        std::reverse(keys.begin(), keys.end());
    return true;
}

template <typename Key>
bool WriteKeys(BlockWriter& out, const DynArray<Key>& keys)
{
    return out.Value(uint32_t(keys.count)) && out.Bytes(keys.items, uint64_t(keys.count) * sizeof(Key));
}

template <typename Key>
float LastTime(const DynArray<Key>& keys, float length)
{
    for (const Key& key : keys)
        length = std::max(length, key.Time);
    return length;
}

}  // namespace

ANKeyTrack::ANKeyTrack() { D3DXMatrixIdentity(&output); }

ANKeyTrack::ANKeyTrack(const ANKeyTrack& other)
    : output(other.output), length(other.length), translationKeys(other.translationKeys), scaleKeys(other.scaleKeys),
      rotationKeys(other.rotationKeys), matrixKeys(other.matrixKeys)
{
}

bool ANKeyTrack::Read(DataStream& stream)
{
    Clear();
    BlockReader in(stream);
    if (!ReadKeys(in, rotationKeys) || !ReadKeys(in, scaleKeys) || !ReadKeys(in, translationKeys) ||
        !ReadKeys(in, matrixKeys)) {
        Clear();
        return false;
    }
    length = LastTime(matrixKeys, LastTime(rotationKeys, LastTime(scaleKeys, LastTime(translationKeys, 0.0f))));
    return true;
}

bool ANKeyTrack::Write(DataStream& out) const
{
    BlockWriter w(out);
    return WriteKeys(w, rotationKeys) && WriteKeys(w, scaleKeys) && WriteKeys(w, translationKeys) &&
           WriteKeys(w, matrixKeys);
}

void ANKeyTrack::Clear()
{
    translationKeys.RemoveAll();
    scaleKeys.RemoveAll();
    rotationKeys.RemoveAll();
    matrixKeys.RemoveAll();
    length = 0.0f;
}
