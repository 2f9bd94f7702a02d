// The picture frame of a tank and the picture inside it. The picture hands its model to the photo
// show, which draws the photos on it; while no photo is shown it draws its own first subset.
#pragma once

#include "aquarium/SceneObject.h"

// A frame around the picture (a model named "..._PFRAME..."): a plain scene object.
class PhotoFrameObject : public SceneObject {
public:
    PhotoFrameObject(MeshFrame* model, const D3DXMATRIX* world) : SceneObject(model, world, true) {}
};

// The picture plane (a model named "..._PICTURE...").
class PictureObject : public SceneObject {
public:
    PictureObject(MeshFrame* model, const D3DXMATRIX* world);
    ~PictureObject() override;

    // The photo planes while a photo is shown; else the picture model's subset 0, whatever subset was
    // asked for.
    int DrawSubsetIfVisible(UINT subset) override;
};
