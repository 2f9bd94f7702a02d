#include "content/tanks/TankDesign.h"

#include <cstring>

TankDesign::TankDesign(std::string name, std::string title) : m_name(std::move(name)), m_title(std::move(title)) {}

int TankDesign::AddTexture(DesignTexture texture)
{
    for (size_t i = 0; i < m_textures.size(); ++i)
        if (m_textures[i].name == texture.name)
            return int(i);
    m_textures.push_back(std::move(texture));
    return int(m_textures.size() - 1);
}

int TankDesign::AddModel(DesignModel model)
{
    m_models.push_back(std::move(model));
    return int(m_models.size() - 1);
}

DesignObject& TankDesign::Place(int model, const D3DXMATRIX& world, uint8_t type)
{
    DesignObject& record = m_objects.emplace_back();
    record.model = uint16_t(model);
    record.world = world;
    record.type = type;
    return record;
}

SceneBox& TankDesign::AddBox(const std::string& name, const D3DXVECTOR3& centre, const D3DXVECTOR3& size, float yaw)
{
    auto* box = new SceneBox;
    std::strncpy(box->name, name.c_str(), SceneBoxRecord::NameSize - 1);
    D3DXMATRIX scale, turn;
    D3DXMatrixScaling(&scale, size.x, size.y, size.z);
    D3DXMatrixRotationY(&turn, yaw);
    D3DXMatrixMultiply(&box->matrix, &scale, &turn);
    box->matrix._41 = centre.x;
    box->matrix._42 = centre.y;
    box->matrix._43 = centre.z;
    m_boxes.Add(box);
    return *box;
}

const DesignTexture* TankDesign::FindTexture(const std::string& name) const
{
    for (const DesignTexture& t : m_textures)
        if (t.name == name)
            return &t;
    return nullptr;
}
