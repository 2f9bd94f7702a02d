// systemmaker: writes the "System" archive of the program folder: the bubble, particle and food
// images and the two nested archives of caustic frames, "WS.vmf" (added to the lighting by the
// pixel-shader techniques) and "WS0.vmf" (multiplied in by the fixed-function path, 0.65 to 1).
//
//   systemmaker OUT/System.vmf
#include "content/common/ArchiveBuilder.h"
#include "content/common/DdsWriter.h"
#include "content/system/CausticFrames.h"
#include "content/system/SystemImages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Intensity (1 on average) to the added light: dark cells stay near 0, the filaments saturate.
float AdditiveLevel(float intensity) { return std::pow(std::clamp(0.16f * intensity, 0.f, 1.f), 0.9f); }
// The same pattern as a factor: cells at 0.65 of the light, filaments at the full light.
float MultiplicativeLevel(float intensity) { return 0.65f + 0.35f * AdditiveLevel(intensity); }

Image Grey(const CausticFrame& frame, int size, float (*level)(float))
{
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float v = level(frame[size_t(y) * size + x]);
            image.At(x, y) = D3DXCOLOR(v, v, v, 1.f);
        }
    return image;
}

bool AddTexture(ArchiveBuilder& archive, const char* name, const Image& image, AlphaUse use, bool tiling,
                D3DFORMAT format)
{
    if (archive.Add(name, MakeDdsTexture(image, use, tiling, format)))
        return true;
    std::fprintf(stderr, "systemmaker: cannot make %s\n", name);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: systemmaker OUT/System.vmf\n");
        return 2;
    }
    ArchiveBuilder system;
    bool ok = AddTexture(system, "PB.dds", PaintStreamBubble(), AlphaUse::Blended, false, D3DFMT_A8R8G8B8) &&
              AddTexture(system, "SB.dds", PaintPoolBubbles(), AlphaUse::Blended, false, D3DFMT_A8R8G8B8) &&
              AddTexture(system, "NT.dds", PaintParticles(), AlphaUse::Blended, false, D3DFMT_A8R8G8B8) &&
              AddTexture(system, "Food.dds", PaintFoodPellet(), AlphaUse::Blended, false, D3DFMT_A8R8G8B8);

    const CausticSettings caustics = DefaultCausticSettings();
    ArchiveBuilder additive, multiplicative;
    for (int f = 0; ok && f < caustics.frames; ++f) {
        const CausticFrame frame = RenderCausticFrame(caustics, f);
        char name[24];
        std::snprintf(name, sizeof name, "WS%02d.dds", f);
        ok = AddTexture(additive, name, Grey(frame, caustics.size, AdditiveLevel), AlphaUse::Opaque, true,
                        D3DFMT_X8R8G8B8) &&
             AddTexture(multiplicative, name, Grey(frame, caustics.size, MultiplicativeLevel), AlphaUse::Opaque, true,
                        D3DFMT_X8R8G8B8);
    }
    // The frames inside are packed already.
    ok = ok && system.Add("WS.vmf", additive.ToMemory(), false) && system.Add("WS0.vmf", multiplicative.ToMemory(), false);
    if (!ok || !system.WriteFile(argv[1])) {
        std::fprintf(stderr, "systemmaker: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
