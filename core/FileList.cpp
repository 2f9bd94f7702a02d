/*
 * Reads a folder through the Win32 find calls into a linked list of names. ScanFolder empties the
 * list, then hands each kept entry to Append or a sorted insert, so the list is in order after
 * every step and needs no final sort. Each sorted insert searches from the head, so large folders
 * cost quadratic time at worst.
 */
#include "core/FileList.h"

#include "platform/win/files.h"
#include "platform/win/text.h"

#include <string>

namespace {

// The first member for which comesAfter(member) holds; null when none does.
template <class Predicate>
NamedObject* FirstWhere(NamedObject* head, Predicate comesAfter)
{
    for (NamedObject* member = head; member; member = member->next)
        if (comesAfter(member))
            return member;
    return nullptr;
}

}  // namespace

int FileList::ScanFolder(const char* pattern, int order, bool foldersOnly)
{
    DeleteAll();
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    // The old members are already gone, so a failed search leaves the list empty.
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // In a do-while, continue jumps to the condition, so the search still moves on.
        if (foldersOnly && !folder)
            continue;
        std::string name = found.cFileName;
        // Added before inserting, so the backslash takes part in the sort comparison.
        if (folder)
            name += '\\';
        if (order > 0)
            InsertAscending(name.c_str());
        else if (order < 0)
            InsertDescending(name.c_str());
        else
            Append(name.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

NamedObject* FileList::Append(const char* name)
{
    NamedObject* member = new NamedObject(name);
    PushBack(member);
    return member;
}

NamedObject* FileList::InsertAscending(const char* name)
{
    NamedObject* member = new NamedObject(name);
    InsertBefore(member, FirstWhere(head, [&](NamedObject* m) { return lstrcmpiA(m->name, name) > 0; }));
    return member;
}

NamedObject* FileList::InsertDescending(const char* name)
{
    NamedObject* member = new NamedObject(name);
    InsertBefore(member, FirstWhere(head, [&](NamedObject* m) { return lstrcmpiA(m->name, name) < 0; }));
    return member;
}
