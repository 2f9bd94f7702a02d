// D3DX colours: four floats r, g, b, a, nominally 0..1, convertible to and from a D3DCOLOR.
#pragma once

#include "platform/d3d9/types.h"

// Adds constructors and arithmetic but no fields to D3DCOLORVALUE, so a pointer to one can be
// passed where the base type is wanted. The arithmetic never clamps: 0.8 + 0.8 stays 1.6 until the
// conversion to D3DCOLOR limits it to 1.
struct D3DXCOLOR : D3DCOLORVALUE {
    D3DXCOLOR() = default;
    D3DXCOLOR(float fr, float fg, float fb, float fa) : D3DCOLORVALUE{fr, fg, fb, fa} {}
    D3DXCOLOR(const D3DCOLORVALUE& c) : D3DCOLORVALUE(c) {}
    // Alpha sits in the top byte, then red, green and blue, while the floats are stored r, g, b,
    // a. 0xFF804020 gives r = 128/255, g = 64/255, b = 32/255 and a = 1.
    D3DXCOLOR(D3DCOLOR argb)
        : D3DCOLORVALUE{((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                        ((argb >> 24) & 0xFF) / 255.0f}
    {
    }
    explicit D3DXCOLOR(const float* f) : D3DCOLORVALUE{f[0], f[1], f[2], f[3]} {}

    // Each channel clamped to 0..1 and rounded to the nearest of 256 steps.
    operator D3DCOLOR() const
    {
        return D3DCOLOR_ARGB(Channel(a), Channel(r), Channel(g), Channel(b));
    }
    operator float*() { return &r; }
    operator const float*() const { return &r; }

    D3DXCOLOR& operator+=(const D3DXCOLOR& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    D3DXCOLOR& operator-=(const D3DXCOLOR& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    D3DXCOLOR& operator*=(float f) { r *= f; g *= f; b *= f; a *= f; return *this; }
    D3DXCOLOR& operator/=(float f) { r /= f; g /= f; b /= f; a /= f; return *this; }
    D3DXCOLOR operator+() const { return *this; }
    D3DXCOLOR operator-() const { return {-r, -g, -b, -a}; }
    D3DXCOLOR operator+(const D3DXCOLOR& c) const { return {r + c.r, g + c.g, b + c.b, a + c.a}; }
    D3DXCOLOR operator-(const D3DXCOLOR& c) const { return {r - c.r, g - c.g, b - c.b, a - c.a}; }
    D3DXCOLOR operator*(float f) const { return {r * f, g * f, b * f, a * f}; }
    D3DXCOLOR operator/(float f) const { return {r / f, g / f, b / f, a / f}; }
    friend D3DXCOLOR operator*(float f, const D3DXCOLOR& c) { return c * f; }
    BOOL operator==(const D3DXCOLOR& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    BOOL operator!=(const D3DXCOLOR& c) const { return !(*this == c); }

private:
    static DWORD Channel(float v)
    {
        // Written as a negated test so that NaN, which fails every comparison, also ends up as 0.
        if (!(v > 0.0f))
            return 0;
        // Must come before the cast, since converting a float too large for a DWORD is undefined.
        if (v >= 1.0f)
            return 0xFF;
        // Adding a half turns the cast's truncation into rounding: 0.5 gives 128.0 and so 128.
        return static_cast<DWORD>(v * 255.0f + 0.5f);
    }
};
static_assert(sizeof(D3DXCOLOR) == 16);
