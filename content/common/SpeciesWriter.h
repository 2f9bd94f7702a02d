// A species as the fish catalogue and the creature manager find it: "Fish\TW<id>.vmf" holding the model
// entry "m8", the attribute X file "TW<id>.att", an "att+" block only where the segment count is not
// the default, and every texture the model's materials name; beside it the thumbnail "TW<id>.bmp" and
// the name "TW<id>.txt".
#pragma once

#include "aquarium/FishAttributes.h"
#include "content/common/Image.h"
#include "content/common/MipChain.h"
#include "models/ModelWriter.h"

#include <string>
#include <vector>

class ArchiveBuilder;

struct SpeciesTexture {
    std::string name;  // unique across all content: textures are shared by name
    Image image;
    AlphaUse use = AlphaUse::Opaque;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
};

struct SpeciesFiles {
    int id = 0;
    uint8_t kind = 0;  // the archive header's kind byte: 2 for a tidewren of the second kind
    std::string name;  // the display name, at most 63 bytes
    const ModelNode* model = nullptr;
    FishAttributeBlock attributes = {};
    std::vector<SpeciesTexture> textures;
    Image thumbnail;
};

// The segment count the spine takes when "att" leaves it 0.
constexpr uint8_t kDefaultSegmentCount = 8;

// The attribute X file: one FishAtt2 object whose 40 words hold the block's first 128 bytes (each word
// with the field it carries in a comment), the rest 0. Segment counts live beyond those bytes.
std::string WriteFishAttributesX(const FishAttributeBlock& block);

// "TW" + id.
std::string SpeciesTitle(int id);
// The archive's entries: "m8", "TW<id>.att", "TW<id>.att+" where needed, the textures; and the kind.
// False, with the reason in error, for a model that cannot be written, a texture named twice or by no
// material, a material naming a texture that is not given, or an entry that cannot be added.
bool BuildSpeciesArchive(const SpeciesFiles& species, ArchiveBuilder& archive, std::string& error);
// Writes the archive, thumbnail and name into fishFolder (which must exist).
bool WriteSpeciesFiles(const SpeciesFiles& species, const std::string& fishFolder, std::string& error);
