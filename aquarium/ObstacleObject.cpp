/*
 * Each constructor sets its type after its base has run, so a marker ends as Marker although
 * ObstacleObject has just set Obstacle.
 */
#include "aquarium/ObstacleObject.h"

ObstacleObject::ObstacleObject(MeshFrame* newModel, const D3DXMATRIX* newWorld)
    : SceneObject(newModel, newWorld, true)
{
    type = SceneObjectType::Obstacle;
}

void ObstacleObject::Draw() { DrawSubsets(false); }

MarkerObject::MarkerObject(MeshFrame* newModel, const D3DXMATRIX* newWorld) : ObstacleObject(newModel, newWorld)
{
    type = SceneObjectType::Marker;
}
