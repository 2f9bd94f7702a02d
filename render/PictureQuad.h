// A texture set drawn on a flat quad in the scene between four corner points: the photo show's
// pictures. The quad keeps the image's aspect when asked, narrowing or lowering itself inside its
// corners.
#pragma once

#include "platform/d3dx9/d3dx9.h"
#include "render/DXPerDeviceArray.h"
#include "render/TextureSet.h"

class PictureQuad : public TextureSet {
public:
    PictureQuad();
    ~PictureQuad() override;

    // Rebuilds when asked and tiles exist.
    void SetCorners(const D3DXVECTOR3& topLeft, const D3DXVECTOR3& topRight, const D3DXVECTOR3& bottomLeft,
                    const D3DXVECTOR3& bottomRight, bool rebuild);
    // Writes the colour into every vertex, replicated to every device.
    void SetColor(D3DCOLOR colour);
    // Grey level 0..1 keeping the alpha byte; alpha 0..1 keeping the colour.
    void SetBrightness(float level);
    void SetAlpha(float alpha);

    // One vertex buffer of four vertices per tile on the current device, copied to every device; 1.
    int Build();
    int OnTilesChanged() override { return Build(); }
    void Draw();
    void ReleaseResources();

    int32_t keepAspect = 1;
    D3DCOLOR colour = 0xFFFFFFFFu;
    D3DXVECTOR3 topLeft, topRight, bottomLeft, bottomRight;
    D3DXMATRIX world;
    DXPerDeviceArray vertexBuffers;
};

// The point (s, t) of the quad between the four corners, s across and t down.
D3DXVECTOR3 BilinearCornerPoint(const D3DXVECTOR3& topLeft, const D3DXVECTOR3& topRight,
                                const D3DXVECTOR3& bottomLeft, const D3DXVECTOR3& bottomRight, float s, float t);
