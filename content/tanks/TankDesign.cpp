/*
 * Keeps a tank's textures, models, placed objects and marker boxes, and answers two geometric
 * questions about what has been placed. Objects refer to models by index, so a model is added
 * before it is placed. GroundHeight and InsideHull carry the question into each object's model
 * space with the inverse of its world matrix and walk the triangles there; they see only the
 * objects placed so far.
 */
#include "content/tanks/TankDesign.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TankDesign::TankDesign(std::string name, std::string title) : m_name(std::move(name)), m_title(std::move(title)) {}

int TankDesign::AddTexture(DesignTexture texture)
{
    // The first texture of a name wins: a later one with the same name is dropped, even if its
    // image differs, and the caller gets the earlier index.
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
    // The returned reference points into m_objects, so the next Place may invalidate it; callers
    // finish the record first. The index is stored in 16 bits, so it must stay below 65536.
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
    // Scaling comes before turning, so the size is measured along the box's own axes. Neither
    // matrix moves anything, so the centre can be written straight into the fourth row.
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

float TankDesign::GroundHeight(float x, float z, float floor) const
{
    float best = floor;
    for (const DesignObject& object : m_objects) {
        if (!object.ground)
            continue;
        const MeshBuilder& mesh = m_models[object.model].mesh;
        D3DXMATRIX inverse;
        D3DXMatrixInverse(&inverse, nullptr, &object.world);
        // A vertical line through the model's own space.
        D3DXVECTOR3 top, bottom;
        const D3DXVECTOR3 worldTop(x, 1000, z), worldBottom(x, -1000, z);
        D3DXVec3TransformCoord(&top, &worldTop, &inverse);
        D3DXVec3TransformCoord(&bottom, &worldBottom, &inverse);
        // Left unnormalised on purpose: along is then a fraction of the line from top to bottom,
        // and it means the same in model and world space, whatever the object's scale.
        const D3DXVECTOR3 direction = bottom - top;
        mesh.ForEachTriangle([&](uint32_t ia, uint32_t ib, uint32_t ic) {
            const D3DXVECTOR3 &a = mesh.Vertex(ia).position, &b = mesh.Vertex(ib).position, &c = mesh.Vertex(ic).position;
            // Moller-Trumbore along the line.
            const D3DXVECTOR3 e1 = b - a, e2 = c - a;
            D3DXVECTOR3 p, q;
            D3DXVec3Cross(&p, &direction, &e2);
            const float det = D3DXVec3Dot(&e1, &p);
            // The line runs parallel to the triangle. The sign of det is not tested otherwise, so
            // triangles facing either way count.
            if (std::fabs(det) < 1e-12f)
                return;
            const D3DXVECTOR3 s = top - a;
            const float u = D3DXVec3Dot(&s, &p) / det;
            if (u < 0 || u > 1)
                return;
            D3DXVec3Cross(&q, &s, &e1);
            const float v = D3DXVec3Dot(&direction, &q) / det;
            if (v < 0 || u + v > 1)
                return;
            const float along = D3DXVec3Dot(&e2, &q) / det;
            // World height is 1000 - 2000 * along, so along 0.499 gives y = 2. Starting from floor
            // means the result never drops below it.
            best = std::max(best, (worldTop + (worldBottom - worldTop) * along).y);
        });
    }
    return best;
}

bool TankDesign::InsideHull(const D3DXVECTOR3& point) const
{
    for (const DesignObject& object : m_objects) {
        if (object.type != DesignObject::kObstacleType)
            continue;
        const MeshBuilder& mesh = m_models[object.model].mesh;
        D3DXMATRIX inverse;
        D3DXMatrixInverse(&inverse, nullptr, &object.world);
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &point, &inverse);
        // A closed hull is crossed an odd number of times by a ray from a point inside it.
        int crossings = 0;
        mesh.ForEachTriangle([&](uint32_t ia, uint32_t ib, uint32_t ic) {
            const D3DXVECTOR3 &a = mesh.Vertex(ia).position, &b = mesh.Vertex(ib).position, &c = mesh.Vertex(ic).position;
            // Does the ray straight up from p cross the triangle? Its foot must lie inside the triangle's
            // shadow on the horizontal plane, and the plane above p there.
            auto edge = [&](const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
                return (to.x - from.x) * (p.z - from.z) - (to.z - from.z) * (p.x - from.x);
            };
            const float e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
            // All three edge values must share a sign; accepting both signs makes the winding
            // irrelevant.
            if (!((e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0)))
                return;
            const D3DXVECTOR3 ab = b - a, ac = c - a;
            D3DXVECTOR3 n;
            D3DXVec3Cross(&n, &ab, &ac);
            if (std::fabs(n.y) < 1e-12f)
                return;
            // Solves the triangle's plane for y above p. Inside a cube only the top face lies
            // higher, giving 1 crossing; below the cube there are 2. The count restarts for each
            // hull, so overlapping hulls cannot cancel out.
            const float y = a.y - (n.x * (p.x - a.x) + n.z * (p.z - a.z)) / n.y;
            crossings += y > p.y;
        });
        if (crossings % 2 == 1)
            return true;
    }
    return false;
}
