/*
 * Turns the attribute entries of a fish archive into one record per species. Load zeroes the
 * block, reads the X file entry with defaults filled in, and lays the raw entry over the result,
 * so raw values win and get no defaults. The cache loads a record on the first request for its key
 * and returns that same record afterwards.
 */
#include "aquarium/FishAttributes.h"

#include "core/PackFile.h"
#include "models/XFileReader.h"
#include "models/XFileTemplates.h"
#include "core/GlobalOrder.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

FishAttributeCache g_FishAttributeCache TW_GLOBAL_AQUARIUM;

namespace {

// FishAtt2's data is 40 DWORDs, of which the block takes the first 128 bytes.
constexpr DWORD kFishAtt2Bytes = 128;

GUID TypeOf(ID3DXFileData* data)
{
    GUID type{};
    if (data)
        data->GetType(&type);
    return type;
}

int DeformerKind(const GUID& type)
{
    if (type == TID_BoxWaveControl)
        return DeformerEntry::kBoxWave;
    // Two template ids stand for the same kind of hinge.
    if (type == TID_HingeControl || type == TID_HingeControl1)
        return DeformerEntry::kHinge;
    if (type == TID_MorphControl)
        return DeformerEntry::kMorph;
    return DeformerEntry::kOther;
}

// Gives back the one reference held on a data object when the DataRef leaves scope, early returns
// included.
struct ReleaseData {
    void operator()(ID3DXFileData* data) const { data->Release(); }
};
using DataRef = std::unique_ptr<ID3DXFileData, ReleaseData>;

// A deformer named after the data object, or null for one that is dropped: without a child only the
// eyes ("ey") are kept.
DeformerEntry* ReadDeformer(ID3DXFileData* data)
{
    char name[256];
    XFileReader::GetName(data, name, sizeof name);
    auto entry = std::make_unique<DeformerEntry>();
    // The limit of 31 characters leaves the last zero of the name in place as its end.
    const size_t length = PackNameLength(name, sizeof entry->name - 1);
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold.
    for (size_t i = 0; i < length; ++i)
        entry->name[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
    const DataRef child(XFileReader::DataChild(data, 0));
    if (child) {
        entry->kind = DeformerKind(TypeOf(child.get()));
        XFileReader::ReadBlob(child.get(), &entry->parameters);
    } else if (std::strcmp(entry->name, "ey") == 0) {
        entry->kind = DeformerEntry::kEye;
    } else {
        return nullptr;
    }
    return entry.release();
}

}  // namespace

void SanitizeFishAttributes(FishAttributeBlock* block)
{
    // Negative sizes are replaced too, not only 0.
    if (block->fSizeFactor <= 0)
        block->fSizeFactor = 1.0f;
    if (block->SegmentCount == 0)
        block->SegmentCount = 8;
    if (block->fPivotFraction == 0)
        block->fPivotFraction = 0.5f;
    // A drag of 0.9005 is within 0.001 of 0.9 and becomes 0.1, while 0.95 is kept.
    if (block->fDragFactor == 0 || std::fabs(block->fDragFactor - 0.9f) <= 0.001f)
        block->fDragFactor = 0.1f;
    if (block->fPitchLimit == 0)
        block->fPitchLimit = 0.6f;
}

bool FishAttributes::ReadXFile(const Blob* bytes)
{
    XFileReader reader(g_XFileTemplates, kXFileTemplatesSize);
    if (!reader.Open(nullptr, XFileReader::kMemory, bytes))
        return false;
    const DWORD count = reader.ChildCount();
    for (DWORD i = 0; i < count; ++i) {
        const DataRef data(reader.Child(i));
        const GUID type = TypeOf(data.get());
        if (type == TID_FishAtt2) {
            // SegmentCount lies at offset 132, beyond the 128 bytes read, so it stays 0 here and
            // the sanitising makes it 8. Another count can come only from the raw entry.
            block = {};
            XFileReader::ReadInto(data.get(), &block, kFishAtt2Bytes);
            SanitizeFishAttributes(&block);
        } else if (type == TID_SubDeformer) {
            // An entry the array could not take still belongs to this code and is deleted.
            if (DeformerEntry* entry = ReadDeformer(data.get()); entry && !deformers.Add(entry))
                delete entry;
        }
    }
    return true;
}

void FishAttributes::ReadRawBlock(const Blob* bytes)
{
    // A short entry changes only the front of the block: 100 bytes leave everything from offset
    // 100 on, SegmentCount included, as it was.
    if (bytes && bytes->data)
        std::memcpy(&block, bytes->data, bytes->size < sizeof block ? bytes->size : sizeof block);
}

void FishAttributes::Load(PackFile* archive)
{
    block = {};
    if (!archive)
        return;
    // Index 0 counts as not found.
    if (const int att = archive->FindEntryByExtension("att"))
        if (const Blob* bytes = archive->ReadEntryAt(att))
            ReadXFile(bytes);
    if (const int raw = archive->FindEntryByExtension("att+"))
        ReadRawBlock(archive->ReadEntryAt(raw));
}

FishAttributes* FishAttributeCache::Get(int32_t key, PackFile* archive)
{
    // For a known key the archive is not looked at, even if it differs from the one first used.
    for (FishAttributes* record : records)
        if (record->key == key)
            return record;
    auto* record = new (std::nothrow) FishAttributes(key);
    if (!record)
        return nullptr;
    record->Load(archive);
    if (!records.Add(record)) {
        delete record;
        return nullptr;
    }
    return record;
}
