/*
 * Exercises two singly linked lists that own their members: NamedList, which counts references and
 * looks up by name, and NodeList, which does neither here. Members add to a counter in their
 * destructor, so each test can tell a deletion from a mere unlinking. The order of a list is read
 * back as a string by walking the chain from head, which makes a lost or misplaced link visible.
 * Positions count from 0, and members must come from new, because the lists delete what they hold.
 */
#include "core/NamedList.h"
#include "core/NodeList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A member whose deletion is counted by the fixture.
struct Member : NamedObject {
    // Points at a counter owned by the test, which must outlive the member.
    int* deleted;
    Member(const char* text, int* counter) : NamedObject(text), deleted(counter) {}
    ~Member() override { ++*deleted; }
};

// Gives each test an empty list and a deletion count of its own.
class NamedListTest : public ::testing::Test {
protected:
    // Must stay declared before list: members are destroyed in reverse order, and the list's
    // destructor deletes its members, which still write to this counter.
    int deleted = 0;
    NamedList list;

    Member* Make(const char* name) { return new Member(name, &deleted); }

    // A, B, C, ... pushed at the back, so in that order.
    Member* Fill(int n)
    {
        Member* first = nullptr;
        for (int i = 0; i < n; ++i) {
            // The buffer is gone after each pass, so this relies on the object keeping its own
            // copy of the name.
            char name[2] = {static_cast<char>('A' + i), 0};
            Member* m = Make(name);
            list.PushBack(m);
            first = first ? first : m;
        }
        // The first member added by this call, which is the head only if the list was empty
        // before. Null when n is 0.
        return first;
    }

    // Joins the names from head to end, with "-" for a null name, and checks on the way that count
    // equals the number of nodes reached.
    std::string Names() const
    {
        std::string s;
        int reached = 0;
        for (NamedObject* n = list.head; n; n = n->next, ++reached)
            s += n->name ? n->name : "-";
        EXPECT_EQ(reached, list.count) << "count disagrees with the chain";
        return s;
    }
};

}  // namespace

// Passing a.name back in means that the old text must be copied before it is freed. Changing the
// caller's buffer to "Land" must not show either, since the object holds its own copy. A new
// object has no references; a list takes the first one.
TEST(NamedObject, SetNameCopiesAndMayTakeItsOwnName)
{
    NamedObject a("Coral");
    EXPECT_STREQ(a.name, "Coral");
    EXPECT_EQ(a.refCount, 0);
    a.SetName(a.name);
    EXPECT_STREQ(a.name, "Coral");
    char text[] = "Sand";
    a.SetName(text);
    text[0] = 'L';
    EXPECT_STREQ(a.name, "Sand");
    a.SetName(nullptr);
    EXPECT_EQ(a.name, nullptr);
    EXPECT_EQ(NamedObject().name, nullptr);
}

// A, B, D come first; C goes before position 2 and E after position 3, giving ABCDE. InsertAfter
// with a null position puts Z at the front, and Y then goes before the new head. Null members are
// ignored without changing count.
TEST_F(NamedListTest, InsertionsTakeAReference)
{
    Member* b = Make("B");
    list.PushBack(b);
    list.PushFront(Make("A"));
    list.PushBack(Make("D"));
    list.InsertBefore(Make("C"), list.GetAt(2));
    list.InsertAfter(Make("E"), list.GetAt(3));
    list.InsertAfter(Make("Z"), nullptr);
    list.InsertBefore(Make("Y"), list.head);
    list.PushBack(nullptr);
    list.PushFront(nullptr);
    EXPECT_EQ(Names(), "YZABCDE");
    EXPECT_EQ(b->refCount, 1);
    for (NamedObject* n = list.head; n; n = n->next)
        EXPECT_EQ(n->refCount, 1);
}

// A position that is not in the list means the end for both calls. Null differs: InsertBefore
// appends, while InsertAfter prepends, as the test above shows. The stranger lives on the stack
// and must never become a member.
TEST_F(NamedListTest, InsertBeforeOrAfterAStrangerAppends)
{
    Fill(2);
    Member stranger("X", &deleted);
    list.InsertBefore(Make("C"), &stranger);
    list.InsertBefore(Make("D"), nullptr);
    list.InsertAfter(Make("E"), &stranger);
    EXPECT_EQ(Names(), "ABCDE");
}

TEST_F(NamedListTest, InsertIntoAnEmptyList)
{
    Member stranger("X", &deleted);
    list.InsertBefore(Make("A"), &stranger);
    EXPECT_EQ(Names(), "A");
    NamedObject* a = list.head;
    // Unlink hands the member back, so the test has to delete it. The list is then empty again for
    // the InsertAfter case.
    EXPECT_EQ(list.Unlink(a), 1);
    delete a;
    list.InsertAfter(Make("B"), &stranger);
    EXPECT_EQ(Names(), "B");
}

TEST_F(NamedListTest, PositionsAndLookups)
{
    Member* a = Fill(3);
    EXPECT_EQ(list.IndexOf(a), 0);
    EXPECT_EQ(list.IndexOf(list.GetAt(2)), 2);
    // Null marks the end of the chain but is not a position in it.
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    Member stranger("X", &deleted);
    EXPECT_EQ(list.IndexOf(&stranger), -1);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_STREQ(list.GetAt(1)->name, "B");
}

TEST_F(NamedListTest, FindByNameIgnoresCase)
{
    Member* water = Make("Water");
    // The member without a name stands at the head, so every search has to step over a null name
    // first.
    list.PushBack(Make(nullptr));
    list.PushBack(water);
    list.PushBack(Make("Wave"));
    list.PushBack(Make("WATER"));
    list.PushBack(Make("Bubble"));
    struct Case {
        const char* text;
        const char* found;  // null when nothing matches
    };
    // The whole name must match: "Wate" and "Waters" both miss "Water". Empty text finds nothing,
    // not even the unnamed member.
    const Case cases[] = {
        {"Water", "Water"}, {"water", "Water"}, {"wATER", "Water"}, {"WAVE", "Wave"},
        {"bubble", "Bubble"}, {"Wate", nullptr}, {"Waters", nullptr}, {"", nullptr}, {"Fish", nullptr},
    };
    for (const Case& c : cases) {
        NamedObject* n = list.FindByName(c.text);
        if (c.found) {
            ASSERT_NE(n, nullptr) << c.text;
            EXPECT_STREQ(n->name, c.found) << c.text;
        } else {
            EXPECT_EQ(n, nullptr) << c.text;
        }
    }
    EXPECT_EQ(list.FindByName("WATER"), water);  // of two equal names, the one nearer the head
    EXPECT_EQ(list.FindByName(nullptr), nullptr);
}

// Release drops one reference when the count is 3 or more, and unlinks and deletes the member when
// it is 2 or less. So 3 becomes 2 and the member stays, while 2 and 1 both remove B and leave AC.
TEST_F(NamedListTest, ReleaseDeletesAtTwoOrLess)
{
    struct Case {
        int refCount;
        bool deletedAfter;
        int refCountAfter;
    };
    const Case cases[] = {{3, false, 2}, {2, true, 0}, {1, true, 0}};
    for (const Case& c : cases) {
        // Clears what the previous case left, and only then resets the counter, so that it counts
        // just the deletion made by Release.
        list.DeleteAll();
        deleted = 0;
        Fill(3);
        NamedObject* b = list.GetAt(1);
        b->refCount = c.refCount;
        EXPECT_EQ(list.Release(b), 1);
        EXPECT_EQ(deleted, c.deletedAfter ? 1 : 0) << "refCount " << c.refCount;
        // After a deletion b dangles, so its count is read only in the other branch.
        if (c.deletedAfter) {
            EXPECT_EQ(Names(), "AC");
        } else {
            EXPECT_EQ(Names(), "ABC");
            EXPECT_EQ(b->refCount, c.refCountAfter);
        }
    }
}

TEST_F(NamedListTest, ReleaseRefusesWhatItDoesNotHold)
{
    Member stranger("X", &deleted);
    // With a count of 1 the stranger would be deleted if Release went by the count before looking
    // for it in the chain, and it is not on the heap.
    stranger.refCount = 1;
    EXPECT_EQ(list.Release(&stranger), 0);  // empty list
    Fill(2);
    EXPECT_EQ(list.Release(&stranger), 0);
    EXPECT_EQ(list.Release(nullptr), 0);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(Names(), "AB");
}

// Unlink takes the member out whatever its count, clears next and leaves refCount alone. The
// caller owns it from then on; a second Unlink finds nothing and returns 0.
TEST_F(NamedListTest, UnlinkKeepsTheMember)
{
    Fill(3);
    NamedObject* c = list.GetAt(2);
    c->refCount = 5;
    EXPECT_EQ(list.Unlink(c), 1);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(c->refCount, 5);
    EXPECT_EQ(Names(), "AB");
    EXPECT_EQ(list.Unlink(c), 0);
    EXPECT_EQ(list.Unlink(nullptr), 0);
    EXPECT_EQ(deleted, 0);
    delete c;
}

// The nodes change places rather than their contents, so the count of 4 on B must travel with it.
// Either index out of range returns 0 and changes nothing, while equal indexes succeed without
// moving anything.
TEST_F(NamedListTest, SwapExchangesTwoPositions)
{
    struct Case {
        int i, j, result;
        const char* expected;
    };
    const Case cases[] = {
        {0, 4, 1, "EBCDA"},  // head and tail
        {0, 1, 1, "BACDE"},  // adjacent at the head
        {3, 4, 1, "ABCED"},  // adjacent at the tail
        {3, 1, 1, "ADCBE"},  // reversed order
        {2, 1, 1, "ACBDE"},  // reversed and adjacent
        {2, 2, 1, "ABCDE"},
        {1, 5, 0, "ABCDE"},
        {-1, 2, 0, "ABCDE"},
    };
    for (const Case& c : cases) {
        list.DeleteAll();
        Fill(5);
        list.GetAt(1)->refCount = 4;
        EXPECT_EQ(list.Swap(c.i, c.j), c.result) << c.i << ", " << c.j;
        EXPECT_EQ(Names(), c.expected) << c.i << ", " << c.j;
        EXPECT_EQ(list.count, 5);
        for (NamedObject* n = list.head; n; n = n->next)
            EXPECT_EQ(n->refCount, std::strcmp(n->name, "B") == 0 ? 4 : 1) << n->name;
    }
}

TEST_F(NamedListTest, DeleteAllAndTheDestructorDeleteEveryMember)
{
    Fill(3);
    // DeleteAll ignores reference counts, so even a count of 9 does not save the head.
    list.head->refCount = 9;
    list.DeleteAll();
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.count, 0);
    {
        NamedList local;
        local.name = strdup("Tanks");
        local.PushBack(Make("A"));
        local.PushBack(Make("B"));
    }
    EXPECT_EQ(deleted, 5);
}

namespace {

// Identified by a single letter, so that an order reads as a short string.
struct Node : ListNode {
    char tag;
    int* deleted;
    Node(char t, int* counter) : tag(t), deleted(counter) {}
    ~Node() override { ++*deleted; }
};

// The cast holds because these tests put only Node objects in a NodeList.
std::string Tags(const NodeList& list)
{
    std::string s;
    for (ListNode* n = list.head; n; n = n->next)
        s += static_cast<Node*>(n)->tag;
    return s;
}

}  // namespace

TEST(NodeList, OwnsAndReordersItsNodes)
{
    int deleted = 0;
    {
        NodeList list;
        Node* c = new Node('C', &deleted);
        list.PushFront(c);
        list.PushFront(new Node('A', &deleted));
        list.InsertAfter(new Node('B', &deleted), list.head);
        list.InsertAfter(new Node('D', &deleted), c);
        list.PushFront(nullptr);
        EXPECT_EQ(Tags(list), "ABCD");
        EXPECT_EQ(list.count, 4);
        EXPECT_EQ(list.IndexOf(c), 2);
        EXPECT_EQ(list.GetAt(3), c->next);

        // Exchanging the ends turns ABCD into DBCA, and swapping the adjacent middle pair then
        // gives DCBA.
        EXPECT_EQ(list.Swap(3, 0), 1);
        EXPECT_EQ(Tags(list), "DBCA");
        EXPECT_EQ(list.Swap(1, 2), 1);
        EXPECT_EQ(Tags(list), "DCBA");
        EXPECT_EQ(list.Swap(0, 4), 0);

        EXPECT_EQ(list.Delete(c), 1);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(Tags(list), "DBA");
        Node stranger('X', &deleted);
        EXPECT_EQ(list.Delete(&stranger), 0);
        EXPECT_EQ(list.Delete(nullptr), 0);
        EXPECT_EQ(list.count, 3);

        // Unlink returns ownership to the test, so b needs its own delete and the list must not
        // count it again.
        ListNode* b = list.GetAt(1);
        EXPECT_EQ(list.Unlink(b), 1);
        EXPECT_EQ(Tags(list), "DA");
        delete b;
        EXPECT_EQ(deleted, 2);
    }
    EXPECT_EQ(deleted, 5);  // the destructor took the last two, the stranger went out of scope
}
