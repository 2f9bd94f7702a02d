// The tank maker's cost, tank by tank: designing (meshes and painted textures), writing the archive
// (mip chains, DXT blocks, packing) and rendering the thumbnail from it, with the archive's size.
// Reports only; nothing here is a pass or fail.
#include "content/tanks/TankArchive.h"
#include "content/tanks/TankLibrary.h"
#include "content/tanks/TankPicture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main()
{
    // The headless device, as the build runs the maker.
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    using Clock = std::chrono::steady_clock;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tw_bench_tankmaker";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Scene");
    std::filesystem::copy(std::string(TW_PROGRAM_DIR) + "/Shader", folder / "Shader");
    std::filesystem::copy(std::string(TW_PROGRAM_DIR) + "/System.vmf", folder / "System.vmf");
    std::printf("%-10s %10s %10s %10s %10s\n", "tank", "design s", "write s", "render s", "archive MB");
    for (auto make : {MakeReefTank, MakeLagoonTank, MakeGardenTank}) {
        const auto t0 = Clock::now();
        std::unique_ptr<TankDesign> design = make();
        const auto t1 = Clock::now();
        std::string error;
        if (!WriteTankArchive(*design, (folder / "Scene").string(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const auto t2 = Clock::now();
        const Image picture = RenderTankPicture(folder.string(), design->Name(), 1024, 640, nullptr, kThumbnailSeconds, error);
        const auto t3 = Clock::now();
        if (picture.Empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const double mb = double(std::filesystem::file_size(folder / "Scene" / (design->Name() + ".vmf"))) / (1 << 20);
        auto seconds = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
        std::printf("%-10s %10.2f %10.2f %10.2f %10.2f\n", design->Name().c_str(), seconds(t0, t1), seconds(t1, t2),
                    seconds(t2, t3), mb);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
