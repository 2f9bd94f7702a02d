// Species drawn on the headless device as the aquarium lights them, over the first light preset's
// background gradient: each model loaded through the mesh cache from its own written archive (so what
// is drawn is what the program reads) and drawn by its own creature class: a fish swimming and bent by
// its spine through the fish effect, a tidewren posed by a set of its pool through the tidewren effect.
#pragma once

#include "content/common/Image.h"
#include "content/species/SpeciesModel.h"

#include <memory>
#include <string>
#include <vector>

struct PlacedSpecies {
    const SpeciesModel* species;
    D3DXMATRIX world;
    // A fish swims for this long before it is drawn, ending where the world matrix places it; a
    // tidewren plays its pool's first set (or the set named) for this long.
    float seconds = 0;
    const char* set = nullptr;
};

struct StudioView {
    D3DXVECTOR3 eye, at;
    float fieldOfView = 0.8f;
};

class SpeciesStudio {
public:
    SpeciesStudio();
    ~SpeciesStudio();
    SpeciesStudio(const SpeciesStudio&) = delete;
    SpeciesStudio& operator=(const SpeciesStudio&) = delete;

    // programFolder holds "Shader\" with the built effects. False, with the reason in error, when the
    // device or the effects cannot be had.
    bool Start(const std::string& programFolder, int width, int height, std::string& error);
    // The species at their places seen from the view; empty when a model does not load or the back
    // buffer cannot be read, with the reason in error.
    Image Draw(const std::vector<PlacedSpecies>& placed, const StudioView& view, std::string& error);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Every species side by side from the left, each turned to show its right side, the fish swimming.
Image RenderSpeciesRow(SpeciesStudio& studio, const std::vector<const SpeciesModel*>& species, int width, int height,
                       std::string& error);
// One fish seen from above at several moments of swimming, side by side: its body wave.
Image RenderSwimStrip(SpeciesStudio& studio, const SpeciesModel& species, const std::vector<float>& seconds, int width,
                      int height, std::string& error);
// A side view of one species, three quarters from the front, filling a picture of the given size.
Image RenderSpeciesView(SpeciesStudio& studio, const SpeciesModel& species, int width, int height, std::string& error);
// A row of poses of one tidewren, each a set of its pool at a time, side by side from the left.
struct PoseAt {
    std::string set;
    double seconds;
};
Image RenderPoseRow(SpeciesStudio& studio, const SpeciesModel& species, const std::vector<PoseAt>& poses, int width,
                    int height, std::string& error);
