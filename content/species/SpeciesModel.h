// A species made ready for its archive: the model root with the blocks it carries (point sets, part
// controllers, skin), its textures, attributes, kind and name. The fish and tidewren builders make it;
// SpeciesPicture renders it and SpeciesFiles writes it.
#pragma once

#include "aquarium/FishAttributes.h"
#include "content/common/AnimationSetWriter.h"
#include "content/common/SpeciesWriter.h"
#include "models/ModelWriter.h"
#include "models/PointSetList.h"
#include "models/SkinData.h"

#include <memory>
#include <string>
#include <vector>

struct SpeciesModel {
    int id = 0;
    uint8_t kind = 0;  // 0 a fish, 1 or 2 a tidewren of that kind
    std::string name;
    ModelNode root;
    std::unique_ptr<PointSetList> pointSets;  // the root's; root.pointSets points here
    std::unique_ptr<SkinData> skin;           // tidewrens only; root.skin points here
    std::vector<AnimationSetKeys> pool;       // tidewrens only: the sets of their kind's pool
    std::vector<SpeciesTexture> textures;
    FishAttributeBlock attributes = {};

    SpeciesModel() = default;
    SpeciesModel(const SpeciesModel&) = delete;
    SpeciesModel& operator=(const SpeciesModel&) = delete;

    int VertexCount() const;
    const SpeciesTexture* FindTexture(const std::string& name) const;
    // The archive and companions' description, with the thumbnail given.
    SpeciesFiles Files(const Image& thumbnail) const;
};
