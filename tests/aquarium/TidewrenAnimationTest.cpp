// The tidewren's animation rows: every set of both kinds' rows crossfades in from the one playing and
// then loops or ends as its row needs; the rows are filled letter by letter with their end margins;
// and an hour in the tank leaves every bone its length and every matrix finite.
#include "aquarium/Tidewren.h"

#include "aquarium/RandomValues.h"
#include "models/ANAnimSet.h"
#include "models/ANController.h"
#include "platform/win/crt.h"
#include "tests/aquarium/TidewrenFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace tw::test {
namespace {

D3DXVECTOR3 TranslationOf(const D3DXMATRIX& m) { return {m._41, m._42, m._43}; }

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

bool FiniteMatrix(const D3DXMATRIX& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

class TidewrenAnimationTest : public TidewrenFixture {
protected:
    // The body alone: the controller, the tree and the bounds, no behaviour and no swimming.
    static void Pose(Tidewren* tidewren, float seconds) { tidewren->SkinnedBody::Update(seconds); }

    static D3DXTRACK_DESC Track(const Tidewren* tidewren, int track)
    {
        D3DXTRACK_DESC desc{};
        tidewren->controller->controller->GetTrackDesc(UINT(track), &desc);
        return desc;
    }

    // The first swimming set from its start, its own crossfade over, so that a full crossfade out of it
    // fits into what it has left.
    static void SwimFromTheStart(Tidewren* tidewren)
    {
        tidewren->PlayRow(TidewrenRow::Swim, 0);
        Pose(tidewren, kStep);
        Pose(tidewren, 0.35f);
        ASSERT_EQ(tidewren->controller->currentSet, tidewren->rows[TidewrenRow::Swim][0]->set);
    }

    // Whether any node of the tree has turned or moved from where it was.
    static bool Moved(const Tidewren* tidewren, const std::vector<D3DXMATRIX>& before)
    {
        size_t i = 0;
        bool moved = false;
        Visit(&tidewren->frames, [&](const ANFrameNode& node, const ANFrameNode*) {
            const D3DXMATRIX& was = before[i++];
            for (int k = 0; k < 16; ++k)
                moved |= std::fabs(node.matrix[k] - was[k]) > 1e-3f;
        });
        return moved;
    }

    static std::vector<D3DXMATRIX> Matrices(const Tidewren* tidewren)
    {
        std::vector<D3DXMATRIX> all;
        Visit(&tidewren->frames, [&](const ANFrameNode& node, const ANFrameNode*) { all.push_back(node.matrix); });
        return all;
    }

    template <typename Visitor>
    static void Visit(const ANFrameNode* node, Visitor&& visit, const ANFrameNode* parent = nullptr)
    {
        for (; node; node = node->nextSibling.get()) {
            visit(*node, parent);
            Visit(node->firstChild.get(), visit, node);
        }
    }
};

TEST_F(TidewrenAnimationTest, EveryRowOfBothKindsCrossfadesInAndThenLoopsOrEnds)
{
    for (int kind = 1; kind <= 2; ++kind) {
        Tidewren* tidewren = Add(kind, D3DXVECTOR3(0.f, 3.f, 2.f));
        ASSERT_TRUE(tidewren->controller);
        for (int row = 0; row < TidewrenRow::Count; ++row) {
            for (int entry = 0; entry < tidewren->rows[row].count; ++entry) {
                const ANAnimSet* set = tidewren->rows[row][entry];
                SCOPED_TRACE(std::string("kind ") + std::to_string(kind) + ", set " + set->Name());
                SwimFromTheStart(tidewren);
                tidewren->PlayRow(row, entry);
                EXPECT_EQ(tidewren->controller->endMargin, row == TidewrenRow::Anchor ? 1.f : 0.f);
                EXPECT_FALSE(tidewren->AnimationNearEnd()) << "a set waiting to start is not near its end";

                Pose(tidewren, kStep);
                ASSERT_EQ(tidewren->controller->currentSet, set->set);
                const int now = tidewren->controller->currentTrack, before = 1 - now;
                Pose(tidewren, 0.15f);
                EXPECT_TRUE(Track(tidewren, now).Enable && Track(tidewren, before).Enable);
                EXPECT_NEAR(Track(tidewren, now).Weight, 0.5f, 0.1f) << "halfway through the crossfade";
                EXPECT_NEAR(Track(tidewren, before).Weight, 0.5f, 0.1f);
                Pose(tidewren, 0.2f);
                EXPECT_FLOAT_EQ(Track(tidewren, now).Weight, 1.f);
                EXPECT_FALSE(Track(tidewren, before).Enable) << "the set before has faded out";

                const float period = float(set->set->GetPeriod());
                const std::vector<D3DXMATRIX> start = Matrices(tidewren);
                bool moved = false;
                if (set->flags & ANAnimSet::kLoop) {
                    for (float t = 0.f; t < 2.f * period; t += kStep) {
                        Pose(tidewren, kStep);
                        moved |= Moved(tidewren, start);
                        ASSERT_FALSE(tidewren->AnimationNearEnd()) << "a looping set plays on";
                    }
                    EXPECT_NE(tidewren->controller->speed, 0.f);
                } else {
                    float played = 0.35f;  // since the crossfade began
                    while (!tidewren->AnimationNearEnd() && played < period + 1.f) {
                        Pose(tidewren, kStep);
                        played += kStep;
                        moved |= Moved(tidewren, start);
                    }
                    // The set's speed ramps in with the crossfade, so it runs half the crossfade behind.
                    EXPECT_NEAR(played, period - tidewren->controller->endMargin + 0.15f, 0.05f) << "the set ends";
                    Pose(tidewren, tidewren->controller->endMargin + 0.2f);
                    EXPECT_EQ(tidewren->controller->speed, 0.f) << "and stops on its last pose";
                    const std::vector<D3DXMATRIX> end = Matrices(tidewren);
                    Pose(tidewren, 0.5f);
                    EXPECT_FALSE(Moved(tidewren, end));
                }
                EXPECT_TRUE(moved) << "the set moves the body";
            }
        }
    }
}

TEST_F(TidewrenAnimationTest, RowsAreFilledLetterByLetterAndPlayRowQueuesTheirSetsWithTheirMargins)
{
    ANAnimSetList pool;
    for (const char* name : {"M1", "MN2", "N3", "B4"})
        pool.Add(TidewrenRig::MakeSet({name, false, 1.f}));
    auto* tidewren = new Tidewren(10103, models_[0].get(), nullptr);
    manager_->creatures.Add(tidewren);
    tidewren->SetupRig(1, &pool);

    // "MN": every set with an M, then every set with an N; one with both is there twice.
    const DynArray<ANAnimSet*>& idle = tidewren->rows[TidewrenRow::Idle];
    ASSERT_EQ(idle.count, 4);
    const char* expected[] = {"M1", "MN2", "MN2", "N3"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(idle[i]->Name(), expected[i]);
    EXPECT_EQ(tidewren->rows[TidewrenRow::Anchor].count, 1);
    EXPECT_EQ(tidewren->rows[TidewrenRow::Swim].count, 0);

    ANController& controller = *tidewren->controller;
    struct Case {
        int row, index;
        const char* queued;  // null: nothing
        float margin;
    };
    const Case cases[] = {
        {TidewrenRow::Anchor, -1, "B4", 1.0f},
        {TidewrenRow::Idle, 9, "N3", 0.f},  // past the end: the last one
        {TidewrenRow::Swim, -1, nullptr, 0.f},  // an empty row plays nothing and keeps the margin
        {TidewrenRow::Anchor, 0, "B4", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const int queued = controller.queue.count;
        const ID3DXAnimationSet* pending = controller.pendingSet;
        tidewren->PlayRow(c.row, c.index);
        const ID3DXAnimationSet* added = nullptr;
        if (pending != controller.pendingSet)
            added = controller.pendingSet;
        else if (controller.queue.count > queued)
            added = controller.queue[controller.queue.count - 1];
        if (c.queued) {
            ASSERT_NE(added, nullptr);
            EXPECT_STREQ(pool.FindBySet(added)->Name(), c.queued);
        } else {
            EXPECT_EQ(added, nullptr);
        }
        EXPECT_EQ(controller.endMargin, c.margin);
    }
}

TEST_F(TidewrenAnimationTest, AnHourInTheTankKeepsEveryBoneItsLengthAndEveryMatrixFinite)
{
    SetDocks({D3DXVECTOR3(-3.f, 0.8f, 2.f), D3DXVECTOR3(3.f, 1.f, 2.5f), D3DXVECTOR3(-1.f, 1.2f, 1.2f),
              D3DXVECTOR3(1.f, 0.9f, 3.f)});
    Tidewren* tidewrens[] = {Add(1, D3DXVECTOR3(-1.f, 3.f, 2.f)), Add(2, D3DXVECTOR3(1.f, 3.f, 2.f), 2.f)};
    std::set<std::string> played[2];
    const int frames = int(3600.f / kStep);
    for (int frame = 0; frame < frames; ++frame) {
        // Now and then the user feeds, holds the feeding tool or pokes.
        if (frame % 900 == 600) {
            const D3DXVECTOR3 drop(4.f * RandomSpread(), 5.f, 2.f + RandomSpread());
            manager_->food.Drop(drop, 4, 0.2f, 0.015f);
        }
        cursor_.active = frame % 9000 > 7000;
        cursor_.dropPoint = D3DXVECTOR3(2.f * std::sin(frame * 0.001f), 3.5f, 1.5f);
        if (frame % 6000 == 4321)
            for (Tidewren* tidewren : tidewrens)
                tidewren->OnPoked();
        manager_->Update(kStep);
        for (int k = 0; k < 2; ++k) {
            Tidewren* tidewren = tidewrens[k];
            if (const ANAnimSet* set = pools_[k].FindBySet(tidewren->controller->currentSet))
                played[k].insert(set->Name());
            if (frame % 10 != 0)
                continue;
            ASSERT_TRUE(tidewren->IsFinite()) << "frame " << frame;
            const float scale = tidewren->motion.scale;
            bool whole = true;
            Visit(&tidewren->frames, [&](const ANFrameNode& node, const ANFrameNode* parent) {
                whole &= FiniteMatrix(node.matrix);
                const D3DXVECTOR3 right(node.matrix._11, node.matrix._12, node.matrix._13);
                whole &= std::fabs(D3DXVec3Length(&right) - scale) < 1e-3f;
                if (parent) {
                    const D3DXVECTOR3 offset = TranslationOf(node.source->localMatrix);
                    const float rest = D3DXVec3Length(&offset) * scale;
                    whole &= std::fabs(Distance(TranslationOf(node.matrix), TranslationOf(parent->matrix)) - rest) < 1e-3f;
                }
            });
            ASSERT_TRUE(whole) << "kind " << tidewren->kind << ", frame " << frame;
            // In the water, give or take the drift that carries a body on past the glass as it turns.
            const D3DXVECTOR3 p = tidewren->Position();
            ASSERT_TRUE(p.x > -5.75f && p.x < 5.75f && p.y > -0.75f && p.y < 6.75f && p.z > -0.75f && p.z < 4.75f)
                << "kind " << tidewren->kind << ", frame " << frame << " at " << p.x << ", " << p.y << ", " << p.z;
        }
    }
    // The hour went through the idle gestures, the swimming and the startled sets of both kinds.
    for (int k = 0; k < 2; ++k)
        for (int row : {TidewrenRow::Idle, TidewrenRow::Swim, TidewrenRow::Startled}) {
            bool any = false;
            for (const ANAnimSet* set : tidewrens[k]->rows[row])
                any |= played[k].count(set->Name()) > 0;
            EXPECT_TRUE(any) << "kind " << k + 1 << " never played row " << row;
        }
}

}  // namespace
}  // namespace tw::test
