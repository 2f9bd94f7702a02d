// A text drawn from glyphs in textures (the statistics and key-help boxes), as the saver layer calls it.
// The text-label issue builds it; until then this interface holds exactly what the saver layer calls,
// without behaviour.
#pragma once

class TextLabel {
public:
    // Frees the glyphs, buffers and page textures.
    void Clear() {}
};
