// tankmaker: makes the default tanks into the program folder's "Scene\" folder.
//   tankmaker PROGRAM_FOLDER
// The folder must hold the built effects ("Shader\"), with which each tank's thumbnail is rendered
// from its own camera on the headless device. Exits non-zero, naming what failed, when a tank cannot be
// made whole.
#include "content/tanks/TankArchive.h"
#include "content/tanks/TankLibrary.h"
#include "content/tanks/TankPicture.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The thumbnail's size in the tank list, and how much larger it is rendered before it is reduced.
constexpr int kThumbnailWidth = 128, kThumbnailHeight = 80, kOversample = 8;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tankmaker PROGRAM_FOLDER\n");
        return 2;
    }
    const std::string program = argv[1];
    const std::string scene = program + "/Scene";
    std::error_code ignored;
    std::filesystem::create_directories(scene, ignored);
    for (auto make : {MakeReefTank, MakeLagoonTank, MakeGardenTank}) {
        std::unique_ptr<TankDesign> design = make();
        for (const std::string& problem : design->Problems())
            std::fprintf(stderr, "tankmaker: %s\n", problem.c_str());
        if (!design->Problems().empty())
            return 1;
        // The archive first: the thumbnail is rendered from it, as the aquarium loads it.
        std::string error;
        bool made = WriteTankArchive(*design, scene, error);
        if (made) {
            const Image picture = RenderTankPicture(program, design->Name(), kThumbnailWidth * kOversample,
                                                    kThumbnailHeight * kOversample, nullptr, kThumbnailSeconds, error);
            made = !picture.Empty() && WriteTankCompanions(*design, ReduceImage(picture, kOversample), scene, error);
        }
        if (!made) {
            std::fprintf(stderr, "tankmaker: %s: %s\n", design->Name().c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
