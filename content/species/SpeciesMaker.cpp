// speciesmaker: makes the default species into the program folder's "Fish\" folder.
//   speciesmaker PROGRAM_FOLDER [PICTURE_FOLDER]
// The folder must hold the built effects ("Shader\"), with which each thumbnail is rendered from the
// species' own model on the headless device. With a picture folder, a large view of every species is
// written there as well, to be looked at. Exits non-zero, naming what failed, when a species cannot be
// made whole.
#include "content/common/BmpWriter.h"
#include "content/common/Companions.h"
#include "content/species/FishModel.h"
#include "content/species/AnimationPools.h"
#include "content/species/FishSpecies.h"
#include "content/species/SpeciesPicture.h"
#include "content/species/TidewrenModel.h"
#include "content/species/TidewrenSpecies.h"
#include "core/Blob.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The thumbnail's size in the fish list, and how much larger it is rendered before it is reduced.
constexpr int kThumbnailWidth = 78, kThumbnailHeight = 36, kOversample = 8;
constexpr int kViewWidth = 1200, kViewHeight = 800;

int Fail(const std::string& what)
{
    std::fprintf(stderr, "speciesmaker: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: speciesmaker PROGRAM_FOLDER [PICTURE_FOLDER]\n");
        return 2;
    }
    const std::string program = argv[1], fish = program + "/Fish";
    std::error_code ignored;
    std::filesystem::create_directories(fish, ignored);
    std::vector<std::unique_ptr<SpeciesModel>> species;
    for (const FishDesign& design : DefaultFishDesigns()) {
        species.push_back(BuildFish(design));
        if (!species.back())
            return Fail(design.name + ": the model cannot be built");
    }
    std::string error;
    for (const TidewrenDesign& design : DefaultTidewrenDesigns()) {
        species.push_back(BuildTidewren(design));
        if (!species.back())
            return Fail(design.name + ": the model cannot be built");
        if (!WritePool(species.back()->pool, fish + "/" + PoolFileName(design.kind), error))
            return Fail(design.name + ": " + error);
    }
    {
        SpeciesStudio studio;
        if (!studio.Start(program, kThumbnailWidth * kOversample, kThumbnailHeight * kOversample, error))
            return Fail(error);
        for (const auto& s : species) {
            const Image picture = RenderSpeciesView(studio, *s, kThumbnailWidth * kOversample,
                                                    kThumbnailHeight * kOversample, error);
            if (picture.Empty() || !WriteSpeciesFiles(s->Files(ReduceImage(picture, kOversample)), fish, error))
                return Fail(s->name + ": " + error);
        }
    }
    if (argc == 3) {
        SpeciesStudio studio;
        if (!studio.Start(program, kViewWidth, kViewHeight, error))
            return Fail(error);
        for (const auto& s : species) {
            const Image view = RenderSpeciesView(studio, *s, kViewWidth, kViewHeight, error);
            std::unique_ptr<Blob> bmp(WriteBmp(view));
            const std::string path = std::string(argv[2]) + "/TW" + std::to_string(s->id) + ".bmp";
            if (view.Empty() || !bmp || !WriteWholeFile(path, bmp->data, bmp->size))
                return Fail(s->name + ": the view cannot be written to " + path + " " + error);
            if (!s->kind) {
                // A second of swimming, from above.
                std::vector<float> times;
                for (int k = 0; k < 8; ++k)
                    times.push_back(1.0f + 0.12f * float(k));
                const Image strip = RenderSwimStrip(studio, *s, times, kViewWidth, kViewHeight, error);
                std::unique_ptr<Blob> stripBmp(WriteBmp(strip));
                const std::string stripPath = std::string(argv[2]) + "/TW" + std::to_string(s->id) + "Swim.bmp";
                if (strip.Empty() || !stripBmp || !WriteWholeFile(stripPath, stripBmp->data, stripBmp->size))
                    return Fail(s->name + ": the swim cannot be written to " + stripPath + " " + error);
                continue;
            }
            // The tidewren's gestures: anchoring, resting on the dock, letting go; a snap and a startle.
            const std::vector<PoseAt> poses = s->kind == 1
                ? std::vector<PoseAt>{{"M1", 0}, {"B0", 1.4}, {"B0", 3.5}, {"F1", 1.0}, {"F1", 3.0}, {"B1", 1.0}, {"C1", 0.5}, {"D1", 0.3}}
                : std::vector<PoseAt>{{"M1", 0}, {"M1", 1.0}, {"A1", 0.8}, {"N1", 0.8}, {"C1", 0.55}, {"D1", 0.3}, {"I1", 0.4}};
            const Image row = RenderPoseRow(studio, *s, poses, kViewWidth, kViewHeight, error);
            std::unique_ptr<Blob> rowBmp(WriteBmp(row));
            const std::string rowPath = std::string(argv[2]) + "/TW" + std::to_string(s->id) + "Poses.bmp";
            if (row.Empty() || !rowBmp || !WriteWholeFile(rowPath, rowBmp->data, rowBmp->size))
                return Fail(s->name + ": the poses cannot be written to " + rowPath + " " + error);
        }
    }
    return 0;
}
