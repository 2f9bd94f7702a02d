// Direct3D 9 value types shared by the device, the D3DX services and the system: colours, vectors,
// matrices, formats, pools, resource kinds and lock records. Numbers keep their documented values,
// since formats and colours reach files.
#pragma once

#include "platform/win/types.h"

typedef DWORD D3DCOLOR;  // A8R8G8B8: in memory the bytes B, G, R, A
// Each channel is cut to its low 8 bits, not clamped: 256 becomes 0. (0xFF, 0x12, 0x34, 0x56)
// gives 0xFF123456.
#define D3DCOLOR_ARGB(a, r, g, b) \
    ((D3DCOLOR)((((a) & 0xFF) << 24) | (((r) & 0xFF) << 16) | (((g) & 0xFF) << 8) | ((b) & 0xFF)))
#define D3DCOLOR_RGBA(r, g, b, a) D3DCOLOR_ARGB(a, r, g, b)
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xFF, r, g, b)
#define D3DCOLOR_COLORVALUE(r, g, b, a) \
    D3DCOLOR_RGBA((DWORD)((r) * 255.f), (DWORD)((g) * 255.f), (DWORD)((b) * 255.f), (DWORD)((a) * 255.f))

struct D3DVECTOR {
    float x, y, z;
};

struct D3DCOLORVALUE {
    float r, g, b, a;
};

// Row-major; row vectors are multiplied from the left, translation sits in the fourth row.
struct D3DMATRIX {
    // Both views share the same 16 floats. Names count from 1 and indices from 0, so _41, the x
    // translation, is m[3][0].
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

struct D3DRECT {
    LONG x1, y1, x2, y2;
};

// Guards against padding: 3, 4 and 16 floats, packed.
static_assert(sizeof(D3DVECTOR) == 12 && sizeof(D3DCOLORVALUE) == 16 && sizeof(D3DMATRIX) == 64);

// The first character lands in the lowest byte, so on a little-endian machine the code reads as
// text in memory: 'D', 'X', 'T', '1' gives 0x31545844. The BYTE casts stop a negative char from
// spreading sign bits over the other characters.
#define TW_MAKEFOURCC(a, b, c, d) \
    ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#ifndef MAKEFOURCC
#define MAKEFOURCC(a, b, c, d) TW_MAKEFOURCC(a, b, c, d)
#endif

// The fixed DWORD base keeps the enum at four bytes and lets it hold the four-character codes as
// well as the small numbers.
enum D3DFORMAT : DWORD {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A8B8G8R8 = 32,
    D3DFMT_X8B8G8R8 = 33,
    D3DFMT_L8 = 50,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    D3DFMT_DXT1 = TW_MAKEFOURCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = TW_MAKEFOURCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = TW_MAKEFOURCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = TW_MAKEFOURCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = TW_MAKEFOURCC('D', 'X', 'T', '5'),
};

enum D3DPOOL : DWORD {
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    // Texture::Create refuses this pool.
    D3DPOOL_SCRATCH = 3,
};

enum D3DRESOURCETYPE : DWORD {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

enum D3DMULTISAMPLE_TYPE : DWORD {
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_NONMASKABLE = 1,
};

// Bits to be combined. Texture::Create refuses the render-target and depth-stencil bits, and the
// automatic mipmap bit makes it build a full chain.
#define D3DUSAGE_RENDERTARGET 0x00000001u
#define D3DUSAGE_DEPTHSTENCIL 0x00000002u
#define D3DUSAGE_WRITEONLY 0x00000008u
#define D3DUSAGE_SOFTWAREPROCESSING 0x00000010u
#define D3DUSAGE_DONOTCLIP 0x00000020u
#define D3DUSAGE_POINTS 0x00000040u
#define D3DUSAGE_DYNAMIC 0x00000200u
#define D3DUSAGE_AUTOGENMIPMAP 0x00000400u
#define D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING 0x00080000u

// The one lock flag that Surface acts on: UnlockRect then skips the upload, so bytes written under
// such a lock do not reach GL by that unlock.
#define D3DLOCK_READONLY 0x00000010u
#define D3DLOCK_DISCARD 0x00002000u
#define D3DLOCK_NOOVERWRITE 0x00001000u
#define D3DLOCK_NOSYSLOCK 0x00000800u

// Pitch is the step in bytes from one row to the next, or from one row of blocks in a compressed
// format. pBits points at the corner of the locked rectangle, not at the start of the surface.
struct D3DLOCKED_RECT {
    INT Pitch;
    void* pBits;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
};

// Direct3D result codes.
#define TW_D3DERR(code) MAKE_HRESULT(1, 0x876, code)
#define D3D_OK S_OK
// The codes are decimal, and the set severity bit makes the results negative, so FAILED catches
// them. 2156 is 0x86C, which with facility 0x876 gives 0x8876086C.
#define D3DERR_WRONGTEXTUREFORMAT TW_D3DERR(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION TW_D3DERR(2073)
#define D3DERR_UNSUPPORTEDCOLORARG TW_D3DERR(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION TW_D3DERR(2075)
#define D3DERR_UNSUPPORTEDALPHAARG TW_D3DERR(2076)
#define D3DERR_TOOMANYOPERATIONS TW_D3DERR(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER TW_D3DERR(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE TW_D3DERR(2079)
#define D3DERR_CONFLICTINGRENDERSTATE TW_D3DERR(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER TW_D3DERR(2082)
#define D3DERR_CONFLICTINGTEXTUREPALETTE TW_D3DERR(2086)
#define D3DERR_DRIVERINTERNALERROR TW_D3DERR(2087)
#define D3DERR_NOTFOUND TW_D3DERR(2150)
#define D3DERR_MOREDATA TW_D3DERR(2151)
#define D3DERR_DEVICELOST TW_D3DERR(2152)
#define D3DERR_DEVICENOTRESET TW_D3DERR(2153)
#define D3DERR_NOTAVAILABLE TW_D3DERR(2154)
#define D3DERR_OUTOFVIDEOMEMORY TW_D3DERR(380)
#define D3DERR_INVALIDDEVICE TW_D3DERR(2155)
#define D3DERR_INVALIDCALL TW_D3DERR(2156)
#define D3DERR_DRIVERINVALIDCALL TW_D3DERR(2157)
#define D3DERR_WASSTILLDRAWING TW_D3DERR(540)

// Pins the macro's arithmetic to known results, so that a change to MAKE_HRESULT or a mistyped
// code here stops the build.
static_assert(D3DERR_INVALIDCALL == (HRESULT)0x8876086Cu && D3DERR_OUTOFVIDEOMEMORY == (HRESULT)0x8876017Cu);
static_assert(D3DERR_DEVICELOST == (HRESULT)0x88760868u && D3DERR_DEVICENOTRESET == (HRESULT)0x88760869u);

// The viewport in render-target pixels, with its depth range.
struct D3DVIEWPORT9 {
    DWORD X, Y, Width, Height;
    float MinZ, MaxZ;
};
static_assert(sizeof(D3DVIEWPORT9) == 24);

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};
static_assert(sizeof(D3DDISPLAYMODE) == 16);
