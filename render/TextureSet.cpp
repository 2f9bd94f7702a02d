/*
 * Splits an image into a grid of textures and copies into them only what has changed. CreateTiles
 * lays out the grid, MarkDirty records changed areas in image coordinates, and the upload
 * functions copy those areas and clear the marks. The loaders run these steps in that order and
 * end with OnTilesChanged, whose result they return. LoadFrames uses the same tile array
 * differently, as a single column with one whole image per archive entry.
 */
#include "render/TextureSet.h"

#include "core/Blob.h"
#include "core/PackFile.h"
#include "platform/imagekit/JpegImage.h"
#include "render/DdsMipChain.h"
#include "render/SurfaceFunctions.h"
#include "render/TextureCache.h"
#include "render/TextureLoading.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr UINT kPhotoTileSize = 256;

// Rounds up: 88 gives 128, 64 stays 64 and 0 gives 1. The second condition stops at the highest
// bit, as a further shift would make p zero and the loop endless.
UINT NextPowerOfTwo(UINT v)
{
    UINT p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

// Right and bottom are exclusive, so equal edges hold no pixels. Inverted rectangles count as
// empty too.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that don't meet give an inverted result, so it has to be tested with IsEmpty before
// use.
RECT Intersect(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// The bounding box of both, which may take in pixels that neither covers. An empty rectangle at
// the origin would stretch the box to 0,0, so callers must rule that out first.
RECT Union(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace

TextureSet::~TextureSet() { ReleaseTiles(); }

// Null entries, left by tiles that could not be created or frames that failed to load, are
// skipped. The grids are zeroed but keep their shape, so that a new layout of the same shape
// allocates nothing. Tile and edge sizes keep their old values; with columns and rows at 0, the
// content size is 0 all the same.
void TextureSet::ReleaseTiles()
{
    for (IDirect3DTexture9* tile : tiles)
        if (tile)
            tile->Release();
    tiles.clear();
    for (auto* grid : {&dirtyRects, &sourceRects})
        for (auto& column : *grid)
            std::fill(column.begin(), column.end(), RECT{});
    for (auto& column : dirtyFlags)
        std::fill(column.begin(), column.end(), 0);
    columns = rows = tileCount = 0;
}

// Reads columns and rows, so both must be final before the call.
void TextureSet::SizeGrids()
{
    // The grids are resized only when the grid's shape changes, and cleared otherwise.
    auto size = [this](auto& grid, auto empty) {
        // The first column is looked at only when the grid has as many columns as wanted and that
        // is not zero, so grid[0] exists.
        if (grid.size() != columns || (columns && grid[0].size() != rows))
            grid.assign(columns, std::vector<decltype(empty)>(rows, empty));
        else
            for (auto& column : grid)
                std::fill(column.begin(), column.end(), empty);
    };
    size(dirtyFlags, 0);
    size(dirtyRects, RECT{});
    size(sourceRects, RECT{});
}

// With tile size 256, a 600x280 rectangle gives 3 columns and 2 rows. The last column covers 88
// pixels in a texture 128 wide, the last row 24 pixels in one 32 high. On a device that takes only
// square textures, the edge tiles keep the full 256.
void TextureSet::CreateTiles(const RECT& rect, UINT tileSize, D3DFORMAT format)
{
    ReleaseTiles();
    tileFormat = format;
    // An inverted rectangle counts as size 0 instead of wrapping to a huge unsigned number.
    UINT width = (UINT)std::max<LONG>(0, rect.right - rect.left);
    UINT height = (UINT)std::max<LONG>(0, rect.bottom - rect.top);
    if (tileSize) {
        tileWidth = tileHeight = tileSize;
    } else {
        tileWidth = width;
        tileHeight = height;
        TextureCache::AdjustSize(&tileWidth, &tileHeight);
    }
    // Leaves the set empty, with the zero counts from ReleaseTiles, and keeps the divisions below
    // from dividing by zero.
    if (!width || !height || !tileWidth || !tileHeight)
        return;
    // These values stand when the size divides evenly: 512 in tiles of 256 is 2 columns, the last
    // one full.
    lastColumnWidth = lastColumnTextureWidth = tileWidth;
    lastRowHeight = lastRowTextureHeight = tileHeight;
    bool squareOnly = TextureCache::IsSquareOnly();
    columns = width / tileWidth;
    if (width % tileWidth) {
        lastColumnWidth = width - columns * tileWidth;
        ++columns;
        lastColumnTextureWidth = squareOnly ? tileWidth : NextPowerOfTwo(lastColumnWidth);
    }
    rows = height / tileHeight;
    if (height % tileHeight) {
        lastRowHeight = height - rows * tileHeight;
        ++rows;
        lastRowTextureHeight = squareOnly ? tileHeight : NextPowerOfTwo(lastRowHeight);
    }
    tileCount = columns * rows;
    tiles.assign(tileCount, nullptr);
    SizeGrids();
    for (UINT c = 0; c < columns; ++c) {
        bool lastColumn = c + 1 == columns;
        for (UINT r = 0; r < rows; ++r) {
            bool lastRow = r + 1 == rows;
            UINT textureWidth = lastColumn ? lastColumnTextureWidth : tileWidth;
            UINT textureHeight = lastRow ? lastRowTextureHeight : tileHeight;
            // A tile whose creation fails stays null and is passed over when uploading.
            if (format)
                CreateTexture(&tiles[TileIndex(c, r)], textureWidth, textureHeight, format, 1, 0, D3DPOOL_MANAGED);
            LONG left = rect.left + (LONG)(c * tileWidth), top = rect.top + (LONG)(r * tileHeight);
            // Kept in the coordinates of the source image, including the rectangle's own offset.
            // An edge tile ends where the image ends, not where its texture does.
            sourceRects[c][r] = RECT{left, top, left + (LONG)(lastColumn ? lastColumnWidth : tileWidth),
                                     top + (LONG)(lastRow ? lastRowHeight : tileHeight)};
        }
    }
}

void TextureSet::MarkDirty(const RECT* rect)
{
    // Without this, columns - 1 would wrap around for an empty set.
    if (!columns || !rows)
        return;
    if (!rect) {
        for (UINT c = 0; c < columns; ++c)
            for (UINT r = 0; r < rows; ++r) {
                dirtyFlags[c][r] = 1;
                dirtyRects[c][r] = sourceRects[c][r];
            }
        return;
    }
    auto clampTo = [](LONG v, UINT last) { return (UINT)std::clamp<LONG>(v, 0, (LONG)last); };
    // Floor division, so that a rectangle left of or above the image lands in the first tile.
    auto cell = [](LONG v, UINT size) { return (LONG)std::floor((double)v / size); };
    UINT c0 = clampTo(cell(rect->left, tileWidth), columns - 1), c1 = clampTo(cell(rect->right, tileWidth), columns - 1);
    UINT r0 = clampTo(cell(rect->top, tileHeight), rows - 1), r1 = clampTo(cell(rect->bottom, tileHeight), rows - 1);
    for (UINT c = c0; c <= c1; ++c)
        for (UINT r = r0; r <= r1; ++r) {
            // The right edge is exclusive but is looked up like the left one, so a rectangle from
            // 0 to 256 also reaches column 1. There the intersection is empty, and with no other
            // mark the tile is skipped on upload in spite of its flag.
            dirtyFlags[c][r] = 1;
            RECT part = Intersect(*rect, sourceRects[c][r]);
            if (IsEmpty(part))
                continue;
            // Marks add up to one box per tile: 0 to 10 followed by 50 to 60 gives 0 to 60.
            dirtyRects[c][r] = IsEmpty(dirtyRects[c][r]) ? part : Union(dirtyRects[c][r], part);
        }
}

// Hands each dirty tile's level 0 to the copy function, with the area in both tile and image
// coordinates. The surface is released right after the call, so the function must not keep it.
template <typename Copy>
void TextureSet::UploadDirty(Copy copy)
{
    for (UINT c = 0; c < columns; ++c)
        for (UINT r = 0; r < rows; ++r) {
            IDirect3DTexture9* tile = tiles[TileIndex(c, r)];
            const RECT& dirty = dirtyRects[c][r];
            if (!dirtyFlags[c][r] || IsEmpty(dirty) || !tile)
                continue;
            IDirect3DSurface9* surface = nullptr;
            if (FAILED(tile->GetSurfaceLevel(0, &surface)))
                continue;
            const RECT& source = sourceRects[c][r];
            // Moves the area to the tile's own origin: for a tile that starts at 256, image
            // columns 300 to 310 become 44 to 54.
            RECT dest{dirty.left - source.left, dirty.top - source.top, dirty.right - source.left,
                      dirty.bottom - source.top};
            copy(surface, dest, dirty);
            surface->Release();
        }
    // All marks are cleared, also those of tiles passed over above, so a later upload copies only
    // what is marked after this one.
    for (UINT c = 0; c < columns; ++c)
        for (UINT r = 0; r < rows; ++r) {
            dirtyFlags[c][r] = 0;
            dirtyRects[c][r] = RECT{};
        }
}

void TextureSet::UploadDirtyFromSurface(IDirect3DSurface9* source)
{
    if (!source)
        return;
    // Both rectangles have the same size, so the copy is pixel for pixel without a filter.
    UploadDirty([source](IDirect3DSurface9* surface, const RECT& dest, const RECT& dirty) {
        D3DXLoadSurfaceFromSurface(surface, nullptr, &dest, source, nullptr, &dirty, D3DX_FILTER_NONE, 0);
    });
}

// The bits start at the image's top left pixel and the pitch is the length of one row in bytes.
// D3DX converts from the given format to that of the tile. Null bits return early and leave the
// marks standing.
void TextureSet::UploadDirtyFromMemory(const void* bits, D3DFORMAT format, UINT pitch, D3DCOLOR colourKey)
{
    if (!bits)
        return;
    UploadDirty([&](IDirect3DSurface9* surface, const RECT& dest, const RECT& dirty) {
        D3DXLoadSurfaceFromMemory(surface, nullptr, &dest, bits, format, pitch, nullptr, &dirty, D3DX_FILTER_NONE,
                                  colourKey);
    });
}

int TextureSet::LoadFromSurface(IDirect3DSurface9* surface, const RECT* rect, UINT tileSize)
{
    if (!surface)
        return 0;
    D3DSURFACE_DESC desc;
    if (FAILED(surface->GetDesc(&desc)))
        return 0;
    RECT whole{0, 0, (LONG)desc.Width, (LONG)desc.Height};
    // The tiles take over the surface's own format, where the memory form asks the cache for one.
    CreateTiles(rect ? *rect : whole, tileSize, desc.Format);
    MarkDirty(nullptr);
    UploadDirtyFromSurface(surface);
    return OnTilesChanged();
}

int TextureSet::LoadFromMemory(const void* bits, UINT width, UINT height, D3DFORMAT format, const RECT* rect,
                               D3DCOLOR colourKey, UINT tileSize)
{
    // Two formats are in play: the one the bits are in, and the one the device will hold. Format 0
    // makes only the layout, and the bits are not read.
    D3DFORMAT tile = format;
    if (format)
        g_TextureCache.ChooseFormat(&tile, colourKey);
    RECT whole{0, 0, (LONG)width, (LONG)height};
    CreateTiles(rect ? *rect : whole, tileSize, tile);
    if (format) {
        MarkDirty(nullptr);
        // The pitch comes from the full image width even when only a rectangle is loaded, because
        // the rows in memory span the whole image.
        UploadDirtyFromMemory(bits, format, GetRowPitch(format, width), colourKey);
    }
    return OnTilesChanged();
}

int TextureSet::LoadImageFile(const char* path, UINT maxWidth, UINT maxHeight, D3DCOLOR colourKey)
{
    D3DXIMAGE_INFO info;
    if (!path || FAILED(GetImageInfo(&info, path)))
        return 0;
    // JPEGs are decoded with a whole-number reduction, the larger of the two sides' ratios:
    // 4096x1536 with bounds of 1024x768 gives 4 and 2, so 4. A photo smaller than its bounds would
    // divide to 0, and the 1 in the list prevents that.
    if (info.ImageFileFormat == D3DXIFF_JPG) {
        // A zero maximum sets no bound on that side.
        UINT reduction = std::max({1u, maxHeight ? info.Height / maxHeight : 1u, maxWidth ? info.Width / maxWidth : 1u});
        // The decoded pixels are copied into the tiles while this object still exists. If decoding
        // or loading fails, control falls through to the general route, which lays the tiles out
        // afresh.
        JpegImage photo;
        if (photo.Decode(path, reduction, false) &&
            LoadFromMemory(photo.Bits(), photo.Width(), photo.Height(), D3DFMT_R8G8B8, nullptr, colourKey,
                           kPhotoTileSize))
            return 1;
    }
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(LoadScaledImageSurface(&surface, maxWidth, maxHeight, path, colourKey)))
        return 0;
    int result = LoadFromSurface(surface, nullptr, kPhotoTileSize);
    // The tiles hold copies of the pixels, so the surface is no longer needed, whatever the
    // result.
    surface->Release();
    return result;
}

int TextureSet::LoadFrames(PackFile* archive, D3DCOLOR colourKey, int mipLevels)
{
    ReleaseTiles();
    if (!archive)
        return 0;
    int entries = archive->Count();
    // With a single column, the tile index equals the row and thus the frame number.
    columns = 1;
    rows = tileCount = (UINT)std::max(0, entries);
    tiles.assign(tileCount, nullptr);
    bool sized = false;
    // Archive entries count from 1 and tiles from 0. An entry that fails leaves a null in its
    // place, so the frames after it keep their numbers.
    for (int i = 1; i <= entries; ++i) {
        const Blob* image = archive->ReadEntryAt(i);
        if (!image)
            continue;
        IDirect3DTexture9* frame = nullptr;
        if (FAILED(CreateTextureFromMemory(&frame, 0, 0, image, nullptr, colourKey, mipLevels)))
            continue;
        tiles[(size_t)i - 1] = frame;
        D3DXIMAGE_INFO info;
        // The first frame that loads, and whose description can be read, sets the size for the
        // whole set. Edge sizes and texture sizes are set alike, so the texture limits come out as
        // 1 and a frame is shown whole.
        if (!sized && SUCCEEDED(D3DXGetImageInfoFromFileInMemory(image->data, image->size, &info))) {
            sized = true;
            tileWidth = lastColumnWidth = lastColumnTextureWidth = info.Width;
            tileHeight = lastRowHeight = lastRowTextureHeight = info.Height;
            tileFormat = info.Format;
        }
    }
    currentFrame = 0.f;
    // No frame that loads is no set at all: a failure, not an empty success.
    if (!sized) {
        ReleaseTiles();
        return 0;
    }
    return OnTilesChanged();
}

// With 10 frames, -0.5 selects 9, 9.7 is kept with its fraction, and 10 goes back to 0. In an
// empty set the result is 0 in all cases.
void TextureSet::SetFrame(float frame)
{
    if (frame < 0.f)
        currentFrame = tileCount ? (float)(tileCount - 1) : 0.f;
    else if ((UINT)frame >= tileCount)
        currentFrame = 0.f;
    else
        currentFrame = frame;
}

// For 88 pixels in a texture 128 wide the limit is 0.6875, which keeps the unused part of the
// texture out of the picture. The zero test guards the division before any layout exists.
float TextureSet::ULimit(UINT column) const
{
    return column + 1 == columns && lastColumnTextureWidth ? (float)lastColumnWidth / (float)lastColumnTextureWidth
                                                           : 1.f;
}

float TextureSet::VLimit(UINT row) const
{
    return row + 1 == rows && lastRowTextureHeight ? (float)lastRowHeight / (float)lastRowTextureHeight : 1.f;
}

// Full columns plus the covered part of the last: 2 * 256 + 88 = 600.
UINT TextureSet::ContentWidth() const { return columns ? (columns - 1) * tileWidth + lastColumnWidth : 0; }
UINT TextureSet::ContentHeight() const { return rows ? (rows - 1) * tileHeight + lastRowHeight : 0; }
