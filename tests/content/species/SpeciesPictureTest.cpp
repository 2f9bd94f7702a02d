// Every default species side by side on the headless device, as the species maker makes and draws
// them (the fish through their own class and effect, swimming), and each alone at the thumbnail's
// proportions: each stands out from the water in its own colours. With TW_PICTURE_DIR set the
// pictures are kept as PNG files to be looked at.
#include "content/species/FishModel.h"
#include "content/species/FishSpecies.h"
#include "content/species/SpeciesPicture.h"
#include "content/species/TidewrenModel.h"
#include "content/species/TidewrenSpecies.h"
#include "tests/aquarium/Pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tw::test {
namespace {

constexpr int W = 1920, H = 480;

std::vector<uint32_t> Pixels(const Image& picture)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            out.push_back(picture.Packed(x, y));
    return out;
}

// How far a colour lies from the background's at the same height.
float Distance(const D3DXCOLOR& a, const D3DXCOLOR& b)
{
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

class SpeciesPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const FishDesign& design : DefaultFishDesigns())
            species_.push_back(BuildFish(design));
        for (const TidewrenDesign& design : DefaultTidewrenDesigns())
            species_.push_back(BuildTidewren(design));
        for (const auto& s : species_)
            ASSERT_TRUE(s);
    }
    std::vector<std::unique_ptr<SpeciesModel>> species_;
};

TEST_F(SpeciesPictureTest, EverySpeciesSideBySide)
{
    SpeciesStudio studio;
    std::string error;
    ASSERT_TRUE(studio.Start(TW_PROGRAM_DIR, W, H, error)) << error;
    std::vector<const SpeciesModel*> row;
    for (const auto& s : species_)
        row.push_back(s.get());
    const Image picture = RenderSpeciesRow(studio, row, W, H, error);
    ASSERT_FALSE(picture.Empty()) << error;
    SavePicture("Species", Pixels(picture), W, H);
    const Image water = RenderSpeciesRow(studio, {}, W, H, error);
    ASSERT_FALSE(water.Empty()) << error;

    // Across the picture the species follow each other with little water between them.
    int columns = 0;
    for (int x = 0; x < W; ++x) {
        bool shown = false;
        for (int y = 0; y < H && !shown; ++y)
            shown = Distance(picture.At(x, y), water.At(x, y)) > 0.15f;
        columns += shown;
    }
    EXPECT_GT(columns, W * 7 / 10) << "the species fill the row";
}

TEST_F(SpeciesPictureTest, EachAloneFillsItsThumbnailInColoursOfItsOwn)
{
    constexpr int TW = 624, TH = 288;
    SpeciesStudio studio;
    std::string error;
    ASSERT_TRUE(studio.Start(TW_PROGRAM_DIR, TW, TH, error)) << error;
    const Image water = RenderSpeciesRow(studio, {}, TW, TH, error);
    std::vector<D3DXCOLOR> colours;
    for (const auto& s : species_) {
        SCOPED_TRACE(s->name);
        const Image picture = RenderSpeciesView(studio, *s, TW, TH, error);
        ASSERT_FALSE(picture.Empty()) << error;
        SavePicture(("Species" + std::to_string(s->id)).c_str(), Pixels(picture), TW, TH);
        int shown = 0, left = TW, right = 0, top = TH, bottom = 0;
        D3DXCOLOR sum(0, 0, 0, 0);
        for (int y = 0; y < TH; ++y)
            for (int x = 0; x < TW; ++x)
                if (Distance(picture.At(x, y), water.At(x, y)) > 0.15f) {
                    ++shown;
                    sum += picture.At(x, y);
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_GT(shown, TW * TH / 20) << "the creature is seen";
        EXPECT_TRUE(right - left > TW * 6 / 10 || bottom - top > TH * 7 / 10) << "and fills its thumbnail";
        EXPECT_GT(left, 0) << "within it";
        EXPECT_LT(right, TW - 1);
        colours.push_back(sum / float(std::max(shown, 1)));
    }
    for (size_t i = 0; i < colours.size(); ++i)
        for (size_t j = i + 1; j < colours.size(); ++j)
            EXPECT_GT(Distance(colours[i], colours[j]), 0.08f)
                << species_[i]->name << " and " << species_[j]->name << " look alike";
}

}  // namespace
}  // namespace tw::test
