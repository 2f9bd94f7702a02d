// The solid shapes of the tank that creatures steer around: one collision mesh per obstacle object
// of the scene, placed as the object is.
#pragma once

#include "aquarium/SceneObject.h"
#include "core/DynArray.h"
#include "models/CollisionObject.h"

class ObstacleList : public OwnedPtrArray<CollisionObject> {
public:
    // The one list becomes reachable through g_ObstacleList.
    ObstacleList();
    ~ObstacleList() override;

    // Deletes every shape, then one for every object with a model, from the model's main-device buffers
    // under the object's world matrix.
    void Rebuild(const DynArray<SceneObject*>& obstacleObjects);
    // A shape from the buffers under the matrix; false when it cannot be made.
    bool Add(IDirect3DVertexBuffer9* vertexBuffer, IDirect3DIndexBuffer9* indexBuffer, int stride,
             const D3DXMATRIX& world);
    // Whether the point lies inside a shape: a ray from it crosses the shape's surface an odd number of
    // times. Contact tests meet surfaces only, so a body wholly inside a hull needs this one.
    bool Contains(const D3DXVECTOR3& point) const;
    // How far the point lies from the nearest shape's surface, up to reach (reach when none is nearer);
    // inside a shape the whole depth to its nearest surface, negated (0 without reach). away, when
    // given, receives the unit direction that leaves the shape there, or away from the nearest surface
    // within reach; it is unchanged when none is. World units, exact for shapes placed with a uniform
    // scale.
    float Clearance(const D3DXVECTOR3& point, float reach, D3DXVECTOR3* away = nullptr) const;

private:
    struct Nearest {
        bool inside;
        float distance;
    };
    Nearest Measure(const D3DXVECTOR3& point, float reach, D3DXVECTOR3* away) const;
};

extern ObstacleList* g_ObstacleList;
