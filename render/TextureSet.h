// An image held as a grid of tile textures on the current device, each with a dirty flag and rectangle
// so that only changed pixels are copied again; or a sequence of whole-image frames from an archive.
#pragma once

#include "platform/d3dx9/d3dx9.h"

#include <vector>

class PackFile;

class TextureSet {
public:
    TextureSet() = default;
    virtual ~TextureSet();
    TextureSet(const TextureSet&) = delete;
    TextureSet& operator=(const TextureSet&) = delete;

    // Called by the loaders once the tiles are filled; the drawable kinds build their geometry here.
    virtual int OnTilesChanged() { return 1; }

    // The tile layout of the rectangle; tile size 0 makes one tile as large as the device allows.
    // Format 0 creates no textures, only the layout.
    void CreateTiles(const RECT& rect, UINT tileSize, D3DFORMAT format);
    void ReleaseTiles();

    // Null marks every tile whole.
    void MarkDirty(const RECT* rect);
    void UploadDirtyFromSurface(IDirect3DSurface9* source);
    void UploadDirtyFromMemory(const void* bits, D3DFORMAT format, UINT pitch, D3DCOLOR colourKey);

    int LoadFromSurface(IDirect3DSurface9* surface, const RECT* rect, UINT tileSize);
    int LoadFromMemory(const void* bits, UINT width, UINT height, D3DFORMAT format, const RECT* rect,
                       D3DCOLOR colourKey, UINT tileSize);
    // A photo fitted into maxWidth x maxHeight (0 = no bound on that side), in tiles of 256.
    int LoadImageFile(const char* path, UINT maxWidth, UINT maxHeight, D3DCOLOR colourKey);
    // One frame per archive entry, in entry order.
    int LoadFrames(PackFile* archive, D3DCOLOR colourKey, int mipLevels);

    // Negative selects the last frame; an integer part at or past the count selects frame 0.
    void SetFrame(float frame);

    UINT TileIndex(UINT column, UINT row) const { return column * rows + row; }
    // The share of an edge tile's texture that the image covers (1 inside the grid).
    float ULimit(UINT column) const;
    float VLimit(UINT row) const;
    // Width and height of the image the tiles cover.
    UINT ContentWidth() const;
    UINT ContentHeight() const;

    D3DFORMAT tileFormat = D3DFMT_UNKNOWN;
    UINT tileWidth = 0;
    UINT tileHeight = 0;
    UINT lastColumnWidth = 0;
    UINT lastRowHeight = 0;
    UINT lastColumnTextureWidth = 0;
    UINT lastRowTextureHeight = 0;
    UINT columns = 0;
    UINT rows = 0;
    UINT tileCount = 0;
    std::vector<IDirect3DTexture9*> tiles;  // column-major, owned
    std::vector<std::vector<int>> dirtyFlags;
    std::vector<std::vector<RECT>> dirtyRects;
    std::vector<std::vector<RECT>> sourceRects;
    float frameRate = 30.f;
    float currentFrame = 0.f;

private:
    void SizeGrids();
    template <typename Copy>
    void UploadDirty(Copy copy);
};
