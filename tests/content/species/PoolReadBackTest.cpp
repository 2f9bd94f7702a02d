// The tidewrens' animation pools as the creature manager loads them from "Fish\ASPool1" and "ASPool2",
// read through the animation-set list and sampled as the controller samples its outputs, against the
// skeleton of the species that plays them.
#include "core/PackFile.h"
#include "models/ANAnimSet.h"
#include "models/ANAnimSetList.h"
#include "models/ANController.h"
#include "models/MeshCache.h"
#include "models/MeshFrame.h"
#include "tests/render/RenderFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tw::test {
namespace {

const std::string kFish = std::string(TW_PROGRAM_DIR) + "/Fish/";

// One parameter of the suite: every TEST_P below runs once for each entry of kPools.
struct PoolCase {
    int kind;
    int species;          // the tidewren whose skeleton the pool poses
    const char* letters;  // the row letters its states play
};
// The kind picks the archive, the species the skeleton. The second has neither B nor F, so for it
// the anchoring checks expect to find nothing.
const PoolCase kPools[] = {{1, 10103, "MNAGBCHDIF"}, {2, 10109, "MNAGCHDI"}};
// The tidewrens' rows, as the states play them.
const char* const kRows[] = {"MN", "AG", "B", "CH", "DI", "F"};
constexpr char kAllLetters[] = "MNAGBCHDIF";

// Sets posed while the tail is round the dock: they hold its tip, and their ends need not rest.
bool Anchored(const std::string& name) { return name[0] == 'B' || name[0] == 'F'; }

// Loads one pool and the model of a species that plays it, and flattens the model's frame tree
// into two maps by frame name. Locals() samples a set into matrices under the same names, and
// Place() chains them, so the tests compare poses without touching the model again.
class PoolReadBackTest : public RenderFixture, public ::testing::WithParamInterface<PoolCase> {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        const PoolCase& c = GetParam();
        ASSERT_TRUE(archive_.Open((kFish + "ASPool" + std::to_string(c.kind) + ".vmf").c_str(), PackFile::File,
                                  nullptr, true));
        ASSERT_GT(pool_.LoadArchive(&archive_, true), 0);
        PackFile species;
        ASSERT_TRUE(species.Open((kFish + "TW" + std::to_string(c.species) + ".vmf").c_str(), PackFile::File, nullptr, true));
        model_ = g_MeshCache.LoadFromArchive(("AQFish" + std::to_string(c.species)).c_str(), &species);
        ASSERT_TRUE(model_);
        // The skeleton: every frame's rest matrix and parent, the root as the controller names it.
        std::function<void(MeshFrame*, const std::string&)> walk = [&](MeshFrame* f, const std::string& parent) {
            // Siblings are taken by the loop and children by recursion, so all frames of one level
            // get the same parent.
            for (; f; f = f->nextSibling.get()) {
                // The root goes under the name the animation sets use for it, whatever its own
                // name is; otherwise its animation would find no rest matrix.
                const std::string name = f == model_ ? "Scene_Root" : f->name;
                rest_[name] = f->localMatrix;
                // The root's parent is the empty string, which is where Place() stops climbing.
                parent_[name] = parent;
                walk(f->firstChild.get(), name);
            }
        };
        walk(model_, "");
    }
    void TearDown() override
    {
        // Runs even when an ASSERT in SetUp has failed, so model_ may still be null here. The pool
        // and the model go before the base fixture is torn down.
        pool_.Clear();
        if (model_)
            g_MeshCache.Release(model_);
        RenderFixture::TearDown();
    }

    // The local matrices of every frame the set animates, at the time.
    std::map<std::string, D3DXMATRIX> Locals(const ANAnimSet& set, double seconds) const
    {
        std::map<std::string, D3DXMATRIX> out;
        ID3DXKeyframedAnimationSet* keys = set.set;
        for (UINT i = 0; i < keys->GetNumAnimations(); ++i) {
            const char* name = nullptr;
            keys->GetAnimationNameByIndex(i, &name);
            D3DXVECTOR3 s, t;
            D3DXQUATERNION r;
            // GetSRT wants a time within the set, so the time is mapped first; callers ask for
            // both 0 and the full period.
            keys->GetSRT(keys->GetPeriodicPosition(seconds), i, &s, &r, &t);
            D3DXMATRIX ms, mr, mt;
            D3DXMatrixScaling(&ms, s.x, s.y, s.z);
            D3DXMatrixRotationQuaternion(&mr, &r);
            D3DXMatrixTranslation(&mt, t.x, t.y, t.z);
            // With row vectors the leftmost matrix acts first: scale, then rotate, then move.
            out[name] = ms * mr * mt;
        }
        return out;
    }

    // Where a frame stands in model space, its tree posed by the set.
    D3DXVECTOR3 Place(const std::map<std::string, D3DXMATRIX>& locals, const std::string& frame) const
    {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        // Climbs from the frame to the root, multiplying each parent on the right. A frame missing
        // from locals keeps its rest matrix, so an empty map gives the place at rest; a name that
        // is not in the skeleton makes at() throw.
        for (std::string f = frame; !f.empty(); f = parent_.at(f))
            m = m * (locals.count(f) ? locals.at(f) : rest_.at(f));
        return D3DXVECTOR3(m._41, m._42, m._43);
    }

    // The largest difference between any two matching elements, so one limit covers rotation and
    // translation alike.
    static float Difference(const D3DXMATRIX& a, const D3DXMATRIX& b)
    {
        float most = 0;
        for (int k = 0; k < 16; ++k)
            most = std::max(most, std::fabs(a.m[k / 4][k % 4] - b.m[k / 4][k % 4]));
        return most;
    }

    PackFile archive_;
    ANAnimSetList pool_;
    MeshFrame* model_ = nullptr;
    // Both maps have the same keys, with the root as "Scene_Root".
    std::map<std::string, D3DXMATRIX> rest_;
    std::map<std::string, std::string> parent_;
};

TEST_P(PoolReadBackTest, EveryRowTheStatesPlayHasSetsNamedByOneLetterAndAnMSetComesFirst)
{
    const std::string letters = GetParam().letters;
    ASSERT_GT(pool_.sets.count, 0);
    EXPECT_EQ(pool_.sets[0]->Name()[0], 'M') << "a new controller starts with the first set";
    for (const ANAnimSet* set : pool_.sets) {
        const std::string name = set->Name();
        SCOPED_TRACE(name);
        // With the digit check below this fixes the form of a name: "M0" passes, "MA1" fails with
        // two row letters.
        int rowLetters = 0;
        for (char c : name)
            rowLetters += std::string(kAllLetters).find(c) != std::string::npos;
        EXPECT_EQ(rowLetters, 1) << "exactly one row letter";
        for (size_t i = 1; i < name.size(); ++i)
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(name[i])));
        EXPECT_NE(letters.find(name[0]), std::string::npos) << "only the rows this kind plays";
    }
    for (const char* row : kRows) {
        // The letters of a row are looked up one after the other into the same array, and the row
        // counts as present if it ends up with a set.
        DynArray<ANAnimSet*> selected;
        for (const char* c = row; *c; ++c)
            pool_.SelectByName(selected, std::string(1, *c).c_str());
        // The first letter stands for the whole row, which works because each kind's letters hold
        // a row completely or not at all.
        const bool played = letters.find(row[0]) != std::string::npos;
        EXPECT_EQ(selected.count > 0, played) << "row " << row;
    }
    if (letters.find('B') != std::string::npos) {
        DynArray<ANAnimSet*> anchoring;
        pool_.SelectByName(anchoring, "B");
        // Has to stop the test on failure, since the next lines index both entries. The order
        // matters too: B0 takes hold, B1 lets go.
        ASSERT_EQ(anchoring.count, 2) << "taking hold and letting go";
        EXPECT_STREQ(anchoring[0]->Name(), "B0");
        EXPECT_STREQ(anchoring[1]->Name(), "B1");
    }
    std::unique_ptr<ANController> controller(pool_.CreateController(0, 0, 0));
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->currentSet, pool_.sets[0]->set) << "the controller starts on the M set";
}

TEST_P(PoolReadBackTest, NoSetLoopsAndEachPlaysLongEnoughForTheStateThatWaits)
{
    for (const ANAnimSet* set : pool_.sets) {
        const std::string name = set->Name();
        SCOPED_TRACE(name);
        // The loop flag and the playback type are kept in different objects, so both are checked.
        EXPECT_EQ(set->flags & ANAnimSet::kLoop, 0u) << "the states wait for its end";
        EXPECT_EQ(set->set->GetPlaybackType(), D3DXPLAY_ONCE);
        EXPECT_GT(set->transition, 0.f) << "crossfaded in";
        const double period = set->set->GetPeriod();
        EXPECT_GE(period, 0.9);
        EXPECT_LE(period, 5.0);
        // Anchoring looks 1 s ahead of its end while the tail is carried to the dock over 2 s.
        if (name == "B0") {
            // 2 s of carrying plus the 1 s it looks ahead make the 3 s.
            EXPECT_GE(period, 3.0);
        }
        // The snout slides to the pellet over 0.5 s before the snap may end.
        if (name[0] == 'C' || name[0] == 'H') {
            EXPECT_GE(period, 0.8);
        }
    }
}

TEST_P(PoolReadBackTest, EverySetPosesEveryFrameOfTheSkeletonFromRestToRest)
{
    // Stays empty until B0 is met, so the comparison relies on B0 coming before B1 and the F sets
    // in the pool. For the kind without B0 it stays empty and the loop over it does nothing.
    std::map<std::string, D3DXMATRIX> curled;
    for (const ANAnimSet* set : pool_.sets) {
        const std::string name = set->Name();
        SCOPED_TRACE(name);
        std::set<std::string> animated;
        for (UINT i = 0; i < set->set->GetNumAnimations(); ++i) {
            const char* frame = nullptr;
            set->set->GetAnimationNameByIndex(i, &frame);
            animated.insert(frame);
        }
        std::set<std::string> frames;
        for (const auto& [frame, matrix] : rest_)
            frames.insert(frame);
        // Comparing whole sets catches both a frame left out and an animation for a frame the
        // skeleton lacks.
        EXPECT_EQ(animated, frames) << "every frame, the root under Scene_Root, and nothing else";
        EXPECT_EQ(set->outputCount, frames.size());

        const double period = set->set->GetPeriod();
        const auto start = Locals(*set, 0), end = Locals(*set, period);
        // B0 goes from rest to curled, B1 from curled to rest, and the F sets are curled at both
        // ends; all others rest at both.
        const bool restsAtStart = name != "B1" && name[0] != 'F', restsAtEnd = name != "B0" && name[0] != 'F';
        for (const auto& [frame, matrix] : rest_) {
            if (restsAtStart) {
                EXPECT_LT(Difference(start.at(frame), matrix), 1e-4f) << frame << " at the start";
            }
            if (restsAtEnd) {
                EXPECT_LT(Difference(end.at(frame), matrix), 1e-4f) << frame << " at the end";
            }
        }
        // The curled pose that anchoring ends on is the one resting on the dock starts and ends on and
        // letting go leaves.
        if (name == "B0")
            curled = end;
        for (const auto& [frame, matrix] : curled) {
            if (name[0] == 'F' || name == "B1") {
                EXPECT_LT(Difference(start.at(frame), matrix), 1e-4f) << frame << " at the start";
            }
            if (name[0] == 'F') {
                EXPECT_LT(Difference(end.at(frame), matrix), 1e-4f) << frame << " at the end";
            }
        }
    }
}

TEST_P(PoolReadBackTest, TheTailsTipKeepsItsPlaceWhileAnchored)
{
    // With no sampled matrices every frame falls back to its rest matrix.
    const D3DXVECTOR3 rest = Place({}, "T04");
    int anchored = 0;
    for (const ANAnimSet* set : pool_.sets) {
        const std::string name = set->Name();
        if (!Anchored(name))
            continue;
        SCOPED_TRACE(name);
        ++anchored;
        const double period = set->set->GetPeriod();
        float moved = 0, bodyMoved = 0;
        // 101 samples, with both the start and the end of the set among them.
        for (int i = 0; i <= 100; ++i) {
            const auto locals = Locals(*set, period * i / 100);
            // Both are offsets from the place at rest, not from the previous sample, so a slow
            // drift of the tip adds up and is caught.
            const D3DXVECTOR3 tip = Place(locals, "T04") - rest, head = Place(locals, "B04") - Place({}, "B04");
            moved = std::max(moved, D3DXVec3Length(&tip));
            bodyMoved = std::max(bodyMoved, D3DXVec3Length(&head));
        }
        EXPECT_LT(moved, 0.004f) << "the tip holds the tidewren on its dock";
        // Without this a set that does not move at all would pass.
        EXPECT_GT(bodyMoved, 0.03f) << "while the body moves";
    }
    // Keeps the loop from passing because it found nothing to test: the kind with B must have
    // anchored sets, the other must have none.
    EXPECT_EQ(anchored > 0, std::string(GetParam().letters).find('B') != std::string::npos);
}

// The suffix names the tests Kind1 and Kind2 instead of by their index.
INSTANTIATE_TEST_SUITE_P(Pools, PoolReadBackTest, ::testing::ValuesIn(kPools),
                         [](const ::testing::TestParamInfo<PoolCase>& info) { return "Kind" + std::to_string(info.param.kind); });

}  // namespace
}  // namespace tw::test
