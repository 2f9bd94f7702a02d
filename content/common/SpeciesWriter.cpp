/*
 * Turns a species description into an archive and writes it to disk with its companion files. The
 * texture names are first checked against the model's materials in both directions, and only then
 * are the model, the attributes and the textures added. The attributes go out as text that covers
 * the start of the block, with a binary copy of the whole block added when the segment count calls
 * for it. The first failure stops the work and leaves its reason in the error string.
 */
#include "content/common/SpeciesWriter.h"

#include "content/common/ArchiveBuilder.h"
#include "content/common/Companions.h"
#include "content/common/DdsWriter.h"
#include "core/Blob.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace {

// The field each word of the block's first 128 bytes carries, by byte offset.
const char* FieldAt(size_t offset)
{
    switch (offset) {
    case 0: return "fSchoolPower";
    case 4: return "fNormalSpeed";
    case 8: return "fMaxSpeed";
    case 12: return "fNormalWaveSize";
    case 16: return "fNormalFreq";
    case 20: return "fElasticity";
    case 24: return "bBool";
    case 60: return "fPivotFraction";
    case 64: return "fDragFactor";
    case 72: return "fSchoolRange";
    case 84: return "fSizeFactor";
    case 88: return "fPitchLimit";
    default: return nullptr;
    }
}

// FishAtt2 holds 40 words; the block takes the first 32.
constexpr size_t kWords = 40, kBlockWords = 32;

}  // namespace

std::string WriteFishAttributesX(const FishAttributeBlock& block)
{
    // The words past the block's first 128 bytes keep the zeros set here and are still printed, so
    // that the object has its full 40.
    uint32_t words[kWords] = {};
    std::memcpy(words, &block, kBlockWords * 4);
    std::string text = "xof 0303txt 0032\n# Swimming, schooling and body of one species.\nFishAtt2 {\n";
    char line[96];
    for (size_t i = 0; i < kWords; ++i) {
        const char* field = i < kBlockWords ? FieldAt(i * 4) : nullptr;
        float value;
        std::memcpy(&value, &words[i], 4);
        // Each word is printed as the unsigned integer of its bits, with the float reading only in
        // the comment: 1.0f becomes 1065353216 followed by "1". Word 6, at byte 24, is the flag,
        // for which a float reading would mean nothing.
        if (field && i != 6)
            std::snprintf(line, sizeof line, "  %u; // %s %g\n", words[i], field, double(value));
        else if (field)
            std::snprintf(line, sizeof line, "  %u; // %s\n", words[i], field);
        else
            std::snprintf(line, sizeof line, "  %u;\n", words[i]);
        text += line;
    }
    return text + "}\n";
}

std::string SpeciesTitle(int id) { return "TW" + std::to_string(id); }

bool BuildSpeciesArchive(const SpeciesFiles& species, ArchiveBuilder& archive, std::string& error)
{
    const std::string title = SpeciesTitle(species.id);
    if (!species.model) {
        error = title + ": no model";
        return false;
    }
    // A set, because several materials may share one texture; materials without a texture ask for
    // nothing.
    std::set<std::string> named;
    for (const ModelMaterial& m : species.model->materials)
        if (!m.texture.empty())
            named.insert(m.texture);
    std::set<std::string> given;
    for (const SpeciesTexture& t : species.textures) {
        if (!given.insert(t.name).second || !named.count(t.name)) {
            error = title + ": the texture " + t.name + " is given twice or named by no material";
            return false;
        }
    }
    for (const std::string& name : named)
        if (!given.count(name)) {
            error = title + ": no texture " + name;
            return false;
        }
    // The archive is untouched up to here, so a failed check leaves it as it was. A failure
    // further down leaves the entries already added, and the caller should not use such an
    // archive.
    archive.SetKind(species.kind);
    if (!archive.Add("m8", WriteModelEntry(*species.model))) {
        error = title + ": the model entry cannot be written";
        return false;
    }
    if (!archive.Add(title + ".att", WriteFishAttributesX(species.attributes))) {
        error = title + ": the attributes cannot be added";
        return false;
    }
    // The text entry cannot carry the segment count. A count of 0 or 8 needs nothing more, since 0
    // is taken as 8, while a count of 12 brings in the extra entry.
    const uint8_t segments = species.attributes.SegmentCount;
    if (segments != 0 && segments != kDefaultSegmentCount) {
        // "att+" is laid over the block as it stands, so it carries every default itself.
        FishAttributeBlock whole = species.attributes;
        // The defaults are filled into a copy, as the caller's species is const.
        SanitizeFishAttributes(&whole);
        if (!archive.Add(title + ".att+", &whole, sizeof whole)) {
            error = title + ": the attribute block cannot be added";
            return false;
        }
    }
    for (const SpeciesTexture& t : species.textures)
        if (!archive.Add(t.name, MakeDdsTexture(t.image, t.use, false, t.format))) {
            error = title + ": the texture " + t.name + " cannot be written";
            return false;
        }
    return true;
}

bool WriteSpeciesFiles(const SpeciesFiles& species, const std::string& fishFolder, std::string& error)
{
    ArchiveBuilder archive;
    if (!BuildSpeciesArchive(species, archive, error))
        return false;
    const std::string base = fishFolder + "/" + SpeciesTitle(species.id);
    // The archive is written first, and if that fails the companions are not attempted. If the
    // companions fail, the archive already written is not removed here.
    if (!archive.WriteFile(base + ".vmf") || !WriteCompanions(base, species.thumbnail, species.name)) {
        error = "cannot write " + base + ".vmf, .bmp or .txt";
        return false;
    }
    return true;
}
