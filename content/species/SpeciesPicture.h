// Species drawn on the headless device as the aquarium lights them: each model loaded through the
// mesh cache from its own written archive (so what is drawn is what the program reads), placed, and
// drawn through the model effect over the first light preset's background gradient.
#pragma once

#include "content/common/Image.h"
#include "content/species/SpeciesModel.h"

#include <memory>
#include <string>
#include <vector>

struct PlacedSpecies {
    const SpeciesModel* species;
    D3DXMATRIX world;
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

// A side view of one species, three quarters from the front, filling a picture of the given size.
Image RenderSpeciesView(SpeciesStudio& studio, const SpeciesModel& species, int width, int height, std::string& error);