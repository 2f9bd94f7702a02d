/*
 * Lends the picture's model to the slideshow for as long as the picture exists, and gives up its
 * own drawing whenever the slideshow reports a photo shown.
 */
#include "aquarium/PictureObject.h"

#include "aquarium/PhotoShow.h"

PictureObject::PictureObject(MeshFrame* newModel, const D3DXMATRIX* newWorld) : SceneObject(newModel, newWorld, true)
{
    if (g_PhotoShow)
        g_PhotoShow->SetFrameModel(newModel);
}

PictureObject::~PictureObject()
{
    if (g_PhotoShow)
        g_PhotoShow->SetFrameModel(nullptr);
}

int PictureObject::DrawSubsetIfVisible(UINT)
{
    if (g_PhotoShow && g_PhotoShow->ShowsPictureInScene()) {
        g_PhotoShow->DrawPhotoPlanes();
        return 0;
    }
    return SceneObject::DrawSubsetIfVisible(0);
}
