// Species drawn on the headless device as the aquarium lights them, over the first light preset's
// background gradient: each model loaded through the mesh cache from its own written archive (so what
// is drawn is what the program reads), a fish swimming as its own class swims it and drawn through the
// fish effect, a tidewren posed on the processor and drawn through the model effect.
#pragma once

#include "content/common/Image.h"
#include "content/species/SpeciesModel.h"

#include <memory>
#include <string>
#include <vector>

class ANAnimSet;

struct PlacedSpecies {
    const SpeciesModel* species;
    D3DXMATRIX world;
    const std::vector<uint8_t>* vertices = nullptr;  // in place of the model's own (a posed copy)
    // A fish swims for this long before it is drawn, ending where the world matrix places it.
    float swimSeconds = 0;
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
// A tidewren's vertices posed as the set poses its skeleton at the time (seconds), skinned by their
// weights: the frames' keys combined from the root as the skinned body combines its frame tree.
std::vector<uint8_t> PoseTidewren(const SpeciesModel& species, const ANAnimSet& set, double seconds);
// The model-space matrices of the skeleton's bones ("Scene_Root", then "B01".."T04") at that time.
std::vector<D3DXMATRIX> PosedBones(const ANAnimSet& set, double seconds);

// A row of poses of one tidewren, each a set of its pool at a time, side by side from the left.
struct PoseAt {
    std::string set;
    double seconds;
};
Image RenderPoseRow(SpeciesStudio& studio, const SpeciesModel& species, const std::string& poolPath,
                    const std::vector<PoseAt>& poses, int width, int height, std::string& error);
