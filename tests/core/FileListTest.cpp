/*
 * Checks a linked list of names that is filled either by scanning a folder with a wildcard pattern
 * or by sorted inserts and plain appends. Names walks the chain from head, so each comparison
 * covers the links as well as the order.
 */
#include "core/FileList.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const FileList& list)
{
    std::vector<std::string> names;
    for (NamedObject* member = list.head; member; member = member->next)
        names.push_back(member->name);
    return names;
}

}  // namespace

TEST(FileList, ScansInTheOrderAskedWithFoldersMarked)
{
    TempFolder temp;
    for (const char* name : {"b.txt", "A.txt", "c.txt"})
        temp.Write(name, "x");
    std::filesystem::create_directory(temp / "sub");
    std::string pattern = temp.Path() + "*.*";

    struct Case {
        int order;
        bool foldersOnly;
        std::vector<std::string> expected;
    } cases[] = {
        // "..\" sorts before ".\": the backslash comes after the dot.
        {1, false, {"..\\", ".\\", "A.txt", "b.txt", "c.txt", "sub\\"}},
        {-1, false, {"sub\\", "c.txt", "b.txt", "A.txt", ".\\", "..\\"}},
        {0, false, {".\\", "..\\", "A.txt", "b.txt", "c.txt", "sub\\"}},  // the listing's own order
        {1, true, {"..\\", ".\\", "sub\\"}},
    };
    // One list serves all the cases, so each scan must first drop the members of the one before.
    FileList list;
    for (const Case& c : cases) {
        EXPECT_EQ(list.ScanFolder(pattern.c_str(), c.order, c.foldersOnly), int(c.expected.size()));
        EXPECT_EQ(Names(list), c.expected) << c.order << " " << c.foldersOnly;
        EXPECT_EQ(list.count, int(c.expected.size()));
    }
    // A pattern without matches also empties the list left by the last case.
    EXPECT_EQ(list.ScanFolder((temp.Path() + "TWTank*.vmf").c_str(), 1, false), 0);
    EXPECT_EQ(list.head, nullptr);
}

// Comparison ignores case: "alpha" comes before "Tank", although a capital T has the lower
// character code.
TEST(FileList, EqualNamesGoAfterTheOnesAlreadyThere)
{
    FileList list;
    NamedObject* first = list.InsertAscending("Tank");
    list.InsertAscending("alpha");
    NamedObject* second = list.InsertAscending("TANK");
    list.InsertAscending("zebra");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"alpha", "Tank", "TANK", "zebra"}));
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->refCount, 1);

    FileList down;
    down.InsertDescending("b");
    down.InsertDescending("C");
    down.InsertDescending("a");
    down.InsertDescending("B");
    // Append ignores the sorting: in descending order this name would stand at the head.
    down.Append("first?");
    EXPECT_EQ(Names(down), (std::vector<std::string>{"C", "b", "B", "a", "first?"}));
}
