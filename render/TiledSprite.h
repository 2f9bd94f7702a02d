// A texture set drawn as pre-transformed screen quads, one per tile: the GUI screen's canvas.
#pragma once

#include "core/DynArray.h"
#include "render/ScreenQuad.h"
#include "render/TextureSet.h"

class TiledSprite : public TextureSet {
public:
    TiledSprite() = default;
    ~TiledSprite() override;

    // One quad per tile, showing only the part of an edge texture that the image covers; 0 without tiles.
    int Build();
    int OnTilesChanged() override { return Build(); }

    // Places the quads from the position, pivot and scale, and uploads them.
    void UpdateLayout();
    // Stored and handed to every quad without uploading.
    void SetDepth(float z);
    void SetColor(D3DCOLOR colour);
    // Alpha 0..1 (clamped) into the colour's alpha byte, for every quad.
    void SetAlpha(float alpha);
    void UploadQuads();
    // Every tile with its quad on the current device; render states are the caller's.
    void Draw();
    // Deletes the quads and releases the tiles.
    void Release();

    UINT quadCount = 0;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    int32_t positionX = 0;
    int32_t positionY = 0;
    float scale = 1.f;
    float depth = 0.f;
    D3DCOLOR colour = 0xFFFFFFFFu;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    DynArray<ScreenQuad*> quads;

private:
    void DeleteQuads();
};
