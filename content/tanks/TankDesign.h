// A tank as its maker designs it: textures, models built with the mesh builder, the placed objects,
// the parameter block and the marker boxes. TankArchive writes it in the formats the tank scene reads;
// TankPicture renders it from its home camera.
#pragma once

#include "content/common/MeshBuilder.h"
#include "content/common/MipChain.h"
#include "content/common/TankWriter.h"
#include "models/PartControllerSet.h"
#include "models/PointSetList.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How a material's subset is drawn.
enum class SurfaceKind {
    Opaque,  // solid, its texture opaque
    CutOut,  // solid, texels of alpha 0 cut away by the alpha test
    Glass,   // translucent, blended by its straight alpha in the translucent pass
    Hidden,  // never drawn (obstacle hulls, markers)
};

struct DesignMaterial {
    std::string texture;  // a texture of the design; empty for none
    SurfaceKind kind = SurfaceKind::Opaque;
    bool twoSided = false;  // drawn without culling
};

struct DesignTexture {
    std::string name;  // file name, unique across all content (textures are shared by name)
    Image image;
    AlphaUse use = AlphaUse::Opaque;
    bool tiling = true;
    D3DFORMAT format = D3DFMT_DXT1;
};

// A placed object: its type (0 lets the model decide), its model, where it stands, its name (empty
// for none), the draw-last flag and, for water-shadow objects (type 12), their two values.
struct DesignObject {
    static constexpr uint8_t kObstacleType = 4, kMarkerType = 13, kWaterShadowType = 12, kSwayingPlantType = 1;

    uint8_t type = 0;
    uint16_t model = 0;
    D3DXMATRIX world = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    std::string name;
    bool drawLast = false;
    float waterShadow[2] = {0, 0};
    bool ground = false;  // others may stand on it (rocks): GroundHeight finds its top
};

struct DesignModel {
    std::string name;  // at most 18 characters
    MeshBuilder mesh;  // subset material indices index materials
    std::vector<DesignMaterial> materials;
    float boxPad = 0;  // the largest movement of any vertex, for models that sway or animate
    std::optional<std::array<float, 16>> sway;
    // Animated decor: named groups of vertices and the part controllers that move them, with the
    // block's tag ("DEFO") when there is one.
    std::unique_ptr<PointSetList> pointSets;
    std::vector<PartControllerRecord> controllers;
    std::optional<uint32_t> controllerTag;
};

class TankDesign {
public:
    static constexpr size_t kModelNameMax = 18;

    TankDesign(std::string name, std::string title);

    const std::string& Name() const { return m_name; }
    const std::string& Title() const { return m_title; }

    // Each returns the index of what it added; a texture of a name already added is not added again.
    int AddTexture(DesignTexture texture);
    int AddModel(DesignModel model);
    // A placed object of the model; returns its record for the caller to finish (name, flags).
    DesignObject& Place(int model, const D3DXMATRIX& world, uint8_t type = 0);
    // A marker box of the size centred at the point, turned by yaw about the vertical.
    SceneBox& AddBox(const std::string& name, const D3DXVECTOR3& centre, const D3DXVECTOR3& size, float yaw = 0);

    const DesignTexture* FindTexture(const std::string& name) const;
    // Whether the point lies inside the hull of an obstacle (an object of type 4).
    bool InsideHull(const D3DXVECTOR3& point) const;
    // The highest point of the ground objects straight above or below (x, z), or floor when none is.
    float GroundHeight(float x, float z, float floor) const;
    const std::vector<DesignTexture>& Textures() const { return m_textures; }
    const std::vector<DesignModel>& Models() const { return m_models; }
    const std::vector<DesignObject>& Objects() const { return m_objects; }
    std::vector<DesignObject>& Objects() { return m_objects; }
    const SceneBoxList& Boxes() const { return m_boxes; }
    const SceneBox* FindBox(const char* name) const { return m_boxes.Find(name); }

    // What went wrong while the tank was designed, for the maker to report; a design with problems is
    // not written.
    void Problem(const std::string& what) { m_problems.push_back(m_name + ": " + what); }
    const std::vector<std::string>& Problems() const { return m_problems; }

    TankParams params{};

private:
    std::vector<std::string> m_problems;
    std::string m_name;
    std::string m_title;
    std::vector<DesignTexture> m_textures;
    std::vector<DesignModel> m_models;
    std::vector<DesignObject> m_objects;
    SceneBoxList m_boxes;
};
