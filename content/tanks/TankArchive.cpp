/*
 * Turns a finished TankDesign into the archive of a scene. Each model is packed into a nested
 * archive of its own, holding its mesh entry and the textures its materials name; these are
 * gathered in "Model.vmf", beside the object list, the tank parameters and the scene boxes. The
 * first failure stops the work, returning false with a message in the error string. The thumbnail
 * and title are written by a separate call that does not need the archive.
 */
#include "content/tanks/TankArchive.h"

#include "aquarium/ModelInfo.h"
#include "content/common/ArchiveBuilder.h"
#include "content/common/Companions.h"
#include "content/common/DdsWriter.h"
#include "content/common/TankWriter.h"
#include "core/Blob.h"
#include "models/ModelWriter.h"

namespace {

// Starts from an all-zero material, so whatever a kind does not set stays 0: only Glass gets the
// alpha flag and blend factors. Opaque and CutOut come out alike here.
MeshMaterial Material(const DesignMaterial& design)
{
    MeshMaterial m{};
    m.material.Diffuse = {1, 1, 1, 1};
    m.material.Ambient = {1, 1, 1, 1};
    switch (design.kind) {
    case SurfaceKind::Hidden:
        // 0 is none of Direct3D's cull modes, which start at 1 with D3DCULL_NONE, so it stays
        // distinct from a two-sided surface.
        m.cullMode = 0;
        break;
    case SurfaceKind::Glass:
        m.cullMode = design.twoSided ? D3DCULL_NONE : D3DCULL_CCW;
        m.alphaFlag = 1;
        m.sourceBlend = D3DBLEND_SRCALPHA;
        m.destBlend = D3DBLEND_INVSRCALPHA;
        break;
    case SurfaceKind::Opaque:
    case SurfaceKind::CutOut:
        m.cullMode = design.twoSided ? D3DCULL_NONE : D3DCULL_CCW;
        break;
    }
    return m;
}

// The model's nested archive: its "m8" entry and its textures.
Blob* ModelArchive(const TankDesign& design, const DesignModel& model, std::string& error)
{
    ModelNode root;
    root.name = model.name;
    root.box = model.mesh.Bounds(model.boxPad);
    std::vector<BuiltVertex> vertices;
    std::vector<BuiltSubset> subsets;
    if (!model.mesh.Finish(vertices, root.indices, subsets)) {
        error = model.name + ": no triangles, or more vertices than 16-bit indices reach";
        return nullptr;
    }
    root.fvf = MeshBuilder::kFvf;
    // The vertices are stored as raw bytes, so the layout of BuiltVertex has to match kFvf
    // exactly.
    const auto* bytes = reinterpret_cast<const uint8_t*>(vertices.data());
    root.vertices.assign(bytes, bytes + vertices.size() * sizeof(BuiltVertex));
    // Order matters: subsets refer to materials by their index in this list.
    for (const DesignMaterial& m : model.materials)
        root.materials.push_back({Material(m), m.texture});
    for (const BuiltSubset& s : subsets) {
        // With two materials, 0 and 1 pass while -1 and 2 are refused.
        if (s.material < 0 || size_t(s.material) >= model.materials.size()) {
            error = model.name + ": a subset without its material";
            return nullptr;
        }
        root.subsets.push_back(s.Record());
    }
    // Borrowed, not owned: the design must stay alive until the entry is written.
    root.pointSets = model.pointSets.get();
    root.partControllers = model.controllers;
    root.partControllerTag = model.controllerTag;
    // Controllers that come without a tag are given tag 0.
    if (!model.controllers.empty() && !root.partControllerTag)
        root.partControllerTag = 0;
    if (model.sway) {
        const auto* sway = reinterpret_cast<const uint8_t*>(model.sway->data());
        root.sway.assign(sway, sway + sizeof(float) * model.sway->size());
    }
    ArchiveBuilder archive;
    if (!archive.Add("m8", WriteModelEntry(root))) {
        error = model.name + ": the model entry cannot be written";
        return nullptr;
    }
    for (const DesignMaterial& m : model.materials) {
        // An empty name means a material without texture. A texture shared by several materials is
        // stored once.
        if (m.texture.empty() || archive.Has(m.texture))
            continue;
        const DesignTexture* texture = design.FindTexture(m.texture);
        if (!texture) {
            error = model.name + ": no texture " + m.texture;
            return nullptr;
        }
        if (!archive.Add(m.texture, MakeDdsTexture(texture->image, texture->use, texture->tiling, texture->format))) {
            error = model.name + ": the texture " + m.texture + " cannot be written";
            return nullptr;
        }
    }
    return archive.ToMemory();
}

}  // namespace

// The tank archive is touched only after every model has been packed, so a bad model leaves it as
// it was. Pass in an empty error string: old text in it would suppress the general message for a
// model that cannot be added.
bool BuildTankArchive(const TankDesign& design, ArchiveBuilder& tank, std::string& error)
{
    ArchiveBuilder models;
    ModelInfoWriter info;
    for (const DesignModel& model : design.Models()) {
        if (model.name.empty() || model.name.size() > TankDesign::kModelNameMax) {
            error = "the model name " + model.name + " is longer than a model name may be";
            return false;
        }
        // Info and archive are filled in the same loop, which keeps their models in the same
        // order.
        info.Model(model.name.c_str());
        if (!models.Add(model.name + ".vmf", ModelArchive(design, model, error))) {
            // A message from ModelArchive is more exact and is kept.
            if (error.empty())
                error = model.name + ": the model's archive cannot be written";
            return false;
        }
    }
    for (const DesignObject& object : design.Objects())
        info.Object(object.type, object.model, object.world, object.name.empty() ? nullptr : object.name.c_str(),
                    object.drawLast, object.waterShadow);
    if (!tank.Add("Model.info", info.Write()) || !tank.Add("Model.vmf", models.ToMemory()) ||
        !tank.Add("SeaSet.AN", WriteTankParams(design.params)) || !tank.Add(kSceneBoxEntryName, WriteSceneBoxes(design.Boxes()))) {
        error = "the tank's entries cannot be written";
        return false;
    }
    return true;
}

// Builds the archive in memory first, so a design that fails to build never reaches the disk.
bool WriteTankArchive(const TankDesign& design, const std::string& sceneFolder, std::string& error)
{
    ArchiveBuilder archive;
    if (!BuildTankArchive(design, archive, error))
        return false;
    // The archive's header carries its file title.
    const std::string path = sceneFolder + "/" + design.Name() + ".vmf";
    if (!archive.WriteFile(path)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Both companions share one result, so the message names both.
bool WriteTankCompanions(const TankDesign& design, const Image& thumbnail, const std::string& sceneFolder,
                         std::string& error)
{
    const std::string base = sceneFolder + "/" + design.Name();
    if (!WriteCompanions(base, thumbnail, design.Title())) {
        error = "cannot write " + base + ".bmp or .txt";
        return false;
    }
    return true;
}
