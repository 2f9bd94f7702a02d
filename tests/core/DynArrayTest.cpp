/*
 * Exercises a growable array that keeps its buffer, count, capacity and grow step in plain fields.
 * Most tests build a small array with Make, run one operation and compare the contents through
 * Items. Allocation goes through the global hook g_DynArrayRealloc, which OutOfMemory swaps out to
 * test failures. Arrays of pointers are checked through Counted and Tracked, which show who holds
 * a reference and what has been deleted.
 */
#include "core/DynArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> Items(const DynArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

DynArray<int> Make(std::initializer_list<int> values, int growStep = 1)
{
    DynArray<int> a;
    a.growStep = growStep;
    for (int v : values)
        a.Add(v);
    return a;
}

// Makes every allocation of the arrays fail while it lives.
struct OutOfMemory {
    // The hook is shared by all arrays, so it must be put back before a later test allocates. The
    // destructor does that even when an ASSERT leaves the test early.
    decltype(g_DynArrayRealloc) saved = g_DynArrayRealloc;
    OutOfMemory()
    {
        g_DynArrayRealloc = [](void*, size_t) -> void* { return nullptr; };
    }
    ~OutOfMemory() { g_DynArrayRealloc = saved; }
};

// A COM-like element that counts its references.
struct Counted {
    // Starts at 1 for the creator. Reaching zero destroys nothing, so these objects can live on
    // the stack.
    int refs = 1;
    unsigned AddRef() { return ++refs; }
    unsigned Release() { return --refs; }
};

// Deleting one of these counts it.
struct Tracked {
    // Shared by all instances, so a test sets it to zero before counting.
    static inline int deleted = 0;
    virtual ~Tracked() { ++deleted; }
};

}  // namespace

TEST(DynArray, StartsEmptyWithGrowStepOne)
{
    DynArray<int> a;
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.growStep, 1);
    EXPECT_EQ(a.items, nullptr);
}

// A request above the capacity gives the larger of the request and capacity + growStep: from 10
// with step 16, asking for 11 gives 26 and asking for 40 gives 40.
TEST(DynArray, ReserveGrowsByAtLeastTheGrowStep)
{
    struct Case {
        int growStep, first, second, capacity;
    };
    // Capacity after Reserve (first) with grow step 1, then Reserve (second) with growStep.
    const Case cases[] = {
        {1, 10, 11, 11},   // one more when asked for one more
        {16, 10, 11, 26},  // the grow step wins over the request
        {16, 10, 40, 40},  // the request wins over the grow step
        {16, 10, 5, 10},   // within the capacity nothing happens
        {16, 0, 3, 16},    // from nothing
    };
    for (const Case& c : cases) {
        DynArray<int> a;
        ASSERT_EQ(a.Reserve(c.first), 1);
        EXPECT_EQ(a.capacity, c.first);
        // Set only after the first Reserve: with step 16 in force from the start, a request for 10
        // would have given 16 instead of c.first.
        a.growStep = c.growStep;
        ASSERT_EQ(a.Reserve(c.second), 1);
        EXPECT_EQ(a.capacity, c.capacity) << "grow step " << c.growStep << ", " << c.first << " then " << c.second;
        EXPECT_EQ(a.count, 0);
    }
}

TEST(DynArray, ReserveZeroFreesTheBuffer)
{
    DynArray<int> a = Make({1, 2, 3});
    EXPECT_EQ(a.Reserve(0), 1);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.items, nullptr);
}

TEST(DynArray, FailedReserveLeavesTheArrayUnchanged)
{
    DynArray<int> a = Make({1, 2, 3});
    int* before = a.items;
    int capacity = a.capacity;
    {
        OutOfMemory oom;
        EXPECT_EQ(a.Reserve(100), 0);
        // The default grow step of 1 leaves no spare room after Make, so even one more element
        // needs the allocation that fails here.
        EXPECT_EQ(a.Add(4), 0);
        const int more[] = {7, 8};
        EXPECT_EQ(a.InsertAt(1, more, 2), 0);
    }
    EXPECT_EQ(a.items, before);
    EXPECT_EQ(a.capacity, capacity);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3}));
    // Sizes beyond what an array can count fail too, without touching memory.
    EXPECT_EQ(a.Reserve(0x80000000u), 0);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3}));
}

TEST(DynArray, InsertAtKeepsOrderAndClampsThePosition)
{
    struct Case {
        unsigned at;
        std::vector<int> expected;
    };
    // Positions past the count of 3 append. The last one also catches wrap-around: 0xFFFFFFFF + 3
    // is 2 in 32 bits, so a range check on that sum would let it through.
    const Case cases[] = {
        {0, {7, 8, 9, 1, 2, 3}},
        {1, {1, 7, 8, 9, 2, 3}},
        {3, {1, 2, 3, 7, 8, 9}},
        {99, {1, 2, 3, 7, 8, 9}},
        {0xFFFFFFFFu, {1, 2, 3, 7, 8, 9}},
    };
    const int source[] = {7, 8, 9};
    // With step 1 the insert has to reallocate; with step 16 there is already room for six
    // elements and they shift in place.
    for (int growStep : {1, 16}) {
        for (const Case& c : cases) {
            DynArray<int> a = Make({1, 2, 3}, growStep);
            EXPECT_EQ(a.InsertAt(c.at, source, 3), 1);
            EXPECT_EQ(Items(a), c.expected) << "at " << c.at << ", grow step " << growStep;
            EXPECT_GE(a.capacity, a.count);
        }
    }
}

TEST(DynArray, InsertAtFromItsOwnBuffer)
{
    DynArray<int> a = Make({1, 2, 3});
    // The source moves both with the reallocation and with the gap it is copied into.
    EXPECT_EQ(a.InsertAt(1, a.items, 3), 1);
    // The old contents 1, 2, 3 go in whole after the first element, then 2, 3 follow. Reading the
    // source after the tail had moved would give other values.
    EXPECT_EQ(Items(a), (std::vector<int>{1, 1, 2, 3, 2, 3}));
    // The element lies in the buffer that this call may move, so its value has to survive the
    // reallocation.
    a.Add(a.items[0]);
    EXPECT_EQ(a.items[6], 1);
}

// An n of 0 removes one element by moving the last into its place, which breaks the order; an n of
// 1 or more removes a run and closes the gap in order.
TEST(DynArray, RemoveAt)
{
    struct Case {
        unsigned index, n;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, 0, {4, 2, 3}},    // the last takes the place of the removed one
        {1, 0, {1, 4, 3}},
        {3, 0, {1, 2, 3}},    // removing the last needs no move
        {4, 0, {1, 2, 3, 4}}, // at the count: nothing
        {9, 2, {1, 2, 3, 4}}, // past the count: nothing
        {0, 1, {2, 3, 4}},
        {1, 2, {1, 4}},
        {1, 5, {1}},          // the run is clipped to the count
        {2, 0xFFFFFFFFu, {1, 2}},
        {3, 1, {1, 2, 3}},
    };
    for (int growStep : {1, 16}) {
        for (const Case& c : cases) {
            DynArray<int> a = Make({1, 2, 3, 4}, growStep);
            a.RemoveAt(c.index, c.n);
            EXPECT_EQ(Items(a), c.expected) << "index " << c.index << ", n " << c.n << ", grow step " << growStep;
        }
    }
}

// The result is an index into the array, not into the window: 6 sought from 2 gives 3. A window
// past the end is clipped, and start 1 with n 0xFFFFFFFF must not wrap to an end of 0.
TEST(DynArray, FindLooksOnlyInsideItsWindow)
{
    DynArray<int> a = Make({5, 6, 7, 6});
    struct Case {
        int value;
        unsigned start, n;
        int expected;
    };
    const Case cases[] = {
        {6, 0, 4, 1}, {6, 2, 2, 3}, {7, 2, 1, 2}, {6, 2, 1, -1}, {5, 1, 99, -1},
        {6, 1, 0xFFFFFFFFu, 1}, {6, 4, 1, -1}, {6, 0xFFFFFFFFu, 1, -1}, {9, 0, 4, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(a.Find(c.value, c.start, c.n), c.expected) << c.value << " from " << c.start << " n " << c.n;
    EXPECT_EQ(a.IndexOf(7), 2);
    EXPECT_EQ(DynArray<int>().IndexOf(7), -1);
}

TEST(DynArray, CopiesOwnTheirBuffer)
{
    DynArray<int> a = Make({1, 2, 3});
    DynArray<int> b(a);
    b.items[0] = 9;
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Items(b), (std::vector<int>{9, 2, 3}));
    EXPECT_EQ(b.growStep, 1);

    DynArray<int>& same = a;
    // Freeing the old buffer before copying would lose the three values here.
    a = same;
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3}));
    a = b;
    EXPECT_EQ(Items(a), (std::vector<int>{9, 2, 3}));
    EXPECT_NE(a.items, b.items);
}

TEST(DynArray, CopyWithoutMemoryIsEmptyNotHalfMade)
{
    DynArray<int> a = Make({1, 2, 3});
    OutOfMemory oom;
    DynArray<int> b(a);
    EXPECT_EQ(b.count, 0);
    EXPECT_EQ(b.capacity, 0);
    EXPECT_EQ(b.items, nullptr);
    // An empty list makes no Add call, so Make works even while allocations fail.
    DynArray<int> c = Make({});
    c = a;  // nothing to reuse, so it keeps what it had
    EXPECT_EQ(c.count, 0);
}

TEST(DynArray, CopyAddRefTakesAReferenceToEachElement)
{
    Counted x, y;
    DynArray<Counted*> src;
    src.Add(&x);
    src.Add(nullptr);
    src.Add(&y);
    DynArray<Counted*> dst;
    Counted old;
    dst.Add(&old);
    // Add takes no reference of its own, so this one stands for the array's. CopyAddRef must
    // release it when it replaces the element, which brings old back to 1.
    old.AddRef();

    EXPECT_EQ(dst.CopyAddRef(src), 1);
    EXPECT_EQ(dst.count, 3);
    EXPECT_EQ(dst.items[0], &x);
    EXPECT_EQ(dst.items[1], nullptr);
    EXPECT_EQ(x.refs, 2);
    EXPECT_EQ(y.refs, 2);
    EXPECT_EQ(old.refs, 1);

    EXPECT_EQ(dst.CopyAddRef(dst), 1);  // onto itself: kept, counts unchanged
    EXPECT_EQ(dst.count, 3);
    EXPECT_EQ(x.refs, 2);

    dst.ReleaseAll();
    EXPECT_EQ(dst.count, 0);
    EXPECT_EQ(dst.items, nullptr);
    EXPECT_EQ(x.refs, 1);
    EXPECT_EQ(y.refs, 1);
}

TEST(DynArray, CopyAddRefWithoutMemoryKeepsTheOldElements)
{
    Counted x, old;
    DynArray<Counted*> src;
    src.Add(&x);
    DynArray<Counted*> dst;
    dst.Add(&old);
    {
        OutOfMemory oom;
        // The room has to be obtained before any reference changes hands; only then can a failure
        // leave both counts at 1.
        EXPECT_EQ(dst.CopyAddRef(src), 0);
    }
    ASSERT_EQ(dst.count, 1);
    EXPECT_EQ(dst.items[0], &old);
    EXPECT_EQ(old.refs, 1);
    EXPECT_EQ(x.refs, 1);
}

TEST(DynArray, DeletingOperationsDeleteEachElementOnce)
{
    Tracked::deleted = 0;
    {
        DynArray<Tracked*> a;
        Tracked* doomed = new Tracked;
        a.Add(new Tracked);
        a.Add(doomed);
        a.Add(nullptr);
        a.Add(new Tracked);
        // With 1 the order is kept: the null at index 2 moves down to 1. Filling the gap from the
        // end would put the last object there.
        EXPECT_EQ(a.RemoveAndDelete(doomed, 1), 1);
        EXPECT_EQ(Tracked::deleted, 1);
        EXPECT_EQ(a.count, 3);
        EXPECT_EQ(a.items[1], nullptr);
        Tracked stranger;
        EXPECT_EQ(a.RemoveAndDelete(&stranger, 0), 0);
        a.DeleteAll();
        // One for doomed and two for the objects left; the null adds nothing and stranger is still
        // alive.
        EXPECT_EQ(Tracked::deleted, 3);
        EXPECT_EQ(a.count, 0);
        EXPECT_EQ(a.capacity, 0);
    }
    // The reset is needed because stranger was counted too when the block ended.
    Tracked::deleted = 0;
    {
        // No delete call follows: the array's destructor has to delete both objects as the block
        // ends.
        OwnedPtrArray<Tracked> owned;
        owned.Add(new Tracked);
        owned.Add(new Tracked);
    }
    EXPECT_EQ(Tracked::deleted, 2);
}

TEST(DynArray, DeleteAllPlainFreesRecords)
{
    struct Record {
        int a, b;
    };
    DynArray<Record*> a;
    a.Add(new Record{1, 2});
    a.Add(new Record{3, 4});
    a.DeleteAllPlain();  // the sanitizer build reports a leak if one is missed
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.items, nullptr);
}
